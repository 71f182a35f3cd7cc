// The main GUI brought up on a 1600 x 900 surface with the launcher, the record list and the
// presets and timeline state reset, in a scratch folder; pointer helpers in surface pixels.
#pragma once
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "control/control.h"
#include "control/requests.h"
#include "core/midi_controls.h"
#include "control/launcher.h"
#include "control/state_write.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "core/globals.h"
#include "core/input.h"
#include "core/mem.h"
#include "gui/gui.h"
#include "console/gui_main.h"
#include "gui/gui_window.h"
#include "console/presets_panel.h"
#include "control/timeline.h"
#include "console/timeline_panel.h"
#include "tests/console/main_gui_surface.h"
#include "tests/test_support.h"

// Gives panel tests a GUI with known starting state, plus helpers that feed it pointer events and
// read back the record list. SetUp makes the data folder, resets the globals and then brings the
// GUI up; TearDown shuts the GUI down before resetting those globals again. Pointer helpers write
// the shared gui_input and dispatch it at once, so their effects are there when they return. Tests
// compare recorded() with a list of rec_seen values, which gtest prints through the stream
// operator.
struct rec_seen {
  int32_t time;
  std::string name, value;
  uint8_t played;
  bool operator==(const rec_seen&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const rec_seen& e) {
  return o << e.time << " " << e.name << " " << e.value << " " << int(e.played);
}
// Copies the entries from the head up to, but not including, the tail. A null name or value
// becomes "", since a std::string can't be built from a null pointer.
inline std::vector<rec_seen> recorded() {
  std::vector<rec_seen> out;
  for (rec_event* e = &rec_list.head; e && e != rec_list.tail; e = e->next)
    out.push_back({e->time, e->name ? e->name : "", e->value ? e->value : "", e->played});
  return out;
}

class PanelTest : public MainGuiSurface {
 protected:
  testsup::ScratchDir dir_;

  void SetUp() override {
    // mkdir fails if the folder exists, so this also checks that the scratch folder starts without
    // one.
    ASSERT_EQ(::mkdir("dat", 0755), 0);
    cfg_reset();
    reset_world();
    use_frame(64, 48);
    bring_up();
  }
  void TearDown() override {
    gui_main_shutdown();
    reset_world();
    cfg_reset();
    put_back();
  }
  // Runs on both sides of a test because these globals outlive the fixture object.
  static void reset_world() {
    lp_free_banks();
    lp_pending_script = nullptr;
    lp_pending_time = 0;
    rec_clear();
    gui_presets_reset();
    gui_timeline_clear();
    timeline_state.playing = 0;
    timeline_state.loop_on = 0;
    timeline_state.loop_start = timeline_state.loop_end = 0;
    timeline_cursor = 0;
    timeline_mode_on = 0;
    timeline_ruler_dirty = timeline_row_shown = 0;
    gui_timeline_zoom = 16;
    gui_timeline_scroll = 0;
    gui_timeline_duration = 300000;
    state_snap_slot = -1;
    snap_state_request = 0;
    eng_time_ms = 0;
    app_input = input_record{};
    gui_input = gui_input_t{};
  }
  static void pointer(int32_t x, int32_t y, int32_t held, int32_t pressed, int32_t button = 0) {
    // Clearing the whole record first keeps buttons of the previous event out of this one.
    gui_input = gui_input_t{};
    gui_input.kind = 0;
    gui_input.x = x;
    gui_input.y = y;
    (button ? gui_input.right_held : gui_input.left_held) = held;
    (button ? gui_input.right_pressed : gui_input.left_pressed) = pressed;
    gui_dispatch_input();
  }
  static void click(int32_t x, int32_t y, int32_t button = 0) {
    pointer(x, y, 1, 1, button);
    pointer(x, y, 0, 0, button);
  }
  static void drag(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    pointer(x0, y0, 1, 1);
    // Held without pressed is a move with the button down, not a second press.
    pointer(x1, y1, 1, 0);
    pointer(x1, y1, 0, 0);
  }
  // A used launcher slot with a 40 x 40 thumbnail of one colour (0: none).
  static void put_slot(int32_t bank, int32_t slot, const char* name, const char* script, uint32_t colour,
                       uint8_t note = lp_no_note) {
    // The slot's old name and script pointers are overwritten without being freed, so pass an
    // empty slot.
    lp_slot& s = lp_banks[bank].slots[slot];
    s.used = 1;
    s.name = strdup(name);
    s.script = strdup(script);
    s.midi_note = note;
    if (!colour) return;
    img_alloc32(&s.thumbnail, 40, 40);
    auto* p = reinterpret_cast<uint32_t*>(s.thumbnail.pixels);
    for (int32_t i = 0; i < 1600; ++i) p[i] = 0xFF000000u | colour;
  }
  // Top-left pixel of grid icon i (page shown) of the PRESETS panel.
  static int32_t icon_x(int32_t i) { return 8 * 129 + 6 + 46 * (i % 8); }
  // Icons sit eight to a row, 46 pixels apart: icon 9 is at x 1032 + 6 + 46 = 1084, y 56 + 46 =
  // 102.
  static int32_t icon_y(int32_t i) { return 8 * 7 + 46 * (i / 8); }
  // Pixel of a cell of the PRESETS window.
  static int32_t preset_cell_x(int32_t col) { return 8 * (129 + col) + 4; }
  // The 4 aims at the middle of an 8-pixel cell: row 0 gives 44.
  static int32_t preset_cell_y(int32_t row) { return 8 * (5 + row) + 4; }
};
