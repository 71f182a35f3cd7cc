/*
 * Receives and sends OSC datagrams over IPv4 UDP, with each handle being the socket's own file
 * descriptor. Addresses stay in host byte order for callers; make_address turns a host and port
 * into the network-order form that bind and sendto take. A receiver is opened once, then
 * plat_udp_receive is called until it answers plat_udp_empty. Sending shares no state with it:
 * each send opens a socket, uses it once and closes it.
 */
#include "platform/plat_osc.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <linux/sock_diag.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {
// Asked for; the system cuts it to what it allows (net.core.rmem_max, doubled by the kernel).
constexpr int receive_buffer_wanted = 8 * 1024 * 1024;

bool all_digits_and_dots(const char* s) {
  for (; *s; ++s)
    if (!((*s >= '0' && *s <= '9') || *s == '.')) return false;
  return true;
}

bool make_address(const char* host, int port, sockaddr_in* out) {
  std::memset(out, 0, sizeof *out);
  out->sin_family = AF_INET;
  out->sin_port = htons(static_cast<uint16_t>(port));
  uint32_t a = 0;
  if (port < 0 || port > 65535 || !plat_ipv4_lookup(host, &a)) return false;
  out->sin_addr.s_addr = htonl(a);
  return true;
}

// A size of 0 sends an empty datagram and counts as sent. A negative size must stop here, since
// the cast to size_t would make it huge.
int send_on(int fd, const char* ip, int port, const uint8_t* data, int size) {
  sockaddr_in addr;
  if (!make_address(ip, port, &addr) || size < 0) return 0;
  const ssize_t n = sendto(fd, data, static_cast<size_t>(size), 0,
                           reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  return n == size ? 1 : 0;
}
}  // namespace

// *addr is written only on success, so a caller's earlier value survives a failed lookup.
bool plat_ipv4_lookup(const char* host, uint32_t* addr) {
  if (!host || !host[0] || !addr) return false;
  in_addr a{};
  if (inet_pton(AF_INET, host, &a) == 1) {
    *addr = ntohl(a.s_addr);
    return true;
  }
  // The resolver reads "10.1" as 10.0.0.1: only names are looked up.
  if (all_digits_and_dots(host)) return false;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Naming one socket type keeps the resolver from listing the same address once per type.
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return false;
  bool ok = false;
  // The first IPv4 entry wins; the list is freed whether or not one was found.
  for (const addrinfo* p = found; p && !ok; p = p->ai_next)
    if (p->ai_family == AF_INET && p->ai_addr) {
      *addr = ntohl(reinterpret_cast<const sockaddr_in*>(p->ai_addr)->sin_addr.s_addr);
      ok = true;
    }
  freeaddrinfo(found);
  return ok;
}

bool plat_ipv4_is_loopback(uint32_t addr) { return (addr >> 24) == 127; }

void plat_ipv4_text(uint32_t addr, char* out, size_t size) {
  if (!out || size == 0) return;
  std::snprintf(out, size, "%u.%u.%u.%u", addr >> 24, (addr >> 16) & 255u, (addr >> 8) & 255u,
                addr & 255u);
}

int plat_udp_open(const char* host, int port) {
  sockaddr_in addr;
  if (!make_address(host, port, &addr)) return -1;
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // A burst arrives between two frames: room for thousands of datagrams. The forced size
  // needs a privilege most users lack; the plain one is cut to the system's limit.
  const int want = receive_buffer_wanted;
  if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &want, sizeof want) != 0)
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &want, sizeof want);
  const int on = 1;
  // Asks the kernel to attach its drop count to received datagrams, which plat_udp_receive picks
  // up as a control message.
  setsockopt(fd, SOL_SOCKET, SO_RXQ_OVFL, &on, sizeof on);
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
  // Asking the socket gives the real port even when it was opened with port 0.
  if (getsockname(handle, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return 0;
  return ntohs(addr.sin_port);
}

int plat_udp_receive_buffer(int handle) {
  if (handle < 0) return 0;
  int size = 0;
  socklen_t len = sizeof size;
  if (getsockopt(handle, SOL_SOCKET, SO_RCVBUF, &size, &len) != 0) return 0;
  return size;
}

uint32_t plat_udp_dropped(int handle) {
  if (handle < 0) return 0;
  uint32_t info[SK_MEMINFO_VARS] = {};
  socklen_t len = sizeof info;
  // The kernel sets len to the bytes it filled in; the drop count is read only when the answer
  // reaches that far.
  if (getsockopt(handle, SOL_SOCKET, SO_MEMINFO, info, &len) != 0 ||
      len < (SK_MEMINFO_DROPS + 1) * sizeof(uint32_t))
    return 0;
  return info[SK_MEMINFO_DROPS];
}

int plat_udp_receive(int handle, uint8_t* buf, int size, plat_udp_meta* meta) {
  if (handle < 0 || !buf || size <= 0) return plat_udp_error;
  for (;;) {
    // Rebuilt on each round, because recvmsg overwrites the name and control lengths in msg.
    sockaddr_in from{};
    iovec io{buf, static_cast<size_t>(size)};
    alignas(cmsghdr) uint8_t control[CMSG_SPACE(sizeof(uint32_t))];
    msghdr msg{};
    msg.msg_name = &from;
    msg.msg_namelen = sizeof from;
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    // MSG_TRUNC answers the datagram's whole length, so a cut one is known and dropped.
    const ssize_t n = recvmsg(handle, &msg, MSG_TRUNC);
    if (n >= 0) {
      // meta->dropped changes only when a count came along; otherwise it keeps what the caller had
      // there.
      if (meta) {
        meta->from = msg.msg_namelen >= sizeof from ? ntohl(from.sin_addr.s_addr) : 0;
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
          if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SO_RXQ_OVFL &&
              c->cmsg_len >= CMSG_LEN(sizeof(uint32_t)))
            std::memcpy(&meta->dropped, CMSG_DATA(c), sizeof(uint32_t));
      }
      // With a 1024-byte buffer, a 1500-byte datagram gives n = 1500 and so plat_udp_too_long.
      return n > size ? plat_udp_too_long : static_cast<int>(n);
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return plat_udp_empty;
    // A refused earlier send (ICMP) is no fault of this socket.
    if (errno == ECONNREFUSED) continue;
    return plat_udp_error;
  }
}

int plat_udp_send(const char* ip, int port, const uint8_t* data, int size) {
  // Unlike the receiving socket this one blocks, so a send may wait for buffer room.
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  const int sent = send_on(fd, ip, port, data, size);
  close(fd);
  return sent;
}

int plat_udp_send_from(const char* from_ip, const char* ip, int port, const uint8_t* data,
                       int size) {
  sockaddr_in local;
  // Port 0 leaves the choice of source port to the system; only the source address is fixed.
  if (!make_address(from_ip, 0, &local)) return 0;
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  const int sent = bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0
                       ? send_on(fd, ip, port, data, size)
                       : 0;
  close(fd);
  return sent;
}
