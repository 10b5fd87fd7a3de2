// The root of the tracker link: connects to tracker servers, owns the private reactor and the
// network thread that runs it, the event queue, the connection ids and the registry of open
// connections, and tears all of it down in a fixed order.
//
// Threads: the "host thread" is the one that made the connector (the script instance's);
// the "network thread" is the one StartNetworkThread starts, the only one that runs the
// reactor's loop. Each method says which of them may call it.
#ifndef ZAMU_TRACKER_CCR_CONNECTOR_H_
#define ZAMU_TRACKER_CCR_CONNECTOR_H_

#include <ace/Connector.h>
#include <ace/Guard_T.h>
#include <ace/INET_Addr.h>
#include <ace/Reactor.h>
#include <ace/SOCK_Connector.h>
#include <ace/Thread_Manager.h>
#include <ace/Thread_Mutex.h>

#include <cstdint>
#include <memory>

#include "tracker/ccr_client_handler.h"
#include "tracker/connection_registry.h"
#include "tracker/event_queue.h"
#include "tracker/quit_handler.h"
#include "tracker/tracker_event.h"

namespace zamu {

class CCRConnector : public ACE_Connector<CCRClientHandler, ACE_SOCK_Connector> {
 public:
  // Throws std::bad_alloc when the process has no descriptor or memory left for the reactor;
  // nothing is left behind then. Frames may hold up to `queueByteCap` bytes queued (counted as
  // EventQueue counts them); the frame that would pass it closes its connection.
  explicit CCRConnector(size_t queueByteCap = EventQueue::kDefaultByteCap);
  // The same on a reactor implementation of the caller's choosing, owned from here on (the
  // benchmarks compare reactors with it); throws std::bad_alloc when it is null.
  CCRConnector(std::unique_ptr<ACE_Reactor_Impl> reactorImplementation, size_t queueByteCap);
  // Ends the network thread, closes every open connection without a CMD 2 and frees every
  // queued record. Host thread only.
  ~CCRConnector() override;

  CCRConnector(const CCRConnector&) = delete;
  CCRConnector& operator=(const CCRConnector&) = delete;

  // Connects synchronously, waiting at most 10 microseconds. 0 when the connection is open,
  // -1 otherwise: a failed attempt queues exactly one CMD 1 with CID 0 (also one that had no
  // memory for its records, if memory allows even that); a connection that the reactor cannot
  // take queues CMD 0, then CMD 2, with the id it used up.
  // REQUIRES: the host thread (the handler's open runs on it, inside the connect).
  int OpenConnection(const ACE_INET_Addr& remote);
  // Starts a thread that runs the reactor's loop: the thread group id, or -1.
  // REQUIRES: the host thread, at most once.
  int StartNetworkThread();

  // The event queue: strictly first in, first out across every connection. Any thread.
  // Takes ownership; a record that cannot be queued (no memory, or a frame that would pass the
  // byte cap) is freed, and the answer is false.
  bool PushEvent(TrackerEvent* record) { return events_.Push(record); }
  // The oldest record, or null when none is queued; the caller frees it with FreeEvent.
  TrackerEvent* PopEvent() { return events_.Pop(); }
  // Frees every queued record, oldest first.
  void DrainEvents() { events_.Drain(); }

  // Open connections now; -1 if the registry's mutex cannot be taken. Any thread.
  int ConnectionCount();
  // visit(int cid, CCRClientHandler* handler) for every open connection, newest first, under
  // the registry's mutex: the visitor may read the handler but must not touch the registry or
  // the reactor, nor delete the handler. Any thread.
  template <typename Visitor>
  void ForEachConnection(Visitor&& visit) {
    ACE_GUARD(ACE_Thread_Mutex, guard, registry_.mutex());
    for (ConnectionRegistry::iterator it = registry_.begin(); it != registry_.end(); ++it) {
      visit((*it).ext_id_, (*it).int_id_);
    }
  }

  // Used by the handlers' open: the next connection id (1, 2, 3 ...).
  // REQUIRES: the host thread (not locked: open runs only inside OpenConnection).
  int32_t NextConnectionId() { return ++cidCounter_; }
  // Used by the handlers to enter and leave the registry; it locks itself. Any thread.
  ConnectionRegistry& Registry() { return registry_; }
  // Used by the handlers to set aside and fill the slots of their opening and close; it locks
  // itself. Any thread.
  EventQueue& Queue() { return events_; }

 private:
  static ACE_THR_FUNC_RETURN NetworkThreadMain(void* connector);
  // Shuts and deletes the handlers still registered, newest first. Only once no thread runs
  // the reactor.
  void CloseRemainingConnections();

  int32_t cidCounter_;
  ConnectionRegistry registry_;
  EventQueue events_;
  ACE_Reactor privateReactor_;
  ACE_Thread_Manager threadManager_;
  Quit_Handler quitHandler_;
};

}  // namespace zamu

#endif  // ZAMU_TRACKER_CCR_CONNECTOR_H_
