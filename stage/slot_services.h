// Services A to G: nothing in the module calls them on purpose, so every slot just records the
// call and answers 0.
#ifndef ZAMU_STAGE_SLOT_SERVICES_H_
#define ZAMU_STAGE_SLOT_SERVICES_H_

#include <initializer_list>
#include <vector>

#include "host/moa_interfaces.h"
#include "stage/host_piece.h"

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

using W = MoaWord;

class ServiceA final : public HostPiece<HostServiceA> {
 public:
  ServiceA(SlotLog* log, FaultLog* faults) : HostPiece("HostServiceA", faults), log_(log) {}
  MoaError ZAMU_CALL Slot3(W a, W b) override { return Log(3, {a, b}); }
  MoaError ZAMU_CALL Slot4() override { return Log(4, {}); }
  MoaError ZAMU_CALL Slot5(W a, W b, W c, W d, W e, W f) override {
    return Log(5, {a, b, c, d, e, f});
  }
  MoaError ZAMU_CALL Slot6(W a) override { return Log(6, {a}); }
  MoaError ZAMU_CALL Slot7(W a) override { return Log(7, {a}); }
  MoaError ZAMU_CALL Slot8(W a, W b, W c) override { return Log(8, {a, b, c}); }
  MoaError ZAMU_CALL Slot9(W a, W b, W c) override { return Log(9, {a, b, c}); }

 private:
  MoaError Log(int slot, std::initializer_list<W> words) {
    Guard();
    return log_->Record('A', slot, words);
  }
  SlotLog* log_;
};

class ServiceB final : public HostPiece<HostServiceB> {
 public:
  ServiceB(SlotLog* log, FaultLog* faults) : HostPiece("HostServiceB", faults), log_(log) {}
  MoaError ZAMU_CALL Slot3(W a, W b) override { return Log(3, {a, b}); }
  MoaError ZAMU_CALL Slot4(W a, W b) override { return Log(4, {a, b}); }
  MoaError ZAMU_CALL Slot5(W a, W b) override { return Log(5, {a, b}); }
  MoaError ZAMU_CALL Slot6(W a, W b) override { return Log(6, {a, b}); }

 private:
  MoaError Log(int slot, std::initializer_list<W> words) {
    Guard();
    return log_->Record('B', slot, words);
  }
  SlotLog* log_;
};

class ServiceC final : public HostPiece<HostServiceC> {
 public:
  ServiceC(SlotLog* log, FaultLog* faults) : HostPiece("HostServiceC", faults), log_(log) {}
  MoaError ZAMU_CALL Slot3() override { return Log(3, {}); }
  MoaError ZAMU_CALL Slot4(W a, W b) override { return Log(4, {a, b}); }
  MoaError ZAMU_CALL Slot5(W a, W b) override { return Log(5, {a, b}); }
  MoaError ZAMU_CALL Slot6(W a, W b) override { return Log(6, {a, b}); }
  MoaError ZAMU_CALL Slot7(W a, W b) override { return Log(7, {a, b}); }
  MoaError ZAMU_CALL Slot8(W a, W b) override { return Log(8, {a, b}); }
  MoaError ZAMU_CALL Slot9(W a, W b) override { return Log(9, {a, b}); }
  MoaError ZAMU_CALL Slot10(W a, W b) override { return Log(10, {a, b}); }

 private:
  MoaError Log(int slot, std::initializer_list<W> words) {
    Guard();
    return log_->Record('C', slot, words);
  }
  SlotLog* log_;
};

class ServiceD final : public HostPiece<HostServiceD> {
 public:
  ServiceD(SlotLog* log, FaultLog* faults) : HostPiece("HostServiceD", faults), log_(log) {}
  MoaError ZAMU_CALL Slot3(W a, W b) override { return Log(3, {a, b}); }
  MoaError ZAMU_CALL Slot4(W a, W b) override { return Log(4, {a, b}); }

 private:
  MoaError Log(int slot, std::initializer_list<W> words) {
    Guard();
    return log_->Record('D', slot, words);
  }
  SlotLog* log_;
};

class ServiceE final : public HostPiece<HostServiceE> {
 public:
  ServiceE(SlotLog* log, FaultLog* faults) : HostPiece("HostServiceE", faults), log_(log) {}
  MoaError ZAMU_CALL Slot3(W a, W b) override { return Log(3, {a, b}); }
  MoaError ZAMU_CALL Slot4(W a, W b) override { return Log(4, {a, b}); }
  MoaError ZAMU_CALL Slot5(W a, W b) override { return Log(5, {a, b}); }
  MoaError ZAMU_CALL Slot6(W a, W b) override { return Log(6, {a, b}); }
  MoaError ZAMU_CALL Slot7(W a) override { return Log(7, {a}); }
  MoaError ZAMU_CALL Slot8(W a, W b) override { return Log(8, {a, b}); }
  MoaError ZAMU_CALL Slot9(W a, W b) override { return Log(9, {a, b}); }
  MoaError ZAMU_CALL Slot10() override { return Log(10, {}); }
  MoaError ZAMU_CALL Slot11() override { return Log(11, {}); }
  MoaError ZAMU_CALL Slot12(W a) override { return Log(12, {a}); }

 private:
  MoaError Log(int slot, std::initializer_list<W> words) {
    Guard();
    return log_->Record('E', slot, words);
  }
  SlotLog* log_;
};

class ServiceF final : public HostPiece<HostServiceF> {
 public:
  ServiceF(SlotLog* log, FaultLog* faults) : HostPiece("HostServiceF", faults), log_(log) {}
  MoaError ZAMU_CALL Slot3(W a) override { return Log(3, {a}); }
  MoaError ZAMU_CALL Slot4(W a) override { return Log(4, {a}); }
  MoaError ZAMU_CALL Slot5(W a) override { return Log(5, {a}); }
  MoaError ZAMU_CALL Slot6(W a) override { return Log(6, {a}); }

 private:
  MoaError Log(int slot, std::initializer_list<W> words) {
    Guard();
    return log_->Record('F', slot, words);
  }
  SlotLog* log_;
};

class ServiceG final : public HostPiece<HostServiceG> {
 public:
  ServiceG(SlotLog* log, FaultLog* faults) : HostPiece("HostServiceG", faults), log_(log) {}
  MoaError ZAMU_CALL Slot3(W a, W b, W c, W d, W e) override { return Log(3, {a, b, c, d, e}); }
  MoaError ZAMU_CALL Slot4(W a, W b) override { return Log(4, {a, b}); }
  MoaError ZAMU_CALL Slot5(W a, W b, W c) override { return Log(5, {a, b, c}); }
  MoaError ZAMU_CALL Slot6(W a, W b, W c, W d) override { return Log(6, {a, b, c, d}); }
  MoaError ZAMU_CALL Slot7(W a, W b, W c, W d) override { return Log(7, {a, b, c, d}); }
  MoaError ZAMU_CALL Slot8(W a, W b, W c, W d) override { return Log(8, {a, b, c, d}); }
  MoaError ZAMU_CALL Slot9(W a, W b, W c, W d) override { return Log(9, {a, b, c, d}); }
  MoaError ZAMU_CALL Slot10(W a, W b, W c) override { return Log(10, {a, b, c}); }
  MoaError ZAMU_CALL Slot11(W a, W b, W c) override { return Log(11, {a, b, c}); }
  MoaError ZAMU_CALL Slot12(W a, W b) override { return Log(12, {a, b}); }
  MoaError ZAMU_CALL Slot13(W a, W b) override { return Log(13, {a, b}); }
  MoaError ZAMU_CALL Slot14(W a, W b) override { return Log(14, {a, b}); }
  MoaError ZAMU_CALL Slot15(W a, W b) override { return Log(15, {a, b}); }
  MoaError ZAMU_CALL Slot16(W a, W b) override { return Log(16, {a, b}); }
  MoaError ZAMU_CALL Slot17(W a, W b, W c, W d, W e, W f) override {
    return Log(17, {a, b, c, d, e, f});
  }
  MoaError ZAMU_CALL Slot18(W a, W b) override { return Log(18, {a, b}); }
  MoaError ZAMU_CALL Slot19(W a) override { return Log(19, {a}); }
  MoaError ZAMU_CALL Slot20(W a, W b, W c) override { return Log(20, {a, b, c}); }
  MoaError ZAMU_CALL Slot21(W a, W b, W c) override { return Log(21, {a, b, c}); }
  MoaError ZAMU_CALL Slot22(W a) override { return Log(22, {a}); }
  MoaError ZAMU_CALL Slot23(W a, W b) override { return Log(23, {a, b}); }
  MoaError ZAMU_CALL Slot24(W a, W b) override { return Log(24, {a, b}); }

 private:
  MoaError Log(int slot, std::initializer_list<W> words) {
    Guard();
    return log_->Record('G', slot, words);
  }
  SlotLog* log_;
};

}  // namespace stage
}  // namespace zamu

#endif  // ZAMU_STAGE_SLOT_SERVICES_H_
