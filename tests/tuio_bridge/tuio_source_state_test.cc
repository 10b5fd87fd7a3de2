// A source's state: which entities a frame holds, in which order, and which bundles close a
// frame under TUIO's frame-sequence rules.
#include "tools/tuio_bridge/tuio_source_state.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace zamu {
namespace {

constexpr int kCur = static_cast<int>(TuioProfile::k2Dcur);
constexpr int kObj = static_cast<int>(TuioProfile::k2Dobj);

TuioPacket Packet(int profile, std::optional<std::vector<int32_t>> alive,
                  std::vector<TuioEntity> sets, std::optional<int32_t> fseq) {
  TuioPacket packet;
  TuioProfileUpdate& u = packet.profiles[profile];
  u.present = true;
  u.alive = std::move(alive);
  u.sets = std::move(sets);
  u.fseq = fseq;
  return packet;
}

TuioEntity At(int32_t id, float x) { return {id, x, 0.5f, 0.1f, 0.2f, 0.3f}; }

std::vector<int32_t> Ids(const std::vector<BlobSample>& frame) {
  std::vector<int32_t> ids;
  for (const BlobSample& s : frame) ids.push_back(s.id);
  return ids;
}

TEST(TuioSourceState, FramesFollowAliveAndKeepTheLastSet) {
  TuioSourceState state;
  std::vector<BlobSample> frame;
  ASSERT_TRUE(state.Apply(Packet(kCur, {{5, 2}}, {At(2, 0.2f), At(5, 0.5f)}, 1), &frame).due);
  EXPECT_EQ(Ids(frame), (std::vector<int32_t>{5, 2}));  // alive order, not set order
  EXPECT_EQ(frame[0].x, 0.5f);
  EXPECT_EQ(frame[0].dx, 0.1f);
  EXPECT_EQ(frame[0].dy, 0.2f);
  EXPECT_EQ(frame[0].accel, 0.3f);

  // 2 moves; 5 was not set and keeps its state.
  ASSERT_TRUE(state.Apply(Packet(kCur, {{5, 2}}, {At(2, 0.25f)}, 2), &frame).due);
  EXPECT_EQ(frame[0].x, 0.5f);
  EXPECT_EQ(frame[1].x, 0.25f);

  // 5 goes; 9 is alive but never set, so there is nothing to show of it yet.
  ASSERT_TRUE(state.Apply(Packet(kCur, {{9, 2}}, {}, 3), &frame).due);
  EXPECT_EQ(Ids(frame), (std::vector<int32_t>{2}));

  // 5 comes back later without a set: its old state went with it.
  ASSERT_TRUE(state.Apply(Packet(kCur, {{5, 2}}, {}, 4), &frame).due);
  EXPECT_EQ(Ids(frame), (std::vector<int32_t>{2}));

  ASSERT_TRUE(state.Apply(Packet(kCur, {{}}, {}, 5), &frame).due);
  EXPECT_TRUE(frame.empty());
}

TEST(TuioSourceState, MessagesWaitForTheirFseq) {
  TuioSourceState state;
  std::vector<BlobSample> frame;
  EXPECT_FALSE(state.Apply(Packet(kCur, {{1}}, {At(1, 0.1f)}, std::nullopt), &frame).due);
  ASSERT_TRUE(state.Apply(Packet(kCur, std::nullopt, {}, 1), &frame).due);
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
    TuioSourceState state;
    std::vector<int> taken;
    std::vector<BlobSample> frame;
    for (size_t i = 0; i < c.fseqs.size(); ++i) {
      float x = static_cast<float>(i) / 100;
      TuioFrameResult r = state.Apply(Packet(kCur, {{1}}, {At(1, x)}, c.fseqs[i]), &frame);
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
  TuioSourceState state;
  std::vector<BlobSample> frame;
  ASSERT_TRUE(state.Apply(Packet(kObj, {{40}}, {At(40, 0.4f)}, 7), &frame).due);
  ASSERT_TRUE(state.Apply(Packet(kCur, {{3}}, {At(3, 0.3f)}, 7), &frame).due);
  EXPECT_EQ(Ids(frame), (std::vector<int32_t>{3, 40}));  // cursors first, then objects
}

TEST(TuioSourceState, MoreThan255AliveKeepsTheLowestIds) {
  TuioSourceState state;
  std::vector<int32_t> alive;
  std::vector<TuioEntity> sets;
  for (int32_t id = 300; id > 0; --id) {  // highest first, so alive order is not id order
    alive.push_back(id);
    sets.push_back(At(id, 0.5f));
  }
  std::vector<BlobSample> frame;
  TuioFrameResult r = state.Apply(Packet(kCur, alive, sets, 1), &frame);
  ASSERT_TRUE(r.due);
  EXPECT_TRUE(r.capped);
  std::vector<int32_t> expected;
  for (int32_t id = 255; id > 0; --id) expected.push_back(id);
  EXPECT_EQ(Ids(frame), expected);

  alive.resize(255);  // 300 .. 46
  r = state.Apply(Packet(kCur, alive, {}, 2), &frame);
  EXPECT_FALSE(r.capped);
  EXPECT_EQ(frame.size(), 255u);
}

// A sender that never closes its frames: a profile keeps the latest set of each of its lowest
// pending ids, up to a bound, until an fseq comes; the sets past it are counted.
TEST(TuioSourceState, SetsWaitingForAnFseqAreBounded) {
  const int32_t bound = static_cast<int32_t>(kMaxPendingSets);
  TuioSourceState state;
  std::vector<BlobSample> frame;
  uint64_t dropped = 0;
  for (int i = 0; i < 100000; ++i) {  // the same cursor over and over: nothing to drop
    dropped +=
        state.Apply(Packet(kCur, std::nullopt, {At(1, 0.25f)}, std::nullopt), &frame).droppedSets;
  }
  EXPECT_EQ(dropped, 0u);
  for (int32_t id = 9999; id >= 0; --id) {  // then many cursors, highest first
    dropped +=
        state.Apply(Packet(kCur, std::nullopt, {At(id, 0.1f), At(id, 0.2f)}, std::nullopt), &frame)
            .droppedSets;
  }
  TuioFrameResult r = state.Apply(Packet(kCur, {{0, bound - 1, bound, 9999}}, {}, 1), &frame);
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
  r = state.Apply(Packet(kCur, alive, sets, 2), &frame);
  EXPECT_EQ(r.droppedSets, 0u);
  EXPECT_EQ(frame.size(), kMaxFrameSamples);
}

TEST(TuioSourceState, ResetForgetsEntitiesAndTheSequence) {
  TuioSourceState state;
  std::vector<BlobSample> frame;
  ASSERT_TRUE(state.Apply(Packet(kCur, {{1}}, {At(1, 0.1f)}, 500), &frame).due);
  state.Reset();
  // A tracker that started over after going quiet: fseq 450 would otherwise be late.
  ASSERT_TRUE(state.Apply(Packet(kCur, {{1, 2}}, {At(2, 0.2f)}, 450), &frame).due);
  EXPECT_EQ(Ids(frame), (std::vector<int32_t>{2}));
}

}  // namespace
}  // namespace zamu
