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
  MoaError StringToSymbol(const char* text, HostSymbol* out) override {
    return Record(3, {Word(text), Word(out)});
  }
  MoaError Reserved4() override { return Record(4, {}); }
  MoaError ValueType(const HostValue* value, int32_t* out) override {
    return Record(5, {Word(value), Word(out)});
  }
  MoaError ValueAddRef(const HostValue* value) override { return Record(6, {Word(value)}); }
  MoaError ValueRelease(HostValue* value) override { return Record(7, {Word(value)}); }
  MoaError Reserved8() override { return Record(8, {}); }
  MoaError ValueToSymbol(const HostValue* value, HostSymbol* out) override {
    return Record(9, {Word(value), Word(out)});
  }
  MoaError Reserved10() override { return Record(10, {}); }
  MoaError ValueStringLength(const HostValue* value, int32_t* out) override {
    return Record(11, {Word(value), Word(out)});
  }
  MoaError Reserved12() override { return Record(12, {}); }
  MoaError ValueStringPtr(const HostValue* value, const char** out) override {
    return Record(13, {Word(value), Word(out)});
  }
  MoaError ValueReleaseStringPtr(const HostValue* value) override {
    return Record(14, {Word(value)});
  }
  MoaError Reserved15() override { return Record(15, {}); }
  MoaError Reserved16() override { return Record(16, {}); }
  MoaError IntegerToValue(int32_t number, HostValue* out) override {
    return Record(17, {static_cast<uint64_t>(static_cast<uint32_t>(number)), Word(out)});
  }
  MoaError SymbolToValue(HostSymbol symbol, HostValue* out) override {
    return Record(18, {symbol, Word(out)});
  }
  MoaError FloatToValue(double number, HostValue* out) override {
    return Record(19, {Bits(number), Word(out)});
  }
  MoaError StringToValue(const char* text, HostValue* out) override {
    return Record(20, {Word(text), Word(out)});
  }
};

class FakeListServices : public Fake<HostListServices> {
 public:
  using Fake::Fake;
  MoaError NewListValue(HostValue* out) override { return Record(3, {Word(out)}); }
  MoaError AppendValueToList(HostValue* list, const HostValue* element) override {
    return Record(4, {Word(list), Word(element)});
  }
  MoaError Reserved5() override { return Record(5, {}); }
  MoaError Reserved6() override { return Record(6, {}); }
  MoaError Reserved7() override { return Record(7, {}); }
  MoaError NewPropListValue(HostValue* out) override { return Record(8, {Word(out)}); }
  MoaError AppendValueToPropList(HostValue* list, const HostValue* property,
                                 const HostValue* value) override {
    return Record(9, {Word(list), Word(property), Word(value)});
  }
};

class FakeCallServices : public Fake<HostCallServices> {
 public:
  using Fake::Fake;
  MoaError Reserved3() override { return Record(3, {}); }
  MoaError Reserved4() override { return Record(4, {}); }
  MoaError CallScriptHandler(HostSymbol handler, int32_t argCount, HostValue* args,
                             HostValue* result) override {
    return Record(5, {handler, static_cast<uint64_t>(static_cast<uint32_t>(argCount)), Word(args),
                      Word(result)});
  }
};

class FakeXValueServices : public Fake<HostXValueServices> {
 public:
  using Fake::Fake;
  MoaError Reserved3() override { return Record(3, {}); }
  MoaError XValueToValue(IMoaMmXValue* xvalue, HostValue* out) override {
    return Record(4, {Word(xvalue), Word(out)});
  }
};

class FakeServiceA : public Fake<HostServiceA> {
 public:
  using Fake::Fake;
  MoaError Slot3(W a, W b) override { return Record(3, {a, b}); }
  MoaError Slot4() override { return Record(4, {}); }
  MoaError Slot5(W a, W b, W c, W d, W e, W f) override { return Record(5, {a, b, c, d, e, f}); }
  MoaError Slot6(W a) override { return Record(6, {a}); }
  MoaError Slot7(W a) override { return Record(7, {a}); }
  MoaError Slot8(W a, W b, W c) override { return Record(8, {a, b, c}); }
  MoaError Slot9(W a, W b, W c) override { return Record(9, {a, b, c}); }
};

class FakeServiceB : public Fake<HostServiceB> {
 public:
  using Fake::Fake;
  MoaError Slot3(W a, W b) override { return Record(3, {a, b}); }
  MoaError Slot4(W a, W b) override { return Record(4, {a, b}); }
  MoaError Slot5(W a, W b) override { return Record(5, {a, b}); }
  MoaError Slot6(W a, W b) override { return Record(6, {a, b}); }
};

class FakeServiceC : public Fake<HostServiceC> {
 public:
  using Fake::Fake;
  MoaError Slot3() override { return Record(3, {}); }
  MoaError Slot4(W a, W b) override { return Record(4, {a, b}); }
  MoaError Slot5(W a, W b) override { return Record(5, {a, b}); }
  MoaError Slot6(W a, W b) override { return Record(6, {a, b}); }
  MoaError Slot7(W a, W b) override { return Record(7, {a, b}); }
  MoaError Slot8(W a, W b) override { return Record(8, {a, b}); }
  MoaError Slot9(W a, W b) override { return Record(9, {a, b}); }
  MoaError Slot10(W a, W b) override { return Record(10, {a, b}); }
};

class FakeServiceD : public Fake<HostServiceD> {
 public:
  using Fake::Fake;
  MoaError Slot3(W a, W b) override { return Record(3, {a, b}); }
  MoaError Slot4(W a, W b) override { return Record(4, {a, b}); }
};

class FakeServiceE : public Fake<HostServiceE> {
 public:
  using Fake::Fake;
  MoaError Slot3(W a, W b) override { return Record(3, {a, b}); }
  MoaError Slot4(W a, W b) override { return Record(4, {a, b}); }
  MoaError Slot5(W a, W b) override { return Record(5, {a, b}); }
  MoaError Slot6(W a, W b) override { return Record(6, {a, b}); }
  MoaError Slot7(W a) override { return Record(7, {a}); }
  MoaError Slot8(W a, W b) override { return Record(8, {a, b}); }
  MoaError Slot9(W a, W b) override { return Record(9, {a, b}); }
  MoaError Slot10() override { return Record(10, {}); }
  MoaError Slot11() override { return Record(11, {}); }
  MoaError Slot12(W a) override { return Record(12, {a}); }
};

class FakeServiceF : public Fake<HostServiceF> {
 public:
  using Fake::Fake;
  MoaError Slot3(W a) override { return Record(3, {a}); }
  MoaError Slot4(W a) override { return Record(4, {a}); }
  MoaError Slot5(W a) override { return Record(5, {a}); }
  MoaError Slot6(W a) override { return Record(6, {a}); }
};

class FakeServiceG : public Fake<HostServiceG> {
 public:
  using Fake::Fake;
  MoaError Slot3(W a, W b, W c, W d, W e) override { return Record(3, {a, b, c, d, e}); }
  MoaError Slot4(W a, W b) override { return Record(4, {a, b}); }
  MoaError Slot5(W a, W b, W c) override { return Record(5, {a, b, c}); }
  MoaError Slot6(W a, W b, W c, W d) override { return Record(6, {a, b, c, d}); }
  MoaError Slot7(W a, W b, W c, W d) override { return Record(7, {a, b, c, d}); }
  MoaError Slot8(W a, W b, W c, W d) override { return Record(8, {a, b, c, d}); }
  MoaError Slot9(W a, W b, W c, W d) override { return Record(9, {a, b, c, d}); }
  MoaError Slot10(W a, W b, W c) override { return Record(10, {a, b, c}); }
  MoaError Slot11(W a, W b, W c) override { return Record(11, {a, b, c}); }
  MoaError Slot12(W a, W b) override { return Record(12, {a, b}); }
  MoaError Slot13(W a, W b) override { return Record(13, {a, b}); }
  MoaError Slot14(W a, W b) override { return Record(14, {a, b}); }
  MoaError Slot15(W a, W b) override { return Record(15, {a, b}); }
  MoaError Slot16(W a, W b) override { return Record(16, {a, b}); }
  MoaError Slot17(W a, W b, W c, W d, W e, W f) override { return Record(17, {a, b, c, d, e, f}); }
  MoaError Slot18(W a, W b) override { return Record(18, {a, b}); }
  MoaError Slot19(W a) override { return Record(19, {a}); }
  MoaError Slot20(W a, W b, W c) override { return Record(20, {a, b, c}); }
  MoaError Slot21(W a, W b, W c) override { return Record(21, {a, b, c}); }
  MoaError Slot22(W a) override { return Record(22, {a}); }
  MoaError Slot23(W a, W b) override { return Record(23, {a, b}); }
  MoaError Slot24(W a, W b) override { return Record(24, {a, b}); }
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
