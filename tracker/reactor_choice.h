// The one place that decides how the module's reactors watch their descriptors. The network
// library's default on Linux is select-based: a descriptor numbered FD_SETSIZE or more aborts
// the whole process, and the module lives inside the host's. Its default on Windows waits on
// at most 62 handles.
#ifndef ZAMU_TRACKER_REACTOR_CHOICE_H_
#define ZAMU_TRACKER_REACTOR_CHOICE_H_

#include <ace/Reactor_Impl.h>

namespace zamu {

// A new, opened reactor implementation for the caller to own, or null when the process has no
// descriptor or memory left for one. Linux: epoll (no descriptor limit of its own, one
// 24-byte slot per descriptor the process may open). Windows: select over socket handles.
ACE_Reactor_Impl* NewReactorImplementation();

}  // namespace zamu

#endif  // ZAMU_TRACKER_REACTOR_CHOICE_H_
