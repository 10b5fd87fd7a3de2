// Services A to G: nothing in the module calls them on purpose, so every slot just records the
// call and answers 0 (the slots themselves: stage/slot_recorders.h).
#ifndef ZAMU_STAGE_SLOT_SERVICES_H_
#define ZAMU_STAGE_SLOT_SERVICES_H_

#include <initializer_list>
#include <vector>

#include "host/moa_interfaces.h"
#include "stage/host_piece.h"
#include "stage/slot_recorders.h"

namespace zamu {
namespace stage {

class SlotLog {
 public:
  MoaError Record(char service, int slot, std::initializer_list<MoaWord> words) {
    calls_.push_back(SlotCall{service, slot, std::vector<MoaWord>(words)});
    return 0;
  }
  const std::vector<SlotCall>& calls() const { return calls_; }

 private:
  std::vector<SlotCall> calls_;
};

// Logs each call of one service into the stand-in's SlotLog, on the host thread only.
template <char kService, typename Interface>
class StageSlots : public HostPiece<Interface> {
 public:
  StageSlots(SlotLog* log, FaultLog* faults)
      : HostPiece<Interface>(kNames[kService - 'A'], faults), log_(log) {}

 protected:
  MoaError Log(int slot, std::initializer_list<MoaWord> words) {
    this->Guard();
    return log_->Record(kService, slot, words);
  }

 private:
  static constexpr const char* kNames[] = {"HostServiceA", "HostServiceB", "HostServiceC",
                                           "HostServiceD", "HostServiceE", "HostServiceF",
                                           "HostServiceG"};
  SlotLog* log_;
};

using ServiceA = RecordingServiceA<StageSlots<'A', HostServiceA>>;
using ServiceB = RecordingServiceB<StageSlots<'B', HostServiceB>>;
using ServiceC = RecordingServiceC<StageSlots<'C', HostServiceC>>;
using ServiceD = RecordingServiceD<StageSlots<'D', HostServiceD>>;
using ServiceE = RecordingServiceE<StageSlots<'E', HostServiceE>>;
using ServiceF = RecordingServiceF<StageSlots<'F', HostServiceF>>;
using ServiceG = RecordingServiceG<StageSlots<'G', HostServiceG>>;

}  // namespace stage
}  // namespace zamu

#endif  // ZAMU_STAGE_SLOT_SERVICES_H_
