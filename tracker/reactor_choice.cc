#include "tracker/reactor_choice.h"

#include <new>

#if defined(ACE_WIN32)
#include <ace/OS_NS_errno.h>
#include <ace/Select_Reactor.h>
#else
#include <ace/Dev_Poll_Reactor.h>
#endif

namespace zamu {

#if defined(ACE_WIN32)
namespace {

// Windows' fd_set holds FD_SETSIZE handles (ACE makes it 1024). ACE's select reactor there keeps
// registering handles past that and then silently never watches them; this one refuses them, so
// a connection past the limit fails to register (and is closed) instead of going deaf. The
// notification pipe's handle counts too.
class BoundedSelectReactor : public ACE_Select_Reactor {
 protected:
  int register_handler_i(ACE_HANDLE handle, ACE_Event_Handler* handler,
                         ACE_Reactor_Mask mask) override {
    if (handler_rep_.find(handle) == nullptr && handler_rep_.max_handlep1() >= FD_SETSIZE) {
      errno = ENOBUFS;
      return -1;
    }
    return ACE_Select_Reactor::register_handler_i(handle, handler, mask);
  }
};

}  // namespace
#endif

ACE_Reactor_Impl* NewReactorImplementation() {
#if defined(ACE_WIN32)
  // Windows' fd_set is a list of handles, not a bitmap: select has no abort there, only a size.
  ACE_Reactor_Impl* implementation = new (std::nothrow) BoundedSelectReactor;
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
