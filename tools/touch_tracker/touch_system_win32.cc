// winsock2.h before windows.h (iphlpapi.h brings it).
#include <winsock2.h>
#include <ws2tcpip.h>
// clang-format off
#include <windows.h>
#include <bcrypt.h>
#include <iphlpapi.h>
// clang-format on
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tools/touch_tracker/touch_system.h"

namespace zamu {
namespace touch {

// Every adapter that is up, each of its IPv4 unicast addresses.
std::vector<std::string> MachineAddresses() {
  std::vector<std::string> out;
  ULONG size = 16 << 10;
  std::vector<unsigned char> buffer;
  ULONG rc = ERROR_BUFFER_OVERFLOW;
  // When the buffer is too small the call writes the size it needs into `size`, and the next try
  // resizes to that. The adapter list can grow between two calls, hence up to three tries.
  for (int tries = 0; tries < 3 && rc == ERROR_BUFFER_OVERFLOW; ++tries) {
    buffer.resize(size);
    rc = ::GetAdaptersAddresses(
        AF_INET, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
        nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  // Also reached when the last try still overflowed. TouchTracker::Start falls back to loopback
  // when the list is empty.
  if (rc != NO_ERROR) return out;
  for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter != nullptr;
       adapter = adapter->Next) {
    if (adapter->OperStatus != IfOperStatusUp) continue;
    for (auto* unicast = adapter->FirstUnicastAddress; unicast != nullptr;
         unicast = unicast->Next) {
      const sockaddr* address = unicast->Address.lpSockaddr;
      if (address == nullptr || address->sa_family != AF_INET) continue;
      char text[INET_ADDRSTRLEN];
      const auto* in = reinterpret_cast<const sockaddr_in*>(address);
      if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr) out.push_back(text);
    }
  }
  return out;
}

// One call fills the whole buffer. The algorithm handle has to be null with
// BCRYPT_USE_SYSTEM_PREFERRED_RNG.
bool SystemRandomBytes(unsigned char* bytes, size_t size, std::string* error) {
  const NTSTATUS status =
      ::BCryptGenRandom(nullptr, bytes, static_cast<ULONG>(size), BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  if (status == 0) return true;
  *error = "BCryptGenRandom failed (status " + std::to_string(static_cast<long>(status)) + ")";
  return false;
}

namespace {
// 0 until PrepareOutputForQrCode has read the code page. A global, since an atexit handler takes
// no arguments.
UINT savedCodePage = 0;
void RestoreCodePage() { ::SetConsoleOutputCP(savedCodePage); }
}  // namespace

bool PrepareOutputForQrCode() {
  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  // _isatty is also true for other character devices such as NUL; only a console has a mode to
  // read.
  if (::_isatty(::_fileno(stdout)) == 0 || !::GetConsoleMode(out, &mode)) return false;
  // Saved once: a second call would take UTF-8 for the page to restore and register the handler
  // again.
  if (savedCodePage == 0) {
    savedCodePage = ::GetConsoleOutputCP();
    if (::SetConsoleOutputCP(CP_UTF8)) std::atexit(RestoreCodePage);
  }
  // Adds the flag to the mode read above, so the console's other output settings stay.
  return ::SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

}  // namespace touch
}  // namespace zamu
