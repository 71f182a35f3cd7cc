/*
 * Builds a panel that edits shared colours and dot groups in place. The first panel request fills
 * one static layout whose widgets point straight into tool_colours and dot_set; both windows are
 * then built from that layout, so they are bound to the same values. The tool keeps no settings of
 * its own: whatever the message, colors_proc reports a one-byte block.
 */
#include "tools/colours.h"

#include "sources/host/source_host.h"
#include "gui/gui_widgets_pic.h"
#include "tools/panel_frame.h"

namespace {
uint8_t block;
gui_window windows[2];

gui_w_palette palettes[5];

// The layout rows keep pointers to these widgets, so they must sit in static storage, as the
// groups array does.
struct group_widgets {
  gui_w_number col, size;
  gui_w_slider sin, amp, mul, size_sin, size_amp, size_mul, zsub;
  gui_w_toggle wrap;
};
group_widgets groups[3];

const char* const col_labels[3] = {"#02#~169~dot1 col", "#02#~169~dot2 col", "#02#~169~dot3 col"};
const char* const size_labels[3] = {"#02#~169~dot1 size", "#02#~169~dot2 size", "#02#~169~dot3 size"};

// 5 palettes + 3 x 10 group widgets + end row.
gui_layout_row layout[5 + 30 + 1];

// Runs once; later calls return early, because the widgets hold addresses rather than copies of
// the values.
void make_layout() {
  static bool made = false;
  if (made) return;
  made = true;
  int k = 0;
  for (int i = 0; i < 5; ++i) {
    palettes[i] = gui_w_palette{};
    palettes[i].red = &tool_colours[i].r;
    palettes[i].green = &tool_colours[i].g;
    palettes[i].blue = &tool_colours[i].b;
    palettes[i].shown = -1;
    palettes[i].help = "^HELP^";
    layout[k++] = {GUI_W_PALETTE, 1 + 6 * i, 0, &palettes[i]};
  }
  for (int g = 0; g < 3; ++g) {
    // The groups start at rows 7, 12 and 17 and fill four rows each, which leaves one row free
    // between them.
    const int32_t b = 7 + 5 * g;
    dot_set_t& d = dot_set[g];
    group_widgets& w = groups[g];
    w.col = gui_w_number{col_labels[g], 0, 31, &d.col, -1, "^HELP^", -1};
    w.size = gui_w_number{size_labels[g], 0, 39, &d.size, -1, "^HELP^", -1};
    w.sin = tool_slider(&d.sin, "sin", 1, 20000, 1, 8, 1, "");
    w.amp = tool_slider(&d.amp, "amp", 0, 39, 1, 8, 1, "");
    w.mul = tool_slider(&d.mul, "mul", 1, 20000, 1, 8, 1, "");
    w.wrap = tool_toggle(&d.size_wrap, "size wrap~166~#05#~160~~161~", "size wrap~166~#01#~162~~163~");
    w.size_sin = tool_slider(&d.size_sin, "ssn", 1, 20000, 1, 8, 1, "");
    w.size_amp = tool_slider(&d.size_amp, "sam", 0, 39, 1, 8, 1, "");
    w.size_mul = tool_slider(&d.size_mul, "sml", 1, 20000, 1, 8, 1, "");
    w.zsub = tool_slider(&d.zsub, "z--", 1, 512, 1, 8, 1, "");
    layout[k++] = {GUI_W_NUMBER, 1, b, &w.col};
    layout[k++] = {GUI_W_NUMBER, 1, b + 2, &w.size};
    layout[k++] = {GUI_W_SLIDER, 18, b, &w.sin};
    layout[k++] = {GUI_W_SLIDER, 18, b + 1, &w.amp};
    layout[k++] = {GUI_W_SLIDER, 18, b + 2, &w.mul};
    layout[k++] = {GUI_W_TOGGLE, 15, b + 3, &w.wrap};
    layout[k++] = {GUI_W_SLIDER, 33, b, &w.size_sin};
    layout[k++] = {GUI_W_SLIDER, 33, b + 1, &w.size_amp};
    layout[k++] = {GUI_W_SLIDER, 33, b + 2, &w.size_mul};
    layout[k++] = {GUI_W_SLIDER, 33, b + 3, &w.zsub};
  }
  // k is 35 here, the last element; a row added above needs a larger array, or this end mark falls
  // outside it.
  layout[k] = {-1, 0, 0, nullptr};
}
}  // namespace

gui_window* colors_build_panel(int32_t n) {
  if (n < 0 || n > 1) return nullptr;
  make_layout();
  src_panel_build(&windows[n], "ZQ-COLORS", layout);
  return &windows[n];
}

int colors_proc(int32_t msg, source_ctx* ctx) {
  if (msg == SRC_MSG_BUILD_PANEL) {
    ctx->panel1 = colors_build_panel(0);
    ctx->panel2 = colors_build_panel(1);
  }
  ctx->live_block = &block;
  ctx->block_size = 1;
  return 0;
}
