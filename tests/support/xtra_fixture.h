// A stand-in host with the built xtra loaded, for every test room that drives the module as a
// script would. Every test ends with the host back where it started: no value left alive, no
// string borrow open, no fault seen, and no interface object of the module alive (the module
// could be unloaded).
#ifndef ZAMU_TESTS_SUPPORT_XTRA_FIXTURE_H_
#define ZAMU_TESTS_SUPPORT_XTRA_FIXTURE_H_

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/moa_types.h"
#include "stage/host.h"
#include "stage/module_library.h"
#include "tests/support/wait_until.h"
#include "tests/support/xtra_calls.h"

namespace zamu {

// One open connection as GetConnectionList shows it.
struct ListedConnection {
  int32_t cid;
  std::string ip;
};

class XtraTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new VEV object through the message table's `new`; the test releases it.
  HostValue NewObject();

  std::string CallPrinted(HostValue object, const std::string& method,
                          std::vector<HostValue> args = {}, MoaError* answer = nullptr) {
    return zamu::CallPrinted(host_, object, method, std::move(args), answer);
  }
  std::string ReadPrinted(HostValue object, const std::string& property) {
    return zamu::ReadPrinted(host_, object, property);
  }
  // INT32_MIN when the read fails or the property holds no integer.
  int32_t ReadInteger(HostValue object, const std::string& property) {
    return zamu::ReadInteger(host_, object, property).value_or(INT32_MIN);
  }
  HostValue Shared(HostValue value) { return zamu::Shared(host_, value); }

  std::vector<ListedConnection> ConnectionList(HostValue object);
  // The DirectorCode field exactly as stored: the IID read hands it unconverted to a GuidValue.
  std::string StoredDirectorCode(HostValue object);

  // Pumps idle notifications until `done` holds; false when the deadline passes first.
  bool PumpUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds deadline = kWaitDeadline);

  stage::Host host_;
  std::unique_ptr<stage::ModuleLibrary> module_;

 private:
  size_t baselineValues_ = 0;
};

// XtraTest with one VEV object, made before each test and released after it.
class XtraObjectTest : public XtraTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  HostValue object_ = kEmptyValue;
};

}  // namespace zamu

#endif  // ZAMU_TESTS_SUPPORT_XTRA_FIXTURE_H_
