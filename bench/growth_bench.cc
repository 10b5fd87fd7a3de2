// The cost of growth, the module's reactor (epoll) beside the select reactor, both driving the
// same connector and handlers: what one more idle connection and one more object cost in
// descriptors and memory, and what the network thread spends per readiness of one active
// connection while the others stay idle.
#include <ace/Select_Reactor.h>

#include <cmath>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench/child_tracker.h"
#include "bench/process_usage.h"
#include "bench/result_table.h"
#include "bench/scale_benchmarks.h"
#include "bench/thread_cpu.h"
#include "tracker/ccr_connector.h"
#include "tracker/reactor_choice.h"

namespace zamu {
namespace bench {
namespace {

constexpr int kRounds = 5;
constexpr int kReadinessesPerRound = 400;
// select cannot watch a descriptor numbered FD_SETSIZE or more; these counts stay below it.
constexpr int kIdleCounts[] = {10, 100, 900};
constexpr int kIdleCountEpollOnly = 10000;
constexpr int kObjects = 100;

using MakeImplementation = ACE_Reactor_Impl* (*)();

ACE_Reactor_Impl* MakeSelectReactor() {
  ACE_Reactor_Impl* implementation = new (std::nothrow) ACE_Select_Reactor;
  if (implementation != nullptr && !implementation->initialized()) {
    delete implementation;
    return nullptr;
  }
  return implementation;
}

std::unique_ptr<CCRConnector> MakeConnector(MakeImplementation make) {
  try {
    return std::make_unique<CCRConnector>(std::unique_ptr<ACE_Reactor_Impl>(make()),
                                          EventQueue::kDefaultByteCap);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void DrainQueue(CCRConnector& connector) {
  while (TrackerEvent* event = connector.PopEvent()) FreeEvent(event);
}

struct ConnectionCost {
  bool ok = false;
  ProcessUsage perConnection;
  std::vector<double> cpuPerReadinessUs;  // one figure per round
};

// `idle` connections that never send and one more that gets one frame per round, the next only
// once the last was queued: each round is one readiness of the active connection.
ConnectionCost MeasureConnections(const char* program, MakeImplementation make, int idle) {
  ConnectionCost cost;
  ChildTracker tracker(program);
  std::unique_ptr<CCRConnector> connector = MakeConnector(make);
  if (!tracker.ok() || connector == nullptr) return cost;
  const std::set<pid_t> threads = ProcessThreadIds();
  if (connector->StartNetworkThread() == -1) return cost;
  const pid_t network = SingleNewThread(threads);

  ACE_INET_Addr remote;
  remote.set(tracker.address().c_str(), AF_INET);
  const ProcessUsage before = ProcessUsage::Now();
  for (int i = 0; i <= idle; ++i) {
    if (connector->OpenConnection(remote) != 0) return cost;
  }
  if (tracker.WaitAccepted(idle + 1) != idle + 1) return cost;
  cost.perConnection = ProcessUsage::Now().PerUnitSince(before, idle + 1);
  DrainQueue(*connector);

  for (int round = 0; round < kRounds; ++round) {
    const double cpuBefore = ThreadCpuSeconds(network);
    for (int readiness = 0; readiness < kReadinessesPerRound; ++readiness) {
      if (tracker.SendFrames(idle, 1) < 0) return cost;
      TrackerEvent* frame = nullptr;
      while ((frame = connector->PopEvent()) == nullptr) std::this_thread::yield();
      FreeEvent(frame);
    }
    cost.cpuPerReadinessUs.push_back((ThreadCpuSeconds(network) - cpuBefore) * 1e6 /
                                     kReadinessesPerRound);
  }
  cost.ok = true;
  return cost;
}

// kObjects connectors, each with its network thread running.
bool MeasureObjects(MakeImplementation make, ProcessUsage* perObject) {
  std::vector<std::unique_ptr<CCRConnector>> objects;
  const ProcessUsage before = ProcessUsage::Now();
  for (int i = 0; i < kObjects; ++i) {
    objects.push_back(MakeConnector(make));
    if (objects.back() == nullptr || objects.back()->StartNetworkThread() == -1) return false;
  }
  *perObject = ProcessUsage::Now().PerUnitSince(before, kObjects);
  return true;
}

}  // namespace

void RunGrowth(const char* program) {
  for (int idle : kIdleCounts) {
    const ConnectionCost epoll = MeasureConnections(program, &NewReactorImplementation, idle);
    const ConnectionCost select = MeasureConnections(program, &MakeSelectReactor, idle);
    const std::string at = ", " + std::to_string(idle) + " idle";
    if (!epoll.ok || !select.ok) {
      PrintMissing("growth: one more idle connection" + at, "-", "a connection was refused");
      continue;
    }
    PrintFigure({"growth: one more idle connection" + at + ": descriptors",
                 epoll.perConnection.descriptors, select.perConnection.descriptors, "per conn."});
    PrintFigure({"growth: one more idle connection" + at + ": heap", epoll.perConnection.heapBytes,
                 select.perConnection.heapBytes, "bytes"});
    PrintRounds({"growth: network-thread CPU per readiness" + at, epoll.cpuPerReadinessUs,
                 select.cpuPerReadinessUs, "CPU us"});
  }
  const ConnectionCost many =
      MeasureConnections(program, &NewReactorImplementation, kIdleCountEpollOnly);
  const std::string at = ", " + std::to_string(kIdleCountEpollOnly) + " idle";
  if (many.ok) {
    PrintFigure({"growth: one more idle connection" + at + ": heap", many.perConnection.heapBytes,
                 NAN, "bytes"});
    PrintRounds(
        {"growth: network-thread CPU per readiness" + at, many.cpuPerReadinessUs, {}, "CPU us"});
  } else {
    PrintMissing(
        "growth: network-thread CPU per readiness" + at, "CPU us",
        "the descriptor limit or the ports refused " + std::to_string(kIdleCountEpollOnly));
  }

  ProcessUsage epoll, select;
  if (MeasureObjects(&NewReactorImplementation, &epoll) &&
      MeasureObjects(&MakeSelectReactor, &select)) {
    const std::string limit = " (soft limit " + std::to_string(SoftDescriptorLimit()) + ")";
    PrintFigure({"growth: one more object (its connector, thread running): descriptors",
                 epoll.descriptors, select.descriptors, "per object"});
    PrintFigure({"growth: one more object (its connector, thread running): heap" + limit,
                 epoll.heapBytes, select.heapBytes, "bytes"});
  } else {
    PrintMissing("growth: one more object", "-", "an object could not be made");
  }
}

}  // namespace bench
}  // namespace zamu
