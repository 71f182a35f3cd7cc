// The two "ASD" panels: scene number and restart, the three sliders with their waves, the two
// time waves, the speed pad, the speed multiplier, the wrap, the start shift and two switches,
// bound to the live block.
#include "gui/gui_widgets.h"
#include "gui/gui_widgets_pic.h"
#include "gui/gui_window.h"
#include "gui/src_panel.h"
#include "scene/asd.h"

namespace {
// A reference bound directly to the global, so the field addresses the static widgets take through
// it are fixed before any code runs, and the widgets work on the live block itself rather than a
// copy.
asd_params& P = asd_live;
gui_window panels[2];

// The range comes before the bound field and the cell size after it; the field must outlive the
// widget, which keeps only its address.
gui_w_slider bar(const char* label, int32_t lo, int32_t hi, int32_t* v, uint8_t w, uint8_t h,
                 uint8_t flags = 0) {
  return gui_slider_bar(flags, label, w, h, lo, hi, v, "");
}
gui_w_toggle toggle(uint8_t* v, const char* off, const char* on) { return {v, -1, off, "^HELP^", on, "^HELP^"}; }
// Both axes span -2000 to 2000 but default differently: speed to the top of its range, scratch to
// the middle.
gui_w_xypad speed_pad() {
  gui_w_xypad d{};
  d.width = d.height = 65;
  d.x_min = d.y_min = -2000;
  d.x_max = d.y_max = 2000;
  d.x_default = 2000;
  d.y_default = 0;
  d.x = &P.speed;
  d.y = &P.scratch;
  d.shown_x = d.shown_y = -1;
  d.help = "^HELP^";
  return d;
}

gui_w_numberfn fx_w{"#02#~169~fx", 0, 7, asd_fx_get, asd_fx_set, -1, "^HELP^"};
const gui_button_item restart_items[1] = {{0, 0, "#09#>r<", ""}};
gui_w_buttons restart_w{1, asd_restart, restart_items};
gui_w_slider sliders[13] = {
    bar("sl1", 0, 1024, &P.slider1, 3, 8), bar("t", 1, 10000, &P.sld1_per, 1, 8),
    bar("a", 0, 1024, &P.sld1_amp, 1, 8),  bar("sl2", 0, 1024, &P.slider2, 3, 8),
    bar("t", 1, 10000, &P.sld2_per, 1, 8), bar("a", 0, 1024, &P.sld2_amp, 1, 8),
    bar("sl3", 0, 1024, &P.slider3, 3, 8), bar("t", 1, 10000, &P.sld3_per, 1, 8),
    bar("a", 0, 1024, &P.sld3_amp, 1, 8),  bar("t", 1, 10000, &P.time_per, 1, 8),
    bar("a", 0, 1024, &P.time_amp, 1, 8),  bar("t", 1, 10000, &P.time2_per, 1, 8),
    bar("a", 0, 1024, &P.time2_amp, 1, 8)};
// Runs parallel to sliders[], so both must change together. Each three-wide slider has its t bar
// three columns on and its a bar four on: 7 gives 10 and 11. The last four entries are the two
// time waves.
const int32_t slider_cols[13] = {1, 4, 5, 7, 10, 11, 13, 16, 17, 23, 24, 25, 26};
gui_w_xypad pad_w = speed_pad();
gui_w_number mul_w{"#02#~169~spd mul", 1, 255, &P.speed_mul, -1, "^HELP^", -1};
gui_w_number wrap_w{"#02#~169~time wrap", 1, 999, &P.time_wrap, -1, "^HELP^", -1};
gui_w_slider shift_w = bar("start ", 0, 120000, &P.time_shift, 32, 1, 1);
gui_w_toggle keep_w = toggle(&P.keep_time, "keep time~166~#05#~160~~161~", "keep time~166~#01#~162~~163~");
gui_w_toggle pause_w = toggle(&P.pause, "pause~166~#05#~160~~161~", "pause~166~#01#~162~~163~");

// 21 widgets and the end row take 22 of the 24 entries; add() checks no bound, so a larger panel
// needs a larger array.
gui_layout_row layout[24];
// Filling restarts at entry 0, so calling it again rewrites the same table instead of appending to
// it.
void make_layout() {
  int n = 0;
  auto add = [&](int32_t type, int32_t col, int32_t row, void* d) { layout[n++] = {type, col, row, d}; };
  add(GUI_W_NUMBERFN, 1, 0, &fx_w);
  add(GUI_W_BUTTONS, 1, 1, &restart_w);
  for (int i = 0; i < 13; ++i) add(GUI_W_SLIDER, slider_cols[i], 3, &sliders[i]);
  add(GUI_W_XYPAD, 30, 0, &pad_w);
  add(GUI_W_NUMBER, 30, 10, &mul_w);
  add(GUI_W_NUMBER, 13, 0, &wrap_w);
  add(GUI_W_SLIDER, 7, 13, &shift_w);
  add(GUI_W_TOGGLE, 1, 15, &keep_w);
  add(GUI_W_TOGGLE, 20, 15, &pause_w);
  // Type -1 marks the end of the rows and has to come after the last add().
  layout[n] = {-1, 0, 0, nullptr};
}
}  // namespace

// The table must be filled before it is handed over; it and the widgets have static storage, so
// their pointers stay valid after the return.
void asd_build_panels(source_ctx* ctx) {
  make_layout();
  src_panel_answer(ctx, &panels[0], &panels[1], "ASD", layout);
}
