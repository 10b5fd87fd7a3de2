// A source's state: which entities a frame holds, in which order, and which bundles close a
// frame under TUIO's frame-sequence rules.
#include "tools/tuio_bridge/tuio_source_state.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

namespace zamu {
namespace {

constexpr int kCur = static_cast<int>(TuioProfile::k2Dcur);
constexpr int kObj = static_cast<int>(TuioProfile::k2Dobj);

using Clock = TuioSourceState::Clock;
using std::chrono::milliseconds;

TuioPacket Packet(int profile, std::optional<std::vector<int32_t>> alive,
                  std::vector<TuioEntity> sets, std::optional<int32_t> fseq) {
  TuioPacket packet;
  TuioProfileUpdate& u = packet.profiles[profile];
  u.present = true;
  u.hasAlive = alive.has_value();
  if (alive) u.alive = *alive;
  u.sets = std::move(sets);
  u.hasFseq = fseq.has_value();
  u.fseq = fseq.value_or(0);
  return packet;
}

// A TUIO 2.0 packet: frm (when frameId is given), components of each kind (ptr, tok, bnd), alv.
TuioPacket Packet2(std::optional<int32_t> frameId, std::array<std::vector<TuioEntity>, 3> sets,
                   std::optional<std::vector<int32_t>> alive) {
  TuioPacket packet;
  Tuio2Update& t = packet.tuio2;
  t.present = true;
  t.hasFrame = frameId.has_value();
  t.frameId = frameId.value_or(0);
  t.sets = std::move(sets);
  t.hasAlive = alive.has_value();
  if (alive) t.alive = *alive;
  return packet;
}

// Applies packets made on the spot, at a clock the test moves.
struct Applier {
  TuioSourceState state;
  std::vector<BlobSample> frame;
  Clock::time_point now;
  TuioFrameResult operator()(TuioPacket packet) { return state.Apply(&packet, now, &frame); }
};

TuioEntity At(int32_t id, float x) { return {id, x, 0.5f, 0.1f, 0.2f, 0.3f}; }

std::vector<int32_t> Ids(const std::vector<BlobSample>& frame) {
  std::vector<int32_t> ids;
  for (const BlobSample& s : frame) ids.push_back(s.id);
  return ids;
}

TEST(TuioSourceState, FramesFollowAliveAndKeepTheLastSet) {
  Applier apply;
  std::vector<BlobSample>& frame = apply.frame;
  ASSERT_TRUE(apply(Packet(kCur, {{5, 2}}, {At(2, 0.2f), At(5, 0.5f)}, 1)).due);
  EXPECT_EQ(Ids(frame), (std::vector<int32_t>{5, 2}));  // alive order, not set order
  EXPECT_EQ(frame[0].x, 0.5f);
  EXPECT_EQ(frame[0].dx, 0.1f);
  EXPECT_EQ(frame[0].dy, 0.2f);
  EXPECT_EQ(frame[0].accel, 0.3f);

  // 2 moves; 5 was not set and keeps its state.
  ASSERT_TRUE(apply(Packet(kCur, {{5, 2}}, {At(2, 0.25f)}, 2)).due);
  EXPECT_EQ(frame[0].x, 0.5f);
  EXPECT_EQ(frame[1].x, 0.25f);

  // 5 goes; 9 is alive but never set, so there is nothing to show of it yet.
  ASSERT_TRUE(apply(Packet(kCur, {{9, 2}}, {}, 3)).due);
  EXPECT_EQ(Ids(frame), (std::vector<int32_t>{2}));

  // 5 comes back later without a set: its old state went with it.
  ASSERT_TRUE(apply(Packet(kCur, {{5, 2}}, {}, 4)).due);
  EXPECT_EQ(Ids(frame), (std::vector<int32_t>{2}));

  ASSERT_TRUE(apply(Packet(kCur, {{}}, {}, 5)).due);
  EXPECT_TRUE(frame.empty());
}

TEST(TuioSourceState, MessagesWaitForTheirFseq) {
  Applier apply;
  std::vector<BlobSample>& frame = apply.frame;
  EXPECT_FALSE(apply(Packet(kCur, {{1}}, {At(1, 0.1f)}, std::nullopt)).due);
  ASSERT_TRUE(apply(Packet(kCur, std::nullopt, {}, 1)).due);
  EXPECT_EQ(Ids(frame), (std::vector<int32_t>{1}));
}

TEST(TuioSourceState, FrameSequenceRules) {
  struct Case {
    const char* name;
    std::vector<int32_t> fseqs;  // one bundle each, moving cursor 1 to x = its index / 100
    std::vector<int> taken;      // the indices of the bundles that made frames
  } cases[] = {
      {"in order", {1, 2, 3}, {0, 1, 2}},
      {"the same again", {4, 4}, {0, 1}},
      {"one step back is late", {10, 9, 11}, {0, 2}},
      {"100 back is late", {200, 100}, {0}},
      {"101 back is a restart", {200, 99, 100}, {0, 1, 2}},
      {"-1 is always taken", {50, -1, 51, -1}, {0, 1, 2, 3}},
      {"-1 leaves the sequence where it was", {50, -1, 49}, {0, 1}},
      {"0 is taken", {50, 0}, {0, 1}},
  };
  for (const Case& c : cases) {
    Applier apply;
    std::vector<int> taken;
    std::vector<BlobSample>& frame = apply.frame;
    for (size_t i = 0; i < c.fseqs.size(); ++i) {
      float x = static_cast<float>(i) / 100;
      TuioFrameResult r = apply(Packet(kCur, {{1}}, {At(1, x)}, c.fseqs[i]));
      EXPECT_NE(r.due, r.late) << c.name << " bundle " << i;
      if (!r.due) continue;
      taken.push_back(static_cast<int>(i));
      ASSERT_EQ(frame.size(), 1u);
      EXPECT_EQ(frame[0].x, x) << c.name << ": a late bundle's set was kept";
    }
    EXPECT_EQ(taken, c.taken) << c.name;
  }
}

TEST(TuioSourceState, ProfilesShareOneFrame) {
  Applier apply;
  std::vector<BlobSample>& frame = apply.frame;
  ASSERT_TRUE(apply(Packet(kObj, {{40}}, {At(40, 0.4f)}, 7)).due);
  ASSERT_TRUE(apply(Packet(kCur, {{3}}, {At(3, 0.3f)}, 7)).due);
  EXPECT_EQ(Ids(frame), (std::vector<int32_t>{3, 40}));  // cursors first, then objects
}

TEST(TuioSourceState, MoreThan255AliveKeepsTheLowestIds) {
  Applier apply;
  std::vector<BlobSample>& frame = apply.frame;
  std::vector<int32_t> alive;
  std::vector<TuioEntity> sets;
  for (int32_t id = 300; id > 0; --id) {  // highest first, so alive order is not id order
    alive.push_back(id);
    sets.push_back(At(id, 0.5f));
  }
  TuioFrameResult r = apply(Packet(kCur, alive, sets, 1));
  ASSERT_TRUE(r.due);
  EXPECT_TRUE(r.capped);
  std::vector<int32_t> expected;
  for (int32_t id = 255; id > 0; --id) expected.push_back(id);
  EXPECT_EQ(Ids(frame), expected);

  alive.resize(255);  // 300 .. 46
  r = apply(Packet(kCur, alive, {}, 2));
  EXPECT_FALSE(r.capped);
  EXPECT_EQ(frame.size(), 255u);
}

// A sender that never closes its frames: a profile keeps the latest set of each of its lowest
// pending ids, up to a bound, until an fseq comes; the sets past it are counted.
TEST(TuioSourceState, SetsWaitingForAnFseqAreBounded) {
  const int32_t bound = static_cast<int32_t>(kMaxPendingSets);
  Applier apply;
  std::vector<BlobSample>& frame = apply.frame;
  uint64_t dropped = 0;
  for (int i = 0; i < 100000; ++i) {  // the same cursor over and over: nothing to drop
    dropped += apply(Packet(kCur, std::nullopt, {At(1, 0.25f)}, std::nullopt)).droppedSets;
  }
  EXPECT_EQ(dropped, 0u);
  for (int32_t id = 9999; id >= 0; --id) {  // then many cursors, highest first
    dropped +=
        apply(Packet(kCur, std::nullopt, {At(id, 0.1f), At(id, 0.2f)}, std::nullopt)).droppedSets;
  }
  TuioFrameResult r = apply(Packet(kCur, {{0, bound - 1, bound, 9999}}, {}, 1));
  ASSERT_TRUE(r.due);
  EXPECT_EQ(Ids(frame), (std::vector<int32_t>{0, bound - 1}));
  EXPECT_EQ(frame[0].x, 0.2f);  // the latest set of the id
  EXPECT_EQ(dropped + r.droppedSets, 10000u - kMaxPendingSets);

  // One packet of a frame's worth and more is taken whole.
  std::vector<int32_t> alive;
  std::vector<TuioEntity> sets;
  for (int32_t id = 1; id <= 1500; ++id) {
    alive.push_back(id);
    sets.push_back(At(id, 0.5f));
  }
  r = apply(Packet(kCur, alive, sets, 2));
  EXPECT_EQ(r.droppedSets, 0u);
  EXPECT_EQ(frame.size(), kMaxFrameSamples);

  // TUIO 2.0 components waiting for an alv, the same.
  Applier apply2;
  dropped = 0;
  for (int32_t id = 9999; id >= 0; --id) {
    dropped += apply2(Packet2(std::nullopt, {{{At(id, 0.1f)}}}, std::nullopt)).droppedSets;
  }
  r = apply2(Packet2(std::nullopt, {}, {{0, bound - 1, bound}}));
  ASSERT_TRUE(r.due);
  EXPECT_EQ(Ids(apply2.frame), (std::vector<int32_t>{0, bound - 1}));
  EXPECT_EQ(dropped + r.droppedSets, 10000u - kMaxPendingSets);
}

TEST(TuioSourceState, ResetForgetsEntitiesAndTheSequence) {
  Applier apply;
  std::vector<BlobSample>& frame = apply.frame;
  ASSERT_TRUE(apply(Packet(kCur, {{1}}, {At(1, 0.1f)}, 500)).due);
  ASSERT_TRUE(apply(Packet2(900, {{{At(7, 0.7f)}}}, {{7}})).due);
  apply.state.Reset();
  // A tracker that started over after going quiet: fseq 450 would otherwise be late.
  ASSERT_TRUE(apply(Packet(kCur, {{1, 2}}, {At(2, 0.2f)}, 450)).due);
  EXPECT_EQ(Ids(frame), (std::vector<int32_t>{2}));
  ASSERT_TRUE(apply(Packet2(5, {}, {{7}})).due);     // frame 5 is not late after the reset
  EXPECT_EQ(Ids(frame), (std::vector<int32_t>{2}));  // and 7's state went
}

TEST(TuioSourceState, Tuio2FramesFollowAlv) {
  Applier apply;
  std::vector<BlobSample>& frame = apply.frame;
  // 3 is a pointer, 4 a token that has bounds too, 5 only bounds; 6 is alive with nothing.
  ASSERT_TRUE(apply(Packet2(1, {{{At(3, 0.3f)}, {At(4, 0.4f)}, {At(4, 0.41f), At(5, 0.5f)}}},
                            {{6, 5, 4, 3}}))
                  .due);
  EXPECT_EQ(Ids(frame), (std::vector<int32_t>{5, 4, 3}));  // alv order
  EXPECT_EQ(frame[1].x, 0.4f);  // 4 as its token: the first kind of ptr, tok, bnd
  EXPECT_EQ(frame[0].dx, 0.1f);
  EXPECT_EQ(frame[0].accel, 0.3f);

  // Components wait for the alv; 3 keeps its state without a new ptr.
  EXPECT_FALSE(apply(Packet2(2, {{{}, {At(4, 0.45f)}, {}}}, std::nullopt)).due);
  ASSERT_TRUE(apply(Packet2(std::nullopt, {}, {{3, 4}})).due);
  EXPECT_EQ(Ids(frame), (std::vector<int32_t>{3, 4}));
  EXPECT_EQ(frame[0].x, 0.3f);
  EXPECT_EQ(frame[1].x, 0.45f);

  // 4 goes and comes back without components: its token and its bounds went with it.
  ASSERT_TRUE(apply(Packet2(3, {}, {{3}})).due);
  ASSERT_TRUE(apply(Packet2(4, {}, {{3, 4}})).due);
  EXPECT_EQ(Ids(frame), (std::vector<int32_t>{3}));

  // TUIO 1.1 and 2.0 from one source share its frame: the 1.1 profiles first.
  ASSERT_TRUE(apply(Packet(kCur, {{1}}, {At(1, 0.1f)}, 1)).due);
  EXPECT_EQ(Ids(frame), (std::vector<int32_t>{1, 3}));
  ASSERT_TRUE(apply(Packet2(5, {}, {{}})).due);
  EXPECT_EQ(Ids(frame), (std::vector<int32_t>{1}));
}

TEST(TuioSourceState, Tuio2LateFrames) {
  struct Step {
    int32_t frameId;
    int msLater;  // since the step before
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;  // one frame each, moving pointer 1 to x = its index / 100
    std::vector<int> taken;
  } cases[] = {
      {"in order", {{1, 10}, {2, 10}, {3, 10}}, {0, 1, 2}},
      {"the same id again", {{4, 10}, {4, 10}}, {0, 1}},
      {"one back is late", {{10, 10}, {9, 10}, {11, 10}}, {0, 2}},
      {"far back is late too", {{5000, 10}, {3, 10}}, {0}},
      {"0 is always taken, and leaves the last id",
       {{50, 10}, {0, 10}, {49, 10}, {51, 10}},
       {0, 1, 3}},
      {"lower after more than a second: a restart", {{50, 10}, {3, 1001}, {4, 10}}, {0, 1, 2}},
      {"lower after a second exactly is late", {{50, 10}, {3, 1000}}, {0}},
      {"late frames do not count as the last frame", {{50, 10}, {3, 600}, {4, 600}}, {0, 2}},
  };
  for (const Case& c : cases) {
    Applier apply;
    std::vector<int> taken;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      apply.now += milliseconds(c.steps[i].msLater);
      float x = static_cast<float>(i) / 100;
      TuioFrameResult r = apply(Packet2(c.steps[i].frameId, {{{At(1, x)}}}, {{1}}));
      EXPECT_NE(r.due, r.late) << c.name << " frame " << i;
      if (!r.due) continue;
      taken.push_back(static_cast<int>(i));
      ASSERT_EQ(apply.frame.size(), 1u);
      EXPECT_EQ(apply.frame[0].x, x) << c.name << ": a late frame's ptr was kept";
    }
    EXPECT_EQ(taken, c.taken) << c.name;
  }
}

TEST(TuioSourceState, ALateTuio2FrameIsDroppedUntilTheNextFrm) {
  Applier apply;
  ASSERT_TRUE(apply(Packet2(10, {{{At(1, 0.1f)}}}, {{1}})).due);
  EXPECT_TRUE(apply(Packet2(9, {{{At(1, 0.9f)}}}, std::nullopt)).late);
  // The rest of frame 9, in a packet of its own.
  EXPECT_FALSE(apply(Packet2(std::nullopt, {{{At(1, 0.99f)}}}, {{1}})).due);
  ASSERT_TRUE(apply(Packet2(11, {}, {{1}})).due);
  EXPECT_EQ(apply.frame.at(0).x, 0.1f);
}

}  // namespace
}  // namespace zamu
