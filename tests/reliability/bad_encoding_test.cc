// DirectorCode set to encodings of every sort, real and not, and texts with bytes that are
// invalid in them: every text the object hands out stays a text, every text it takes in is
// read within its bounds, a failed conversion counts as the empty text, and nothing leaks.
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/reliability/bad_input_session.h"
#include "tools/tracker_server/scripted_tracker_server.h"

namespace zamu {
namespace reliability {
namespace {

struct Encoding {
  const char* name;
  // The address text and the names pass through unchanged (UTF-7 is not: it writes even the
  // terminating zero as "+AAA-").
  bool asciiCompatible;
  bool known;  // iconv has it
};

const Encoding kEncodings[] = {
    {"UTF-8", true, true},
    {"ISO-8859-1", true, true},
    {"ASCII", true, true},
    {"char", true, true},
    {"CP1252", true, true},
    {"SHIFT_JIS", true, true},
    {"EUC-JP", true, true},
    {"GB18030", true, true},
    {"BIG5", true, true},
    {"ISO-2022-JP", true, true},
    {"UTF-7", false, true},
    {"ASCII//TRANSLIT", true, true},
    {"UTF-8//IGNORE", true, true},
    {"UTF-16", false, true},
    {"UTF-16LE", false, true},
    {"UTF-32", false, true},
    {"UCS-2", false, true},
    {"wchar_t", false, true},
    {"NO-SUCH-ENCODING", false, false},
};

// GNU libiconv (the Windows build's) writes UTF-32 and UCS-2 big-endian, so their texts begin
// with a zero byte; glibc's iconv writes them in the machine's order.
bool BeginsWithZero(const Encoding& encoding) {
#if defined(_LIBICONV_VERSION)
  return std::string(encoding.name) == "UTF-32" || std::string(encoding.name) == "UCS-2";
#else
  (void)encoding;
  return false;
#endif
}

// Bytes that are invalid, incomplete or unmappable in one encoding or another.
const char* const kBadTexts[] = {
    "\xA1\xE1",       // the interface description's marker; invalid in ASCII and UTF-8
    "\xFF\xFE\xFD",   // never valid UTF-8
    "ok\xC3",         // a UTF-8 sequence cut short
    "\xED\xA0\x80",   // a UTF-8 encoded surrogate
    "\x1B$B\x30",     // an ISO-2022-JP escape with half a character
    "\x82",           // a Shift_JIS lead byte alone
    "a\xF0\x9F\x98",  // four-byte UTF-8 cut short
    "+AGE-\x80",      // UTF-7, then a byte it does not have
};

class BadEncoding : public BadInputSession {
 protected:
  // A new object whose DirectorCode is `encoding`, stored exactly.
  HostValue ObjectIn(const std::string& encoding) {
    HostValue object = NewObject();
    EXPECT_EQ(CallPrinted(object, "SetDirectorCode", {host_.String(encoding)}), "1");
    EXPECT_EQ(StoredDirectorCode(object), encoding);
    return object;
  }

  // A text the object hands out: the read answers 0 with a string.
  std::string HandedOut(HostValue object, const std::string& property) {
    HostValue out = kEmptyValue;
    EXPECT_EQ(host_.ReadProperty(object, property, &out), 0) << property;
    EXPECT_EQ(host_.KindOf(out), stage::ValueKind::kString) << property;
    std::string text = host_.StringOf(out).value_or("");
    host_.Release(out);
    return text;
  }
};

TEST_F(BadEncoding, TextsGoingOutAndComingInInEveryEncoding) {
  ScriptedTrackerServer server;
  ASSERT_TRUE(server.ok());
  for (const Encoding& encoding : kEncodings) {
    SCOPED_TRACE(encoding.name);
    HostValue object = ObjectIn(encoding.name);
    // An encoding iconv lacks gives the empty text; any other a text of some bytes (which the
    // host reads up to the first zero byte).
    EXPECT_EQ(HandedOut(object, "interface").empty(), !encoding.known || BeginsWithZero(encoding));
    const std::string code = HandedOut(object, "DirectorCode");
    HostValue same = host_.String(code);
    EXPECT_EQ(CallPrinted(object, "GetDirectorCode"), host_.Print(same));
    host_.Release(same);
    if (encoding.asciiCompatible) {
      EXPECT_EQ(code, encoding.name);
    }
    if (!encoding.known) {
      EXPECT_EQ(code, "");
    }

    // The address comes in through the encoding too.
    const std::string opened = CallPrinted(object, "Open", {host_.String(server.address())});
    if (encoding.asciiCompatible) {
      EXPECT_EQ(opened, "0");
    }
    if (!encoding.known) {
      EXPECT_EQ(opened, "-1");
    }
    const std::vector<ListedConnection> listed = ConnectionList(object);
    ASSERT_EQ(listed.size(), opened == "0" ? 1u : 0u);
    if (!listed.empty() && encoding.asciiCompatible) {
      EXPECT_EQ(listed[0].ip, server.address());
    }
    host_.Release(object);
  }
}

TEST_F(BadEncoding, InvalidBytesInEveryEncodingAreTakenWithinBounds) {
  for (const Encoding& encoding : kEncodings) {
    for (const char* bad : kBadTexts) {
      SCOPED_TRACE(std::string(encoding.name) + " with " + ::testing::PrintToString(bad));
      HostValue object = ObjectIn(encoding.name);
      MoaError answer = -1;
      EXPECT_EQ(CallPrinted(object, "Open", {host_.String(bad)}, &answer), "-1");
      EXPECT_EQ(answer, 0);
      EXPECT_EQ(CallPrinted(object, "GetAt", {host_.String(bad)}, &answer), "<Void>");
      EXPECT_EQ(answer, kErrNoSuchProperty);
      EXPECT_EQ(CallPrinted(object, "SetDirectorCode", {host_.String(bad)}, &answer), "1");
      EXPECT_EQ(answer, 0);
      EXPECT_LE(StoredDirectorCode(object).size(), 255u);
      HandedOut(object, "interface");  // in whatever the field now names
      HandedOut(object, "DirectorCode");
      host_.Release(object);
    }
  }
}

// Whatever an encoding makes of the marker bytes, the plain text of the description comes
// through whole, also when iconv is told to drop what it can't convert ("//IGNORE").
TEST_F(BadEncoding, InterfaceKeepsItsPlainTextWhateverBecomesOfTheMarkers) {
  const std::string common =
      "common\r-Interface:STRING\r+Directorcode:STRING\r-Pointer:LONG_PTR\r-Ppointer:LONG_PTR\r";
  const std::string vev =
      "VEV\rOpen(hostname:STRING):INT\rReactor_Run():INT\r-IID:GUID\r#ScriptObject:SCRIPT\r"
      "#OnData:Symbol\r-CIDcount:INT\r-ConnectionList:LIST\r";
  for (const char* encoding : {"ASCII", "ASCII//TRANSLIT", "ASCII//IGNORE", "UTF-8//IGNORE",
                               "ISO-8859-1//IGNORE", "//IGNORE"}) {
    SCOPED_TRACE(encoding);
    HostValue object = ObjectIn(encoding);
    const std::string text = HandedOut(object, "interface");
    const size_t at = text.find(common);
    EXPECT_NE(at, std::string::npos);
    EXPECT_LE(at, 8u) << "at most the first marker's bytes before it";
    EXPECT_GE(text.size(), vev.size());
    EXPECT_EQ(text.substr(text.size() - std::min(text.size(), vev.size())), vev);
    host_.Release(object);
  }
}

TEST_F(BadEncoding, UnknownEncodingFallsBackToTheEmptyTextAndRecovers) {
  HostValue object = ObjectIn("NO-SUCH-ENCODING");
  // Nothing converts from it: the new name arrives as the empty text, which names the
  // process's narrow encoding, and from that the next name converts again.
  EXPECT_EQ(CallPrinted(object, "SetDirectorCode", {host_.String("UTF-8")}), "1");
  EXPECT_EQ(StoredDirectorCode(object), "");
  EXPECT_EQ(CallPrinted(object, "SetDirectorCode", {host_.String("UTF-8")}), "1");
  EXPECT_EQ(StoredDirectorCode(object), "UTF-8");
  EXPECT_EQ(HandedOut(object, "DirectorCode"), "UTF-8");
  host_.Release(object);
}

}  // namespace
}  // namespace reliability
}  // namespace zamu
