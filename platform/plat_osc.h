// IPv4 UDP sockets for the OSC receiver: non-blocking, so the engine thread drains them once a
// frame without a thread of its own. Handles are small non-negative ids; -1 is none.
// Addresses are IPv4 addresses in host byte order (127.0.0.1 is 0x7F000001).
#pragma once
#include <cstddef>
#include <cstdint>

// A dotted address, or a host name the system resolves ("localhost"), into *addr. A text of
// digits and dots that is no whole address (a cut "192.168.1") is never looked up as a name.
bool plat_ipv4_lookup(const char* host, uint32_t* addr);
bool plat_ipv4_is_loopback(uint32_t addr);  // 127.0.0.0/8
// "a.b.c.d" into out (16 bytes hold any address).
void plat_ipv4_text(uint32_t addr, char* out, size_t size);

// Binds a receiving socket to host:port (a dotted address or a host name; port 0 takes any
// free port). The receive buffer is raised as far as the system allows and the kernel counts
// the datagrams it drops for want of room. -1 when the host is unknown or the bind fails.
int plat_udp_open(const char* host, int port);
void plat_udp_close(int handle);
// The port the socket is bound to; 0 for a bad handle.
int plat_udp_port(int handle);
// The receive buffer the system granted, in bytes; 0 for a bad handle.
int plat_udp_receive_buffer(int handle);

enum plat_udp_result : int {
  plat_udp_empty = -1,     // nothing waiting
  plat_udp_error = -2,     // the socket failed; it stays unusable
  plat_udp_too_long = -3,  // a datagram longer than the buffer came and was dropped whole
};
// What came with a datagram: its sender and the kernel's running count of datagrams dropped
// on this socket (reported with a datagram queued after the drops; 0 until then).
struct plat_udp_meta {
  uint32_t from = 0;
  uint32_t dropped = 0;
};
// The kernel's running count of datagrams dropped on this socket, asked for now.
uint32_t plat_udp_dropped(int handle);
// Takes the next datagram into buf: its length (0 for an empty datagram), or a plat_udp_result.
// meta (may be null) is filled for a datagram, also one that was too long.
int plat_udp_receive(int handle, uint8_t* buf, int size, plat_udp_meta* meta = nullptr);
// Sends one datagram to ip:port from a passing socket (tests, tools). 1 when sent.
int plat_udp_send(const char* ip, int port, const uint8_t* data, int size);
// The same from a socket bound to a local address first (tests: another loopback sender).
int plat_udp_send_from(const char* from_ip, const char* ip, int port, const uint8_t* data, int size);
