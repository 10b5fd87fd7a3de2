#include "tracker/ccr_connector.h"

#include <ace/Synch_Options.h>
#include <ace/Thread.h>
#include <ace/Time_Value.h>

#include <fcntl.h>

#include <new>

#include "tracker/reactor_choice.h"

namespace zamu {
namespace {

// "Any local address" as the connector's address type. ACE tells it apart from a real local
// address only by comparing type and size with ACE_Addr::sap_any, so this one carries those;
// casting sap_any itself to ACE_INET_Addr would use a plain ACE_Addr as a derived object.
const ACE_INET_Addr& AnyLocalAddress() {
  static const ACE_INET_Addr any = [] {
    ACE_INET_Addr address;
    address.set_type(ACE_Addr::sap_any.get_type());
    address.set_size(ACE_Addr::sap_any.get_size());
    return address;
  }();
  return any;
}

// The private reactor's implementation. Without one the connector cannot exist; the object that
// would own it reports that as out of memory.
ACE_Reactor_Impl* Required(ACE_Reactor_Impl* implementation) {
  if (implementation == nullptr) throw std::bad_alloc();
  return implementation;
}

}  // namespace

CCRConnector::CCRConnector(size_t queueByteCap)
    : CCRConnector(std::unique_ptr<ACE_Reactor_Impl>(NewReactorImplementation()), queueByteCap) {}

CCRConnector::CCRConnector(std::unique_ptr<ACE_Reactor_Impl> reactorImplementation,
                           size_t queueByteCap)
    : ACE_Connector<CCRClientHandler, ACE_SOCK_Connector>(&privateReactor_, 0),
      cidCounter_(0),
      registry_(ACE_DEFAULT_MAP_SIZE, nullptr),
      events_(queueByteCap),
      privateReactor_(Required(reactorImplementation.release()), true),
      threadManager_(0, 1, 1, 25000),
      quitHandler_(&privateReactor_) {}

CCRConnector::~CCRConnector() {
  // The loop ends on its own thread; once every thread has ended, nothing else touches the
  // registry or the reactor, so the connections can be shut without racing their own close.
  privateReactor_.notify(&quitHandler_, ACE_Event_Handler::READ_MASK, nullptr);
  threadManager_.wait(nullptr, false, true);
  // Without a network thread the notification is still pending; the reactor must not keep a
  // reference to the quit handler, which is destroyed first.
  privateReactor_.purge_pending_notifications(&quitHandler_);
  CloseRemainingConnections();
  DrainEvents();
}

void CCRConnector::CloseRemainingConnections() {
  for (;;) {
    int cid = 0;
    CCRClientHandler* handler = nullptr;
    {
      ACE_GUARD(ACE_Thread_Mutex, guard, registry_.mutex());
      ConnectionRegistry::iterator newest = registry_.begin();
      if (newest == registry_.end()) return;
      cid = (*newest).ext_id_;
      handler = (*newest).int_id_;
    }
    handler->shutdown();    // out of the reactor without handle_close, socket closed: no CMD 2
    handler->destroy();     // its destructor unbinds it
    registry_.unbind(cid);  // in case destroy did not delete it: keeps the walk finite
  }
}

int CCRConnector::OpenConnection(const ACE_INET_Addr& remote) {
  CCRClientHandler* handler = new (std::nothrow) CCRClientHandler;
  // Without its closing record and queue slots set aside, a connection could end unseen: the
  // attempt is not made then.
  if (handler == nullptr || !handler->PrepareRecords(this)) {
    if (handler != nullptr) handler->destroy();
    PushEvent(NewShortEvent(0, kCmdConnectFailed));
    return -1;
  }
  const ACE_Synch_Options options(ACE_Synch_Options::USE_TIMEOUT, ACE_Time_Value(0, 10));
  return connect(handler, remote, options, AnyLocalAddress(), 0, O_RDWR, 0);
}

int CCRConnector::StartNetworkThread() {
  return threadManager_.spawn(&CCRConnector::NetworkThreadMain, this, 0, nullptr, nullptr, 0, -1,
                              nullptr, 0, nullptr);
}

ACE_THR_FUNC_RETURN CCRConnector::NetworkThreadMain(void* arg) {
  auto* connector = static_cast<CCRConnector*>(arg);
  connector->privateReactor_.owner(ACE_Thread::self());
  connector->privateReactor_.run_reactor_event_loop();
  return 0;
}

int CCRConnector::ConnectionCount() {
  // The map takes its own mutex for the read and answers (size_t)-1 when it cannot.
  return static_cast<int>(registry_.current_size());
}

}  // namespace zamu
