// What the fuzz targets share that check every input on one rig kept for the whole run: the
// network library is set up once (rig_target.cc holds the libFuzzer entry points), and the rig
// is made on first use and deleted at exit, before the library's own teardown.
//
//   void CheckInput(const uint8_t* data, size_t size) { LongLivedRig<Rig>().Check(data, size); }
#ifndef ZAMU_TESTS_FUZZ_RIG_TARGET_H_
#define ZAMU_TESTS_FUZZ_RIG_TARGET_H_

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace zamu {
namespace fuzz {

// Defined by each target: checks one input.
void CheckInput(const uint8_t* data, size_t size);

template <typename Rig>
Rig& LongLivedRig() {
  static Rig* rig = nullptr;
  if (rig == nullptr) {
    rig = new Rig;
    std::atexit([] { delete rig; });
  }
  return *rig;
}

}  // namespace fuzz
}  // namespace zamu

#endif  // ZAMU_TESTS_FUZZ_RIG_TARGET_H_
