// Printing values as the host's message window does.
#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "stage/host.h"
#include "stage/value_printer.h"

namespace zamu {
namespace stage {
namespace {

// Checks how a host prints its values, as a table of cases that each pair a function making a
// value with the text expected for it. The parameterised test makes the value in a new Host,
// prints it, releases it once and then requires that nothing is left alive, so each case also
// tests who owns nested values. Two plain tests follow, one for a value already released and one
// for FormatId, which needs no host.
struct PrintCase {
  const char* name;
  std::function<HostValue(Host&)> make;
  const char* printed;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const PrintCase& c, std::ostream* os) { *os << c.name; }

class PrinterTest : public ::testing::TestWithParam<PrintCase> {};

TEST_P(PrinterTest, PrintsAsTheMessageWindow) {
  // A new host for each case, so the live and fault counts below concern this value alone.
  Host host;
  HostValue value = GetParam().make(host);
  EXPECT_EQ(host.Print(value), GetParam().printed);
  // One release of the outermost value must free all it contains. The case functions never release
  // the elements they put into lists.
  host.Release(value);
  EXPECT_EQ(host.LiveValues(), 0u);
  EXPECT_EQ(host.FaultCount(), 0u);
}

// Floats get four decimals, padded and rounded: 0.5 gives 0.5000, and 2.71828 gives 2.7183 where
// cutting off would give 2.7182. An empty property list prints as [:] so that it can be told from
// the empty list [].
INSTANTIATE_TEST_SUITE_P(
    Values, PrinterTest,
    ::testing::Values(
        PrintCase{"Integer", [](Host& h) { return h.Integer(3); }, "3"},
        PrintCase{"NegativeInteger", [](Host& h) { return h.Integer(-12); }, "-12"},
        PrintCase{"Half", [](Host& h) { return h.Float(0.5); }, "0.5000"},
        PrintCase{"Third", [](Host& h) { return h.Float(1.0 / 3); }, "0.3333"},
        PrintCase{"Rounded", [](Host& h) { return h.Float(2.71828); }, "2.7183"},
        PrintCase{"String", [](Host& h) { return h.String("UTF-8"); }, "\"UTF-8\""},
        PrintCase{"EmptyString", [](Host& h) { return h.String(""); }, "\"\""},
        PrintCase{"Symbol", [](Host& h) { return h.Symbol("CMD"); }, "#CMD"},
        PrintCase{"Void", [](Host&) { return kEmptyValue; }, "<Void>"},
        PrintCase{"List",
                  [](Host& h) {
                    // The list takes over both integers, which is why no handle to them is kept
                    // here.
                    return h.List({h.Integer(1), h.Integer(2)});
                  },
                  "[1, 2]"},
        PrintCase{"EmptyList", [](Host& h) { return h.List(); }, "[]"},
        PrintCase{"EmptyPropList", [](Host& h) { return h.PropList(); }, "[:]"},
        PrintCase{"VoidElement", [](Host& h) { return h.List({kEmptyValue}); }, "[<Void>]"},
        PrintCase{
            "PropList",
            [](Host& h) {
              // Pairs print in the order they were given, not sorted by key.
              return h.PropList({{h.Symbol("CMD"), h.Integer(3)}, {h.Symbol("CID"), h.Integer(1)}});
            },
            "[#CMD: 3, #CID: 1]"},
        PrintCase{"Nested",
                  [](Host& h) {
                    // Handed on to the inner list below, so this handle is not released by itself.
                    HostValue blob = h.PropList(
                        {{h.Symbol("id"), h.Integer(7)}, {h.Symbol("x"), h.Float(0.25)}});
                    // Inner values print by the same rules at any depth: the float in the blob
                    // still gets four decimals, and the empty list inside still prints as [].
                    return h.PropList({{h.Symbol("CMD"), h.Integer(3)},
                                       {h.Symbol("VEV"), h.List({blob, h.List()})}});
                  },
                  "[#CMD: 3, #VEV: [[#id: 7, #x: 0.2500], []]]"},
        PrintCase{"Script", [](Host& h) { return h.Script("Receiver"); }, "(script \"Receiver\")"}),
    [](const ::testing::TestParamInfo<PrintCase>& info) { return info.param.name; });

TEST(PrinterTest, AValueThatIsNotLivePrintsAsInvalid) {
  Host host;
  HostValue value = host.Integer(1);
  // `value` keeps its old words after this, so the host has to tell from its own records that they
  // no longer name a live value.
  host.Release(value);
  EXPECT_EQ(host.Print(value), "<Invalid>");
}

TEST(PrinterTest, IdsPrintBracedWithEveryDigit) {
  // Zeros are kept: 1 fills eight digits as 00000001. The last eight bytes are split two and six,
  // giving C000 and 000000000046.
  EXPECT_EQ(FormatId(MoaID{0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}}),
            "{00000001-0000-0000-C000-000000000046}");
  // No field here begins with a zero, which checks the byte order and the capital hex letters.
  EXPECT_EQ(
      FormatId(MoaID{0x8D589EEB, 0xB36F, 0x4F20, {0x9B, 0xFB, 0x61, 0x85, 0xD5, 0xF8, 0xF2, 0xF9}}),
      "{8D589EEB-B36F-4F20-9BFB-6185D5F8F2F9}");
}

}  // namespace
}  // namespace stage
}  // namespace zamu
