// What zamu-tracker says when something fails, and its exit status: each message says what
// broke and what to do about it. {ADDR} and {PORT} in a case stand for a loopback port that
// refuses connections, {FILE} for a file of raw stream bytes (no recording).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/test_files.h"
#include "tests/tools/zamu_tracker_process.h"
#include "tools/tracker_server/scripted_tracker_server.h"

namespace zamu {
namespace {

struct MessageCase {
  const char* name;
  std::vector<std::string> args;
  int exitCode;
  std::vector<std::string> said;  // parts of stderr, in order
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

std::string Filled(std::string text, const RefusingLoopbackPort& refused, const std::string& file) {
  for (auto [word, value] : {std::pair<std::string, std::string>{"{ADDR}", refused.address()},
                             {"{PORT}", std::to_string(refused.port())},
                             {"{FILE}", file}}) {
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at)) {
      text.replace(at, word.size(), value);
      at += value.size();
    }
  }
  return text;
}

class ZamuTrackerMessages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(ZamuTrackerMessages, SayWhatBrokeAndWhatToDo) {
  const MessageCase& c = GetParam();
  RefusingLoopbackPort refused;
  TempFile raw("raw.bin");
  WriteFile(raw.path(), std::string("\x01\x00\x00\x00", 4) + std::string(24, '\0') +
                            std::string("\x43\x43\x56\x00", 4));
  TempFile output("out.ztr");
  std::vector<std::string> args;
  for (const std::string& arg : c.args) {
    args.push_back(arg == "{OUT}" ? output.path() : Filled(arg, refused, raw.path()));
  }
  ProgramResult r = RunProgram(kZamuTracker, args, kPatience);
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
  size_t from = 0;
  for (const std::string& part : c.said) {
    std::string expected = Filled(part, refused, raw.path());
    size_t at = r.err.find(expected, from);
    EXPECT_NE(at, std::string::npos) << "expected: " << expected << "\nstderr: " << r.err;
    if (at != std::string::npos) from = at + expected.size();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZamuTrackerMessages,
    ::testing::Values(
        MessageCase{"CheckRefused",
                    {"check", "{ADDR}"},
                    1,
                    {"zamu-tracker: cannot connect to {ADDR}: Connection refused (nothing listens "
                     "there: start the tracker first, or for a test tracker: zamu-tracker serve "
                     "--port {PORT})\n"}},
        MessageCase{"RecordRefused",
                    {"record", "{ADDR}", "{OUT}"},
                    1,
                    {"zamu-tracker: cannot connect to {ADDR}: Connection refused (nothing listens "
                     "there",
                     "zamu-tracker serve --port {PORT})"}},
        MessageCase{
            "DumpOfRawBytes",
            {"dump", "{FILE}"},
            1,
            {"zamu-tracker: {FILE} is not a tracker recording (no ZAMUTREC header; dump "
             "reads raw stream bytes from standard input: zamu-tracker dump - < {FILE})\n"}},
        MessageCase{"RecordWithoutAFile",
                    {"record", "{ADDR}"},
                    2,
                    {"zamu-tracker: record needs HOST:PORT and FILE\n",
                     "Run 'zamu-tracker record --help' for usage.\n"}},
        MessageCase{"ServeWithAnArgument",
                    {"serve", "{ADDR}"},
                    2,
                    {"zamu-tracker: serve takes no argument '{ADDR}'\n"}},
        MessageCase{"NoCommand", {}, 2, {"zamu-tracker: no command given\n"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zamu
