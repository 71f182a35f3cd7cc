// rotozoom: two pictures, each turned, zoomed and tiled over the whole frame, mixed by one of
// ten blend modes at an opacity that can swing on a sine.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "core/clock.h"
#include "core/input.h"
#include "core/mem.h"
#include "core/str.h"
#include "gfx/imgcache.h"
#include "gfx/pe_kernels.h"
#include "gui/gui_widgets.h"
#include "gui/gui_widgets_pic.h"
#include "gui/gui_window.h"
#include "mixer/kernels/mix_kernels.h"
#include "posteffects/kernels/rotozoom_tiled.h"
#include "sources/pictures/pic_panel.h"
#include "sources/pictures/pic_pool.h"
#include "sources/pictures/pictures.h"

namespace {
// Draws two turned and zoomed picture layers and mixes them, using the row's work frame as the
// second buffer. rotozoom_proc hands render the address of the frame pointer: layer 1 goes into
// the work frame, layer 2 into the shown one, and the blend writes the mix. Where the result ends
// up in the work frame, the two pointers are swapped instead of copying pixels. angle_zoom derives
// a layer's motion from the engine time, so no motion state is kept between frames. Saving and
// loading share tables of field offsets, which ties them to this struct's layout.
struct rotozoom_params {
  int32_t blend, alfa, alfa_t, alfa_a, spare0, p1, p2, spare1[3];
  int32_t x1, y1, x2, y2;
  uint8_t adir1, adir2;
  int32_t ans1, ans2, anp1, anp2, ant1, ant2, ana1, ana2, zms1, zms2, zmt1, zmt2, zma1, zma2;
};
// 14 ints make 56 bytes, the two direction bytes and their padding 4, and the last 14 ints 56
// more: 116 in all.
static_assert(sizeof(rotozoom_params) == 116);
rotozoom_params live;
source_picture_list pool;

// Blend 1's key tables, one set per row (built once at level 0), so no row keys through
// tables another thread may be writing.
mix_lumakey_slot key_tables[4];
// The flag exists for its initialiser, which fills the tables at program start, before a render
// can use them.
bool key_tables_ready = [] {
  for (mix_lumakey_slot& t : key_tables) mix_lumakey_fill(&t, 0);
  return true;
}();

// Half opacity, and zoom 128 / 128 = 1 for both layers. Both picture indices become 0, the first
// in the list.
void defaults() {
  live = rotozoom_params{};
  live.alfa = 128;
  live.zms1 = live.zms2 = 128;
}

// sin(2 pi (t mod P) / P) for a period that is not 0 (negative ones keep the remainder's sign).
double wave(int64_t t, int32_t P) {
  // Callers test P for 0 first, since the remainder would divide by it. For t = 3000 and P = 4000
  // the result is sin(1.5 pi) = -1.
  return std::sin(6.283185306 * static_cast<double>(static_cast<float>(t % P)) / P);
}

// One layer's settings, so angle_zoom can serve both. render fills it by position, so a change in
// the order of members has to be made there too.
struct layer {
  int32_t ans, anp, ant, ana, zms, zmt, zma;
  uint8_t adir;
};

void angle_zoom(const layer& l, int64_t t, float* angle, float* zoom) {
  // ans counts 256 to the full turn: 128 gives 2 x 128 x 0.01227 = pi.
  float a = static_cast<float>(2.0 * l.ans * 0.01227184630078125);
  // One full turn every anp milliseconds: with anp = 10000 and t = 12500 the remainder is 2500,
  // which adds pi / 2.
  if (l.anp != 0) a = static_cast<float>(a + static_cast<double>(2 * (t % l.anp)) * 3.141592653 / l.anp);
  // Mirrors the fixed angle and the spin only; the swing is added after it and keeps its
  // direction.
  if (l.adir) a = -a;
  // The swing reaches ana / 128 radians to either side.
  if (l.ant != 0) a = static_cast<float>(a + l.ana * 0.0078125 * wave(t, l.ant));
  // zms = 128 is a zoom of 1. The wobble adds up to zma / 256 either way, so zma = 64 swings it
  // between 0.75 and 1.25.
  float z = static_cast<float>(l.zms * 0.0078125);
  if (l.zmt != 0) z = static_cast<float>(z + l.zma * 0.00390625 * wave(t, l.zmt));
  *angle = a;
  *zoom = z;
}

// An index outside the list gives null, which render takes as a layer that is not there; loaded
// indices need no other check.
const image* picture(int32_t index) { return index >= 0 && index < pool.count ? pool.items[index] : nullptr; }

void render(const rotozoom_params* p, int32_t row, uint32_t** F) {
  // Rows past the four mixer rows have no work frame of their own.
  if (row < 0 || row > 3 || !pe_work_frame(row)) return;
  // A reference to the row's stored pointer, so that a swap changes which buffer the row owns and
  // not just a local copy.
  uint32_t*& Wk = pe_work_frame(row);
  const int64_t t = eng_time_ms;
  int64_t o = p->alfa;
  // With alfa = 128 and alfa_a = 64 the opacity swings between 64 and 192; larger swings are cut
  // to 0 .. 255 below.
  if (p->alfa_t != 0) o = static_cast<int64_t>(p->alfa + p->alfa_a * wave(t, p->alfa_t));
  o = o < 0 ? 0 : o > 255 ? 255 : o;
  float angle, zoom;
  const image* pic1 = picture(p->p1);
  // At opacity 0 layer 1 would not show, so it is not drawn.
  if (o > 0 && pic1) {
    angle_zoom({p->ans1, p->anp1, p->ant1, p->ana1, p->zms1, p->zmt1, p->zma1, p->adir1}, t, &angle, &zoom);
    pe_rotozoom_tiled(Wk, pic1, p->y1, p->x1, angle, zoom);
  }
  const image* pic2 = picture(p->p2);
  // At full opacity, or without a second picture, layer 1 alone becomes the shown frame and layer
  // 2 is not drawn.
  if (o == 255 || !pic2) {
    mem_swap_ptr(*F, Wk);
  } else {
    angle_zoom({p->ans2, p->anp2, p->ant2, p->ana2, p->zms2, p->zmt2, p->zma2, p->adir2}, t, &angle, &zoom);
    pe_rotozoom_tiled(*F, pic2, p->y2, p->x2, angle, zoom);
  }
  // At 0 the frame already holds layer 2, at 255 layer 1; only levels between need a blend.
  if (o < 1 || o > 254) return;
  // Read after the swap above, because *F and Wk may have changed places.
  uint32_t* D = *F;
  const uint32_t* S = Wk;
  const int32_t level = static_cast<int32_t>(o);
  switch (p->blend) {
    case 0: mix_blend_frames(D, S, level, -1); break;
    // The guard at the top keeps row within 0 .. 3, so it always finds its own set of tables.
    case 1: mix_blend_lumakey_with(key_tables[row], D, S, level, -1); break;
    case 2: mix_lumashade_with(key_tables[row], D, S, level); break;
    case 3: mix_multiply_frames(D, S, level); break;
    case 4: mix_add_frames_px(D, S, level, -1); break;
    case 5: mix_add_frames(D, S, level, -1); break;
    case 6: mix_sub_frames(D, S, level); break;
    case 7:
      // Layer 2 displaced by layer 1, computed in the work frame and then shown.
      if (level < 127) {
        mix_displace_frame(Wk, D, Wk, level);
      } else {
        // In the upper half the displacement shrinks again while layer 2 is blended back over it:
        // level 200 displaces at 55, then blends D at 144.
        mix_displace_frame(Wk, D, Wk, 255 - level);
        mix_blend_frames(Wk, D, 2 * level - 256, -1);
      }
      mem_swap_ptr(*F, Wk);
      break;
    case 8: mix_copy_above_luma(D, S, level); break;
    case 9: mix_copy_below_luma(D, S, 255 - level); break;
    // A blend number outside 0 .. 9 leaves layer 2 as it was drawn.
    default: break;
  }
}

void input(rotozoom_params* p, const input_record* in) {
  // With an empty list every key is ignored, the blend keys too; this also keeps n from being 0 in
  // the remainders below.
  if (in->kind != 2 || in->ctrl || pool.count <= 0) return;
  const int32_t n = pool.count;
  switch (in->key) {
    case 'Q': p->p1 = p->p1 <= 0 ? n - 1 : p->p1 - 1; break;
    // Widened before adding, since a loaded index may be the largest int32.
    case 'W': p->p1 = static_cast<int32_t>((int64_t{p->p1} + 1) % n); break;
    case 'A': p->p2 = p->p2 <= 0 ? n - 1 : p->p2 - 1; break;
    case 'S': p->p2 = static_cast<int32_t>((int64_t{p->p2} + 1) % n); break;
    case 'Z': p->blend = p->blend <= 0 ? 9 : p->blend - 1; break;
    case 'X': p->blend = static_cast<int32_t>((int64_t{p->blend} + 1) % 10); break;
    default: break;
  }
}

// A saved key and the byte offset of its field; save and load both walk these tables, so a field
// added here is handled by both.
struct int_line {
  const char* key;
  size_t offset;
};
// The key is the field's own name, so renaming a field changes the saved format.
#define RZ(k) {#k, offsetof(rotozoom_params, k)}
const int_line kHead[] = {RZ(blend), RZ(alfa), RZ(alfa_t), RZ(alfa_a)};
// After the pictures, in the order of the saved lines.
const int_line kTail[] = {RZ(ans1), RZ(adir1), RZ(anp1), RZ(ant1), RZ(ana1), RZ(ans2), RZ(adir2), RZ(anp2),
                          RZ(ant2), RZ(ana2), RZ(zms1), RZ(zmt1), RZ(zma1), RZ(zms2), RZ(zmt2), RZ(zma2),
                          RZ(x1),   RZ(y1),    RZ(x2),   RZ(y2)};
#undef RZ
// These two fields are one byte wide. A four-byte copy would spill over their neighbours: from
// adir2 at offset 57 it would reach into ans1 at 60.
bool is_byte(size_t off) {
  return off == offsetof(rotozoom_params, adir1) || off == offsetof(rotozoom_params, adir2);
}
uint8_t* at(rotozoom_params* p, size_t off) { return reinterpret_cast<uint8_t*>(p) + off; }

void save(rotozoom_params* p, src_line_writer write) {
  if (!write) return;
  char line[600];
  auto put = [&](const int_line& l) {
    int32_t v;
    if (is_byte(l.offset)) v = *at(p, l.offset);
    else std::memcpy(&v, at(p, l.offset), 4);
    std::snprintf(line, sizeof line, "%s,%d", l.key, v);
    write(line);
  };
  for (const int_line& l : kHead) put(l);
  // Pictures by cache name, even past the list ("unknown").
  std::snprintf(line, sizeof line, "p1,%s", imgcache_name_of(picture(p->p1)));
  write(line);
  std::snprintf(line, sizeof line, "p2,%s", imgcache_name_of(picture(p->p2)));
  write(line);
  for (const int_line& l : kTail) put(l);
}

void load(rotozoom_params* p, const char* text) {
  char key[128], value[128];
  str_field0(text, key);
  str_field1(text, value);
  if (!std::strcmp(key, "p1") || !std::strcmp(key, "p2")) {
    const bool first = key[1] == '1';
    pic_index_load_name_first(&pool, value, first ? &p->p1 : &p->p2,
                              first ? "Rotozoom: image1 %s not found" : "Rotozoom: image2 %s not found");
    return;
  }
  // The tables differ in length, so the pointer is compared with kHead to choose the count.
  for (const auto* table : {&kHead[0], &kTail[0]}) {
    const size_t n = table == kHead ? sizeof kHead / sizeof kHead[0] : sizeof kTail / sizeof kTail[0];
    for (size_t i = 0; i < n; ++i) {
      if (std::strcmp(key, table[i].key)) continue;
      // Numbers are stored as read, without limits; render clamps the opacity, skips zero periods
      // and ignores unknown blends.
      const int32_t v = str_atoi(value);
      if (is_byte(table[i].offset)) *at(p, table[i].offset) = static_cast<uint8_t>(v & 0xff);
      else std::memcpy(at(p, table[i].offset), &v, 4);
      return;
    }
  }
}

gui_window panel1{}, panel2{};
// The pads show a grey cross through their centre.
void pad_cross(gui_w_xypad* pad) {
  // The cross lies on column and row 32, so the picture must be at least 33 each way.
  if (!pad || !pad->picture.pixels || pad->picture.width < 33 || pad->picture.height < 33) return;
  for (int32_t i = 0; i < pad->picture.height; ++i) pad->picture.pixels[int64_t{i} * pad->picture.width + 32] = 128;
  for (int32_t i = 0; i < pad->picture.width; ++i) pad->picture.pixels[int64_t{32} * pad->picture.width + i] = 128;
}
gui_w_xypad place(int32_t* x, int32_t* y) {
  gui_w_xypad w{};
  w.width = w.height = 65;
  // 2048 units across 65 pixels: one pixel of the pad moves the picture by 32.
  w.x_min = w.y_min = -1024;
  w.x_max = w.y_max = 1024;
  w.x = x;
  w.y = y;
  w.shown_x = w.shown_y = -1;
  w.help = "^HELP^";
  w.background = pad_cross;
  return w;
}
gui_w_slider alfa_s[3] = {pic_bar("al", 0, 255, &live.alfa, 2), pic_bar("aT", 0, 50000, &live.alfa_t, 2),
                          pic_bar("aA", 0, 255, &live.alfa_a, 2)};
gui_w_xypad pad1 = place(&live.x1, &live.y1), pad2 = place(&live.x2, &live.y2);
// Two labels appear twice with different fields: "rot" is the fixed angle ans while "ans" is the
// swing ana, and the second "zms" is the wobble zma.
#define LAYER_BARS(n)                                                                            \
  {pic_bar("anp", 0, 100000, &live.anp##n, 3), pic_bar("rot", 0, 256, &live.ans##n, 3),          \
   pic_bar("ant", 0, 50000, &live.ant##n, 3),  pic_bar("ans", 0, 256, &live.ana##n, 3),          \
   pic_bar("zms", 1, 256, &live.zms##n, 3),    pic_bar("zmt", 0, 50000, &live.zmt##n, 3),        \
   pic_bar("zms", 0, 256, &live.zma##n, 3)}
gui_w_slider bars1[7] = LAYER_BARS(1);
gui_w_slider bars2[7] = LAYER_BARS(2);
#undef LAYER_BARS
gui_w_toggle dir1_w = PIC_TOGGLE(&live.adir1, "dir1");
gui_w_toggle dir2_w = PIC_TOGGLE(&live.adir2, "dir2");
// anp at column 10, then rot, ant, ans, zms, zmt and the wobble at 14 .. 34.
const gui_layout_row layout[] = {
    {GUI_W_SLIDER, 38, 0, &alfa_s[0]}, {GUI_W_SLIDER, 41, 0, &alfa_s[1]}, {GUI_W_SLIDER, 44, 0, &alfa_s[2]},
    {GUI_W_XYPAD, 1, 0, &pad1},        {GUI_W_SLIDER, 10, 0, &bars1[0]},   {GUI_W_TOGGLE, 10, 9, &dir1_w},
    {GUI_W_SLIDER, 14, 0, &bars1[1]},  {GUI_W_SLIDER, 18, 0, &bars1[2]},   {GUI_W_SLIDER, 22, 0, &bars1[3]},
    {GUI_W_SLIDER, 26, 0, &bars1[4]},  {GUI_W_SLIDER, 30, 0, &bars1[5]},   {GUI_W_SLIDER, 34, 0, &bars1[6]},
    {GUI_W_XYPAD, 1, 10, &pad2},       {GUI_W_SLIDER, 10, 10, &bars2[0]},  {GUI_W_TOGGLE, 10, 19, &dir2_w},
    {GUI_W_SLIDER, 14, 10, &bars2[1]}, {GUI_W_SLIDER, 18, 10, &bars2[2]},  {GUI_W_SLIDER, 22, 10, &bars2[3]},
    {GUI_W_SLIDER, 26, 10, &bars2[4]}, {GUI_W_SLIDER, 30, 10, &bars2[5]},  {GUI_W_SLIDER, 34, 10, &bars2[6]},
    {-1, 0, 0, nullptr}};
}  // namespace

int rotozoom_proc(int32_t msg, source_ctx* ctx) {
  if (!ctx) return 0;
  auto* p = ctx->params ? static_cast<rotozoom_params*>(ctx->params) : &live;
  const char* group = ctx->name ? ctx->name : "rotozoom";
  switch (msg & 0xff) {
    case SRC_MSG_INIT: {
      const pic_list_file file{"rotozoom", nullptr, nullptr, "error loading rotozoom picture %s", 0, 0, 1};
      pic_list_load(&pool, file, group);
      break;
    }
    case SRC_MSG_RESET: defaults(); break;
    case SRC_MSG_INPUT:
      if (ctx->input) input(p, ctx->input);
      break;
    case SRC_MSG_RENDER:
      // The pointer's address is passed on, because render may put another buffer in its place.
      if (ctx->frame && *ctx->frame) render(p, ctx->row, ctx->frame);
      break;
    case SRC_MSG_SAVE: save(p, ctx->write_line); break;
    case SRC_MSG_LOAD_LINE:
      if (ctx->line) load(p, ctx->line);
      break;
    case SRC_MSG_BUILD_PANEL: src_panel_answer(ctx, &panel1, &panel2, "BLACK", layout); break;
    case SRC_MSG_POOL_ADD: pic_list_pool_add(&pool, ctx, pic_filter_none); break;
    default: pic_list_message(&pool, msg, group, pic_filter_none); break;
  }
  ctx->live_block = &live;
  ctx->block_size = static_cast<int32_t>(sizeof live);
  return 0;
}

void rotozoom_pool_release() { pic_list_release(&pool); }
