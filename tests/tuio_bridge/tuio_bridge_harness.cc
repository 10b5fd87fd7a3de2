/*
 * Runs the TUIO bridge as a child process, sends it packets over UDP or TCP and reads back the
 * frames it serves. The mapping line that the bridge prints for a source joins the two ends: its
 * input port is where the sender connects, its frames address is what the reader is started with.
 * For a single source the order is fixed: start the bridge, start the reader, open the sender,
 * then exchange marker frames until the reader is known to receive. Stopping the bridge also
 * checks its exit status and hands back its stderr for the test to search.
 */
#include "tests/tuio_bridge/tuio_bridge_harness.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <set>

namespace zamu {
namespace {

const std::string kZamuHost = ZAMU_HOST_BINARY;
const std::string kXtra = ZAMU_XTRA_PATH;

bool ParseMapping(const std::string& line, Mapping* mapping) {
  static const std::regex pattern(
      R"re(^(udp|tcp) [0-9.]+:([0-9]+)(?: source "(.*)")? -> ([0-9.]+:[0-9]+)$)re");
  std::smatch m;
  if (!std::regex_match(line, m, pattern)) return false;
  mapping->transport = m[1];
  mapping->inputPort = static_cast<uint16_t>(std::stoi(m[2]));
  mapping->source = m[3];
  mapping->frames = m[4];
  return true;
}

}  // namespace

BridgeProcess::~BridgeProcess() {
  if (running_) Stop();
}

::testing::AssertionResult BridgeProcess::Start(const std::vector<std::string>& args,
                                                size_t inputs) {
  std::vector<std::string> all = {"tuio"};
  all.insert(all.end(), args.begin(), args.end());
  if (!child_.Start(kZamuTracker, all)) return ::testing::AssertionFailure() << "spawn failed";
  running_ = true;
  for (size_t i = 0; i < inputs; ++i) {
    Mapping mapping;
    auto result = NextMapping(&mapping);
    // running_ stays true here, so the destructor still stops a bridge that started but printed no
    // usable mapping.
    if (!result) return result;
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult BridgeProcess::NextMapping(Mapping* mapping) {
  std::string line;
  if (!child_.ReadLine(&line, kPatience)) {
    return ::testing::AssertionFailure() << "no mapping line; stderr: " << child_.err();
  }
  if (!ParseMapping(line, mapping)) {
    return ::testing::AssertionFailure() << "not a mapping line: " << line;
  }
  mappings_.push_back(*mapping);
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult BridgeProcess::RefusedAPortInUse() {
  // The child is expected to exit by itself, so the destructor must not try to stop it again.
  running_ = false;
  int status = 0;
  if (!child_.WaitExit(kPatience, &status)) return ::testing::AssertionFailure() << "still running";
  if (WIFEXITED(status) && WEXITSTATUS(status) == 1 &&
      child_.err().find("Address already in use") != std::string::npos) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "wait status " << status << ": " << child_.err();
}

std::string BridgeProcess::Stop() {
  running_ = false;
  int status = 0;
  if (!child_.StopWith(StopSignal(), kPatience, &status)) {
    ADD_FAILURE() << "zamu-tracker tuio did not stop on signal " << StopSignal();
  } else if (!WIFEXITED(status) || WEXITSTATUS(status) != StatusAfterStop()) {
    ADD_FAILURE() << "zamu-tracker tuio ended with wait status " << status << ": " << child_.err();
  }
  return child_.err();
}

DescriptorSqueeze::DescriptorSqueeze(pid_t pid) : pid_(pid) {
  // A new descriptor takes the lowest free number, so a limit at that number leaves none.
  std::set<int> open;
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    open.insert(std::stoi(entry.path().filename().string()));
  }
  // With 0, 1, 2, 3 and 5 open this ends at 4. A limit of 4 then refuses the next descriptor,
  // while 5 stays usable because the limit only applies to new ones.
  int lowestFree = 0;
  while (open.count(lowestFree) != 0) ++lowestFree;
  // An empty set means the directory could not be read, and squeezed_ then stays false.
  if (open.empty() || ::prlimit(pid, RLIMIT_NOFILE, nullptr, &saved_) != 0) return;
  rlimit tight = saved_;
  // Only the soft limit is lowered. The hard limit is kept, so Release() can raise the soft one
  // again without privileges.
  tight.rlim_cur = static_cast<rlim_t>(lowestFree);
  squeezed_ = ::prlimit(pid, RLIMIT_NOFILE, &tight, nullptr) == 0;
}

void DescriptorSqueeze::Release() {
  if (squeezed_) ::prlimit(pid_, RLIMIT_NOFILE, &saved_, nullptr);
  squeezed_ = false;
}

HostReader::HostReader() : ZamuHostReader(kZamuHost, kXtra, kPatience) {}

TuioSender::~TuioSender() {
  if (fd_ >= 0) ::close(fd_);
}

bool TuioSender::OpenUdp(uint16_t port) {
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // On a datagram socket connect only fixes the destination, so success doesn't show that the
  // bridge is listening.
  return fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
}

bool TuioSender::OpenTcp(uint16_t port) {
  tcp_ = true;
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
}

bool TuioSender::Send(const std::string& packet) {
  if (!tcp_)
    return ::send(fd_, packet.data(), packet.size(), 0) == static_cast<ssize_t>(packet.size());
  return SendRaw(LengthPrefixed(packet));
}

bool TuioSender::SendRaw(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // A send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed
    // connection into an error return instead of a SIGPIPE that would end the test program.
    ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool TuioSender::ClosedByPeer(std::chrono::milliseconds timeout) {
  pollfd fd = {fd_, POLLIN, 0};
  if (::poll(&fd, 1, static_cast<int>(timeout.count())) != 1) return false;
  char byte;
  // A closed connection also polls as readable: recv then gives 0, or -1 after a reset. A byte
  // received means the peer is still there.
  return ::recv(fd_, &byte, 1, 0) <= 0;
}

::testing::AssertionResult Synchronize(TuioSender* sender, const std::vector<HostReader*>& readers,
                                       const std::string& source, bool tuio2) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (int attempt = 1; std::chrono::steady_clock::now() < deadline; ++attempt) {
    // The attempt goes in the marker's dx, so a late marker of an earlier attempt is told apart.
    const float mark = static_cast<float>(attempt);
    const Cursor marker = {kSyncMarkerId, 0.5f, 0.5f, mark};
    sender->Send(tuio2 ? PointerBundle(0, {marker}, source) : CursorBundle(-1, {marker}, source));
    bool all = true;
    for (HostReader* reader : readers) {
      std::vector<HostBlob> blobs;
      bool seen = false;
      // Reads past older frames: in attempt 2 a marker with dx 1 is skipped and one with dx 2 ends
      // the loop. 200 ms without a frame gives up on this attempt.
      while (!seen && reader->NextFrame(&blobs, std::chrono::milliseconds(200))) {
        seen = blobs.size() == 1 && blobs[0].id == kSyncMarkerId && blobs[0].dx == mark;
      }
      // All readers must see the same attempt's marker. Otherwise one that had succeeded earlier
      // would still have a later marker queued ahead of the test's own frames.
      all = all && seen;
    }
    if (all) return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "the readers never saw a marker frame";
}

::testing::AssertionResult OneSource::Start(std::vector<std::string> args,
                                            std::optional<std::string> tuio2Source) {
  args.insert(args.end(), {"--port", "0"});
  auto started = bridge.Start(args);
  if (!started) return started;
  const Mapping& m = bridge.mappings()[0];
  if (auto connected = host.Start(m.frames); !connected) return connected;
  if (!(m.transport == "tcp" ? sender.OpenTcp(m.inputPort) : sender.OpenUdp(m.inputPort))) {
    return ::testing::AssertionFailure() << "no sender socket";
  }
  // Without a tuio2Source the markers go out as TUIO 1.1 with no source name.
  return Synchronize(&sender, {&host}, tuio2Source.value_or(""), tuio2Source.has_value());
}

uint16_t PortOf(const std::string& address) {
  return static_cast<uint16_t>(std::stoi(address.substr(address.rfind(':') + 1)));
}

std::string LengthPrefixed(const std::string& packet) {
  // The length is big-endian and doesn't count itself: a 20-byte packet is preceded by 00 00 00
  // 14.
  uint32_t length = htonl(static_cast<uint32_t>(packet.size()));
  return std::string(reinterpret_cast<const char*>(&length), 4) + packet;
}

// Keeps the order of the blobs, so tests can check the order of a frame as well as its ids.
std::vector<int> IdsOf(const std::vector<HostBlob>& blobs) {
  std::vector<int> ids;
  for (const HostBlob& b : blobs) ids.push_back(b.id);
  return ids;
}

}  // namespace zamu
