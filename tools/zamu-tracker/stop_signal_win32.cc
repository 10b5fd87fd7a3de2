// Stop requests on Windows: the console's control events. Windows calls the handler on a
// thread of its own; it raises the bell and, for Ctrl-C and Ctrl-Break, lets the program end as
// it does on SIGINT. When the console closes (or the user logs off, or the system shuts down),
// the process ends as soon as the handler returns, so the handler waits and the program ends
// first, cleanly; Windows ends it anyway after some seconds.
#include <windows.h>

#include <atomic>

#include "tools/common/stop_bell.h"
#include "tools/zamu-tracker/stop_signal.h"

namespace zamu {
namespace {

constexpr int kNoEvent = -1;
std::atomic<int> firstEvent{kNoEvent};

BOOL WINAPI OnConsoleEvent(DWORD event) {
  int none = kNoEvent;
  firstEvent.compare_exchange_strong(none, static_cast<int>(event));
  stop_signal_internal::Bell().Raise();
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) ::Sleep(INFINITE);
  return TRUE;
}

}  // namespace

bool stop_signal_internal::InstallHandlers(std::string* error) {
  if (!::SetConsoleCtrlHandler(OnConsoleEvent, TRUE)) {
    *error = "SetConsoleCtrlHandler failed (error " + std::to_string(::GetLastError()) + ")";
    return false;
  }
  return true;
}

int ExitStatusAfterStop(int status) {
  const int event = firstEvent.load();
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? 130 : status;
}

}  // namespace zamu
