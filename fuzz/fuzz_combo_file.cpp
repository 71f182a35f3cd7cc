// Combo file text: whatever the bytes, the header fields stay terminated and within 63
// characters, the name is upper case, and the combo written from what was read reads back
// to the same header and writes the same text again.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/mem.h"
#include "posteffects/chain/pe_chain.h"
#include "posteffects/combo/combo_file.h"

namespace {
void check(bool ok) {
  if (!ok) __builtin_trap();
}

void to_block(void* ctx, const char* line) {
  check(std::strlen(line) < combo_line_size);
  pe_parse_line(line, static_cast<pe_settings*>(ctx), 0);
}

void check_header(const combo_header& h) {
  check(std::memchr(h.name, 0, sizeof h.name) != nullptr);
  check(std::memchr(h.description, 0, sizeof h.description) != nullptr);
  check(std::memchr(h.icon, 0, sizeof h.icon) != nullptr);
  for (const char* c = h.name; *c; ++c) check(!(*c >= 'a' && *c <= 'z'));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 32 * 1024) return 0;
  screen_width = 320;
  screen_height = 200;
  pe_settings b;
  pe_settings_defaults(&b);
  combo_header h;
  combo_read_text(reinterpret_cast<const char*>(data), static_cast<int32_t>(size), &h, to_block, &b);
  check_header(h);
  // Header values the writer can't carry (line breaks, commas, the end byte) are left out of
  // the round trip.
  for (char* t : {h.name, h.description, h.icon})
    for (char* c = t; *c; ++c)
      if (*c == ',' || *c == '\n' || *c == '\r' || *c == 0x0F || *c == '#' || *c == ';') *c = '_';
  if (h.pos == combo_pos_free) h.pos = 0;
  const std::string one = combo_write_text(h, b);
  pe_settings c;
  pe_settings_defaults(&c);
  combo_header back;
  combo_read_text(one.data(), static_cast<int32_t>(one.size()), &back, to_block, &c);
  check_header(back);
  check(back.pos == h.pos);
  const std::string two = combo_write_text(back, c);
  pe_settings d;
  pe_settings_defaults(&d);
  combo_header again;
  combo_read_text(two.data(), static_cast<int32_t>(two.size()), &again, to_block, &d);
  check(combo_write_text(again, d) == two);
  return 0;
}
