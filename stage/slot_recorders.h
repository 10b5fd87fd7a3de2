// The slots of the host services A to G, each written once: every slot hands its number and
// its argument words to `Logger::Log(int slot, std::initializer_list<MoaWord>)` and answers what
// that answers. Logger derives from the service's interface: the stand-in's services log into
// its SlotLog (stage/slot_services.h), the adapter's test fakes into their call log. (The
// adapter's forwarders, host/moa_utils.h, are the module's own table, in the order its slots
// take, and are checked slot by slot against these.)
#ifndef ZAMU_STAGE_SLOT_RECORDERS_H_
#define ZAMU_STAGE_SLOT_RECORDERS_H_

#include "host/moa_interfaces.h"

namespace zamu {
namespace stage {

using W = MoaWord;

template <typename Logger>
class RecordingServiceA : public Logger {
 public:
  using Logger::Logger;
  // `this->` is required: Log comes from a base that depends on the template parameter, and a bare
  // name would not be looked up there.
  MoaError ZAMU_CALL Slot3(W a, W b) override { return this->Log(3, {a, b}); }
  // A slot without arguments passes an empty list, so the call is still logged, with its number
  // and zero words.
  MoaError ZAMU_CALL Slot4() override { return this->Log(4, {}); }
  // The braces make a temporary array that is gone once the call is over, so a Logger that keeps
  // the words must copy them, as SlotLog::Record does into a vector.
  MoaError ZAMU_CALL Slot5(W a, W b, W c, W d, W e, W f) override {
    return this->Log(5, {a, b, c, d, e, f});
  }
  MoaError ZAMU_CALL Slot6(W a) override { return this->Log(6, {a}); }
  MoaError ZAMU_CALL Slot7(W a) override { return this->Log(7, {a}); }
  MoaError ZAMU_CALL Slot8(W a, W b, W c) override { return this->Log(8, {a, b, c}); }
  MoaError ZAMU_CALL Slot9(W a, W b, W c) override { return this->Log(9, {a, b, c}); }
};

// The four slots share one signature, so two swapped numbers would still compile and show up only
// in the log.
template <typename Logger>
class RecordingServiceB : public Logger {
 public:
  using Logger::Logger;
  MoaError ZAMU_CALL Slot3(W a, W b) override { return this->Log(3, {a, b}); }
  MoaError ZAMU_CALL Slot4(W a, W b) override { return this->Log(4, {a, b}); }
  MoaError ZAMU_CALL Slot5(W a, W b) override { return this->Log(5, {a, b}); }
  MoaError ZAMU_CALL Slot6(W a, W b) override { return this->Log(6, {a, b}); }
};

// Slot3 takes nothing and the slots after it take two words each. The inherited constructors let
// each Logger choose its own arguments: StageSlots takes a log and a fault log, another Logger may
// take something else.
template <typename Logger>
class RecordingServiceC : public Logger {
 public:
  using Logger::Logger;
  MoaError ZAMU_CALL Slot3() override { return this->Log(3, {}); }
  MoaError ZAMU_CALL Slot4(W a, W b) override { return this->Log(4, {a, b}); }
  MoaError ZAMU_CALL Slot5(W a, W b) override { return this->Log(5, {a, b}); }
  MoaError ZAMU_CALL Slot6(W a, W b) override { return this->Log(6, {a, b}); }
  MoaError ZAMU_CALL Slot7(W a, W b) override { return this->Log(7, {a, b}); }
  MoaError ZAMU_CALL Slot8(W a, W b) override { return this->Log(8, {a, b}); }
  MoaError ZAMU_CALL Slot9(W a, W b) override { return this->Log(9, {a, b}); }
  MoaError ZAMU_CALL Slot10(W a, W b) override { return this->Log(10, {a, b}); }
};

template <typename Logger>
class RecordingServiceD : public Logger {
 public:
  using Logger::Logger;
  MoaError ZAMU_CALL Slot3(W a, W b) override { return this->Log(3, {a, b}); }
  MoaError ZAMU_CALL Slot4(W a, W b) override { return this->Log(4, {a, b}); }
};

// Argument counts vary here: Slot7 and Slot12 take one word, Slot10 and Slot11 none, the others
// two.
template <typename Logger>
class RecordingServiceE : public Logger {
 public:
  using Logger::Logger;
  MoaError ZAMU_CALL Slot3(W a, W b) override { return this->Log(3, {a, b}); }
  MoaError ZAMU_CALL Slot4(W a, W b) override { return this->Log(4, {a, b}); }
  MoaError ZAMU_CALL Slot5(W a, W b) override { return this->Log(5, {a, b}); }
  MoaError ZAMU_CALL Slot6(W a, W b) override { return this->Log(6, {a, b}); }
  MoaError ZAMU_CALL Slot7(W a) override { return this->Log(7, {a}); }
  MoaError ZAMU_CALL Slot8(W a, W b) override { return this->Log(8, {a, b}); }
  MoaError ZAMU_CALL Slot9(W a, W b) override { return this->Log(9, {a, b}); }
  MoaError ZAMU_CALL Slot10() override { return this->Log(10, {}); }
  MoaError ZAMU_CALL Slot11() override { return this->Log(11, {}); }
  MoaError ZAMU_CALL Slot12(W a) override { return this->Log(12, {a}); }
};

// `{a}` is a list of one word, even when that word is 0: Slot3(0) logs {0}, which stays distinct
// from the empty list of a slot without arguments.
template <typename Logger>
class RecordingServiceF : public Logger {
 public:
  using Logger::Logger;
  MoaError ZAMU_CALL Slot3(W a) override { return this->Log(3, {a}); }
  MoaError ZAMU_CALL Slot4(W a) override { return this->Log(4, {a}); }
  MoaError ZAMU_CALL Slot5(W a) override { return this->Log(5, {a}); }
  MoaError ZAMU_CALL Slot6(W a) override { return this->Log(6, {a}); }
};

// The longest table, slots 3 to 24, with one to six words each. A word left out of a braced list
// still compiles, so when a signature changes, compare the list with the parameters as well.
template <typename Logger>
class RecordingServiceG : public Logger {
 public:
  using Logger::Logger;
  MoaError ZAMU_CALL Slot3(W a, W b, W c, W d, W e) override {
    return this->Log(3, {a, b, c, d, e});
  }
  MoaError ZAMU_CALL Slot4(W a, W b) override { return this->Log(4, {a, b}); }
  MoaError ZAMU_CALL Slot5(W a, W b, W c) override { return this->Log(5, {a, b, c}); }
  MoaError ZAMU_CALL Slot6(W a, W b, W c, W d) override { return this->Log(6, {a, b, c, d}); }
  MoaError ZAMU_CALL Slot7(W a, W b, W c, W d) override { return this->Log(7, {a, b, c, d}); }
  MoaError ZAMU_CALL Slot8(W a, W b, W c, W d) override { return this->Log(8, {a, b, c, d}); }
  MoaError ZAMU_CALL Slot9(W a, W b, W c, W d) override { return this->Log(9, {a, b, c, d}); }
  MoaError ZAMU_CALL Slot10(W a, W b, W c) override { return this->Log(10, {a, b, c}); }
  MoaError ZAMU_CALL Slot11(W a, W b, W c) override { return this->Log(11, {a, b, c}); }
  MoaError ZAMU_CALL Slot12(W a, W b) override { return this->Log(12, {a, b}); }
  MoaError ZAMU_CALL Slot13(W a, W b) override { return this->Log(13, {a, b}); }
  MoaError ZAMU_CALL Slot14(W a, W b) override { return this->Log(14, {a, b}); }
  MoaError ZAMU_CALL Slot15(W a, W b) override { return this->Log(15, {a, b}); }
  MoaError ZAMU_CALL Slot16(W a, W b) override { return this->Log(16, {a, b}); }
  // The words are logged in argument order: Slot17(1, 2, 3, 4, 5, 6) gives number 17 with {1, 2,
  // 3, 4, 5, 6}.
  MoaError ZAMU_CALL Slot17(W a, W b, W c, W d, W e, W f) override {
    return this->Log(17, {a, b, c, d, e, f});
  }
  MoaError ZAMU_CALL Slot18(W a, W b) override { return this->Log(18, {a, b}); }
  MoaError ZAMU_CALL Slot19(W a) override { return this->Log(19, {a}); }
  MoaError ZAMU_CALL Slot20(W a, W b, W c) override { return this->Log(20, {a, b, c}); }
  MoaError ZAMU_CALL Slot21(W a, W b, W c) override { return this->Log(21, {a, b, c}); }
  MoaError ZAMU_CALL Slot22(W a) override { return this->Log(22, {a}); }
  MoaError ZAMU_CALL Slot23(W a, W b) override { return this->Log(23, {a, b}); }
  MoaError ZAMU_CALL Slot24(W a, W b) override { return this->Log(24, {a, b}); }
};

}  // namespace stage
}  // namespace zamu

#endif  // ZAMU_STAGE_SLOT_RECORDERS_H_
