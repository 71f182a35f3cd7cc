#include "platform/plat_osc.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {
bool make_address(const char* ip, int port, sockaddr_in* out) {
  std::memset(out, 0, sizeof *out);
  out->sin_family = AF_INET;
  out->sin_port = htons(static_cast<uint16_t>(port));
  return ip && port >= 0 && port <= 65535 && inet_pton(AF_INET, ip, &out->sin_addr) == 1;
}
}  // namespace

int plat_udp_open(const char* ip, int port) {
  sockaddr_in addr;
  if (!make_address(ip, port, &addr)) return -1;
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

void plat_udp_close(int handle) {
  if (handle >= 0) close(handle);
}

int plat_udp_port(int handle) {
  if (handle < 0) return 0;
  sockaddr_in addr;
  socklen_t len = sizeof addr;
  if (getsockname(handle, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return 0;
  return ntohs(addr.sin_port);
}

int plat_udp_receive(int handle, uint8_t* buf, int size) {
  if (handle < 0 || !buf || size <= 0) return plat_udp_error;
  for (;;) {
    // MSG_TRUNC answers the datagram's whole length, so a cut one is known and dropped.
    const ssize_t n = recv(handle, buf, static_cast<size_t>(size), MSG_TRUNC);
    if (n >= 0) return n > size ? plat_udp_too_long : static_cast<int>(n);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return plat_udp_empty;
    // A refused earlier send (ICMP) is no fault of this socket.
    if (errno == ECONNREFUSED) continue;
    return plat_udp_error;
  }
}

int plat_udp_send(const char* ip, int port, const uint8_t* data, int size) {
  sockaddr_in addr;
  if (!make_address(ip, port, &addr) || size < 0) return 0;
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  const ssize_t n = sendto(fd, data, static_cast<size_t>(size), 0,
                           reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  close(fd);
  return n == size ? 1 : 0;
}
