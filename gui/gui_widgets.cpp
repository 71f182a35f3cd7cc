/*
 * Routes widget messages and measures widget state through one table, indexed by the widget's type
 * number. gui_widget_dispatch looks up the handler and gives it the message and descriptor, while
 * gui_widget_state_size asks the same row how many descriptor bytes a window should keep
 * privately. The rows must therefore stand in the order of the gui_widget_type values. The print
 * helpers add gui_origin to their cell position, so a handler works in cells relative to its own
 * widget once the window pass has set that origin.
 */
#include "gui/gui_widgets.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>

#include "core/input.h"
#include "gui/gui_surface.h"
#include "gui/gui_text.h"
#include "gui/gui_widgets_pic.h"

namespace {
// The argument is ignored, as the size is fixed by the type. It is there so that the function fits
// the table's state_size pointer beside the functions that do read the descriptor.
template <typename T>
int32_t size_of(const void*) {
  return static_cast<int32_t>(sizeof(T));
}
// The strips whose zones carry state copy as many zones as they have.
int32_t tabs_size(const void* p) {
  // A null descriptor or a count of zero or less gives no zones, and a count above gui_zones_max
  // is cut to it, so the size never runs past the array.
  const auto* d = static_cast<const gui_w_tabs*>(p);
  const int32_t n = d && d->n > 0 ? (d->n < gui_zones_max ? d->n : gui_zones_max) : 0;
  // The bytes before the array always count, then one record per zone in use: with n = 3 the copy
  // ends right after zones[2].
  return static_cast<int32_t>(offsetof(gui_w_tabs, zones) + size_t(n) * sizeof(gui_tab_zone));
}
// Works like tabs_size on the buttons array, so the part of the array beyond the used buttons is
// not copied.
int32_t picbuttons_size(const void* p) {
  const auto* d = static_cast<const gui_w_picbuttons*>(p);
  const int32_t n = d && d->n > 0 ? (d->n < gui_zones_max ? d->n : gui_zones_max) : 0;
  return static_cast<int32_t>(offsetof(gui_w_picbuttons, buttons) + size_t(n) * sizeof(gui_picbutton));
}
// The menu bar's own state: open and shown menus, the redraw and layout flags.
int32_t menu_size(const void*) { return static_cast<int32_t>(offsetof(gui_w_menu, menus)); }
}  // namespace

// Types whose handlers come with their own widgets later have an empty row: no handler, no
// private copy.
const gui_widget_type_row gui_widget_types[GUI_W_TYPE_COUNT] = {
    {"slider", gui_w_slider_proc, size_of<gui_w_slider>},
    {"number", gui_w_number_proc, size_of<gui_w_number>},
    {"radio", gui_radio_msg, size_of<gui_w_radio>},
    {"button", gui_w_button_proc, size_of<gui_w_button>},
    {"cycle", gui_w_cycle_proc, size_of<gui_w_cycle>},
    {"label", gui_w_label_proc, size_of<gui_w_label>},
    {"textfn", gui_w_textfn_proc, size_of<gui_w_textfn>},
    {"custom", gui_w_custom_proc, size_of<gui_w_custom>},
    {"tabs", gui_tabs_msg, tabs_size},
    {"buttons", gui_buttons_msg, size_of<gui_w_buttons>},
    {"child", gui_w_child_proc, size_of<gui_w_child>},
    {"picture", gui_w_picture_proc, size_of<gui_w_picture>},
    {"hook", gui_w_hook_proc, size_of<gui_w_hook>},
    {"palette", gui_w_palette_proc, size_of<gui_w_palette>},
    {"scope", gui_w_scope_proc, size_of<gui_w_scope>},
    {"knob", gui_w_knob_proc, size_of<gui_w_knob>},
    {"toggle", gui_w_toggle_proc, size_of<gui_w_toggle>},
    {"xypad", gui_w_xypad_proc, size_of<gui_w_xypad>},
    {"genswitch2", gui_genswitch2_msg, size_of<gui_w_genswitch2>},
    {"choice", gui_choice_msg, size_of<gui_w_choice>},
    {"keys", gui_w_keys_proc, size_of<gui_w_keys>},
    {"entry", gui_entry_msg, size_of<gui_w_entry>},
    {"icongrid", gui_icongrid_msg, size_of<gui_w_icongrid>},
    {"numberfn", gui_w_numberfn_proc, size_of<gui_w_numberfn>},
    {"choicefn", gui_choicefn_msg, size_of<gui_w_choicefn>},
    {"picbuttons", gui_picbuttons_msg, picbuttons_size},
    {"handle", gui_handle_msg, size_of<gui_w_handle>},
    {"xypadfn", gui_w_xypadfn_proc, size_of<gui_w_xypadfn>},
    {"choicelbl", gui_choicelbl_msg, size_of<gui_w_choicelbl>},
    {"knobfn", gui_w_knobfn_proc, size_of<gui_w_knobfn>},
    {"genswitch", gui_genswitch_msg, size_of<gui_w_genswitch>},
    {"sliderfn", gui_w_sliderfn_proc, size_of<gui_w_sliderfn>},
    {"none", gui_none_msg, nullptr},
    {"numberfmt", gui_w_numberfmt_proc, size_of<gui_w_numberfmt>},
    {"choiceref", gui_choiceref_msg, size_of<gui_w_choiceref>},
    {"float", gui_w_float_proc, size_of<gui_w_float>},
    {"menu", gui_w_menu_proc, menu_size},
    {"ruler", gui_ruler_msg, size_of<gui_w_ruler>},
    {"time", gui_time_msg, size_of<gui_w_time>},
    {"sliderpair", gui_w_sliderpair_proc, size_of<gui_w_sliderpair>},
    {"numberpair", gui_w_numberpair_proc, size_of<gui_w_numberpair>},
    {"cyclepair", gui_w_cyclepair_proc, size_of<gui_w_cyclepair>},
};

// A null record, a type outside the table, a null descriptor or a row without a handler drops the
// message silently, so callers need no checks of their own.
void gui_widget_dispatch(int32_t msg, const gui_widget_rec* widget) {
  if (!widget || widget->type < 0 || widget->type >= GUI_W_TYPE_COUNT || !widget->descriptor) return;
  const gui_widget_type_row& row = gui_widget_types[widget->type];
  // Handlers see just the low byte of the message: 0x102 arrives as 2. The record's position and
  // visible flag are not passed on; a handler finds its place through gui_origin.
  if (row.handler) row.handler(msg & 255, widget->descriptor);
}

// Returns 0 for an unknown type or a row without a size function, which gui_window_private takes
// as no private copy. Unlike the dispatcher it lets a null descriptor through to the size
// function.
int32_t gui_widget_state_size(const gui_widget_rec* widget) {
  if (!widget || widget->type < 0 || widget->type >= GUI_W_TYPE_COUNT) return 0;
  const gui_widget_type_row& row = gui_widget_types[widget->type];
  return row.state_size ? row.state_size(widget->descriptor) : 0;
}

// With gui_origin at column 12, col 3 lands in screen column 15. The text is not a format, so
// percent signs in it print as they are.
void gui_print_text(int32_t col, int32_t row, const char* text) {
  gui_text_write(gui_origin.col + col, gui_origin.row + row, text);
}

// Formats first and then hands the result to gui_print_text, so percent signs that come in through
// the arguments are not read as conversions again.
void gui_print(int32_t col, int32_t row, const char* fmt, ...) {
  char text[1024];
  va_list ap;
  va_start(ap, fmt);
  // Longer results are cut to 1023 characters plus the terminating zero.
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  gui_print_text(col, row, text);
}

// With a factor of 10 and left Ctrl down, -2 notches give -20; the sign is kept.
int32_t gui_wheel_step(int32_t notches, int32_t ctrl_factor) {
  return app_input.left_ctrl ? notches * ctrl_factor : notches;
}

// The lower bound is tested first. Callers should pass lo <= hi, since with crossed bounds the
// result depends on that order.
int32_t gui_clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }
