// The open connections of one connector: connection id to its handler (not owned). The map's
// own mutex guards every bind, unbind, count and walk.
#ifndef ZAMU_TRACKER_CONNECTION_REGISTRY_H_
#define ZAMU_TRACKER_CONNECTION_REGISTRY_H_

#include <ace/Map_Manager.h>
#include <ace/Thread_Mutex.h>

namespace zamu {

class CCRClientHandler;

using ConnectionRegistry = ACE_Map_Manager<int, CCRClientHandler*, ACE_Thread_Mutex>;

}  // namespace zamu

#endif  // ZAMU_TRACKER_CONNECTION_REGISTRY_H_
