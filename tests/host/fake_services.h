// Recording fakes of the host services behind the adapter: each slot logs its number and its
// arguments as words, and answers the fake's result.
#ifndef ZAMU_TESTS_HOST_FAKE_SERVICES_H_
#define ZAMU_TESTS_HOST_FAKE_SERVICES_H_

#include <initializer_list>

#include "stage/slot_recorders.h"
#include "tests/host/fake_host.h"

namespace zamu {
namespace testing_host {

using W = MoaWord;

// Slot numbers are written out as literals, while an override's place in the table comes from the
// interface, whatever the order here. Pointers are logged as addresses, so a test checks which
// object was passed and not what it holds. Out parameters are never written: after an answer of 0
// the caller's variable still has its old value.
class FakeValueServices : public Fake<HostValueServices> {
 public:
  using Fake::Fake;
  MoaError ZAMU_CALL StringToSymbol(const char* text, HostSymbol* out) override {
    return Record(3, {Word(text), Word(out)});
  }
  MoaError ZAMU_CALL Reserved4() override { return Record(4, {}); }
  MoaError ZAMU_CALL ValueType(const HostValue* value, int32_t* out) override {
    // The type isn't filled in, so a caller that goes on to use it reads what it put there itself.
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
    // The cast through uint32_t stops sign extension: -2 is logged as 0xFFFFFFFE, where a direct
    // cast to 64 bits would give 0xFFFFFFFFFFFFFFFE.
    return Record(17, {static_cast<uint64_t>(static_cast<uint32_t>(number)), Word(out)});
  }
  MoaError ZAMU_CALL SymbolToValue(HostSymbol symbol, HostValue* out) override {
    // The symbol is logged by value, unlike the pointer beside it.
    return Record(18, {symbol, Word(out)});
  }
  MoaError ZAMU_CALL FloatToValue(double number, HostValue* out) override {
    // The bits are logged instead of the number because equality of doubles is too loose and too
    // strict at once: 0.0 equals -0.0, and a NaN doesn't equal itself.
    return Record(19, {Bits(number), Word(out)});
  }
  MoaError ZAMU_CALL StringToValue(const char* text, HostValue* out) override {
    return Record(20, {Word(text), Word(out)});
  }
};

// Nothing is built or appended here. Both append slots log the list first, so the order of the
// words tells the list from what is added to it.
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
    // The array is logged as a count and the address of its first element; the elements are never
    // read, so a wrong count does no harm in the fake and shows up only in the log.
    return Record(5, {handler, static_cast<uint64_t>(static_cast<uint32_t>(argCount)), Word(args),
                      Word(result)});
  }
};

class FakeXValueServices : public Fake<HostXValueServices> {
 public:
  using Fake::Fake;
  MoaError ZAMU_CALL Reserved3() override { return Record(3, {}); }
  MoaError ZAMU_CALL XValueToValue(IMoaMmXValue* xvalue, HostValue* out) override {
    // The xvalue is never dereferenced, so a test may pass a pointer that has no real object
    // behind it.
    return Record(4, {Word(xvalue), Word(out)});
  }
};

// Logs a slot of services A to G into the call log; the slots themselves are the stand-in's
// (stage/slot_recorders.h), so that they are written once.
template <typename Interface>
class FakeSlots : public Fake<Interface> {
 public:
  using Fake<Interface>::Fake;

 protected:
  // Brings a slot's words into the same form as the hand-written fakes use, with an empty detail,
  // and returns the result set on this fake.
  MoaError Log(int slot, std::initializer_list<MoaWord> words) {
    return this->Record(slot, Words(words.begin(), words.end()));
  }
};

using FakeServiceA = stage::RecordingServiceA<FakeSlots<HostServiceA>>;
using FakeServiceB = stage::RecordingServiceB<FakeSlots<HostServiceB>>;
using FakeServiceC = stage::RecordingServiceC<FakeSlots<HostServiceC>>;
using FakeServiceD = stage::RecordingServiceD<FakeSlots<HostServiceD>>;
using FakeServiceE = stage::RecordingServiceE<FakeSlots<HostServiceE>>;
using FakeServiceF = stage::RecordingServiceF<FakeSlots<HostServiceF>>;
using FakeServiceG = stage::RecordingServiceG<FakeSlots<HostServiceG>>;

// The whole host as the adapter sees it: a callback offering every service, an allocator, and
// an outside object offering service F.
struct FakeHost {
  // Declared first, so it is built before the fakes that take its address and destroyed after
  // them.
  CallLog log;
  FakeCallback callback{"callback", &log};
  FakeAllocator allocator{"allocator", &log};
  // A source of its own, with its own offers and query mode: changing the mode of the callback
  // leaves this one as it was.
  FakeServiceSource<IMoaUnknown> object{"object", &log};
  // The names given to the services must equal those IdName returns for their ids, since the tests
  // use one string both to find the fake and to check the detail of the query.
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
