/*
 * Binds the timeline's state to the widgets that show and edit it. Two layout tables place static
 * widget descriptors on a main window and a one-line child window, and the descriptors reach
 * timeline_state, timeline_cursor and the view variables through pointers or small getters and
 * setters. An update hook follows the music, turns the dirty flag into ruler redraws and shows or
 * hides the child row. Edits of a cue look the selection up afresh, so they fall away when nothing
 * is selected. The build must come before drawing, since it loads the pictures and creates the
 * windows that the callbacks draw with.
 */
#include "console/timeline_panel.h"

#include <cstdint>

#include "gui/gui.h"
#include "gui/gui_art.h"
#include "console/gui_main.h"
#include "gui/gui_prims.h"
#include "gui/gui_surface.h"
#include "gui/gui_text.h"
#include "gui/gui_text_repaint.h"
#include "console/presets_panel.h"
#include "control/timeline.h"

// gui_timeline_build sets duration and zoom back to these values, but leaves the scroll as it
// stands.
int32_t gui_timeline_duration = 300000;
int32_t gui_timeline_zoom = 16;
int32_t gui_timeline_scroll = 0;
gui_window gui_timeline_window{}, gui_timeline_row_window{};

namespace {
// 194 columns of 8 pixels, the width in the ruler's descriptor. The handles need the same width,
// or they would stand beside the times they mark.
constexpr int32_t strip_w = 1552;
image tml{}, tml_cur{}, tml_buttons{};
const uint8_t outline_rgb[3] = {249, 209, 87};
const uint8_t cursor_rgb[3] = {255, 160, 0};
const uint8_t loop_start_rgb[3] = {160, 255, 205};
const uint8_t loop_end_rgb[3] = {160, 224, 255};
const uint8_t black_rgb[3] = {0, 0, 0};

// The index is checked at both ends because -1 stands for no selection and the list can be shorter
// than when the selection was made. Callers take null as "drop the edit" or return a neutral
// value.
timeline_cue* selected_cue() {
  timeline_state_t& t = timeline_state;
  return t.selected >= 0 && t.selected < t.count ? &t.cues[t.selected] : nullptr;
}

// 1568 by 128 pixels are the window's 196 by 16 cells of 8 pixels, which is why x / 8 and y / 8
// give its first cell for the text repaint.
void background(int32_t x, int32_t y, gui_w_custom*) {
  gui_fill_rect(x, y, 1568, 120, black_rgb);
  gui_rect(x, y + 8, 1568, 120, outline_rgb);
  gui_blit(x, y, -1, -1, &tml, 0, 0);
  // The fill came after this pass's cells: the panel's text is painted again over it.
  gui_cells_repaint_text(x / 8, y / 8, 196, 16);
}
void nothing(int32_t, int32_t, gui_w_custom*) {}

gui_w_child w_child{&gui_timeline_row_window};
// What the window shows now, while timeline_row_shown is what the services ask for. follow
// compares the two, so show and hide run once per change and not on every update.
uint8_t row_visible = 0;
void clear_row();

// The flags the timeline's services raise, and the cursor following the music.
void follow(int32_t) {
  // gui_timeline_follow may move the cursor, so the old value is kept and the ruler is redrawn
  // just when the cursor has really moved.
  const int32_t before = timeline_cursor;
  gui_timeline_follow();
  if (timeline_cursor != before) gui_timeline_ruler_redraw();
  if (timeline_ruler_dirty) {
    timeline_ruler_dirty = 0;
    gui_timeline_ruler_redraw();
  }
  if (timeline_row_shown != row_visible) {
    row_visible = timeline_row_shown;
    if (row_visible) {
      gui_widget_show(&gui_timeline_window, &w_child);
    } else {
      gui_widget_hide(&gui_timeline_window, &w_child);
      clear_row();
    }
  }
}

// Button 0 alone is ever lit, while the timeline plays; the other three act as plain push buttons.
int32_t play_get(int32_t i) { return i == 0 && timeline_state.playing ? 1 : 0; }
void play_set(int32_t i) {
  gui_timeline_set_range(i);
  gui_timeline_ruler_redraw();
}
int32_t music_get() { return timeline_state.music_on; }
void music_set(int32_t v) { gui_timeline_set_music(v ? 1 : 0); }
void redraw() { gui_timeline_ruler_redraw(); }
void save_click() { gui_timeline_save(); }

int32_t cue_count() { return timeline_state.count; }
// The list index serves as the cue's id, so an id goes stale when a deletion moves later cues
// down. There is no range check: i must be below cue_count(). A cue without pixels gets the
// no-icon picture, so the ruler has something to draw.
void cue_get(int32_t i, gui_ruler_cue* out) {
  const timeline_cue& c = timeline_state.cues[i];
  out->id = i;
  out->time = c.time;
  out->picture = c.picture && c.picture->pixels ? c.picture : &gui_presets_noicon;
}
// Changes the time and nothing else: the cue keeps its place in the list, so the id the ruler
// holds during a drag stays right.
void cue_move(int32_t i, int32_t ms) {
  if (i < 0 || i >= timeline_state.count) return;
  timeline_state.cues[i].time = ms;
}
// Besides framing the selected cue, this refills edit_time from it. The row's time field thus
// follows a drag or a new selection through the ruler's drawing, with no call of its own.
void cue_after_draw(gui_ruler_cue* c, int32_t x, int32_t y) {
  if (c->id != timeline_state.selected) return;
  gui_blit_keyed(x, y, -1, -1, &gui_presets_sel, 0, 0, 0x808080);
  timeline_state.edit_time = c->time;
}
void cue_click(gui_ruler_cue* c) { gui_timeline_select_cue(c->id); }

// Handles.
int32_t* handle_value(int32_t k) {
  // The numbering is that of gui_timeline_handles: 0 cursor, 1 loop start, 2 loop end.
  return k == 0 ? &timeline_cursor : k == 1 ? &timeline_state.loop_start : &timeline_state.loop_end;
}
template <int K>
int32_t handle_get(int32_t w) {
  return gui_timeline_pixel(*handle_value(K), w);
}
// The inverse of gui_timeline_pixel. With a span of 300000 ms from 0 and w = 1552, pixel 1 gives
// (300000 + 1551) / 1552 = 194 ms, which maps back to pixel 1; 193 ms would map to pixel 0. The
// round trip holds while the span is at least w milliseconds.
template <int K>
void handle_set(int32_t px, int32_t w) {
  if (w <= 0) return;
  const int64_t s = gui_ruler_start_ms(&gui_timeline_ruler), l = gui_ruler_span_ms(&gui_timeline_ruler);
  // Rounded up, so the handle is drawn at the pixel it was set to (rounding down would move
  // it a pixel left on the next draw, and a drag would creep).
  int64_t t = s + (int64_t{px} * l + w - 1) / w;
  // The sum is made in 64 bits and the target holds 32, so a time past the end is cut off here and
  // doesn't wrap to a negative one.
  if (t > INT32_MAX) t = INT32_MAX;
  *handle_value(K) = static_cast<int32_t>(t);
  gui_timeline_ruler_redraw();
}
// The three handles share one picture: columns 0 to 8 are the cursor, 9 to 14 the loop start, 15
// to 20 the loop end. Starting 4 pixels to the left centres the 9-pixel cursor on its time.
void cursor_draw(int32_t x, int32_t y) {
  gui_blit_keyed(x - 4, y, 9, tml_cur.height, &tml_cur, 0, 0, 0);
  gui_line(x, y + 4, x, y + 56, cursor_rgb);
}
// The tag covers x - 5 to x and so ends on the marked pixel, while the loop end's tag begins on
// it. The two tags point away from the loop and don't cover each other when the loop is short.
void loop_start_draw(int32_t x, int32_t y) {
  gui_blit_keyed(x - 5, y + 58, 6, tml_cur.height, &tml_cur, 9, 0, 0);
  gui_line(x, y, x, y + 60, loop_start_rgb);
}
void loop_end_draw(int32_t x, int32_t y) {
  gui_blit_keyed(x, y + 58, 6, tml_cur.height, &tml_cur, 15, 0, 0);
  gui_line(x, y, x, y + 60, loop_end_rgb);
}
// The cursor can be grabbed along its whole line, the loop handles just around their tags from 57
// down. A loop handle therefore stays within reach when the cursor stands on the same time.
int32_t cursor_hit(int32_t p, int32_t) { return gui_mouse_in(p - 4, -7, p + 4, 60); }
int32_t loop_hit(int32_t p, int32_t) { return gui_mouse_in(p - 4, 57, p + 4, 68); }
int32_t cursor_jump() { return gui_mouse_in(4, -4, strip_w - 4, 7); }

// The row of the selected cue.
void step_click(int32_t button) {
  gui_timeline_step(button);
  gui_timeline_ruler_redraw();
}
int32_t item_get() { return timeline_state.selected; }
// Only places that hold a cue: past the list the row's fields would write beyond it.
void item_set(int32_t v) {
  // The field accepts up to 999 whatever the list holds, so the value is clamped here: with 5
  // cues, 999 selects 4 and a negative value selects 0. An empty list leaves the selection alone.
  const int32_t n = timeline_state.count;
  if (n <= 0) return;
  timeline_state.selected = v < 0 ? 0 : v >= n ? n - 1 : v;
  gui_timeline_ruler_redraw();
}
// The field edits a copy, not the cue, so the new time has to be stored before the redraw;
// otherwise cue_after_draw would put the old time back into the field.
void edit_time_changed() {
  if (timeline_cue* c = selected_cue()) c->time = timeline_state.edit_time;
  gui_timeline_ruler_redraw();
}
// No ruler redraw is needed: cue_get hands the ruler no crossfade time.
void edit_xfade_time_changed() {
  if (timeline_cue* c = selected_cue()) c->xfade_time = timeline_state.edit_xfade_time;
}
int32_t xfade_get() {
  const timeline_cue* c = selected_cue();
  return c ? c->xfade : 0;
}
void xfade_set(int32_t v) {
  if (timeline_cue* c = selected_cue()) c->xfade = v ? 1 : 0;
}
// -1 lies outside the seven options, so no type is marked when no cue is selected.
int32_t type_get() {
  const timeline_cue* c = selected_cue();
  return c ? c->xfade_type : -1;
}
void type_set(int32_t v) {
  if (timeline_cue* c = selected_cue(); c && v >= 0 && v < 7) c->xfade_type = static_cast<uint8_t>(v);
}
int32_t active_get() {
  const timeline_cue* c = selected_cue();
  return c ? c->active : 0;
}
void active_set(int32_t v) {
  if (timeline_cue* c = selected_cue()) c->active = v ? 1 : 0;
}
void delete_click() {
  // The count tells whether a cue was really removed; if not, the hovered index still fits.
  const int32_t before = timeline_state.count;
  gui_timeline_delete_cue();
  // The cues after it moved down a place: the hovered index would frame the next one (or, the
  // list emptied, the next cue added) until the pointer crosses the ruler again.
  if (timeline_state.count != before) gui_timeline_ruler.hovered_id = -1;
  gui_timeline_ruler_redraw();
}

const gui_cycle_entry music_labels[] = {{"~14~~166~#05#~160~~161~", "^HELP^"}, {"~14~~166~#01#~162~~163~", "^HELP^"}};
const gui_cycle_entry xfade_labels[] = {{"#02#xfade~166~#05#~160~~161~", "^desc^"},
                                        {"#02#xfade~166~#01#~162~~163~", "^desc^"}};
// clear_row measures the first of these labels to find the row's right end, so both must take up
// the same number of cells.
const gui_cycle_entry active_labels[] = {{"active~166~#05#~160~~161~", ""}, {"active~166~#01#~162~~163~", ""}};
const gui_option type_options[] = {{"cross ", ""}, {"addsat", ""}, {" blow ", ""}, {"shift ", ""},
                                   {"block ", ""}, {"motion", ""}, {"adsblr", ""}};
const gui_button_item step_items[] = {{0, 0, "#0a#~17~", ""}, {2, 0, "#0a#~16~", ""}};

gui_w_custom w_background{0, background, nothing, nullptr, 0};
gui_w_hook w_hook{1 << GUI_MSG_UPDATE, follow};
gui_w_picbuttons w_play{4, 0, 0, &tml_buttons, 11, -1, nullptr, play_get, play_set,
                        {{0, 0, 11, 11, -1, 0, "^HELP^", -1, 0},
                         {11, 0, 11, 11, -1, 0, "^HELP^", -1, 0},
                         {22, 0, 11, 11, -1, 0, "^HELP^", -1, 0},
                         {33, 0, 11, 11, -1, 0, "^HELP^", -1, 0}}};
gui_w_cycle w_music{2, 0, music_get, music_set, music_labels};
gui_w_toggle w_loop{&timeline_state.loop_on, -1, "loop~166~#05#~160~~161~", "^HELP^", "loop~166~#01#~162~~163~", "^HELP^"};
gui_w_time w_loop_start{&timeline_state.loop_start, "-", -1, -1, 0, redraw, "", -1, 0, 0, 0, 0};
gui_w_time w_loop_end{&timeline_state.loop_end, "", -1, -1, 0, redraw, "", -1, 0, 0, 0, 0};
gui_w_time w_cursor{&timeline_cursor, " CURSOR", -1, -1, 0, redraw, "", -1, 0, 0, 0, 0};
gui_w_time w_duration{&gui_timeline_duration, " DURATION", -1, -1, 0, redraw, "", -1, 0, 0, 0, 0};
gui_w_slider w_zoom{1, "scale ", 8, 1, 16, 1000, &gui_timeline_zoom, -1, "", 0, nullptr, {}, 0, 0, 0, 0, 0, 0};
gui_w_slider w_scroll{1, "position ", 64, 1, 0, 2048, &gui_timeline_scroll, -1, "", 0, nullptr, {}, 0, 0, 0, 0, 0, 0};
gui_w_button w_save{"#09#~175~save~134~", save_click, "^desc^"};

gui_w_buttons w_step{2, step_click, step_items};
gui_w_numberfn w_item{"#02#~169~~170~item", 0, 999, item_get, item_set, -1, "^HELP^"};
gui_w_time w_edit_time{&timeline_state.edit_time, "~169~~170~PRESET", -1, -1, 0, edit_time_changed, "", -1, 0, 0, 0, 0};
gui_w_cycle w_xfade{2, 0, xfade_get, xfade_set, xfade_labels};
gui_w_time w_edit_xfade_time{&timeline_state.edit_xfade_time, "#02#~169~~170~time", 0, 59999, 1,
                             edit_xfade_time_changed, "", -1, 0, 0, 0, 0};
gui_w_choicefn w_type{7, type_get, type_set, -1, type_options};
gui_w_button w_delete{"#09#~175~delete~134~", delete_click, "^desc^"};
gui_w_cycle w_active{2, 0, active_get, active_set, active_labels};

// Rows stand from back to front: the background first, the ruler before the handles that lie over
// it, the cursor's handle last of the three. The closing row's null descriptor is also what row_of
// stops at.
const gui_layout_row layout[] = {
    {GUI_W_CUSTOM, 0, 0, &w_background},
    {GUI_W_HOOK, 0, 0, &w_hook},
    {GUI_W_PICBUTTONS, 1, 2, &w_play},
    {GUI_W_CYCLE, 8, 2, &w_music},
    {GUI_W_TOGGLE, 13, 2, &w_loop},
    {GUI_W_TIME, 21, 2, &w_loop_start},
    {GUI_W_TIME, 34, 2, &w_loop_end},
    {GUI_W_CHILD, 64, 2, &w_child},
    {GUI_W_RULER, 1, 4, &gui_timeline_ruler},
    {GUI_W_HANDLE, 1, 4, &gui_timeline_handles[1]},
    {GUI_W_HANDLE, 1, 4, &gui_timeline_handles[2]},
    {GUI_W_HANDLE, 1, 4, &gui_timeline_handles[0]},
    {GUI_W_TIME, 174, 2, &w_cursor},
    {GUI_W_TIME, 174, 14, &w_duration},
    {GUI_W_SLIDER, 7, 14, &w_zoom},
    {GUI_W_SLIDER, 25, 14, &w_scroll},
    {GUI_W_BUTTON, 128, 14, &w_save},
    {-1, 0, 0, nullptr}};

// w_active has to stay the rightmost widget, because clear_row takes the width to empty from it.
const gui_layout_row row_layout[] = {
    {GUI_W_BUTTONS, 0, 0, &w_step},      {GUI_W_NUMBERFN, 4, 0, &w_item},
    {GUI_W_TIME, 14, 0, &w_edit_time},   {GUI_W_CYCLE, 35, 0, &w_xfade},
    {GUI_W_TIME, 44, 0, &w_edit_xfade_time}, {GUI_W_CHOICEFN, 57, 0, &w_type},
    {GUI_W_BUTTON, 68, 0, &w_delete},    {GUI_W_CYCLE, 77, 0, &w_active},
    {-1, 0, 0, nullptr}};

// Closing the row blanks no cells (only windows at the screen's top left are blanked): its
// cells, from its first widget to the end of its last label, are emptied here.
const gui_layout_row& row_of(const gui_layout_row* rows, const void* descriptor) {
  while (rows[1].descriptor && rows->descriptor != descriptor) ++rows;
  // The loop looks one row ahead, so a descriptor that isn't in the table gives the last real row
  // and not the closing one.
  return *rows;
}
// With the window at column 0, row 96 and the child at 64, 2, this empties row 98 from column 64
// on, over 77 cells plus the length of the last label.
void clear_row() {
  const gui_layout_row& child = row_of(layout, &w_child);
  const gui_layout_row& last = row_of(row_layout, &w_active);
  const int32_t w = last.col + gui_text_len(active_labels[0].label);
  gui_cells_fill(gui_timeline_window.x + child.col, gui_timeline_window.y + child.row + last.row, w,
                 1, 255, 0);
}
}  // namespace

// Holds pointers to the same variables that the duration field and the two sliders write, so there
// is no second copy of the view to keep in step.
gui_ruler_desc gui_timeline_ruler{194, 8, &gui_timeline_duration, &gui_timeline_zoom, &gui_timeline_scroll,
                                  cue_count, cue_get, cue_move, cue_after_draw, cue_click, "^desc^",
                                  0, 0, 0, -1, 0, 0, 0, {}};
gui_w_handle gui_timeline_handles[3] = {
    {strip_w, handle_get<0>, handle_set<0>, cursor_draw, cursor_hit, cursor_jump, "", -1, 0, 0},
    {strip_w, handle_get<1>, handle_set<1>, loop_start_draw, loop_hit, nullptr, "", -1, 0, 0},
    {strip_w, handle_get<2>, handle_set<2>, loop_end_draw, loop_hit, nullptr, "", -1, 0, 0}};

// The view is half open: with a span of 300000 ms from 0 and w = 1552, 150000 gives pixel 776 and
// 300000 gives -1. The product needs 64 bits, since at this width it passes the 32-bit range
// beyond some 1.38 million ms. An empty span returns before the division.
int32_t gui_timeline_pixel(int32_t t, int32_t w) {
  const int64_t s = gui_ruler_start_ms(&gui_timeline_ruler), l = gui_ruler_span_ms(&gui_timeline_ruler);
  if (l <= 0 || t < s || t >= s + l) return -1;
  return static_cast<int32_t>(int64_t{w} * (t - s) / l);
}

// Sets the countdown instead of adding to it, so several calls in one update don't pile up.
void gui_timeline_ruler_redraw() { gui_timeline_ruler.countdown = redraw_count; }

void gui_timeline_build() {
  // These resets agree with the hidden child row below, so the first follow finds no change to act
  // on.
  timeline_state.selected = -1;
  timeline_row_shown = 0;
  row_visible = 0;
  timeline_ruler_dirty = 0;
  gui_art_load("tml.tga", &tml);
  gui_art_load("tml_cur.tga", &tml_cur);
  gui_art_load("tml_buttons.tga", &tml_buttons);
  // Releasing first lets the build run again over windows left from an earlier one.
  gui_window_release(&gui_timeline_window);
  gui_window_release(&gui_timeline_row_window);
  gui_window_create(&gui_timeline_window, "TIMELINE", 0, 96, 196, 16);
  gui_window_create(&gui_timeline_row_window, "TIMELINE PRESET", 0, 0, 64, 1);
  gui_window_add_layout(&gui_timeline_window, layout);
  gui_window_add_layout(&gui_timeline_row_window, row_layout);
  // The row window isn't enlisted: it is reached through w_child, whose place in the layout
  // decides where the row appears.
  gui_window_enlist(&gui_timeline_window);
  gui_window_create_widgets(&gui_timeline_window);
  gui_window_create_widgets(&gui_timeline_row_window);
  gui_widget_hide(&gui_timeline_window, &w_child);
  gui_window_draw(&gui_timeline_window);
  gui_timeline_zoom = 16;
  gui_timeline_duration = 300000;
  timeline_state.loop_end = 60000;
}

void gui_timeline_release() {
  // Widgets go before the windows they belong to, and the pictures last, because descriptors still
  // point at them until then.
  gui_window_destroy_widgets(&gui_timeline_window);
  gui_window_destroy_widgets(&gui_timeline_row_window);
  gui_window_release(&gui_timeline_window);
  gui_window_release(&gui_timeline_row_window);
  gui_timeline_window.open = gui_timeline_row_window.open = 0;
  row_visible = 0;
  for (image* pic : {&tml, &tml_cur, &tml_buttons}) img_free(pic);
}
