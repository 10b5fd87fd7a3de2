#include "script/script_instance.h"

#include <ace/Init_ACE.h>

#include <cstring>

#include "core/network_library.h"
#include "host/moa_ids.h"
#include "host/moa_utils.h"
#include "host/query_interface.h"
#include "tracker/ccr_connector.h"

namespace zamu {

namespace {

// A new T, or null when it cannot be made: nothing may be thrown into the host.
template <typename T>
T* MakeOrNull() noexcept {
  try {
    return new T();
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

MoaError InitScriptInstance(ScriptInstance* instance) noexcept {
  // The host hands over the block uninitialised past its header.
  instance->adapter = nullptr;
  instance->connector = nullptr;
  instance->notificationService = nullptr;
  instance->notificationClient = nullptr;
  instance->OnData = 0;
  instance->ScriptObject = kEmptyValue;

  HostObjectHeader& header = instance->header;
  instance->adapter = MakeOrNull<MoaUtils>();
  if (instance->adapter != nullptr) instance->adapter->Attach(header.callback, header.allocator);

  std::strcpy(instance->DirectorCode, "UTF-8");

  HoldNetworkLibrary();  // this object's pair below nests inside the module's own start
  ACE::init();

  instance->connector = MakeOrNull<CCRConnector>();

  QueryInterfaceOrNull(header.callback, kIID_HostNotificationService,
                       &instance->notificationService);
  QueryInterfaceOrNull(HostObjectUnknown(instance), kIID_IMoaNotificationClient,
                       &instance->notificationClient);
  if (instance->notificationService != nullptr && instance->notificationClient != nullptr) {
    instance->notificationService->Subscribe(instance->notificationClient, &kNotifyIdle, 0,
                                             instance);
  }

  if (instance->adapter == nullptr || instance->connector == nullptr) return kErrOutOfMemory;
  return 0;
}

void DisposeScriptInstance(ScriptInstance* instance) noexcept {
  // Stop the idle callbacks first: nothing may be delivered into a half-torn object.
  if (instance->notificationService != nullptr && instance->notificationClient != nullptr) {
    instance->notificationService->Unsubscribe(instance->notificationClient, &kNotifyIdle, 0);
  }
  if (instance->notificationClient != nullptr) {
    instance->notificationClient->Release();
    instance->notificationClient = nullptr;
  }
  if (instance->notificationService != nullptr) {
    instance->notificationService->Release();
    instance->notificationService = nullptr;
  }

  // Ends the network thread and frees the events still queued.
  delete instance->connector;
  instance->connector = nullptr;

  if (instance->adapter != nullptr) {
    instance->adapter->ValueRelease(&instance->ScriptObject);
    instance->ScriptObject = kEmptyValue;
    delete instance->adapter;
    instance->adapter = nullptr;
  }

  ACE::fini();
}

}  // namespace zamu
