// Recording fakes of the host interfaces that the adapter reaches. Every slot call lands in one
// shared log as (target, slot, argument words), so a test sees what was called, in which order.
#ifndef ZAMU_TESTS_HOST_FAKE_HOST_H_
#define ZAMU_TESTS_HOST_FAKE_HOST_H_

#include <cstdint>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "host/moa_interfaces.h"
#include "host/moa_types.h"

namespace zamu {
namespace testing_host {

using Words = std::vector<uint64_t>;

template <typename T>
uint64_t Word(T* pointer) {
  return reinterpret_cast<uintptr_t>(pointer);
}
inline uint64_t Bits(double number) {
  uint64_t bits;
  std::memcpy(&bits, &number, sizeof bits);
  return bits;
}

struct Call {
  std::string target;
  int slot;
  Words words;
  std::string detail;  // for queries: the name of the id asked for

  bool operator==(const Call& other) const {
    return target == other.target && slot == other.slot && words == other.words &&
           detail == other.detail;
  }
};
std::ostream& operator<<(std::ostream& out, const Call& call);

// Name of a host id known to these tests, or "unknown id".
std::string IdName(const MoaID* id);

class CallLog {
 public:
  void Add(Call call) { calls_.push_back(std::move(call)); }
  const std::vector<Call>& calls() const { return calls_; }
  void Clear() { calls_.clear(); }

 private:
  std::vector<Call> calls_;
};

// The bookkeeping of one fake: its name in the log, its reference count, its answer.
class Recorder {
 public:
  Recorder(std::string name, CallLog* log) : name_(std::move(name)), log_(log) {}

  const std::string& name() const { return name_; }
  uint32_t references() const { return references_; }
  void set_references(uint32_t count) { references_ = count; }
  // True once a release brought the count to zero: a real host would have destroyed it.
  bool reachedZero() const { return reachedZero_; }
  // What every slot beyond 2 answers.
  void set_result(MoaError result) { result_ = result; }

  // The reference a host hands out with a successful query; not a slot call.
  void Grant() { ++references_; }

 protected:
  MoaError Record(int slot, Words words, std::string detail = "") {
    log_->Add({name_, slot, std::move(words), std::move(detail)});
    return result_;
  }
  uint32_t CountUp() {
    Record(1, {});
    return ++references_;
  }
  uint32_t CountDown() {
    Record(2, {});
    if (--references_ == 0) reachedZero_ = true;
    return references_;
  }

 private:
  std::string name_;
  CallLog* log_;
  uint32_t references_ = 1;
  bool reachedZero_ = false;
  MoaError result_ = 0;
};

// Slots 0 to 2 of any host interface; a plain fake has no further interfaces to give.
template <typename Interface>
class Fake : public Interface, public Recorder {
 public:
  using Recorder::Recorder;

  MoaError ZAMU_CALL QueryInterface(const MoaID* iid, void** out) override {
    Record(0, {}, IdName(iid));
    if (out != nullptr) *out = nullptr;
    return kErrNoSuchInterface;
  }
  uint32_t ZAMU_CALL AddRef() override { return CountUp(); }
  uint32_t ZAMU_CALL Release() override { return CountDown(); }
};

// How a query for a service is answered.
enum class QueryMode {
  kGive,             // success, the service with a new reference
  kRefuse,           // failure, null
  kSucceedWithNull,  // success, but null
  kFailWithPointer,  // failure, yet the service's pointer is written, with a reference
};

// An object that hands out services by id: the host callback, or the object given to service F.
template <typename Interface>
class FakeServiceSource : public Fake<Interface> {
 public:
  using Fake<Interface>::Fake;

  template <typename Service>
  void Offer(const MoaID& iid, Fake<Service>* service) {
    services_[IdName(&iid)] = {static_cast<Service*>(service), service};
  }
  void set_query_mode(QueryMode mode) { mode_ = mode; }

  MoaError ZAMU_CALL QueryInterface(const MoaID* iid, void** out) override {
    this->Record(0, {}, IdName(iid));
    auto found = services_.find(IdName(iid));
    const Offered service = found == services_.end() ? Offered{} : found->second;
    *out = nullptr;
    switch (mode_) {
      case QueryMode::kGive:
        if (service.recorder == nullptr) return kErrNoSuchInterface;
        service.recorder->Grant();
        *out = service.interface;
        return 0;
      case QueryMode::kRefuse:
        return kErrNoSuchInterface;
      case QueryMode::kSucceedWithNull:
        return 0;
      case QueryMode::kFailWithPointer:
        if (service.recorder != nullptr) service.recorder->Grant();
        *out = service.interface;
        return kErrNoSuchInterface;
    }
    return kErrNoSuchInterface;
  }

 private:
  struct Offered {
    void* interface = nullptr;  // the pointer a caller gets, of the service's own type
    Recorder* recorder = nullptr;
  };
  std::map<std::string, Offered> services_;
  QueryMode mode_ = QueryMode::kGive;
};

class FakeCallback : public FakeServiceSource<HostCallback> {
 public:
  using FakeServiceSource::FakeServiceSource;
  MoaError ZAMU_CALL CreateInstance(const MoaID* classId, const MoaID* iid, void** out) override {
    return Record(3, {Word(classId), Word(iid), Word(out)});
  }
};

class FakeAllocator : public Fake<HostAllocator> {
 public:
  using Fake::Fake;
  void* ZAMU_CALL Alloc(uint32_t size) override {
    Record(3, {size});
    return nullptr;
  }
  void ZAMU_CALL Free(void* block) override { Record(4, {Word(block)}); }
};

}  // namespace testing_host
}  // namespace zamu

#endif  // ZAMU_TESTS_HOST_FAKE_HOST_H_
