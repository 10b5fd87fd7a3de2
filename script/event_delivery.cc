#include "script/event_delivery.h"

#include <utility>

#include "host/moa_ids.h"
#include "host/moa_utils.h"
#include "host/query_interface.h"
#include "script/guarded.h"
#include "script/host_text.h"
#include "script/owned_value.h"
#include "tracker/ccr_connector.h"

namespace zamu {

namespace {

void AddInteger(MoaUtils* adapter, HostValue* list, const char* key, int32_t number) {
  OwnedValue value(adapter);
  adapter->IntegerToValue(number, value.out());
  AddPropEntry(adapter, list, key, std::move(value));
}

void AddFloat(MoaUtils* adapter, HostValue* list, const char* key, float number) {
  OwnedValue value(adapter);
  adapter->FloatToValue(static_cast<double>(number), value.out());  // widened exactly
  AddPropEntry(adapter, list, key, std::move(value));
}

OwnedValue BuildBlobList(MoaUtils* adapter, const BlobSample& sample) {
  OwnedValue blob(adapter);
  adapter->NewPropListValue(blob.out());
  AddInteger(adapter, blob.out(), "id", sample.id);
  AddFloat(adapter, blob.out(), "x", sample.x);
  AddFloat(adapter, blob.out(), "y", sample.y);
  AddFloat(adapter, blob.out(), "dx", sample.dx);
  AddFloat(adapter, blob.out(), "dy", sample.dy);
  AddFloat(adapter, blob.out(), "accel", sample.accel);
  return blob;
}

bool IsDeliverable(const TrackerEvent& event) {
  return event.CMD >= kCmdOpened && event.CMD <= kCmdFrame;
}

}  // namespace

OwnedValue BuildEventList(MoaUtils* adapter, const TrackerEvent& event) {
  OwnedValue list(adapter);
  adapter->NewPropListValue(list.out());
  AddInteger(adapter, list.out(), "CMD", event.CMD);
  AddInteger(adapter, list.out(), "CID", event.CID);
  if (event.CMD == kCmdFrame) {
    OwnedValue blobs(adapter);
    adapter->NewListValue(blobs.out());
    for (int32_t i = 0; i < event.count; ++i) {
      OwnedValue blob = BuildBlobList(adapter, event.samples[i]);
      adapter->AppendValueToList(blobs.out(), blob.out());
    }
    AddPropEntry(adapter, list.out(), "VEV", std::move(blobs));
  }
  return list;
}

MoaError DeliverOneEvent(ScriptInstance* instance) noexcept {
  CCRConnector* connector = instance->connector;
  if (instance->adapter == nullptr || connector == nullptr) return 0;

  TrackerEvent* event = connector->PopEvent();
  if (event == nullptr) return 0;
  const HostValue scriptObject = instance->ScriptObject;  // a copy; the object keeps its reference
  const HostSymbol handler = instance->OnData;
  if (!IsDeliverable(*event)) {
    FreeEvent(event);
    return 0;
  }

  // The handler may drop the last reference to this object; this one keeps it (and with it the
  // adapter) alive until everything built here is released. A host that refuses it gets the
  // delivery through an adapter of the delivery's own on the same host pieces, as Call does,
  // so nothing of the object is touched once the handler has run.
  IMoaUnknown* keepAlive = nullptr;
  QueryInterfaceOrNull(HostObjectUnknown(instance), kIID_IMoaMmXValue, &keepAlive);
  MoaUtils ownAdapter;
  MoaUtils* adapter = instance->adapter;
  if (keepAlive == nullptr) {
    ownAdapter.Attach(instance->header.callback, instance->header.allocator);
    adapter = &ownAdapter;
  }

  Guarded([&] {
    OwnedValue result(adapter);
    OwnedValue list = BuildEventList(adapter, *event);
    HostValue args[2] = {scriptObject, list.get()};
    adapter->CallScriptHandler(handler, 2, args, result.out());
    return 0;
  });
  FreeEvent(event);

  // May dispose the object: nothing of it is touched after this.
  if (keepAlive != nullptr) keepAlive->Release();
  return 0;
}

}  // namespace zamu
