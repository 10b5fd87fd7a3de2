/*
 * Simulates a fixed number of slots, each alternating between a live blob and a short vacancy,
 * with timeLeft counting down whichever is current. NextFrame samples the live slots and then
 * advances every slot, so the first frame shows the blobs where they were spawned. All randomness
 * comes from the one state rng_, so adding, removing or reordering Uniform calls changes the whole
 * sequence for a given seed.
 */
#include "tools/synthetic_tracker/blob_field.h"

#include <cmath>

namespace zamu {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMinLifetime = 1.0, kMaxLifetime = 4.0;  // seconds
constexpr double kMinVacancy = 0.05, kMaxVacancy = 0.5;   // seconds before a slot refills

// Folds a coordinate back into [0, 1], mirroring the direction of travel when it bounces.
bool Reflect(double* v) {
  if (*v < 0) {
    *v = -*v;
    return true;
  }
  if (*v > 1) {
    *v = 2 - *v;
    return true;
  }
  return false;
}

}  // namespace

BlobField::BlobField(int blobs, double fps, uint64_t seed)
    : dt_(1.0 / fps), rng_(seed), slots_(static_cast<size_t>(blobs)) {
  for (size_t i = 0; i < slots_.size(); ++i) {
    // The share staggers the first lifetimes: with 4 slots it is 0.25, 0.5, 0.75 and 1, so slot 0
    // lives 0.25 to 1 second.
    Spawn(slots_[i], static_cast<double>(i + 1) / static_cast<double>(slots_.size()));
  }
}

// splitmix64: small, fast and the same on every platform, unlike the standard distributions.
double BlobField::Uniform(double lo, double hi) {
  uint64_t z = (rng_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  // The top 53 bits fit a double exactly; dividing by 2^53 gives a fraction in [0, 1).
  return lo + (hi - lo) * static_cast<double>(z >> 11) / 9007199254740992.0;
}

void BlobField::Spawn(Slot& slot, double lifetimeShare) {
  slot.alive = true;
  slot.id = nextId_++;
  slot.x = Uniform(0.1, 0.9);
  slot.y = Uniform(0.1, 0.9);
  slot.heading = Uniform(-kPi, kPi);
  slot.speed = Uniform(0.05, 0.25);
  slot.turnRate = Uniform(-1.5, 1.5);
  slot.timeLeft = lifetimeShare * Uniform(kMinLifetime, kMaxLifetime);
}

void BlobField::Advance(Slot& slot) {
  slot.timeLeft -= dt_;
  if (!slot.alive) {
    if (slot.timeLeft <= 0) Spawn(slot, 1.0);
    return;
  }
  if (slot.timeLeft <= 0) {
    slot.alive = false;
    // The same counter now times the vacancy: 0.05 s at 50 fps runs out on the third call, so
    // three frames lack this blob.
    slot.timeLeft = Uniform(kMinVacancy, kMaxVacancy);
    return;
  }
  slot.heading += slot.turnRate * dt_;
  slot.x += slot.speed * std::cos(slot.heading) * dt_;
  slot.y += slot.speed * std::sin(slot.heading) * dt_;
  // Mirroring the heading flips the sign of its cosine and keeps the sine; the y case does the
  // opposite.
  if (Reflect(&slot.x)) slot.heading = kPi - slot.heading;
  if (Reflect(&slot.y)) slot.heading = -slot.heading;
  // Wraps into [-pi, pi], so turning and bouncing never let the angle grow.
  slot.heading = std::remainder(slot.heading, 2 * kPi);
}

std::vector<BlobSample> BlobField::NextFrame() {
  std::vector<BlobSample> frame;
  frame.reserve(slots_.size());
  for (Slot& slot : slots_) {
    if (slot.alive) {
      BlobSample s;
      s.id = slot.id;
      s.x = static_cast<float>(slot.x);
      s.y = static_cast<float>(slot.y);
      s.dx = static_cast<float>(slot.speed * std::cos(slot.heading));
      s.dy = static_cast<float>(slot.speed * std::sin(slot.heading));
      s.accel = static_cast<float>(slot.speed * std::fabs(slot.turnRate));  // centripetal
      frame.push_back(s);
    }
    Advance(slot);
  }
  return frame;
}

}  // namespace zamu
