// zamu-tracker touch: a web page that makes every phone, tablet or browser that opens it a
// multi-touch tracker. Each pointer on the page (finger, pen, mouse) is a blob of one frame
// stream, served on a TCP port to any number of module clients; several pages feed the same
// stream.
#ifndef ZAMU_TOOLS_TOUCH_TRACKER_TOUCH_TRACKER_H_
#define ZAMU_TOOLS_TOUCH_TRACKER_TOUCH_TRACKER_H_

#include <chrono>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>

#include "tools/event_loop/event_loop.h"
#include "tools/event_loop/frame_fanout.h"
#include "tools/touch_tracker/frame_pacer.h"
#include "tools/touch_tracker/page_server.h"
#include "tools/touch_tracker/touch_board.h"

namespace zamu {

struct TouchTrackerOptions {
  std::string pageAddress = "127.0.0.1";  // numeric IPv4; 0.0.0.0: every address
  uint16_t pagePort = 8090;               // 0: one the system picks
  uint16_t port = 7000;                   // the frames' (on loopback); 0: one the system picks
  bool token = false;                     // ask for the token on loopback too
  bool verbose = false;
};

class TouchTracker : public touch::PageListener {
 public:
  using Clock = std::chrono::steady_clock;

  // The page's address and the frames' go to `out`; the verbose log to `log`.
  TouchTracker(TouchTrackerOptions options, std::ostream& out, std::ostream& log);
  ~TouchTracker() override;

  // Listens for pages and for module clients and says where.
  bool Start(std::string* error);
  // Serves until `stopSignal` turns readable.
  void Run(SocketHandle stopSignal);

  void OnPageOpened(touch::PageId page) override;
  bool OnPageMessage(touch::PageId page, const std::string& bytes, std::string* why) override;
  void OnPageGone(touch::PageId page) override;

 private:
  void FrameDue();
  void SendFrame(Clock::time_point now);
  void DropQuietPages(Clock::time_point now);
  int MillisecondsToNextWork(Clock::time_point now);
  touch::HttpReply Serve(const std::string& path, const std::string& host) const;
  void Note(const std::string& line);
  void PrintSummary();

  const TouchTrackerOptions options_;
  std::ostream& out_;
  std::ostream& log_;
  std::string token_;
  EventLoop loop_;
  std::unique_ptr<FrameFanout> frames_;
  std::unique_ptr<touch::PageServer> pages_;
  touch::TouchBoard board_;
  touch::FramePacer pacer_;
  bool pending_ = false;  // a frame waits for its slot
  Clock::time_point slot_{};
  bool lastHadBlobs_ = false;
  uint64_t framesSent_ = 0;
  std::unordered_map<touch::PageId, Clock::time_point> heard_;
};

// The subcommand: serves until `stopSignal` turns readable. The exit status.
int RunTouchTracker(const TouchTrackerOptions& options, SocketHandle stopSignal);

}  // namespace zamu

#endif  // ZAMU_TOOLS_TOUCH_TRACKER_TOUCH_TRACKER_H_
