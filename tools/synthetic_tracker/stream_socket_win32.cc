// A client link's wait on Windows: select, whose time-out is in microseconds (WSAPoll's in
// milliseconds would stretch --drip's byte pace).
#include <winsock2.h>

#include "tools/synthetic_tracker/stream_socket.h"

namespace zamu {

bool ClientLink::Poll(bool writable, const std::chrono::nanoseconds* timeout) {
  const SOCKET socket = static_cast<SOCKET>(socket_), bell = static_cast<SOCKET>(bell_);
  fd_set read, write;
  FD_ZERO(&read);
  FD_ZERO(&write);
  FD_SET(bell, &read);
  FD_SET(socket, &read);
  if (writable) FD_SET(socket, &write);
  timeval limit{};
  if (timeout != nullptr) {
    const auto us = (timeout->count() + 999) / 1000;  // never a busy zero wait
    limit.tv_sec = static_cast<long>(us / 1000000);
    limit.tv_usec = static_cast<long>(us % 1000000);
  }
  if (::select(0, &read, writable ? &write : nullptr, nullptr,
               timeout != nullptr ? &limit : nullptr) == SOCKET_ERROR) {
    return false;
  }
  if (FD_ISSET(bell, &read)) {
    stopping_ = true;
    return false;
  }
  if (FD_ISSET(socket, &read)) return DrainInput();
  return true;
}

}  // namespace zamu
