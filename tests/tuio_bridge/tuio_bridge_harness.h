// What the bridge's command-line tests drive: `zamu-tracker tuio` with its port mapping, TUIO
// senders over UDP and TCP, and zamu-host reading the frames the module delivers. The bridge is
// the build's zamu-tracker, or the one ZAMU_TRACKER_UNDER_TEST names (zamu-tracker.exe in the
// win32 suite).
#ifndef ZAMU_TESTS_TUIO_BRIDGE_TUIO_BRIDGE_HARNESS_H_
#define ZAMU_TESTS_TUIO_BRIDGE_TUIO_BRIDGE_HARNESS_H_

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/tools/zamu_host_reader.h"
#include "tests/tools/zamu_tracker_process.h"
#include "tests/tuio_bridge/osc_bytes.h"

namespace zamu {

// One line of the bridge's mapping: "udp 127.0.0.1:3333 -> 127.0.0.1:7000", maybe with a
// source name between.
struct Mapping {
  std::string transport;
  uint16_t inputPort = 0;
  std::string source;
  std::string frames;  // ADDR:PORT
};

class BridgeProcess {
 public:
  BridgeProcess() = default;
  // Stops the bridge as Ctrl-C would; it must exit cleanly.
  ~BridgeProcess();
  BridgeProcess(const BridgeProcess&) = delete;
  BridgeProcess& operator=(const BridgeProcess&) = delete;

  // Starts `zamu-tracker tuio args...` and reads the first `inputs` mapping lines.
  ::testing::AssertionResult Start(const std::vector<std::string>& args, size_t inputs = 1);
  // The next mapping line, for a source found later.
  ::testing::AssertionResult NextMapping(Mapping* mapping);
  // After a Start that failed: whether the bridge ended, with status 1, because a port was in
  // use.
  ::testing::AssertionResult RefusedAPortInUse();
  // Stops it as Ctrl-C would (StopSignal) and answers its stderr (with -v, the totals).
  std::string Stop();

  const std::vector<Mapping>& mappings() const { return mappings_; }
  pid_t pid() const { return child_.pid(); }
  // Whether its stderr came to hold `text`.
  bool LogShows(const std::string& text) { return child_.WaitForError(text, 0, kPatience); }

 private:
  ChildProcess child_;
  bool running_ = false;
  std::vector<Mapping> mappings_;
};

// Holds a running program at the descriptors it has open: its soft limit is lowered from
// outside, so that it can open no more until Release.
class DescriptorSqueeze {
 public:
  explicit DescriptorSqueeze(pid_t pid);
  ~DescriptorSqueeze() { Release(); }
  DescriptorSqueeze(const DescriptorSqueeze&) = delete;
  DescriptorSqueeze& operator=(const DescriptorSqueeze&) = delete;

  bool squeezed() const { return squeezed_; }
  void Release();  // the limit it had

 private:
  pid_t pid_;
  rlimit saved_{};
  bool squeezed_ = false;
};

// zamu-host --json connected to one frame port.
class HostReader : public ZamuHostReader {
 public:
  HostReader();
};

// Sends TUIO packets to a bridge's listen port.
class TuioSender {
 public:
  TuioSender() = default;
  ~TuioSender();
  TuioSender(const TuioSender&) = delete;
  TuioSender& operator=(const TuioSender&) = delete;

  bool OpenUdp(uint16_t port);
  bool OpenTcp(uint16_t port);  // each Send then writes a 4-byte big-endian length first
  bool Send(const std::string& packet);
  bool SendRaw(const std::string& bytes);  // TCP: bytes as they are
  // TCP: true once the bridge closed the connection, within the time-out.
  bool ClosedByPeer(std::chrono::milliseconds timeout);

 private:
  int fd_ = -1;
  bool tcp_ = false;
};

// The session id of Synchronize's markers, which no test uses for its own cursors.
inline constexpr int32_t kSyncMarkerId = 900000;

// Makes sure every reader gets the sender's next frames: sends marker frames (fseq -1) until
// each reader has seen the latest one. Frames before it are skipped. With `tuio2` the markers
// are TUIO 2.0 frames (frame id 0, always taken), so that the markers' entity is gone from the
// source's next 2.0 frame.
::testing::AssertionResult Synchronize(TuioSender* sender, const std::vector<HostReader*>& readers,
                                       const std::string& source = "", bool tuio2 = false);

// The usual set-up: a bridge with one listen port, zamu-host on its source and a sender, in
// step with each other.
struct OneSource {
  BridgeProcess bridge;
  HostReader host;
  TuioSender sender;
  // `args` after "tuio"; --port 0 is added. A TCP sender when the listen port is tcp:. For a
  // TUIO 2.0 sender, `tuio2Source` is the source name of its frm messages.
  ::testing::AssertionResult Start(std::vector<std::string> args,
                                   std::optional<std::string> tuio2Source = std::nullopt);
};

// The port of "ADDR:PORT".
uint16_t PortOf(const std::string& address);

// A packet as TUIO over TCP sends it: its 4-byte big-endian length first.
std::string LengthPrefixed(const std::string& packet);

std::vector<int> IdsOf(const std::vector<HostBlob>& blobs);

}  // namespace zamu

#endif  // ZAMU_TESTS_TUIO_BRIDGE_TUIO_BRIDGE_HARNESS_H_
