// Fuzzes post-effect settings lines: every input line is applied to a stage block, the block
// is written, read back after "init" and written again, twice over; the second and third
// texts must be equal (the first may differ where a written value reads back otherwise, as a
// pair generator code of 0 does).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/mem.h"
#include "posteffects/chain/pe_chain.h"

namespace {
void check(bool ok) {
  if (!ok) __builtin_trap();
}

std::string text;
void collect(const char* line) {
  check(std::strlen(line) < 600);
  text += line;
  text += '\n';
}

std::string write_block(const pe_settings& b) {
  text.clear();
  pe_write_block(&b, collect);
  return text;
}

void read_text(const std::string& t, pe_settings* b) {
  size_t pos = 0;
  while (pos < t.size()) {
    size_t end = t.find('\n', pos);
    if (end == std::string::npos) end = t.size();
    pe_parse_line(t.substr(pos, end - pos).c_str(), b, 1);
    pos = end + 1;
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16 * 1024) return 0;
  screen_width = 320;
  screen_height = 200;
  pe_settings b;
  pe_settings_defaults(&b);
  read_text(std::string(reinterpret_cast<const char*>(data), size), &b);
  for (int32_t i = 0; i < pe_effect_count; ++i) check(b.pos[i].x >= 0 && b.pos[i].x <= 360);
  check(b.plusfx_pos <= 3);
  const std::string one = write_block(b);
  pe_settings c;
  pe_settings_defaults(&c);
  read_text(one, &c);
  const std::string two = write_block(c);
  pe_settings d;
  std::memset(&d, 0x33, sizeof d);
  read_text(two, &d);
  const std::string three = write_block(d);
  check(two == three);
  return 0;
}
