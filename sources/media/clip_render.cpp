// Clip frames into the row: the scaling table, the four ways a clip frame reaches the
// screen-size row frame, fields, paint mode and the cross-fade over the row's last output.
#include <cstring>
#include <vector>

#include "core/clock.h"
#include "core/mem.h"
#include "gfx/raster.h"
#include "gfx/resample.h"
#include "gfx/scale.h"
#include "mixer/mix_kernels.h"
#include "posteffects/painter/gpf_paint.h"
#include "sources/media/aviplay.h"
#include "sources/media/clip_kernels.h"
#include "sources/media/media_panel.h"
#include "sources/media/vec_file.h"

namespace {
constexpr int32_t kRows = 6;
// Per row: a row's render thread touches only its own entries, so rows playing the same
// de-interlaced clip never share a field buffer.
struct row_buffers {
  std::vector<uint32_t> field;
  std::vector<uint32_t> fade;
  std::vector<uint32_t> work;   // stands in for the pool's work frame when there is none
  uint32_t grid[30 * 17];
};
row_buffers rows[kRows];

uint32_t*& work_frame(int32_t row) {
  uint32_t*& w = frame_pool.frame_work[row];
  if (!w) {
    const size_t n = static_cast<size_t>(screen_width) * static_cast<size_t>(screen_height + 1);
    if (rows[row].work.size() < n) rows[row].work.assign(n, 0);
    w = rows[row].work.data();
  }
  return w;
}

// The last output's share of a cross-fade `el` ms into `time` ms.
int32_t fade_level(int32_t el, int32_t time) {
  int64_t level = 255 - static_cast<int64_t>(el) * 255 / time;
  if (level < 0) level = 0;
  if (level > 255) level = 255;
  return static_cast<int32_t>(level);
}

void clear_rows(uint32_t* frame, int32_t from, int32_t count) {
  if (count <= 0) return;
  std::memset(frame + static_cast<size_t>(from) * screen_width, 0,
              static_cast<size_t>(count) * screen_width * 4);
}

// The half-width doubling: every source pixel fills a 2 x 2 block, rows taken top first.
void double_half(uint32_t* frame, const uint32_t* src, int32_t w, int32_t r) {
  const int32_t W = screen_width, H = screen_height, hh = H / 2;
  int32_t out_row = 0, rows_used = r, top_row = r - 1;
  if (r < hh) {
    clear_rows(frame, 0, hh - r);
    clear_rows(frame, H + r - hh, hh - r);
    out_row = hh - r;
  } else if (r > hh) {
    rows_used = hh;
    top_row = (r - hh) / 2 + hh - 1;
  }
  for (int32_t k = 0; k < rows_used; ++k) {
    const uint32_t* s = src + static_cast<size_t>(top_row - k) * w;
    uint32_t* d0 = frame + static_cast<size_t>(out_row + 2 * k) * W;
    uint32_t* d1 = d0 + W;
    for (int32_t x = 0; x < w; ++x) d0[2 * x] = d0[2 * x + 1] = s[x];
    std::memcpy(d1, d0, static_cast<size_t>(2 * w) * 4);
  }
}
}  // namespace

void avi_scale_map_build(int32_t n) {
  if (n < 0 || n >= avi_clip_count) return;
  avi_clip* c = &avi_clips[n];
  std::lock_guard<std::mutex> hold(avi_clip_lock);
  const int32_t W = screen_width, H = screen_height, w = c->width, h = c->height;
  delete[] c->scale_buffer;
  c->scale_buffer = nullptr;
  c->field_buffer = nullptr;
  if (w <= 0 || h <= 0 || W <= 0 || H <= 0) return;
  if (c->nostretch && w <= W && h <= H) return;
  if (w == W / 2 && !c->zoom_all) return;
  if (w == W && h <= H && !c->zoom_all) return;
  int32_t* t = new (std::nothrow) int32_t[static_cast<size_t>(W) * H]();
  if (!t) return;
  c->scale_buffer = t;
  const int64_t sfit = static_cast<int64_t>(h) * W / w;
  const int64_t wfit = static_cast<int64_t>(w) * H / h;
  const int64_t xstep = (static_cast<int64_t>(w) << 16) / W;
  const int64_t row_bytes = static_cast<int64_t>(w) * 4;
  auto fill_row = [&](int32_t out_row, int64_t x, int64_t y) {
    int32_t* e = t + static_cast<size_t>(out_row) * W;
    for (int32_t i = 0; i < W; ++i) {
      e[i] = static_cast<int32_t>(((x >> 14) & ~int64_t{3}) + (y >> 16) * row_bytes);
      x += xstep;
    }
  };
  if (sfit < H && wfit >= W) {
    int64_t y = static_cast<int64_t>(h - 1) << 16;
    const int64_t ystep = y / H;
    for (int32_t r = 0; r < H; ++r) {
      fill_row(r, (wfit - W) >> 1, y);
      y -= ystep;
    }
    return;
  }
  int64_t rows_n = H, y, ystep;
  if (sfit <= H) {
    // Fitted to the width with bands above and below.
    rows_n = sfit < 1 ? 1 : sfit;
    y = (static_cast<int64_t>(h) << 16) - 65536;
    ystep = y / rows_n;
  } else {
    // Taller than the output: the middle source rows that fit, so the picture keeps its
    // proportions and small clips never reach below their first row.
    const int64_t visible = (static_cast<int64_t>(h) << 16) * H / sfit;
    y = ((static_cast<int64_t>(h) << 16) + visible) / 2 - 65536;
    ystep = visible / H;
  }
  const int32_t first = static_cast<int32_t>((H - rows_n) >> 1);
  for (int64_t r = 0; r < rows_n; ++r) {
    fill_row(first + static_cast<int32_t>(r), 0, y);
    y -= ystep;
  }
}

void avi_render_rows_release() {
  for (row_buffers& r : rows) {
    for (uint32_t*& w : frame_pool.frame_work)
      if (w == r.work.data()) w = nullptr;
    r = row_buffers{};
  }
}

void avi_render(source_ctx* ctx, aviplay_params* p) {
  const int32_t row = ctx->row < kRows ? ctx->row : kRows - 1;
  uint32_t** frame_var = ctx->frame;
  if (!frame_var || !*frame_var) return;
  if (p->clip < 0 || p->clip >= avi_clip_count) {
    gfx_clear(*frame_var);
    return;
  }
  const int32_t W = screen_width, H = screen_height;
  const int64_t pixels = static_cast<int64_t>(W) * H;
  // A panel's preview draws the clip's frame and leaves the row as its own render left it.
  const bool preview = media_preview_rendering() != 0;
  avi_clip* c = &avi_clips[p->clip];
  int32_t f = 0, a = 0;
  const int32_t mouse_x = ctx->input ? ctx->input->mouse_x : 0;
  avi_frame_choose(p, mouse_x, &f, &a);

  const uint32_t* bits = nullptr;
  const int32_t* table = nullptr;
  int32_t w = 0, h = 0;
  {
    std::lock_guard<std::mutex> hold(avi_clip_lock);
    if (!preview) p->frame_asked = a;
    if (p->stream.open && a >= 0 && a < p->stream.length) {
      if (const uint8_t* bm = avi_get_frame(&p->stream, a)) bits = avi_bitmap_pixels(bm);
    }
    table = c->scale_buffer;
    w = p->stream.width;
    h = p->stream.height;
  }
  if (!preview) p->frame_bits = bits;
  if (!bits || w <= 0 || h <= 0) return;

  uint32_t* frame = *frame_var;
  const uint32_t* src = bits;
  if (c->deinterlace) {
    std::vector<uint32_t>& fb = rows[row].field;
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    if (fb.size() != n) fb.assign(n, 0);
    if ((f & 1) == c->first_field)
      clip_deinterlace_odd(bits, fb.data(), w, h);
    else
      clip_deinterlace_even(bits, fb.data(), w, h);
    src = fb.data();
  }

  if (table) {
    clip_remap_frame(src, static_cast<int64_t>(w) * h * 4, frame, table, pixels);
  } else if (c->nostretch && w <= W && h <= H) {
    gfx_clear(frame);
    const int32_t x0 = (W - w) / 2, y0 = (H - h) / 2;
    for (int32_t y = 0; y < h; ++y)
      std::memcpy(frame + static_cast<size_t>(y0 + y) * W + x0,
                  src + static_cast<size_t>(h - 1 - y) * w, static_cast<size_t>(w) * 4);
  } else if (w == W / 2) {
    if (w == 320 && h == 240 && W == 640 && H >= 480)
      gfx_upscale2x_320x240_flip(frame, src);
    else
      double_half(frame, src, w, h);
  } else if (w == W && h <= H) {
    const int32_t top = (H - h) / 2;
    for (int32_t y = 0; y < h; ++y)
      std::memcpy(frame + static_cast<size_t>(top + y) * W, src + static_cast<size_t>(h - 1 - y) * w,
                  static_cast<size_t>(W) * 4);
    if (h < H) {
      clear_rows(frame, 0, top);
      clear_rows(frame, H - top, top);
    }
  } else {
    return;  // a table was needed but could not be made
  }

  if (preview) {
    // No strokes (they draw from the engine's random numbers), no recording; a cross-fade
    // reads the row's last output without replacing it.
    const uint32_t* last = frame_pool.frame_work[row];
    if (!p->xfade || p->xfade_start == -1 || !last || p->xfade_time <= 0) return;
    const int32_t el = eng_time_ms - p->xfade_start;
    if (el < p->xfade_time) mix_blend_frames(frame, last, fade_level(el, p->xfade_time), pixels);
    return;
  }
  uint32_t*& work = work_frame(row);
  if (p->vector_mode) {
    img_scale_bilinear_opaque(rows[row].grid, 30, 17, frame, W, H, W);
    mem_swap_ptr(*frame_var, work);
    frame = *frame_var;
    std::memset(frame, 0, static_cast<size_t>(pixels) * 4);
    pe_gpf_paint(frame, row, work, 400, 75, 4, 255, 1, 8, 16, 0, 360, 360, 10, 0, 0,
                 p->vector_save ? aviplay_vec_record : nullptr);
  }
  if (p->vector_save && avi_vec_file.load() >= 0) aviplay_vec_frame_end(rows[row].grid);
  if (p->xfade && p->xfade_start != -1) {
    std::vector<uint32_t>& fade = rows[row].fade;
    if (fade.size() != static_cast<size_t>(pixels)) fade.assign(static_cast<size_t>(pixels), 0);
    std::memcpy(fade.data(), work, static_cast<size_t>(pixels) * 4);
    const int32_t el = eng_time_ms - p->xfade_start;
    if (p->xfade_time > 0 && el < p->xfade_time) {
      mix_blend_frames(frame, fade.data(), fade_level(el, p->xfade_time), pixels);
    } else {
      p->xfade_start = -1;
    }
  }
  std::memcpy(work, frame, static_cast<size_t>(pixels) * 4);
}
