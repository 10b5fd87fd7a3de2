// Recording fakes of the host services behind the adapter: each slot logs its number and its
// arguments as words, and answers the fake's result.
#ifndef ZAMU_TESTS_HOST_FAKE_SERVICES_H_
#define ZAMU_TESTS_HOST_FAKE_SERVICES_H_

#include "tests/host/fake_host.h"

namespace zamu {
namespace testing_host {

using W = MoaWord;

class FakeValueServices : public Fake<HostValueServices> {
 public:
  using Fake::Fake;
  MoaError ZAMU_CALL StringToSymbol(const char* text, HostSymbol* out) override {
    return Record(3, {Word(text), Word(out)});
  }
  MoaError ZAMU_CALL Reserved4() override { return Record(4, {}); }
  MoaError ZAMU_CALL ValueType(const HostValue* value, int32_t* out) override {
    return Record(5, {Word(value), Word(out)});
  }
  MoaError ZAMU_CALL ValueAddRef(const HostValue* value) override {
    return Record(6, {Word(value)});
  }
  MoaError ZAMU_CALL ValueRelease(HostValue* value) override { return Record(7, {Word(value)}); }
  MoaError ZAMU_CALL Reserved8() override { return Record(8, {}); }
  MoaError ZAMU_CALL ValueToSymbol(const HostValue* value, HostSymbol* out) override {
    return Record(9, {Word(value), Word(out)});
  }
  MoaError ZAMU_CALL Reserved10() override { return Record(10, {}); }
  MoaError ZAMU_CALL ValueStringLength(const HostValue* value, int32_t* out) override {
    return Record(11, {Word(value), Word(out)});
  }
  MoaError ZAMU_CALL Reserved12() override { return Record(12, {}); }
  MoaError ZAMU_CALL ValueStringPtr(const HostValue* value, const char** out) override {
    return Record(13, {Word(value), Word(out)});
  }
  MoaError ZAMU_CALL ValueReleaseStringPtr(const HostValue* value) override {
    return Record(14, {Word(value)});
  }
  MoaError ZAMU_CALL Reserved15() override { return Record(15, {}); }
  MoaError ZAMU_CALL Reserved16() override { return Record(16, {}); }
  MoaError ZAMU_CALL IntegerToValue(int32_t number, HostValue* out) override {
    return Record(17, {static_cast<uint64_t>(static_cast<uint32_t>(number)), Word(out)});
  }
  MoaError ZAMU_CALL SymbolToValue(HostSymbol symbol, HostValue* out) override {
    return Record(18, {symbol, Word(out)});
  }
  MoaError ZAMU_CALL FloatToValue(double number, HostValue* out) override {
    return Record(19, {Bits(number), Word(out)});
  }
  MoaError ZAMU_CALL StringToValue(const char* text, HostValue* out) override {
    return Record(20, {Word(text), Word(out)});
  }
};

class FakeListServices : public Fake<HostListServices> {
 public:
  using Fake::Fake;
  MoaError ZAMU_CALL NewListValue(HostValue* out) override { return Record(3, {Word(out)}); }
  MoaError ZAMU_CALL AppendValueToList(HostValue* list, const HostValue* element) override {
    return Record(4, {Word(list), Word(element)});
  }
  MoaError ZAMU_CALL Reserved5() override { return Record(5, {}); }
  MoaError ZAMU_CALL Reserved6() override { return Record(6, {}); }
  MoaError ZAMU_CALL Reserved7() override { return Record(7, {}); }
  MoaError ZAMU_CALL NewPropListValue(HostValue* out) override { return Record(8, {Word(out)}); }
  MoaError ZAMU_CALL AppendValueToPropList(HostValue* list, const HostValue* property,
                                           const HostValue* value) override {
    return Record(9, {Word(list), Word(property), Word(value)});
  }
};

class FakeCallServices : public Fake<HostCallServices> {
 public:
  using Fake::Fake;
  MoaError ZAMU_CALL Reserved3() override { return Record(3, {}); }
  MoaError ZAMU_CALL Reserved4() override { return Record(4, {}); }
  MoaError ZAMU_CALL CallScriptHandler(HostSymbol handler, int32_t argCount, HostValue* args,
                                       HostValue* result) override {
    return Record(5, {handler, static_cast<uint64_t>(static_cast<uint32_t>(argCount)), Word(args),
                      Word(result)});
  }
};

class FakeXValueServices : public Fake<HostXValueServices> {
 public:
  using Fake::Fake;
  MoaError ZAMU_CALL Reserved3() override { return Record(3, {}); }
  MoaError ZAMU_CALL XValueToValue(IMoaMmXValue* xvalue, HostValue* out) override {
    return Record(4, {Word(xvalue), Word(out)});
  }
};

class FakeServiceA : public Fake<HostServiceA> {
 public:
  using Fake::Fake;
  MoaError ZAMU_CALL Slot3(W a, W b) override { return Record(3, {a, b}); }
  MoaError ZAMU_CALL Slot4() override { return Record(4, {}); }
  MoaError ZAMU_CALL Slot5(W a, W b, W c, W d, W e, W f) override {
    return Record(5, {a, b, c, d, e, f});
  }
  MoaError ZAMU_CALL Slot6(W a) override { return Record(6, {a}); }
  MoaError ZAMU_CALL Slot7(W a) override { return Record(7, {a}); }
  MoaError ZAMU_CALL Slot8(W a, W b, W c) override { return Record(8, {a, b, c}); }
  MoaError ZAMU_CALL Slot9(W a, W b, W c) override { return Record(9, {a, b, c}); }
};

class FakeServiceB : public Fake<HostServiceB> {
 public:
  using Fake::Fake;
  MoaError ZAMU_CALL Slot3(W a, W b) override { return Record(3, {a, b}); }
  MoaError ZAMU_CALL Slot4(W a, W b) override { return Record(4, {a, b}); }
  MoaError ZAMU_CALL Slot5(W a, W b) override { return Record(5, {a, b}); }
  MoaError ZAMU_CALL Slot6(W a, W b) override { return Record(6, {a, b}); }
};

class FakeServiceC : public Fake<HostServiceC> {
 public:
  using Fake::Fake;
  MoaError ZAMU_CALL Slot3() override { return Record(3, {}); }
  MoaError ZAMU_CALL Slot4(W a, W b) override { return Record(4, {a, b}); }
  MoaError ZAMU_CALL Slot5(W a, W b) override { return Record(5, {a, b}); }
  MoaError ZAMU_CALL Slot6(W a, W b) override { return Record(6, {a, b}); }
  MoaError ZAMU_CALL Slot7(W a, W b) override { return Record(7, {a, b}); }
  MoaError ZAMU_CALL Slot8(W a, W b) override { return Record(8, {a, b}); }
  MoaError ZAMU_CALL Slot9(W a, W b) override { return Record(9, {a, b}); }
  MoaError ZAMU_CALL Slot10(W a, W b) override { return Record(10, {a, b}); }
};

class FakeServiceD : public Fake<HostServiceD> {
 public:
  using Fake::Fake;
  MoaError ZAMU_CALL Slot3(W a, W b) override { return Record(3, {a, b}); }
  MoaError ZAMU_CALL Slot4(W a, W b) override { return Record(4, {a, b}); }
};

class FakeServiceE : public Fake<HostServiceE> {
 public:
  using Fake::Fake;
  MoaError ZAMU_CALL Slot3(W a, W b) override { return Record(3, {a, b}); }
  MoaError ZAMU_CALL Slot4(W a, W b) override { return Record(4, {a, b}); }
  MoaError ZAMU_CALL Slot5(W a, W b) override { return Record(5, {a, b}); }
  MoaError ZAMU_CALL Slot6(W a, W b) override { return Record(6, {a, b}); }
  MoaError ZAMU_CALL Slot7(W a) override { return Record(7, {a}); }
  MoaError ZAMU_CALL Slot8(W a, W b) override { return Record(8, {a, b}); }
  MoaError ZAMU_CALL Slot9(W a, W b) override { return Record(9, {a, b}); }
  MoaError ZAMU_CALL Slot10() override { return Record(10, {}); }
  MoaError ZAMU_CALL Slot11() override { return Record(11, {}); }
  MoaError ZAMU_CALL Slot12(W a) override { return Record(12, {a}); }
};

class FakeServiceF : public Fake<HostServiceF> {
 public:
  using Fake::Fake;
  MoaError ZAMU_CALL Slot3(W a) override { return Record(3, {a}); }
  MoaError ZAMU_CALL Slot4(W a) override { return Record(4, {a}); }
  MoaError ZAMU_CALL Slot5(W a) override { return Record(5, {a}); }
  MoaError ZAMU_CALL Slot6(W a) override { return Record(6, {a}); }
};

class FakeServiceG : public Fake<HostServiceG> {
 public:
  using Fake::Fake;
  MoaError ZAMU_CALL Slot3(W a, W b, W c, W d, W e) override { return Record(3, {a, b, c, d, e}); }
  MoaError ZAMU_CALL Slot4(W a, W b) override { return Record(4, {a, b}); }
  MoaError ZAMU_CALL Slot5(W a, W b, W c) override { return Record(5, {a, b, c}); }
  MoaError ZAMU_CALL Slot6(W a, W b, W c, W d) override { return Record(6, {a, b, c, d}); }
  MoaError ZAMU_CALL Slot7(W a, W b, W c, W d) override { return Record(7, {a, b, c, d}); }
  MoaError ZAMU_CALL Slot8(W a, W b, W c, W d) override { return Record(8, {a, b, c, d}); }
  MoaError ZAMU_CALL Slot9(W a, W b, W c, W d) override { return Record(9, {a, b, c, d}); }
  MoaError ZAMU_CALL Slot10(W a, W b, W c) override { return Record(10, {a, b, c}); }
  MoaError ZAMU_CALL Slot11(W a, W b, W c) override { return Record(11, {a, b, c}); }
  MoaError ZAMU_CALL Slot12(W a, W b) override { return Record(12, {a, b}); }
  MoaError ZAMU_CALL Slot13(W a, W b) override { return Record(13, {a, b}); }
  MoaError ZAMU_CALL Slot14(W a, W b) override { return Record(14, {a, b}); }
  MoaError ZAMU_CALL Slot15(W a, W b) override { return Record(15, {a, b}); }
  MoaError ZAMU_CALL Slot16(W a, W b) override { return Record(16, {a, b}); }
  MoaError ZAMU_CALL Slot17(W a, W b, W c, W d, W e, W f) override {
    return Record(17, {a, b, c, d, e, f});
  }
  MoaError ZAMU_CALL Slot18(W a, W b) override { return Record(18, {a, b}); }
  MoaError ZAMU_CALL Slot19(W a) override { return Record(19, {a}); }
  MoaError ZAMU_CALL Slot20(W a, W b, W c) override { return Record(20, {a, b, c}); }
  MoaError ZAMU_CALL Slot21(W a, W b, W c) override { return Record(21, {a, b, c}); }
  MoaError ZAMU_CALL Slot22(W a) override { return Record(22, {a}); }
  MoaError ZAMU_CALL Slot23(W a, W b) override { return Record(23, {a, b}); }
  MoaError ZAMU_CALL Slot24(W a, W b) override { return Record(24, {a, b}); }
};

// The whole host as the adapter sees it: a callback offering every service, an allocator, and
// an outside object offering service F.
struct FakeHost {
  CallLog log;
  FakeCallback callback{"callback", &log};
  FakeAllocator allocator{"allocator", &log};
  FakeServiceSource<IMoaUnknown> object{"object", &log};
  FakeValueServices value{"values", &log};
  FakeListServices list{"lists", &log};
  FakeCallServices call{"calls", &log};
  FakeXValueServices xvalue{"xvalues", &log};
  FakeServiceA a{"A", &log};
  FakeServiceB b{"B", &log};
  FakeServiceC c{"C", &log};
  FakeServiceD d{"D", &log};
  FakeServiceE e{"E", &log};
  FakeServiceF f{"F", &log};
  FakeServiceG g{"G", &log};

  FakeHost();
  // Every service, F included, in one list.
  std::vector<Recorder*> Services();
};

}  // namespace testing_host
}  // namespace zamu

#endif  // ZAMU_TESTS_HOST_FAKE_SERVICES_H_
