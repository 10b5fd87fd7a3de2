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
  bool Decode(const std::string& bytes, TuioPacket* packet, BadPacket* why) {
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
  EXPECT_TRUE(p.hasSource);
  EXPECT_EQ(p.source, "table@10.0.0.2");
  EXPECT_EQ(p.unserved, 0u);
  const TuioProfileUpdate& cur = p.profiles[0];
  EXPECT_TRUE(cur.hasAlive);
  EXPECT_EQ(cur.alive, (std::vector<int32_t>{3, 1}));
  EXPECT_TRUE(cur.hasFseq);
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
  EXPECT_FALSE(p.profiles[2].hasFseq);
  EXPECT_FALSE(p.tuio2.present);
}

TEST_F(TuioDecoderTest, TakesTuio2Frames) {
  std::string bundle = OscBundle({
      FrameMessage(77, "tracker:1@10.0.0.3"),
      // ptr s_id tu_id c_id x y angle shear radius press, with and without X Y P m p
      OscMessage("/tuio2/ptr",
                 {4, 0, 0, 0.1f, 0.2f, 0.f, 0.f, 0.f, 1.f, 0.3f, 0.4f, 0.f, 0.5f, 0.f}),
      OscMessage("/tuio2/ptr", {5, 0, 0, 0.6f, 0.7f, 0.f, 0.f, 0.f, 1.f}),
      // tok s_id tu_id c_id x y angle [X Y A m r]
      OscMessage("/tuio2/tok", {6, 0, 9, 0.8f, 0.9f, 1.f, 0.01f, 0.02f, 3.f, 0.03f, 4.f}),
      // bnd s_id x y angle w h area [X Y A m r]
      OscMessage("/tuio2/bnd", {6, 0.81f, 0.91f, 1.f, 0.1f, 0.1f, 0.01f}),
      OscMessage("/tuio2/sym", {6, 0, 9, S("fiducial"), S("12")}),  // ignored, not bad
      OscMessage("/tuio2/chg", {7, 0.5f, 0.5f}),
      OscMessage("/tuio2/3Dptr", {1}),
      AliveMessage({6, 5, 4}),
  });
  TuioPacket p;
  BadPacket why;
  ASSERT_TRUE(Decode(bundle, &p, &why)) << BadPacketText(why);
  EXPECT_EQ(p.source, "tracker:1@10.0.0.3");
  const Tuio2Update& t = p.tuio2;
  EXPECT_TRUE(t.present);
  EXPECT_TRUE(t.hasFrame);
  EXPECT_EQ(t.frameId, 77);
  EXPECT_TRUE(t.hasAlive);
  EXPECT_EQ(t.alive, (std::vector<int32_t>{6, 5, 4}));
  const auto& ptr = t.sets[0];
  ASSERT_EQ(ptr.size(), 2u);
  EXPECT_EQ(ptr[0].session, 4);
  EXPECT_EQ(ptr[0].x, 0.1f);
  EXPECT_EQ(ptr[0].y, 0.2f);
  EXPECT_EQ(ptr[0].dx, 0.3f);
  EXPECT_EQ(ptr[0].dy, 0.4f);
  EXPECT_EQ(ptr[0].accel, 0.5f);
  EXPECT_EQ(ptr[1].session, 5);
  EXPECT_EQ(ptr[1].x, 0.6f);
  EXPECT_EQ(ptr[1].dx, 0.f);  // no velocity given
  EXPECT_EQ(ptr[1].accel, 0.f);
  const TuioEntity& tok = t.sets[1].at(0);
  EXPECT_EQ(tok.session, 6);
  EXPECT_EQ(tok.x, 0.8f);
  EXPECT_EQ(tok.y, 0.9f);
  EXPECT_EQ(tok.dx, 0.01f);
  EXPECT_EQ(tok.dy, 0.02f);
  EXPECT_EQ(tok.accel, 0.03f);
  const TuioEntity& bnd = t.sets[2].at(0);
  EXPECT_EQ(bnd.session, 6);
  EXPECT_EQ(bnd.x, 0.81f);
  EXPECT_EQ(bnd.y, 0.91f);
  for (const TuioProfileUpdate& update : p.profiles) EXPECT_FALSE(update.present);

  // An empty alv: every entity has gone.
  ASSERT_TRUE(Decode(OscBundle({FrameMessage(78), AliveMessage({})}), &p, &why));
  EXPECT_TRUE(p.tuio2.hasAlive);
  EXPECT_TRUE(p.tuio2.alive.empty());
  EXPECT_TRUE(p.tuio2.sets[0].empty());  // nothing left of the packet before
}

// What is not served is only noted, TUIO 1.1 and 2.0 apart.
TEST_F(TuioDecoderTest, OnlyTheServedProfilesAreTaken) {
  TuioDecoder cursors(TuioProfileSet::Only(TuioProfile::k2Dcur));
  std::string bundle = OscBundle({
      OscMessage("/tuio/2Dobj", {S("alive"), 1}),
      OscMessage("/tuio/2Dobj", {S("set"), 1, 2}),  // not checked: not served
      OscMessage("/tuio/2Dobj", {S("fseq"), 3}),
      OscMessage("/tuio2/bnd", {1, 0.5f, 0.5f, 0.f, 0.1f, 0.1f, 0.01f}),
  });
  TuioPacket p;
  BadPacket why;
  ASSERT_TRUE(cursors.Decode(bundle.data(), bundle.size(), &p, &why));
  EXPECT_FALSE(p.Served());
  EXPECT_EQ(p.unserved,
            TuioKindBit(TuioProfile::k2Dobj, false) | TuioKindBit(TuioProfile::k2Dblb, true));
  TuioDecoder objects(TuioProfileSet::Only(TuioProfile::k2Dobj));
  bundle = CursorBundle(5, {{1, 0.5f, 0.5f}});
  ASSERT_TRUE(objects.Decode(bundle.data(), bundle.size(), &p, &why));
  EXPECT_FALSE(p.Served());
  EXPECT_EQ(p.unserved, TuioKindBit(TuioProfile::k2Dcur, false));
}

TEST_F(TuioDecoderTest, NestedBundlesAreTakenUpToADepth) {
  std::string inner = CursorBundle(9, {{1, 0.5f, 0.5f}});
  TuioPacket p;
  BadPacket why;
  ASSERT_TRUE(Decode(OscBundle({OscBundle({inner})}), &p, &why));
  EXPECT_EQ(p.profiles[0].fseq, 9);
  std::string deep = inner;
  for (int i = 0; i < 20; ++i) deep = OscBundle({deep});
  EXPECT_FALSE(Decode(deep, &p, &why));
  EXPECT_EQ(why, BadPacket::kDamagedBundle);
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
// the decoder stays sound after it.
TEST_F(TuioDecoderTest, ANestedBundleDatedInTheFutureIsTakenAtOnce) {
  const std::string nested = OscBundle(
      {OscBundle({OscMessage("/tuio/2Dcur", {S("fseq"), 4})}, uint64_t{0xF0000000} << 32)});
  TuioPacket p;
  BadPacket why = BadPacket::kTooManySources;
  ASSERT_TRUE(Decode(nested, &p, &why)) << BadPacketText(why);
  EXPECT_EQ(p.profiles[0].fseq, 4);
  ASSERT_TRUE(Decode(CursorBundle(5, {{1, 0.5f, 0.5f}}), &p, &why)) << BadPacketText(why);
  EXPECT_EQ(p.profiles[0].fseq, 5);
}

TEST_F(TuioDecoderTest, ParsesStringsWhereverTheyEnd) {
  // Source names of every length modulo 4: the arguments after each must be found.
  for (std::string name : {"a", "ab", "abc", "abcd", "abcde"}) {
    std::string bundle = CursorBundle(2, {{4, 0.25f, 0.75f}}, name);
    TuioPacket p;
    BadPacket why;
    ASSERT_TRUE(Decode(bundle, &p, &why)) << name;
    EXPECT_EQ(p.source, name);
    EXPECT_EQ(p.profiles[0].sets.at(0).y, 0.75f) << name;
    ASSERT_TRUE(Decode(PointerBundle(3, {{4, 0.25f, 0.75f}}, name), &p, &why)) << name;
    EXPECT_EQ(p.source, name);
    EXPECT_EQ(p.tuio2.sets[0].at(0).y, 0.75f) << name;
  }
}

// A message to an address no one takes, with a blob argument of `length` bytes whose size says
// `claimed`.
std::string BlobMessage(int32_t claimed, size_t length) {
  std::string bytes = std::string("/x\0\0,b\0\0", 8);
  for (int shift = 24; shift >= 0; shift -= 8) {
    bytes.push_back(static_cast<char>(static_cast<uint32_t>(claimed) >> shift));
  }
  return bytes + std::string(length, 'a');
}

// Sizes a sender writes, which the OSC library would trust: it walked a bundle with an element
// of size -4 for ever, and read far outside the packet for a blob of a negative size or of one
// near 2 GiB, or for a string whose end it could not find inside the message.
TEST_F(TuioDecoderTest, RefusesNegativeSizes) {
  const std::string good = CursorBundle(1, {{1, 0.5f, 0.5f}});
  std::string negative = OscBundle({std::string(4, '\0')});
  negative[16] = negative[17] = negative[18] = '\xff';  // the element's size: -4
  negative[19] = '\xfc';
  struct Case {
    const char* name;
    std::string bytes;
    BadPacket why;
  } cases[] = {
      {"bundle element of size -4", negative, BadPacket::kDamagedBundle},
      {"nested bundle element of size -4", OscBundle({good, negative}), BadPacket::kDamagedBundle},
      {"blob of size -1048576", BlobMessage(-1048576, 4), BadPacket::kNotOsc},
      {"blob of size -4 in a bundle", OscBundle({good, BlobMessage(-4, 4)}),
       BadPacket::kDamagedBundle},
      {"blob of size 2^31 - 2", BlobMessage(0x7ffffffe, 4), BadPacket::kNotOsc},
      {"blob past the end", BlobMessage(8, 4), BadPacket::kNotOsc},
      // The library finds a string's end by every fourth byte: padding that holds other bytes,
      // or a string that runs to its element's end, had it read past the message.
      {"string padding that is not zero", std::string("/tuio/2Dcur\0,s\0\0ab\0X", 20),
       BadPacket::kNotOsc},
      {"string running to the element's end",
       OscBundle({std::string("/tuio/2Dcur\0,s\0\0abcd", 20), good}), BadPacket::kDamagedBundle},
      {"type tags running to the end", std::string("/tuio/2Dcur\0,sss", 16), BadPacket::kNotOsc},
      {"a type tag the library does not know", std::string("/tuio/2Dcur\0,x\0\0abcd", 20),
       BadPacket::kNotOsc},
  };
  for (Case& c : cases) {
    TuioPacket p;
    BadPacket why = BadPacket::kTooManySources;
    EXPECT_FALSE(Decode(c.bytes, &p, &why)) << c.name;
    EXPECT_EQ(why, c.why) << c.name << ": " << BadPacketText(why);
  }
  // A sound blob is no reason to refuse a packet.
  TuioPacket p;
  BadPacket why;
  ASSERT_TRUE(Decode(OscBundle({BlobMessage(4, 4), good}), &p, &why)) << BadPacketText(why);
  EXPECT_EQ(p.profiles[0].fseq, 1);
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
      {"2Dcur with no arguments", OscBundle({OscMessage("/tuio/2Dcur", {})}),
       BadPacket::kWrongTypes},
      {"frm without its source", OscBundle({OscMessage("/tuio2/frm", {1, OscTime{1}, 0})}),
       BadPacket::kWrongTypes},
      {"frm with an int for its time", OscBundle({OscMessage("/tuio2/frm", {1, 1, 0, S("s")})}),
       BadPacket::kWrongTypes},
      {"alv with a float", OscBundle({FrameMessage(1), OscMessage("/tuio2/alv", {1, 0.5f})}),
       BadPacket::kWrongTypes},
      {"ptr without its pressure",
       OscBundle({OscMessage("/tuio2/ptr", {1, 0, 0, 0.5f, 0.5f, 0.f, 0.f, 0.f})}),
       BadPacket::kShortSet},
      {"ptr with part of its velocity",
       OscBundle({OscMessage("/tuio2/ptr", {1, 0, 0, 0.5f, 0.5f, 0.f, 0.f, 0.f, 1.f, 0.1f})}),
       BadPacket::kShortSet},
      {"tok with an int for its velocity",
       OscBundle({OscMessage("/tuio2/tok", {1, 0, 0, 0.5f, 0.5f, 0.f, 1, 0.f, 0.f, 0.f, 0.f})}),
       BadPacket::kWrongTypes},
      {"bnd with a float for its session id",
       OscBundle({OscMessage("/tuio2/bnd", {1.f, 0.5f, 0.5f, 0.f, 0.1f, 0.1f, 0.01f})}),
       BadPacket::kWrongTypes},
      {"a bad message after good ones",
       OscBundle({FrameMessage(1), PointerMessage({1, 0.5f, 0.5f}), "/tuio2/alv"}),
       BadPacket::kDamagedBundle},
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
  EXPECT_EQ(p.profiles[0].sets.size(), 1u);
}

}  // namespace
}  // namespace zamu
