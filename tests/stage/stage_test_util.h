// Helpers shared by the stand-in's tests.
#ifndef ZAMU_TESTS_STAGE_STAGE_TEST_UTIL_H_
#define ZAMU_TESTS_STAGE_STAGE_TEST_UTIL_H_

#include "stage/host.h"
#include "stage/ref.h"

namespace zamu {
namespace stage {

// A service queried from the host callback as the module does it.
template <typename Service>
Ref<Service> ServiceOf(Host& host, const MoaID& id) {
  return QueryRef<Service>(host.callback(), id);
}

}  // namespace stage
}  // namespace zamu

#endif  // ZAMU_TESTS_STAGE_STAGE_TEST_UTIL_H_
