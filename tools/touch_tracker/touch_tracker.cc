/*
 * Turns the touches that web pages report into a paced stream of blob frames, all on one event
 * loop. Start opens the page server, then the frame port, and prints the URLs; Run loops until the
 * stop signal. A page's message is decoded and applied to the shared board, then FrameDue books a
 * slot with the pacer, and the frame leaves at once or from Run when the slot comes. `heard_`
 * holds the time of each page's last accepted report, or of its opening, and pages that fall quiet
 * lose their touches by it.
 */
#include "tools/touch_tracker/touch_tracker.h"

#include <algorithm>
#include <iostream>
#include <vector>

#include "tools/touch_tracker/access_token.h"
#include "tools/touch_tracker/page_assets.h"
#include "tools/touch_tracker/page_report.h"
#include "tools/touch_tracker/touch_frame.h"
#include "tools/touch_tracker/touch_system.h"

namespace zamu {
namespace {

// A page with touches that has not reported for this long has frozen or lost its network
// without a close: its touches are taken away.
constexpr auto kQuietPage = std::chrono::seconds(2);
// How often idle connections and quiet pages are looked at.
constexpr int kHousekeepingMs = 250;

// Text that does not parse counts as not loopback, which makes Start create a token.
bool IsLoopback(const std::string& address) {
  uint32_t addr = 0;
  return ParseIpv4(address, &addr) && (addr >> 24) == 127;
}

// The machine's IPv4 addresses, loopback last.
std::vector<std::string> LocalAddresses() {
  std::vector<std::string> out, loopback;
  for (const std::string& text : touch::MachineAddresses()) {
    (IsLoopback(text) ? loopback : out).push_back(text);
  }
  out.insert(out.end(), loopback.begin(), loopback.end());
  return out;
}

class StopHandler : public ReadyHandler {
 public:
  void OnReady(uint32_t) override { stopped = true; }
  bool stopped = false;
};

}  // namespace

TouchTracker::TouchTracker(TouchTrackerOptions options, std::ostream& out, std::ostream& log)
    : options_(std::move(options)), out_(out), log_(log) {}

TouchTracker::~TouchTracker() {
  // The page server's links call back into this tracker: they go first.
  pages_.reset();
  // A link that closes may still send a frame through OnPageGone, so the fanout has to outlast the
  // page server.
  frames_.reset();
}

bool TouchTracker::Start(std::string* error) {
  if (!loop_.Init(error)) return false;
  const bool everywhere = options_.pageAddress == "0.0.0.0";
  const bool loopback = IsLoopback(options_.pageAddress);
  // Off loopback a token is made whatever the options say. On loopback `token_` stays empty unless
  // asked for, and an empty token leaves the query off the URLs.
  if ((!loopback || options_.token) && !touch::MakeAccessToken(&token_, error)) return false;
  std::vector<std::string> addresses =
      everywhere ? LocalAddresses() : std::vector<std::string>{options_.pageAddress};
  if (addresses.empty()) addresses.push_back("127.0.0.1");

  touch::PageServerOptions settings;
  settings.address = options_.pageAddress;
  settings.port = options_.pagePort;
  settings.maxMessageBytes = touch::kMaxReportBytes;
  settings.serve = [this](const std::string& path, const std::string& host) {
    return Serve(path, host);
  };
  if (options_.verbose) settings.log = [this](const std::string& line) { Note(line); };
  settings.token = token_;
  pages_ = std::make_unique<touch::PageServer>(&loop_, std::move(settings), this);
  if (!pages_->Listen(error)) return false;
  // Asked of the server, after Listen, because the option may be 0 and the port then the system's
  // choice.
  const uint16_t pagePort = pages_->port();

  frames_ = std::make_unique<FrameFanout>(&loop_, [this](const std::string& line) { Note(line); });
  if (!frames_->Listen("127.0.0.1", options_.port, error)) return false;

  const std::string query = token_.empty() ? "" : "?t=" + token_;
  std::vector<std::string> shown = addresses;
  if (everywhere && shown.size() > 1) shown.pop_back();  // loopback, when others exist
  const std::string url = "http://" + shown.front() + ":" + std::to_string(pagePort) + "/" + query;
  out_ << "touch page: " << url << "\n";
  for (size_t i = 1; i < shown.size(); ++i) {
    // pop_back took off one loopback address; a machine may have more of them.
    if (IsLoopback(shown[i])) continue;
    out_ << "also at: http://" << shown[i] << ":" << pagePort << "/" << query << "\n";
  }
  if (!loopback) {
    out_ << touch::TerminalQrCode(url, touch::PrepareOutputForQrCode());
    out_ << "open it on a phone on the same network (the code above holds the address)\n";
  }
  out_ << "frames on " << frames_->address() << std::endl;
  return true;
}

void TouchTracker::Run(SocketHandle stopSignal) {
  StopHandler stop;
  loop_.Add(stopSignal, Readiness::kReadable, &stop);
  while (!stop.stopped) {
    loop_.RunOnce(MillisecondsToNextWork(Clock::now()));
    const auto now = Clock::now();
    DropQuietPages(now);
    if (pending_ && now >= slot_) SendFrame(now);
  }
  // The handler lives on this stack frame, so the loop must let go of it before Run returns.
  loop_.Remove(stopSignal);
  if (options_.verbose) PrintSummary();
}

// The wait for RunOnce. A negative value from Tick stands for no deadline, and the first other
// candidate replaces it. With -1 from Tick, a page in `heard_` and a slot 3.2 ms away, `wait` goes
// -1, 250, 4.
int TouchTracker::MillisecondsToNextWork(Clock::time_point now) {
  int wait = pages_->Tick(now);
  if (!heard_.empty()) wait = wait < 0 ? kHousekeepingMs : std::min(wait, kHousekeepingMs);
  if (pending_) {
    // Rounded up: with 0.4 ms left, rounding down would give a wait of 0 and Run would spin until
    // the slot came.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(slot_ - now).count();
    int ms = static_cast<int>(std::clamp<long long>(left, 0, kHousekeepingMs));
    wait = wait < 0 ? ms : std::min(wait, ms);
  }
  return wait;
}

void TouchTracker::OnPageOpened(touch::PageId page) { heard_[page] = Clock::now(); }

// False, with *why, for a report that does not decode or that the board turns down. Neither counts
// as a sign of life, since `heard_` is set after both checks.
bool TouchTracker::OnPageMessage(touch::PageId page, const std::string& bytes, std::string* why) {
  touch::PageReport report;
  if (!touch::DecodeReport(bytes, &report, why)) return false;
  touch::TouchBoard::NewIds ids;
  // The board keeps a running total, so the difference across Apply is what this report added.
  const uint64_t ignoredBefore = board_.ignored();
  if (!board_.Apply(page, report, &ids, why)) return false;
  heard_[page] = Clock::now();
  if (board_.ignored() != ignoredBefore) {
    Note("page " + std::to_string(page) + ": " + std::to_string(board_.ignored() - ignoredBefore) +
         " touches ignored: " + std::to_string(touch::kMaxBlobs) + " are down already");
  }
  if (!ids.empty()) pages_->Send(page, touch::EncodeIds(ids));
  FrameDue();
  return true;
}

void TouchTracker::OnPageGone(touch::PageId page) {
  heard_.erase(page);
  if (board_.Remove(page)) FrameDue();
}

// The page's link is not closed here: its touches and its `heard_` entry go, and its next accepted
// report puts the entry back. Where the board had nothing to remove, no note is written and no
// frame falls due.
void TouchTracker::DropQuietPages(Clock::time_point now) {
  for (auto it = heard_.begin(); it != heard_.end();) {
    if (now - it->second < kQuietPage) {
      ++it;
      continue;
    }
    if (board_.Remove(it->first)) {
      Note("page " + std::to_string(it->first) + " reported nothing for 2 s: its touches lifted");
      FrameDue();
    }
    it = heard_.erase(it);
  }
}

void TouchTracker::FrameDue() {
  // Frames while anything touches, and one empty frame after the last touch lifts.
  if (board_.blobs() == 0 && !lastHadBlobs_) return;
  const auto now = Clock::now();
  // Reports that come while a frame waits share its slot. SendFrame reads the board as it is when
  // the slot comes, so two reports 1 ms apart can leave as one frame.
  if (!pending_) {
    slot_ = pacer_.SlotFor(now);
    pending_ = true;
  }
  if (now >= slot_) SendFrame(now);
}

void TouchTracker::SendFrame(Clock::time_point now) {
  pending_ = false;
  pacer_.Sent(now);
  frames_->Send(touch::EncodeTouchFrame(board_.Blobs()));
  // Lets the empty frame after the last lift past FrameDue's first test; once that one is sent,
  // the flag is false and further calls stop there.
  lastHadBlobs_ = board_.blobs() > 0;
  ++framesSent_;
}

touch::HttpReply TouchTracker::Serve(const std::string& path, const std::string& host) const {
  touch::HttpReply reply;
  const std::string query = token_.empty() ? "" : "?t=" + token_;
  if (path == "/") {
    reply.type = "text/html; charset=utf-8";
    reply.body = touch::PageHtml(query);
  } else if (path == "/touch.js") {
    reply.type = "text/javascript; charset=utf-8";
    reply.body = std::string(touch::PageScript());
  } else if (path == "/touch.css") {
    reply.type = "text/css; charset=utf-8";
    reply.body = std::string(touch::PageStyle());
  } else {
    // An unknown path gets the reply as constructed, without the 200 or the headers set below.
    return reply;
  }
  reply.status = 200;
  // Nothing but the page's own script and style, and its link to this server.
  reply.headers = {
      {"Content-Security-Policy",
       "default-src 'none'; script-src 'self'; style-src 'self'; connect-src ws://" + host +
           "; img-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'"},
      {"Cache-Control", "no-store"},
      {"X-Content-Type-Options", "nosniff"},
      {"Referrer-Policy", "no-referrer"},
  };
  return reply;
}

void TouchTracker::Note(const std::string& line) {
  if (options_.verbose) log_ << "zamu-tracker: " << line << std::endl;
}

void TouchTracker::PrintSummary() {
  log_ << "zamu-tracker: " << pages_->pagesOpened() << " pages linked, " << framesSent_
       << " frames sent, " << board_.ignored() << " touches ignored (over " << touch::kMaxBlobs
       << "), " << pages_->malformed() << " links closed for bad messages";
  for (touch::Refusal why :
       {touch::Refusal::kToken, touch::Refusal::kHost, touch::Refusal::kOrigin}) {
    log_ << ", " << pages_->refused(why) << " refused (" << touch::RefusalText(why) << ")";
  }
  log_ << std::endl;
}

int RunTouchTracker(const TouchTrackerOptions& options, SocketHandle stopSignal) {
  TouchTracker tracker(options, std::cout, std::cerr);
  std::string error;
  if (!tracker.Start(&error)) {
    std::cerr << "zamu-tracker: " << error << std::endl;
    return 1;
  }
  tracker.Run(stopSignal);
  return 0;
}

}  // namespace zamu
