// The end-to-end figures of zamu_bench_loopback, each measured against its baseline over
// loopback in the same run. Each prints its table rows (result_table.h).
#ifndef ZAMU_BENCH_LOOPBACK_BENCHMARKS_H_
#define ZAMU_BENCH_LOOPBACK_BENCHMARKS_H_

#include <string>

namespace zamu {
namespace bench {

// One connection streaming as fast as loopback allows, frames of 0, 20 and 255 blobs and the
// search's worst case: MB/s into queued events and network-thread CPU per byte, against a
// minimal receiver and a bare bulk read, in `rounds` interleaved rounds of `seconds` each.
void RunThroughput(double seconds, int rounds);
// 4 trackers at 60 fps with 50 blobs each, idle pump at 1000/s: CPU share of the network thread
// and of the delivery, in `rounds` interleaved rounds of `seconds` each.
void RunRealisticLoad(const std::string& xtraPath, double seconds, int rounds);
// Last byte of a frame sent to the handler called: p50 and p99, idle pump at 1000/s.
void RunLatency(const std::string& xtraPath, double seconds);
// Disposing an object with 100 connections streaming.
void RunTeardown(const std::string& xtraPath, int repetitions);
// A tracker flooding 255-blob frames while the host idles at 1000/s: the process's peak growth
// against the queue's byte cap, and the frames queued when the cap closed the connection.
void RunFlood(const std::string& xtraPath);
// The zamu-host program streaming for `seconds`: its resident memory at the end beside the
// same once warm, and the growth per hour between them.
void RunLongRun(const std::string& hostPath, const std::string& xtraPath, double seconds);

}  // namespace bench
}  // namespace zamu

#endif  // ZAMU_BENCH_LOOPBACK_BENCHMARKS_H_
