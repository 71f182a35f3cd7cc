/*
 * Receives show commands over UDP and runs them as event lines. osc_open reads the settings and
 * binds the socket, osc_poll drains it within a frame's limits, and osc_close ends it. A datagram
 * from an allowed sender goes through osc_on_datagram to on_packet, which unpacks bundles, then
 * on_message, which cuts out address and text, and osc_on_message, which compares the address and
 * passes the line to rec_parse_line. The socket, the rx state and the sequence time are shared by
 * these steps without a lock, so they belong on one thread.
 */
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "control/control.h"
#include "control/osc.h"
#include "control/osc_packet.h"
#include "control/rec_line.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/str.h"
#include "platform/plat_file.h"
#include "platform/plat_osc.h"

osc_socket_t osc_socket;
// Set when the last osc_poll stopped at a limit rather than at an empty socket.
uint8_t osc_poll_bounded = 0;
char osc_address_text[128] = "/sormandelix";
// The time given to lines between "osc_seq_start" and "osc_seq_end"; -1 outside such a sequence.
int32_t osc_seq_time = -1;

namespace {
// Senders and addresses are logged once each; past this many the rest go unnamed.
constexpr size_t logged_max = 64;

// osc_open replaces the whole record, so the once-only logs and the drop counts start afresh with
// each opening.
struct receiver_state {
  bool loopback_only = true;      // no "osc_allow": the machine itself only
  std::vector<uint32_t> allowed;  // else these senders
  std::vector<uint32_t> refused_logged;
  std::vector<std::string> textless_logged;
  uint32_t drops_seen = 0;        // the kernel's running count
  uint32_t drops_logged = 0;
  uint32_t drop_log_ms = 0;
  bool drop_logged_once = false;
} rx;

// Gives room when no zero byte is found, so callers can use unterminated text without reading past
// it.
size_t text_length(const uint8_t* s, size_t room) {
  const void* z = std::memchr(s, 0, room);
  return z ? static_cast<size_t>(static_cast<const uint8_t*>(z) - s) : room;
}

// Rounds up to a multiple of 4: 13 gives 16, and 12 stays 12.
size_t aligned(size_t n) { return (n + 3) & ~size_t{3}; }

void lower(char* s) {
  for (; *s; ++s) *s = str_lower_char(*s);
}

uint32_t read_be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

// "osc_allow": a comma list of addresses or host names; entries that name nothing are left out.
void read_allow_list() {
  rx.loopback_only = !cfg_has_value("osc_allow");
  rx.allowed.clear();
  if (rx.loopback_only) return;
  const std::string list = cfg_get("osc_allow");
  size_t at = 0;
  // The comparison includes the list's size so that the last entry, which has no comma behind it,
  // is handled; at then becomes size + 1 and ends the loop.
  while (at <= list.size()) {
    size_t comma = list.find(',', at);
    if (comma == std::string::npos) comma = list.size();
    std::string entry = list.substr(at, comma - at);
    while (!entry.empty() && entry.front() == ' ') entry.erase(entry.begin());
    while (!entry.empty() && entry.back() == ' ') entry.pop_back();
    uint32_t a = 0;
    if (!entry.empty() && plat_ipv4_lookup(entry.c_str(), &a)) rx.allowed.push_back(a);
    else if (!entry.empty()) log_msg("! osc_allow: %.63s is no address - left out !", entry.c_str());
    at = comma + 1;
  }
  if (rx.allowed.empty()) log_msg("! osc_allow names no sender - every datagram is refused !");
}

// Once osc_allow has a value, the machine itself gets no exception: its address must be on the
// list too.
bool sender_allowed(uint32_t from) {
  if (rx.loopback_only) return plat_ipv4_is_loopback(from);
  for (uint32_t a : rx.allowed)
    if (a == from) return true;
  return false;
}

void refuse_sender(uint32_t from) {
  for (uint32_t a : rx.refused_logged)
    if (a == from) return;
  if (rx.refused_logged.size() >= logged_max) return;
  rx.refused_logged.push_back(from);
  char text[16];
  plat_ipv4_text(from, text, sizeof text);
  log_msg("! osc: datagrams from %s refused (not an allowed sender, see osc_allow) !", text);
}

// The kernel's count of datagrams it had no room for, reported at most once a second.
void note_drops(uint32_t running) {
  // Only a higher count is taken, so an older or smaller reading cannot make the difference below
  // wrap.
  if (running > rx.drops_seen) rx.drops_seen = running;
  if (rx.drops_seen == rx.drops_logged) return;
  const uint32_t now = clock_timer();
  // Unsigned subtraction stays right when the timer wraps. Drops held back here remain pending:
  // with 5 logged and 9 seen within the second, the next report after it says 4.
  if (rx.drop_logged_once && now - rx.drop_log_ms < 1000) return;
  log_msg("! osc: %u datagrams dropped - they came faster than the receive buffer holds !",
          rx.drops_seen - rx.drops_logged);
  rx.drops_logged = rx.drops_seen;
  rx.drop_log_ms = now;
  rx.drop_logged_once = true;
}

void log_textless(const char* address, const char* tags) {
  for (const std::string& a : rx.textless_logged)
    if (a == address) return;
  if (rx.textless_logged.size() >= logged_max) return;
  rx.textless_logged.emplace_back(address);
  log_msg("! osc: a message to %.64s carries no text first (type tags \"%.16s\") - ignored !",
          address, tags);
}

int on_message(const uint8_t* data, size_t n);

// A bundle's elements in order; its time tag is not waited for: they apply at arrival.
int on_packet(const uint8_t* data, size_t n, int depth) {
  // Data too short for the name, or not starting with it, is a message. The result counts the
  // lines handed on, which osc_poll adds to its limit.
  if (n < 8 || std::memcmp(data, "#bundle", 8) != 0) return on_message(data, n);
  if (depth >= osc_parse_max_depth) {
    log_msg("! osc: bundles nested deeper than %d dropped", osc_parse_max_depth);
    return 0;
  }
  if (n < 16) {
    log_msg("! osc: a bundle without its time tag dropped");
    return 0;
  }
  int handed = 0;
  size_t i = 16;
  while (i < n) {
    // No multiple of 4 is required of n here, so the size word itself may be cut off. The
    // substitute ~0u fails the s % 4 test first, which keeps n - i - 4 from being evaluated when
    // it would wrap.
    const uint32_t s = i + 4 <= n ? read_be32(data + i) : ~0u;
    if (s % 4 != 0 || s > n - i - 4) {
      log_msg("! osc: a bundle element of a bad size - the rest of the bundle dropped");
      break;
    }
    // Elements are applied as they are met, so those before a bad one have already taken effect.
    handed += on_packet(data + i + 4, s, depth + 1);
    i += 4 + s;
  }
  return handed;
}

int on_message(const uint8_t* data, size_t n) {
  if (n == 0) return 0;
  const size_t addr_len = text_length(data, n);
  char address[sizeof osc_address_text];
  if (addr_len >= sizeof address) return 0;  // longer than any address we answer to
  std::memcpy(address, data, addr_len);
  address[addr_len] = 0;
  // The text follows the address's padding: byte 16 for "/sormandelix".
  size_t at = aligned(addr_len + 1);
  // Nothing after the address means no text to run.
  if (at >= n) return 0;
  if (data[at] == ',') {
    // A message with type tags, as OSC clients send it: the text is its first, string argument.
    const size_t tags_len = text_length(data + at, n - at);
    // The tag string needs a comma and then s or S first; further tags are accepted, but their
    // arguments are not read.
    if (tags_len < 2 || (data[at + 1] != 's' && data[at + 1] != 'S')) {
      char tags[17];
      const size_t k = tags_len < sizeof tags - 1 ? tags_len : sizeof tags - 1;
      // Up to 16 tag characters are copied for the log, and unprintable ones in tags and address
      // become '?'.
      std::memcpy(tags, data + at, k);
      tags[k] = 0;
      for (char* c = tags; *c; ++c)
        if (static_cast<uint8_t>(*c) < 0x20 || static_cast<uint8_t>(*c) > 0x7e) *c = '?';
      for (char* c = address; *c; ++c)
        if (static_cast<uint8_t>(*c) < 0x20 || static_cast<uint8_t>(*c) > 0x7e) *c = '?';
      log_textless(address, tags);
      return 0;
    }
    // The tags are padded like the address: ",s" takes aligned(3) = 4 bytes, so after
    // "/sormandelix" the text starts at byte 20. Without tags it starts at byte 16 directly.
    at += aligned(tags_len + 1);
    if (at >= n) return 0;
  }
  // The text may end at the message's end instead of a zero byte.
  const size_t len = text_length(data + at, n - at);
  if (len > static_cast<size_t>(rec_line_max)) {
    log_msg("! event line over %d characters: skipped", rec_line_max);
    return 0;
  }
  char command[rec_line_max + 1];
  std::memcpy(command, data + at, len);
  command[len] = 0;
  // Both arguments are local copies because osc_on_message changes them in place. The address is
  // compared only there, so a line for another address still counts as handed on.
  osc_on_message(address, command);
  return 1;
}
}  // namespace

int osc_open() {
  // Closing first lets a second call reopen with changed settings, and leaves OSC off when one of
  // the returns below is taken.
  osc_close();
  if (!cfg_has("osc_port")) return 0;
  int32_t port = 7777;
  // The key without a value keeps the default port.
  if (cfg_has_value("osc_port")) {
    if (!cfg_value_is_digits("osc_port") || cfg_get_int("osc_port") > 65535) {
      log_msg("! osc_port=%.32s is no port number - OSC off !", cfg_get("osc_port"));
      return 0;
    }
    port = cfg_get_int("osc_port");
  }
  const char* ip = cfg_has_value("osc_ip") ? cfg_get("osc_ip") : "127.0.0.1";
  // Must come before read_allow_list, which fills this record.
  rx = receiver_state{};
  read_allow_list();
  if (cfg_has_value("osc_address")) {
    std::snprintf(osc_address_text, sizeof osc_address_text, "%s", cfg_get("osc_address"));
    // Incoming addresses are lowered too, which makes the comparison ignore case.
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
  // The extra byte holds the zero that osc_poll writes behind a datagram of full size.
  osc_socket.buffer.assign(static_cast<size_t>(osc_buffer_size) + 1, 0);
  osc_socket.running = 1;
  // The port is asked of the socket, so the log shows what was really bound.
  const int bound = plat_udp_port(osc_socket.handle);
  log_msg("> osc < receiving on %.64s:%d for %s (receive buffer %d KB)", ip, bound,
          osc_address_text, plat_udp_receive_buffer(osc_socket.handle) / 1024);
  uint32_t local = 0;
  if (plat_ipv4_lookup(ip, &local) && !plat_ipv4_is_loopback(local))
    log_msg("!! osc: %.64s:%d is reachable from other machines - anyone who can reach the port "
            "steers the show; senders allowed: %.63s !!",
            ip, bound, rx.loopback_only ? "this machine only - name others in osc_allow" : cfg_get("osc_allow"));
  return 1;
}

int osc_bound_port() { return osc_socket.running ? plat_udp_port(osc_socket.handle) : 0; }

// No wait before the close: the receiver is drained on this thread, nothing else reads it.
void osc_close() {
  osc_socket.running = 0;
  if (osc_socket.handle >= 0) plat_udp_close(osc_socket.handle);
  // Marks the socket closed, so a repeated call does not close the handle twice.
  osc_socket.handle = -1;
  osc_socket.buffer.clear();
  osc_socket.buffer.shrink_to_fit();
  osc_seq_time = -1;
}

int osc_poll() {
  osc_poll_bounded = 0;
  int32_t datagrams = 0, lines = 0;
  while (osc_socket.running) {
    // Checked between datagrams only, so one bundle can carry lines past its limit. What is left
    // waits in the socket for the next call.
    if (datagrams >= osc_frame_datagrams || lines >= osc_frame_lines) {
      osc_poll_bounded = 1;
      break;
    }
    uint8_t* buf = osc_socket.buffer.data();
    plat_udp_meta meta;
    const int n = plat_udp_receive(osc_socket.handle, buf, osc_socket.size, &meta);
    if (n == plat_udp_empty) break;
    if (n == plat_udp_error) {
      // Ends the polling; the handle itself is released by osc_close.
      osc_socket.running = 0;
      log_msg("! osc: receive failed - OSC off !");
      break;
    }
    // Refused, oversized and empty datagrams count as well, so a stream of them cannot hold up the
    // frame.
    ++datagrams;
    note_drops(meta.dropped);
    // Tested before the size, so an oversized datagram from a refused sender is handled as a
    // refusal.
    if (!sender_allowed(meta.from)) {
      refuse_sender(meta.from);
      continue;
    }
    if (n == plat_udp_too_long) {
      log_msg("! osc: datagram over %d bytes dropped", osc_socket.size);
      continue;
    }
    if (n == 0) continue;
    buf[n] = 0;
    lines += osc_on_datagram(buf, n);
  }
  // The drops behind the last datagram taken are counted now, not with the next one.
  if (osc_socket.running) note_drops(plat_udp_dropped(osc_socket.handle));
  return 0;
}

// Does no sender check of its own; osc_poll has made it before calling.
int osc_on_datagram(const uint8_t* data, int32_t size) {
  if (!data || size <= 0) return 0;
  return on_packet(data, static_cast<size_t>(size), 0);
}

void osc_on_message(char* address, char* command) {
  lower(address);
  // A plain comparison of the whole address: OSC wildcard patterns are not expanded.
  if (std::strcmp(address, osc_address_text) != 0) return;
  str_trim(command);
  if (!std::strcmp(command, "osc_seq_start")) {
    // Freezes the time for the lines that follow, so they share this starting point however late
    // each arrives.
    osc_seq_time = eng_time_ms;
    return;
  }
  if (!std::strcmp(command, "osc_seq_end")) {
    osc_seq_time = -1;
    return;
  }
  int32_t arrival = eng_time_ms;
  // Within a sequence the shared time itself is passed, not a copy, so a change made through the
  // pointer lasts to the next line. Zero counts as a running sequence.
  int32_t* time = osc_seq_time >= 0 ? &osc_seq_time : &arrival;
  // Lines from the network may not name files outside the data folders: they keep their origin.
  const uint8_t outer = rec_insert_origin;
  rec_insert_origin = rec_origin_osc;
  rec_parse_line(time, command, 0);
  // Put back at once, or lines from elsewhere would be treated as coming from the network.
  rec_insert_origin = outer;
}

// Returns 0 with the text in out, or -1 when the name is null, the file does not open or no text
// was read; out is then empty.
int get_file_content(const char* name, std::string* out) {
  out->clear();
  FILE* f = name ? plat_fopen_regular(name, "rb") : nullptr;
  if (!f) return -1;
  // One byte more than is read, for the zero that ends the chunk for strlen.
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
