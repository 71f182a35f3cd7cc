// A small mixer world for the frame tests: a tiny screen, the frame pool, the row buffers and
// solid-colour test rows that count their renders.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstring>

#include "app/eng_loop.h"
#include "app/eng_render.h"
#include "app/engine.h"
#include "core/mem.h"
#include "gfx/coltab.h"
#include "gui/gui.h"
#include "mixer/mix_frame.h"
#include "mixer/mixer.h"
#include "sources/host/source_host.h"

namespace frametest {
// B, G, R of each row's solid colour (fourth byte 0).
constexpr uint32_t row_colour[4] = {0x00000010u, 0x00002000u, 0x00300000u, 0x00404040u};

inline std::atomic<int> renders[4];

inline void solid_row(int32_t row, uint32_t* frame) {
  if (row < 0 || row > 3) return;
  renders[row].fetch_add(1);
  const size_t n = static_cast<size_t>(screen_width) * static_cast<size_t>(screen_height);
  for (size_t i = 0; i < n; ++i) frame[i] = row_colour[row];
}

// Sets up and tears down the world; the frame is `step()`: the loop's row step, then mix_frame.
struct world {
  int32_t keep_w = screen_width, keep_h = screen_height;
  source_proc keep_pfx = src_pfx_proc;
  uint8_t keep_mode = eng_render_mode, keep_last = eng_master_last, keep_fx = eng_master_with_fx;
  int32_t keep_view = gui_view_mode;

  world(int32_t w, int32_t h, uint8_t render_mode) {
    static bool tables = false;
    if (!tables) gfx_init();  // colour tables, bilinear weights
    tables = true;
    screen_width = w;
    screen_height = h;
    frame_alloc_all();
    faders_init();
    mix_init();
    mix_reset();
    frame_target = frame_pool.frame_main;
    src_pfx_proc = nullptr;
    src_set_test_render(solid_row);
    eng_render_mode = render_mode;
    eng_master_last = 0;
    eng_master_with_fx = 0;
    gui_view_mode = 0;
    mix_monoscope = 0;
    mix_logo_screen = 0;
    for (int r = 0; r < source_row_count; ++r) source_rows[r].solo = 0;
    render_ring_reset();
    for (auto& r : renders) r.store(0);
    // Observe the mix before the master stage through the ring's "mixer" point.
    render_ring_users = 1;
    render_ring_users_seen = 1;
    eng_render_start();
  }
  ~world() {
    eng_render_stop();
    src_set_test_render(nullptr);
    src_pfx_proc = keep_pfx;
    render_ring_reset();
    faders_release();
    frame_free_all();
    screen_width = keep_w;
    screen_height = keep_h;
    eng_render_mode = keep_mode;
    eng_master_last = keep_last;
    eng_master_with_fx = keep_fx;
    gui_view_mode = keep_view;
    mix_monoscope = 0;
    mix_logo_screen = 0;
  }
  void positions(int32_t a, int32_t b, int32_t c) {
    mix_state.cross_fade_work = a;
    mix_state.cross_fade2_work = b;
    mix_state.cross_fade3_work = c;
  }
  void step() {
    for (auto& r : renders) r.store(0);
    eng_row_step();
    mix_frame(20);
  }
  size_t pixels() const {
    return static_cast<size_t>(screen_width) * static_cast<size_t>(screen_height);
  }
  // Every pixel of a frame equals v.
  bool all(const uint32_t* f, uint32_t v) const {
    if (!f) return false;
    for (size_t i = 0; i < pixels(); ++i)
      if (f[i] != v) return false;
    return true;
  }
  const uint32_t* mixed() const { return render_ring_frame_back(0); }
};
}  // namespace frametest
