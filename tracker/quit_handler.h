// Ends a reactor's event loop when a notification for it is dispatched; the connector posts
// one at teardown so that the loop ends on the thread that runs it.
#ifndef ZAMU_TRACKER_QUIT_HANDLER_H_
#define ZAMU_TRACKER_QUIT_HANDLER_H_

#include <ace/Event_Handler.h>
#include <ace/Reactor.h>

namespace zamu {

class Quit_Handler : public ACE_Event_Handler {
 public:
  explicit Quit_Handler(ACE_Reactor* reactor);
  ~Quit_Handler() override;

  // Ends the loop and returns -1; the handle is not used.
  int handle_input(ACE_HANDLE handle) override;
  // Nothing to release: the handler is owned by value and never registered.
  int handle_close(ACE_HANDLE handle, ACE_Reactor_Mask mask) override;

 private:
  ACE_Reactor* reactorToStop_;  // not owned
};

}  // namespace zamu

#endif  // ZAMU_TRACKER_QUIT_HANDLER_H_
