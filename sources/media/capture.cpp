// The live capture source ("capture"). All rows share the ring, the option flags and the
// tables; each row keeps its own parameter block.
#include "sources/media/capture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#include "core/cfg.h"
#include "core/clock.h"
#include "core/eng_settings.h"
#include "core/input.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/rng.h"
#include "gfx/imgcache.h"
#include "gfx/raster.h"
#include "gfx/resample.h"
#include "gfx/scale.h"
#include "sources/media/capture_kernels.h"
#include "sources/media/capture_ring.h"
#include "sources/media/capture_window.h"
#include "sources/media/media_panels.h"

// Shows frames from a shared capture ring on any number of rows. The init opens the capture
// window, checks its format, chooses a drawing path for the output size and sets up the ring. A
// render then picks a slot, draws it upright, applies flip and wide modes and stores the row's
// preview, all under the ring's lock. It also leaves a copy for the cached live picture, which the
// next tick publishes. Since the paths and tables fit only the output size they were made for, a
// render at another size just clears the frame.
capture_state_t capture_state;
capture_params capture_live;

namespace {
// Indexed by display_320240 and written to saved files as whole lines. Both the order and the
// spelling have to stay for old files to load.
const char* const kDisplayNames[4] = {"320240_display_norm", "320240_display_smooth",
                                      "320240_display_mesh2x2", "320240_display_mesh4x4"};
// Delay in frames for left Ctrl with the digits 0 to 9; Ctrl+7 gives 12.
const int32_t kCtrlDelays[10] = {0, 1, 2, 3, 4, 6, 8, 12, 16, 32};

void write_defaults(capture_params* p) {
  std::memset(p, 0, sizeof *p);
  p->display_320240 = 1;
  // Stepping starts from the newest frame at the time of the reset.
  p->position = capture_ring.newest.load();
}

// The size is passed to mem_free, so pointer and byte count must change together. Both are
// cleared, which makes a second call harmless.
void free_convert_frame() {
  capture_state_t& s = capture_state;
  if (s.convert_frame) mem_free(s.convert_frame, s.convert_bytes);
  s.convert_frame = nullptr;
  s.convert_bytes = 0;
}

// Makes tables of byte offsets, one per output pixel, for the scaled path. Source rows are stored
// bottom-up, so output row 0 reads the last source row. For 720 x 576 shown at 640 x 480, the
// pixel at x 320, y 0 reads column 360 of row 575, at byte (575 * 720 + 360) * 4 = 1657440.
void build_tables(int32_t w, int32_t h) {
  capture_state_t& s = capture_state;
  const int64_t W = screen_width, H = screen_height;
  s.scale_table.assign(static_cast<size_t>(W * H), 0);
  s.window_table.clear();
  // An output one pixel wide or high would otherwise divide by zero.
  const int64_t wd = W > 1 ? W - 1 : 1, hd = H > 1 ? H - 1 : 1;
  for (int64_t y = 0; y < H; ++y) {
    const int64_t cy = ((h - 1) * (H - 1 - y)) / hd;
    for (int64_t x = 0; x < W; ++x) {
      const int64_t cx = ((w - 1) * x) / wd;
      s.scale_table[static_cast<size_t>(y * W + x)] = static_cast<int32_t>((cy * w + cx) * 4);
    }
  }
  // The unscaled window needs a source at least as large as the output. An empty table means there
  // is no window view, and both the Z key and draw_slot test for that.
  if (w >= W && h >= H) {
    s.window_table.assign(static_cast<size_t>(W * H), 0);
    for (int64_t y = 0; y < H; ++y)
      for (int64_t x = 0; x < W; ++x)
        s.window_table[static_cast<size_t>(y * W + x)] =
            static_cast<int32_t>(((H - 1 - y) * w + x) * 4);
  }
}

int32_t init(source_ctx* ctx) {
  capture_state_t& s = capture_state;
  // Init can run again, so the old window, ring and buffer go first and the flags and tables are
  // reset before the new format is known.
  cap_window_close();
  capture_ring_release();
  free_convert_frame();
  s.flip = s.wide16_9 = s.wide_full = s.deinterlace = 0;
  s.path = capture_path_scaled;
  s.scale_table.clear();
  s.window_table.clear();
  s.live_time = -1;
  s.live_next_fresh = false;
  s.wide16_9 = cfg_has("capture_16:9") ? 1 : 0;
  s.wide_full = cfg_has("capture_wide_full") ? 1 : 0;
  s.flip = cfg_has("capture_flip_vert") ? 1 : 0;
  s.deinterlace = cfg_has("capture_deinterlace") ? 1 : 0;
  // Without the setting the ring asks for 16 frames; with the setting but no value it asks for 1;
  // a value is clamped to 1 up to capture_ring_max.
  int32_t size = 16;
  if (cfg_has("capture_buffer_size"))
    size = cfg_has_value("capture_buffer_size")
               ? cfg_get_int_clamped("capture_buffer_size", 1, capture_ring_max)
               : 1;
  int32_t w = 0, h = 0, bits = 0, kind = CAP_FMT_UNKNOWN;
  if (!cap_window_open(nullptr, &w, &h, &bits, &kind)) return 0;
  const bool ok = (kind == CAP_FMT_RGB && (bits == 16 || bits == 24 || bits == 32)) ||
                  kind == CAP_FMT_YUY2 || kind == CAP_FMT_UYVY || kind == CAP_FMT_I420;
  if (!ok || w <= 0 || h <= 0) {
    log_msg("capture error: please use uncompressed 16,24,32 bit RGB, UYVY, YUY2 or I420 modes.");
    return 0;
  }
  // The two fast paths have 640 x 480 built into their loops, so they are taken only for exactly
  // that output and a source of 320 x 240 or 640 x 480.
  if (app_resolution_index == 0 && screen_width == 640 && screen_height == 480 &&
      ((w == 320 && h == 240) || (w == 640 && h == 480))) {
    s.path = w == 320 ? capture_path_doubled : capture_path_direct;
  } else {
    s.path = capture_path_scaled;
    build_tables(w, h);
  }
  // Room for one source frame at 4 bytes per pixel, which the scaled path uses for deinterlacing.
  s.convert_bytes = static_cast<int64_t>(w) * h * 4;
  if (!mem_alloc(&s.convert_frame, s.convert_bytes, 1)) {
    s.convert_bytes = 0;
    return 0;
  }
  if (!capture_ring_setup(w, h, bits, kind, size)) return 0;
  // The live picture is optional: if it cannot be allocated, init still succeeds and render skips
  // it.
  if (img_alloc32(&s.live, screen_width, screen_height)) {
    s.live.alpha_mode = 1;
    // A repeated init finds the picture already in the cache and must not add it twice.
    if (imgcache_find("<live-capture>") != &s.live)
      imgcache_add(&s.live, "<live-capture>", "capture");
  }
  (void)ctx;
  return 1;
}

// The ring slot a render shows; the ring's lock is held.
int32_t choose_slot(capture_params* p) {
  const int32_t size = capture_ring.size;
  int32_t i = capture_ring.newest.load();
  if (p->random_frame) i = eng_rand() % size;
  // The position may come from another ring size or a saved block.
  p->position = ((p->position % size) + size) % size;
  // The position moves one slot per render, so stepping plays the ring at the render rate and
  // wraps at both ends.
  if (p->step_back) p->position = p->position == 0 ? size - 1 : p->position - 1;
  if (p->step_forward) p->position = (p->position + 1) % size;
  if (p->step_back || p->step_forward) i = p->position;
  // 64-bit: a loaded delay is not range-checked.
  const int64_t d = (static_cast<int64_t>(i) - p->frame_delay) % size;
  return static_cast<int32_t>(d < 0 ? d + size : d);
}

void draw_slot(const uint32_t* slot, const capture_params* p, const input_record* in,
               uint32_t* f) {
  capture_state_t& s = capture_state;
  const int32_t w = capture_ring.width, h = capture_ring.height;
  const int32_t W = screen_width, H = screen_height;
  switch (s.path) {
    case capture_path_doubled:
      switch (p->display_320240) {
        case 0: cap_double_norm(f, slot); break;
        case 2: cap_double_mesh2x2(f, slot); break;
        case 3: cap_double_mesh4x4(f, slot); break;
        // Mode 1, and any value outside 0 to 3, gets the smooth doubling.
        default: gfx_upscale2x_320x240_flip(f, slot); break;
      }
      break;
    case capture_path_direct:
      for (int32_t y = 0; y < 480; ++y)
        std::memcpy(f + y * 640, slot + (479 - y) * 640, 640 * 4);
      break;
    default: {
      const uint32_t* src = slot;
      if (s.deinterlace && s.convert_frame) {
        // The result goes to a separate buffer so that the ring slot stays intact for other rows
        // and later delays. All rows share that buffer, which works because the ring's lock is
        // held.
        cap_deinterlace_even(slot, s.convert_frame, w, h);
        src = s.convert_frame;
      }
      const int64_t count = static_cast<int64_t>(W) * H;
      if (p->window_view && !s.window_table.empty()) {
        // Without an input record the window sits at the top left corner of the source.
        int64_t mx = in ? in->mouse_x : 0, my = in ? in->mouse_y : 0;
        mx = mx < 0 ? 0 : (mx > W - 1 ? W - 1 : mx);
        my = my < 0 ? 0 : (my > H - 1 ? H - 1 : my);
        const int64_t wd = W > 1 ? W - 1 : 1, hd = H > 1 ? H - 1 : 1;
        const int64_t ox = ((w - W) * mx) / wd;
        // The mouse pans over the whole source, with the vertical origin reversed for bottom-up
        // rows. For 1280 x 960 on 640 x 480, mouse y 0 gives oy 480; the table adds 479 for the
        // first output row, which reads source row 959, the top of the picture.
        const int64_t oy = (h - H) - ((h - H) * my) / hd;
        cap_remap_frame(src, f, s.window_table.data(), count, (oy * w + ox) * 4);
      } else if (!s.scale_table.empty()) {
        cap_remap_frame(src, f, s.scale_table.data(), count, 0);
      }
      break;
    }
  }
}

// Flip, letterbox and wide fill over the frame's own size; the last two leave the picture in
// the row's work frame by exchanging pointers. The letterbox is a W x W*9/16 picture centred
// in the frame; wide fill widens the output-shaped middle of that band to the whole frame.
void finish_frame(source_ctx* ctx) {
  capture_state_t& s = capture_state;
  const int32_t W = screen_width, H = screen_height;
  uint32_t* f = *ctx->frame;
  if (s.flip) {
    // Stops at half the height, or the rows would be swapped back; with an odd height the middle
    // row stays.
    for (int32_t y = 0; y < H / 2; ++y) {
      uint32_t* a = f + static_cast<int64_t>(y) * W;
      uint32_t* b = f + static_cast<int64_t>(H - 1 - y) * W;
      for (int32_t x = 0; x < W; ++x) std::swap(a[x], b[x]);
    }
  }
  const int32_t row = ctx->row;
  if (row < 0 || row > 5 || W <= 0 || H <= 0) return;
  uint32_t*& work = frame_pool.frame_work[row];
  if (!work) return;
  // At 640 x 480 this gives 360 rows and a band of 60 above and below.
  int64_t mid = static_cast<int64_t>(W) * 9 / 16;
  if (mid > H) mid = H;
  if (mid < 1) mid = 1;
  const int64_t band = (H - mid) / 2;
  if (s.wide16_9) {
    f = *ctx->frame;
    std::memset(work, 0, static_cast<size_t>(band * W) * 4);
    // The rows left below are counted separately, since an odd remainder makes the lower band one
    // row taller than the upper.
    std::memset(work + (band + mid) * W, 0, static_cast<size_t>((H - band - mid) * W) * 4);
    img_downscale_box4(work + band * W, W, static_cast<int32_t>(mid), f, W, H, W);
    // After the exchange work refers to the old frame, ready to be the target of the next step.
    // Pointers into *ctx->frame taken before this are out of date, so they must be read again.
    mem_swap_ptr(*ctx->frame, work);
  }
  if (s.wide_full) {
    f = *ctx->frame;
    // Cuts a piece with the output's proportions from the band: at 640 x 480 it is 360 * 640 / 480
    // = 480 wide and starts at column 80. With both modes on, it is cut from the letterboxed
    // picture.
    int64_t area_w = mid * W / H;
    if (area_w < 1) area_w = 1;
    if (area_w > W) area_w = W;
    const int64_t col = (W - area_w) / 2;
    gfx_scale_bilinear(work, W, H, f + band * W + col, static_cast<int32_t>(area_w),
                       static_cast<int32_t>(mid), W, W);
    mem_swap_ptr(*ctx->frame, work);
  }
}

void render(source_ctx* ctx) {
  if (!ctx->frame || !*ctx->frame) return;
  auto* p = static_cast<capture_params*>(ctx->params);
  if (!capture_ring.initialised.load(std::memory_order_acquire) || !p) {
    gfx_clear(*ctx->frame);
    return;
  }
  // The paths and tables were made for the output size of the init.
  capture_state_t& st = capture_state;
  // The scaled path compares the table length with the present output size, so a table for another
  // size is not run past the frame. The other two paths only fit 640 x 480.
  const bool fits = st.path == capture_path_scaled
                        ? st.scale_table.size() ==
                              static_cast<size_t>(screen_width) * static_cast<size_t>(screen_height)
                        : screen_width == 640 && screen_height == 480;
  if (!fits) {
    gfx_clear(*ctx->frame);
    return;
  }
  // Held until the end of the render: it guards the slot against capture, and the deinterlace
  // buffer and live_next against the other rows.
  std::lock_guard<std::mutex> l(capture_ring.lock);
  if (capture_ring.size <= 0) {
    gfx_clear(*ctx->frame);
    return;
  }
  const int32_t i = choose_slot(p);
  draw_slot(capture_ring.frames[i], p, ctx->input, *ctx->frame);
  finish_frame(ctx);
  capture_preview_store(ctx->row, *ctx->frame);
  // The first row of the step gives the live picture its next frame.
  capture_state_t& s = capture_state;
  // The engine time marks the step, so only the first row to get here in a step makes the copy.
  if (s.live.pixels && eng_time_ms != s.live_time && s.live.width == screen_width &&
      s.live.height == screen_height) {
    const size_t n = static_cast<size_t>(screen_width) * static_cast<size_t>(screen_height);
    s.live_next.resize(n);
    // Read again from the context, because finish_frame may have exchanged the frame.
    const uint32_t* f = *ctx->frame;
    // The alpha byte is forced to 255, so the live picture is opaque whatever the slot held there.
    for (size_t k = 0; k < n; ++k) s.live_next[k] = f[k] | 0xFF000000u;
    s.live_next_fresh = true;
    s.live_time = eng_time_ms;
  }
}

// The tick comes on the engine thread before the rows render, when no row reads the picture.
void publish_live() {
  capture_state_t& s = capture_state;
  std::lock_guard<std::mutex> l(capture_ring.lock);
  if (!s.live_next_fresh) return;
  // Cleared before the size check, so a copy that no longer fits the picture is dropped and not
  // tried again.
  s.live_next_fresh = false;
  const size_t n = static_cast<size_t>(s.live.width) * static_cast<size_t>(s.live.height);
  if (s.live.pixels && s.live_next.size() == n)
    std::memcpy(s.live.pixels, s.live_next.data(), n * sizeof(uint32_t));
}

void input(source_ctx* ctx) {
  auto* p = static_cast<capture_params*>(ctx->params);
  const input_record* in = ctx->input;
  if (!p || !in) return;
  capture_state_t& s = capture_state;
  if (in->kind == 3) {
    // Turning the wheel up shortens the delay. The result is kept within 0 to size - 1, so the
    // wheel itself never wraps around the ring.
    int64_t d = static_cast<int64_t>(p->frame_delay) - in->wheel;
    const int64_t top = capture_ring.size > 0 ? capture_ring.size - 1 : 0;
    p->frame_delay = static_cast<int32_t>(d < 0 ? 0 : (d > top ? top : d));
    p->mouse_x = in->mouse_x;
    p->mouse_y = in->mouse_y;
    return;
  }
  if (in->kind != 2) return;
  const uint8_t k = in->key;
  if (in->left_ctrl) {
    // These delays are not limited to the ring size; choose_slot wraps them. Other keys pressed
    // with left Ctrl are swallowed.
    if (k >= '0' && k <= '9') p->frame_delay = kCtrlDelays[k - '0'];
    return;
  }
  if (in->ctrl) return;
  switch (k) {
    case '1': case '2': case '3': case '4': p->display_320240 = k - '1'; break;
    case 'B':
      p->step_back ^= 1;
      // Step back, step forward and random exclude each other: switching one on clears the other
      // two, and switching it off returns to the newest frame.
      if (p->step_back) p->random_frame = p->step_forward = 0;
      break;
    case 'F':
      p->step_forward ^= 1;
      if (p->step_forward) p->random_frame = p->step_back = 0;
      break;
    case 'R':
      p->random_frame ^= 1;
      if (p->random_frame) p->step_back = p->step_forward = 0;
      break;
    case 'C':
      // Freezing acts on the ring and therefore on all rows, while only this row's position is
      // moved to the newest frame.
      capture_ring.frozen.store(capture_ring.frozen.load() ? 0 : 1);
      p->position = capture_ring.newest.load();
      break;
    case 'Z':
      if (!s.window_table.empty()) p->window_view ^= 1;
      break;
    // Flip and the two wide modes live in the shared state, so these keys change every row that
    // shows the capture.
    case 'V': s.flip ^= 1; break;
    case 'W': s.wide16_9 ^= 1; break;
    case 'Q': s.wide_full ^= 1; break;
    default: break;
  }
}

// Only the display mode and the delay are saved. A mode without a name is left out, and loading
// then keeps the mode it had.
void save(source_ctx* ctx) {
  auto* p = static_cast<capture_params*>(ctx->params);
  if (!p || !ctx->write_line) return;
  const int32_t m = p->display_320240;
  if (m >= 0 && m < 4) ctx->write_line(kDisplayNames[m]);
  char line[64];
  std::snprintf(line, sizeof line, "frame_delay,%d", static_cast<int>(p->frame_delay));
  ctx->write_line(line);
}

void load_line(source_ctx* ctx) {
  auto* p = static_cast<capture_params*>(ctx->params);
  if (!p || !ctx->line) return;
  const char* line = ctx->line;
  for (int32_t m = 0; m < 4; ++m)
    if (std::strcmp(line, kDisplayNames[m]) == 0) {
      p->display_320240 = m;
      return;
    }
  // The name must be exactly 11 characters before the comma, so longer names that begin the same
  // way are ignored.
  const char* comma = std::strchr(line, ',');
  if (!comma || static_cast<size_t>(comma - line) != 11 || std::strncmp(line, "frame_delay", 11))
    return;
  // Parsed wide and then clamped to the 32-bit range. Text without digits gives 0, and a negative
  // value is kept, as choose_slot can deal with it.
  long long v = std::strtoll(comma + 1, nullptr, 10);
  if (v > 0x7FFFFFFF) v = 0x7FFFFFFF;
  if (v < -0x7FFFFFFF) v = -0x7FFFFFFF;
  p->frame_delay = static_cast<int32_t>(v);
}
}  // namespace

// The rectangle is not clipped to the screen, so the caller must keep it inside the frame. Rows
// are screen_width pixels apart.
void capture_clear_rect(uint32_t* frame, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!frame || width <= 0 || height <= 0) return;
  for (int32_t r = 0; r < height; ++r)
    std::memset(frame + static_cast<int64_t>(y + r) * screen_width + x, 0,
                static_cast<size_t>(width) * 4);
}

// The message number is the low byte of msg; higher bits are ignored here.
int capture_proc(int32_t msg, source_ctx* ctx) {
  if (!ctx) return 0;
  switch (msg & 255) {
    case SRC_MSG_INIT:
      if (!init(ctx)) ctx->init_error = 1;
      break;
    case SRC_MSG_RESET:
      // The defaults go to the live block and not to ctx->params. Each reset counts a user of the
      // ring in, and the close must count it out again.
      write_defaults(&capture_live);
      capture_ring_user_add();
      break;
    case SRC_MSG_TICK:
      publish_live();
      std::this_thread::yield();
      break;
    case SRC_MSG_INPUT: input(ctx); break;
    case SRC_MSG_RENDER: render(ctx); break;
    case SRC_MSG_SAVE: save(ctx); break;
    case SRC_MSG_LOAD_LINE: load_line(ctx); break;
    case SRC_MSG_CLOSE: capture_ring_user_remove(); break;
    // A copied row runs the source too: its close will count it out again.
    case SRC_MSG_ROW_COPIED: capture_ring_user_add(); break;
    case SRC_MSG_SHUTDOWN: cap_window_close(); break;
    case SRC_MSG_BUILD_PANEL: capture_build_panel(ctx); break;
    default: break;
  }
  // Set on every message, including unknown ones, so the caller learns the block and its size from
  // any call.
  ctx->live_block = &capture_live;
  ctx->block_size = static_cast<int32_t>(sizeof(capture_params));
  return 0;
}
