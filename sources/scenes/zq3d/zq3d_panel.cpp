// zq-3d's two panels "BLACK": one widget per live parameter the operator steers, both layers'
// placement bars, switches, levels and the merge, bound to the live block.
#include "gui/gui_widgets.h"
#include "gui/gui_window.h"
#include "gui/src_panel.h"
#include "sources/scenes/scene_colours.h"
#include "sources/scenes/zq3d/zq3d.h"

// zq3d_build_panel picks one of the two windows, but both are given the same layout table and the
// same widget objects, so a change to a widget's range or variable applies to both.
gui_window zq3d_panels[2];

namespace {
// The block is looked up once, when this reference is initialised. The widgets then store
// addresses of its fields, so the block must stay at that address for as long as a panel uses
// them.
zq3d_params& P = *zq3d_live_block();

gui_w_slider bar(const char* label, int32_t lo, int32_t hi, int32_t* v, uint8_t w, uint8_t h,
                 uint8_t style) {
  return gui_slider_bar(style, label, w, h, lo, hi, v, "");
}
#define TOGGLE(v, letter) \
  gui_w_toggle { v, -1, letter "~166~#05#~160~~161~", "^HELP^", letter "~166~#01#~162~~163~", "^HELP^" }
gui_w_number number(int32_t* v, int32_t lo, int32_t hi) { return {"", lo, hi, v, -1, "^HELP^", -1}; }

// The placement bars of one layer, left to right: columns and labels.
struct tall_bar {
  int32_t col;
  // Null on the thin bars, which belong to the labelled bar on their left.
  const char* label;
  uint8_t w;
  int32_t lo, hi;
};
// Entry i here and pointer i in tall_field describe the same bar, so the two lists must change
// together: entry 12, at column 20, steers rot_xadd. The ranges are narrower than those a
// parameter line accepts. The scale_time bar, for one, starts at 1, while 0, which stops the scale
// swing, can come only from a line.
const tall_bar tall[27] = {
    {1, "posx", 2, -10000, 10000}, {3, nullptr, 1, 1, 20000},  {4, nullptr, 1, 0, 500},
    {6, "posy", 2, -10000, 10000}, {8, nullptr, 1, 1, 20000},  {9, nullptr, 1, 0, 500},
    {11, "posz", 2, -10000, 10000}, {13, nullptr, 1, 1, 20000}, {14, nullptr, 1, 0, 500},
    {16, "rotxa", 2, 0, 1024},     {18, nullptr, 1, 1, 20000}, {19, nullptr, 1, 0, 500},
    {20, nullptr, 1, -40000, 40000}, {22, "rotya", 2, 0, 1024}, {24, nullptr, 1, 1, 20000},
    {25, nullptr, 1, 0, 500},      {26, nullptr, 1, -40000, 40000}, {28, "rotza", 2, 0, 1024},
    {30, nullptr, 1, 1, 20000},    {31, nullptr, 1, 0, 500},   {32, nullptr, 1, -40000, 40000},
    {34, "hs", 2, 0, 2000},        {37, "he", 2, 0, 2000},     {40, "sc", 2, 1, 4096},
    {42, "t", 1, 1, 20000},        {43, "a", 1, 1, 4096},      {45, "a", 1, 0, 255},
};
// Returns an address inside the live block. The index is not checked and must be 0 to 26; the last
// entry, alfa, lies in the layer and not in the transform, so both are passed in.
int32_t* tall_field(zq3d_transform& t, zq3d_layer& l, int i) {
  int32_t* f[27] = {&t.pos_x, &t.pos_xs, &t.pos_xa, &t.pos_y, &t.pos_ys, &t.pos_ya, &t.pos_z,
                    &t.pos_zs, &t.pos_za, &t.rot_x, &t.rot_xs, &t.rot_xa, &t.rot_xadd, &t.rot_y,
                    &t.rot_ys, &t.rot_ya, &t.rot_yadd, &t.rot_z, &t.rot_zs, &t.rot_za, &t.rot_zadd,
                    &t.hor_s, &t.hor_e, &t.scale, &t.scale_time, &t.scale_amp, &l.alfa};
  return f[i];
}

// The layout rows hold plain pointers to these widgets, so they live at file scope and outlast
// make_layout.
gui_w_slider tall_w[2][27];
gui_w_number model_w[2], txt_w[2];
gui_w_toggle on_w[2], tmap_w[2], flat_w[2], dots_w[2], merge_on_w, merge_dir_w, merge_dots_w,
    keep_w, clear_w;
gui_w_slider flat_level_w[2], line_w[2], dots_alfa_w[2], merge_alfa_w, merge_skip_w,
    merge_dots_alfa_w, merge_line_w, levels_w;
gui_w_button spin_w[2], col_w;
// make_layout fills 85 widget rows and one end row, 86 of the 110. Its add helper does not check
// the bound, so raise this size before adding more than 24 rows.
gui_layout_row layout[110];

// Starts again from row 0 on each call, so building a second panel rewrites the same rows with the
// same pointers and takes up the current model and texture counts.
void make_layout() {
  int n = 0;
  auto add = [&](int32_t type, int32_t col, int32_t row, void* d) { layout[n++] = {type, col, row, d}; };
  const int32_t mc = zq3d_model_count - 1, tc = zq3d_texture_count - 1;
  zq3d_layer* L[2] = {&P.l1, &P.l2};
  zq3d_transform* T[2] = {&P.t1, &P.t2};
  for (int k = 0; k < 2; ++k) {
    for (int i = 0; i < 27; ++i)
      tall_w[k][i] = bar(tall[i].label, tall[i].lo, tall[i].hi, tall_field(*T[k], *L[k], i),
                         tall[i].w, 8, 0);
    model_w[k] = number(&L[k]->model, 0, mc);
    // The values -4 to -1 choose a mixer row's frame and 0 upwards a picture of the list, as
    // texture_of reads them.
    txt_w[k] = number(&L[k]->txt, -4, tc);
    on_w[k] = TOGGLE(&L[k]->on, "o");
    tmap_w[k] = TOGGLE(&L[k]->tmap, "t");
    flat_w[k] = TOGGLE(&L[k]->flat, "f");
    dots_w[k] = TOGGLE(&L[k]->dots, "*");
    flat_level_w[k] = bar("l", 0, 255, &L[k]->flat_level, 4, 1, 1);
    line_w[k] = bar("l", 1, 128, &L[k]->line, 3, 1, 1);
    dots_alfa_w[k] = bar("a", 0, 255, &L[k]->dots_alfa, 4, 1, 1);
    // The button callbacks take no argument, so each layer needs a stop function of its own.
    spin_w[k] = {"#09#~175~r~134~", k == 0 ? zq3d_stop_spin1 : zq3d_stop_spin2, "^HELP^"};
  }
  merge_on_w = TOGGLE(&P.merge_on, "m");
  merge_dir_w = TOGGLE(&P.merge_dir, "d");
  merge_dots_w = TOGGLE(&P.merge_dots, "*");
  keep_w = TOGGLE(&P.keep_bg, "kb");
  clear_w = TOGGLE(&P.clear_bg, "cb");
  merge_alfa_w = bar("a", 0, 255, &P.merge_alfa, 4, 1, 1);
  merge_skip_w = bar("s", 0, 96, &P.merge_skip, 4, 1, 1);
  merge_dots_alfa_w = bar("a", 0, 255, &P.merge_dots_alfa, 4, 1, 1);
  merge_line_w = bar("l", 1, 128, &P.merge_line, 3, 1, 1);
  levels_w = bar("l", 0, 255, &P.levels, 8, 1, 1);
  col_w = {"col", zq3d_copy_colors, ""};

  for (int i = 0; i < 27; ++i) add(GUI_W_SLIDER, tall[i].col, 0, &tall_w[0][i]);
  add(GUI_W_NUMBER, 6, 9, &model_w[0]);
  add(GUI_W_TOGGLE, 1, 9, &on_w[0]);
  add(GUI_W_TOGGLE, 11, 9, &tmap_w[0]);
  add(GUI_W_NUMBER, 16, 9, &txt_w[0]);
  add(GUI_W_TOGGLE, 17, 10, &flat_w[0]);
  add(GUI_W_SLIDER, 22, 10, &flat_level_w[0]);
  add(GUI_W_SLIDER, 2, 10, &line_w[0]);
  add(GUI_W_TOGGLE, 6, 10, &dots_w[0]);
  add(GUI_W_SLIDER, 12, 10, &dots_alfa_w[0]);
  add(GUI_W_TOGGLE, 21, 9, &merge_on_w);
  add(GUI_W_SLIDER, 36, 9, &merge_alfa_w);
  add(GUI_W_SLIDER, 42, 9, &merge_skip_w);
  add(GUI_W_TOGGLE, 26, 9, &merge_dir_w);
  add(GUI_W_TOGGLE, 30, 10, &merge_dots_w);
  add(GUI_W_SLIDER, 36, 10, &merge_dots_alfa_w);
  add(GUI_W_SLIDER, 42, 10, &merge_line_w);
  add(GUI_W_BUTTON, 28, 10, &spin_w[0]);
  // Layer 2's bars start at row 11, below layer 1's, which are 8 high and have two rows of small
  // widgets under them.
  for (int i = 0; i < 27; ++i) add(GUI_W_SLIDER, tall[i].col, 11, &tall_w[1][i]);
  add(GUI_W_NUMBER, 6, 20, &model_w[1]);
  add(GUI_W_TOGGLE, 1, 20, &on_w[1]);
  add(GUI_W_TOGGLE, 11, 20, &tmap_w[1]);
  add(GUI_W_NUMBER, 16, 20, &txt_w[1]);
  add(GUI_W_TOGGLE, 17, 21, &flat_w[1]);
  add(GUI_W_SLIDER, 22, 22, &flat_level_w[1]);
  add(GUI_W_SLIDER, 2, 21, &line_w[1]);
  add(GUI_W_TOGGLE, 6, 21, &dots_w[1]);
  add(GUI_W_SLIDER, 12, 21, &dots_alfa_w[1]);
  add(GUI_W_TOGGLE, 21, 21, &keep_w);
  add(GUI_W_TOGGLE, 27, 21, &clear_w);
  add(GUI_W_SLIDER, 34, 21, &levels_w);
  add(GUI_W_BUTTON, 43, 21, &col_w);
  add(GUI_W_BUTTON, 28, 20, &spin_w[1]);
  // The row of type -1 ends the list. It must come last, as zq3d_build_panel passes the table
  // without a count.
  layout[n] = {-1, 0, 0, nullptr};
}
}  // namespace

// Overwrites all five colours of the block: entries 0 and 1 are the layers' line colours, 3 and 4
// their fill colours.
void zq3d_copy_colors() {
  for (int k = 0; k < 5; ++k) {
    P.col[k][0] = static_cast<uint8_t>(tool_colours[k].r);
    P.col[k][1] = static_cast<uint8_t>(tool_colours[k].g);
    P.col[k][2] = static_cast<uint8_t>(tool_colours[k].b);
  }
}

// A period of 0 makes spin() return 0. The turn is worked out from the clock and not added up, so
// the layer jumps back to its set angle and swing instead of stopping where it is.
void zq3d_stop_spin1() { P.t1.rot_xadd = P.t1.rot_yadd = P.t1.rot_zadd = 0; }
void zq3d_stop_spin2() { P.t2.rot_xadd = P.t2.rot_yadd = P.t2.rot_zadd = 0; }

// The widgets hold no ranges or pointers until make_layout has run, so it comes first. The mask
// keeps the index at 0 or 1: index 2 builds window 0 again.
void zq3d_build_panel(int32_t index) {
  make_layout();
  src_panel_build(&zq3d_panels[index & 1], "BLACK", layout);
}

// The widgets' bounds as the panels were built (tests).
int32_t zq3d_panel_model_max() { return model_w[0].maximum; }
int32_t zq3d_panel_texture_min() { return txt_w[0].minimum; }
int32_t zq3d_panel_texture_max() { return txt_w[0].maximum; }
