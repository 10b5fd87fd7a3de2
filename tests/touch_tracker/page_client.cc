/*
 * Plays a browser over loopback sockets, for plain HTTP requests and for WebSocket messages.
 * Reading goes through one loop that appends to a string until a condition holds, the peer closes
 * or a deadline passes. An HTTP request opens, uses and closes a socket of its own. A page client
 * keeps its socket, and a buffer where bytes that came early wait for the next call. Open has to
 * come first, as it cuts the HTTP head off that buffer; Receive then takes one frame at a time
 * from its front.
 */
#include "tests/touch_tracker/page_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace zamu {
namespace {

using Clock = std::chrono::steady_clock;

int ConnectLoopback(uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  return fd;
}

bool SendAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error; the default SIGPIPE would
    // end the test program.
    ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Reads what arrives until `until` holds, the peer closes or the deadline passes.
template <typename Until>
bool ReadUntil(int fd, std::string* in, Clock::time_point deadline, Until until) {
  // Asked before the first wait, so bytes left in `in` by an earlier read can suffice.
  while (!until()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    // A time-out or an interrupted poll goes round again, and the deadline check above decides.
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return until();
    in->append(buffer, static_cast<size_t>(n));
  }
  return true;
}

int StatusOf(const std::string& head) {
  // "HTTP/1.1 403 Forbidden"
  if (head.compare(0, 5, "HTTP/") != 0) return -1;
  size_t space = head.find(' ');
  return space == std::string::npos ? -1 : std::atoi(head.c_str() + space + 1);
}

}  // namespace

std::string GetRequest(const std::string& target, const std::string& host) {
  return "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n";
}

HttpAnswer HttpRequest(uint16_t port, const std::string& request,
                       std::chrono::milliseconds timeout) {
  HttpAnswer answer;
  int fd = ConnectLoopback(port);
  if (fd < 0 || !SendAll(fd, request)) {
    if (fd >= 0) ::close(fd);
    return answer;
  }
  std::string in;
  // Stays false, so the reading ends at the server's close, an error or the deadline; what came by
  // then is parsed below.
  bool ended = false;
  ReadUntil(fd, &in, Clock::now() + timeout, [&] { return ended; });
  ::close(fd);
  size_t end = in.find("\r\n\r\n");
  if (end == std::string::npos) return answer;
  answer.head = in.substr(0, end);
  answer.body = in.substr(end + 4);
  answer.status = StatusOf(answer.head);
  return answer;
}

PageClient::~PageClient() {
  if (fd_ >= 0) ::close(fd_);
}

int PageClient::Open(uint16_t port, const std::string& target, const std::string& host,
                     const std::string& origin, std::chrono::milliseconds timeout) {
  fd_ = ConnectLoopback(port);
  if (fd_ < 0) return -1;
  std::string request = "GET " + target + " HTTP/1.1\r\nHost: " + host +
                        "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                        "Sec-WebSocket-Version: 13\r\n";
  if (!origin.empty()) request += "Origin: " + origin + "\r\n";
  request += "\r\n";
  if (!SendAll(fd_, request)) return -1;
  size_t end = std::string::npos;
  ReadUntil(fd_, &in_, Clock::now() + timeout, [&] {
    end = in_.find("\r\n\r\n");
    return end != std::string::npos;
  });
  if (end == std::string::npos) return -1;
  int status = StatusOf(in_);
  // After a 101, bytes behind the head are already WebSocket frames and stay for Receive.
  in_.erase(0, end + 4);
  return status;
}

bool PageClient::SendFrame(int opcode, const std::string& payload) {
  std::string frame;
  frame.push_back(static_cast<char>(0x80 | opcode));
  const size_t size = payload.size();
  // Lengths from 126 to 65535 go into two more bytes, high byte first: 5012 is 0x1394, sent as
  // 126, 0x13, 0x94. A payload must not be longer than that.
  if (size < 126) {
    frame.push_back(static_cast<char>(0x80 | size));
  } else {
    frame.push_back(static_cast<char>(0x80 | 126));
    frame.push_back(static_cast<char>(size >> 8));
    frame.push_back(static_cast<char>(size & 0xFF));
  }
  // A WebSocket server must refuse client frames without a mask; any four bytes will do as the
  // key.
  const unsigned char mask[4] = {0x12, 0x34, 0x56, 0x78};
  frame.append(reinterpret_cast<const char*>(mask), 4);
  for (size_t i = 0; i < size; ++i) frame.push_back(static_cast<char>(payload[i] ^ mask[i % 4]));
  return fd_ >= 0 && SendAll(fd_, frame);
}

// `bytes` counts what `in_` holds in total, not what is still to come.
bool PageClient::Fill(size_t bytes, Clock::time_point deadline) {
  return ReadUntil(fd_, &in_, deadline, [&] { return in_.size() >= bytes; });
}

bool PageClient::Receive(Message* message, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  if (fd_ < 0 || !Fill(2, deadline)) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(in_.data());
  size_t size = p[1] & 0x7F, header = 2;
  if (size == 126) {
    if (!Fill(4, deadline)) return false;
    // The append in Fill may have moved the string's storage, so the pointer is taken again.
    p = reinterpret_cast<const unsigned char*>(in_.data());
    size = static_cast<size_t>(p[2]) << 8 | p[3];
    header = 4;
  }
  // Nothing is erased before the frame is whole, so after a time-out the next call starts at the
  // same frame.
  if (!Fill(header + size, deadline)) return false;
  message->opcode = in_[0] & 0x0F;
  message->payload = in_.substr(header, size);
  in_.erase(0, header + size);
  return true;
}

bool PageClient::Close(std::chrono::milliseconds timeout) {
  if (!SendFrame(0x8, std::string("\x03\xE9", 2))) return false;  // 1001: going away
  Message reply;
  while (Receive(&reply, timeout)) {
    if (reply.opcode == 0x8) return true;
  }
  return false;
}

void PageClient::CloseAndDrop() {
  SendFrame(0x8, std::string("\x03\xE9", 2));
  Drop();
}

void PageClient::Drop() {
  if (fd_ < 0) return;
  // Lingering for 0 seconds makes close send a reset in place of the usual orderly end.
  linger hard{1, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  ::close(fd_);
  fd_ = -1;
}

}  // namespace zamu
