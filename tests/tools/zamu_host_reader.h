// zamu-host --json connected to one tracker address, its frame events read one by one: how the
// tests of the tools that feed the module (the TUIO bridge, the touch tracker) see what a
// script would get.
#ifndef ZAMU_TESTS_TOOLS_ZAMU_HOST_READER_H_
#define ZAMU_TESTS_TOOLS_ZAMU_HOST_READER_H_

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace zamu {

// A blob as zamu-host --json printed it (-99 for a field it left out).
struct HostBlob {
  int id;
  double x, y, dx, dy, accel;
};

class ZamuHostReader {
 public:
  // `patience`: how long Start and NextFrame wait by default; only failures wait that long.
  ZamuHostReader(std::string program, std::string xtra, std::chrono::milliseconds patience)
      : program_(std::move(program)), xtra_(std::move(xtra)), patience_(patience) {}

  // Starts zamu-host --json on `address` and waits for the connection's CMD 0.
  ::testing::AssertionResult Start(const std::string& address);
  // The blobs of the next frame event; false after the wait or when zamu-host ended. A line that
  // is not a frame event fails the test besides.
  bool NextFrame(std::vector<HostBlob>* blobs) { return NextFrame(blobs, patience_); }
  bool NextFrame(std::vector<HostBlob>* blobs, std::chrono::milliseconds timeout);

 private:
  std::string program_, xtra_;
  std::chrono::milliseconds patience_;
  ChildProcess child_;
};

}  // namespace zamu

#endif  // ZAMU_TESTS_TOOLS_ZAMU_HOST_READER_H_
