// Watches what the converter takes from the process while a ConverterSpy is alive: blocks from
// operator new[] / delete[] and descriptors from iconv_open / iconv_close (both replaced in this
// test program). It can also make the next block allocation fail.
#ifndef ZAMU_TESTS_HOST_CONVERTER_SPY_H_
#define ZAMU_TESTS_HOST_CONVERTER_SPY_H_

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace zamu {
namespace testing_host {

struct SpyEvent {
  enum Kind { kAllocate, kFree, kOpen, kClose };
  Kind kind;
  const void* address;  // block or descriptor; (void*)-1 for a failed open
  size_t size;          // bytes of an allocated block
  std::string toCode;   // names an open was given
  std::string fromCode;
};

class ConverterSpy {
 public:
  ConverterSpy();  // one at a time
  ~ConverterSpy();

  ConverterSpy(const ConverterSpy&) = delete;
  ConverterSpy& operator=(const ConverterSpy&) = delete;

  void FailNextAllocation() { failNextAllocation_ = true; }

  std::vector<SpyEvent> Events(SpyEvent::Kind kind) const;
  const std::vector<SpyEvent>& events() const { return events_; }
  int LiveBlocks() const;
  int LiveDescriptors() const;

  // Called by the replaced functions.
  static ConverterSpy* Active();
  bool TakeAllocationFailure();
  void Note(SpyEvent event) { events_.push_back(std::move(event)); }

 private:
  std::vector<SpyEvent> events_;
  bool failNextAllocation_ = false;
};

}  // namespace testing_host
}  // namespace zamu

#endif  // ZAMU_TESTS_HOST_CONVERTER_SPY_H_
