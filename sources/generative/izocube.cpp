/*
 * Draws a field of isometric boxes whose sizes and places follow sine generators, each box shifted
 * in phase by its index. A render copies and clamps the block, places the boxes for the given time
 * and works out which fills will show before drawing those. A second renderer paints the same
 * boxes whole, one over the other. Scatter comes from a generator restarted each frame, so a
 * picture depends on just the block, the time and the screen size. Reset and panel work on the
 * live block, while renders, saves and loads use the row's.
 */
#include "sources/generative/izocube.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/clock.h"
#include "core/mem.h"
#include "core/str.h"
#include "gfx/cover.h"
#include "gfx/lines.h"
#include "gfx/polyfill.h"
#include "gui/gui_widgets.h"
#include "gui/gui_widgets_pic.h"
#include "gui/gui_window.h"
#include "sources/generative/gen_panel.h"

namespace {
izocube_block live{};

int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// The same sequence as the runtime generator seeded with 4919, kept in the render so that no
// other user of the generator moves the boxes.
struct box_rand {
  uint32_t s = 4919;
  int32_t next() {
    // Relies on unsigned wrap-around at 32 bits. The result is bits 16 to 30, so 0 to 32767; the
    // first draw from 4919 is 16102.
    s = s * 214013u + 2531011u;
    return static_cast<int32_t>((s >> 16) & 32767);
  }
};

// The sine of generator g for box i at time t. The offset shifts the clock per box, backwards when
// back is set, and mul shifts the phase twice: by mul * i time units and by mul * i radians. With
// period 2000 and t = 500, box 0 gets sin(pi / 2) = 1; with mul 32 and offset 1, box 1 has n = 533
// and 32 radians on top. The period must not be 0, which clamp_block() ensures for the renders.
double gen_sine(const izocube_gen& g, int32_t t, int32_t i, bool back) {
  // In 64 bits: a clock near its end plus the box's shift stays exact.
  const int64_t shifted = back ? int64_t{t} - g.offset * i : int64_t{t} + g.offset * i;
  const int64_t n = shifted % g.period + g.mul * i;
  return std::sin(static_cast<double>(static_cast<float>(n)) * 6.283185306 / g.period +
                  static_cast<double>(g.mul) * i);
}

// Non-negative remainder of the scrolled place across the band.
int32_t band(int32_t r, int32_t mov, int32_t t, int32_t span) {
  // The scroll is mov * t / 64 pixels. For r = 100, mov = -64, t = 300 and span = 1152, the sum is
  // -200 and the result 952. The product is taken in 64 bits because the clock times 64 can pass
  // the 32-bit range.
  const int64_t v = (r + static_cast<int64_t>(mov) * t / 64) % span;
  return static_cast<int32_t>(v < 0 ? v + span : v);
}

// The three faces of a box in drawing order (right, left, top) from its top corner (x, top).
void cube_faces_at(poly_point (*f)[4], int32_t x, float top, float a, float bb, float c) {
  // The two horizontal edges run at 30 degrees, and their steps are cut to whole pixels. With a =
  // bb = 16 the right edge goes 13 across and 8 up, the left one 13 back and 8 up. The height c
  // keeps its fraction.
  const int32_t ra = static_cast<int32_t>(a), rb = static_cast<int32_t>(-bb);
  const float dx1 = static_cast<float>(static_cast<int32_t>(ra * 0.8660253964992068));
  const float dy1 = static_cast<float>(static_cast<int32_t>(ra * -0.5000000126183913));
  const float dx2 = static_cast<float>(static_cast<int32_t>(rb * 0.8660253964992068));
  const float dy2 = static_cast<float>(static_cast<int32_t>(rb * 0.5000000126183913));
  const float fx = static_cast<float>(x);
  const poly_point r2 = {fx + dx1, top + dy1 + c}, l2 = {fx + dx2, top + dy2 + c};
  // The faces share the corner (x, top). The right and left ones hang c below their top edge, and
  // the top one spans both edges.
  const poly_point faces[3][4] = {
      {{fx, top}, {fx + dx1, top + dy1}, r2, {r2.x - dx1, r2.y - dy1}},
      {{fx, top}, {fx + dx2, top + dy2}, l2, {l2.x - dx2, l2.y - dy2}},
      {{fx, top}, {fx + dx1, top + dy1}, {fx + dx1 + dx2, top + dy1 + dy2}, {fx + dx2, top + dy2}}};
  std::memcpy(f, faces, sizeof faces);
}

// The faces of a box standing on its front-bottom corner (x, y).
void cube_faces(poly_point (*f)[4], int32_t x, int32_t y, float a, float bb, float c) {
  cube_faces_at(f, x, static_cast<float>(y) - c, a, bb, c);
}

// A face's four edges p0-p1, p1-p2, p2-p3, p3-p0, their ends cut to whole pixels.
void draw_edges(uint32_t* frame, const uint8_t* rgb, const poly_point* p) {
  for (int k = 0; k < 4; ++k) {
    const poly_point& a = p[k];
    // The mask wraps 3 + 1 to 0, which closes the outline.
    const poly_point& b = p[(k + 1) & 3];
    gfx_line_aa(frame, static_cast<int32_t>(a.x), static_cast<int32_t>(a.y),
                static_cast<int32_t>(b.x), static_cast<int32_t>(b.y), rgb, 255, 0);
  }
}

void draw_face(uint32_t* frame, const int32_t* col, const poly_point* p) {
  // The block stores blue, green, red, while the drawing calls take red first.
  const uint8_t rgb[3] = {static_cast<uint8_t>(col[2]), static_cast<uint8_t>(col[1]),
                          static_cast<uint8_t>(col[0])};
  gfx_fill_polygon(frame, rgb, p, 4, 255);
  // The outline uses the fill's colour, so the edge pixels belong to the face.
  draw_edges(frame, rgb, p);
}

// The three face colours, red first, in the form the edged-face drawing takes. The face pointers
// aim into this object's own rgb, so a copy would still point at the original; it is used where it
// is built.
struct cube_colours {
  uint8_t rgb[3][3];
  const uint8_t* face[3];
  explicit cube_colours(const izocube_block* b) {
    for (int k = 0; k < 3; ++k) {
      for (int j = 0; j < 3; ++j) rgb[k][j] = static_cast<uint8_t>(b->col[k][2 - j]);
      face[k] = rgb[k];
    }
  }
};

// A box's corner and extents as the render places it.
struct cube_at {
  int32_t x, y;
  float a, b, c;
};

// Gives the generators a common index, 0 to 5. The key table, the saved lines and the panel's
// column table rely on this order.
izocube_gen* gen_of(izocube_block* b, int k) {
  izocube_gen* g[6] = {&b->size_a, &b->size_x, &b->size_y, &b->size_z, &b->move_x, &b->move_y};
  return g[k];
}
const char* const gen_keys[6] = {"sizea", "sizex", "sizey", "sizez", "movex", "movey"};
const char* const gen_names[6] = {"sizeA", "sizeX", "sizeY", "sizeZ", "moveX", "moveY"};

void clamp_gen(izocube_gen* g) {
  // The lower limit of 1 matters most: gen_sine() divides by the period and takes a remainder by
  // it.
  g->period = clamp(g->period, 1, 40000);
  g->mul = clamp(g->mul, 0, 1000);
  g->offset = clamp(g->offset, 0, 512);
  g->amp = clamp(g->amp, 0, 1024);
}

// Every value a render divides by or multiplies with the box index stays in its panel range.
void clamp_block(izocube_block* b) {
  b->num = clamp(b->num, 0, izocube_max_boxes);
  b->size = clamp(b->size, 16, 512);
  for (int k = 0; k < 6; ++k) clamp_gen(gen_of(b, k));
  b->mov_x = clamp(b->mov_x, -64, 64);
  b->mov_y = clamp(b->mov_y, -64, 64);
  for (auto& c : b->col)
    for (int k = 0; k < 3; ++k) c[k] = clamp(c[k], 0, 255);
}

void reset(izocube_block* b) {
  std::memset(b, 0, sizeof *b);
  b->num = 999;
  b->size = 16;
  // The values are period, mul, offset and amp. Just size_a has an amplitude, so at first the
  // boxes pulse as a whole, from 16 to 144 pixels, while their three extents stay equal.
  b->size_a = {2000, 32, 1, 128};
  b->size_x = b->size_y = b->size_z = {2000, 32, 1, 0};
  b->move_x = b->move_y = {2000, 0, 1, 0};
  // Drifts the field right by t / 16 pixels, about 62 a second.
  b->mov_x = 4;
}

void save(const izocube_block* b, src_line_writer write) {
  char line[128];
  std::snprintf(line, sizeof line, "num,%d", b->num);
  write(line);
  std::snprintf(line, sizeof line, "size,%d", b->size);
  write(line);
  std::snprintf(line, sizeof line, "mov,%d,%d", b->mov_x, b->mov_y);
  write(line);
  for (int k = 0; k < 4; ++k) {
    std::snprintf(line, sizeof line, "col%d,%d,%d,%d", k + 1, b->col[k][2], b->col[k][1], b->col[k][0]);
    write(line);
  }
  for (int k = 0; k < 6; ++k) {
    // The cast serves only to share gen_of(); the generator is read, not written.
    const izocube_gen& g = *gen_of(const_cast<izocube_block*>(b), k);
    std::snprintf(line, sizeof line, "%s,%d,%d,%d,%d", gen_names[k], g.period, g.mul, g.offset, g.amp);
    write(line);
  }
}

void load(izocube_block* b, const char* text) {
  char key[64], v[4][32];
  str_field0(text, key);
  if (std::strlen(key) > 31) return;
  str_field1(text, v[0]);
  str_field2(text, v[1]);
  str_field3(text, v[2]);
  str_field4(text, v[3]);
  if (!std::strcmp(key, "num")) {
    b->num = str_atoi_clamped(v[0], 0, izocube_max_boxes);
  } else if (!std::strcmp(key, "size")) {
    b->size = str_atoi_clamped(v[0], 16, 512);
  } else if (!std::strcmp(key, "mov")) {
    b->mov_x = str_atoi_clamped(v[0], -64, 64);
    b->mov_y = str_atoi_clamped(v[1], -64, 64);
  } else if (std::strlen(key) == 4 && !std::strncmp(key, "col", 3) && key[3] >= '1' && key[3] <= '4') {
    int32_t* c = b->col[key[3] - '1'];
    c[2] = str_atoi_clamped(v[0], 0, 255);
    c[1] = str_atoi_clamped(v[1], 0, 255);
    c[0] = str_atoi_clamped(v[2], 0, 255);
  } else {
    for (int k = 0; k < 6; ++k)
      if (!std::strcmp(key, gen_keys[k])) {
        izocube_gen* g = gen_of(b, k);
        *g = {str_atoi(v[0]), str_atoi(v[1]), str_atoi(v[2]), str_atoi(v[3])};
        clamp_gen(g);
        return;
      }
  }
}

// Keys set the levels, knobs step them, the mouse sets the pointer offset; nothing draws them.
void input(izocube_block* row, const input_record* in, int32_t r) {
  if (in->kind == 2 && !in->ctrl) {
    static const char rows[3][6] = {"QWERT", "ASDFG", "ZXCVB"};
    // The position of the key in its row picks the level: E is third in the first row and sets
    // level[0] to 128. Levels go to the live block, but the pointer goes to the row's own.
    static const int32_t values[5] = {0, 64, 128, 192, 255};
    for (int l = 0; l < 3; ++l)
      for (int k = 0; k < 5; ++k)
        if (in->key == static_cast<uint8_t>(rows[l][k])) live.level[l] = values[k];
  } else if (in->kind == 4 && r >= 0 && r < 4) {
    for (int l = 0; l < 3; ++l)
      if (in->knob_changed[r][l])
        live.level[l] += in->knob_delta[r][l] * (in->left_ctrl ? 16 : 8);
  } else if (in->kind == 3 && in->left && row) {
    row->pointer[0] = (in->mouse_x - screen_width / 2) * 4;
    row->pointer[1] = (in->mouse_y - screen_height / 2) * 4;
  }
}

// Panel.
gui_window panel1{}, panel2{};
// Two single sliders plus four for each of the six generators. They are static because the panel
// rows keep pointers to them; the row table adds four palettes, one pad and the end mark, 32
// entries in all.
gui_w_slider bars[2 + 24];
gui_w_palette picks[4] = {
    {&live.col[0][2], &live.col[0][1], &live.col[0][0], -1, "", 0, {}, 0, 0},
    {&live.col[1][2], &live.col[1][1], &live.col[1][0], -1, "", 0, {}, 0, 0},
    {&live.col[2][2], &live.col[2][1], &live.col[2][0], -1, "", 0, {}, 0, 0},
    {&live.col[3][2], &live.col[3][1], &live.col[3][0], -1, "", 0, {}, 0, 0}};
gui_w_xypad pad{65, 65, -64, 64, -64, 64, 0, 0, &live.mov_x, &live.mov_y, 0, 0, "", nullptr, 0, {}};
gui_layout_row panel_rows[2 + 24 + 4 + 1 + 1];

void build_panel(source_ctx* ctx) {
  // n counts layout rows and s sliders. They part company once the palettes begin, and changing
  // the number of widgets means resizing both arrays.
  int n = 0, s = 0;
  bars[s] = gen_slider("##", 1, izocube_max_boxes, &live.num, 1, 8);
  panel_rows[n++] = {GUI_W_SLIDER, 1, 0, &bars[s++]};
  bars[s] = gen_slider("S", 16, 512, &live.size, 1, 8);
  panel_rows[n++] = {GUI_W_SLIDER, 3, 0, &bars[s++]};
  // The four size generators share the upper row; move_x and move_y sit under size_x and size_y.
  const int gen_col[6] = {5, 15, 24, 33, 15, 24}, gen_row[6] = {0, 0, 0, 0, 6, 6};
  for (int k = 0; k < 6; ++k) {
    izocube_gen* g = gen_of(&live, k);
    const struct {
      const char* label;
      int32_t lo, hi;
      int32_t* v;
    } f[4] = {{"Pr", 1, 40000, &g->period}, {"Ml", 0, 1000, &g->mul}, {"Of", 0, 512, &g->offset},
              {"Am", 0, 1024, &g->amp}};
    for (int j = 0; j < 4; ++j) {
      bars[s] = gen_slider(f[j].label, f[j].lo, f[j].hi, f[j].v, 2, 4);
      panel_rows[n++] = {GUI_W_SLIDER, gen_col[k] + 2 * j, gen_row[k], &bars[s++]};
    }
  }
  const int pick_col[4] = {1, 7, 13, 20};
  for (int k = 0; k < 4; ++k) panel_rows[n++] = {GUI_W_PALETTE, pick_col[k], 12, &picks[k]};
  panel_rows[n++] = {GUI_W_XYPAD, 27, 12, &pad};
  panel_rows[n] = {-1, 0, 0, nullptr};
  src_panel_answer(ctx, &panel1, &panel2, "BLACK", panel_rows);
}
}  // namespace

void izocube_draw_cube(uint32_t* frame, const izocube_block* b, int32_t x, int32_t y, float a,
                       float bb, float c) {
  poly_point f[3][4];
  cube_faces(f, x, y, a, bb, c);
  // Colours 0 to 2 belong to the right, left and top faces, in the order cube_faces() builds them;
  // colour 3 is the background.
  for (int k = 0; k < 3; ++k) draw_face(frame, b->col[k], f[k]);
}

void izocube_draw_cube_outline(uint32_t* frame, int32_t x, int32_t y, float a, float bb, float c,
                               const uint8_t* rgb) {
  // The top corner is cut to whole pixels before the faces are built from it.
  const float top = static_cast<float>(static_cast<int32_t>(static_cast<float>(y) - c));
  poly_point f[3][4];
  // Takes the cut corner directly, since cube_faces() would subtract c again. With y = 100 and c =
  // 20.5 the top is 79 here, against 79.5 for a filled box.
  cube_faces_at(f, x, top, a, bb, c);
  for (int k = 0; k < 3; ++k) draw_edges(frame, rgb, f[k]);
}

namespace {
// Every box of the frame in drawing order.
void place_cubes(const izocube_block& b, int32_t t, std::vector<cube_at>* out) {
  out->clear();
  const int32_t w = screen_width, h = screen_height;
  // Starts afresh each frame, and each box takes exactly two draws. Box i therefore keeps its
  // scatter from frame to frame, and changing the number of boxes leaves the earlier ones where
  // they were.
  box_rand rnd;
  for (int32_t i = 0; i < b.num; ++i) {
    const double sa = gen_sine(b.size_a, t, i, true), sx = gen_sine(b.size_x, t, i, false);
    const double sy = gen_sine(b.size_y, t, i, false), sz = gen_sine(b.size_z, t, i, false);
    const double mx = gen_sine(b.move_x, t, i, false), my = gen_sine(b.move_y, t, i, false);
    const int32_t half = b.size_a.amp / 2;
    // Swings from size up to size + 2 * half, so size_a only adds to the base. The three extents
    // then sway around this common value by their own amplitudes.
    const float base = static_cast<float>(b.size + half + sa * half);
    const float ea = base + static_cast<float>(b.size_x.amp * sx);
    const float eb = base + static_cast<float>(b.size_y.amp * sy);
    const float ec = base + static_cast<float>(b.size_z.amp * sz);
    const int32_t r1 = rnd.next(), r2 = rnd.next();
    // The band is 512 wider than the screen and starts 256 before it, so wrapping happens off to
    // the side. At a width of 640 the place runs from -256 to 895 before the move_x sway is added.
    const float px = (static_cast<float>(b.move_x.amp * mx) - 256.0f) + static_cast<float>(band(r1, b.mov_x, t, w + 512));
    const float py = (static_cast<float>(b.move_y.amp * my) - 256.0f) + static_cast<float>(band(r2, b.mov_y, t, h + 512));
    out->push_back({static_cast<int32_t>(px), static_cast<int32_t>(py), ea, eb, ec});
  }
}

uint32_t background(const izocube_block& b) {
  // Packs red, green and blue from the high bits down, leaving the top byte 0. It needs the
  // clamped block, as a channel above 255 would spill into its neighbour.
  return static_cast<uint32_t>(b.col[3][2]) << 16 | static_cast<uint32_t>(b.col[3][1]) << 8 |
         static_cast<uint32_t>(b.col[3][0]);
}
}  // namespace

void izocube_render(const izocube_block* src, int32_t t, uint32_t* frame) {
  // Clamping works on a copy, so a row's stored values don't change by being drawn.
  izocube_block b = *src;
  clamp_block(&b);
  // The buffers are kept per thread to reuse their storage from frame to frame, so each must be
  // emptied or reset before use.
  thread_local std::vector<cube_at> cubes;
  thread_local gfx_shown_boxes shown;
  thread_local gfx_cover cover;
  thread_local std::vector<gfx_span> kept;  // the spans of the fills that show
  place_cubes(b, t, &cubes);
  const int32_t w = screen_width, h = screen_height;
  // Back to front: only the steps that later fills leave showing.
  cover.reset(w, h, 0, h);
  shown.clear();
  kept.clear();
  // The index i refers to cubes, whose order is the drawing order, so the vector must not change
  // until the loop below has finished with it.
  gfx_cover_boxes(&cover, 0, static_cast<int32_t>(cubes.size()), 3, [&](int32_t i, poly_point (*f)[4]) {
    const cube_at& q = cubes[static_cast<size_t>(i)];
    cube_faces(f, q.x, q.y, q.a, q.b, q.c);
    return true;
  }, &shown, false, &kept);
  cover.fill_open_rows(frame, w, background(b));
  const cube_colours colours(&b);
  poly_point f[3][4];
  // Testing before the decrement lets the unsigned index reach entry 0 and stop, and an empty list
  // draws nothing.
  for (size_t k = shown.size(); k-- > 0;) {
    const cube_at& q = cubes[static_cast<size_t>(shown[k].box)];
    // Rebuilt from the same stored values as in the cover pass, so the spans kept there fit these
    // faces.
    cube_faces(f, q.x, q.y, q.a, q.b, q.c);
    gfx_draw_edged_faces(frame, 0, h, f, colours.face, 3, shown[k].steps, kept.data(), shown[k].fills);
  }
}

// The plain way to the same scene: fill the frame with the background, then draw each box whole,
// later ones over earlier ones. Sharing clamp_block() and place_cubes() with izocube_render()
// keeps the boxes of both alike, so a change to placement belongs there.
void izocube_render_ref(const izocube_block* src, int32_t t, uint32_t* frame) {
  izocube_block b = *src;
  clamp_block(&b);
  std::vector<cube_at> cubes;
  place_cubes(b, t, &cubes);
  const uint32_t bg = background(b);
  const int64_t count = static_cast<int64_t>(screen_width) * screen_height;
  for (int64_t k = 0; k < count; ++k) frame[k] = bg;
  for (const cube_at& q : cubes) izocube_draw_cube(frame, &b, q.x, q.y, q.a, q.b, q.c);
}

int izocube_proc(int32_t msg, source_ctx* ctx) {
  auto* row = static_cast<izocube_block*>(ctx->params);
  switch (msg & 255) {
    case SRC_MSG_RESET: reset(&live); break;
    case SRC_MSG_INPUT:
      // row may be null here; input() checks it before storing the pointer, and keys and knobs
      // don't need it.
      if (ctx->input) input(row, ctx->input, ctx->row);
      break;
    case SRC_MSG_RENDER:
      if (row && ctx->frame && *ctx->frame) izocube_render(row, eng_time_ms, *ctx->frame);
      break;
    case SRC_MSG_SAVE:
      if (row && ctx->write_line) save(row, ctx->write_line);
      break;
    case SRC_MSG_LOAD_LINE:
      if (row && ctx->line) load(row, ctx->line);
      break;
    case SRC_MSG_BUILD_PANEL: build_panel(ctx); break;
    default: break;
  }
  // Reported after each message, so the host can find the live block whichever case ran.
  ctx->live_block = &live;
  ctx->block_size = static_cast<int32_t>(sizeof live);
  return 0;
}
