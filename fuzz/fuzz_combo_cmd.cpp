// Combo command lines, one a line ("<stage digit><command>,<value>,<value>"), interleaved
// with ticks: whatever the text, the options stay in their ranges, only used rows get
// selected and every fade ends within its length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "core/mem.h"
#include "posteffects/posteffects.h"
#include "sources/host/source_host.h"

namespace {
void check(bool ok) {
  if (!ok) __builtin_trap();
}

void setup() {
  static bool done = false;
  if (done) return;
  done = true;
  screen_width = 64;
  screen_height = 32;
  // The chain answers the stage resets, so each input starts from the defaults.
  src_pfx_proc = pe_proc;
  src_pfx_stages_alloc(pe_block_size);
  for (int s = 0; s < 4; ++s) src_pfx_stage_reset(s);
  for (int r : {0, 1, 2, 5, 49, 300, combo_def_row}) {
    pe_settings* p = nullptr;
    if (!mem_alloc(&p, sizeof(pe_settings), 1)) __builtin_trap();
    pe_settings_defaults(p);
    p->gray = static_cast<uint8_t>(r & 1);
    p->flip_hor = static_cast<uint8_t>(r & 2);
    p->shift_x = r;
    combo_table[r].settings = p;
    combo_table[r].used = r < combo_rows;
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 14)) return 0;
  setup();
  for (int s = 0; s < 4; ++s) {
    src_pfx_stage_reset(s);
    pe_combo_state_reset(s);
  }
  std::istringstream lines(std::string(reinterpret_cast<const char*>(data), size));
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    const int stage = (static_cast<uint8_t>(line[0]) & 3);
    if (line.size() > 1 && line[1] == '!') {  // "<stage>!<dt>": a tick
      source_ctx c{};
      c.row = static_cast<uint8_t>(stage);
      c.params = stage_blocks[stage];
      c.time_step = std::atoi(line.c_str() + 2) & 255;
      combo_tick(&c);
      continue;
    }
    if (line.size() > 1 && line[1] == '~') {
      combo_set_manual(stage, line.size() > 2 && line[2] == '1');
      continue;
    }
    source_ctx c{};
    c.row = static_cast<uint8_t>(stage);
    c.line = line.c_str() + 1;
    combo_command(&c);
  }
  for (int s = 0; s < 4; ++s) {
    const combo_state& cs = pe_combo_state[s];
    check(cs.time >= 1 && cs.time <= 255);
    check(cs.mode >= 0 && cs.mode <= 3);
    for (int r = 0; r < combo_rows; ++r) check(!cs.selected[r] || combo_table[r].used);
    check(!cs.fading || cs.manual || cs.position < cs.fade_time * 10);
    const pe_settings* p = reinterpret_cast<const pe_settings*>(stage_blocks[s]);
    if (!cs.fading) check(p->delux_percent == 0 && p->delux_flip_hor == 0);
  }
  return 0;
}
