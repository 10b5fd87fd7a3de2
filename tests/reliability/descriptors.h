// The process's descriptor limit and descriptors held on purpose, for running a host that has
// many descriptors open, or none left.
#ifndef ZAMU_TESTS_RELIABILITY_DESCRIPTORS_H_
#define ZAMU_TESTS_RELIABILITY_DESCRIPTORS_H_

#include <sys/resource.h>

#include <cstddef>
#include <vector>

namespace zamu {
namespace reliability {

// Raises the soft descriptor limit toward the hard one, as far as `wanted`; never lowers it.
// Every reactor takes memory in proportion to the soft limit, so it is raised only as far as
// needed. Answers the soft limit afterwards.
rlim_t RaiseDescriptorLimit(rlim_t wanted);

// The descriptors open in the process now.
int OpenDescriptorCount();

// Descriptors on /dev/null, held until Release or destruction.
class HeldDescriptors {
 public:
  HeldDescriptors() = default;
  ~HeldDescriptors() { Release(); }
  HeldDescriptors(const HeldDescriptors&) = delete;
  HeldDescriptors& operator=(const HeldDescriptors&) = delete;

  // Holds descriptors until the next one the process opens is numbered `number` or more (the
  // free numbers below it taken). False when the limit stops it first.
  bool FillBelow(int number);
  // Holds every descriptor the process may still open but `spare` of them. False when not even
  // `spare` were free.
  bool FillAllBut(size_t spare);
  void Release();
  size_t size() const { return fds_.size(); }

 private:
  std::vector<int> fds_;
};

}  // namespace reliability
}  // namespace zamu

#endif  // ZAMU_TESTS_RELIABILITY_DESCRIPTORS_H_
