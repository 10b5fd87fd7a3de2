// The decoder on packets written byte by byte: what it takes from each profile, and the
// packets it refuses whole.
#include "tools/tuio_bridge/tuio_decoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/tuio_bridge/osc_bytes.h"

namespace zamu {
namespace {

using S = std::string;

class TuioDecoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(decoder_.Init(&error)) << error;
  }
  bool Decode(std::string bytes, TuioPacket* packet, BadPacket* why) {
    return decoder_.Decode(bytes.data(), bytes.size(), packet, why);
  }
  TuioDecoder decoder_{TuioProfileSet::All()};
};

TEST_F(TuioDecoderTest, TakesEveryProfilesFields) {
  std::string bundle = OscBundle({
      OscMessage("/tuio/2Dobj", {S("source"), S("table@10.0.0.2")}),
      OscMessage("/tuio/2Dcur", {S("alive"), 3, 1}),
      OscMessage("/tuio/2Dcur", {S("set"), 3, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f}),
      // 2Dobj: s i x y a X Y A m r
      OscMessage("/tuio/2Dobj", {S("set"), 7, 42, 0.6f, 0.7f, 3.1f, 0.01f, 0.02f, 9.f, 0.03f, 8.f}),
      // 2Dblb: s x y a w h f X Y A m r
      OscMessage("/tuio/2Dblb",
                 {S("set"), 8, 0.8f, 0.9f, 1.f, 2.f, 3.f, 4.f, 0.04f, 0.05f, 5.f, 0.06f, 6.f}),
      OscMessage("/tuio/2Dcur", {S("fseq"), 12}),
      OscMessage("/tuio/2Dcur", {S("frobnicate"), 1.f}),  // a command of a later version
      OscMessage("/tuio/25Dcur", {S("set"), 1}),          // a profile not served
      OscMessage("/other", {1}),
  });
  TuioPacket p;
  BadPacket why;
  ASSERT_TRUE(Decode(bundle, &p, &why)) << BadPacketText(why);
  EXPECT_EQ(p.source, "table@10.0.0.2");
  const TuioProfileUpdate& cur = p.profiles[0];
  EXPECT_EQ(cur.alive, (std::vector<int32_t>{3, 1}));
  EXPECT_EQ(cur.fseq, 12);
  ASSERT_EQ(cur.sets.size(), 1u);
  EXPECT_EQ(cur.sets[0].session, 3);
  EXPECT_EQ(cur.sets[0].x, 0.1f);
  EXPECT_EQ(cur.sets[0].accel, 0.5f);
  const TuioEntity& obj = p.profiles[1].sets.at(0);
  EXPECT_EQ(obj.session, 7);
  EXPECT_EQ(obj.x, 0.6f);
  EXPECT_EQ(obj.y, 0.7f);
  EXPECT_EQ(obj.dx, 0.01f);
  EXPECT_EQ(obj.dy, 0.02f);
  EXPECT_EQ(obj.accel, 0.03f);
  const TuioEntity& blb = p.profiles[2].sets.at(0);
  EXPECT_EQ(blb.session, 8);
  EXPECT_EQ(blb.x, 0.8f);
  EXPECT_EQ(blb.y, 0.9f);
  EXPECT_EQ(blb.dx, 0.04f);
  EXPECT_EQ(blb.dy, 0.05f);
  EXPECT_EQ(blb.accel, 0.06f);
  EXPECT_FALSE(p.profiles[2].fseq.has_value());
}

TEST_F(TuioDecoderTest, OnlyTheServedProfileIsTaken) {
  TuioDecoder objects(TuioProfileSet::Only(TuioProfile::k2Dobj));
  std::string error;
  ASSERT_TRUE(objects.Init(&error)) << error;
  std::string bundle = CursorBundle(5, {{1, 0.5f, 0.5f}});
  TuioPacket p;
  BadPacket why;
  ASSERT_TRUE(objects.Decode(bundle.data(), bundle.size(), &p, &why));
  for (const TuioProfileUpdate& update : p.profiles) EXPECT_FALSE(update.present);
}

// A time tag in the future stamps the frame; the bundle is not held back.
TEST_F(TuioDecoderTest, ABundleDatedInTheFutureIsTakenAtOnce) {
  std::string bundle =
      OscBundle({OscMessage("/tuio/2Dcur", {S("fseq"), 3})}, uint64_t{0xF0000000} << 32);
  TuioPacket p;
  BadPacket why;
  ASSERT_TRUE(Decode(bundle, &p, &why));
  EXPECT_EQ(p.profiles[0].fseq, 3);
}

// Nested bundles keep their own time tags: one dated in the future is taken at once too, and
// the decoder stays sound after it even where nothing of the OSC library could be made again
// (the temporary directory gone).
TEST_F(TuioDecoderTest, ANestedBundleDatedInTheFutureLeavesTheDecoderSound) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string saved = tmp != nullptr ? tmp : "";
  ::setenv("TMPDIR", "/nonexistent/zamu-decoder-test", 1);
  const std::string nested = OscBundle(
      {OscBundle({OscMessage("/tuio/2Dcur", {S("fseq"), 4})}, uint64_t{0xF0000000} << 32)});
  TuioPacket p;
  BadPacket why = BadPacket::kTooManySources;
  const bool taken = Decode(nested, &p, &why);
  const std::string good = CursorBundle(5, {{1, 0.5f, 0.5f}});
  TuioPacket after;
  const bool goodTaken = Decode(good, &after, &why);
  if (tmp != nullptr) {
    ::setenv("TMPDIR", saved.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  ASSERT_TRUE(taken) << BadPacketText(why);
  EXPECT_EQ(p.profiles[0].fseq, 4);
  ASSERT_TRUE(goodTaken) << BadPacketText(why);
  EXPECT_EQ(after.profiles[0].fseq, 5);
}

TEST_F(TuioDecoderTest, RefusesBadPacketsWhole) {
  const std::string good = CursorBundle(1, {{1, 0.5f, 0.5f}});
  std::string longer = good;
  longer[19] = static_cast<char>(longer[19] + 64);  // the first element's size, past the end
  struct Case {
    const char* name;
    std::string bytes;
    BadPacket why;
  } cases[] = {
      {"empty", "", BadPacket::kNotOsc},
      {"text", "hello, tracker\n", BadPacket::kNotOsc},
      {"address without type tags", std::string("/tuio/2Dcur\0", 12), BadPacket::kNotOsc},
      {"truncated bundle", good.substr(0, good.size() - 6), BadPacket::kDamagedBundle},
      {"element size past the end", longer, BadPacket::kDamagedBundle},
      {"bundle with a text element",
       OscBundle({OscMessage("/tuio/2Dcur", {S("fseq"), 1}), "nonsense"}),
       BadPacket::kDamagedBundle},
      {"nested bundle with a text element",
       OscBundle({OscMessage("/tuio/2Dcur", {S("fseq"), 1}),
                  OscBundle({OscMessage("/tuio/2Dcur", {S("fseq"), 2}), "nonsense"})}),
       BadPacket::kDamagedBundle},
      {"nested bundle cut short",
       OscBundle({OscMessage("/tuio/2Dcur", {S("fseq"), 1}),
                  OscBundle({OscMessage("/tuio/2Dcur", {S("fseq"), 2})}).substr(0, 26)}),
       BadPacket::kDamagedBundle},
      {"alive with a float",
       OscBundle({OscMessage("/tuio/2Dcur", {S("alive"), 1, 2.f}),
                  OscMessage("/tuio/2Dcur", {S("fseq"), 1})}),
       BadPacket::kWrongTypes},
      {"fseq with a string", OscBundle({OscMessage("/tuio/2Dcur", {S("fseq"), S("1")})}),
       BadPacket::kWrongTypes},
      {"command not a string", OscBundle({OscMessage("/tuio/2Dcur", {1, 2})}),
       BadPacket::kWrongTypes},
      {"set with an int for x",
       OscBundle({OscMessage("/tuio/2Dcur", {S("set"), 1, 5, 0.f, 0.f, 0.f, 0.f})}),
       BadPacket::kWrongTypes},
      {"set with too few arguments",
       OscBundle({OscMessage("/tuio/2Dcur", {S("alive"), 1}),
                  OscMessage("/tuio/2Dcur", {S("set"), 1, 0.5f, 0.5f}),
                  OscMessage("/tuio/2Dcur", {S("fseq"), 1})}),
       BadPacket::kShortSet},
      {"2Dobj set without its angle and more",
       OscBundle({OscMessage("/tuio/2Dobj", {S("set"), 1, 2, 0.5f, 0.5f})}), BadPacket::kShortSet},
  };
  for (Case& c : cases) {
    TuioPacket p;
    BadPacket why = BadPacket::kTooManySources;
    EXPECT_FALSE(Decode(c.bytes, &p, &why)) << c.name;
    EXPECT_EQ(why, c.why) << c.name << ": " << BadPacketText(why);
  }
  // The decoder is still sound after all of them.
  TuioPacket p;
  BadPacket why;
  EXPECT_TRUE(Decode(good, &p, &why));
}

}  // namespace
}  // namespace zamu
