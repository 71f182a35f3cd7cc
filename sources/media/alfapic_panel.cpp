// The two-picture overlay's two panels: pads, sliders and switches of both layers bound to the
// live block, layer 1 in the top half, layer 2 and the mixing controls in the bottom half.
#include <cstring>

#include "core/clock.h"
#include "gui/gui_widgets.h"
#include "gui/gui_widgets_pic.h"
#include "gui/src_panel.h"
#include "sources/media/alfapic.h"
#include "sources/media/media_panel.h"

// Static storage shared by both builders below. The host context receives plain pointers to these
// two windows, so nothing has to free them.
gui_window alfapic_panels[2];

namespace {
// The widgets below store addresses of fields of this block, so a moved control writes straight
// into the live values with no apply step.
alfapic_params& P = alfapic_live;

gui_w_toggle toggle(uint8_t* v, const char* off, const char* on) { return {v, -1, off, "", on, ""}; }
gui_w_slider bar(const char* label, int32_t lo, int32_t hi, int32_t* v, uint8_t w = 1, uint8_t h = 8,
                 uint8_t flags = 0) {
  return gui_slider_bar(flags, label, w, h, lo, hi, v, "");
}

// A grey cross through the middle of the pad.
void pad_draw(gui_w_xypad* d) {
  image& p = d->picture;
  // The cross uses index 32 in both directions, so the picture must be at least 33 pixels each way
  // or the writes would land outside it.
  if (!p.pixels || p.width < 33 || p.height < 33) return;
  for (int32_t y = 0; y < p.height; ++y) p.pixels[y * p.width + 32] = 128;
  // The count is in bytes and rows are addressed as y * width, so this fills exactly one row when
  // pixels take one byte each and rows have no padding.
  std::memset(p.pixels + 32 * p.width, 128, size_t(p.width));
}
gui_w_xypad pad(int32_t* x, int32_t* y) {
  gui_w_xypad d{};
  // 65 is odd, so index 32 is the true middle with 32 pixels on either side. That matches the
  // default of 512, halfway through 0..1024, and the cross in pad_draw.
  d.width = d.height = 65;
  d.x_min = d.y_min = 0;
  d.x_max = d.y_max = 1024;
  d.x_default = d.y_default = 512;
  d.x = x;
  d.y = y;
  // -1 lies outside 0..1024, so it cannot equal a real position of the pad.
  d.shown_x = d.shown_y = -1;
  d.help = "";
  d.background = pad_draw;
  return d;
}

// The index is the position in motion_items: 0 and 1 serve layer 1, 2 and 3 serve layer 2.
// Reordering one list without the other would swap the actions.
void motion_button(int32_t i) {
  switch (i) {
    // Zeroes the path's offset, start and end points only. The pad position x1, y1 and the path
    // times keep their values.
    case 0: P.xx1 = P.yy1 = P.xx1s = P.yy1s = P.xx1e = P.yy1e = 0; break;
    // Restarts the path by making the current engine time its start; the path's shape and
    // durations stay as set.
    case 1: P.time1_start = eng_time_ms; break;
    case 2: P.xx2 = P.yy2 = P.xx2s = P.yy2s = P.xx2e = P.yy2e = 0; break;
    case 3: P.time2_start = eng_time_ms; break;
    default: break;
  }
}
// The second pair repeats the first with 11 added to the second number, the same row distance that
// separates the two layers in make_layout.
const gui_button_item motion_items[4] = {
    {0, 0, "#09#>r<", ""}, {5, 0, "#09#>t<", ""}, {0, 11, "#09#>r<", ""}, {5, 11, "#09#>t<", ""}};
gui_w_buttons motion_w{4, motion_button, motion_items};

gui_w_toggle clear_bg_w = toggle(&P.clear_bg, "cb~166~#05#~160~~161~", "cb~166~#01#~162~~163~");
gui_w_xypad pad1_w = pad(&P.x1, &P.y1), pad2_w = pad(&P.x2, &P.y2);
gui_w_slider alfa1_w = bar("a", 0, 255, &P.alfa1), alfa2_w = bar("a", 0, 255, &P.alfa2);
// Each slider takes the column at the same index in path_cols. The second X and Y pair, at indexes
// 7 and 8, is the end point; the pair at 2 and 3 is the start point.
gui_w_slider path1_w[9] = {bar("x", -4096, 4096, &P.xx1),     bar("y", -4096, 4096, &P.yy1),
                           bar("X", -4096, 4096, &P.xx1s),    bar("Y", -4096, 4096, &P.yy1s),
                           bar("I", 0, 20000, &P.time1_dur),  bar("S", 0, 20000, &P.time1_still),
                           bar("E", 0, 20000, &P.time1_fade), bar("X", -4096, 4096, &P.xx1e),
                           bar("Y", -4096, 4096, &P.yy1e)};
// Must keep the order of path1_w, because both arrays share path_cols and only the row differs.
gui_w_slider path2_w[9] = {bar("x", -4096, 4096, &P.xx2),     bar("y", -4096, 4096, &P.yy2),
                           bar("X", -4096, 4096, &P.xx2s),    bar("Y", -4096, 4096, &P.yy2s),
                           bar("I", 0, 20000, &P.time2_dur),  bar("S", 0, 20000, &P.time2_still),
                           bar("E", 0, 20000, &P.time2_fade), bar("X", -4096, 4096, &P.xx2e),
                           bar("Y", -4096, 4096, &P.yy2e)};
// A jump of two between columns leaves a gap between groups: 27, 28 for the offset, then 30, 31
// for the start point.
const int32_t path_cols[9] = {27, 28, 30, 31, 33, 35, 37, 38, 39};
gui_w_toggle lin1_w = toggle(&P.int1_lin, "lin~166~#05#~160~~161~", "lin~166~#01#~162~~163~");
gui_w_toggle lin2_w = toggle(&P.int2_lin, "lin~166~#05#~160~~161~", "lin~166~#01#~162~~163~");
// The sliders come in pairs per axis: the labelled one sets the x1addt or y1addt value up to
// 50000, the unlabelled one beside it the matching x1add or y1add up to 512.
gui_w_slider wob1_w[4] = {bar("x+", 0, 50000, &P.x1addt), bar("", 0, 512, &P.x1add), bar("y+", 0, 50000, &P.y1addt),
                          bar("", 0, 512, &P.y1add)};
gui_w_slider wob2_w[4] = {bar("x+", 0, 50000, &P.x2addt), bar("", 0, 512, &P.x2add), bar("y+", 0, 50000, &P.y2addt),
                          bar("", 0, 512, &P.y2add)};
const int32_t wob_cols[4] = {41, 42, 44, 45};
gui_w_toggle on1_w = toggle(&P.on1, "on1~166~#05#~160~~161~", "on1~166~#01#~162~~163~");
gui_w_toggle rot1_w = toggle(&P.roto1, "rot~166~#05#~160~~161~", "rot~166~#01#~162~~163~");
gui_w_toggle on2_w = toggle(&P.on2, "on2~166~#05#~160~~161~", "on2~166~#01#~162~~163~");
gui_w_toggle rot2_w = toggle(&P.roto2, "rot~166~#05#~160~~161~", "rot~166~#01#~162~~163~");
// These bars are 2 wide, so roto_cols steps by 3 to leave one free column between neighbours.
gui_w_slider roto1_w[5] = {bar("ra", 0, 1024, &P.roto1_angle, 2), bar("a+", 0, 50000, &P.roto1_angle_add, 2),
                           bar("rt", 0, 50000, &P.roto1_time, 2), bar("an", 0, 1024, &P.roto1_time_angle, 2),
                           bar("sc", 0, 1024, &P.roto1_scale, 2)};
gui_w_slider roto2_w[5] = {bar("ra", 0, 1024, &P.roto2_angle, 2), bar("a+", 0, 50000, &P.roto2_angle_add, 2),
                           bar("rt", 0, 50000, &P.roto2_time, 2), bar("an", 0, 1024, &P.roto2_time_angle, 2),
                           bar("sc", 0, 1024, &P.roto2_scale, 2)};
const int32_t roto_cols[5] = {12, 15, 18, 21, 24};
gui_w_toggle blend_w = toggle(&P.blend_mode, "blend~166~#05#~160~~161~", "blend~166~#01#~162~~163~");
gui_w_slider level_w = bar("xf", 0, 255, &P.level, 8, 1, 1);

// The widgets in the order they are added.
gui_layout_row layout[51];
// Fills the one shared table from scratch, so calling it again rewrites the same rows. It adds 50
// widgets and the end row takes the last of the 51 places; a new widget needs a larger array,
// since add does not check the bound.
void make_layout() {
  int n = 0;
  auto add = [&](int32_t type, int32_t col, int32_t row, void* d) { layout[n++] = {type, col, row, d}; };
  add(GUI_W_TOGGLE, 40, 21, &clear_bg_w);
  add(GUI_W_XYPAD, 1, 0, &pad1_w);
  add(GUI_W_SLIDER, 10, 0, &alfa1_w);
  add(GUI_W_XYPAD, 1, 11, &pad2_w);
  add(GUI_W_SLIDER, 10, 11, &alfa2_w);
  for (int i = 0; i < 9; ++i) add(GUI_W_SLIDER, path_cols[i], 0, &path1_w[i]);
  add(GUI_W_BUTTONS, 27, 9, &motion_w);
  add(GUI_W_TOGGLE, 37, 9, &lin1_w);
  add(GUI_W_TOGGLE, 37, 20, &lin2_w);
  for (int i = 0; i < 4; ++i) add(GUI_W_SLIDER, wob_cols[i], 0, &wob1_w[i]);
  // Layer 2 reuses layer 1's columns 11 rows further down.
  for (int i = 0; i < 9; ++i) add(GUI_W_SLIDER, path_cols[i], 11, &path2_w[i]);
  for (int i = 0; i < 4; ++i) add(GUI_W_SLIDER, wob_cols[i], 11, &wob2_w[i]);
  add(GUI_W_TOGGLE, 1, 10, &on1_w);
  add(GUI_W_TOGGLE, 8, 10, &rot1_w);
  for (int i = 0; i < 5; ++i) add(GUI_W_SLIDER, roto_cols[i], 0, &roto1_w[i]);
  add(GUI_W_TOGGLE, 1, 21, &on2_w);
  add(GUI_W_TOGGLE, 8, 21, &rot2_w);
  for (int i = 0; i < 5; ++i) add(GUI_W_SLIDER, roto_cols[i], 11, &roto2_w[i]);
  add(GUI_W_TOGGLE, 16, 21, &blend_w);
  add(GUI_W_SLIDER, 27, 21, &level_w);
  // A type of -1 marks the end of the table, which is passed on without a count.
  layout[n] = {-1, 0, 0, nullptr};
}
}  // namespace

// Only the lowest bit of k picks the window, so 2 means window 0. Both windows get the same widget
// objects, so they share widget state as well as values.
void alfapic_build_panel(int32_t k) {
  make_layout();
  src_panel_build(&alfapic_panels[k & 1], "BLACK", layout);
}

void alfapic_build_panels(source_ctx* ctx) {
  alfapic_build_panel(0);
  alfapic_build_panel(1);
  ctx->panel1 = &alfapic_panels[0];
  ctx->panel2 = &alfapic_panels[1];
}
