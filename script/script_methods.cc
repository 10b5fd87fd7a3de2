// The method dispatcher of a VEV object and its methods (GetConnectionList aside). The selector
// is compared with each method's name in a fixed order, each symbol looked up at the moment of
// comparison; a method's own argument is the second element of the argument array.
#include <ace/INET_Addr.h>

#include <cstring>

#include "host/encoding_converter.h"
#include "host/moa_utils.h"
#include "script/guarded.h"
#include "script/host_text.h"
#include "script/interface_description.h"
#include "script/owned_value.h"
#include "script/script_value.h"
#include "tracker/ccr_connector.h"

namespace zamu {

namespace {

// The method's own argument, or null when the call carries none.
HostValue* ArgumentOf(MethodCall* call) {
  return call->argCount >= 2 && call->args != nullptr ? &call->args[1] : nullptr;
}

// The tracker's address from "host:port", IPv4 first: every address with an IPv4 form connects
// over IPv4 and is listed as a.b.c.d:port, however it was written (a name, "127.1",
// "2130706433"). Only what has none, such as "[::1]:port", is resolved for any family.
void ResolveTrackerAddress(const char* text, ACE_INET_Addr* address) {
  if (address->set(text, AF_INET) != 0) address->set(text, AF_UNSPEC);
}

}  // namespace

MoaError CScript_IMoaMmXValue::CallMethod(MethodCall* call) {
  if (call == nullptr) return kErrNoSuchMethod;
  return Guarded([&] { return DispatchMethod(call); });
}

MoaError CScript_IMoaMmXValue::DispatchMethod(MethodCall* call) {
  MoaUtils* utils = adapter();
  const HostSymbol selector = call->selector;
  // GetAt and SetAt name a property by a string; with anything else they do not match.
  auto stringArgument = [&] { return HasValueType(utils, ArgumentOf(call), kValueTypeString); };

  if (IsSymbol(utils, selector, "Interface")) return Interface(call);
  if (IsSymbol(utils, selector, "GetDirectorCode")) return GetDirectorCode(call);
  if (IsSymbol(utils, selector, "SetDirectorCode")) return SetDirectorCode(call);
  if (IsSymbol(utils, selector, "GetAt") && stringArgument()) return GetAt(call);
  if (IsSymbol(utils, selector, "SetAt") && stringArgument()) return SetAt(call);
  if (IsSymbol(utils, selector, "onData")) return OnDataMethod(call);
  if (IsSymbol(utils, selector, "SetScriptObject")) return SetScriptObject(call);
  if (IsSymbol(utils, selector, "GetConnectionList")) return GetConnectionList(call);
  if (IsSymbol(utils, selector, "reactor_run")) return ReactorRun(call);
  if (IsSymbol(utils, selector, "Open")) return Open(call);
  return kErrNoSuchMethod;
}

MoaError CScript_IMoaMmXValue::Interface(MethodCall* call) {
  EncodingConverter converter;
  ConvertText(&converter, "char", instance()->DirectorCode, kInterfaceDescription,
              sizeof kInterfaceDescription);
  adapter()->StringToValue(converter.Output(), &call->result);
  return 0;
}

MoaError CScript_IMoaMmXValue::GetDirectorCode(MethodCall* call) {
  return ReadDirectorCode(&call->result);
}

MoaError CScript_IMoaMmXValue::SetDirectorCode(MethodCall* call) {
  char* code = instance()->DirectorCode;
  EncodingConverter converter;  // its output stays the empty text without a string argument
  ConvertStringValue(adapter(), ArgumentOf(call), code, "char", &converter);
  const char* name = converter.Output();
  const size_t length = std::strlen(name);
  // A name that does not fit the field leaves the encoding as it was.
  if (length < kDirectorCodeCapacity) std::memcpy(code, name, length + 1);
  adapter()->IntegerToValue(1, &call->result);
  return 0;
}

MoaError CScript_IMoaMmXValue::GetAt(MethodCall* call) {
  HostSymbol property = 0;
  adapter()->ValueToSymbol(ArgumentOf(call), &property);
  return ReadProperty(call->args, property, call->argCount - 2, call->args + 2, &call->result);
}

MoaError CScript_IMoaMmXValue::SetAt(MethodCall* call) {
  HostSymbol property = 0;
  adapter()->ValueToSymbol(ArgumentOf(call), &property);
  return WriteProperty(property, call->argCount - 2, call->args + 2, &call->result);
}

MoaError CScript_IMoaMmXValue::OnDataMethod(MethodCall* call) {
  MoaUtils* utils = adapter();
  HostValue* argument = ArgumentOf(call);
  if (HasValueType(utils, argument, kValueTypeSymbol)) {
    HostSymbol handler = 0;
    if (utils->ValueToSymbol(argument, &handler) == 0) instance()->OnData = handler;
  }
  utils->ValueRelease(&call->result);
  return 0;
}

MoaError CScript_IMoaMmXValue::SetScriptObject(MethodCall* call) {
  MoaUtils* utils = adapter();
  ScriptInstance* self = instance();
  if (HostValue* argument = ArgumentOf(call)) {
    // Reference the new one before letting the old one go: they may be the same object. The
    // new one is kept before the release, which a host may throw from.
    utils->ValueAddRef(argument);
    OwnedValue old(utils, self->ScriptObject);
    self->ScriptObject = *argument;
  }
  utils->ValueRelease(&call->result);
  return 0;
}

MoaError CScript_IMoaMmXValue::ReactorRun(MethodCall* call) {
  adapter()->IntegerToValue(instance()->connector->StartNetworkThread(), &call->result);
  return 0;
}

MoaError CScript_IMoaMmXValue::Open(MethodCall* call) {
  EncodingConverter converter;  // without a string argument the address text is empty
  ConvertStringValue(adapter(), ArgumentOf(call), instance()->DirectorCode, "char", &converter);
  // An empty host name names no tracker: glibc's resolver finds nothing for it, but Windows'
  // answers this computer, so it is refused here alike (the unset address never connects).
  const char* address = converter.Output();
  ACE_INET_Addr remote;
  if (address[0] != ':') ResolveTrackerAddress(address, &remote);
  adapter()->IntegerToValue(instance()->connector->OpenConnection(remote), &call->result);
  return 0;
}

}  // namespace zamu
