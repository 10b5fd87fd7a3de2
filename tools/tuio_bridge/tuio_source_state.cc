#include "tools/tuio_bridge/tuio_source_state.h"

#include <algorithm>
#include <unordered_set>

namespace zamu {
namespace {

// TUIO 1.1: a step back of more than this is a sender that started over, not a late bundle.
constexpr int64_t kMaxLateStep = 100;
// TUIO 2.0: a lower frame id this long after the last frame is a sender that started over.
constexpr auto kTuio2Restart = std::chrono::seconds(1);

constexpr auto BySession = [](const TuioEntity& a, const TuioEntity& b) {
  return a.session < b.session;
};

// The index of `id` in sorted[] of n, looked for at *hint first (trackers list their
// entities in the same order frame after frame); n when it is not there.
template <typename T, typename Key>
size_t Search(const T* sorted, size_t n, int32_t id, size_t* hint, Key key) {
  size_t at = *hint;
  if (at >= n || key(sorted[at]) != id) {
    const T* found = std::lower_bound(sorted, sorted + n, id,
                                      [key](const T& item, int32_t v) { return key(item) < v; });
    at = static_cast<size_t>(found - sorted);
    if (at == n || key(sorted[at]) != id) return n;
  }
  *hint = at + 1;
  return at;
}

int32_t IdOf(int32_t id) { return id; }
int32_t SessionOf(const TuioEntity& e) { return e.session; }

}  // namespace

void TuioSourceState::AliveList::Replace(std::vector<int32_t>* ids) {
  if (*ids == order_) return;  // the same entities as before, as in most frames
  order_.swap(*ids);
  sorted_.assign(order_.begin(), order_.end());
  std::sort(sorted_.begin(), sorted_.end());
  if (std::adjacent_find(sorted_.begin(), sorted_.end()) == sorted_.end()) return;
  // An id listed twice: keep its first place.
  sorted_.erase(std::unique(sorted_.begin(), sorted_.end()), sorted_.end());
  std::vector<bool> seen(sorted_.size());
  size_t kept = 0;
  for (int32_t id : order_) {
    size_t at = std::lower_bound(sorted_.begin(), sorted_.end(), id) - sorted_.begin();
    if (seen[at]) continue;
    seen[at] = true;
    order_[kept++] = id;
  }
  order_.resize(kept);
}

bool TuioSourceState::AliveList::Has(int32_t id, size_t* hint) const {
  return Search(sorted_.data(), sorted_.size(), id, hint, IdOf) != sorted_.size();
}

void TuioSourceState::EntityTable::Update(const std::vector<TuioEntity>& sets,
                                          const AliveList& alive) {
  added_.clear();
  size_t aliveHint = 0, hint = 0;
  for (const TuioEntity& e : sets) {
    if (!alive.Has(e.session, &aliveHint)) continue;
    if (TuioEntity* known = Locate(e.session, &hint)) {
      *known = e;
    } else {
      added_.push_back(e);
    }
  }
  // Both sorted: one walk keeps the entities still alive.
  const std::vector<int32_t>& ids = alive.sorted();
  size_t kept = 0, at = 0;
  for (const TuioEntity& e : bySession_) {
    while (at < ids.size() && ids[at] < e.session) ++at;
    if (at < ids.size() && ids[at] == e.session) bySession_[kept++] = e;
  }
  bySession_.resize(kept);
  if (added_.empty()) return;
  // New entities: of several sets of one id the last wins.
  std::stable_sort(added_.begin(), added_.end(), BySession);
  size_t last = 0;
  for (size_t i = 0; i < added_.size(); ++i) {
    if (i + 1 < added_.size() && added_[i + 1].session == added_[i].session) continue;
    added_[last++] = added_[i];
  }
  added_.resize(last);
  const size_t old = bySession_.size();
  bySession_.insert(bySession_.end(), added_.begin(), added_.end());
  std::inplace_merge(bySession_.begin(), bySession_.begin() + old, bySession_.end(), BySession);
}

TuioEntity* TuioSourceState::EntityTable::Locate(int32_t session, size_t* hint) {
  size_t at = Search(bySession_.data(), bySession_.size(), session, hint, SessionOf);
  return at == bySession_.size() ? nullptr : &bySession_[at];
}

const TuioEntity* TuioSourceState::EntityTable::Find(int32_t session, size_t* hint) const {
  size_t at = Search(bySession_.data(), bySession_.size(), session, hint, SessionOf);
  return at == bySession_.size() ? nullptr : &bySession_[at];
}

void TuioSourceState::Pending::Take(bool more, std::vector<int32_t>* ids) {
  if (!more) return;
  hasAlive = true;
  alive.swap(*ids);
}

uint64_t TuioSourceState::TakeSets(std::vector<TuioEntity>* from, bool closing,
                                   std::vector<TuioEntity>* pending) {
  if (pending->empty()) {
    pending->swap(*from);  // the usual case: the packet's buffer is kept, and this one given back
  } else {
    pending->insert(pending->end(), from->begin(), from->end());
  }
  // Trimmed when twice the bound, so that the work is spread over the sets; and before a
  // commit, so that what a frame holds does not depend on when the last trim came.
  if (pending->size() >= 2 * kMaxPendingSets || (closing && pending->size() > kMaxPendingSets)) {
    return TrimPendingSets(pending);
  }
  return 0;
}

uint64_t TuioSourceState::TrimPendingSets(std::vector<TuioEntity>* sets) {
  // The latest set of each id, latest first; their order no longer matters once ids are unique.
  std::unordered_set<int32_t> seen;
  std::vector<TuioEntity> latest;
  for (auto it = sets->rbegin(); it != sets->rend(); ++it) {
    if (seen.insert(it->session).second) latest.push_back(*it);
  }
  uint64_t dropped = 0;
  if (latest.size() > kMaxPendingSets) {
    std::nth_element(latest.begin(), latest.begin() + kMaxPendingSets, latest.end(), BySession);
    dropped = latest.size() - kMaxPendingSets;
    latest.resize(kMaxPendingSets);
  }
  *sets = std::move(latest);
  return dropped;
}

bool TuioSourceState::IsLate(int32_t fseq) const {
  if (fseq <= 0 || !lastFseq_) return false;
  int64_t back = static_cast<int64_t>(*lastFseq_) - fseq;
  return back > 0 && back <= kMaxLateStep;
}

bool TuioSourceState::IsLate2(int32_t frameId, Clock::time_point now) const {
  return frameId != 0 && tuio2_.lastFrameId && frameId < *tuio2_.lastFrameId &&
         now - tuio2_.lastFrameTime <= kTuio2Restart;
}

TuioFrameResult TuioSourceState::Apply(TuioPacket* packet, Clock::time_point now,
                                       std::vector<BlobSample>* frame) {
  TuioFrameResult result;
  for (int i = 0; i < kTuioProfileCount; ++i) {
    TuioProfileUpdate& update = packet->profiles[i];
    if (!update.present) continue;
    Profile& profile = profiles_[i];
    if (update.hasFseq && IsLate(update.fseq)) {
      profile.pending.Clear();
      profile.pendingSets.clear();
      result.late = true;
      continue;
    }
    profile.pending.Take(update.hasAlive, &update.alive);
    result.droppedSets += TakeSets(&update.sets, update.hasFseq, &profile.pendingSets);
    if (!update.hasFseq) continue;
    if (update.fseq > 0) lastFseq_ = update.fseq;
    if (profile.pending.hasAlive) profile.alive.Replace(&profile.pending.alive);
    profile.pending.Clear();
    profile.entities.Update(profile.pendingSets, profile.alive);
    profile.pendingSets.clear();
    result.due = true;
  }
  if (packet->tuio2.present && ApplyTuio2(&packet->tuio2, now, &result)) result.due = true;
  if (result.due) result.capped = BuildFrame(frame);
  return result;
}

bool TuioSourceState::ApplyTuio2(Tuio2Update* update, Clock::time_point now,
                                 TuioFrameResult* result) {
  Tuio2& t = tuio2_;
  if (update->hasFrame) {
    t.dropping = IsLate2(update->frameId, now);
    if (t.dropping) {
      t.pending.Clear();
      for (auto& sets : t.pendingSets) sets.clear();
      result->late = true;
      return false;
    }
    if (update->frameId != 0) t.lastFrameId = update->frameId;
    t.lastFrameTime = now;
  }
  if (t.dropping) return false;
  t.pending.Take(update->hasAlive, &update->alive);
  for (int i = 0; i < kTuioProfileCount; ++i) {
    result->droppedSets += TakeSets(&update->sets[i], update->hasAlive, &t.pendingSets[i]);
  }
  if (!update->hasAlive) return false;
  t.alive.Replace(&t.pending.alive);
  t.pending.Clear();
  for (int i = 0; i < kTuioProfileCount; ++i) {
    t.entities[i].Update(t.pendingSets[i], t.alive);
    t.pendingSets[i].clear();
  }
  return true;
}

bool TuioSourceState::BuildFrame(std::vector<BlobSample>* frame) {
  frame->clear();
  auto add = [frame](const TuioEntity& e) {
    frame->push_back({e.session, e.x, e.y, e.dx, e.dy, e.accel});
  };
  for (const Profile& profile : profiles_) {
    size_t hint = 0;
    for (int32_t id : profile.alive.inOrder()) {
      // alive but never set: nowhere to show it
      if (const TuioEntity* e = profile.entities.Find(id, &hint)) add(*e);
    }
  }
  std::array<size_t, kTuioProfileCount> hints{};
  for (int32_t id : tuio2_.alive.inOrder()) {
    for (int k = 0; k < kTuioProfileCount; ++k) {
      if (const TuioEntity* e = tuio2_.entities[k].Find(id, &hints[k])) {
        add(*e);
        break;
      }
    }
  }
  if (frame->size() <= kMaxFrameSamples) return false;
  // Keep the lowest session ids, still in alive order.
  keptIds_.clear();
  for (const BlobSample& s : *frame) keptIds_.push_back(s.id);
  std::nth_element(keptIds_.begin(), keptIds_.begin() + (kMaxFrameSamples - 1), keptIds_.end());
  const int32_t highestKept = keptIds_[kMaxFrameSamples - 1];
  size_t kept = 0;
  for (const BlobSample& s : *frame) {
    if (s.id <= highestKept && kept < kMaxFrameSamples) (*frame)[kept++] = s;
  }
  frame->resize(kept);
  return true;
}

}  // namespace zamu
