// The render of "picblur": choose the source (GIF frame placed on the row's work frame, or a
// still picture zoomed, native or fitted to the width), move it, blend it into the row's
// feedback buffer and write the frame through the colour cut.
#include <cmath>
#include <cstring>

#include "core/mem.h"
#include "core/rng.h"
#include "gfx/blitters.h"
#include "gfx/coltab.h"
#include "gfx/picture.h"
#include "gfx/raster.h"
#include "gfx/resample.h"
#include "gfx/scale.h"
#include "mixer/mix_kernels.h"
#include "sources/media/picblur.h"

// Each render gets the pixels, picks a source and a window in it, blends that window into the
// feedback buffer and derives the frame from the buffer. Fire and flash change the buffer itself,
// so later renders blend over their result. Zoomed and fitted stills stay in the row's work image
// and are rebuilt only when something they depend on changes, while a GIF frame is placed afresh
// each time. An early return leaves the reload request set.
void picblur_zoom_size(int32_t iw, int32_t ih, int32_t sw, int32_t sh, int32_t s, int32_t* w,
                       int32_t* h) {
  // At t = 0 the height is the screen's, and at t = 256 both sides reach the picture's own size.
  // The caller must rule out ih = 0.
  const int64_t w0 = int64_t{iw} * sh / ih, dw = iw - w0, dh = int64_t{ih} - sh;
  int64_t t = s < 0 ? 0 : s, W = 0, H = 0;
  // Raises t until the result covers the screen: 1000x2000 on 640x480 with s = 0 starts at 240x480
  // and stops at t = 135 with 640x1281. The limit of 256 ends the search when nothing covers it.
  for (;; ++t) {
    W = w0 + ((dw * t) >> 8);
    H = sh + ((dh * t) >> 8);
    if ((W >= sw && H >= sh) || t >= 256) break;
  }
  *w = static_cast<int32_t>(W);
  *h = static_cast<int32_t>(H);
}

namespace {
int32_t jitter(int32_t n) {
  // Returning here avoids a modulo by zero and uses up no random number.
  if (n == 0) return 0;
  const int64_t r = eng_rand();
  // Centres the offset around 0: for a non-negative r, n = 10 gives -5 to 4.
  return static_cast<int32_t>(r % n + (-int64_t{n}) / 2);
}

// The window origin inside a Ws x Hs source for the still regimes.
void place_window(const picblur_params* p, int32_t Ws, int32_t Hs, int32_t sw, int32_t sh,
                  int32_t* ox, int32_t* oy) {
  // Room to move: 1000 columns on a 640 screen leave 360, so pos_x 0.5 starts at column 180. A
  // side no larger than the screen pins its origin to 0.
  const int32_t Rx = Ws > sw ? Ws - sw : 0, Ry = Hs > sh ? Hs - sh : 0;
  int64_t x = static_cast<int32_t>(static_cast<float>(Rx) * p->pos_x);
  int64_t y = static_cast<int32_t>(static_cast<float>(Ry) * p->pos_y);
  x += jitter(p->rand_size);
  y += jitter(p->rand_size);
  // The origin circles its position with radius rot_size and angle rot_pos in radians, then
  // shift_size is taken off both axes.
  x = static_cast<int64_t>(static_cast<double>(x) + p->rot_size * std::sin(static_cast<double>(p->rot_pos))) -
      p->shift_size;
  y = static_cast<int64_t>(static_cast<double>(y) + p->rot_size * std::cos(static_cast<double>(p->rot_pos))) -
      p->shift_size;
  *ox = static_cast<int32_t>(x < 0 ? 0 : x > Rx ? Rx : x);
  *oy = static_cast<int32_t>(y < 0 ? 0 : y > Ry ? Ry : y);
}
}  // namespace

void picblur_render(source_ctx* ctx) {
  auto* p = static_cast<picblur_params*>(ctx->params);
  if (!ctx->frame || !*ctx->frame) return;
  uint32_t* frame = *ctx->frame;
  const int32_t row = ctx->row;
  const int32_t sw = screen_width, sh = screen_height;
  if (row > 3 || !frame_pool.frame_chan[row] || !frame_pool.frame_work[row]) {
    gfx_clear(frame);
    return;
  }
  // On false the loader has already painted its error frame. It returns true for an index out of
  // range, so that case is tested below.
  if (!picblur_pic_acquire(ctx)) return;
  const int32_t S = p->scale_anim ? p->anim_scale : p->scale;
  if (picblur_count == 0 || p->index < 0 || p->index >= picblur_count) {
    gfx_clear(frame);
    return;
  }
  picblur_pic* pic = &picblur_pics[p->index];
  if (pic->browse && !pic->image.pixels && !pic->deferred) {
    gfx_clear(frame);
    return;
  }
  uint32_t* feedback = frame_pool.frame_chan[row];
  const uint8_t* src = nullptr;
  int32_t Ws = 0, Hs = 0, kind = 2, ox = 0, oy = 0;

  if (pic->is_gif) {
    if (!pic->frames || pic->frame_count <= 0) {
      gfx_clear(frame);
      return;
    }
    int32_t fi = p->gif_frame;
    if (fi < 0 || fi >= pic->frame_count) fi = 0;
    const image* F = pic->frames[fi];
    uint32_t* work = frame_pool.frame_work[row];
    if (!F) {
      gfx_clear(frame);
      return;
    }
    // For a GIF the position is the frame's centre: width 100 at 0.5 on a 640 screen starts at
    // column 270.
    int64_t x = static_cast<int32_t>(static_cast<float>(sw) * p->pos_x) - F->width / 2;
    int64_t y = static_cast<int32_t>(static_cast<float>(sh) * p->pos_y) - F->height / 2;
    x += jitter(p->rand_size);
    y += jitter(p->rand_size);
    // The GIF frame may cover only part of the screen, so the last placement has to be wiped.
    std::memset(work, 0, static_cast<size_t>(sw) * static_cast<size_t>(sh) * 4);
    x = static_cast<int64_t>(static_cast<double>(x) + p->rot_size * std::sin(static_cast<double>(p->rot_pos))) -
        p->shift_size;
    y = static_cast<int64_t>(static_cast<double>(y) + p->rot_size * std::cos(static_cast<double>(p->rot_pos))) -
        p->shift_size;
    // Skips a frame lying wholly outside the screen; one that shows even a single pixel is still
    // drawn.
    if (x > -F->width && x < sw && y > -F->height && y < sh)
      gfx_blit_copy(work, static_cast<int32_t>(x), static_cast<int32_t>(y), -1, -1, F, 0, 0);
    src = reinterpret_cast<const uint8_t*>(work);
    Ws = sw;
    Hs = sh;
  } else {
    const image& P = pic->image;
    const int32_t iw = P.width, ih = P.height;
    if (!P.pixels || iw <= 0 || ih <= 0) {
      gfx_clear(frame);
      return;
    }
    kind = P.kind == 1 ? 1 : 2;
    image& work = picblur_work[row];
    if (S != 255 && iw > sw && ih > sh) {
      // The scaled copy is reused until the scale, row or picture changes or a reload is asked
      // for.
      if (p->reload || S != p->work_scale || row != p->work_row || p->index != p->work_index) {
        int32_t W = 0, H = 0;
        picblur_zoom_size(iw, ih, sw, sh, S, &W, &H);
        // A browsed file can be larger than the pictures the store was fitted for.
        if (!picblur_work_reserve(row, W, H)) {
          gfx_clear(frame);
          return;
        }
        work.width = W;
        work.height = H;
        // The grey downscale also writes 32-bit pixels, so the zoomed copy is kind 2 whatever the
        // picture was.
        work.kind = 2;
        p->work_row = static_cast<uint8_t>(row);
        uint32_t* dst = reinterpret_cast<uint32_t*>(work.pixels);
        if (kind == 1)
          gfx_downscale_box4_grey8(dst, W, H, P.pixels, iw, ih);
        else if (P.alpha_mode == 2)
          img_downscale_box4_rgba(dst, W, H, reinterpret_cast<const uint32_t*>(P.pixels), iw, ih, 0);
        else
          gfx_downscale_box4(dst, W, H, reinterpret_cast<const uint32_t*>(P.pixels), iw, ih);
        // Stored only after the build, so a failed reserve is tried again on the next render.
        p->work_scale = S;
      }
      p->work_index = p->index;
      if (!work.pixels) {
        gfx_clear(frame);
        return;
      }
      src = work.pixels;
      Ws = work.width;
      Hs = work.height;
      kind = 2;
    } else if (iw >= sw && ih >= sh) {
      // The picture covers the screen and is read in place, without a copy.
      src = P.pixels;
      Ws = iw;
      Hs = ih;
    } else {
      // Fits the width and keeps the proportions: 320x200 on 640x480 becomes 640x400. The cap
      // bounds the height of very narrow pictures.
      const int64_t Hf64 = int64_t{ih} * sw / iw;
      const int32_t Hf = static_cast<int32_t>(Hf64 > img_max_side ? img_max_side : Hf64);
      const int32_t Hw = Hf > sh ? Hf : sh;
      if (!picblur_work_reserve(row, sw, Hw)) {
        gfx_clear(frame);
        return;
      }
      // A new store or a content of another shape must be rebuilt too.
      if (p->reload || work.width != sw || work.height != Hw || work.kind != kind) {
        const int32_t B = Hf < sh ? (sh - Hf) / 2 : 0;
        const int64_t bpp = kind == 1 ? 1 : 4;
        // A picture shorter than the screen gets black bars; with Hf = 400 and sh = 480 it starts
        // at row 40.
        if (Hf < sh) std::memset(work.pixels, 0, static_cast<size_t>(int64_t{sw} * sh * bpp));
        uint8_t* dst = work.pixels + int64_t{B} * sw * bpp;
        if (kind == 1)
          gfx_scale_bilinear8(dst, sw, Hf, P.pixels, iw, ih, 0, 0);
        else if (P.alpha_mode == 2)
          gfx_scale_bilinear_rgba(reinterpret_cast<uint32_t*>(dst), sw, Hf,
                                  reinterpret_cast<const uint32_t*>(P.pixels), iw, ih, 0, 0);
        else
          gfx_scale_bilinear(reinterpret_cast<uint32_t*>(dst), sw, Hf,
                             reinterpret_cast<const uint32_t*>(P.pixels), iw, ih, 0, 0);
      }
      work.width = sw;
      work.height = Hw;
      work.kind = static_cast<uint8_t>(kind);
      src = work.pixels;
      Ws = sw;
      Hs = Hw;
    }
    place_window(p, Ws, Hs, sw, sh, &ox, &oy);
  }
  picblur_scale_wid[row] = Ws;
  picblur_scale_hei[row] = Hs;
  if (!src) {
    gfx_clear(frame);
    return;
  }
  // Fire runs before the blend, so the new picture is laid over the filtered buffer unfiltered.
  if (p->fire && sh > 3) picblur_fire(feedback, sw, sh);
  const int32_t blur = p->blur < 0 ? 0 : p->blur > 127 ? 127 : p->blur;
  if (kind == 2) {
    // Blur 0 gives level 254 and blur 127 gives 0.
    const int32_t level = 254 - 2 * blur;
    const uint32_t* s32 = reinterpret_cast<const uint32_t*>(src);
    // Goes row by row because the source's stride Ws can be wider than the screen.
    for (int32_t y = 0; y < sh; ++y)
      mix_blend_frames(feedback + int64_t{y} * sw, s32 + (int64_t{oy} + y) * Ws + ox, level, sw);
  } else {
    const uint8_t* keep = coltab + blur * 256;
    // The two table rows add up to 127, or 128 with blur_flash: blur 100 pairs row 100 with row 27
    // or 28.
    const uint8_t* take = coltab + (127 - blur + (p->blur_flash ? 1 : 0)) * 256;
    for (int32_t y = 0; y < sh; ++y) {
      uint8_t* f = reinterpret_cast<uint8_t*>(feedback + int64_t{y} * sw);
      const uint8_t* g = src + (int64_t{oy} + y) * Ws + ox;
      for (int32_t x = 0; x < sw; ++x) {
        for (int c = 0; c < 3; ++c) f[x * 4 + c] = static_cast<uint8_t>(keep[f[x * 4 + c]] + take[g[x]]);
        // The fourth byte takes the raw grey value, with no blending.
        f[x * 4 + 3] = g[x];
      }
    }
  }
  const int64_t n = int64_t{sw} * sh;
  if (p->flash)
    for (int64_t i = 0; i < n; ++i) feedback[i] ^= 0x00FFFFFFu;
  const int32_t cut = p->color_cut_rand ? eng_rand() % 4 : p->color_cut;
  if (p->color_cut_type >= 0 && p->color_cut_type <= 2)
    picblur_color_cut(frame, feedback, n, p->color_cut_type, cut, p->red, p->green, p->blue);
  p->reload = 0;
}
