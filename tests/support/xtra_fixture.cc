/*
 * Loads the module into the host before each test and, after it, compares the host's count of live
 * values with the count taken right after loading. The helpers in between create objects, read
 * properties and pump idle notifications through that same host. A value they obtain must be
 * released before the final count: the readers do so themselves, NewObject leaves it to its
 * caller.
 */
#include "tests/support/xtra_fixture.h"

#include <thread>

namespace zamu {

void XtraTest::SetUp() {
  std::string error;
  module_ = stage::ModuleLibrary::Load(ZAMU_XTRA_PATH, host_, &error);
  ASSERT_NE(module_, nullptr) << error;
  // Counted after the load, so values that loading itself leaves alive are not reported as leaks.
  baselineValues_ = host_.LiveValues();
}

void XtraTest::TearDown() {
  EXPECT_EQ(host_.LiveValues(), baselineValues_) << "host values leaked or over-released";
  EXPECT_EQ(host_.OpenStringBorrows(), 0u);
  // Null when the load failed, since TearDown runs even after a fatal failure in SetUp.
  if (module_ != nullptr) {
    EXPECT_EQ(module_->CanUnloadNow(), 0) << "interface objects of the module still alive";
    module_.reset();
  }
  std::string faults;
  for (const std::string& fault : host_.Faults()) faults += fault + "\n";
  EXPECT_EQ(host_.FaultCount(), 0u) << faults;
}

void XtraObjectTest::SetUp() {
  XtraTest::SetUp();
  // A failed ASSERT leaves only the base SetUp, so without this check NewObject would call through
  // a null module_.
  if (!HasFatalFailure()) object_ = NewObject();
}

void XtraObjectTest::TearDown() {
  // Released first, because the base TearDown counts live values.
  host_.Release(object_);
  XtraTest::TearDown();
}

HostValue XtraTest::NewObject() {
  MoaError error = 0;
  HostValue object = module_->New(&error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(host_.KindOf(object), stage::ValueKind::kObject);
  return object;
}

std::vector<ListedConnection> XtraTest::ConnectionList(HostValue object) {
  HostValue list = kEmptyValue;
  std::vector<ListedConnection> listed;
  if (host_.ReadProperty(object, "ConnectionList", &list) != 0) return listed;
  for (HostValue entry : host_.Elements(list)) {
    ListedConnection connection{-1, "<none>"};
    if (auto cid = host_.Property(entry, "CID"))
      connection.cid = host_.IntegerOf(*cid).value_or(-1);
    if (auto ip = host_.Property(entry, "IP"))
      connection.ip = host_.StringOf(*ip).value_or("<none>");
    listed.push_back(connection);
  }
  host_.Release(list);
  return listed;
}

std::string XtraTest::StoredDirectorCode(HostValue object) {
  HostValue guid = kEmptyValue;
  if (host_.ReadProperty(object, "IID", &guid) != 0) return "<error>";
  std::string code = host_.GuidDirectorCode(guid).value_or("<none>");
  host_.Release(guid);
  return code;
}

bool XtraTest::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (unsigned idle = 1; !done();) {
    if (std::chrono::steady_clock::now() > end) return false;
    const uint64_t calls = host_.ScriptCallCount();
    host_.PumpIdle(1);
    // An idle that delivered an event is followed at once: on a loaded machine a yield can cost
    // a time slice, thousands of events a minute. One that found nothing gives the network
    // thread the core, now and then for a millisecond.
    if (host_.ScriptCallCount() != calls) continue;
    // With idle starting at 1, 63 empty idles yield and the 64th sleeps.
    if (idle++ % 64 == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } else {
      std::this_thread::yield();
    }
  }
  return true;
}

}  // namespace zamu
