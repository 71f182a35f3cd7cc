/*
 * Runs the effect chain over one still picture for a number of frames and can save the last result
 * as a TGA. The globals for screen size take the picture's size before the frame buffers are
 * allocated, and get their old values back at the end. Settings lines edit a local block, which
 * then goes with each tick and render.
 */
#include "posteffects/chain/pe_run.h"

#include <cstring>

#include "core/mem.h"
#include "gfx/picture.h"
#include "gfx/tga_writer.h"
#include "posteffects/posteffects.h"

int pe_run(const char* picture, const char* const* lines, int32_t line_count, int32_t frames,
           const char* out_tga, int32_t stage) {
  image pic{};
  if (!picture || img_load(picture, &pic, -1, -1) != 0 || !pic.pixels) return 1;
  if (pic.kind == 1) img_grey8_to_rgb32(&pic);
  const int32_t w0 = screen_width, h0 = screen_height;
  screen_width = pic.width;
  screen_height = pic.height;
  frame_alloc_all();
  pe_proc(SRC_MSG_INIT, nullptr);
  pe_settings block;
  source_ctx c{};
  // Wraps into 0..3, so stage 6 runs as row 2.
  c.row = static_cast<uint8_t>(stage & 3);
  pe_proc(SRC_MSG_RESET, &c);
  std::memcpy(&block, &pe_live_block, sizeof block);
  for (int32_t i = 0; i < line_count; ++i) {
    source_ctx l{};
    l.row = c.row;
    l.params = &block;
    l.line = lines[i];
    pe_proc(SRC_MSG_LOAD_LINE, &l);
  }
  uint32_t* frame = frame_pool.frame_main;
  const size_t bytes = static_cast<size_t>(pic.width) * pic.height * 4;
  for (int32_t k = 0; k < frames; ++k) {
    // Each frame starts from the untouched picture, so output doesn't pile up in the pixels.
    std::memcpy(frame, pic.pixels, bytes);
    source_ctx t{};
    t.row = c.row;
    t.params = &block;
    t.time_step = 20;
    pe_proc(SRC_MSG_TICK, &t);
    source_ctx r{};
    r.row = c.row;
    r.params = &block;
    // Passes the pointer's address: if rendering repoints it, the next copy and the save follow.
    r.frame = &frame;
    r.chain_next = -1;
    pe_proc(SRC_MSG_RENDER, &r);
  }
  int rc = 0;
  if (out_tga && tga_save(out_tga, reinterpret_cast<const uint8_t*>(frame), pic.width, pic.height, 2, false) != 0) rc = 2;
  img_free(&pic);
  pe_release();
  frame_free_all();
  screen_width = w0;
  screen_height = h0;
  return rc;
}
