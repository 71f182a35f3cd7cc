// The steps beside the fader chain: the monoscope test card, the maker-logo screen, a row shown
// alone, the render ring that the "render" source replays, and the effect rows.
#include <cstring>
#include <vector>

#include "core/bands.h"
#include "core/frame_ring.h"
#include "core/mem.h"
#include "core/rng.h"
#include "core/str.h"
#include "gfx/blitters.h"
#include "gfx/image.h"
#include "gfx/scale.h"
#include "mixer/master/master.h"
#include "mixer/mix_frame.h"
#include "mixer/mixer_state.h"

uint8_t mix_monoscope = 0;
uint8_t mix_logo_screen = 0;
source_proc mix_logo_proc = nullptr;

int32_t render_ring_users = 0;
int32_t render_ring_index = 0;
uint8_t render_store_point = render_point_mixer;
int32_t render_ring_users_seen = 0;

namespace {
constexpr int32_t card_w = 640;
constexpr int32_t card_h = 480;
constexpr int32_t glyph_w = 24;
constexpr int32_t glyph_h = 40;
constexpr int32_t glyph_pitch = 50;
constexpr uint8_t glyph_key = 127;

size_t screen_pixels() {
  if (screen_width <= 0 || screen_height <= 0) return 0;
  return static_cast<size_t>(screen_width) * static_cast<size_t>(screen_height);
}

// The card is drawn by code: colour bars, a grey ramp, a grid and a circle, so no file is needed.
struct test_card_pictures {
  image card{};
  image digits{};
  std::vector<uint32_t> small_canvas;  // composing space when the screen is under 640 x 480
  bool made = false;
};
test_card_pictures card_pics;

void make_card(image* img) {
  if (!img_alloc32(img, card_w, card_h)) return;
  auto* px = reinterpret_cast<uint32_t*>(img->pixels);
  static const uint32_t bars[8] = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00,
                                   0xFF00FF, 0xFF0000, 0x0000FF, 0x000000};
  for (int32_t y = 0; y < card_h; ++y)
    for (int32_t x = 0; x < card_w; ++x) {
      uint32_t c;
      if (y < 320) {
        c = bars[x / 80];
      } else if (y < 400) {
        uint32_t g = static_cast<uint32_t>(x * 255 / (card_w - 1));
        c = g * 0x010101u;
      } else {
        c = (x / 40 + y / 40) & 1 ? 0x202020u : 0x808080u;
      }
      if (x % 40 == 0 || y % 40 == 0) c = 0xC0C0C0u;
      const int32_t dx = x - card_w / 2, dy = y - card_h / 2;
      const int32_t rr = dx * dx + dy * dy;
      if (rr >= 200 * 200 && rr < 203 * 203) c = 0xFFFFFFu;
      px[static_cast<size_t>(y) * card_w + x] = c;
    }
}

// Seven-segment digits 0..9 and a colon, one glyph every 50 rows, ink 255 on the key value.
void make_digits(image* img) {
  if (!img_alloc8(img, glyph_w, glyph_pitch * 11)) return;
  std::memset(img->pixels, glyph_key, static_cast<size_t>(glyph_w) * glyph_pitch * 11);
  static const uint8_t segs[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
  auto box = [img](int32_t g, int32_t x0, int32_t y0, int32_t w, int32_t h) {
    for (int32_t y = y0; y < y0 + h; ++y)
      for (int32_t x = x0; x < x0 + w; ++x)
        img->pixels[static_cast<size_t>(g * glyph_pitch + y) * glyph_w + x] = 255;
  };
  for (int32_t g = 0; g < 10; ++g) {
    const uint8_t s = segs[g];
    if (s & 0x01) box(g, 4, 2, 16, 4);    // top
    if (s & 0x02) box(g, 18, 4, 4, 16);   // upper right
    if (s & 0x04) box(g, 18, 20, 4, 16);  // lower right
    if (s & 0x08) box(g, 4, 34, 16, 4);   // bottom
    if (s & 0x10) box(g, 2, 20, 4, 16);   // lower left
    if (s & 0x20) box(g, 2, 4, 4, 16);    // upper left
    if (s & 0x40) box(g, 4, 18, 16, 4);   // middle
  }
  box(10, 10, 10, 4, 4);
  box(10, 10, 26, 4, 4);
}

void make_card_pictures() {
  if (card_pics.made) return;
  card_pics.made = true;
  make_card(&card_pics.card);
  make_digits(&card_pics.digits);
}

// Copies `count` pixels between two frames of n pixels, both indexes wrapping at n.
void copy_wrapped(uint32_t* dst, int64_t* wi, const uint32_t* src, int64_t* ri, int64_t count,
                  int64_t n) {
  while (count > 0) {
    int64_t run = count;
    if (run > n - *wi) run = n - *wi;
    if (run > n - *ri) run = n - *ri;
    std::memcpy(dst + *wi, src + *ri, static_cast<size_t>(run) * 4);
    *wi += run;
    *ri += run;
    count -= run;
    if (*wi >= n) *wi = 0;
    if (*ri >= n) *ri = 0;
  }
}

int32_t rand_below(int32_t bound) { return bound > 0 ? eng_rand() % bound : 0; }

// Remainder kept non-negative.
int64_t wrap(int64_t v, int64_t m) {
  if (m <= 0) return 0;
  v %= m;
  return v < 0 ? v + m : v;
}
}  // namespace

void mix_test_card_draw(uint32_t* frame, const char* stamp) {
  const int32_t w = screen_width, h = screen_height;
  if (!frame || w <= 0 || h <= 0) return;
  make_card_pictures();
  const bool exact = w == card_w && h == card_h;
  const bool larger = w > card_w && h > card_h;
  // A screen under 640 x 480 gets a private canvas and the card scaled down, so nothing is
  // drawn past the frame.
  uint32_t* canvas = frame;
  if (larger) {
    canvas = frame_work;
  } else if (!exact) {
    card_pics.small_canvas.assign(static_cast<size_t>(card_w) * card_h, 0);
    canvas = card_pics.small_canvas.data();
  }
  if (!canvas) return;
  const size_t card_px = static_cast<size_t>(card_w) * card_h;
  if (card_pics.card.pixels)
    std::memcpy(canvas, card_pics.card.pixels, card_px * 4);
  else
    std::memset(canvas, 0, card_px * 4);
  for (int32_t y = 0; y < 120; ++y)
    for (int32_t x = 480; x < card_w; ++x) {
      uint32_t& p = canvas[static_cast<size_t>(y) * card_w + x];
      const uint32_t v = static_cast<uint32_t>(eng_rand() & 255);
      p = (p & 0xFF000000u) | v * 0x010101u;
    }
  if (card_pics.digits.pixels && stamp && std::strlen(stamp) >= 13) {
    const int32_t keep_w = screen_width, keep_h = screen_height;
    screen_width = card_w;
    screen_height = card_h;
    const char slots[5] = {stamp[7], stamp[8], ':', stamp[9], stamp[10]};
    const bool colon = ((stamp[12] - '0') & 1) != 0;
    for (int i = 0; i < 5; ++i) {
      int32_t g;
      if (slots[i] == ':') {
        if (!colon) continue;
        g = 10;
      } else {
        g = slots[i] - '0';
        if (g < 0 || g > 9) continue;
      }
      gfx_blit_grey8_keyed(canvas, 510 + 20 * i, 40, glyph_w, glyph_h, &card_pics.digits, 0,
                           glyph_pitch * g, glyph_key);
    }
    screen_width = keep_w;
    screen_height = keep_h;
  }
  if (canvas != frame) gfx_scale_bilinear(frame, w, h, canvas, card_w, card_h, card_w, w);
}

void mix_test_card_path() {
  mem_swap_ptr(frame_target, frame_output);
  char stamp[32];
  str_timestamp(stamp, sizeof stamp);
  mix_test_card_draw(frame_target, stamp);
  mem_swap_ptr(frame_target, frame_output);
}

void mix_logo_path(int32_t delta_ms) {
  if (!mix_logo_proc) {
    // No logo source in this build: the screen stays black rather than showing an old frame.
    if (frame_output) std::memset(frame_output, 0, screen_pixels() * 4);
    return;
  }
  source_ctx c{};
  c.time_step = delta_ms & 255;
  c.row = 0;
  c.frame = &frame_output;
  mix_logo_proc(SRC_MSG_TICK, &c);
  mix_logo_proc(SRC_MSG_RENDER, &c);
}

int32_t mix_solo_row() {
  for (int32_t r = 0; r < 4; ++r)
    if (source_rows[r].solo) return r;
  return -1;
}

void mix_solo_path(int32_t row) {
  if (row < 0 || row > 3) return;
  // The row draws in its own buffer (with render workers it already has this frame), and its
  // picture is shown from there.
  if (!mix_row_buffer(row)) {
    // No row buffers (the frame pool is short): the row draws straight into the output.
    mem_swap_ptr(frame_target, frame_output);
    src_row_render(row, &frame_target);
    mem_swap_ptr(frame_target, frame_output);
    mix_row_gl_pass(row, frame_output);
  } else {
    if (!mix_state.mix_row_rendered[row]) {
      src_row_render(row, &mix_row_buffer(row));
      mix_row_gl_pass(row, mix_row_buffer(row));
    }
    if (frame_output) bands_copy_pixels(frame_output, mix_row_buffer(row), static_cast<int64_t>(screen_pixels()));
  }
  mix_state.mix_row_rendered[row] = 1;
  mix_output_finish();
}

const uint32_t* render_ring_frame(int32_t slot) {
  if (slot < 0 || slot >= render_ring_frames) return nullptr;
  return frame_pool.frame_mix[slot];
}

const uint32_t* render_ring_frame_back(int32_t back) {
  if (back < 0) back = 0;
  if (back > render_ring_frames - 1) back = render_ring_frames - 1;
  return render_ring_frame((render_ring_index - back) & (render_ring_frames - 1));
}

void render_ring_reset() {
  render_ring_users = 0;
  render_ring_index = 0;
  render_store_point = render_point_mixer;
  render_ring_users_seen = 0;
}

void render_ring_user_join() {
  frame_ring_alloc();
  render_ring_users = (render_ring_users + 1) & 255;
  render_store_point = render_point_mixer;
}

void render_ring_user_leave() { render_ring_users = (render_ring_users - 1) & 255; }

void render_store(uint8_t point, const uint32_t* frame) {
  // No row holds the source: nothing is stored, and the frames stay for the run. Made again at
  // the next user, some 30 MB of fresh pages at 1280 x 720 (a quarter of a GB at 3840 x 2160)
  // would be faulted in and filled within that user's first frame, a stall at every cue that
  // brings the source back. The next user has every slot refilled by its first store (the
  // count differs from the one seen), and its first render (skipped) reads none.
  if (render_ring_users == 0 || render_store_point != point || !frame) return;
  frame_ring_alloc();  // a user counted by a row copy alone
  render_ring_index = (render_ring_index + 1) & (render_ring_frames - 1);
  // In bands: the engine thread stores the frame while the workers wait for the next pass.
  const int64_t n = static_cast<int64_t>(screen_pixels());
  if (render_ring_users == render_ring_users_seen) {
    if (uint32_t* slot = frame_pool.frame_mix[render_ring_index]) bands_copy_pixels(slot, frame, n);
    return;
  }
  // A row has just taken or left the source: every replay position shows this frame at once.
  for (uint32_t* slot : frame_pool.frame_mix)
    if (slot) bands_copy_pixels(slot, frame, n);
}

void mix_render_ring_store(uint8_t point, const uint32_t* frame) { render_store(point, frame); }

void mix_effect_rows(int32_t delta_ms) {
  mixer_state& m = mix_state;
  const int64_t w = screen_width, h = screen_height;
  if (w <= 0 || h <= 0) return;
  // A stalled frame must not overflow the travel arithmetic.
  const int64_t d = delta_ms < 0 ? 0 : delta_ms > 100000 ? 100000 : delta_ms;
  int64_t s = m.effect_row_start + d * m.effect_row_start_add;
  if (m.effect_row_start_add_rand) s += d * rand_below(m.effect_row_start_add_rand);
  s = wrap(s, h);
  m.effect_row_start = static_cast<int32_t>(s);
  int64_t p = m.effect_row_pos + d * m.effect_row_pos_add;
  if (m.effect_row_pos_add_rand) p += d * rand_below(m.effect_row_pos_add_rand);
  p = wrap(p, w);
  m.effect_row_pos = static_cast<int32_t>(p);
  if (m.effect_row_size_rand) m.effect_row_size = rand_below(m.effect_row_size_rand);
  const int64_t n = w * h;
  const int64_t k = wrap(m.effect_row_size, n);
  if (!m.effect_row_start_add && !m.effect_row_start_add_rand && !m.effect_row_pos_add &&
      !m.effect_row_pos_add_rand) {
    m.effect_row_start = m.effect_row_pos = 0;
    s = p = 0;
  }
  if (s == 0 && p == 0 && k == 0) return;
  uint32_t* src = frame_target;
  uint32_t* dst = frame_work;
  if (!src || !dst || src == dst) return;
  int64_t ri = 0, wi = s * w + p;
  for (int64_t row = 0; row < h; ++row) {
    copy_wrapped(dst, &wi, src, &ri, w, n);
    ri += k;
    if (ri >= n) ri = 0;
  }
  // The shifted picture becomes the current frame by exchange; the old one is scratch now.
  mem_swap_ptr(frame_target, frame_work);
}
