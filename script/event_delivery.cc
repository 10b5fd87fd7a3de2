#include "script/event_delivery.h"

#include "host/moa_ids.h"
#include "host/moa_utils.h"
#include "script/guarded.h"
#include "script/host_text.h"
#include "tracker/ccr_connector.h"

namespace zamu {

namespace {

void AddInteger(MoaUtils* adapter, HostValue* list, const char* key, int32_t number) {
  HostValue value = kEmptyValue;
  adapter->IntegerToValue(number, &value);
  AddPropEntry(adapter, list, key, &value);
}

void AddFloat(MoaUtils* adapter, HostValue* list, const char* key, float number) {
  HostValue value = kEmptyValue;
  adapter->FloatToValue(static_cast<double>(number), &value);  // widened exactly
  AddPropEntry(adapter, list, key, &value);
}

HostValue BuildBlobList(MoaUtils* adapter, const BlobSample& sample) {
  HostValue blob = kEmptyValue;
  adapter->NewPropListValue(&blob);
  AddInteger(adapter, &blob, "id", sample.id);
  AddFloat(adapter, &blob, "x", sample.x);
  AddFloat(adapter, &blob, "y", sample.y);
  AddFloat(adapter, &blob, "dx", sample.dx);
  AddFloat(adapter, &blob, "dy", sample.dy);
  AddFloat(adapter, &blob, "accel", sample.accel);
  return blob;
}

bool IsDeliverable(const TrackerEvent& event) {
  return event.CMD >= kCmdOpened && event.CMD <= kCmdFrame;
}

}  // namespace

HostValue BuildEventList(MoaUtils* adapter, const TrackerEvent& event) {
  HostValue list = kEmptyValue;
  adapter->NewPropListValue(&list);
  AddInteger(adapter, &list, "CMD", event.CMD);
  AddInteger(adapter, &list, "CID", event.CID);
  if (event.CMD == kCmdFrame) {
    HostValue blobs = kEmptyValue;
    adapter->NewListValue(&blobs);
    for (int32_t i = 0; i < event.count; ++i) {
      HostValue blob = BuildBlobList(adapter, event.samples[i]);
      adapter->AppendValueToList(&blobs, &blob);
      adapter->ValueRelease(&blob);
    }
    AddPropEntry(adapter, &list, "VEV", &blobs);
  }
  return list;
}

MoaError DeliverOneEvent(ScriptInstance* instance) noexcept {
  MoaUtils* adapter = instance->adapter;
  CCRConnector* connector = instance->connector;
  if (adapter == nullptr || connector == nullptr) return 0;

  TrackerEvent* event = connector->PopEvent();
  if (event == nullptr) return 0;
  const HostValue scriptObject = instance->ScriptObject;  // a copy; the object keeps its reference
  if (!IsDeliverable(*event)) {
    FreeEvent(event);
    return 0;
  }

  // The handler may drop the last reference to this object; this one keeps it (and with it the
  // adapter) alive until everything built here is released.
  IMoaUnknown* keepAlive = nullptr;
  HostObjectUnknown(instance)->QueryInterface(&kIID_IMoaMmXValue,
                                              reinterpret_cast<void**>(&keepAlive));

  Guarded([&] {
    HostValue args[2] = {scriptObject, BuildEventList(adapter, *event)};
    HostValue result = kEmptyValue;
    adapter->CallScriptHandler(instance->OnData, 2, args, &result);
    adapter->ValueRelease(&args[1]);
    adapter->ValueRelease(&result);
    return 0;
  });
  FreeEvent(event);

  // May dispose the object: nothing of it is touched after this.
  if (keepAlive != nullptr) keepAlive->Release();
  return 0;
}

}  // namespace zamu
