// IPv4 UDP sockets for the OSC receiver: non-blocking, so the engine thread drains them once a
// frame without a thread of its own. Handles are small non-negative ids; -1 is none.
#pragma once
#include <cstdint>

// Binds a receiving socket to ip:port (port 0 takes any free port). -1 when the address is no
// IPv4 address or the bind fails.
int plat_udp_open(const char* ip, int port);
void plat_udp_close(int handle);
// The port the socket is bound to; 0 for a bad handle.
int plat_udp_port(int handle);

enum plat_udp_result : int {
  plat_udp_empty = -1,     // nothing waiting
  plat_udp_error = -2,     // the socket failed; it stays unusable
  plat_udp_too_long = -3,  // a datagram longer than the buffer came and was dropped whole
};
// Takes the next datagram into buf: its length (0 for an empty datagram), or a plat_udp_result.
int plat_udp_receive(int handle, uint8_t* buf, int size);
// Sends one datagram to ip:port from a passing socket (tests, tools). 1 when sent.
int plat_udp_send(const char* ip, int port, const uint8_t* data, int size);
