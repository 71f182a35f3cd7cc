// OSC packets: the parser on any bytes (read into an exactly sized copy, so a read past the
// packet's end is caught), every stored argument of a known kind; then the builder driven by
// the same bytes as a program of calls, which must never write past its buffer and must leave
// its write position inside it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "control/osc_packet.h"

namespace {
void check(bool ok) {
  if (!ok) std::abort();
}

void run_builder(const uint8_t* data, size_t size) {
  if (size < 2) return;
  const int32_t room = data[0] % 200;
  // Exactly `room` bytes (a real allocation even for 0), so any write past them is caught.
  std::unique_ptr<uint8_t[]> mem(new uint8_t[static_cast<size_t>(room)]);
  osc_packet_buf p;
  osc_packet_init(&p, mem.get(), room);
  size_t at = 1;
  while (at < size) {
    const uint8_t op = data[at++];
    const size_t n = at < size ? data[at++] % 12 : 0;
    std::string text(reinterpret_cast<const char*>(data + (at < size ? at : size)),
                     std::min(n, size - std::min(at, size)));
    text = text.c_str();  // up to its first zero byte
    at += n;
    float floats[8] = {0.5f, 1.0f, -2.0f, 3.5f, 1e9f, 0.0f, -0.0f, 7.0f};
    switch (op % 6) {
      case 0: osc_open_bundle(&p, op, n); break;
      case 1: osc_write_address(&p, ("/" + text).c_str()); break;
      case 2: osc_write_address_types(&p, "/t", ("," + text).c_str()); break;
      // Counts near 2^30 and 2^31 whose 4 x count wraps.
      case 3: osc_write_floats(&p, static_cast<int32_t>(n % 9) + (op & 0x80 ? (op & 0x40 ? 0x7FFFFFF7 : 0x40000000) : 0), floats); break;
      case 4: osc_write_string(&p, text.c_str()); break;
      case 5: osc_finish_packet(&p); break;
    }
    check(p.write_pos >= p.buffer && p.write_pos <= p.buffer + p.size);
  }
  const int32_t n = osc_finish_packet(&p);
  if (n >= 0) {
    check(n <= room);
    osc_parse_result r;
    osc_parse_packet(p.buffer, n, &r);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  std::vector<uint8_t> exact(data, data + size);
  osc_parse_result r;
  osc_parse_packet(exact.data(), static_cast<int32_t>(exact.size()), &r);
  check(r.arg_count == static_cast<int32_t>(r.args.size()));
  for (const osc_arg& a : r.args) check(a.kind >= OSC_ARG_NIL && a.kind <= OSC_ARG_INFINITUM);
  check(r.address.size() <= size);
  if (size && (exact[0] & 1)) run_builder(exact.data() + 1, size - 1);
  return 0;
}
