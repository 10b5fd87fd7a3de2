#include "host/encoding_converter.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/host/converter_spy.h"

namespace zamu {
namespace testing_host {
namespace {

const iconv_t kFailed = reinterpret_cast<iconv_t>(-1);

// "UTF-16" and "UTF-32" with their byte-order mark: GNU libiconv (the Windows build's) writes
// them big-endian, and the mark only before a first character; glibc's iconv writes them in the
// machine's order, and the mark at once.
#if defined(_LIBICONV_VERSION)
const std::string kUtf16OfNothing;
const std::string kMarkedUtf16Ab("\xFE\xFF\0a\0\xFF\0b", 8);
const std::string kMarkedUtf32A("\0\0\xFE\xFF\0\0\0a", 8);
#else
const std::string kUtf16OfNothing("\xFF\xFE");
const std::string kMarkedUtf16Ab(
    "\xFF\xFE"
    "a\0\xFF\0b\0",
    8);
const std::string kMarkedUtf32A(
    "\xFF\xFE\0\0"
    "a\0\0\0",
    8);
#endif

// Locales whose narrow encoding is UTF-8 exist on Linux; on Windows the narrow encoding is the
// ANSI code page whatever the C locale says.
#if defined(_WIN32)
#define ZAMU_SKIP_WITHOUT_UTF8_LOCALE(locale)                                    \
  if (std::string(locale) == "C.UTF-8") {                                        \
    GTEST_SKIP() << "the narrow encoding is the ANSI code page here, not UTF-8"; \
  }
#else
#define ZAMU_SKIP_WITHOUT_UTF8_LOCALE(locale)
#endif

// Sets the process locale for one test and puts "C" back after it.
class LocaleScope {
 public:
  explicit LocaleScope(const char* locale) { ok_ = std::setlocale(LC_ALL, locale) != nullptr; }
  ~LocaleScope() { std::setlocale(LC_ALL, "C"); }
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

std::string Hex(const std::string& bytes) {
  std::string text;
  char byte[4];
  for (unsigned char c : bytes) {
    std::snprintf(byte, sizeof byte, "%02X ", c);
    text += byte;
  }
  return text;
}

// The bytes of a wide text with its terminating zero wide character.
std::string Wide(const std::wstring& text) {
  return std::string(reinterpret_cast<const char*>(text.c_str()),
                     (text.size() + 1) * sizeof(wchar_t));
}

// A narrow text with its terminating zero byte.
std::string Narrow(const std::string& text) { return std::string(text.c_str(), text.size() + 1); }

// The output up to its first zero code unit of `unit` bytes.
std::string TextOf(const char* output, size_t unit) {
  std::string text;
  for (;; output += unit) {
    const std::string code(output, unit);
    if (code == std::string(unit, '\0')) return text;
    text += code;
  }
}

void Prepare(EncodingConverter& converter, const char* from, const char* to) {
  ASSERT_TRUE(converter.SetFromCode(from));
  ASSERT_TRUE(converter.SetToCode(to));
  converter.OpenDescriptor();
}

// ---- Conversions ------------------------------------------------------------------------------

struct ConversionCase {
  const char* name;
  const char* locale;
  const char* from;
  const char* to;
  std::string input;     // with its terminator
  std::string expected;  // without
  size_t unit;           // bytes of one code unit of the to-encoding
};

void PrintTo(const ConversionCase& c, std::ostream* out) { *out << c.name; }

class ConversionTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(ConversionTest, ConvertsIntoOneBlockOfFourBytesPerInputByte) {
  const ConversionCase& c = GetParam();
  ZAMU_SKIP_WITHOUT_UTF8_LOCALE(c.locale);
  LocaleScope locale(c.locale);
  ASSERT_TRUE(locale.ok()) << c.locale;
  ConverterSpy spy;
  EncodingConverter converter;
  Prepare(converter, c.from, c.to);
  converter.Convert(c.input.data(), c.input.size(), 4);

  EXPECT_EQ(Hex(TextOf(converter.Output(), c.unit)), Hex(c.expected));
  std::vector<SpyEvent> blocks = spy.Events(SpyEvent::kAllocate);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].address, converter.Output());
  EXPECT_EQ(blocks[0].size, 4 * c.input.size());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ConversionTest,
    ::testing::Values(
        ConversionCase{"Utf8ToNarrowAscii", "C", "UTF-8", "char", Narrow("Hello, host"),
                       "Hello, host", 1},
        ConversionCase{"NarrowNameIgnoresCase", "C", "CHAR", "UTF-8", Narrow("ok"), "ok", 1},
        // The marker bytes of the interface description are invalid in ASCII and in UTF-8;
        // they come through as their ISO-8859-1 characters.
        ConversionCase{"InvalidAsciiBytesAsLatin1", "C", "char", "UTF-8", Narrow("A\xA1\xE1z"),
                       "A\xC2\xA1\xC3\xA1z", 1},
        ConversionCase{"InvalidUtf8BytesAsLatin1", "C.UTF-8", "char", "UTF-8", Narrow("A\xA1\xE1z"),
                       "A\xC2\xA1\xC3\xA1z", 1},
        ConversionCase{"NarrowUtf8LocaleKeepsValidText", "C.UTF-8", "char", "UTF-8",
                       Narrow("caf\xC3\xA9"), "caf\xC3\xA9", 1},
        // A valid character the target lacks (in ASCII and in the Windows code pages alike)
        // becomes one "?", not one per byte.
        ConversionCase{"UnrepresentableBecomesOneQuestionMark", "C", "UTF-8", "char",
                       Narrow("caf\xC4\x80!"), "caf?!", 1},
        ConversionCase{"EuroNotInLatin1", "C", "UTF-8", "ISO-8859-1", Narrow("1\xE2\x82\xAC"), "1?",
                       1},
        ConversionCase{"InvalidByteIntoLatin1", "C", "UTF-8", "ISO-8859-1",
                       Narrow("a\xFF"
                              "b"),
                       "a\xFF"
                       "b",
                       1},
        // Invalid in the source and missing from the target: still only "?".
        ConversionCase{"InvalidByteMissingFromTarget", "C", "UTF-8", "ASCII",
                       Narrow("a\xA1"
                              "b"),
                       "a?b", 1},
        ConversionCase{"NarrowToWide", "C", "char", "wchar_t", Narrow("ab"),
                       Wide(L"ab").substr(0, 2 * sizeof(wchar_t)), sizeof(wchar_t)},
        ConversionCase{"WideAddressToUtf8", "C", "wchar_t", "UTF-8", Wide(L"127.0.0.1:9000"),
                       "127.0.0.1:9000", 1},
        // A wide unit is skipped as a whole, so what follows stays aligned.
        ConversionCase{"UnrepresentableWideUnit", "C", "wchar_t", "UTF-8",
                       Wide(std::wstring{L'a', static_cast<wchar_t>(0xD800), L'b'}), "a?b", 1},
        ConversionCase{"InvalidWideUnitBecomesOneQuestionMark", "C", "UTF-16LE", "UTF-8",
                       std::string("a\0\x00\xD8"
                                   "b\0\0\0",
                                   8),
                       "a?b", 1},
        // The "?" goes out in the initial shift state of a stateful target.
        ConversionCase{"StatefulTargetShiftsBackBeforeQuestionMark", "C", "UTF-8", "ISO-2022-JP",
                       Narrow("\xE6\x97\xA5\xC3\xA9"), "\x1B$BF|\x1B(B?", 1},
        // "char" keeps a suffix that follows it.
        ConversionCase{"NarrowTargetWithSuffix", "C", "UTF-8", "char//IGNORE", Narrow("ok"), "ok",
                       1},
        ConversionCase{"NarrowSourceWithSuffix", "C", "CHAR//TRANSLIT", "UTF-8", Narrow("ok"), "ok",
                       1},
        // One input byte makes a four-byte block: still converted, byte-order mark included.
        ConversionCase{"OneByteIntoByteOrderMark", "C", "char", "UTF-16", Narrow(""),
                       kUtf16OfNothing, 2},
        ConversionCase{"OneByteWithoutTerminator", "C", "UTF-8", "char", std::string("a"), "a", 1},
        ConversionCase{"OneByteIntoFourByteUnits", "C", "char", "UTF-32", Narrow(""), "", 4},
        // A repaired byte brings no second byte-order mark.
        ConversionCase{"RepairInsideTextWithByteOrderMark", "C", "char", "UTF-16",
                       Narrow("a\xFF"
                              "b"),
                       kMarkedUtf16Ab, 2}),
    [](const ::testing::TestParamInfo<ConversionCase>& info) { return info.param.name; });

TEST(EncodingConverterTest, RoundTripsUtf8ThroughNarrowText) {
  ZAMU_SKIP_WITHOUT_UTF8_LOCALE("C.UTF-8");
  LocaleScope locale("C.UTF-8");
  ASSERT_TRUE(locale.ok());
  const std::string original = Narrow("Zamu \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 end");

  EncodingConverter toNarrow;
  Prepare(toNarrow, "UTF-8", "char");
  toNarrow.Convert(original.data(), original.size(), 4);
  const std::string narrow = Narrow(toNarrow.Output());

  EncodingConverter back;
  Prepare(back, "char", "UTF-8");
  back.Convert(narrow.data(), narrow.size(), 4);
  EXPECT_EQ(Hex(Narrow(back.Output())), Hex(original));
}

TEST(EncodingConverterTest, FullBlockEndsInATerminatorInsideTheBlock) {
  // With a byte-order mark, "ab" needs 12 bytes of UTF-32 plus a 4-byte terminator: more
  // than the 12-byte block. Whole characters that fit are kept, and the block ends in zeros.
  ConverterSpy spy;
  EncodingConverter converter;
  Prepare(converter, "char", "UTF-32");
  const std::string input = Narrow("ab");
  converter.Convert(input.data(), input.size(), 4);
  ASSERT_EQ(spy.Events(SpyEvent::kAllocate).size(), 1u);
  ASSERT_EQ(spy.Events(SpyEvent::kAllocate)[0].size, 12u);
  EXPECT_EQ(Hex(std::string(converter.Output(), 12)), Hex(kMarkedUtf32A + std::string(4, '\0')));
}

TEST(EncodingConverterTest, FullBlockStopsAtARepairThatDoesNotFit) {
  EncodingConverter converter;
  Prepare(converter, "char", "UTF-32LE");
  const std::string input = Narrow("\xA1\xA1");  // 12-byte block: room for two characters
  converter.Convert(input.data(), input.size(), 4);
  EXPECT_EQ(Hex(std::string(converter.Output(), 12)), Hex(std::string("\xA1\0\0\0"
                                                                      "\xA1\0\0\0"
                                                                      "\0\0\0\0",
                                                                      12)));
}

// ---- The empty text and the block -------------------------------------------------------------

TEST(EncodingConverterTest, ZeroLengthLeavesTheSharedEmptyTextAndTakesNothing) {
  EncodingConverter fresh;
  ConverterSpy spy;
  EncodingConverter converter;
  ASSERT_TRUE(converter.SetFromCode("char"));
  ASSERT_TRUE(converter.SetToCode("UTF-8"));
  converter.Convert("abc", 0, 4);
  EXPECT_EQ(converter.Output(), fresh.Output());
  // Empty in a wide encoding too.
  EXPECT_EQ(std::string(converter.Output(), sizeof(wchar_t)), std::string(sizeof(wchar_t), '\0'));
  EXPECT_TRUE(spy.events().empty());
}

TEST(EncodingConverterTest, SecondConvertFreesTheFirstBlockBeforeMakingTheNext) {
  ConverterSpy spy;
  {
    EncodingConverter converter;
    Prepare(converter, "UTF-8", "char");
    converter.Convert("first", 6, 4);
    const char* first = converter.Output();
    converter.Convert("second", 7, 4);
    EXPECT_STREQ(converter.Output(), "second");

    std::vector<SpyEvent> memory;
    for (const SpyEvent& event : spy.events()) {
      if (event.kind == SpyEvent::kAllocate || event.kind == SpyEvent::kFree) {
        memory.push_back(event);
      }
    }
    ASSERT_EQ(memory.size(), 3u);
    EXPECT_EQ(memory[0].kind, SpyEvent::kAllocate);
    EXPECT_EQ(memory[1].kind, SpyEvent::kFree);
    EXPECT_EQ(memory[1].address, first);
    EXPECT_EQ(memory[2].kind, SpyEvent::kAllocate);
    EXPECT_EQ(memory[2].address, converter.Output());
  }
  EXPECT_EQ(spy.LiveBlocks(), 0);
  EXPECT_EQ(spy.LiveDescriptors(), 0);
}

TEST(EncodingConverterTest, ConvertIntoFreesABlockItWasLeftWith) {
  ConverterSpy spy;
  EncodingConverter converter;
  Prepare(converter, "UTF-8", "char");
  converter.Convert("one", 4, 4);
  converter.ConvertInto("two", 4, 4);
  EXPECT_STREQ(converter.Output(), "two");
  EXPECT_EQ(spy.LiveBlocks(), 1);
}

TEST(EncodingConverterTest, ResetOutputFreesTheBlockOnce) {
  ConverterSpy spy;
  EncodingConverter fresh;
  EncodingConverter converter;
  Prepare(converter, "UTF-8", "char");
  converter.Convert("text", 5, 4);
  converter.ResetOutput();
  converter.ResetOutput();
  EXPECT_EQ(converter.Output(), fresh.Output());
  EXPECT_EQ(spy.Events(SpyEvent::kFree).size(), 1u);
}

// Names set after the open change nothing until the next open, also for a text that needs the
// repairing path.
TEST(EncodingConverterTest, ConvertsWithTheOpenedPairWhateverNamesAreSetLater) {
  struct Text {
    std::string input;
    std::string expected;
  };
  for (const Text& text : {Text{Narrow("a\xC3\xA9"), "a\xE9"}, Text{Narrow("a\xFF"), "a\xFF"}}) {
    SCOPED_TRACE(Hex(text.input));
    EncodingConverter converter;
    Prepare(converter, "UTF-8", "ISO-8859-1");
    ASSERT_TRUE(converter.SetFromCode("ISO-8859-1"));
    ASSERT_TRUE(converter.SetToCode("UTF-16LE"));
    converter.Convert(text.input.data(), text.input.size(), 4);
    EXPECT_EQ(Hex(TextOf(converter.Output(), 1)), Hex(text.expected));
  }
}

TEST(EncodingConverterTest, FailedAllocationLeavesTheEmptyText) {
  ConverterSpy spy;
  {
    EncodingConverter fresh;
    EncodingConverter converter;
    Prepare(converter, "UTF-8", "char");
    spy.FailNextAllocation();
    converter.Convert("text", 5, 4);
    EXPECT_EQ(converter.Output(), fresh.Output());
  }
  EXPECT_EQ(spy.LiveDescriptors(), 0);
}

TEST(EncodingConverterTest, UnusableSizesLeaveTheEmptyTextWithoutReadingTheInput) {
  struct Sizes {
    size_t length;
    int factor;
  };
  for (Sizes sizes :
       {Sizes{4, 0}, Sizes{4, -4}, Sizes{SIZE_MAX, 4}, Sizes{SIZE_MAX / 2 + 1, 2}, Sizes{1, 3}}) {
    SCOPED_TRACE(sizes.length);
    ConverterSpy spy;
    EncodingConverter converter;
    Prepare(converter, "UTF-8", "char");
    converter.Convert("abc", sizes.length, sizes.factor);
    EXPECT_EQ(converter.Output()[0], '\0');
    EXPECT_TRUE(spy.Events(SpyEvent::kAllocate).empty());
  }
}

// ---- Descriptors and names --------------------------------------------------------------------

TEST(EncodingConverterTest, OpenDescriptorTwiceClosesTheFirstBeforeOpeningTheSecond) {
  ConverterSpy spy;
  {
    EncodingConverter converter;
    ASSERT_TRUE(converter.SetFromCode("char"));
    ASSERT_TRUE(converter.SetToCode("UTF-8"));
    iconv_t first = converter.OpenDescriptor();
    iconv_t second = converter.OpenDescriptor();
    ASSERT_NE(first, kFailed);
    ASSERT_NE(second, kFailed);
    ASSERT_EQ(spy.events().size(), 3u);
    EXPECT_EQ(spy.events()[0].kind, SpyEvent::kOpen);
    EXPECT_EQ(spy.events()[1].kind, SpyEvent::kClose);
    EXPECT_EQ(spy.events()[1].address, first);
    EXPECT_EQ(spy.events()[2].kind, SpyEvent::kOpen);
    EXPECT_EQ(spy.LiveDescriptors(), 1);
  }
  EXPECT_EQ(spy.LiveDescriptors(), 0);
}

TEST(EncodingConverterTest, ConvertIntoOpensFromTheCurrentNames) {
  ConverterSpy spy;
  EncodingConverter converter;
  ASSERT_TRUE(converter.SetFromCode("char"));
  ASSERT_TRUE(converter.SetToCode("UTF-8"));
  converter.ConvertInto("abc", 4, 4);
  EXPECT_STREQ(converter.Output(), "abc");
  std::vector<SpyEvent> opens = spy.Events(SpyEvent::kOpen);
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0].toCode, "UTF-8");
  EXPECT_EQ(opens[0].fromCode, "");  // "char" is the locale's narrow encoding
}

TEST(EncodingConverterTest, DestroyingAnUnusedConverterClosesAndFreesNothing) {
  ConverterSpy spy;
  { EncodingConverter converter; }
  EXPECT_TRUE(spy.events().empty());
}

TEST(EncodingConverterTest, CloseDescriptorClosesOnce) {
  ConverterSpy spy;
  EncodingConverter converter;
  Prepare(converter, "char", "UTF-8");
  converter.CloseDescriptor();
  converter.CloseDescriptor();
  EXPECT_EQ(spy.Events(SpyEvent::kClose).size(), 1u);
}

TEST(EncodingConverterTest, UnknownEncodingRunsNoConversion) {
  for (const char* to : {"NO-SUCH-ENCODING", "UTF-8"}) {
    const char* from = std::strcmp(to, "UTF-8") == 0 ? "NO-SUCH-ENCODING" : "char";
    SCOPED_TRACE(to);
    ConverterSpy spy;
    {
      EncodingConverter fresh;
      EncodingConverter converter;
      ASSERT_TRUE(converter.SetFromCode(from));
      ASSERT_TRUE(converter.SetToCode(to));
      EXPECT_EQ(converter.OpenDescriptor(), kFailed);
      converter.Convert("abc", 4, 4);
      EXPECT_EQ(converter.Output(), fresh.Output());
      EXPECT_TRUE(spy.Events(SpyEvent::kAllocate).empty());
    }
    EXPECT_TRUE(spy.Events(SpyEvent::kClose).empty());  // nothing was open
  }
}

TEST(EncodingConverterTest, NamesOfUpTo255BytesAreTakenWhole) {
  const std::string longest(255, 'X');
  ConverterSpy spy;
  EncodingConverter converter;
  EXPECT_TRUE(converter.SetToCode(longest.c_str()));
  EXPECT_TRUE(converter.SetFromCode("UTF-8"));
  converter.OpenDescriptor();
  std::vector<SpyEvent> opens = spy.Events(SpyEvent::kOpen);
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0].toCode, longest);
}

TEST(EncodingConverterTest, LongerNamesAreRefusedAndOpenNothing) {
  const std::string tooLong(256, 'X');
  const std::string farTooLong(5000, 'X');
  for (const char* name :
       {tooLong.c_str(), farTooLong.c_str(), static_cast<const char*>(nullptr)}) {
    for (bool refuseTo : {true, false}) {
      SCOPED_TRACE(refuseTo ? "to" : "from");
      ConverterSpy spy;
      EncodingConverter fresh;
      EncodingConverter converter;
      EXPECT_FALSE(refuseTo ? converter.SetToCode(name) : converter.SetFromCode(name));
      EXPECT_TRUE(refuseTo ? converter.SetFromCode("UTF-8") : converter.SetToCode("UTF-8"));
      // Not the locale's encoding, as an empty name would mean to iconv.
      EXPECT_EQ(converter.OpenDescriptor(), kFailed);
      converter.Convert("abc", 4, 4);
      EXPECT_EQ(converter.Output(), fresh.Output());
      EXPECT_TRUE(spy.Events(SpyEvent::kOpen).empty());

      // A valid name makes the converter usable again.
      EXPECT_TRUE(refuseTo ? converter.SetToCode("char") : converter.SetFromCode("char"));
      EXPECT_NE(converter.OpenDescriptor(), kFailed);
    }
  }
}

}  // namespace
}  // namespace testing_host
}  // namespace zamu
