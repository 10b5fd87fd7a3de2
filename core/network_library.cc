#include "core/network_library.h"

#include <ace/Init_ACE.h>

namespace zamu {

void HoldNetworkLibrary() {
  // Taken on the first object's initialisation, on the host thread: not while the module is
  // being loaded, when Windows forbids starting its sockets.
  static const int started = ACE::init();
  static_cast<void>(started);
}

}  // namespace zamu
