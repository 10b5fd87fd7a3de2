/*
 * Builds blocking loopback TCP and Unix-domain stream sockets and moves bytes over them. A
 * listener reports the port it was given, a client connects to that number, and accepting yields
 * the served end, the one with Nagle's delay switched off. Failure comes back as an invalid Socket
 * or false, so callers check before using a descriptor.
 */
#include "bench/loopback.h"

#include <poll.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace zamu {
namespace bench {
namespace {

sockaddr_in LoopbackEndpoint(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Frames go out as soon as they are written, as a tracker would send them.
void NoDelay(int fd) {
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

}  // namespace

Socket ListenLoopback(uint16_t* port) {
  Socket listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!listener.valid()) return Socket();
  const int on = 1;
  setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address = LoopbackEndpoint(0);
  if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener.get(), 1024) != 0) {
    return Socket();
  }
  socklen_t length = sizeof address;
  // Binding to port 0 let the kernel choose, so the number has to be read back; *port stays
  // untouched if an earlier step failed.
  getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length);
  *port = ntohs(address.sin_port);
  return listener;
}

Socket AcceptClient(const Socket& listener) {
  for (;;) {
    const int fd = ::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) {
      NoDelay(fd);
      return Socket(fd);
    }
    if (errno != EINTR) return Socket();
  }
}

Socket ConnectLoopback(uint16_t port) {
  Socket client(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!client.valid()) return Socket();
  sockaddr_in address = LoopbackEndpoint(port);
  if (::connect(client.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    return Socket();
  }
  return client;
}

bool ConnectedLoopback(Socket* client, Socket* served, const char** why) {
  uint16_t port = 0;
  // One thread can make both ends in turn: the kernel completes the handshake into the listener's
  // backlog, so connect returns before accept is called.
  Socket listener = ListenLoopback(&port);
  if (!listener.valid()) {
    *why = "no listener";
    return false;
  }
  *client = ConnectLoopback(port);
  *served = AcceptClient(listener);
  if (!client->valid() || !served->valid()) {
    *why = "no connection";
    return false;
  }
  return true;
}

std::string LoopbackAddress(uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

SocketPair::SocketPair(int room) {
  int fds[2] = {-1, -1};
  // On failure both members stay default-constructed, hence invalid.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
  writer = Socket(fds[0]);
  reader = Socket(fds[1]);
  setsockopt(writer.get(), SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
  setsockopt(reader.get(), SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
}

bool SendAll(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    // MSG_NOSIGNAL turns a closed peer into an error here instead of SIGPIPE. A send may be
    // partial: 600 of 1000 bytes leaves 400 for the next pass.
    const ssize_t sent = ::send(fd, bytes, size, MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += sent;
    size -= static_cast<size_t>(sent);
  }
  return true;
}

bool ReadExactly(int fd, char* into, size_t size, int waitMs) {
  for (size_t got = 0; got < size;) {
    pollfd p = {fd, POLLIN, 0};
    // waitMs bounds each wait, not the total: at 100, bytes trickling in every 90 ms keep the read
    // going. After false, `into` may hold part of the data.
    if (::poll(&p, 1, waitMs) != 1) return false;
    const ssize_t n = ::recv(fd, into + got, size - got, 0);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace bench
}  // namespace zamu
