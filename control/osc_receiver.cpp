#include <cstdio>
#include <cstring>

#include "control/control.h"
#include "control/osc.h"
#include "control/rec_line.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/str.h"
#include "platform/plat_osc.h"

osc_socket_t osc_socket;
char osc_address_text[128] = "/sormandelix";
int32_t osc_seq_time = -1;

namespace {
size_t text_length(const uint8_t* s, size_t room) {
  const void* z = std::memchr(s, 0, room);
  return z ? static_cast<size_t>(static_cast<const uint8_t*>(z) - s) : room;
}

size_t aligned(size_t n) { return (n + 3) & ~size_t{3}; }

void lower(char* s) {
  for (; *s; ++s) *s = str_lower_char(*s);
}
}  // namespace

int osc_open() {
  osc_close();
  if (!cfg_has("osc_port")) return 0;
  int32_t port = 7777;
  if (cfg_has_value("osc_port")) {
    if (!cfg_value_is_digits("osc_port") || cfg_get_int("osc_port") > 65535) {
      log_msg("! osc_port=%.32s is no port number - OSC off !", cfg_get("osc_port"));
      return 0;
    }
    port = cfg_get_int("osc_port");
  }
  const char* ip = cfg_has_value("osc_ip") ? cfg_get("osc_ip") : "127.0.0.1";
  if (cfg_has_value("osc_address")) {
    std::snprintf(osc_address_text, sizeof osc_address_text, "%s", cfg_get("osc_address"));
    lower(osc_address_text);
  } else {
    std::strcpy(osc_address_text, "/sormandelix");
  }
  osc_socket.handle = plat_udp_open(ip, port);
  if (osc_socket.handle < 0) {
    log_msg("! osc: cannot receive on %.64s:%d - OSC off !", ip, port);
    return 0;
  }
  osc_socket.size = osc_buffer_size;
  osc_socket.buffer.assign(static_cast<size_t>(osc_buffer_size) + 1, 0);
  osc_socket.running = 1;
  log_msg("> osc < receiving on %.64s:%d for %s", ip, plat_udp_port(osc_socket.handle),
          osc_address_text);
  return 1;
}

int osc_bound_port() { return osc_socket.running ? plat_udp_port(osc_socket.handle) : 0; }

// No wait before the close: the receiver is drained on this thread, nothing else reads it.
void osc_close() {
  osc_socket.running = 0;
  if (osc_socket.handle >= 0) plat_udp_close(osc_socket.handle);
  osc_socket.handle = -1;
  osc_socket.buffer.clear();
  osc_socket.buffer.shrink_to_fit();
  osc_seq_time = -1;
}

int osc_poll() {
  while (osc_socket.running) {
    uint8_t* buf = osc_socket.buffer.data();
    const int n = plat_udp_receive(osc_socket.handle, buf, osc_socket.size);
    if (n == plat_udp_empty) break;
    if (n == plat_udp_error) {
      osc_socket.running = 0;
      log_msg("! osc: receive failed - OSC off !");
      break;
    }
    if (n == plat_udp_too_long) {
      log_msg("! osc: datagram over %d bytes dropped", osc_socket.size);
      continue;
    }
    if (n == 0) continue;
    buf[n] = 0;
    osc_on_datagram(buf, n);
  }
  return 0;
}

int osc_on_datagram(const uint8_t* data, int32_t size) {
  if (!data || size <= 0) return 0;
  const size_t n = static_cast<size_t>(size);
  const size_t addr_len = text_length(data, n);
  char address[sizeof osc_address_text];
  if (addr_len >= sizeof address) return 0;  // longer than any address we answer to
  std::memcpy(address, data, addr_len);
  address[addr_len] = 0;
  // The text follows the address's padding: byte 16 for "/sormandelix".
  size_t at = aligned(addr_len + 1);
  if (at >= n) return 0;
  if (data[at] == ',') {
    // A message with type tags, as OSC clients send it: the text is its first, string argument.
    const size_t tags_len = text_length(data + at, n - at);
    if (tags_len < 2 || data[at + 1] != 's') return 0;
    at += aligned(tags_len + 1);
    if (at >= n) return 0;
  }
  const size_t len = text_length(data + at, n - at);
  if (len > static_cast<size_t>(rec_line_max)) {
    log_msg("! event line over %d characters: skipped", rec_line_max);
    return 0;
  }
  char command[rec_line_max + 1];
  std::memcpy(command, data + at, len);
  command[len] = 0;
  osc_on_message(address, command);
  return 1;
}

void osc_on_message(char* address, char* command) {
  lower(address);
  if (std::strcmp(address, osc_address_text) != 0) return;
  str_trim(command);
  if (!std::strcmp(command, "osc_seq_start")) {
    osc_seq_time = eng_time_ms;
    return;
  }
  if (!std::strcmp(command, "osc_seq_end")) {
    osc_seq_time = -1;
    return;
  }
  int32_t arrival = eng_time_ms;
  int32_t* time = osc_seq_time >= 0 ? &osc_seq_time : &arrival;
  // Lines from the network may not name files outside the data folders: they keep their origin.
  const uint8_t outer = rec_insert_origin;
  rec_insert_origin = rec_origin_osc;
  rec_parse_line(time, command, 0);
  rec_insert_origin = outer;
}

int get_file_content(const char* name, std::string* out) {
  out->clear();
  FILE* f = name ? std::fopen(name, "rb") : nullptr;
  if (!f) return -1;
  char chunk[4096 + 1];
  for (;;) {
    const size_t got = std::fread(chunk, 1, 4096, f);
    if (!got) break;
    chunk[got] = 0;
    out->append(chunk, std::strlen(chunk));
  }
  std::fclose(f);
  if (!out->empty()) return 0;
  log_msg("osc > get_file_content: No buffer");
  return -1;
}
