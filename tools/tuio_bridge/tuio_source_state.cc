#include "tools/tuio_bridge/tuio_source_state.h"

#include <algorithm>
#include <unordered_set>

namespace zamu {
namespace {

// A step back of more than this is a sender that started over, not a late bundle.
constexpr int64_t kMaxLateStep = 100;

}  // namespace

bool TuioSourceState::IsLate(int32_t fseq) const {
  if (fseq <= 0 || !lastFseq_) return false;
  int64_t back = static_cast<int64_t>(*lastFseq_) - fseq;
  return back > 0 && back <= kMaxLateStep;
}

uint64_t TuioSourceState::TrimPendingSets(Profile* profile) {
  // The latest set of each id, latest first; their order no longer matters once ids are unique.
  std::vector<TuioEntity>& sets = profile->pendingSets;
  std::unordered_set<int32_t> seen;
  std::vector<TuioEntity> latest;
  for (auto it = sets.rbegin(); it != sets.rend(); ++it) {
    if (seen.insert(it->session).second) latest.push_back(*it);
  }
  uint64_t dropped = 0;
  if (latest.size() > kMaxPendingSets) {
    std::nth_element(
        latest.begin(), latest.begin() + kMaxPendingSets, latest.end(),
        [](const TuioEntity& a, const TuioEntity& b) { return a.session < b.session; });
    dropped = latest.size() - kMaxPendingSets;
    latest.resize(kMaxPendingSets);
  }
  sets = std::move(latest);
  return dropped;
}

void TuioSourceState::Commit(Profile* profile) {
  if (profile->pendingAlive) {
    profile->alive = std::move(*profile->pendingAlive);
    profile->pendingAlive.reset();
  }
  std::vector<int32_t> sorted = profile->alive;
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
    // An id listed twice: keep its first place.
    std::unordered_set<int32_t> seen;
    std::vector<int32_t> once;
    for (int32_t id : profile->alive) {
      if (seen.insert(id).second) once.push_back(id);
    }
    profile->alive = std::move(once);
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  }
  auto isAlive = [&sorted](int32_t id) {
    return std::binary_search(sorted.begin(), sorted.end(), id);
  };
  for (const TuioEntity& entity : profile->pendingSets) {
    if (isAlive(entity.session)) profile->entities[entity.session] = entity;
  }
  profile->pendingSets.clear();
  for (auto it = profile->entities.begin(); it != profile->entities.end();) {
    it = isAlive(it->first) ? std::next(it) : profile->entities.erase(it);
  }
}

TuioFrameResult TuioSourceState::Apply(const TuioPacket& packet, std::vector<BlobSample>* frame) {
  TuioFrameResult result;
  for (int i = 0; i < kTuioProfileCount; ++i) {
    const TuioProfileUpdate& update = packet.profiles[i];
    if (!update.present) continue;
    Profile& profile = profiles_[i];
    if (update.fseq && IsLate(*update.fseq)) {
      profile.pendingAlive.reset();
      profile.pendingSets.clear();
      result.late = true;
      continue;
    }
    if (update.alive) profile.pendingAlive = update.alive;
    profile.pendingSets.insert(profile.pendingSets.end(), update.sets.begin(), update.sets.end());
    // Trimmed when twice the bound, so that the work is spread over the sets; and before a
    // commit, so that what a frame holds does not depend on when the last trim came.
    if (profile.pendingSets.size() >= 2 * kMaxPendingSets ||
        (update.fseq && profile.pendingSets.size() > kMaxPendingSets)) {
      result.droppedSets += TrimPendingSets(&profile);
    }
    if (!update.fseq) continue;
    if (*update.fseq > 0) lastFseq_ = *update.fseq;
    Commit(&profile);
    result.due = true;
  }
  if (result.due) result.capped = BuildFrame(frame);
  return result;
}

bool TuioSourceState::BuildFrame(std::vector<BlobSample>* frame) const {
  frame->clear();
  for (const Profile& profile : profiles_) {
    for (int32_t id : profile.alive) {
      auto it = profile.entities.find(id);
      if (it == profile.entities.end()) continue;  // alive but never set: nowhere to show it
      const TuioEntity& e = it->second;
      frame->push_back({e.session, e.x, e.y, e.dx, e.dy, e.accel});
    }
  }
  if (frame->size() <= kMaxFrameSamples) return false;
  // Keep the lowest session ids, still in alive order.
  std::vector<int32_t> ids;
  ids.reserve(frame->size());
  for (const BlobSample& s : *frame) ids.push_back(s.id);
  std::nth_element(ids.begin(), ids.begin() + (kMaxFrameSamples - 1), ids.end());
  const int32_t highestKept = ids[kMaxFrameSamples - 1];
  std::vector<BlobSample> kept;
  kept.reserve(kMaxFrameSamples);
  for (const BlobSample& s : *frame) {
    if (s.id <= highestKept && kept.size() < kMaxFrameSamples) kept.push_back(s);
  }
  *frame = std::move(kept);
  return true;
}

}  // namespace zamu
