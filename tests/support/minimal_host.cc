/*
 * Serves the host's value, list and handler-call interfaces while storing nothing about the values
 * it makes. A caller gets one of three service objects from QueryInterface; they keep their state
 * in the shared MinimalServices, where each call is counted in calls_. A made value is just the
 * next number in nextValue_ together with kTag, and a ValueObserver, if there is one, is told of
 * values made, referenced, released and appended and of handlers called. Whoever needs to know
 * what a value contained has to record it there.
 */
#include "tests/support/minimal_host.h"

#include "host/moa_ids.h"

namespace zamu {
namespace {

constexpr uint32_t kTag = 0x4D494E;  // the second word of every handle handed out

// What the three services share: the IMoaUnknown methods, the call count and the reports to the
// observer. The object is owned by root_, not by reference counts.
template <typename Interface>
class Counted : public Interface {
 public:
  explicit Counted(MinimalServices* root) : root_(root) {}
  MoaError ZAMU_CALL QueryInterface(const MoaID* iid, void** out) override {
    return root_->QueryInterface(iid, out);
  }
  // Returns the number of calls so far, not a reference count. Neither method frees anything; the
  // services live until MinimalServices is destroyed.
  uint32_t ZAMU_CALL AddRef() override { return Count(); }
  uint32_t ZAMU_CALL Release() override { return Count(); }

 protected:
  uint32_t Count() { return static_cast<uint32_t>(++root_->calls_); }
  // With nextValue_ at 4, *out becomes {5, kTag} and OnMade gets 5. The value is written before
  // the observer runs, and handles are not reused after a release.
  MoaError Hand(HostValue* out, const ValueObserver::Made& made) {
    Count();
    *out = HostValue{{++root_->nextValue_, kTag}};
    if (root_->observer_ != nullptr) root_->observer_->OnMade(root_->nextValue_, made);
    return 0;
  }
  // Takes the observer method to call as a member pointer, so AddRef and Release share the checks.
  // A null pointer or a value without kTag is passed over in silence, though the call itself still
  // counts.
  void Observe(void (ValueObserver::*event)(uint32_t), const HostValue* value) {
    const uint32_t handle = value != nullptr ? MinimalServices::HandleOf(*value) : 0;
    if (root_->observer_ != nullptr && handle != 0) (root_->observer_->*event)(handle);
  }
  MinimalServices* root_;
};

class Values final : public Counted<HostValueServices> {
 public:
  using Counted::Counted;
  MoaError ZAMU_CALL StringToSymbol(const char* text, HostSymbol* out) override {
    Count();
    *out = MinimalServices::SymbolFor(text);
    return 0;
  }
  // The comma operator counts the call and then yields 0, the success code. The other methods with
  // nothing to do use the same form.
  MoaError ZAMU_CALL Reserved4() override { return Count(), 0; }
  // Answers the same for any value, since nothing is known about its kind.
  MoaError ZAMU_CALL ValueType(const HostValue*, int32_t* out) override {
    *out = 0;
    return Count(), 0;
  }
  MoaError ZAMU_CALL ValueAddRef(const HostValue* value) override {
    Observe(&ValueObserver::OnAddRef, value);
    return Count(), 0;
  }
  MoaError ZAMU_CALL ValueRelease(HostValue* value) override {
    Observe(&ValueObserver::OnRelease, value);
    return Count(), 0;
  }
  MoaError ZAMU_CALL Reserved8() override { return Count(), 0; }
  MoaError ZAMU_CALL ValueToSymbol(const HostValue*, HostSymbol* out) override {
    *out = 0;
    return Count(), 0;
  }
  MoaError ZAMU_CALL Reserved10() override { return Count(), 0; }
  MoaError ZAMU_CALL ValueStringLength(const HostValue*, int32_t* out) override {
    *out = 0;
    return Count(), 0;
  }
  MoaError ZAMU_CALL Reserved12() override { return Count(), 0; }
  // The text is a literal with static storage, so there is no borrow for ValueReleaseStringPtr to
  // close.
  MoaError ZAMU_CALL ValueStringPtr(const HostValue*, const char** out) override {
    *out = "";
    return Count(), 0;
  }
  MoaError ZAMU_CALL ValueReleaseStringPtr(const HostValue*) override { return Count(), 0; }
  MoaError ZAMU_CALL Reserved15() override { return Count(), 0; }
  MoaError ZAMU_CALL Reserved16() override { return Count(), 0; }
  // The fields of Made after the kind are the integer, the float and the symbol; the ones that do
  // not apply are 0.
  MoaError ZAMU_CALL IntegerToValue(int32_t number, HostValue* out) override {
    return Hand(out, {ValueObserver::Kind::kInteger, number, 0, 0});
  }
  MoaError ZAMU_CALL SymbolToValue(HostSymbol symbol, HostValue* out) override {
    return Hand(out, {ValueObserver::Kind::kSymbol, 0, 0, symbol});
  }
  MoaError ZAMU_CALL FloatToValue(double number, HostValue* out) override {
    return Hand(out, {ValueObserver::Kind::kFloat, 0, number, 0});
  }
  // The text is not passed on: the observer learns that a string was made, not what it says.
  MoaError ZAMU_CALL StringToValue(const char*, HostValue* out) override {
    return Hand(out, {ValueObserver::Kind::kString, 0, 0, 0});
  }
};

class Lists final : public Counted<HostListServices> {
 public:
  using Counted::Counted;
  MoaError ZAMU_CALL NewListValue(HostValue* out) override {
    return Hand(out, {ValueObserver::Kind::kList, 0, 0, 0});
  }
  // Reports the handles and keeps no list. The key is reported as 0, which marks an append to a
  // plain list. With an observer set, both pointers are read and must not be null.
  MoaError ZAMU_CALL AppendValueToList(HostValue* list, const HostValue* value) override {
    if (root_->observer_ != nullptr) {
      root_->observer_->OnAppend(MinimalServices::HandleOf(*list), 0,
                                 MinimalServices::HandleOf(*value));
    }
    return Count(), 0;
  }
  MoaError ZAMU_CALL Reserved5() override { return Count(), 0; }
  MoaError ZAMU_CALL Reserved6() override { return Count(), 0; }
  MoaError ZAMU_CALL Reserved7() override { return Count(), 0; }
  MoaError ZAMU_CALL NewPropListValue(HostValue* out) override {
    return Hand(out, {ValueObserver::Kind::kPropList, 0, 0, 0});
  }
  MoaError ZAMU_CALL AppendValueToPropList(HostValue* list, const HostValue* key,
                                           const HostValue* value) override {
    if (root_->observer_ != nullptr) {
      root_->observer_->OnAppend(MinimalServices::HandleOf(*list), MinimalServices::HandleOf(*key),
                                 MinimalServices::HandleOf(*value));
    }
    return Count(), 0;
  }
};

class Scripts final : public Counted<HostCallServices> {
 public:
  using Counted::Counted;
  MoaError ZAMU_CALL Reserved3() override { return Count(), 0; }
  MoaError ZAMU_CALL Reserved4() override { return Count(), 0; }
  MoaError ZAMU_CALL CallScriptHandler(HostSymbol handler, int32_t count, HostValue* args,
                                       HostValue* result) override {
    Count();
    // Counted apart from calls_, which also goes up, so handler calls can be told from other
    // service calls.
    ++root_->handlerCalls_;
    // The observer sees the caller's own args array, not a copy, and runs before the result is
    // written.
    if (root_->observer_ != nullptr) root_->observer_->OnHandler(handler, count, args);
    *result = kEmptyValue;
    return 0;
  }
};

}  // namespace

// The services are handed this before construction has finished, which works because their
// constructors merely store the pointer. observer may be null; it is not deleted here, so it must
// outlive the calls made through the services.
MinimalServices::MinimalServices(ValueObserver* observer)
    : observer_(observer),
      values_(new Values(this)),
      lists_(new Lists(this)),
      scripts_(new Scripts(this)) {}

// No table is kept: the symbol is computed from the text, so "Cmd" and "CMD" give the same number
// in any MinimalServices, and a test can work out the symbol it expects.
HostSymbol MinimalServices::SymbolFor(const char* text) {
  uint32_t hash = 2166136261u;  // FNV-1a of the text in lower case
  for (; *text != '\0'; ++text) {
    const char c = *text >= 'A' && *text <= 'Z' ? static_cast<char>(*text - 'A' + 'a') : *text;
    // The cast keeps a byte above 0x7F from being sign-extended: 0xC3 enters the hash as 0xC3, not
    // 0xFFFFFFC3.
    hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
  }
  // Setting the lowest bit makes sure that no name gets symbol 0; a hash of 0x10 becomes 0x11.
  return hash | 1u;
}

// 0 stands for a value that was not made here, which Observe relies on to skip it.
uint32_t MinimalServices::HandleOf(const HostValue& value) {
  return value.word[1] == kTag ? value.word[0] : 0;
}

// Cast back to the classes the constructor created, so that the right destructor runs whether or
// not the interfaces declare a virtual one.
MinimalServices::~MinimalServices() {
  delete static_cast<Values*>(values_);
  delete static_cast<Lists*>(lists_);
  delete static_cast<Scripts*>(scripts_);
}

// Knows three ids; any other sets *out to null and returns kErrNoInterface. No reference is added
// for the caller, as the services are not counted. Queries made on a service come here too, so
// each is counted once.
MoaError MinimalServices::QueryInterface(const MoaID* iid, void** out) {
  ++calls_;
  IMoaUnknown* service = nullptr;
  if (SameId(*iid, kIID_HostValueServices)) {
    service = values_;
  } else if (SameId(*iid, kIID_HostListServices)) {
    service = lists_;
  } else if (SameId(*iid, kIID_HostCallServices)) {
    service = scripts_;
  }
  *out = service;
  return service != nullptr ? 0 : kErrNoInterface;
}

}  // namespace zamu
