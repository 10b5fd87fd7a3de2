/*
 * Turns one tracker event into nested host lists and hands them to a script handler. Each delivery
 * fetches three host services afresh, lets an EventBuilder make the list, calls the handler, then
 * releases the values and the services. The builder's key cache lasts for that one event.
 */
#include "bench/direct_delivery.h"

#include "host/moa_ids.h"

namespace zamu {
namespace bench {
namespace {

// Indexes kKeyNames, keys_ and made_, so the order must match the names and kKeyCount must stay
// last.
enum Key { kCmd, kCid, kVev, kId, kX, kY, kDx, kDy, kAccel, kKeyCount };
constexpr const char* kKeyNames[kKeyCount] = {"CMD", "CID", "VEV", "id",   "x",
                                              "y",   "dx",  "dy",  "accel"};

// The caller owes a Release on a non-null result.
template <typename Service>
Service* Query(HostCallback* callback, const MoaID& iid) {
  void* service = nullptr;
  if (callback->QueryInterface(&iid, &service) != 0) return nullptr;
  return static_cast<Service*>(service);
}

// Builds one event list; each key value is made at its first use and released at the end.
class EventBuilder {
 public:
  EventBuilder(HostValueServices* values, HostListServices* lists)
      : values_(values), lists_(lists) {}
  ~EventBuilder() {
    for (int k = 0; k < kKeyCount; ++k) {
      // An event that is not a frame makes just two keys; the other slots hold nothing to release.
      if (made_[k]) values_->ValueRelease(&keys_[k]);
    }
  }

  // Appends key: value and lets go of the value (the list keeps its own reference).
  void Add(HostValue* list, Key key, HostValue value) {
    lists_->AppendValueToPropList(list, &KeyValue(key), &value);
    values_->ValueRelease(&value);
  }
  HostValue Integer(int32_t number) {
    HostValue value = kEmptyValue;
    values_->IntegerToValue(number, &value);
    return value;
  }
  HostValue Float(float number) {
    HostValue value = kEmptyValue;
    values_->FloatToValue(static_cast<double>(number), &value);
    return value;
  }

  // The caller owns the returned list. A frame of 20 blobs takes 3 + 6 * 20 = 123 Add calls but
  // only nine key lookups.
  HostValue Build(int32_t cmd, int32_t cid, const BlobSample* samples, int32_t count) {
    HostValue list = kEmptyValue;
    lists_->NewPropListValue(&list);
    Add(&list, kCmd, Integer(cmd));
    Add(&list, kCid, Integer(cid));
    // Other events end here, before samples is touched, so it may be null for them.
    if (cmd != kCmdFrame) return list;
    HostValue blobs = kEmptyValue;
    lists_->NewListValue(&blobs);
    for (int32_t i = 0; i < count; ++i) {
      const BlobSample& s = samples[i];
      HostValue blob = kEmptyValue;
      lists_->NewPropListValue(&blob);
      Add(&blob, kId, Integer(s.id));
      Add(&blob, kX, Float(s.x));
      Add(&blob, kY, Float(s.y));
      Add(&blob, kDx, Float(s.dx));
      Add(&blob, kDy, Float(s.dy));
      Add(&blob, kAccel, Float(s.accel));
      lists_->AppendValueToList(&blobs, &blob);
      values_->ValueRelease(&blob);
    }
    // Add releases blobs, so it needs no release of its own. With a count of 0 the list goes in
    // empty.
    Add(&list, kVev, blobs);
    return list;
  }

 private:
  HostValueServices* const values_;
  HostListServices* const lists_;
  // The key's symbol value, looked up on its first use in this event.
  const HostValue& KeyValue(Key key) {
    if (!made_[key]) {
      HostSymbol symbol = 0;
      values_->StringToSymbol(kKeyNames[key], &symbol);
      values_->SymbolToValue(symbol, &keys_[key]);
      made_[key] = true;
    }
    return keys_[key];
  }

  HostValue keys_[kKeyCount] = {};
  bool made_[kKeyCount] = {};
};

}  // namespace

DirectDelivery::DirectDelivery(HostCallback* callback, HostValue scriptObject, HostSymbol handler)
    : callback_(callback), scriptObject_(scriptObject), handler_(handler) {}

void DirectDelivery::Deliver(const TrackerEvent& event) {
  const bool frame = event.CMD == kCmdFrame;
  Deliver(event.CMD, event.CID, frame ? event.samples : nullptr, frame ? event.count : 0);
}

void DirectDelivery::Deliver(int32_t cmd, int32_t cid, const BlobSample* samples, int32_t count) {
  auto* values = Query<HostValueServices>(callback_, kIID_HostValueServices);
  auto* lists = Query<HostListServices>(callback_, kIID_HostListServices);
  auto* calls = Query<HostCallServices>(callback_, kIID_HostCallServices);
  // With a service missing the event is dropped, and those obtained are still released below.
  if (values != nullptr && lists != nullptr && calls != nullptr) {
    HostValue args[2] = {scriptObject_, kEmptyValue};
    {
      // The block ends the builder before the call, so its key references are gone by the time the
      // handler runs; the list keeps its own.
      EventBuilder builder(values, lists);
      args[1] = builder.Build(cmd, cid, samples, count);
    }
    HostValue result = kEmptyValue;
    calls->CallScriptHandler(handler_, 2, args, &result);
    // args[0] is borrowed and so is not released here; the list and the result belong to this
    // call.
    values->ValueRelease(&args[1]);
    values->ValueRelease(&result);
  }
  if (calls != nullptr) calls->Release();
  if (lists != nullptr) lists->Release();
  if (values != nullptr) values->Release();
}

}  // namespace bench
}  // namespace zamu
