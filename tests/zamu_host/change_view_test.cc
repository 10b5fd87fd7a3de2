// The change view of zamu-host --changes: which lines a sequence of events makes.
#include "tools/zamu-host/change_view.h"

#include <gtest/gtest.h>

#include <sstream>

namespace zamu {
namespace {

// Feeds sequences of events to a ChangeView and compares the text or JSON lines it writes to its
// stream. A Step is one event, and ChangesOf plays a list of them through a fresh view, checks the
// time on each line and strips it, so that a case states only the changes. The view remembers a
// connection's blobs from one event to the next, so the order of the steps decides which lines
// come out. Times other than zero are checked by calling Event directly.
struct Step {
  int32_t cmd, cid;
  std::vector<BlobSample> blobs;
};

BlobSample At(int32_t id, float x, float y) { return BlobSample{id, x, y, 0, 0, 0}; }

// The lines of the steps, all at 0 s, without the time that starts (text) or ends (JSON) each.
std::string ChangesOf(const std::vector<Step>& steps, bool json = false) {
  std::ostringstream out;
  ChangeView view(out, json);
  // Commands 0 (open) and 1 (failed) print an address, so only they are given one. The time is
  // left to Event's default, which the checks below expect to print as zero.
  for (const Step& s : steps) view.Event(s.cmd, s.cid, s.cmd <= 1 ? "127.0.0.1:7000" : "", s.blobs);
  std::istringstream lines(out.str());
  std::string line, untimed;
  // Text puts the time first, eight characters wide and followed by a space; JSON puts it last,
  // with six decimals. The JSON pattern includes the closing brace.
  const std::string textTime = "   0.000 ", jsonTime = ",\"time\":0.000000}";
  while (std::getline(lines, line)) {
    if (json) {
      // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns a
      // string.
      EXPECT_EQ(line.substr(line.size() - jsonTime.size()), jsonTime) << line;
      // The brace went with the time, so it is put back to leave a complete object.
      line = line.substr(0, line.size() - jsonTime.size()) + "}";
    } else {
      EXPECT_EQ(line.substr(0, textTime.size()), textTime) << line;
      line = line.substr(textTime.size());
    }
    untimed += line + "\n";
  }
  return untimed;
}

struct ChangeCase {
  // Becomes the end of the test's name, so it must be unique here and made of letters, digits or
  // underscores.
  const char* name;
  std::vector<Step> steps;
  const char* lines;
};

class ChangeViewTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ChangeViewTest, Lines) { EXPECT_EQ(ChangesOf(GetParam().steps), GetParam().lines); }

// In the first case the second frame moves 7 and leaves 8 as it was, so only 7 gets a line. The
// third frame adds 9 and lacks 8: the add is printed before the del. Closing the connection then
// deletes the blobs still there, 7 and 9, before the close line itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChangeViewTest,
    ::testing::Values(
        ChangeCase{"AddMoveStillAndDel",
                   {{0, 1, {}},
                    {3, 1, {At(7, 0.5f, 0.25f), At(8, 0.1f, 0.1f)}},
                    {3, 1, {At(7, 0.6f, 0.25f), At(8, 0.1f, 0.1f)}},
                    {3, 1, {At(7, 0.6f, 0.25f), At(9, 0.9f, 0.9f)}},
                    {2, 1, {}}},
                   "CID 1 open 127.0.0.1:7000\n"
                   "CID 1 add 7 at 0.5000 0.2500 v 0.0000 0.0000\n"
                   "CID 1 add 8 at 0.1000 0.1000 v 0.0000 0.0000\n"
                   "CID 1 move 7 to 0.6000 0.2500 v 0.0000 0.0000\n"
                   "CID 1 add 9 at 0.9000 0.9000 v 0.0000 0.0000\n"
                   "CID 1 del 8\n"
                   "CID 1 del 7\n"
                   "CID 1 del 9\n"
                   "CID 1 close\n"},
        // One line per id and frame, whatever the frame repeats; the first sample counts.
        ChangeCase{"RepeatedIdInAFrame",
                   {{3, 1, {At(7, 0.5f, 0.5f), At(7, 0.9f, 0.9f)}},
                    {3, 1, {At(7, 0.1f, 0.1f), At(7, 0.2f, 0.2f)}}},
                   "CID 1 add 7 at 0.5000 0.5000 v 0.0000 0.0000\n"
                   "CID 1 move 7 to 0.1000 0.1000 v 0.0000 0.0000\n"},
        ChangeCase{"AnEmptyFrameDeletesEveryBlob",
                   {{3, 1, {At(1, 0, 0), At(2, 1, 1)}}, {3, 1, {}}, {3, 1, {At(1, 0, 0)}}},
                   "CID 1 add 1 at 0.0000 0.0000 v 0.0000 0.0000\n"
                   "CID 1 add 2 at 1.0000 1.0000 v 0.0000 0.0000\n"
                   "CID 1 del 1\n"
                   "CID 1 del 2\n"
                   "CID 1 add 1 at 0.0000 0.0000 v 0.0000 0.0000\n"},
        // The same id on two connections is two blobs.
        ChangeCase{"ConnectionsAreApart",
                   {{3, 1, {At(5, 0.5f, 0.5f)}},
                    {3, 2, {At(5, 0.5f, 0.5f)}},
                    {2, 1, {}},
                    {3, 2, {At(5, 0.5f, 0.5f)}},
                    {1, 0, {}}},
                   "CID 1 add 5 at 0.5000 0.5000 v 0.0000 0.0000\n"
                   "CID 2 add 5 at 0.5000 0.5000 v 0.0000 0.0000\n"
                   "CID 1 del 5\n"
                   "CID 1 close\n"
                   "CID 0 failed 127.0.0.1:7000\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The text time is rounded to three decimals, 0.0125 to 0.013, and 12345.679 outgrows the
// eight-character column without being cut. The acceleration appears in JSON alone, where the
// float 0.1f must print as 0.1 and not with the digits of its binary value.
TEST(ChangeView, EachLineHasItsTimeAndAMoveItsVelocity) {
  std::ostringstream text, json;
  ChangeView inText(text, false), inJson(json, true);
  for (ChangeView* view : {&inText, &inJson}) {
    view->Event(0, 1, "127.0.0.1:7000", {}, 0.0125);
    view->Event(3, 1, "", {BlobSample{7, 0.5f, 0.25f, -0.125f, 2, 0.1f}}, 1.5);
    // Only x differs from the sample before, 0.75 against 0.5, which makes this a move; the line
    // carries the new velocity.
    view->Event(3, 1, "", {BlobSample{7, 0.75f, 0.25f, 0, -0.5f, 0}}, 12345.6789);
  }
  EXPECT_EQ(text.str(),
            "   0.013 CID 1 open 127.0.0.1:7000\n"
            "   1.500 CID 1 add 7 at 0.5000 0.2500 v -0.1250 2.0000\n"
            "12345.679 CID 1 move 7 to 0.7500 0.2500 v 0.0000 -0.5000\n");
  EXPECT_EQ(json.str(),
            "{\"CID\":1,\"change\":\"open\",\"address\":\"127.0.0.1:7000\",\"time\":0.012500}\n"
            "{\"CID\":1,\"change\":\"add\",\"id\":7,\"x\":0.5,\"y\":0.25,\"dx\":-0.125,\"dy\":2,"
            "\"accel\":0.1,\"time\":1.500000}\n"
            "{\"CID\":1,\"change\":\"move\",\"id\":7,\"x\":0.75,\"y\":0.25,\"dx\":0,\"dy\":-0.5,"
            "\"accel\":0,\"time\":12345.678900}\n");
}

// Add and move carry the whole sample, while del has just the id. The address is on the open line
// and not repeated on close.
TEST(ChangeView, JsonCarriesEveryField) {
  std::vector<Step> steps = {{0, 1, {}},
                             {3, 1, {BlobSample{7, 0.5f, 0.25f, -0.125f, 2, 0.1f}}},
                             {3, 1, {BlobSample{7, 0.75f, 0.25f, 0, 0, 0}}},
                             {2, 1, {}}};
  EXPECT_EQ(ChangesOf(steps, true),
            "{\"CID\":1,\"change\":\"open\",\"address\":\"127.0.0.1:7000\"}\n"
            "{\"CID\":1,\"change\":\"add\",\"id\":7,\"x\":0.5,\"y\":0.25,\"dx\":-0.125,\"dy\":2,"
            "\"accel\":0.1}\n"
            "{\"CID\":1,\"change\":\"move\",\"id\":7,\"x\":0.75,\"y\":0.25,\"dx\":0,\"dy\":0,"
            "\"accel\":0}\n"
            "{\"CID\":1,\"change\":\"del\",\"id\":7}\n"
            "{\"CID\":1,\"change\":\"close\"}\n");
}

}  // namespace
}  // namespace zamu
