// The feed from delivery to the viewers, without a server: what a new viewer starts with, the
// order of what follows, and the bounds that keep a slow viewer from holding delivery up.
#include "tools/blob_view/view_feed.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace zamu {
namespace blob_view {
namespace {

using std::chrono::steady_clock;

ViewEvent Event(int32_t cmd, int32_t cid, uint64_t blobs = 0) {
  ViewEvent event;
  event.cmd = cmd;
  event.cid = cid;
  event.blobs = blobs;
  event.addressJson = "\"127.0.0.1:400" + std::to_string(cid) + "\"";
  event.json = "{\"CMD\":" + std::to_string(cmd) + ",\"CID\":" + std::to_string(cid) + "}";
  return event;
}

// What a viewer has queued now, without waiting.
std::string Drain(Viewer& viewer) {
  std::string text;
  // The deadline is the present moment, so Take does not wait. It must also answer true, so
  // draining a viewer that was cut off fails the test.
  EXPECT_TRUE(viewer.Take(steady_clock::now(), &text));
  return text;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(ViewFeed, ANewViewerGetsTheStateThenTheLatestConnectionEventsThenWhatComes) {
  ViewFeed feed;
  feed.Publish(Event(0, 1));
  feed.Publish(Event(3, 1, 5));
  feed.Publish(Event(1, 0));
  auto viewer = feed.Subscribe();
  ASSERT_NE(viewer, nullptr);
  // Published after the viewer subscribed, so this frame is delivered as number 4, while the
  // earlier frame, number 2, shows only in the state's figures.
  feed.Publish(Event(3, 1, 2));

  std::string text = Drain(*viewer);
  std::vector<std::string> expected = {
      "event: state\ndata: {\"dropped\":0,\"t\":",
      "\"events\":3,\"counts\":{\"opened\":1,\"failed\":1,\"closed\":0,\"frames\":1},"
      "\"connections\":[{\"cid\":1,\"address\":\"127.0.0.1:4001\",\"open\":true,\"frames\":1,",
      "\"blobs\":5,\"bytes\":128}]}\n\n",
      "event: delivered\nid: 1\ndata: {\"seq\":1,",
      "\"address\":\"127.0.0.1:4001\",\"event\":{\"CMD\":0,\"CID\":1}}\n\n",
      "event: delivered\nid: 3\n",  // the frame before the viewer came is not sent again
      "\"event\":{\"CMD\":1,\"CID\":0}}\n\n",
      "event: delivered\nid: 4\n",
      "\"event\":{\"CMD\":3,\"CID\":1}}\n\n"};
  // Each search starts where the last match ended, so the parts must come in this order, but text
  // that varies, such as times, may stand between them.
  size_t at = 0;
  for (const std::string& part : expected) {
    size_t found = text.find(part, at);
    ASSERT_NE(found, std::string::npos) << "missing, in order: " << part << "\nin: " << text;
    at = found + part.size();
  }
  // One state message and deliveries 1, 3 and 4; the quoted "event" keys inside the JSON do not
  // match, as a quote follows the word.
  EXPECT_EQ(Count(text, "event: "), 4u);
}

TEST(ViewFeed, ASlowViewerLosesFramesButNoConnectionEvent) {
  FeedLimits limits;
  limits.framesQueued = 3;
  ViewFeed feed(limits);
  auto viewer = feed.Subscribe();
  // Takes the starting state out of the queue, so that the counts below see only what is published
  // from here on.
  Drain(*viewer);
  feed.Publish(Event(0, 1));
  for (int i = 0; i < 10; ++i) feed.Publish(Event(3, 1, 1));
  feed.Publish(Event(2, 1));

  std::string text = Drain(*viewer);
  EXPECT_EQ(Count(text, "\"CMD\":3"), 3u);
  EXPECT_EQ(Count(text, "\"CMD\":0"), 1u);
  EXPECT_EQ(Count(text, "\"CMD\":2"), 1u);
  EXPECT_LT(text.find("id: 4\n"), text.find("id: 12\n"));  // frames 2 to 4, then the close
  // The open is number 1, the frames are 2 to 11 and the close is 12. With room for 3 of the 10
  // frames, 7 are lost, and the feed's own total agrees as this is its only viewer.
  EXPECT_EQ(viewer->dropped(), 7u);
  EXPECT_EQ(feed.dropped(), 7u);

  feed.Tick();  // the loss is reported to that viewer, and it can take frames again
  feed.Publish(Event(3, 1, 1));
  text = Drain(*viewer);
  EXPECT_NE(text.find("{\"dropped\":7,"), std::string::npos) << text;
  EXPECT_EQ(Count(text, "\"CMD\":3"), 1u);
}

TEST(ViewFeed, AViewerThatLetsEverythingPileUpIsCutOff) {
  FeedLimits limits;
  limits.messagesQueued = 8;
  ViewFeed feed(limits);
  auto stuck = feed.Subscribe();
  auto reading = feed.Subscribe();
  for (int i = 0; i < 20; ++i) {
    // Failed connections are not dropped as frames are, so the queue nobody reads outgrows its 8
    // places within these 20 events.
    feed.Publish(Event(1, 0));
    // Emptying this queue every round keeps it under the same limit, which shows that one stuck
    // viewer does not cost another its place.
    Drain(*reading);
  }
  std::string text;
  EXPECT_FALSE(stuck->Take(steady_clock::now(), &text));
  EXPECT_TRUE(stuck->closed());
  EXPECT_FALSE(reading->closed());
  feed.Tick();  // forgets it
  EXPECT_EQ(feed.viewers(), 1u);
}

TEST(ViewFeed, LimitsViewersAndClosesThemAll) {
  FeedLimits limits;
  limits.viewers = 2;
  ViewFeed feed(limits);
  auto first = feed.Subscribe();
  auto second = feed.Subscribe();
  EXPECT_EQ(feed.Subscribe(), nullptr);
  EXPECT_TRUE(feed.HasViewers());
  feed.Unsubscribe(second);
  // Unsubscribing gave a place back, so the limit counts present viewers, not all that ever
  // subscribed.
  EXPECT_NE(feed.Subscribe(), nullptr);

  feed.Close();
  std::string text;
  // The deadline is far off, so a Take that did not notice the close could hold the test up for 30
  // seconds.
  EXPECT_FALSE(first->Take(steady_clock::now() + std::chrono::seconds(30), &text));
  EXPECT_EQ(feed.Subscribe(), nullptr);
}

TEST(ViewFeed, EventsWithoutJsonOnlyCount) {
  ViewFeed feed;
  ViewEvent quiet = Event(0, 1);
  quiet.json.clear();
  feed.Publish(quiet);
  // Subscribes after the event, when a connection event with JSON would be sent again; this one
  // shows only in the state's counts.
  auto viewer = feed.Subscribe();
  std::string text = Drain(*viewer);
  EXPECT_EQ(Count(text, "event: delivered"), 0u);
  EXPECT_NE(text.find("\"opened\":1"), std::string::npos) << text;
}

TEST(ViewState, ListsConnectionsWithTheirNumbersAndForgetsOldClosedOnes) {
  auto start = steady_clock::now();
  ViewState state(start);
  for (int32_t cid = 1; cid <= 20; ++cid) {
    state.Apply(Event(0, cid), start);
    state.Apply(Event(2, cid), start);
  }
  state.Apply(Event(0, 21), start);
  // The frames span only 29 ms, yet the rate expected below is 30 / 0.6 = 50, because it is taken
  // over the time since the opening. Sizes of 104 bytes for 4 blobs here and 128 for 5 in the
  // first test fit 8 bytes plus 24 per blob.
  for (int i = 0; i < 30; ++i) state.Apply(Event(3, 21, 4), start + std::chrono::milliseconds(i));
  state.Apply(Event(3, 99, 4), start);  // a frame of no known connection is only counted

  std::string json = state.Json(start + std::chrono::milliseconds(600));
  // Of the 20 closed connections the oldest four are gone and number 5 is still listed. The comma
  // ends the number, so a longer one starting with 4 would not match.
  EXPECT_EQ(json.find("\"cid\":4,"), std::string::npos) << json;
  EXPECT_NE(json.find("{\"cid\":5,\"address\":\"127.0.0.1:4005\",\"open\":false,"),
            std::string::npos)
      << json;
  // The one added is connection 21, which is still open.
  EXPECT_EQ(Count(json, "\"cid\":"), ViewState::kClosedKept + 1);
  // 30 frames of 4 blobs, 104 bytes each, in the 0.6 s since the connection opened.
  EXPECT_NE(json.find("{\"cid\":21,\"address\":\"127.0.0.1:40021\",\"open\":true,\"frames\":30,"
                      "\"fps\":50.0,\"blobs\":4,\"bytes\":3120}"),
            std::string::npos)
      << json;
  // 20 opens and 20 closes, the open of 21, its 30 frames and the stray frame make 72 events; the
  // stray one is also why frames is 31.
  EXPECT_NE(json.find("\"events\":72,\"counts\":{\"opened\":21,\"failed\":0,\"closed\":20,"
                      "\"frames\":31}"),
            std::string::npos)
      << json;
}

}  // namespace
}  // namespace blob_view
}  // namespace zamu
