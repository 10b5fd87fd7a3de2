// --json's rendering of host values, and of the blob fields' single-precision numbers in
// particular: as short as reads back exactly.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "stage/host.h"
#include "tools/zamu-host/value_json.h"

namespace zamu {
namespace {

// Checks the JSON text made from host values, from single numbers up to nested lists. A table
// fixes the exact text of JsonNumber, and a second test parses such text back to confirm that no
// precision was lost. The last test builds lists in a stage::Host, renders them with ValueToJson
// and releases them, then expects the host to hold no live values.
struct NumberCase {
  double number;
  const char* text;
};

class WritesNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(WritesNumber, Shortest) { EXPECT_EQ(JsonNumber(GetParam().number), GetParam().text); }

// 0.1f widened is about 0.10000000149, yet must print as 0.1, because those digits already read
// back as the same float. 1.0 / 3 is no float value, so it keeps its sixteen digits. JSON has no
// infinity or NaN, hence null.
INSTANTIATE_TEST_SUITE_P(
    Json, WritesNumber,
    ::testing::Values(NumberCase{0.5, "0.5"}, NumberCase{0.25, "0.25"}, NumberCase{0, "0"},
                      NumberCase{-0.0, "-0"}, NumberCase{1, "1"}, NumberCase{-3, "-3"},
                      // single-precision values widened, as blob fields arrive
                      NumberCase{static_cast<double>(0.1f), "0.1"},
                      NumberCase{static_cast<double>(0.7f), "0.7"},
                      NumberCase{static_cast<double>(-0.13657328f), "-0.13657328"},
                      NumberCase{static_cast<double>(1e-5f), "1e-05"},
                      NumberCase{static_cast<double>(3.4028235e38f), "3.4028235e+38"},
                      // not a single-precision value: double precision is kept
                      NumberCase{0.1, "0.1"}, NumberCase{1.0 / 3, "0.3333333333333333"},
                      NumberCase{std::numeric_limits<double>::infinity(), "null"},
                      NumberCase{std::nan(""), "null"}));

TEST(Json, SinglePrecisionTextReadsBackAsTheSameFloat) {
  for (float f : {0.55324924f, 1.0f / 3, 123456.79f, 7e-39f /* subnormal */, -2.5e-7f}) {
    std::string text = JsonNumber(static_cast<double>(f));
    float back = 0;
    // Parses into a float, not a double, so the exact comparison below asks whether the text finds
    // the same single-precision value again. 7e-39f is below the smallest normal float, about
    // 1.18e-38.
    auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), back);
    EXPECT_EQ(code, std::errc()) << text;
    EXPECT_EQ(back, f) << text;
  }
}

TEST(Json, EventListsBecomeObjectsInEntryOrder) {
  stage::Host host;
  HostValue blob = host.PropList({{host.Symbol("id"), host.Integer(7)},
                                  {host.Symbol("x"), host.Float(0.5f)},
                                  {host.Symbol("y"), host.Float(0.25f)},
                                  {host.Symbol("dx"), host.Float(0.0f)},
                                  {host.Symbol("dy"), host.Float(0.0f)},
                                  {host.Symbol("accel"), host.Float(0.0f)}});
  HostValue event = host.PropList({{host.Symbol("CMD"), host.Integer(3)},
                                   {host.Symbol("CID"), host.Integer(1)},
                                   {host.Symbol("VEV"), host.List({blob})}});
  EXPECT_EQ(ValueToJson(host, event),
            "{\"CMD\":3,\"CID\":1,\"VEV\":[{\"id\":7,\"x\":0.5,\"y\":0.25,\"dx\":0,\"dy\":0,"
            "\"accel\":0}]}");
  // Releases just the outer list. The blob inside is never released by itself, yet the count at
  // the end must be 0, so it has to go with its container.
  host.Release(event);

  HostValue mixed = host.List(
      {host.String("a\"b\\c\n\x01"), host.Symbol("sym"), kEmptyValue, host.PropList(), host.List(),
       host.PropList({{host.String("k"), host.Integer(-1)}, {host.Integer(2), host.Integer(2)}})});
  EXPECT_EQ(ValueToJson(host, mixed),
            "[\"a\\\"b\\\\c\\n\\u0001\",\"sym\",null,{},[],{\"k\":-1,\"2\":2}]");
  host.Release(mixed);
  EXPECT_EQ(host.LiveValues(), 0u);
}

}  // namespace
}  // namespace zamu
