// GetConnectionList: one [#CID: n, #IP: "a.b.c.d:port"] per open connection, newest first.
#include <ace/INET_Addr.h>

#include <cwchar>
#include <utility>

#include "host/encoding_converter.h"
#include "host/moa_utils.h"
#include "script/host_text.h"
#include "script/owned_value.h"
#include "script/script_value.h"
#include "tracker/ccr_client_handler.h"
#include "tracker/ccr_connector.h"

namespace zamu {

namespace {

constexpr size_t kAddressChars = 64;

// The numeric form "a.b.c.d:port" of the handler's peer as wide text; the empty text when the
// address cannot be read, so that no entry shows another connection's address.
void RemoteAddressText(CCRClientHandler* handler, ACE_INET_Addr* address,
                       wchar_t (&wide)[kAddressChars]) {
  std::wmemset(wide, L'\0', kAddressChars);
  if (handler->peer().get_remote_addr(*address) != 0) return;
  // ACE here only writes narrow text; the numeric form is plain ASCII, so widening is exact.
  char narrow[kAddressChars] = {};
  if (address->addr_to_string(narrow, kAddressChars, 1) != 0) return;
  for (size_t i = 0; i < kAddressChars && narrow[i] != '\0'; ++i) {
    wide[i] = static_cast<wchar_t>(static_cast<unsigned char>(narrow[i]));
  }
}

}  // namespace

MoaError CScript_IMoaMmXValue::GetConnectionList(MethodCall* call) {
  MoaUtils* utils = adapter();
  const char* code = instance()->DirectorCode;
  OwnedValue list(utils);  // the caller's only once complete
  utils->NewListValue(list.out());
  ACE_INET_Addr address;  // shared by every entry of the walk
  // Runs under the registry mutex: every handler visited stays alive for its visit.
  instance()->connector->ForEachConnection([&](int cid, CCRClientHandler* handler) {
    OwnedValue entry(utils);
    utils->NewPropListValue(entry.out());

    wchar_t wide[kAddressChars];
    RemoteAddressText(handler, &address, wide);
    EncodingConverter converter;
    ConvertText(&converter, "wchar_t", code, wide, (std::wcslen(wide) + 1) * sizeof(wchar_t));

    OwnedValue cidValue(utils);
    utils->IntegerToValue(cid, cidValue.out());
    AddPropEntry(utils, entry.out(), "CID", std::move(cidValue));
    OwnedValue ipValue(utils);
    utils->StringToValue(converter.Output(), ipValue.out());
    AddPropEntry(utils, entry.out(), "IP", std::move(ipValue));

    utils->AppendValueToList(list.out(), entry.out());
  });
  call->result = list.Take();
  return 0;
}

}  // namespace zamu
