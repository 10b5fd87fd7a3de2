/*
 * Keeps its own pointer to the reactor it must stop and ends that reactor's loop from inside the
 * handle_input callback.
 */
#include "tracker/quit_handler.h"

namespace zamu {

Quit_Handler::Quit_Handler(ACE_Reactor* reactor)
    : ACE_Event_Handler(reactor, ACE_Event_Handler::LO_PRIORITY), reactorToStop_(reactor) {}

Quit_Handler::~Quit_Handler() = default;

int Quit_Handler::handle_input(ACE_HANDLE) {
  reactorToStop_->end_reactor_event_loop();
  return -1;
}

int Quit_Handler::handle_close(ACE_HANDLE, ACE_Reactor_Mask) { return 0; }

}  // namespace zamu
