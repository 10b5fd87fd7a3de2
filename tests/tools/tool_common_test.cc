// The pieces every tool shares: JSON strings, ports and addresses, the option table (the
// sockets: tests/tool_sockets, on both platforms).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tools/common/host_port.h"
#include "tools/common/json_text.h"
#include "tools/common/option_table.h"

namespace zamu {
namespace {

TEST(JsonText, EscapesWhatJsonRequiresAndKeepsValidUtf8) {
  struct Case {
    const char* name;
    // A std::string rather than a char pointer, so that the case starting with a zero byte keeps
    // its full length of 3.
    std::string text;
    std::string json;
  };
  const Case cases[] = {
      {"plain", "abc", "\"abc\""},
      {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"short escapes", "\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
      {"other controls", std::string("\x00\x01\x1f", 3), "\"\\u0000\\u0001\\u001f\""},
      {"delete passes", "\x7f", "\"\x7f\""},
      {"two-byte", "\xC2\xA1", "\"\xC2\xA1\""},
      {"three-byte", "\xE2\x82\xAC", "\"\xE2\x82\xAC\""},
      {"four-byte", "\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
      {"stray continuation", "a\x80z", "\"a\\ufffdz\""},
      {"Latin-1 byte", "caf\xE9", "\"caf\\ufffd\""},
      {"overlong", "\xC0\xAF", "\"\\ufffd\\ufffd\""},
      {"surrogate", "\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},
      {"cut off", "\xE2\x82", "\"\\ufffd\\ufffd\""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.json, JsonString(c.text)) << c.name;
  // The append form must leave what the string already holds in place.
  std::string out = "x:";
  AppendJsonString(&out, "y");
  EXPECT_EQ("x:\"y\"", out);
}

// The port is plain decimal digits after the colon, from the given lowest to 65535; a sign, a
// space or a trailing letter refuses the whole text. An IPv6 host keeps its brackets in the
// result.
TEST(HostPort, PortsAndAddresses) {
  struct Case {
    std::string text;
    // The lowest port the caller accepts: "h:0" is refused with 1 here and taken with 0.
    int lowest;
    bool ok;
    std::string host;
    uint16_t port;
  };
  const Case cases[] = {
      {"127.0.0.1:7000", 1, true, "127.0.0.1", 7000},
      {"tracker.local:1", 1, true, "tracker.local", 1},
      {"[::1]:65535", 1, true, "[::1]", 65535},
      {"h:0", 1, false, "", 0},
      {"h:0", 0, true, "h", 0},
      {"h:65536", 0, false, "", 0},
      {":7000", 1, false, "", 0},
      {"h:", 1, false, "", 0},
      {"h", 1, false, "", 0},
      {"h:+7000", 1, false, "", 0},
      {"h: 7000", 1, false, "", 0},
      {"h:7000x", 1, false, "", 0},
      {"h:-1", 0, false, "", 0},
  };
  for (const Case& c : cases) {
    // Start values that no case expects as a result, so the checks below also prove that a refused
    // text leaves both outputs untouched.
    std::string host = "unchanged";
    uint16_t port = 4242;
    EXPECT_EQ(c.ok, SplitHostPort(c.text, c.lowest, &host, &port)) << c.text;
    EXPECT_EQ(c.ok ? c.host : "unchanged", host) << c.text;
    EXPECT_EQ(c.ok ? c.port : 4242, port) << c.text;
  }
  uint16_t port = 0;
  EXPECT_TRUE(ParsePort("3333", 0, &port));
  EXPECT_EQ(3333, port);
  EXPECT_FALSE(ParsePort("", 0, &port));
}

// Exactly four decimal parts from 0 to 255. A part may be 0 but not 00 or 01, since a leading zero
// reads as octal in some parsers, and nothing may stand before or after the address.
TEST(HostPort, NumericIpv4AsInetPtonReadsIt) {
  struct Case {
    const char* text;
    bool ok;
  };
  const Case cases[] = {
      {"127.0.0.1", true},  {"0.0.0.0", true},     {"255.255.255.255", true},
      {"10.0.100.9", true}, {"256.0.0.1", false},  {"1.2.3.999", false},
      {"01.2.3.4", false},  {"1.2.3.00", false},   {"1.2.3", false},
      {"1.2.3.4.5", false}, {"1.2.3.4.", false},   {".1.2.3.4", false},
      {"1..2.3", false},    {"1.2.3.1234", false}, {" 1.2.3.4", false},
      {"1.2.3.4 ", false},  {"+1.2.3.4", false},   {"localhost", false},
      {"", false},          {"::1", false},        {"0x7f.0.0.1", false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.ok, IsNumericIpv4(c.text)) << c.text;
}

TEST(OptionTable, ValuesFlagsAndPositionals) {
  long long count = 0;
  double rate = 0;
  std::string bind;
  bool verbose = false;
  OptionTable table;
  // The limits given here come back in the error text, as the refusal of 11 below shows.
  table.Value("--count", Whole("--count", 1, 10, &count));
  table.Value("--rate", Positive("--rate", 100, &rate));
  table.Value("--bind", NumericIpv4("--bind", &bind));
  // Both spellings write to the same bool, so either one turns it on.
  table.Flag("-v", &verbose);
  table.Flag("--verbose", &verbose);
  std::vector<std::string> positionals;
  std::string error;
  // Mixes the two ways to give a value, as the next word (--count 3) and after '=' (--rate=2.5),
  // with positionals at both ends.
  ASSERT_TRUE(table.Parse({"a", "--count", "3", "--rate=2.5", "-v", "--bind=0.0.0.0", "b"},
                          &positionals, &error))
      << error;
  EXPECT_EQ(3, count);
  EXPECT_EQ(2.5, rate);
  EXPECT_EQ("0.0.0.0", bind);
  EXPECT_TRUE(verbose);
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), positionals);

  struct Bad {
    std::vector<std::string> args;
    std::string error;
  };
  // These are shown to the user, so the text is compared whole: option, allowed range and the
  // refused value.
  const Bad bad[] = {
      {{"--count", "11"}, "--count needs a whole number from 1 to 10, not '11'"},
      {{"--count"}, "--count needs a value"},
      {{"--rate", "0"}, "--rate needs a number above 0 up to 100, not '0'"},
      {{"--bind", "localhost"},
       "--bind needs a numeric IPv4 address such as 127.0.0.1, not 'localhost'"},
      {{"--verbose=1"}, "--verbose takes no value"},
      {{"--nope"}, "unknown option --nope"},
      {{"-x"}, "unknown option -x"},
  };
  // The same table is parsed again for each case, so both outputs are emptied first and a message
  // can't be left over from the case before.
  for (const Bad& b : bad) {
    positionals.clear();
    error.clear();
    EXPECT_FALSE(table.Parse(b.args, &positionals, &error)) << b.args[0];
    EXPECT_EQ(b.error, error);
  }
}

// What zamu-host's command line needs of the table: one-letter values, a value only after '=',
// an option that ends the reading, positionals in order with the word before them, "--" and a
// message of its own for unknown options.
TEST(OptionTable, StopsOptionalValuesAndOrderedPositionals) {
  // A positional is logged with the word before it in brackets. In the first case -e takes x, so a
  // logs as a(x); the bare --view takes no value, so b is a positional and logs as b(--view);
  // --view=9 then carries its own value.
  struct Case {
    std::vector<std::string> args;
    bool ok;
    std::string log;  // what the setters saw, in order
    std::string error;
  };
  const Case cases[] = {
      {{"-e", "x", "a", "--view", "b", "--view=9"}, true, "e=x a(x) view b(--view) view=9", ""},
      {{"-e"}, false, "", "-e needs a value"},
      {{"-e=x"}, false, "", "no such option '-e=x'"},
      {{"--nope=1"}, false, "", "no such option '--nope=1'"},
      {{"--", "--view", "-e"}, true, "--view(--) -e(--view)", ""},
      {{"a", "--help", "--nope", "b"}, true, "a() help", ""},
      {{"--help=x"}, true, "help", ""},
      {{"-h"}, true, "help", ""},
      {{"bad"}, false, "", "positional 'bad' refused"},
      {{"--flag=1"}, false, "", "--flag takes no value"},
      {{"--flag", "--view=", "a"}, true, "flag view= a(--view=)", ""},
  };
  for (const Case& c : cases) {
    std::string log;
    auto note = [&log](const std::string& what) { log += (log.empty() ? "" : " ") + what; };
    OptionTable table;
    // After "--" even known option names are positionals: "--view" logs as --view(--), and "-e" no
    // longer asks for a value.
    table.DoubleDashEndsOptions();
    // Gets the argument whole, with its '=' part. That is why "-e=x" is reported entire: a
    // one-letter option takes its value from the next word, not after '='.
    table.UnknownText([](const std::string& arg) { return "no such option '" + arg + "'"; });
    table.Value("-e", [&](const std::string& v, std::string*) {
      note("e=" + v);
      return true;
    });
    table.Flag("--flag", [&] { note("flag"); });
    // No value at all and "--view=" are different: the first logs as view, the second as view=
    // with a value that is present but empty.
    table.OptionalValue("--view", [&](const std::optional<std::string>& v, std::string*) {
      note(v ? "view=" + *v : "view");
      return true;
    });
    // Parsing succeeds at this option and reads no further, so the unknown --nope after --help is
    // no error. A value attached to it, as in --help=x, doesn't prevent the stop.
    for (const char* help : {"--help", "-h"}) table.Stop(help, [&] { note("help"); });
    // Returning false makes Parse fail with the text set here; true goes on to the next word.
    table.Positionals([&](const std::string& arg, const std::string& before, std::string* error) {
      if (arg == "bad") {
        *error = "positional 'bad' refused";
        return false;
      }
      note(arg + "(" + before + ")");
      return true;
    });
    std::string error;
    // No vector for the positionals: the setter above receives them.
    EXPECT_EQ(c.ok, table.Parse(c.args, nullptr, &error)) << c.args[0];
    EXPECT_EQ(c.log, log) << c.args[0];
    EXPECT_EQ(c.error, error) << c.args[0];
  }
}

}  // namespace
}  // namespace zamu
