// The least a host can do for a delivery: services that hand out fresh value handles, answer
// symbols by hashing their text, keep nothing and count every call. The stand-in forwards its
// service queries here (stage::Host::ForwardServiceQueries) so that the same module delivers
// the same events into both: the benchmarks measure the stand-in's own cost with it, and the
// delivery fuzz target delivers through it at a fraction of the stand-in's cost, watching the
// values made through a ValueObserver.
#ifndef ZAMU_TESTS_SUPPORT_MINIMAL_HOST_H_
#define ZAMU_TESTS_SUPPORT_MINIMAL_HOST_H_

#include <cstdint>

#include "host/moa_interfaces.h"

namespace zamu {

// Told of every value the services make and what is done with it, by handle number (1, 2 ...
// from the last ResetHandles).
class ValueObserver {
 public:
  enum class Kind { kInteger, kFloat, kSymbol, kString, kList, kPropList };
  struct Made {
    Kind kind;
    int32_t integer;    // kInteger
    double number;      // kFloat
    HostSymbol symbol;  // kSymbol
  };

  virtual ~ValueObserver() = default;
  virtual void OnMade(uint32_t handle, const Made& made) = 0;
  // `key` is 0 for a linear list.
  virtual void OnAppend(uint32_t list, uint32_t key, uint32_t value) = 0;
  virtual void OnAddRef(uint32_t handle) = 0;
  virtual void OnRelease(uint32_t handle) = 0;
  virtual void OnHandler(HostSymbol handler, int32_t count, const HostValue* args) = 0;
};

class MinimalServices final : public IMoaUnknown {
 public:
  explicit MinimalServices(ValueObserver* observer = nullptr);
  ~MinimalServices();
  MinimalServices(const MinimalServices&) = delete;
  MinimalServices& operator=(const MinimalServices&) = delete;

  // Hands out the value, list and call services; refuses the rest.
  MoaError ZAMU_CALL QueryInterface(const MoaID* iid, void** out) override;
  uint32_t ZAMU_CALL AddRef() override { return ++calls_; }
  uint32_t ZAMU_CALL Release() override { return ++calls_; }

  uint64_t calls() const { return calls_; }  // every call on every service
  uint64_t handlerCalls() const { return handlerCalls_; }

  // The symbol StringToSymbol answers for `text` (case does not matter).
  static HostSymbol SymbolFor(const char* text);
  // The number of a handle these services made, or 0 for any other value.
  static uint32_t HandleOf(const HostValue& value);
  // Numbers handles from 1 again.
  void ResetHandles() { nextValue_ = 0; }

  // Shared by the services.
  uint64_t calls_ = 0;
  uint64_t handlerCalls_ = 0;
  uint32_t nextValue_ = 0;
  ValueObserver* const observer_;

 private:
  IMoaUnknown* values_;
  IMoaUnknown* lists_;
  IMoaUnknown* scripts_;
};

}  // namespace zamu

#endif  // ZAMU_TESTS_SUPPORT_MINIMAL_HOST_H_
