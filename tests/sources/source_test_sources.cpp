/*
 * Fake plug-ins for engine tests: two sources and a post-effect chain, each a function that
 * switches on the message's low byte. Constructing a TestSources puts them into the global
 * registry and chain pointer, so it must exist before the engine dispatches to them, and
 * destroying it puts the old ones back. Calls leave lines in one mutex-guarded trace, which tests
 * drain with trace_take.
 */
#include "tests/sources/source_test_sources.h"

#include <cstring>

#include "core/mem.h"

namespace srctest {
namespace {
std::mutex trace_lock;
std::vector<std::string> trace_lines;
paint_block paint_live;
uint8_t closer_live[4];
uint8_t chain_block[chain_block_size];

// Render messages may arrive from several threads at once; only the others are recorded
// when they come in the middle of a threaded run.
void note(const char* name, int32_t msg, const source_ctx* c, bool with_row) {
  // With the row, message 4 sent to paint on row 2 becomes "paint:4:2".
  std::string s = std::string(name) + ":" + std::to_string(msg & 0xFF) + ":" +
                  (with_row ? std::to_string(c->row) : std::string("-"));
  std::lock_guard<std::mutex> g(trace_lock);
  trace_lines.push_back(s);
}

void fill(uint32_t** var, uint32_t colour) {
  if (!var || !*var) return;
  // Widened before multiplying, so the product cannot overflow 32 bits; the frame must hold that
  // many pixels.
  const int64_t n = static_cast<int64_t>(screen_width) * screen_height;
  for (int64_t i = 0; i < n; ++i) (*var)[i] = colour;
}

bool has_row_fields(int32_t msg) {
  return msg != SRC_MSG_INIT && msg != SRC_MSG_POOL_READY && msg != SRC_MSG_SHUTDOWN &&
         msg != SRC_MSG_BUILD_PANEL && msg != SRC_MSG_POOL_ADD && msg != SRC_MSG_RESET;
}

int paint_proc(int32_t msg, source_ctx* c) {
  // The helper leaves RESET out, so it is added back here to get its row logged.
  note("paint", msg, c, has_row_fields(msg) || msg == SRC_MSG_RESET);
  auto* p = static_cast<paint_block*>(c->params);
  switch (msg & 0xFF) {
    case SRC_MSG_INIT:
      c->live_block = &paint_live;
      c->block_size = sizeof paint_live;
      break;
    case SRC_MSG_RESET:
      paint_live.colour = 0x00102030;
      paint_live.last_step = -1;
      // Read only at reset: a test must set the flag after constructing TestSources, which clears
      // it, and before this message.
      c->wants_ticks = paint_wants_ticks ? 1 : 0;
      break;
    case SRC_MSG_TICK:
      if (p) p->last_step = c->time_step;
      break;
    case SRC_MSG_RENDER:
      // Adding the row tells frames apart: row 2 fills with 0x00102032.
      if (p) fill(c->frame, p->colour + c->row);
      break;
    default:
      break;
  }
  return 0;
}

int closer_proc(int32_t msg, source_ctx* c) {
  note("closer", msg, c, has_row_fields(msg) || msg == SRC_MSG_RESET);
  if ((msg & 0xFF) == SRC_MSG_INIT) {
    c->live_block = closer_live;
    c->block_size = sizeof closer_live;
  }
  if ((msg & 0xFF) == SRC_MSG_RENDER) c->close_request = 1;
  if ((msg & 0xFF) == SRC_MSG_CLOSE && c->params) std::memcpy(&closer_closed_with, c->params, 4);
  return 0;
}

int chain_proc(int32_t msg, source_ctx* c) {
  if ((msg & 0xFF) != SRC_MSG_RENDER) note("pfx", msg, c, msg != SRC_MSG_INIT && msg != SRC_MSG_SHUTDOWN);
  if ((msg & 0xFF) == SRC_MSG_RESET) {
    std::memset(chain_block, 0, sizeof chain_block);
    // 0xFF means no next stage; the zero left by the memset would chain to stage 0.
    chain_block[1] = 0xFF;
  }
  // Here the row is the stage number and picks the pixel: stage 1 with mark 0x21 writes 0xAA000021
  // to pixel 1.
  if ((msg & 0xFF) == SRC_MSG_RENDER && c->params && c->frame && *c->frame) {
    const auto* b = static_cast<const uint8_t*>(c->params);
    (*c->frame)[c->row] = 0xAA000000u | b[0];
    if (b[1] != 0xFF) c->chain_next = b[1];
  }
  c->live_block = chain_block;
  c->block_size = chain_block_size;
  c->pfx_active = 1;
  return 0;
}
}  // namespace

bool paint_wants_ticks = false;
uint32_t closer_closed_with = 0;

uint8_t* chain_live() { return chain_block; }

std::vector<std::string> trace_take() {
  std::lock_guard<std::mutex> g(trace_lock);
  std::vector<std::string> out;
  // Swapping empties the shared trace under the lock, so each line is handed out once.
  out.swap(trace_lines);
  return out;
}

void trace_clear() { trace_take(); }

TestSources::TestSources() {
  // The old entries must be saved before the overwrites below, or the destructor would restore the
  // test ones.
  saved_[0] = source_registry[paint_index];
  saved_[1] = source_registry[closer_index];
  saved_chain_ = src_pfx_proc;
  source_registry[paint_index] = {paint_proc, "paint", "pnt", src_kind_source};
  source_registry[closer_index] = {closer_proc, "closer", "cls", src_kind_source};
  src_pfx_proc = chain_proc;
  paint_wants_ticks = false;
  trace_clear();
}

TestSources::~TestSources() {
  source_registry[paint_index] = saved_[0];
  source_registry[closer_index] = saved_[1];
  src_pfx_proc = saved_chain_;
  trace_clear();
}
}  // namespace srctest
