// A stand-in host with the built xtra loaded, for the reliability tests. Every test ends with
// the host back where it started: no value left alive, no string borrow open, no fault seen,
// and no interface object of the module alive (the module could be unloaded).
#ifndef ZAMU_TESTS_RELIABILITY_XTRA_SESSION_H_
#define ZAMU_TESTS_RELIABILITY_XTRA_SESSION_H_

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/moa_interfaces.h"
#include "host/moa_types.h"
#include "stage/host.h"
#include "stage/module_library.h"

namespace zamu {
namespace reliability {

inline constexpr std::chrono::milliseconds kDeadline{20000};

// One open connection as GetConnectionList shows it.
struct ListedConnection {
  int32_t cid;
  std::string ip;
};

class XtraSession : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new VEV object through the message table's `new`; the test releases it.
  HostValue NewObject();

  // Calls a method as a script would (the arguments are taken over) and prints its result.
  std::string Call(HostValue object, const std::string& method, std::vector<HostValue> args = {},
                   MoaError* answer = nullptr);
  // Reads a property and prints it; "<error>" when the read fails.
  std::string Read(HostValue object, const std::string& property);
  int32_t ReadInteger(HostValue object, const std::string& property);
  std::vector<ListedConnection> ConnectionList(HostValue object);

  // Pumps idle notifications until `done` holds; false when the deadline passes first.
  bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline = kDeadline);

  // A share of `value` for a call that takes over its arguments.
  HostValue Shared(HostValue value);

  stage::Host host_;
  std::unique_ptr<stage::ModuleLibrary> module_;

 private:
  size_t baselineValues_ = 0;
};

// Waits (without pumping) until `done` holds; false when the deadline passes first.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline = kDeadline);

}  // namespace reliability
}  // namespace zamu

#endif  // ZAMU_TESTS_RELIABILITY_XTRA_SESSION_H_
