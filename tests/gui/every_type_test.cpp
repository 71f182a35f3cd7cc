// One 1280 x 720 window holding a widget of every type, driven by a scripted list of events.
// After each event and its frames the screen is saved as a TGA file; the files are checked and
// read back with ImageMagick, and each is compared with the one before: pixels change only
// inside the rectangle of the widget the event was aimed at. A row of the table is a type, its
// descriptor, its cells and the events aimed at it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/input.h"
#include "gfx/tga_writer.h"
#include "gui/gui_prims.h"
#include "gui/gui_widgets_pic.h"
#include "tests/gui/widget_window.h"
#include "tests/test_support.h"

namespace {

// Values the descriptors bind; reset before every run.
struct bound_values {
  int32_t slider, sliderfn, pair_a, pair_b, pair_flag, number, numberfn, numberfmt;
  int32_t npair_a, npair_b, npair_flag, cycle, cycle2, knob, knobfn, pad_x, pad_y, padfn_x, padfn_y;
  int32_t scope, red, green, blue;
  float real;
  uint8_t toggle;
  int32_t text_clicks, custom_clicks;
  int32_t radio, choicefn, time, ruler_duration, ruler_zoom, ruler_position, picbutton_on, handle;
  uint8_t choice, choicelbl, choiceref, genswitch, genswitch2;
  char entry[32];
} bv;

int32_t get_sliderfn() { return bv.sliderfn; }
void set_sliderfn(int32_t v) { bv.sliderfn = v; }
int32_t get_numberfn() { return bv.numberfn; }
void set_numberfn(int32_t v) { bv.numberfn = v; }
int32_t get_cycle() { return bv.cycle; }
void set_cycle(int32_t v) { bv.cycle = v; }
int32_t get_cycle2() { return bv.cycle2; }
void set_cycle2(int32_t v) { bv.cycle2 = v; }
int32_t get_knobfn() { return bv.knobfn; }
void set_knobfn(int32_t v) { bv.knobfn = v; }
void get_padfn(gui_w_xypadfn* d) {
  d->x = bv.padfn_x;
  d->y = bv.padfn_y;
}
void set_padfn(gui_w_xypadfn* d) {
  bv.padfn_x = d->x;
  bv.padfn_y = d->y;
}
void nothing() {}
void nothing_int(int32_t) {}
const char* text_of(uintptr_t, uint8_t*) { return bv.text_clicks ? "clicked" : "waiting"; }
void text_click(uintptr_t) { ++bv.text_clicks; }
// The custom widget paints an 8 x 8 block at its cell, white once clicked.
void custom_pixels(int32_t x, int32_t y, gui_w_custom*) {
  for (int32_t j = 0; j < 8; ++j)
    for (int32_t i = 0; i < 8; ++i)
      gui_surface.pixels[(y + j) * gui_row_pixels() + x + i] = bv.custom_clicks ? 0xFFFFFF : 0x203040;
}
void custom_input(int32_t, int32_t, gui_w_custom* d) {
  if (!gui_input.left_pressed || !gui_mouse_in(0, 0, 7, 7)) return;
  ++bv.custom_clicks;
  d->pixel_countdown = redraw_count;
}
uint8_t picture_pixels[16 * 8];
image picture_image{1, 16, 8, picture_pixels, nullptr, nullptr, 0};
void picture_input(gui_w_picture* d) {
  if (!gui_input.left_pressed || !gui_mouse_in(0, 0, 15, 7)) return;
  for (uint8_t& p : picture_pixels) p = static_cast<uint8_t>(p + 90);
  d->countdown = redraw_count;
}

const gui_cycle_entry cycle_entries[] = {{"one", ""}, {"two", ""}, {"three", ""}};
const gui_cycle_entry cycle2_entries[] = {{"alpha", ""}, {"beta", ""}};

const gui_radio_item radio_items[] = {{0, 0, "one", ""}, {0, 1, "two", ""}};
const gui_option options[] = {{"aaa", ""}, {"bbb", ""}, {"ccc", ""}};
const char* option_of(int32_t i) { return options[i].label; }
const char* ref_first = "p";
const char* ref_second = "q";
const gui_button_item button_items[] = {{0, 0, "go", ""}, {3, 0, "stop", ""}};
// The buttons' procedure prints under them, inside the widget's rectangle.
void button_hit(int32_t i) { gui_print(0, 1, "hit %d", i); }
const gui_menubar_item file_items[] = {{"Open", ""}, {"-", ""}, {"Quit", ""}, {nullptr, nullptr}};
gui_menubar_menu file_menu{"File", nullptr, -1, file_items};
gui_menubar_menu* const menus[] = {&file_menu, nullptr};

// The ruler's one cue, 30 s in: at x 131 of the 40-cell strip at zoom 16.
image cue_picture{};
int32_t cue_count() { return 1; }
void cue_get(int32_t, gui_ruler_cue* c) { *c = {1, 30000, &cue_picture}; }
void cue_move(int32_t, int32_t) {}

// The grid's 4 x 2 cells of 16 px, red while hovered.
int32_t cell_exists(int32_t) { return 1; }
void cell_draw(int32_t i, int32_t, int32_t x, int32_t y, int32_t hovered) {
  const uint8_t c[3] = {uint8_t(hovered ? 255 : 40), 40, uint8_t(i * 30)};
  gui_fill_rect(x, y, 15, 15, c);
}
int32_t cell_hit(int32_t, int32_t x, int32_t y) { return gui_mouse_in(x, y, x + 15, y + 15); }

// The handle: a yellow 2 x 8 mark on a strip of 200 px.
int32_t handle_get(int32_t) { return bv.handle; }
void handle_set(int32_t p, int32_t) { bv.handle = p; }
void handle_draw(int32_t x, int32_t y) {
  const uint8_t c[3] = {255, 255, 0};
  gui_fill_rect(x, y, 2, 8, c);
}
int32_t handle_hit(int32_t p, int32_t) { return gui_mouse_in(p - 2, 0, p + 2, 7); }

// A 32-bit picture whose pixel is its y x 256 + x, so each look and place differs.
void coded(image* p, int32_t w, int32_t h) {
  img_alloc32(p, w, h);
  auto* px = reinterpret_cast<uint32_t*>(p->pixels);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) px[y * w + x] = uint32_t(y * 256 + x);
}
// The pictures the rig's descriptors point to, made before them and freed after them.
struct pictures {
  image tabs{}, buttons{};
  pictures() {
    coded(&tabs, 40, 16);     // rows 0..7 the selected look, 8..15 the other
    coded(&buttons, 16, 32);  // four looks 8 rows apart
    coded(&cue_picture, 8, 8);
  }
  ~pictures() {
    img_free(&tabs);
    img_free(&buttons);
    img_free(&cue_picture);
  }
  pictures(const pictures&) = delete;
  pictures& operator=(const pictures&) = delete;
};

// Every descriptor of the window, built afresh for each run.
struct rig {
  pictures pics;
  gui_w_slider slider{0, "sl", 1, 4, 0, 127, &bv.slider, -1, "", 0, nullptr, {}, 0, 0, 0, 0, 0, 0};
  gui_w_sliderfn sliderfn{1, "sf", 8, 1, 0, 255, get_sliderfn, set_sliderfn, -1, "", 0, nullptr, {}};
  gui_w_slider pair_a{0, "#02#r", 1, 4, 0, 127, &bv.pair_a, -1, "", 0, nullptr, {}, 0, 0, 0, 0, 0, 0};
  gui_w_slider pair_b{0, "#02#l", 1, 4, 0, 127, &bv.pair_b, -1, "", 0, nullptr, {}, 0, 0, 0, 0, 0, 0};
  gui_w_sliderpair pair{&pair_a, &pair_b, &bv.pair_flag, -1};
  gui_w_number number{"num", 0, 255, &bv.number, -1, "", -1};
  gui_w_numberfn numberfn{"nfn", 0, 255, get_numberfn, set_numberfn, -1, ""};
  gui_w_numberfmt numberfmt{"%04d", 0, 9999, 4, &bv.numberfmt, -1, "", -1};
  gui_w_number npair_a{"na", 0, 255, &bv.npair_a, -1, "", -1};
  gui_w_number npair_b{"nb", 0, 255, &bv.npair_b, -1, "", -1};
  gui_w_numberpair npair{&npair_a, &npair_b, &bv.npair_flag, -1};
  gui_w_float real{"f", -100.0f, 100.0f, 0.01f, &bv.real, -1.0f, "", 0, 0};
  gui_w_button button{"press", nothing, ""};
  gui_w_cycle cycle{3, -1, get_cycle, set_cycle, cycle_entries};
  gui_w_cycle cycle2{2, -1, get_cycle2, set_cycle2, cycle2_entries};
  gui_w_cyclepair cyclepair{&cycle, &cycle2, 0};
  gui_w_cycle cycle_alone{3, -1, get_cycle2, set_cycle2, cycle_entries};
  gui_w_label label{"a label"};
  gui_w_textfn textfn{{}, text_of, 0, text_click, "", 0};
  gui_w_custom custom{0, custom_pixels, nullptr, custom_input, 0};
  gui_w_picture picture{&picture_image, "", picture_input, nullptr, 0};
  gui_w_hook hook{7, nothing_int};
  gui_w_toggle toggle{&bv.toggle, -1, "off", "", "on!", ""};
  gui_w_keys keys{nothing, 0};
  gui_w_menu menu{nullptr, nullptr, 0, 0, menus};
  gui_w_label child_label{"child"};
  gui_window child_window{};
  gui_w_child child{&child_window};
  gui_w_knob knob{"", 0, 255, &bv.knob, -1, "", 0, {}};
  gui_w_knobfn knobfn{"", 0, 255, get_knobfn, set_knobfn, -1, "", 0, {}};
  gui_w_xypad pad{33, 25, 0, 639, 0, 479, 320, 240, &bv.pad_x, &bv.pad_y, -1, -1, "", nullptr, 0, {}};
  gui_w_xypadfn padfn{24, 16, 0, 100, 0, 100, 50, 50, get_padfn, set_padfn, "", nullptr, 0, {}, 0, 0, -1, -1};
  gui_w_scope scope{4, 2, &bv.scope, &bv.scope, 4, "", {}};
  gui_w_palette palette{&bv.red, &bv.green, &bv.blue, -1, "", 0, {}, 0, 0};
  uint8_t none_descriptor[4]{};
  gui_w_radio radio{0, 2, -1, [] { return bv.radio; }, [](int32_t i) { bv.radio = i; }, 0x14, 0x20, radio_items};
  gui_w_choice choice{3, &bv.choice, -1, options};
  gui_w_choicefn choicefn{3, [] { return bv.choicefn; }, [](int32_t v) { bv.choicefn = v; }, -1, options};
  gui_w_choicelbl choicelbl{3, &bv.choicelbl, -1, option_of, nullptr, nullptr};
  gui_w_choiceref choiceref{2, &bv.choiceref, -1, {&ref_first, &ref_second}};
  gui_w_genswitch genswitch{1, 2, &bv.genswitch, "", 0, 0, -1, -1};
  gui_w_genswitch2 genswitch2{"ab", "cd", 3, 5, &bv.genswitch2, "", 0, 0, -1, -1};
  gui_w_entry entry{"e:", bv.entry, 13, 30, 0, nullptr, "", nullptr, 0, 0};
  gui_w_time time{&bv.time, "", -1, -1, 0, nullptr, "", -1, 0, 0, 0, 0};
  gui_ruler_desc ruler{40, 8, &bv.ruler_duration, &bv.ruler_zoom, &bv.ruler_position, cue_count, cue_get, cue_move,
                       nullptr, nullptr, "", 0, 0, 0, -1, 0, 0, 0, {}};
  gui_w_buttons buttons{2, button_hit, button_items};
  gui_w_tabs tabs{2, 0, 0, &pics.tabs, 8, 0, nullptr, -1, {{0, 0, 19, 7, ""}, {20, 0, 39, 7, ""}}};
  gui_w_picbuttons picbuttons{2, 0, 0, &pics.buttons, 8, -1, &bv.picbutton_on, nullptr, nullptr,
                              {{0, 0, 8, 8, -1, 0, "", 0, 0}, {8, 0, 8, 8, -1, 0, "", 0, 0}}};
  gui_w_icongrid icongrid{4, 2, 0, 0, cell_exists, 16, 16, cell_draw, nullptr, cell_hit, "", 0, 0, 0};
  gui_w_handle handle{200, handle_get, handle_set, handle_draw, handle_hit, nullptr, "", 0, 0, 0};
};

struct event {
  int32_t kind;  // 0 pointer, 1 key, 4 typed character
  int32_t x, y;  // relative to the widget's cell
  int32_t held, pressed, wheel, right;
  uint8_t character = 0, key_code = 0;
  uint8_t left_ctrl = 0;  // the key drain's left Ctrl, read by the wheel steps
};

// A type placed at a cell, the rectangle it may change (cells, from its own cell: dx, dy, w,
// h), and the events aimed at it, each expected to change the screen or not.
struct type_row {
  const char* name;
  int32_t type;
  void* (*descriptor)(rig&);
  int32_t col, row;
  int32_t dx, dy, w, h;
  std::vector<std::pair<event, bool>> events;
};

event press(int32_t x, int32_t y) { return {0, x, y, 1, 1, 0, 0}; }
event release(int32_t x, int32_t y) { return {0, x, y, 0, 0, 0, 0}; }
event notch(int32_t x, int32_t y, int32_t n) { return {0, x, y, 0, 0, n, 0}; }
event right(int32_t x, int32_t y) { return {0, x, y, 0, 0, 0, 1}; }
event key() { return {1, 0, 0, 0, 0, 0, 0}; }
event drag(int32_t x, int32_t y) { return {0, x, y, 1, 0, 0, 0}; }
event typed(uint8_t ch, uint8_t code) { return {4, 0, 0, 0, 0, 0, 0, ch, code}; }

std::vector<type_row> rows() {
  return {
      {"slider", GUI_W_SLIDER, [](rig& r) -> void* { return &r.slider; }, 2, 2, 0, 0, 2, 5,
       {{press(4, 2), true}, {release(4, 2), false}, {notch(4, 20, -3), true}}},
      {"sliderfn", GUI_W_SLIDERFN, [](rig& r) -> void* { return &r.sliderfn; }, 10, 2, -2, 0, 10, 1,
       {{notch(20, 4, 5), true}, {press(40, 4), true}, {release(40, 4), false}}},
      {"sliderpair", GUI_W_SLIDERPAIR, [](rig& r) -> void* { return &r.pair; }, 22, 2, 0, 0, 1, 5,
       {{press(2, 34), true}, {release(2, 34), false}, {press(2, 34), true}, {release(2, 34), false}}},
      {"number", GUI_W_NUMBER, [](rig& r) -> void* { return &r.number; }, 30, 2, 0, 0, 6, 1,
       {{notch(4, 4, 7), true}, {press(4, 6), false}, {{0, 4, -4, 1, 0, 0, 0}, true}, {release(4, -4), false}}},
      {"numberfn", GUI_W_NUMBERFN, [](rig& r) -> void* { return &r.numberfn; }, 40, 2, 0, 0, 6, 1,
       {{notch(4, 4, 2), true}}},
      {"numberfmt", GUI_W_NUMBERFMT, [](rig& r) -> void* { return &r.numberfmt; }, 50, 2, 0, 0, 8, 1,
       {{notch(4, 4, 12), true}}},
      {"numberpair", GUI_W_NUMBERPAIR, [](rig& r) -> void* { return &r.npair; }, 60, 2, 0, 0, 6, 1,
       {{notch(4, 4, 1), true}, {press(28, 4), true}, {release(28, 4), false}}},
      {"float", GUI_W_FLOAT, [](rig& r) -> void* { return &r.real; }, 70, 2, 0, 0, 10, 1,
       {{notch(4, 4, 3), true}, {notch(36, 4, -2), true}}},
      {"button", GUI_W_BUTTON, [](rig& r) -> void* { return &r.button; }, 82, 2, 0, 0, 5, 1,
       {{press(4, 4), false}, {release(4, 4), false}}},
      {"cycle", GUI_W_CYCLE, [](rig& r) -> void* { return &r.cycle_alone; }, 90, 2, 0, 0, 5, 1,
       {{press(4, 4), true}, {release(4, 4), false}}},
      {"cyclepair", GUI_W_CYCLEPAIR, [](rig& r) -> void* { return &r.cyclepair; }, 100, 2, 0, 0, 6, 1,
       {{press(4, 4), true}, {release(4, 4), false}}},
      {"label", GUI_W_LABEL, [](rig& r) -> void* { return &r.label; }, 110, 2, 0, 0, 7, 1,
       {{press(4, 4), false}, {release(4, 4), false}}},
      {"textfn", GUI_W_TEXTFN, [](rig& r) -> void* { return &r.textfn; }, 120, 2, 0, 0, 7, 1,
       {{press(4, 4), true}, {release(4, 4), false}}},
      {"toggle", GUI_W_TOGGLE, [](rig& r) -> void* { return &r.toggle; }, 130, 2, 0, 0, 3, 1,
       {{press(4, 4), true}, {release(4, 4), false}}},
      {"custom", GUI_W_CUSTOM, [](rig& r) -> void* { return &r.custom; }, 2, 10, 0, 0, 1, 1,
       {{press(4, 4), true}, {release(4, 4), false}}},
      {"picture", GUI_W_PICTURE, [](rig& r) -> void* { return &r.picture; }, 10, 10, 0, 0, 2, 1,
       {{press(4, 4), true}, {release(4, 4), false}}},
      {"hook", GUI_W_HOOK, [](rig& r) -> void* { return &r.hook; }, 20, 10, 0, 0, 1, 1,
       {{press(4, 4), false}, {release(4, 4), false}}},
      {"keys", GUI_W_KEYS, [](rig& r) -> void* { return &r.keys; }, 24, 10, 0, 0, 1, 1, {{key(), false}}},
      {"none", GUI_W_NONE, [](rig& r) -> void* { return &r.none_descriptor; }, 32, 10, 0, 0, 1, 1,
       {{press(4, 4), false}, {release(4, 4), false}}},
      {"knob", GUI_W_KNOB, [](rig& r) -> void* { return &r.knob; }, 2, 20, 0, 0, 3, 3,
       {{notch(11, 11, 5), true}, {press(11, 1), true}, {release(11, 1), false}}},
      {"knobfn", GUI_W_KNOBFN, [](rig& r) -> void* { return &r.knobfn; }, 8, 20, 0, 0, 3, 3,
       {{notch(11, 11, 1), false}, {notch(11, 11, -20), true}}},
      {"xypad", GUI_W_XYPAD, [](rig& r) -> void* { return &r.pad; }, 14, 20, 0, 0, 5, 4,
       {{press(10, 10), true}, {{0, 20, 5, 1, 0, 0, 0}, true}, {release(20, 5), false}, {right(3, 3), true}}},
      {"xypadfn", GUI_W_XYPADFN, [](rig& r) -> void* { return &r.padfn; }, 22, 20, 0, 0, 3, 2,
       {{press(23, 15), true}, {release(23, 15), false}}},
      {"scope", GUI_W_SCOPE, [](rig& r) -> void* { return &r.scope; }, 30, 20, 0, 0, 4, 2,
       {{press(3, 2), true}, {release(3, 40), true}}},
      {"palette", GUI_W_PALETTE, [](rig& r) -> void* { return &r.palette; }, 40, 20, 0, 0, 5, 5,
       {{notch(10, 10, 2), true}, {press(20, 12), true}, {release(20, 12), false}, {press(30, 36), true},
        {release(30, 36), false}}},
      {"child", GUI_W_CHILD, [](rig& r) -> void* { return &r.child; }, 60, 30, 0, 0, 5, 1,
       {{press(4, 4), false}, {release(4, 4), false}}},
      // The press selects "two": the check glyph's blank leaves "one", both rows repaint.
      {"radio", GUI_W_RADIO, [](rig& r) -> void* { return &r.radio; }, 2, 40, 0, 0, 4, 2,
       {{press(4, 12), true}, {release(4, 12), false}, {press(40, 4), false}}},
      {"choice", GUI_W_CHOICE, [](rig& r) -> void* { return &r.choice; }, 10, 40, 0, 0, 7, 1,
       {{press(45, 4), true}, {release(45, 4), false}, {press(4, 4), true}}},
      {"choicefn", GUI_W_CHOICEFN, [](rig& r) -> void* { return &r.choicefn; }, 20, 40, 0, 0, 7, 1,
       {{notch(20, 4, 1), true}, {notch(20, 4, 3), false}, {notch(4, 4, 1), false}}},
      {"choicelbl", GUI_W_CHOICELBL, [](rig& r) -> void* { return &r.choicelbl; }, 30, 40, 0, 0, 7, 1,
       {{press(4, 4), true}, {release(4, 4), false}}},
      {"choiceref", GUI_W_CHOICEREF, [](rig& r) -> void* { return &r.choiceref; }, 40, 40, 0, 0, 5, 1,
       {{press(30, 4), true}, {release(30, 4), false}}},
      {"genswitch", GUI_W_GENSWITCH, [](rig& r) -> void* { return &r.genswitch; }, 50, 40, 0, 0, 6, 1,
       {{press(4, 4), true}, {release(4, 4), false}, {press(36, 4), true}}},
      {"genswitch2", GUI_W_GENSWITCH2, [](rig& r) -> void* { return &r.genswitch2; }, 60, 40, 0, 0, 5, 1,
       {{press(28, 4), true}, {release(28, 4), false}, {press(4, 4), true}}},
      // The press takes the keyboard (the cursor shows), a character appends, '%' is refused,
      // Escape puts the old text back and lets go: a later character reaches nothing.
      {"entry", GUI_W_ENTRY, [](rig& r) -> void* { return &r.entry; }, 70, 40, 0, 0, 17, 1,
       {{press(4, 4), true}, {typed('x', 0x2D), true}, {typed('%', 0x06), false}, {typed(27, 0x01), true},
        {typed('y', 0x15), false}}},
      {"time", GUI_W_TIME, [](rig& r) -> void* { return &r.time; }, 90, 40, 0, 0, 12, 1,
       {{notch(80, 4, 1), true}, {{0, 80, 4, 0, 0, 1, 0, 0, 0, 1}, true}, {notch(20, 4, -1), false}}},
      // The drop-down opens under the title, rows 1..5: the menu owns that box too.
      {"menu", GUI_W_MENU, [](rig& r) -> void* { return &r.menu; }, 130, 40, 0, 0, 6, 6,
       {{press(4, 4), true}, {release(4, 4), false}, {press(4, 20), true}, {release(4, 20), false},
        {press(4, 28), false}, {press(4, 4), true}, {release(4, 4), false}}},
      // Hovering its cue outlines it; leaving removes the outline.
      {"ruler", GUI_W_RULER, [](rig& r) -> void* { return &r.ruler; }, 2, 50, 0, 0, 40, 8,
       {{release(133, 20), true}, {release(300, 4), true}}},
      // The procedure prints "hit 1" on the row under the buttons.
      {"buttons", GUI_W_BUTTONS, [](rig& r) -> void* { return &r.buttons; }, 50, 50, 0, 0, 7, 2,
       {{press(28, 4), true}, {release(28, 4), false}}},
      {"tabs", GUI_W_TABS, [](rig& r) -> void* { return &r.tabs; }, 60, 50, 0, 0, 5, 1,
       {{press(25, 3), true}, {release(25, 3), false}, {press(30, 3), false}}},
      // Leaving the buttons (a move under them) drops the hovered look.
      {"picbuttons", GUI_W_PICBUTTONS, [](rig& r) -> void* { return &r.picbuttons; }, 70, 50, 0, 0, 2, 1,
       {{press(10, 3), true}, {release(4, 12), true}}},
      {"icongrid", GUI_W_ICONGRID, [](rig& r) -> void* { return &r.icongrid; }, 80, 50, 0, 0, 8, 4,
       {{release(20, 4), true}, {release(4, 40), true}}},
      // Held and dragged 50 px right the handle's mark is drawn at 60 (the old one stays).
      {"handle", GUI_W_HANDLE, [](rig& r) -> void* { return &r.handle; }, 2, 62, 0, 0, 26, 1,
       {{press(10, 4), false}, {drag(60, 4), true}, {release(60, 4), false}}},
  };
}

class EveryType : public WidgetWindow {
 protected:
  static constexpr int32_t W = 1280, H = 720;
  testsup::ScratchDir scratch;
  int dumps = 0;

  void SetUp() override {
    WidgetWindow::SetUp();
    bring_up(W, H);
    gui_end_edit = 0;
    bv = bound_values{};
    bv.slider = 20;
    bv.pair_a = 100;
    bv.pair_b = 10;
    bv.npair_b = 77;
    bv.real = 1.5f;
    bv.red = 255;
    bv.green = 255;
    bv.knobfn = 255;
    bv.genswitch = 1;  // gn1, on
    std::snprintf(bv.entry, sizeof bv.entry, "text");
    bv.time = 950;
    bv.ruler_duration = 300000;
    bv.ruler_zoom = 16;
    bv.handle = 10;
    for (int i = 0; i < 16 * 8; ++i) picture_pixels[i] = static_cast<uint8_t>(i * 2);
  }
  void TearDown() override {
    gui_end_edit = 0;  // an entry left editing by a failed run
    WidgetWindow::TearDown();
  }
  // Saves the screen as the next TGA file; read_back checks the files with identify and reads
  // their pixels back.
  std::vector<std::string> files;
  void dump() {
    const std::string name = scratch.path() + "/dump" + std::to_string(files.size()) + ".tga";
    EXPECT_EQ(tga_save(name.c_str(), reinterpret_cast<const uint8_t*>(surface.data()), W, H, 2, false), 0);
    files.push_back(name);
  }
  // Files [first, first + n): one identify and one convert for them all (a process each per
  // file took most of the test's time). RGB, rows in file order, which for this writer is
  // bottom-up; the pictures one after another.
  std::string read_back(size_t first, size_t n) {
    std::string names;
    for (size_t i = first; i < first + n; ++i) names += " " + files[i];
    int st = 0;
    std::string want;
    for (size_t i = 0; i < n; ++i) want += "TGA 1280 720 BottomLeft\n";
    EXPECT_EQ(testsup::run_command("identify -format '%m %w %h %[orientation]\\n'" + names, &st), want);
    EXPECT_EQ(st, 0);
    std::string rgb = testsup::run_command("convert" + names + " -depth 8 rgb:-", &st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(rgb.size(), size_t(W) * H * 3 * n);
    return rgb;
  }
};

TEST_F(EveryType, EachEventChangesOnlyItsWidget) {
  rig r;
  const std::vector<type_row> table = rows();
  gui_window_create(&win, "all", 0, 0, W / 8, H / 8);
  const shown_window shown{&win};  // destroys the widgets before the rig goes
  gui_window_create(&r.child_window, "child", 0, 0, 5, 1);
  gui_window_add(&r.child_window, 0, 0, &r.child_label, GUI_W_LABEL);
  std::vector<bool> placed(GUI_W_TYPE_COUNT, false);
  for (const type_row& t : table) {
    ASSERT_TRUE(gui_widget_types[t.type].handler) << t.name;
    gui_window_add(&win, t.col, t.row, t.descriptor(r), t.type);
    placed[t.type] = true;
  }
  // Every type has its row.
  for (int32_t type = 0; type < GUI_W_TYPE_COUNT; ++type) EXPECT_TRUE(placed[type]) << gui_widget_types[type].name;
  gui_window_enlist(&win);
  gui_window_create_widgets(&win);
  gui_window_draw(&win);
  frames(40);  // the scope has scrolled its whole width: a still picture
  dump();
  // What each event's picture is checked for, once the pictures are read back.
  struct check {
    const char* name;
    int32_t step, ex, ey;
    int32_t x0, y0, x1, y1;
    bool changes;
  };
  std::vector<check> checks;
  for (const type_row& t : table) {
    int32_t step = 0;
    for (const auto& [e, changes] : t.events) {
      ++step;
      gui_input = gui_input_t{};
      gui_input.kind = e.kind;
      gui_input.x = 8 * t.col + e.x;
      gui_input.y = 8 * t.row + e.y;
      gui_input.left_held = e.held;
      gui_input.left_pressed = e.pressed;
      gui_input.wheel = e.wheel;
      gui_input.right_held = e.right;
      gui_input.character = e.character;
      gui_input.key_code = e.key_code;
      app_input.left_ctrl = e.left_ctrl;
      gui_dispatch_input();
      app_input.left_ctrl = 0;
      frames(40);
      dump();
      const int32_t x0 = 8 * (t.col + t.dx), y0 = 8 * (t.row + t.dy);
      checks.push_back({t.name, step, e.x, e.y, x0, y0, x0 + 8 * t.w, y0 + 8 * t.h, changes});
    }
  }
  // Each picture against the one before: the files are read back a batch at a time.
  const size_t frame_bytes = size_t(W) * H * 3, batch = 12;
  std::string before;
  for (size_t first = 0; first < files.size(); first += batch) {
    const size_t n = std::min(batch, files.size() - first);
    const std::string rgb = read_back(first, n);
    ASSERT_EQ(rgb.size(), frame_bytes * n);
    for (size_t k = 0; k < n; ++k) {
      const char* after = rgb.data() + k * frame_bytes;
      if (first + k > 0) {
        const check& c = checks[first + k - 1];
        int changed = 0, outside = 0;
        for (int32_t y = 0; y < H; ++y) {
          // A row the event left alone is skipped whole (the loop below is unoptimised).
          const size_t row = size_t(H - 1 - y) * W * 3;
          if (std::memcmp(after + row, before.data() + row, size_t(W) * 3) == 0) continue;
          for (int32_t x = 0; x < W; ++x) {
            const size_t i = (size_t(H - 1 - y) * W + x) * 3;
            if (after[i] == before[i] && after[i + 1] == before[i + 1] && after[i + 2] == before[i + 2]) continue;
            ++changed;
            if (x < c.x0 || x >= c.x1 || y < c.y0 || y >= c.y1) {
              if (++outside < 4) ADD_FAILURE() << c.name << ": pixel " << x << "," << y << " changed";
            }
          }
        }
        EXPECT_EQ(outside, 0) << c.name;
        EXPECT_EQ(changed > 0, c.changes)
            << c.name << " event " << c.step << " at " << c.ex << "," << c.ey << " changed " << changed;
      }
      before.assign(after, frame_bytes);
    }
  }
  EXPECT_FALSE(gui_capture.held);
  gui_window_release(&r.child_window);
}

}  // namespace
