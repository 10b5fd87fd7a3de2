// zamu_bench_tuio_cost: what the TUIO bridge spends per received bundle, in instructions that
// callgrind counts (scripts/tuio-instructions.sh runs it and divides), so that the figure does
// not depend on the machine's load. The counted work is the function Counted, or with
// --part bridge, the bridge's thread inside TuioBridge::Run.
//
//   zamu_bench_tuio_cost [--cursors N] [--bundles N] [--tuio2] [--part PART]
//
// PART: path (default): decoding, the source's state and the frame's bytes, as the bridge does
// for each packet; decode: the decoding alone; liblo: liblo dispatching the same packets to a
// handler that reads every argument (the decoder the bridge had before); bridge: the whole
// bridge over loopback, one bundle at a time (the event loop, the receive and the send around
// the path; system calls themselves are not counted). Prints the bundles counted.
#include <arpa/inet.h>
#include <lo/lo.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/loopback.h"
#include "bench/tuio_bundles.h"
#include "tools/tracker_server/frame_builder.h"
#include "tools/tuio_bridge/tuio_bridge.h"
#include "tools/tuio_bridge/tuio_decoder.h"
#include "tools/tuio_bridge/tuio_source_state.h"

namespace zamu {
namespace bench {

// What callgrind counts: everything under this call.
__attribute__((noinline)) void Counted(const std::function<void()>& body) { body(); }

namespace {

constexpr int kWarmUp = 10;

struct Options {
  int cursors = 20;
  int bundles = 1000;
  bool tuio2 = false;
  std::string part = "path";
};

// The bundles are sent in order, warm-up first, so that frame ids keep rising.
void RunPath(const std::vector<std::string>& bundles, bool decodeOnly) {
  TuioDecoder decoder(TuioProfileSet::All());
  TuioSourceState state;
  TuioPacket packet;
  std::vector<BlobSample> frame;
  std::string bytes;
  size_t frames = 0;
  auto one = [&](const std::string& b) {
    BadPacket why;
    if (!decoder.Decode(b.data(), b.size(), &packet, &why)) std::abort();
    if (decodeOnly) return;
    if (state.Apply(&packet, TuioSourceState::Clock::now(), &frame).due) {
      EncodeFrameInto(frame, &bytes);
      ++frames;
    }
  };
  for (int i = 0; i < kWarmUp; ++i) one(bundles[i]);
  Counted([&] {
    for (size_t i = kWarmUp; i < bundles.size(); ++i) one(bundles[i]);
  });
  if (!decodeOnly && frames != bundles.size()) std::abort();
}

int ReadEveryArgument(const char*, const char* types, lo_arg** argv, int argc, lo_message,
                      void* sum) {
  for (int i = 0; i < argc; ++i) {
    int32_t word = 0;
    if (types[i] != 's') std::memcpy(&word, argv[i], 4);
    *static_cast<int64_t*>(sum) += word;
  }
  return 0;
}

void RunLiblo(const std::vector<std::string>& bundles) {
  lo_server server = lo_server_new_with_proto("0", LO_UDP, nullptr);
  if (server == nullptr) std::abort();
  int64_t sum = 0;
  lo_server_add_method(server, nullptr, nullptr, ReadEveryArgument, &sum);
  std::vector<std::string> copies = bundles;  // liblo may change the bytes
  for (int i = 0; i < kWarmUp; ++i)
    lo_server_dispatch_data(server, copies[i].data(), copies[i].size());
  Counted([&] {
    for (size_t i = kWarmUp; i < copies.size(); ++i) {
      if (lo_server_dispatch_data(server, copies[i].data(), copies[i].size()) < 0) std::abort();
    }
  });
  lo_server_free(server);
}

void RunBridge(const std::vector<std::string>& bundles, size_t frameSize) {
  TuioBridgeOptions options;
  ListenAddress udp;
  udp.port = 0;
  options.listens.push_back(udp);
  options.port = 0;
  options.timeout = 1000;
  std::ostringstream mapping, log;
  TuioBridge bridge(options, mapping, log);
  std::string error;
  int stop[2];
  if (!bridge.Start(&error) || ::pipe(stop) != 0) {
    std::fprintf(stderr, "bridge: %s\n", error.c_str());
    std::exit(1);
  }
  // "udp 127.0.0.1:U -> 127.0.0.1:T"
  const std::string line = mapping.str();
  const auto udpPort = static_cast<uint16_t>(std::atoi(line.c_str() + line.find(':') + 1));
  const auto tcpPort = static_cast<uint16_t>(std::atoi(line.c_str() + line.rfind(':') + 1));
  std::thread thread([&] { bridge.Run(stop[0]); });
  Socket client = ConnectLoopback(tcpPort);
  Socket sender(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(udpPort);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (!client.valid() ||
      ::connect(sender.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    std::exit(1);
  }
  std::vector<char> answer(frameSize);
  // The bridge takes its client a moment after the connect: bundles until one is answered.
  size_t next = 0;
  for (;; ++next) {
    if (next == bundles.size()) std::exit(1);
    const std::string& b = bundles[next];
    (void)!::send(sender.get(), b.data(), b.size(), 0);
    pollfd p = {client.get(), POLLIN, 0};
    if (::poll(&p, 1, 200) == 1 && ReadExactly(client.get(), answer.data(), frameSize, 10000))
      break;
  }
  for (++next; next < bundles.size(); ++next) {
    const std::string& b = bundles[next];
    if (::send(sender.get(), b.data(), b.size(), 0) < 0 ||
        !ReadExactly(client.get(), answer.data(), frameSize, 10000)) {
      std::fprintf(stderr, "bridge: no frame for bundle %zu\n", next);
      std::exit(1);
    }
  }
  (void)!::write(stop[1], "x", 1);
  thread.join();
}

bool Parse(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--tuio2") {
      o->tuio2 = true;
    } else if (arg == "--cursors" && i + 1 < argc) {
      o->cursors = std::atoi(argv[++i]);
    } else if (arg == "--bundles" && i + 1 < argc) {
      o->bundles = std::atoi(argv[++i]);
    } else if (arg == "--part" && i + 1 < argc) {
      o->part = argv[++i];
    } else {
      return false;
    }
  }
  return o->cursors >= 0 && o->cursors <= 255 && o->bundles > 0 &&
         (o->part == "path" || o->part == "decode" || o->part == "liblo" || o->part == "bridge");
}

}  // namespace
}  // namespace bench
}  // namespace zamu

int main(int argc, char** argv) {
  using namespace zamu::bench;
  Options o;
  if (!Parse(argc, argv, &o)) {
    std::fprintf(stderr,
                 "usage: zamu_bench_tuio_cost [--cursors N] [--bundles N] [--tuio2] "
                 "[--part path|decode|liblo|bridge]\n");
    return 2;
  }
  const std::vector<std::string> bundles = MakeTuioBundles(o.cursors, kWarmUp + o.bundles, o.tuio2);
  if (o.part == "liblo") {
    RunLiblo(bundles);
  } else if (o.part == "bridge") {
    RunBridge(bundles, 8 + 24 * static_cast<size_t>(o.cursors));
  } else {
    RunPath(bundles, o.part == "decode");
  }
  // The bridge's thread takes the warm-up bundles in its count too.
  std::printf("bundles %d\n", o.part == "bridge" ? kWarmUp + o.bundles : o.bundles);
  return 0;
}
