#include "sources/generative/particles/particles.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/clock.h"
#include "core/log.h"
#include "core/mem.h"
#include "gfx/blit.h"
#include "gfx/picture.h"
#include "gui/gui_window.h"
#include "mixer/kernels/mix_kernels.h"
#include "sources/generative/gen_panel.h"

particles_block particles_live{};
particles_pictures particles_img{};

bool particles_palette_ok() {
  const image& p = particles_img.palette;
  return p.pixels && p.kind == 2 && p.width > 0;
}

void particles_piece_colour(int32_t p, uint8_t* rgb) {
  const image& pal = particles_img.palette;
  if (!particles_palette_ok()) {
    rgb[0] = rgb[1] = rgb[2] = 0;
    return;
  }
  const uint32_t v = reinterpret_cast<const uint32_t*>(pal.pixels)[p % pal.width];
  rgb[0] = static_cast<uint8_t>(((v >> 16) & 255) * 220 / 255);
  rgb[1] = static_cast<uint8_t>(((v >> 8) & 255) * 220 / 255);
  rgb[2] = static_cast<uint8_t>((v & 255) * 220 / 255);
}

bool particles_reveal_ready(int32_t elapsed) {
  const image& shown = particles_img.shown;
  const image& mask = particles_img.mask;
  // The reveal reads one mask byte for every pixel shown: a smaller mask skips it.
  return elapsed > 13000 && shown.pixels && shown.kind == 2 && mask.pixels && mask.kind == 1 &&
         int64_t{mask.width} * mask.height >= int64_t{shown.width} * shown.height;
}

namespace particles_src {
gui_window panel1{}, panel2{};
uint32_t* canvas = nullptr;
int32_t canvas_w = 0, canvas_h = 0;
// The draw order (largest z first) and its scratch, made once and kept: one set of pieces for
// all rows, so one order serves every render.
std::vector<int32_t> order;

// One piece in one pass: its shape, then the sticking rule.
void draw_piece(const particles_canvas_ref& c, int32_t p, float d, uint8_t opacity, int32_t elapsed) {
  particles_piece& q = particles_pieces[p];
  uint8_t rgb[3];
  particles_piece_colour(p, rgb);
  const float size = std::clamp(d, 1.0f, 40.0f);
  const float spin = static_cast<float>(q.angle_a + (q.x * 10.0f) * 3.141592653 / c.w);
  const float tilt = static_cast<float>(p * 1.134 + q.angle_a);
  const float roll = static_cast<float>((q.angle_b + q.angle_a) * 0.5);
  int hit = 0;
  if (p % 32 == 0) {
    particles_draw_streamer(c, rgb, p, q.x, q.y, size, spin, tilt, roll, opacity);
  } else {
    uint8_t* target = &q.target_r;
    uint8_t tgt[3] = {q.target_r, q.target_g, q.target_b};
    hit = particles_draw_flake(c, rgb, p % 2, q.x, q.y, size, q.stick_ms, tgt, spin, tilt, roll,
                               opacity, &particles_img.hit);
    target[0] = tgt[0], q.target_g = tgt[1], q.target_b = tgt[2];
  }
  if (elapsed > 4000 && !q.stuck && hit == 1 && --q.countdown == 0) {
    q.stuck = 1;
    q.stick_ms = eng_time_ms;
  }
}
}  // namespace particles_src

int32_t particles_intro_opacity(int32_t elapsed) {
  if (elapsed > 5000) return 0;
  return elapsed < 4000 ? 255 : std::clamp(255 - (255 * (elapsed - 4000)) / 1000, 0, 255);
}

int32_t particles_flake_count(int32_t elapsed) {
  if (elapsed < 2500 || elapsed > 5000) return 0;
  return std::min<int32_t>((5 * (elapsed - 2500) * 2048) / 2500, particles_flakes);
}

void particles_reveal_table(int32_t elapsed, uint8_t* table) {
  const int32_t t = (elapsed - 13000) / 30;
  table[0] = 0;
  for (int v = 1; v < 256; ++v)
    table[v] = static_cast<uint8_t>(std::clamp(17 * (v + t - 255), 0, 255));
}

int32_t particles_fade_opacity(int32_t elapsed, int32_t drawn_position) {
  const int32_t e = elapsed - drawn_position / 10;
  return e < 13000 ? 255 : 255 - std::clamp((255 * (e - 13000)) / 6000, 0, 255);
}

namespace particles_src {
// Along one axis, the source pixels under each of d destination pixels and how much of each
// lies there, in 1/d of a source pixel: every destination pixel's weights add up to s.
struct axis_span {
  int32_t first, count;
  size_t at;  // its first weight
};
void axis_spans(int32_t s, int32_t d, std::vector<axis_span>* spans, std::vector<int64_t>* weights) {
  spans->resize(static_cast<size_t>(d));
  weights->clear();
  for (int32_t i = 0; i < d; ++i) {
    const int64_t lo = int64_t{i} * s, hi = lo + s;
    const int64_t j0 = lo / d, j1 = (hi - 1) / d;
    (*spans)[static_cast<size_t>(i)] = {static_cast<int32_t>(j0), static_cast<int32_t>(j1 - j0 + 1), weights->size()};
    for (int64_t j = j0; j <= j1; ++j) weights->push_back(std::min(hi, (j + 1) * d) - std::max(lo, j * d));
  }
}

// The mean of the source area under each pixel of an fw x fh block, rounded, into `out` (rows
// `pitch` apart); 32-bit pixels are weighted by their alpha, so the colour of what cannot be
// seen does not bleed into what can. An area of one value keeps that value exactly.
void area_mean(const image& src, int32_t fw, int32_t fh, uint8_t* out, int32_t pitch) {
  std::vector<axis_span> xs, ys;
  std::vector<int64_t> xw, yw;
  axis_spans(src.width, fw, &xs, &xw);
  axis_spans(src.height, fh, &ys, &yw);
  const int64_t total = int64_t{src.width} * src.height;
  const bool grey = src.kind == 1;
  for (int32_t y = 0; y < fh; ++y) {
    const axis_span& sy = ys[static_cast<size_t>(y)];
    for (int32_t x = 0; x < fw; ++x) {
      const axis_span& sx = xs[static_cast<size_t>(x)];
      int64_t sum[4] = {0, 0, 0, 0};
      for (int32_t v = 0; v < sy.count; ++v) {
        const int64_t wy = yw[sy.at + static_cast<size_t>(v)];
        const int64_t row = int64_t{sy.first + v} * src.width;
        for (int32_t u = 0; u < sx.count; ++u) {
          const int64_t wgt = wy * xw[sx.at + static_cast<size_t>(u)];
          const int64_t i = row + sx.first + u;
          if (grey) {
            sum[0] += src.pixels[i] * wgt;
            continue;
          }
          const uint32_t p = reinterpret_cast<const uint32_t*>(src.pixels)[i];
          const int64_t a = (p >> 24) * wgt;
          sum[3] += a;
          for (int c = 0; c < 3; ++c) sum[c] += ((p >> (8 * c)) & 255) * a;
        }
      }
      const int64_t o = int64_t{y} * pitch + x;
      if (grey) {
        out[o] = static_cast<uint8_t>((sum[0] + total / 2) / total);
        continue;
      }
      uint32_t q = static_cast<uint32_t>((sum[3] + total / 2) / total) << 24;
      if (sum[3] > 0)
        for (int c = 0; c < 3; ++c) q |= static_cast<uint32_t>((sum[c] + sum[3] / 2) / sum[3]) << (8 * c);
      reinterpret_cast<uint32_t*>(out)[o] = q;
    }
  }
}
}  // namespace particles_src

bool particles_fit_picture(image* img, int32_t cw, int32_t ch, uint32_t pad) {
  if (!img->pixels || img->width <= 0 || img->height <= 0 || cw <= 0 || ch <= 0) return true;
  if (img->width == cw && img->height == ch) return true;
  const int64_t w = img->width, h = img->height;
  int64_t fw = cw, fh = ch;
  if (int64_t{cw} * h <= int64_t{ch} * w)
    fh = std::clamp<int64_t>((h * cw + w / 2) / w, 1, ch);
  else
    fw = std::clamp<int64_t>((w * ch + h / 2) / h, 1, cw);
  image out{};
  const bool grey = img->kind == 1;
  if (!(grey ? img_alloc8(&out, cw, ch) : img_alloc32(&out, cw, ch))) {
    img_free(&out);
    return false;
  }
  const int64_t n = int64_t{cw} * ch, at = (ch - fh) / 2 * cw + (cw - fw) / 2;
  if (grey)
    std::memset(out.pixels, static_cast<int>(pad & 255), static_cast<size_t>(n));
  else
    std::fill(reinterpret_cast<uint32_t*>(out.pixels), reinterpret_cast<uint32_t*>(out.pixels) + n, pad);
  particles_src::area_mean(*img, static_cast<int32_t>(fw), static_cast<int32_t>(fh),
                           out.pixels + at * (grey ? 1 : 4), cw);
  out.alpha_mode = img->alpha_mode;
  img_free(img);
  img->pixels = out.pixels;
  img->kind = out.kind;
  img->width = cw;
  img->height = ch;
  return true;
}

namespace particles_src {
// The pictures drawn or tested at canvas places, and what lies around them once fitted: white
// that is no logo, nothing revealed, nothing of the intro.
void fit_pictures(int32_t cw, int32_t ch) {
  const struct {
    image* img;
    const char* name;
    uint32_t pad;
  } fits[] = {{&particles_img.hit, "30years_2x.png", 0xFFFFFFFFu},
              {&particles_img.shown, "30years_2x.png", 0xFFFFFFFFu},
              {&particles_img.mask, "30years_mask_2x.png", 0u},
              {&particles_img.intro, "kiwologo_trans_2x.png", 0u}};
  for (const auto& f : fits) {
    const int32_t w = f.img->width, h = f.img->height;
    if (!particles_fit_picture(f.img, cw, ch, f.pad))
      log_msg("Particles: picture %s (%dx%d) not fitted to the %dx%d canvas", f.name, w, h, cw, ch);
  }
}
}  // namespace particles_src

particles_canvas_ref particles_canvas() {
  using namespace particles_src;
  const int32_t w = 2 * screen_width, h = 2 * screen_height;
  if (w <= 0 || h <= 0) return {nullptr, 0, 0};
  // The canvas follows the frame size; a failed allocation draws nothing until one succeeds.
  // The pictures are drawn at the canvas origin and tested at canvas places: whatever size the
  // pack holds them at, they are fitted to the canvas when it is made (after a load, or for a
  // new frame size, from the last fit).
  if (!canvas || canvas_w != w || canvas_h != h) {
    fit_pictures(w, h);
    if (canvas) mem_free(canvas, int64_t{canvas_w} * canvas_h * 4);
    canvas = nullptr;
    canvas_w = canvas_h = 0;
    if (!mem_alloc(&canvas, int64_t{w} * h * 4, 1)) return {nullptr, 0, 0};
    canvas_w = w, canvas_h = h;
  }
  return {canvas, w, h};
}

void particles_release() {
  using namespace particles_src;
  for (image* i : {&particles_img.palette, &particles_img.hit, &particles_img.shown,
                   &particles_img.mask, &particles_img.intro}) {
    img_free(i);
    *i = image{};
  }
  if (canvas) mem_free(canvas, int64_t{canvas_w} * canvas_h * 4);
  canvas = nullptr;
  canvas_w = canvas_h = 0;
}

void particles_compose_ref(const particles_canvas_ref& c, int32_t elapsed, uint32_t* frame) {
  using namespace particles_src;
  if (!c.px || c.w <= 0 || c.h <= 0) return;
  gfx_fill_screen_sized(c.px, c.w, c.h, 255, 255, 255);

  if (elapsed <= 5000) {
    gfx_blit_sized(c.px, c.w, c.h, 0, 0, -1, -1, &particles_img.intro, 0, 0, 1, 0,
                   static_cast<uint8_t>(particles_intro_opacity(elapsed)));
    if (elapsed >= 2500) {
      const int32_t n = particles_flake_count(elapsed);
      const float f = static_cast<float>(elapsed - 2500) / 2500.0f;
      static const uint8_t white[3] = {255, 255, 255};
      for (int32_t j = 0; j < n; ++j) {
        const particles_piece& w = particles_backdrop[j];
        particles_draw_flake(c, white, j % 2, w.x, w.y, (w.z + 10.0f) * f, 0, nullptr, w.angle_a,
                             0.0f, 0.0f, 255, nullptr);
      }
    }
  }

  // Without the palette the pieces have no colours: both passes are skipped.
  const bool pieces = particles_palette_ok();
  order.resize(particles_count);
  for (int32_t i = 0; i < particles_count; ++i) order[i] = i;
  // Greatest z first, walked from the end: nearer pieces come over farther ones.
  std::stable_sort(order.begin(), order.end(), [](int32_t a, int32_t b) {
    return particles_pieces[a].z > particles_pieces[b].z;
  });
  auto piece_at = [&](int32_t i) { return order[particles_count - 1 - i]; };

  for (int32_t i = 0; i < particles_count; ++i) {
    const int32_t p = piece_at(i);
    const float d = 10.0f + particles_pieces[p].z;
    if (!pieces || d > 30.0f) continue;
    draw_piece(c, p, d, 255, elapsed);
  }

  const image& shown = particles_img.shown;
  const image& mask = particles_img.mask;
  if (particles_reveal_ready(elapsed)) {
    uint8_t table[256];
    particles_reveal_table(elapsed, table);
    img_alpha_from_grey8_lut(&particles_img.shown, &mask, table);
    gfx_blit_sized(c.px, c.w, c.h, 0, 0, -1, -1, &shown, 0, 0, 1, 0, 255);
  }

  for (int32_t i = 0; i < particles_count; ++i) {
    const int32_t p = piece_at(i);
    const int32_t opacity = particles_fade_opacity(elapsed, i);
    const float d = 10.0f + particles_pieces[p].z;
    if (!pieces || !(d > 20.0f)) continue;
    draw_piece(c, p, d, static_cast<uint8_t>(opacity), elapsed);
  }

  if (frame) mix_halve(frame, c.w / 2, c.h / 2, c.px);
}

int particles_proc(int32_t msg, source_ctx* ctx) {
  using namespace particles_src;
  switch (msg & 255) {
    case SRC_MSG_INIT:
      particles_release();
      img_load32("kiwologo/colors-pestre.tga", &particles_img.palette);
      img_load32("kiwologo/30years_2x.png", &particles_img.hit);
      img_load32("kiwologo/30years_2x.png", &particles_img.shown);
      img_load("kiwologo/30years_mask_2x.png", &particles_img.mask, -1, -1);
      img_load32("kiwologo/kiwologo_trans_2x.png", &particles_img.intro);
      particles_canvas();
      break;
    case SRC_MSG_RESET: particles_reset(&particles_live); break;
    case SRC_MSG_TICK:
      if (ctx->params) {
        const int32_t start = static_cast<const particles_block*>(ctx->params)->start_ms;
        const int32_t elapsed = static_cast<int32_t>(static_cast<uint32_t>(eng_time_ms) - static_cast<uint32_t>(start));
        particles_tick(std::clamp(ctx->time_step, 0, 255), elapsed);
      }
      break;
    case SRC_MSG_RENDER:
      if (ctx->params && ctx->frame && *ctx->frame) {
        const int32_t start = static_cast<const particles_block*>(ctx->params)->start_ms;
        const int32_t elapsed = static_cast<int32_t>(static_cast<uint32_t>(eng_time_ms) - static_cast<uint32_t>(start));
        particles_compose(particles_canvas(), elapsed, *ctx->frame);
      }
      break;
    case SRC_MSG_SHUTDOWN: particles_release(); break;
    case SRC_MSG_BUILD_PANEL: {
      static gui_w_slider sliders[3] = {gen_slider("  r", 0, 255, &particles_live.red, 5, 8),
                                        gen_slider("  g", 0, 255, &particles_live.green, 5, 8),
                                        gen_slider("  b", 0, 255, &particles_live.blue, 5, 8)};
      static const gui_layout_row rows[] = {{GUI_W_SLIDER, 1, 0, &sliders[0]},
                                            {GUI_W_SLIDER, 7, 0, &sliders[1]},
                                            {GUI_W_SLIDER, 13, 0, &sliders[2]},
                                            {-1, 0, 0, nullptr}};
      src_panel_answer(ctx, &particles_src::panel1, &particles_src::panel2, "PARTICLES", rows);
      break;
    }
    default: break;
  }
  ctx->live_block = &particles_live;
  ctx->block_size = static_cast<int32_t>(sizeof particles_live);
  return 0;
}
