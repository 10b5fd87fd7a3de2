// The least a host can do for a delivery: services that hand out fresh value handles, answer
// symbols by hashing their text, keep nothing and count every call. The stand-in forwards its
// service queries here (stage::Host::ForwardServiceQueries) so that the same module delivers
// the same events into both, and the difference is the stand-in's own cost.
#ifndef ZAMU_BENCH_MINIMAL_HOST_H_
#define ZAMU_BENCH_MINIMAL_HOST_H_

#include <cstdint>

#include "host/moa_interfaces.h"

namespace zamu {
namespace bench {

class MinimalServices final : public IMoaUnknown {
 public:
  MinimalServices();
  ~MinimalServices();
  MinimalServices(const MinimalServices&) = delete;
  MinimalServices& operator=(const MinimalServices&) = delete;

  // Hands out the value, list and call services; refuses the rest.
  MoaError ZAMU_CALL QueryInterface(const MoaID* iid, void** out) override;
  uint32_t ZAMU_CALL AddRef() override { return ++calls_; }
  uint32_t ZAMU_CALL Release() override { return ++calls_; }

  uint64_t calls() const { return calls_; }  // every call on every service
  uint64_t handlerCalls() const { return handlerCalls_; }

  // Shared by the services.
  uint64_t calls_ = 0;
  uint64_t handlerCalls_ = 0;
  uint32_t nextValue_ = 0;

 private:
  IMoaUnknown* values_;
  IMoaUnknown* lists_;
  IMoaUnknown* scripts_;
};

}  // namespace bench
}  // namespace zamu

#endif  // ZAMU_BENCH_MINIMAL_HOST_H_
