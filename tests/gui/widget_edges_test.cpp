// The edges of every widget that takes the pointer. A widget's zones are typed here from the
// widget rules (pixels relative to its cell, bounds inclusive). A press or a wheel notch one
// pixel outside the widget changes nothing, takes no capture and reaches the widget listed
// after it in its window; the same action on each corner pixel of a zone is taken.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/input.h"
#include "gui/gui_pickers.h"
#include "gui/gui_widgets_pic.h"
#include "tests/gui/widget_window.h"

namespace {

// Values the descriptors bind, and counts of the calls they make; reset for every probe.
struct bound_values {
  int32_t slider, sliderfn, sliderfn_v, pair_a, pair_b, pair_flag;
  int32_t number, numberfn, numberfmt, npair_a, npair_b, npair_flag;
  float real;
  int32_t time;
  int32_t knob, knobfn, pad_x, pad_y, padfn_x, padfn_y, scope, scope_offset, red, green, blue;
  uint8_t choice, choicelbl, choiceref, genswitch, genswitch2, toggle;
  int32_t choicefn, radio_sets, radio_last, cycle, cycle_sets, cycle2, picbutton_on;
  int32_t button_clicks, buttons_clicks, tab_clicks, text_clicks;
};
bound_values bv;

constexpr uint8_t kPress = 1, kWheel = 2;  // the actions a zone takes

int32_t get_sliderfn() { return bv.sliderfn; }
void set_sliderfn(int32_t v) { bv.sliderfn = v; }
int32_t get_sliderfn_v() { return bv.sliderfn_v; }
void set_sliderfn_v(int32_t v) { bv.sliderfn_v = v; }
int32_t get_numberfn() { return bv.numberfn; }
void set_numberfn(int32_t v) { bv.numberfn = v; }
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
int32_t get_choicefn() { return bv.choicefn; }
void set_choicefn(int32_t v) { bv.choicefn = v; }
int32_t get_radio() { return 0; }
void set_radio(int32_t i) {
  ++bv.radio_sets;
  bv.radio_last = i;
}
int32_t get_cycle() { return bv.cycle; }
void set_cycle(int32_t v) {
  bv.cycle = v;
  ++bv.cycle_sets;
}
int32_t get_cycle2() { return bv.cycle2; }
void set_cycle2(int32_t v) {
  bv.cycle2 = v;
  ++bv.cycle_sets;
}
void button_click() { ++bv.button_clicks; }
void buttons_click(int32_t i) { bv.buttons_clicks += 1 + 10 * i; }
void tab_click(int32_t) { ++bv.tab_clicks; }
const char* text_of(uintptr_t, uint8_t*) { return "waiting"; }  // 7 cells
void text_click(uintptr_t) { ++bv.text_clicks; }

const gui_option options[] = {{"aaa", ""}, {"bbb", ""}, {"ccc", ""}};  // 3 cells each
const char* option_of(int32_t i) { return options[i].label; }
const char* ref_first = "pqr";
const char* ref_second = "stu";
const gui_radio_item radio_items[] = {{0, 0, "one", ""}, {0, 1, "two", ""}};
const gui_cycle_entry cycle_entries[] = {{"one", ""}, {"two", ""}, {"six", ""}};
const gui_cycle_entry pair_entries[] = {{"alpha1", ""}, {"alpha2", ""}};  // 6 cells
const gui_cycle_entry pair2_entries[] = {{"betaa1", ""}, {"betaa2", ""}};
const gui_button_item button_items[] = {{0, 0, "go", ""}, {3, 0, "stop", ""}};

// The neighbour: listed after the widget under test, it counts every press and notch that
// reaches it anywhere in the window.
struct neighbour_counts {
  int32_t presses, notches;
} nb;
void neighbour_input(int32_t, int32_t, gui_w_custom*) {
  if (gui_input.left_pressed) ++nb.presses;
  if (gui_input.wheel) ++nb.notches;
}

// Every descriptor under test, built afresh for each probe.
struct rig {
  image tabs_picture{}, buttons_picture{};
  rig() {
    img_alloc32(&tabs_picture, 40, 16);
    img_alloc32(&buttons_picture, 16, 32);
  }
  ~rig() {
    img_free(&tabs_picture);
    img_free(&buttons_picture);
  }
  rig(const rig&) = delete;
  rig& operator=(const rig&) = delete;

  gui_w_slider slider_v{0, "sv", 1, 4, 0, 127, &bv.slider, -1, "", 0, nullptr, {}, 0, 0, 0, 0, 0, 0};
  gui_w_slider slider_h{1, "sh", 8, 1, 0, 255, &bv.slider, -1, "", 0, nullptr, {}, 0, 0, 0, 0, 0, 0};
  gui_w_slider slider_none{3, "", 1, 4, 0, 127, &bv.slider, -1, "", 0, nullptr, {}, 0, 0, 0, 0, 0, 0};
  gui_w_sliderfn sliderfn_h{1, "sf", 8, 1, 0, 255, get_sliderfn, set_sliderfn, -1, "", 0, nullptr, {}};
  gui_w_sliderfn sliderfn_v{0, "sg", 1, 4, 0, 127, get_sliderfn_v, set_sliderfn_v, -1, "", 0, nullptr, {}};
  gui_w_slider pair_a{0, "#02#r", 1, 4, 0, 127, &bv.pair_a, -1, "", 0, nullptr, {}, 0, 0, 0, 0, 0, 0};
  gui_w_slider pair_b{0, "#02#l", 1, 4, 0, 127, &bv.pair_b, -1, "", 0, nullptr, {}, 0, 0, 0, 0, 0, 0};
  gui_w_sliderpair pair{&pair_a, &pair_b, &bv.pair_flag, -1};
  gui_w_knob knob{"", 0, 255, &bv.knob, -1, "", 0, {}};
  gui_w_knobfn knobfn{"", 0, 255, get_knobfn, set_knobfn, -1, "", 0, {}};
  gui_w_xypad pad{33, 25, 0, 639, 0, 479, 320, 240, &bv.pad_x, &bv.pad_y, -1, -1, "", nullptr, 0, {}};
  gui_w_xypadfn padfn{24, 16, 0, 100, 0, 100, 50, 50, get_padfn, set_padfn, "", nullptr, 0, {}, 0, 0, -1, -1};
  gui_w_scope scope{4, 2, &bv.scope, &bv.scope_offset, 4, "", {}};
  gui_w_palette palette{&bv.red, &bv.green, &bv.blue, -1, "", 0, {}, 0, 0};
  gui_w_number number{"num", 0, 255, &bv.number, -1, "", -1};
  gui_w_numberfn numberfn{"nfn", 0, 255, get_numberfn, set_numberfn, -1, ""};
  gui_w_numberfmt numberfmt{"%04d", 0, 9999, 4, &bv.numberfmt, -1, "", -1};
  gui_w_number npair_a{"na", 0, 255, &bv.npair_a, -1, "", -1};
  gui_w_number npair_b{"nb", 0, 255, &bv.npair_b, -1, "", -1};
  gui_w_numberpair npair{&npair_a, &npair_b, &bv.npair_flag, -1};
  gui_w_float real{"f", -100.0f, 100.0f, 0.01f, &bv.real, -1.0f, "", 0, 0};
  gui_w_time time{&bv.time, "", -1, -1, 0, nullptr, "", -1, 0, 0, 0, 0};
  gui_w_choice choice{3, &bv.choice, -1, options};
  gui_w_choicefn choicefn{3, get_choicefn, set_choicefn, -1, options};
  gui_w_choicelbl choicelbl{3, &bv.choicelbl, -1, option_of, nullptr, nullptr};
  gui_w_choiceref choiceref{2, &bv.choiceref, -1, {&ref_first, &ref_second}};
  gui_w_radio radio{0, 2, -1, get_radio, set_radio, 0x14, 0x20, radio_items};
  gui_w_cycle cycle{3, -1, get_cycle, set_cycle, cycle_entries};
  gui_w_cycle pair_first{2, -1, get_cycle, set_cycle, pair_entries};
  gui_w_cycle pair_second{2, -1, get_cycle2, set_cycle2, pair2_entries};
  gui_w_cyclepair cyclepair{&pair_first, &pair_second, 0};
  gui_w_genswitch genswitch{1, 2, &bv.genswitch, "", 0, 0, -1, -1};
  gui_w_genswitch2 genswitch2{"ab", "cd", 3, 5, &bv.genswitch2, "", 0, 0, -1, -1};
  gui_w_tabs tabs{2, 3, 2, &tabs_picture, 8, 0, tab_click, -1, {{0, 0, 19, 7, ""}, {20, 0, 39, 7, ""}}};
  gui_w_picbuttons picbuttons{2, 2, 1, &buttons_picture, 8, -1, &bv.picbutton_on, nullptr, nullptr,
                              {{0, 0, 8, 8, -1, 0, "", 0, 0}, {8, 0, 8, 8, -1, 0, "", 0, 0}}};
  gui_w_button button{"press", button_click, ""};
  gui_w_buttons buttons{2, buttons_click, button_items};
  gui_w_toggle toggle{&bv.toggle, -1, "off", "", "on!", ""};
  gui_w_textfn textfn{{}, text_of, 0, text_click, "", 0};
  gui_w_custom neighbour{0, nullptr, nullptr, neighbour_input, 0};
};

struct zone {
  int32_t x0, y0, x1, y1;
  uint8_t actions;
};

// A type, its descriptor, the rectangle that holds all its zones, the zones and what it holds.
struct edge_row {
  const char* name;
  int32_t type;
  void* (*descriptor)(rig&);
  zone whole;
  std::vector<zone> zones;
  std::function<std::vector<int64_t>(const rig&)> state;
};

std::vector<int64_t> values() {
  int32_t real_bits;
  std::memcpy(&real_bits, &bv.real, sizeof real_bits);
  return {bv.slider, bv.sliderfn, bv.sliderfn_v, bv.pair_a, bv.pair_b, bv.pair_flag, bv.number, bv.numberfn,
          bv.numberfmt, bv.npair_a, bv.npair_b, bv.npair_flag, real_bits, bv.time, bv.knob, bv.knobfn,
          bv.pad_x, bv.pad_y, bv.padfn_x, bv.padfn_y, bv.scope_offset, bv.red, bv.green, bv.blue,
          bv.choice, bv.choicelbl, bv.choiceref, bv.genswitch, bv.genswitch2, bv.toggle, bv.choicefn,
          bv.radio_sets, bv.radio_last, bv.cycle, bv.cycle_sets, bv.cycle2, bv.picbutton_on,
          bv.button_clicks, bv.buttons_clicks, bv.tab_clicks, bv.text_clicks};
}

#define DESC(m) [](rig& r) -> void* { return &r.m; }

std::vector<edge_row> rows() {
  const auto plain = [](const rig&) { return values(); };
  constexpr uint8_t PW = kPress | kWheel;
  return {
      // Bars: the bar is 8w x 8h pixels.
      {"slider vertical", GUI_W_SLIDER, DESC(slider_v), {0, 0, 7, 31, PW}, {{0, 0, 7, 31, PW}}, plain},
      {"slider horizontal", GUI_W_SLIDER, DESC(slider_h), {0, 0, 63, 7, PW}, {{0, 0, 63, 7, PW}}, plain},
      // A bar without a picture: whether it takes input inside is its owner's affair.
      {"slider without picture", GUI_W_SLIDER, DESC(slider_none), {0, 0, 7, 31, PW}, {}, plain},
      {"sliderfn horizontal", GUI_W_SLIDERFN, DESC(sliderfn_h), {0, 0, 63, 7, PW}, {{0, 0, 63, 7, PW}}, plain},
      {"sliderfn vertical", GUI_W_SLIDERFN, DESC(sliderfn_v), {0, 0, 7, 31, PW}, {{0, 0, 7, 31, PW}}, plain},
      // The pair's label (one cell under its bar) swaps the sliders on a press.
      {"sliderpair", GUI_W_SLIDERPAIR, DESC(pair), {0, 0, 7, 39, PW}, {{0, 0, 7, 31, PW}, {0, 32, 7, 39, kPress}},
       plain},
      // Knobs 24 x 24, pads width x height, the scope 8w x 8h.
      {"knob", GUI_W_KNOB, DESC(knob), {0, 0, 23, 23, PW}, {{0, 0, 23, 23, PW}}, plain},
      {"knobfn", GUI_W_KNOBFN, DESC(knobfn), {0, 0, 23, 23, PW}, {{0, 0, 23, 23, PW}}, plain},
      {"xypad", GUI_W_XYPAD, DESC(pad), {0, 0, 32, 24, PW}, {{0, 0, 32, 24, kPress}}, plain},
      {"xypadfn", GUI_W_XYPADFN, DESC(padfn), {0, 0, 23, 15, PW}, {{0, 0, 23, 15, kPress}}, plain},
      {"scope", GUI_W_SCOPE, DESC(scope), {0, 0, 31, 15, PW}, {{0, 0, 31, 15, kPress}}, plain},
      // The colour square 32 x 32 and the hue strip under it, 40 wide; the wheel turns the hue.
      {"palette", GUI_W_PALETTE, DESC(palette), {0, 0, 39, 39, PW}, {{0, 0, 31, 31, PW}, {0, 32, 39, 39, PW}},
       [](const rig& r) {
         auto v = values();
         v.push_back(r.palette.index);
         return v;
       }},
      // Number fields: the three digits and the pixel after them (0..24), the format's width in
      // cells and the pixel after it, the label of a number pair, the float's integer cells and
      // its point and decimal cells, the time's parts.
      {"number", GUI_W_NUMBER, DESC(number), {0, 0, 24, 7, PW}, {{0, 0, 24, 7, PW}}, plain},
      {"numberfn", GUI_W_NUMBERFN, DESC(numberfn), {0, 0, 24, 7, PW}, {{0, 0, 24, 7, kWheel}}, plain},
      {"numberfmt", GUI_W_NUMBERFMT, DESC(numberfmt), {0, 0, 32, 7, PW}, {{0, 0, 32, 7, PW}}, plain},
      {"numberpair", GUI_W_NUMBERPAIR, DESC(npair), {0, 0, 39, 7, PW}, {{0, 0, 24, 7, PW}, {24, 0, 39, 7, kPress}},
       plain},
      // -100..100 by 0.01: four integer cells ("-100"), the point and one decimal.
      {"float", GUI_W_FLOAT, DESC(real), {0, 0, 47, 7, PW}, {{0, 0, 31, 7, kWheel}, {32, 0, 47, 7, kWheel}}, plain},
      {"time", GUI_W_TIME, DESC(time), {0, 0, 95, 7, PW},
       {{0, 0, 15, 7, kWheel}, {24, 0, 39, 7, kWheel}, {48, 0, 63, 7, kWheel}, {72, 0, 95, 7, kWheel}}, plain},
      // Lists: the arrows either side of a 3-cell label (0..13 and 40..53), the wheel over the
      // label (16..40); radio items, cycle labels, the two zones of the switches.
      {"choice", GUI_W_CHOICE, DESC(choice), {0, 0, 53, 7, PW},
       {{0, 0, 13, 7, kPress}, {40, 0, 53, 7, kPress}, {16, 0, 40, 7, kWheel}}, plain},
      {"choicefn", GUI_W_CHOICEFN, DESC(choicefn), {0, 0, 53, 7, PW},
       {{0, 0, 13, 7, kPress}, {40, 0, 53, 7, kPress}, {16, 0, 40, 7, kWheel}}, plain},
      {"choicelbl", GUI_W_CHOICELBL, DESC(choicelbl), {0, 0, 53, 7, PW},
       {{0, 0, 13, 7, kPress}, {40, 0, 53, 7, kPress}, {16, 0, 40, 7, kWheel}}, plain},
      {"choiceref", GUI_W_CHOICEREF, DESC(choiceref), {0, 0, 53, 7, PW},
       {{0, 0, 13, 7, kPress}, {40, 0, 53, 7, kPress}, {16, 0, 40, 7, kWheel}}, plain},
      {"radio", GUI_W_RADIO, DESC(radio), {0, 0, 23, 15, PW}, {{0, 0, 23, 7, kPress}, {0, 8, 23, 15, kPress}},
       plain},
      {"cycle", GUI_W_CYCLE, DESC(cycle), {0, 0, 23, 7, PW}, {{0, 0, 23, 7, kPress}}, plain},
      // The front of the 6-cell label flips the records, its last three cells cycle.
      {"cyclepair", GUI_W_CYCLEPAIR, DESC(cyclepair), {0, 0, 47, 7, PW},
       {{0, 0, 23, 7, kPress}, {24, 0, 47, 7, kPress}},
       [](const rig& r) {
         auto v = values();
         v.push_back(r.cyclepair.selector);
         return v;
       }},
      {"genswitch", GUI_W_GENSWITCH, DESC(genswitch), {0, 0, 47, 7, PW},
       {{0, 0, 23, 7, kPress}, {32, 0, 47, 7, kPress}}, plain},
      {"genswitch2", GUI_W_GENSWITCH2, DESC(genswitch2), {0, 0, 39, 7, PW},
       {{0, 0, 15, 7, kPress}, {24, 0, 39, 7, kPress}}, plain},
      // Tabs and picture buttons: their zones moved by the offsets (3, 2) and (2, 1). A press on
      // the tab already selected does nothing, so only the other tab's corners are taken.
      {"tabs", GUI_W_TABS, DESC(tabs), {3, 2, 42, 9, PW}, {{23, 2, 42, 9, kPress}},
       [](const rig& r) {
         auto v = values();
         v.push_back(r.tabs.selected);
         return v;
       }},
      {"picbuttons", GUI_W_PICBUTTONS, DESC(picbuttons), {2, 1, 17, 8, PW},
       {{2, 1, 9, 8, kPress}, {10, 1, 17, 8, kPress}}, plain},
      // Buttons: the label's cells; the text buttons "go" at cell 0 and "stop" at cell 3.
      {"button", GUI_W_BUTTON, DESC(button), {0, 0, 39, 7, PW}, {{0, 0, 39, 7, kPress}}, plain},
      {"buttons", GUI_W_BUTTONS, DESC(buttons), {0, 0, 55, 7, PW}, {{0, 0, 15, 7, kPress}, {24, 0, 55, 7, kPress}},
       plain},
      {"toggle", GUI_W_TOGGLE, DESC(toggle), {0, 0, 23, 7, PW}, {{0, 0, 23, 7, kPress}}, plain},
      // A shown text of 7 cells and the pixel after it, for any event.
      {"textfn", GUI_W_TEXTFN, DESC(textfn), {0, 0, 56, 7, PW}, {{0, 0, 56, 7, PW}}, plain},
  };
}
#undef DESC

// Values away from every end, so any change of them shows.
void reset_values() {
  bv = bound_values{};
  bv.slider = bv.pair_a = bv.pair_b = 64;
  bv.sliderfn = 100;
  bv.sliderfn_v = 64;
  bv.number = bv.numberfn = bv.npair_a = bv.npair_b = 100;
  bv.numberfmt = 1000;
  bv.real = 12.5f;
  bv.time = 3723004;  // 01:02:03.004
  bv.knob = bv.knobfn = 100;
  bv.pad_x = 100;
  bv.pad_y = 100;
  bv.padfn_x = bv.padfn_y = 30;
  bv.scope_offset = -999;
  bv.red = 10;
  bv.green = 20;
  bv.blue = 30;
  bv.choice = bv.choicelbl = 1;
  bv.choicefn = 1;
  bv.choiceref = 0;
  bv.genswitch = 1;   // on, generator 1
  bv.genswitch2 = 3;  // on, its first code
  bv.radio_last = -1;
  bv.cycle = 1;
  bv.cycle2 = 0;
  bv.picbutton_on = -1;
  nb = {};
}

class WidgetEdges : public WidgetWindow {
 protected:
  static constexpr int32_t kCol = 8, kRow = 6;  // the widget's cell in its window

  struct outcome {
    bool changed, captured;
    int32_t neighbour;  // presses or notches that reached the neighbour
  };

  // A fresh window with the widget and its neighbour; one action at (x, y) from the widget's
  // cell, then the button let go there.
  outcome act(const edge_row& row, int32_t x, int32_t y, uint8_t action) {
    reset_values();
    rig r;
    gui_window_create(&win, "edges", 4, 4, 40, 20);
    gui_window_add(&win, kCol, kRow, row.descriptor(r), row.type);
    gui_window_add(&win, 0, 0, &r.neighbour, GUI_W_CUSTOM);
    gui_window_enlist(&win);
    gui_window_create_widgets(&win);
    gui_window_draw(&win);
    const shown_window shown{&win};
    frames(2);
    const std::vector<int64_t> before = row.state(r);
    if (action == kPress) at(x, y, 1, 1, 0, 0, kCol, kRow);
    else at(x, y, 0, 0, 1, 0, kCol, kRow);
    outcome o{row.state(r) != before, gui_capture.held != 0, action == kPress ? nb.presses : nb.notches};
    at(x, y, 0, 0, 0, 0, kCol, kRow);
    frames(1);
    return o;
  }
};

std::string where(const edge_row& row, int32_t x, int32_t y, uint8_t action) {
  return std::string(row.name) + (action == kPress ? " press at " : " notch at ") + std::to_string(x) + "," +
         std::to_string(y);
}

TEST_F(WidgetEdges, OnePixelOutsideChangesNothingAndReachesTheNeighbour) {
  for (const edge_row& row : rows()) {
    const zone& w = row.whole;
    // Beside each corner, one pixel out on either axis: all four edges, at both their ends.
    const int32_t outside[8][2] = {{w.x0 - 1, w.y0}, {w.x0, w.y0 - 1}, {w.x1 + 1, w.y0}, {w.x1, w.y0 - 1},
                                   {w.x0 - 1, w.y1}, {w.x0, w.y1 + 1}, {w.x1 + 1, w.y1}, {w.x1, w.y1 + 1}};
    for (const auto& p : outside)
      for (const uint8_t action : {kPress, kWheel}) {
        const outcome o = act(row, p[0], p[1], action);
        EXPECT_FALSE(o.changed) << where(row, p[0], p[1], action);
        EXPECT_FALSE(o.captured) << where(row, p[0], p[1], action);
        EXPECT_EQ(o.neighbour, 1) << where(row, p[0], p[1], action);
      }
  }
}

TEST_F(WidgetEdges, EveryCornerOfAZoneIsTaken) {
  for (const edge_row& row : rows())
    for (const zone& z : row.zones) {
      const int32_t corners[4][2] = {{z.x0, z.y0}, {z.x1, z.y0}, {z.x0, z.y1}, {z.x1, z.y1}};
      for (const auto& p : corners)
        for (const uint8_t action : {kPress, kWheel}) {
          if (!(z.actions & action)) continue;
          const outcome o = act(row, p[0], p[1], action);
          EXPECT_TRUE(o.changed || o.captured) << where(row, p[0], p[1], action);
        }
    }
}

}  // namespace
