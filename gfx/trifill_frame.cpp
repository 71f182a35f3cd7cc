/*
 * Supplies two pixel operations, a blend with a second frame and a colour multiply, to the
 * triangle walkers of gfx/trifill.cpp. Each public function prepares a context and passes it with
 * the operation, which casts it back to its own type. The slot versions run gfx_edge_face before
 * their other checks, so the slot is cleared even when nothing is drawn.
 */
#include "gfx/trifill_frame.h"

#include "core/mem.h"
#include "gfx/coltab.h"
#include "gfx/trifill.h"
#include "gfx/trifill_frame_kernels.h"

namespace {
struct frame_ctx {
  const uint32_t* src;
  int64_t stride;
  int32_t level;
};

void frame_run(uint32_t* run, int32_t x, int32_t y, int32_t n, void* ctx) {
  const frame_ctx* c = static_cast<const frame_ctx*>(ctx);
  span_frame_blend(run, c->src + y * c->stride + x, n, c->level);
}

void tint_run(uint32_t* run, int32_t, int32_t, int32_t n, void* ctx) {
  span_tint(run, n, static_cast<const span_tint_tables*>(ctx));
}

// The model viewer tints a whole mesh with a few colours: keep the last tables per thread.
const span_tint_tables* tint_tables(const uint8_t* rgb) {
  thread_local span_tint_tables tables;
  thread_local uint32_t key_last = 0xffffffffu;
  thread_local const uint8_t* coltab_last = nullptr;
  // Halving matches the coltab rows in use, so channel values 100 and 101 share row 50. The
  // largest key is 0x7f7f7f, so the starting 0xffffffff cannot match and the first call builds.
  const uint32_t key = static_cast<uint32_t>(rgb[0] >> 1) << 16 |
                       static_cast<uint32_t>(rgb[1] >> 1) << 8 | static_cast<uint32_t>(rgb[2] >> 1);
  if (key != key_last || coltab_last != coltab) {
    span_tint_tables_build(&tables, rgb[0], rgb[1], rgb[2]);
    key_last = key;
    coltab_last = coltab;
  }
  return &tables;
}
}  // namespace

void gfx_fill_face_frame(uint32_t* dst, int32_t slot, const face* f, const uint32_t* src,
                         int32_t opacity) {
  if (!gfx_edge_face(slot, f, 2) || !dst || !src || !coltab) return;
  frame_ctx c{src, screen_width, (opacity & 255) >> 1};
  gfx_edge_spans(slot, dst, frame_run, &c);
}

void gfx_fill_face_tint(uint32_t* dst, int32_t slot, const face* f, const uint8_t* rgb) {
  if (!gfx_edge_face(slot, f, 8) || !dst || !rgb || !coltab) return;
  // The cast only satisfies the void pointer of gfx_span_fn; tint_run reads the tables as const.
  gfx_edge_spans(slot, dst, tint_run, const_cast<span_tint_tables*>(tint_tables(rgb)));
}

void gfx_fill_face_tint_rows(uint32_t* dst, const face* f, const uint8_t* rgb, int32_t y0, int32_t y1) {
  if (!rgb || !coltab) return;
  gfx_face_spans_rows(dst, f, 8, y0, y1, tint_run, const_cast<span_tint_tables*>(tint_tables(rgb)));
}
