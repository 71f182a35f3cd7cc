// The OSC receiver: UDP datagrams addressed to "osc_address" carry one event line each (raw
// after the address, or as the string argument of a ",s" message) and become events of the
// record list at their arrival time. Engine thread only: the socket is drained once a frame.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct osc_socket_t {
  int handle = -1;
  int32_t size = 0;              // receive buffer capacity; a longer datagram is dropped whole
  uint8_t running = 0;
  std::vector<uint8_t> buffer;   // size + 1 bytes: the last datagram, zero-terminated
};
extern osc_socket_t osc_socket;
constexpr int32_t osc_buffer_size = 4096;
extern char osc_address_text[128];  // lower case
extern int32_t osc_seq_time;        // -1: no sequence open

// With "osc_port" in the configuration (empty: 7777) binds to "osc_ip" (an address or a host
// name, else 127.0.0.1) for the address "osc_address" (else "/sormandelix"). Datagrams are taken
// only from the senders "osc_allow" lists (a comma list of addresses or host names; without it,
// this machine's loopback addresses); an "osc_ip" other machines reach is logged as a warning.
// 1 running.
int osc_open();
// The bound port (the configuration may ask for 0: any free one); 0 when not running.
int osc_bound_port();
// What one poll (a frame) takes at most: datagrams, and lines handed on (a bundle holds many).
// The rest waits in the socket's receive buffer for the next frames; what overflows it the
// kernel drops, and the drop line counts it. So a flood never holds the frame loop.
constexpr int32_t osc_frame_datagrams = 256;
constexpr int32_t osc_frame_lines = 1024;
// 1 when the last poll stopped at its bound (more may wait).
extern uint8_t osc_poll_bounded;
// Takes the waiting datagrams up to the bounds above; a receive error closes the receiver. A
// refused sender is logged once; datagrams the kernel dropped for want of room are logged at
// most once a second. 0.
int osc_poll();
// One datagram: a message's address and command text, handed to osc_on_message, or a bundle's
// messages in order (nested bundles too). How many texts were handed on. A message whose
// first argument is no text is logged once per address.
int osc_on_datagram(const uint8_t* data, int32_t size);
// Both texts are lower-cased in place; another address is ignored.
void osc_on_message(char* address, char* command);
// A whole text file; 0, or -1 when it cannot be read or is empty (logged).
int get_file_content(const char* name, std::string* out);
