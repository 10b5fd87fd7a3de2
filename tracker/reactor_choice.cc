#include "tracker/reactor_choice.h"

#include <new>

#if defined(ACE_WIN32)
#include <ace/Select_Reactor.h>
#else
#include <ace/Dev_Poll_Reactor.h>
#endif

namespace zamu {

ACE_Reactor_Impl* NewReactorImplementation() {
#if defined(ACE_WIN32)
  // Windows' fd_set is a list of handles, not a bitmap: select has no abort there, only a size.
  ACE_Reactor_Impl* implementation = new (std::nothrow) ACE_Select_Reactor;
#else
  // Sized to the process's descriptor limit as it stands, which it leaves unchanged.
  ACE_Reactor_Impl* implementation = new (std::nothrow) ACE_Dev_Poll_Reactor;
#endif
  if (implementation != nullptr && !implementation->initialized()) {
    delete implementation;  // it closed what it had opened; nothing is left behind
    return nullptr;
  }
  // A signal that interrupts the wait (the host's timers, a profiler, a debugger) must not end
  // the network thread's loop; left at its default, the next interrupted wait would.
  if (implementation != nullptr) implementation->restart(true);
  return implementation;
}

}  // namespace zamu
