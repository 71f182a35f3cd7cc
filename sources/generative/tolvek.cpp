#include "sources/generative/tolvek.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/bands.h"
#include "core/mem.h"
#include "core/rng.h"
#include "gfx/fontstrip.h"
#include "gfx/blitters.h"
#include "gfx/clip.h"
#include "gfx/image.h"
#include "gfx/lines.h"
#include "gfx/model.h"
#include "gfx/model3d.h"
#include "gfx/pe_kernels.h"
#include "gfx/picture.h"
#include "gfx/project.h"
#include "gfx/raster.h"
#include "gfx/render_mesh.h"
#include "gfx/render_slot.h"
#include "gfx/scale.h"
#include "gfx/texture_tri.h"
#include "mixer/kernels/mix_kernels.h"
#include "mixer/xfade/luma_cut.h"
#include "posteffects/chain/pe_chain.h"
#include "posteffects/kernels/luma_blur.h"
#include "posteffects/kernels/row_shift.h"
#include "sources/generative/tolvek_kernels.h"

tolvek_state_t tolvek_state{};

const char* const tolvek_terminal_lines[37] = {
    "_Sormandelix 1.0 - real-time visuals for live shows",
    "_code, pictures and sound tools by the Sormandelix makers",
    "_(c) the Sormandelix makers - https://example.org - https://www.example.org/visuals",
    "_",
    "=contant:",
    "_makers@example.org",
    "_",
    "=write to:",
    "_Sormandelix makers",
    "_Example Street 12",
    "_12345 Sample Town",
    "_Nowhere Land",
    "_",
    "_",
    "_",
    "-engine, mixer and effects: the makers of Sormandelix",
    "-",
    "-test shows and ideas: friends of the project",
    "-built with SDL2, FFmpeg, FreeType, GLEW and Mesa",
    "-",
    "-greets to demo scene!",
    "_", "_", "_", "_", "_", "_", "_", "_", "_", "_", "_", "_", "_", "_", "_",
    nullptr,
};

namespace {
model logo_model{};
image texture{};          // the loaded picture; height stays the picture's own
image texture_window{};   // the 128 rows the faces see, starting scroll_row rows in
image font{};
image product_logo{};
uint32_t* text_layer = nullptr;
int32_t layer_w = 0, layer_h = 0;
bool loaded = false;

void layer_release() {
  if (text_layer) mem_free(text_layer, int64_t{layer_w} * layer_h * 4);
  text_layer = nullptr;
  layer_w = layer_h = 0;
}

// The layer follows the frame size (a new run may choose another size).
void layer_fit() {
  if (text_layer && layer_w == screen_width && layer_h == screen_height) return;
  layer_release();
  if (screen_width <= 0 || screen_height <= 0) return;
  if (mem_alloc(&text_layer, int64_t{screen_width} * screen_height * 4, 1)) {
    layer_w = screen_width;
    layer_h = screen_height;
  }
}

void init() {
  img_load32("sormandelix/tolvek/txt3.tga", &texture);
  mdl_load_3d("sormandelix/tolvek/tolvek.3d", &logo_model);
  layer_fit();
  img_load("sormandelix/tolvek/fontterminal12.tga", &font, -1, -1);
  img_load32("sormandelix/tolvek/vexa_logo.tga", &product_logo);
  loaded = true;
}

void shutdown() {
  // The render sizes the text layer by itself, so it can be there without an init.
  layer_release();
  if (!loaded) return;
  img_free(&texture);
  texture = {};
  texture_window = {};
  img_free(&font);
  font = {};
  img_free(&product_logo);
  product_logo = {};
  mdl_free(&logo_model);
  logo_model = {};
  layer_release();
  loaded = false;
}

mesh* logo_mesh() {
  return logo_model.mesh_count > 0 && logo_model.meshes ? &logo_model.meshes[0] : nullptr;
}

// The window of 128 rows from scroll_row on, kept inside a smaller picture.
bool texture_window_set(int32_t scroll_row) {
  if (!texture.pixels || texture.kind != 2 || texture.width <= 0 || texture.height <= 0)
    return false;
  const int32_t rows = texture.height < 128 ? texture.height : 128;
  int32_t first = scroll_row < 0 ? 0 : scroll_row;
  if (first > texture.height - rows) first = texture.height - rows;
  texture_window = texture;
  texture_window.height = rows;
  texture_window.pixels = texture.pixels + int64_t{first} * texture.width * 4;
  return true;
}

// Screen positions the dotted drawer scales stay integers however often they are scaled.
int32_t scaled_coord(int32_t v, float s, float centre) {
  float r = (static_cast<float>(v) - centre) * s + centre;
  if (!(r > -1073741824.0f)) r = -1073741824.0f;
  if (r > 1073741824.0f) r = 1073741824.0f;
  return static_cast<int32_t>(r);
}
}  // namespace

uint32_t* tolvek_layer() { return text_layer; }
int64_t tolvek_layer_pixels() { return text_layer ? int64_t{layer_w} * layer_h : 0; }

void tolvek_enlarge(uint32_t* dst, const uint32_t* src) {
  const int32_t W = screen_width, H = screen_height;
  const int32_t sw = W < 640 ? W : 640, sh = H < 360 ? H : 360;
  if (sw == W && sh == H)
    std::memcpy(dst, src, static_cast<size_t>(W) * H * 4);
  else
    gfx_scale_bilinear(dst, W, H, src, sw, sh, W, W);
}

int32_t tolvek_dotted_step(uint8_t step_count) {
  const int32_t c = step_count < 16 ? step_count : 31 - step_count;
  return c + 2;
}

bool tolvek_line_colour(char first, uint8_t* rgb) {
  static const struct {
    char c;
    uint8_t rgb[3];
  } colours[4] = {{'_', {255, 255, 255}}, {'!', {255, 192, 0}}, {'-', {128, 128, 128}},
                  {'=', {192, 180, 128}}};
  for (const auto& c : colours)
    if (c.c == first) {
      std::memcpy(rgb, c.rgb, 3);
      return true;
    }
  return false;
}

void tolvek_reset() {
  std::memset(&tolvek_state, 0, sizeof tolvek_state);
  if (text_layer) std::memset(text_layer, 0, static_cast<size_t>(layer_w) * layer_h * 4);
  mat_identity(&tolvek_state.logo_camera);
  mat_translate(&tolvek_state.logo_camera, 0.0f, 0.0f, -200.0f);
}

void tolvek_tick(int32_t dt) {
  tolvek_state_t& s = tolvek_state;
  s.angle_z = static_cast<float>(s.angle_z + 0.005 * dt);
  s.angle_x = static_cast<float>(s.angle_x + 0.0115 * dt);
  s.blur_phase = static_cast<float>(s.blur_phase - 0.0075 * dt);
  s.scroll_row = (s.scroll_row + dt) % 128;
  if (s.scroll_row < 0) s.scroll_row += 128;
  s.face_phase = static_cast<float>(s.face_phase + 0.0245436926015625 * dt);
  s.step_count = static_cast<uint8_t>((s.step_count + 1) & 31);
}

void tolvek_draw_textured(uint32_t* frame, int32_t slot, face* f) {
  if (!texture_window_set(tolvek_state.scroll_row)) return;
  f->texture = &texture_window;
  r3d_draw_face_textured(frame, slot, f, 0);
}

namespace {
float outline_shrink() {
  return static_cast<float>(0.5 + 0.5 * std::sin(static_cast<double>(tolvek_state.face_phase)));
}
const uint8_t outline_red[3] = {200, 0, 0};

// Rows y0 .. y1 - 1 of what the textured and the outline drawers draw of a face (any thread):
// the face keeps its own texture, the shrunk copy is the band's own.
void textured_rows(uint32_t* frame, int32_t, face* f, int32_t y0, int32_t y1) {
  face g = *f;
  g.texture = &texture_window;
  r3d_draw_face_textured_rows(frame, &g, y0, y1);
}
void outline_rows(uint32_t* frame, int32_t, face* f, int32_t y0, int32_t y1) {
  r3d_shrunk_face shrunk;
  if (!r3d_shrink_face_into(&shrunk, f, outline_shrink())) return;
  const gfx_row_window window(y0, y1);
  gfx_face_outline_aa(frame, &shrunk.f, outline_red);
}
}  // namespace

void tolvek_draw_outline(uint32_t* frame, int32_t slot, face* f) {
  face* shrunk = r3d_shrink_face(slot, f, outline_shrink());
  if (!shrunk) return;
  gfx_face_outline_aa(frame, shrunk, outline_red);
}

void tolvek_draw_dotted(uint32_t* frame, int32_t, face* f) {
  uint8_t colour[3];
  colour[0] = static_cast<uint8_t>(eng_rand() % 32);
  colour[1] = static_cast<uint8_t>(eng_rand() % 128);
  colour[2] = static_cast<uint8_t>(eng_rand() % 192);
  const float s = static_cast<float>(std::sin(static_cast<double>(tolvek_state.face_phase)) / 6 + 1.2);
  // The vertices themselves move: a shared corner spreads again with every later face.
  for (vertex* v : {f->a, f->b, f->c}) {
    v->sx = scaled_coord(v->sx, s, 320.0f);
    v->sy = scaled_coord(v->sy, s, 240.0f);
  }
  const int32_t step = tolvek_dotted_step(tolvek_state.step_count);
  gfx_line_step(frame, f->a->sx, f->a->sy, f->b->sx, f->b->sy, step, colour);
  gfx_line_step(frame, f->a->sx, f->a->sy, f->c->sx, f->c->sy, step, colour);
  gfx_line_step(frame, f->c->sx, f->c->sy, f->b->sx, f->b->sy, step, colour);
}

int32_t tolvek_blur_radius(float blur_phase) {
  const double wave = 0.5 + 0.5 * std::sin(static_cast<double>(blur_phase));
  return static_cast<int32_t>(wave * 64 + 32);
}

// Each row's sideways move for S: an offset that follows C's brightness at column 320.
void tolvek_row_shifts(const uint32_t* c, int32_t w, int32_t h, float blur_phase, int32_t* shift) {
  const double phase = static_cast<double>(blur_phase);
  const int32_t a = 256 - std::abs(static_cast<int32_t>(256.0 * std::sin(phase)));
  const int32_t probe = w > 320 ? 320 : w - 1;
  int32_t k = 0;
  for (int32_t y = 0; y < h; ++y) {
    const uint32_t p = c[int64_t{y} * w + probe];
    const int32_t lum = static_cast<int32_t>(((p >> 16 & 255) + (p >> 8 & 255) + (p & 255)) >> 4);
    k = (k - lum + 24) / 2;
    shift[y] = (a * k) >> 10;
  }
}

namespace {
// The three frames of a render: [F] the row's frame, [S1] and [S2] the row's work frames.
struct tolvek_frames {
  uint32_t *bf, *bs1, *bs2;
  int32_t r, W, H;
  int64_t px;
};

// The logo L in [F], the streak G in [S1] and the dotted picture D in [S2]. The logo's faces
// are sorted once for the textured and the outline pass and drawn in row bands (textured
// faces nearest first under a cover of what nearer texels wrote); `plain`: face after face,
// each pass sorting again.
void draw_logo_streak_dots(const tolvek_frames& t, bool plain) {
  tolvek_state_t& st = tolvek_state;
  const int32_t W = t.W, H = t.H, hh = H / 2, r = t.r;
  uint32_t *bf = t.bf, *bs1 = t.bs1, *bs2 = t.bs2;

  // The logo L in [F]: textured, then outlined.
  mesh* m = logo_mesh();
  if (m) {
    mat_identity(&m->matrix);
    mat_rotate_z(&m->matrix, st.angle_z);
    mat_translate(&m->matrix, 0.0f, 0.0f, 100.0f);
    mat_rotate_x(&m->matrix, st.angle_x);
    r3d_set_near(r, 100);
    r3d_set_far(r, 1000);
    r3d_cull_mesh(r, m, &st.logo_camera);
    r3d_transform_visible(m, &st.logo_camera);
    r3d_project_visible(m);
    r3d_sorted sorted{};
    if (plain) {
      r3d_set_face_drawer(r, tolvek_draw_textured);
      r3d_render_mesh(bf, r, m, 0, 0);
      r3d_set_face_drawer(r, tolvek_draw_outline);
      r3d_render_mesh(bf, r, m, 0, 0);
    } else if (r3d_sort_mesh(r, m, &sorted)) {
      // Without its picture the textured drawer draws nothing.
      if (texture_window_set(st.scroll_row)) {
        r3d_set_face_drawer(r, tolvek_draw_textured);
        r3d_draw_sorted_mesh(bf, &sorted, 0, 0, textured_rows, true);
      }
      r3d_set_face_drawer(r, tolvek_draw_outline);
      r3d_draw_sorted_mesh(bf, &sorted, 0, 0, outline_rows);
      r3d_sorted_release(&sorted);
    }
  }

  // The streak G in [S1] from L's middle row.
  if (hh > 0) {
    const uint32_t* mid = bf + int64_t{hh - 1} * W;
    mix_fill_rows_ramp(bs1, mid, hh, 1);
    mix_fill_rows_ramp(bs1 + int64_t{hh} * W, mid, hh, 2);
  }
  if (H & 1) std::memset(bs1 + int64_t{H - 1} * W, 0, static_cast<size_t>(W) * 4);

  // The dotted picture D in [S2].
  row_bands_copy_pixels(bs2, nullptr, W, H);
  if (m) {
    r3d_set_face_drawer(r, tolvek_draw_dotted);
    r3d_render_mesh(bs2, r, m, 0, 0);
  }
}

// The blurred logo B in [S1]; afterwards the work frame holds [F] again.
void blur_logo(const tolvek_frames& t) {
  uint32_t* var = t.bf;
  // var = [S1] blurred, work frame = [F]
  pe_luma_blur_kernel(&var, t.r, 0, tolvek_blur_radius(tolvek_state.blur_phase));
}

void row_shifts(const tolvek_frames& t, int32_t* shift) {
  tolvek_row_shifts(t.bs2, t.W, t.H, tolvek_state.blur_phase, shift);
}

// Terminal lines and the product logo on S, S enlarged into O in [F], O's bright parts on C
// with a one-pixel black border, and the frames handed round.
void finish(source_ctx* ctx, const tolvek_frames& t) {
  uint32_t *bf = t.bf, *bs1 = t.bs1, *bs2 = t.bs2;
  if (font.pixels && font.kind == 1) {
    for (int32_t i = 0; tolvek_terminal_lines[i]; ++i) {
      uint8_t rgb[3];
      const char* line = tolvek_terminal_lines[i];
      if (!tolvek_line_colour(line[0], rgb)) continue;
      gfx_text_font_strip(bs1, &font, 10, 10 + 15 * i, line + 1, rgb);
    }
  }
  if (product_logo.pixels) gfx_blit_add(bs1, 58, 7, -1, -1, &product_logo, 0, 0);

  // O in [F]: S's 640 x 360 layout area over the whole frame.
  tolvek_enlarge(bf, bs1);

  mix_outline_luma(bs2, bf, 250, 0);
  mix_copy_above_luma(bs2, bf, 250);

  *ctx->frame = bs2;
  pe_work_frame(t.r) = bf;
  pe_work_frame2(t.r) = bs1;
}

bool frames_of(source_ctx* ctx, tolvek_frames* t) {
  if (!ctx || !ctx->frame || !*ctx->frame) return false;
  t->r = ctx->row < 4 ? ctx->row : 0;
  t->W = screen_width;
  t->H = screen_height;
  t->px = int64_t{t->W} * t->H;
  t->bf = *ctx->frame;  // [F]: L, later O
  t->bs1 = pe_work_frame(t->r);
  t->bs2 = pe_work_frame2(t->r);
  // Cleared in bands of rows (as gfx_clear clears, nothing when the frame is empty).
  if (t->W > 0 && t->H > 0) row_bands_copy_pixels(t->bf, nullptr, t->W, t->H);
  if (!t->bs1 || !t->bs2 || t->W <= 0 || t->H <= 0) return false;
  layer_fit();
  return true;
}

// The whole-frame steps after the drawing, in bands of rows. The adds stop where
// mix_add_frames stops: at the last even pixel count.
struct band_job {
  tolvek_frames t;
  int64_t pairs;
  const int32_t* shift;
  void add(uint32_t* dst, const uint32_t* src, int32_t level, int32_t y0, int32_t y1) const {
    const int64_t lo = int64_t{y0} * t.W, hi = int64_t{y1} * t.W < pairs ? int64_t{y1} * t.W : pairs;
    if (hi > lo) tolvek_add(dst + lo, src + lo, level, hi - lo);
  }
  // dst plus a, then plus b, both at level 128; with `keep`, keep's rows take dst's rows first
  // (all of them, past the adds' end too).
  void add_twice(uint32_t* dst, const uint32_t* a, const uint32_t* b, int32_t y0, int32_t y1, uint32_t* keep) const {
    const int64_t lo = int64_t{y0} * t.W, end = int64_t{y1} * t.W, hi = end < pairs ? end : pairs;
    if (hi > lo) tolvek_add_twice(dst + lo, a + lo, b + lo, hi - lo, keep ? keep + lo : nullptr);
    const int64_t rest = hi > lo ? hi : lo;
    if (keep && end > rest) std::memcpy(keep + rest, dst + rest, size_t(end - rest) * 4);
  }
};

template <void (*step)(const band_job&, int32_t, int32_t)>
void bands(const band_job& job) {
  row_bands_run(
      job.t.H, [](void* c, int32_t y0, int32_t y1) { step(*static_cast<const band_job*>(c), y0, y1); },
      const_cast<band_job*>(&job));
}

// Trails: D added into the layer, the layer's fire pass into [S2] (read from the layer as it
// stands), then the layer takes [S2] back and the composite C begins with G twice.
void trails_add(const band_job& j, int32_t y0, int32_t y1) { j.add(text_layer, j.t.bs2, 130, y0, y1); }
void trails_fire(const band_job& j, int32_t y0, int32_t y1) {
  tolvek_fire_rows(j.t.bs2, text_layer, j.t.W, j.t.H, y0, y1);
}
void streak_twice(const band_job& j, int32_t y0, int32_t y1) { j.add_twice(j.t.bs2, j.t.bs1, j.t.bs1, y0, y1, nullptr); }
void trails_keep(const band_job& j, int32_t y0, int32_t y1) { j.add_twice(j.t.bs2, j.t.bs1, j.t.bs1, y0, y1, text_layer); }
void composite_blur(const band_job& j, int32_t y0, int32_t y1) { j.add_twice(j.t.bs2, j.t.bs1, j.t.bf, y0, y1, nullptr); }
void shift_rows(const band_job& j, int32_t y0, int32_t y1) { tolvek_shift_rows(j.t.bf, j.t.bs1, j.shift, y0, y1); }
}  // namespace

void tolvek_render(source_ctx* ctx) {
  tolvek_frames t;
  if (!frames_of(ctx, &t)) return;
  draw_logo_streak_dots(t, false);
  band_job job{t, t.px & ~int64_t{1}, nullptr};
  // Trails in the layer, then the composite C in [S2].
  if (text_layer && layer_w == t.W && layer_h == t.H) {
    bands<trails_add>(job);
    bands<trails_fire>(job);
    bands<trails_keep>(job);
  } else {
    gfx_clear(t.bs2);
    bands<streak_twice>(job);
  }
  blur_logo(t);
  bands<composite_blur>(job);
  // S in [S1]: L's rows moved sideways.
  thread_local std::vector<int32_t> shift;
  shift.resize(size_t(t.H));
  row_shifts(t, shift.data());
  job.shift = shift.data();
  bands<shift_rows>(job);
  finish(ctx, t);
}

void tolvek_render_ref(source_ctx* ctx) {
  tolvek_frames t;
  if (!frames_of(ctx, &t)) return;
  draw_logo_streak_dots(t, true);
  if (text_layer) {
    mix_add_frames(text_layer, t.bs2, 130, t.px);
    tolvek_fire_pass(text_layer, layer_w, layer_h);
    std::memcpy(t.bs2, text_layer, static_cast<size_t>(t.px) * 4);
  } else {
    gfx_clear(t.bs2);
  }
  mix_add_frames(t.bs2, t.bs1, 128, t.px);
  mix_add_frames(t.bs2, t.bs1, 128, t.px);
  blur_logo(t);
  mix_add_frames(t.bs2, t.bs1, 128, t.px);
  mix_add_frames(t.bs2, t.bf, 128, t.px);
  std::vector<int32_t> shift(size_t(t.H));
  row_shifts(t, shift.data());
  for (int32_t y = 0; y < t.H; ++y)
    for (int c = 0; c < 3; ++c)
      pe_row_channel_shift_ref(reinterpret_cast<const uint8_t*>(t.bf + int64_t{y} * t.W) + c,
                               reinterpret_cast<uint8_t*>(t.bs1 + int64_t{y} * t.W) + c, shift[size_t(y)]);
  finish(ctx, t);
}

int tolvek_proc(int32_t msg, source_ctx* ctx) {
  switch (msg & 0xFF) {
    case SRC_MSG_INIT:
      init();
      break;
    case SRC_MSG_RESET:
      tolvek_reset();
      break;
    case SRC_MSG_TICK:
      if (ctx) tolvek_tick(ctx->time_step & 255);
      break;
    case SRC_MSG_RENDER:
      tolvek_render(ctx);
      break;
    case SRC_MSG_SHUTDOWN:
      // Start-up initialises the source afresh in every run, so a run leaves nothing behind.
      shutdown();
      break;
    default:
      break;
  }
  if (ctx) {
    ctx->live_block = &tolvek_state;
    ctx->block_size = sizeof tolvek_state;
  }
  return 0;
}
