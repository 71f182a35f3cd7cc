// Parameter lines of the generative sources (saved sets, event lines, OSC): every line is
// loaded into a reset row block of each source, which then ticks, renders a small frame and
// saves. The first byte picks the time step. Whatever the text, nothing reads or writes past
// the frame or the tables, and the plasma saves its twenty lines with periods in range, izocube its thirteen with at most
// 1,024 boxes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/mem.h"
#include "sources/generative/curves.h"
#include "sources/generative/izocube.h"
#include "sources/generative/kiwologo/kiwologo.h"
#include "sources/generative/particles/particles.h"
#include "sources/generative/plasma.h"
#include "sources/generative/sarvelo.h"
#include "sources/generative/scratch.h"
#include "sources/generative/strings.h"

namespace {
int lines_written = 0;
void count_line(const char*) { ++lines_written; }

struct Source {
  source_proc proc;
  size_t block_size;
};
const Source sources[] = {{plasma_proc, sizeof(plasma_params)},
                          {curves_proc, sizeof(curves_state)},
                          {scratch_proc, sizeof(scratch_state)},
                          {izocube_proc, sizeof(izocube_block)},
                          {sarvelo_proc, sizeof(sarvelo_block)},
                          {strings_proc, sizeof(strings_block)},
                          {kiwologo_proc, sizeof(kiwologo_params)},
                          {particles_proc, sizeof(particles_block)}};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  source_ctx c{};
  plasma_proc(SRC_MSG_INIT, &c);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int32_t keep_w = screen_width, keep_h = screen_height, keep_t = eng_time_ms;
  screen_width = 48;
  screen_height = 32;
  std::vector<uint32_t> frame(48 * 33, 0);
  const int32_t step = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  for (const Source& s : sources) {
    source_ctx c{};
    s.proc(SRC_MSG_RESET, &c);
    std::vector<uint8_t> block(static_cast<const uint8_t*>(c.live_block),
                               static_cast<const uint8_t*>(c.live_block) + s.block_size);
    source_ctx m{};
    m.params = block.data();
    m.write_line = count_line;
    size_t start = 0;
    while (start <= text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(start, end - start);
      m.line = line.c_str();
      s.proc(SRC_MSG_LOAD_LINE, &m);
      start = end + 1;
    }
    m.line = nullptr;
    m.time_step = step;
    s.proc(SRC_MSG_TICK, &m);
    eng_time_ms = step * 997;
    uint32_t* f = frame.data();
    m.frame = &f;
    s.proc(SRC_MSG_RENDER, &m);
    lines_written = 0;
    s.proc(SRC_MSG_SAVE, &m);
    if (s.proc == plasma_proc) {
      const auto* p = reinterpret_cast<const plasma_params*>(block.data());
      for (int32_t v : {p->l1_tx, p->l1_ty, p->l2_tx, p->l2_ty})
        if (v < plasma_period_min || v > plasma_period_max) std::abort();
      if (lines_written != 20) std::abort();
    } else if (s.proc == izocube_proc) {
      const auto* b = reinterpret_cast<const izocube_block*>(block.data());
      if (b->num < 0 || b->num > izocube_max_boxes || lines_written != 13) std::abort();
    } else if (s.proc == sarvelo_proc) {
      const auto* b = reinterpret_cast<const sarvelo_block*>(block.data());
      if (b->fx_mode < 0 || b->fx_mode > 10 || lines_written != 0) std::abort();
    } else if (s.proc == strings_proc) {
      // The strings write no lines; their paths stay those of 95 pieces.
      const auto* b = reinterpret_cast<const strings_block*>(block.data());
      if (lines_written != 0 || b->paths[b->type ? 0 : 4].segments != 95.0f) std::abort();
    } else if (lines_written != 0) {
      std::abort();
    }
  }
  screen_width = keep_w;
  screen_height = keep_h;
  eng_time_ms = keep_t;
  return 0;
}
