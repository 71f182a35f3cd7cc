// Windows and the input dispatcher: pointer road, capture, key road, private copies, the
// basic widget types, the pointer clamp and the display pass's buffer slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/mem.h"
#include "gui/gui_widgets.h"
#include "tests/gui/gui_fixture.h"

namespace {
// Runs windows and the input dispatcher without a real pointer or keyboard. Each input test binds
// widget descriptors to local values, creates a window, adds the widgets, enlists and draws the
// window, then fills the global gui_input and dispatches it. Results are read from this call log,
// the bound values or the character cells. Drawing has to come before pointer events, because a
// window not yet drawn takes none. Capture and key grab are globals too, so tests that raise them
// by hand lower them again. The last tests run display passes over plain memory and inspect its
// pixels.
std::vector<std::string> calls;

class Dispatch : public GuiSurfaceTest {
 protected:
  gui_window a{}, b{};
  void SetUp() override {
    GuiSurfaceTest::SetUp();
    // The log is shared by the whole file, so entries from the test before would otherwise break
    // the exact comparisons.
    calls.clear();
  }
  void TearDown() override {
    gui_window_release(&a);
    gui_window_release(&b);
    GuiSurfaceTest::TearDown();
  }
  // A pointer event at (x, y) in GUI pixels.
  static void pointer(int32_t x, int32_t y, int32_t held = 0, int32_t pressed = 0, int32_t wheel = 0) {
    // Only these fields are set; the rest of gui_input keeps what it held. Since held defaults to
    // 0, a call with just x and y also acts as a button release.
    gui_input.kind = 0;
    gui_input.x = x;
    gui_input.y = y;
    gui_input.left_held = held;
    gui_input.left_pressed = pressed;
    gui_input.wheel = wheel;
    gui_dispatch_input();
  }
};

void hook_a(int32_t m) { calls.push_back("a" + std::to_string(m)); }
void hook_b(int32_t m) { calls.push_back("b" + std::to_string(m)); }
// Sets only the held flag. The test then expects the dispatcher itself to have recorded which
// window the capture belongs to.
void grab_input(int32_t, int32_t, gui_w_custom*) {
  calls.push_back("grab");
  gui_capture.held = 1;
}

TEST_F(Dispatch, OverlappingWindowsInListOrderUnlessCaptured) {
  // Mask 4 asks for the input call alone, so drawing the windows leaves the log empty.
  gui_w_hook ha{4, hook_a}, hb{4, hook_b};
  gui_window_create(&a, "A", 0, 0, 10, 10);
  gui_window_add(&a, 0, 0, &ha, GUI_W_HOOK);
  gui_window_create(&b, "B", 5, 5, 10, 10);
  gui_window_add(&b, 0, 0, &hb, GUI_W_HOOK);
  gui_window_enlist(&a);
  gui_window_enlist(&b);
  pointer(50, 50);
  EXPECT_TRUE(calls.empty());  // closed windows take nothing
  gui_window_draw(&a);
  gui_window_draw(&b);
  pointer(50, 50);
  // Cells are 8 pixels, so (50, 50) is cell (6, 6), inside both A (0 to 9) and B (5 to 14). Both
  // get the event, in the order they were enlisted; neither hides the other.
  EXPECT_EQ(calls, (std::vector<std::string>{"a4", "b4"}));
  calls.clear();
  pointer(80, 50);  // x = 8 (window x + w) lies outside the first window
  EXPECT_EQ(calls, (std::vector<std::string>{"b4"}));

  calls.clear();
  gui_w_custom grab{0, nullptr, nullptr, grab_input, 0};
  gui_window_release(&a);
  // A is not enlisted again. The log expected below, a grab with no b4, holds only if A still
  // stands ahead of B in the list.
  gui_window_create(&a, "A", 0, 0, 10, 10);
  gui_window_add(&a, 0, 0, &grab, GUI_W_CUSTOM);
  gui_window_add(&a, 1, 0, &ha, GUI_W_HOOK);
  gui_window_draw(&a);
  pointer(50, 50);
  // The capture takes effect within the same event: neither the hook added after the grabbing
  // widget nor window B is called.
  EXPECT_EQ(calls, (std::vector<std::string>{"grab"}));
  EXPECT_TRUE(gui_capture.recorded);
  EXPECT_EQ(gui_capture.window, &a);
  calls.clear();
  pointer(600, 400);  // far outside: still the capturing widget only
  EXPECT_EQ(calls, (std::vector<std::string>{"grab"}));
  // grab_input never lets go, so the test drops the global capture itself.
  gui_capture.held = 0;
}

TEST_F(Dispatch, CapturedNumberDragGoesOnOutsideItsWindow) {
  int32_t v = 100;
  gui_w_number num{"", 0, 255, &v, -1, "", -1};
  gui_window_create(&a, "A", 2, 2, 6, 2);
  gui_window_add(&a, 1, 0, &num, GUI_W_NUMBER);
  gui_window_enlist(&a);
  gui_window_draw(&a);
  // The window starts at cell (2, 2) and the number one column in, so its first cell is at pixel
  // (24, 16) and the press lands at (26, 20).
  pointer(8 * 3 + 2, 8 * 2 + 4, 1, 1);  // press on the digits
  ASSERT_TRUE(gui_capture.held);
  // One pixel up adds one: y goes from 20 to 10, so 100 becomes 110. The sideways distance has no
  // effect.
  pointer(500, 8 * 2 + 4 - 10, 1);  // dragged 10 pixels up, far right of the window
  EXPECT_EQ(v, 110);
  // The release is 290 pixels further down; were it still treated as a drag, the value would fall
  // from 110.
  pointer(500, 300, 0);  // released: the drag ends at this event
  EXPECT_FALSE(gui_capture.held);
  EXPECT_EQ(v, 110);
}

TEST_F(Dispatch, NumberWheelWithLeftCtrl) {
  int32_t v = 250;
  gui_w_number num{"", 0, 255, &v, -1, "", -1};
  gui_window_create(&a, "A", 0, 0, 10, 2);
  gui_window_add(&a, 0, 0, &num, GUI_W_NUMBER);
  gui_window_enlist(&a);
  gui_window_draw(&a);
  // Left Ctrl makes a notch worth 4: 250 gives 254, then 258 is held to the maximum of 255.
  // Without it a notch is worth 1.
  app_input.left_ctrl = 1;
  pointer(4, 4, 0, 0, 1);
  EXPECT_EQ(v, 254);
  pointer(4, 4, 0, 0, 1);
  EXPECT_EQ(v, 255);
  app_input.left_ctrl = 0;
  pointer(4, 4, 0, 0, -1);
  EXPECT_EQ(v, 254);
}

int keys_seen = 0;
void count_keys() { ++keys_seen; }

TEST_F(Dispatch, KeysReachOnlyKeyWidgetsUnlessGrabbed) {
  keys_seen = 0;
  gui_w_keys keys{count_keys, 0};
  gui_w_hook hook{4, hook_a};
  gui_window_create(&a, "A", 0, 0, 10, 10);
  gui_window_add(&a, 0, 0, &keys, GUI_W_KEYS);
  gui_window_add(&a, 0, 0, &hook, GUI_W_HOOK);
  gui_window_enlist(&a);
  gui_window_draw(&a);
  gui_input.kind = 1;
  gui_input.x = 900;  // the key road ignores the pointer
  gui_dispatch_input();
  EXPECT_EQ(keys_seen, 1);
  EXPECT_TRUE(calls.empty());
  // With the grab set, a key event is delivered by position, so the pointer must now be moved over
  // the widgets for them to see it.
  gui_key_grab = 1;  // the pointer road: every widget under the pointer
  gui_input.x = 4;
  gui_input.y = 4;
  gui_dispatch_input();
  EXPECT_EQ(keys_seen, 2);
  EXPECT_EQ(calls, (std::vector<std::string>{"a4"}));
  gui_key_grab = 0;
}

TEST_F(Dispatch, KeysWidgetWithGrabTakesTheKeyboardWhileShown) {
  gui_w_keys keys{count_keys, 1};
  gui_window_create(&a, "A", 0, 0, 10, 10);
  gui_window_add(&a, 0, 0, &keys, GUI_W_KEYS);
  gui_window_enlist(&a);
  gui_window_draw(&a);
  EXPECT_EQ(gui_key_grab, 1);
  gui_widget_hide(&a, &keys);
  EXPECT_EQ(gui_key_grab, 0);
  // A second hide must not lower the grab again; a plain decrement would leave -1.
  gui_widget_hide(&a, &keys);  // already hidden: nothing
  EXPECT_EQ(gui_key_grab, 0);
}

TEST_F(Dispatch, PrivateCopiesKeepEachWindowsValues) {
  static int32_t va = 5, vb = 9;
  gui_w_number num{"", 0, 255, &va, -1, "", -1};
  gui_window_create(&a, "A", 0, 0, 10, 2);
  gui_window_add(&a, 0, 0, &num, GUI_W_NUMBER);
  gui_window_private(&a);
  // Repointing the one shared descriptor must not reach window A, which already has its own copy
  // holding &va.
  num.value = &vb;
  gui_window_create(&b, "B", 0, 4, 10, 2);
  gui_window_add(&b, 0, 0, &num, GUI_W_NUMBER);
  gui_window_private(&b);
  gui_window_enlist(&a);
  gui_window_enlist(&b);
  gui_window_draw(&a);
  gui_window_draw(&b);
  gui_update_all();
  // The shared descriptor holds the last private window's values.
  EXPECT_EQ(num.value, &vb);
  EXPECT_EQ(static_cast<gui_w_number*>(a.widgets->private_copy)->value, &va);
  app_input.left_ctrl = 0;
  // At this moment the shared descriptor points to vb, so va changes only if the dispatcher works
  // with A's copy.
  pointer(4, 4, 0, 0, 1);  // wheel over window A's number edits va
  EXPECT_EQ(va, 6);
  EXPECT_EQ(vb, 9);
}

TEST_F(Dispatch, BasicWidgetsPrintAndClick) {
  static uint8_t on = 1;
  static int32_t state = 2;
  static const gui_cycle_entry entries[3] = {{"one", ""}, {"two", ""}, {"three", ""}};
  gui_w_toggle tog{&on, -1, "off", "", "on", ""};
  gui_w_cycle cyc{3, 0, [] { return state; }, [](int32_t s) { state = s; }, entries};
  gui_w_label lab{"#05#hi"};
  gui_window_create(&a, "A", 0, 0, 20, 4);
  gui_window_add(&a, 0, 0, &tog, GUI_W_TOGGLE);
  gui_window_add(&a, 0, 1, &cyc, GUI_W_CYCLE);
  gui_window_add(&a, 0, 2, &lab, GUI_W_LABEL);
  gui_window_enlist(&a);
  gui_window_draw(&a);
  EXPECT_EQ(gui_cell.chr[0], 'o');
  EXPECT_EQ(gui_cell.chr[1], 'n');
  EXPECT_EQ(gui_cell.chr[gui_cols], 't');  // "three"
  // The #05# prefix sets the colour and takes up no cells, so the text starts in the first column
  // of row 2.
  EXPECT_EQ(gui_cell.chr[2 * gui_cols], 'h');
  EXPECT_EQ(gui_cell.colour[2 * gui_cols], 0x05);
  pointer(3, 3, 1, 1);
  EXPECT_EQ(on, 0);
  // The click changes the bound value; the cells are checked after an update pass. The second
  // letter tells the texts apart: "on" has n, "off" has f.
  gui_update_all();
  EXPECT_EQ(gui_cell.chr[1], 'f');
  pointer(3, 8 + 3, 1, 1);
  EXPECT_EQ(state, 0);  // (2 + 1) mod 3
  gui_update_all();
  EXPECT_EQ(gui_cell.chr[gui_cols + 1], 'n');
}

TEST_F(Dispatch, HookMaskAndCustomEveryPass) {
  static int pixel_calls = 0;
  pixel_calls = 0;
  // Mask 6 is 2 + 4: one call with 2 for each update pass and one with 4 for the input event.
  // Drawing and hiding add nothing to the log.
  gui_w_hook hook{6, hook_a};
  gui_w_custom cust{0, [](int32_t, int32_t, gui_w_custom*) { ++pixel_calls; }, nullptr, nullptr, 0};
  gui_window_create(&a, "A", 0, 0, 10, 10);
  gui_window_add(&a, 0, 0, &hook, GUI_W_HOOK);
  gui_window_add(&a, 1, 0, &cust, GUI_W_CUSTOM);
  gui_window_enlist(&a);
  gui_window_draw(&a);
  // A countdown of -1 does not run out, so five updates give five paint calls.
  cust.pixel_countdown = -1;
  for (int i = 0; i < 5; ++i) gui_update_all();
  pointer(1, 1);
  gui_widget_hide(&a, &hook);
  EXPECT_EQ(calls, (std::vector<std::string>{"a2", "a2", "a2", "a2", "a2", "a4"}));
  EXPECT_EQ(pixel_calls, 5);
  EXPECT_EQ(gui_widget_state_size(nullptr), 0);
  gui_widget_rec none{GUI_W_NONE, 0, 0, 1, &hook};
  EXPECT_EQ(gui_widget_state_size(&none), 0);
  // The table in every_type_test.cpp covers every type in 42 rows, so 42 is the first number past
  // the last type. Dispatching it must simply return.
  gui_widget_rec high{42, 0, 0, 1, &hook};
  gui_widget_dispatch(0, &high);
  EXPECT_EQ(gui_widget_state_size(&high), 0);
}

TEST_F(Dispatch, FloatShowsSignDigitsAndDecimals) {
  static float v = 3.14159f;
  gui_w_float f{"", 0.1f, 6.2831855f, 0.01f, &v, -1.0f, "", 0, 0};
  gui_window_create(&a, "A", 0, 0, 10, 2);
  gui_window_add(&a, 0, 0, &f, GUI_W_FLOAT);
  gui_window_enlist(&a);
  gui_window_draw(&a);
  // The descriptor starts with both counts at 0; they are filled in by the time the window has
  // been drawn.
  EXPECT_EQ(f.digits, 1);
  EXPECT_EQ(f.decimals, 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(gui_cell.chr), 4), "+3.1");
  static float n = -0.5f;
  gui_w_float g{"", -1.0f, 1.0f, 0.1f, &n, -1.0f, "", 0, 0};
  gui_window_add(&a, 0, 1, &g, GUI_W_FLOAT);
  gui_window_draw(&a);
  // The whole part of -0.5 is zero, so a sign taken from that part alone would be lost.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(gui_cell.chr + gui_cols), 3), "-0.");
}

TEST_F(Dispatch, PointerClampAndHitTest) {
  gui_set_pointer(-5, 100000);
  EXPECT_EQ(gui_pointer_x, 0);
  EXPECT_EQ(gui_pointer_y, gui_surface.display_h - 1);
  gui_input.x = 10;
  gui_input.y = 7;
  // Both far edges belong to the rectangle: (10, 7) is inside 0..10 by 0..7, and shrinking either
  // side by one excludes it.
  EXPECT_EQ(gui_mouse_in(0, 0, 10, 7), 1);
  EXPECT_EQ(gui_mouse_in(0, 0, 9, 7), 0);
  EXPECT_EQ(gui_mouse_in(0, 0, 10, 6), 0);
}

TEST_F(Dispatch, DisplayPassesClearTwiceThenAlternateSlotsAndClampThePointer) {
  // The first two passes after the bring-up clear the display and, with no dirty list, draw
  // nothing else.
  gui_dirty_on = 0;
  const std::vector<uint32_t> cleared(surface.size(), 0);
  // left is the number of clears still owed after the pass, 1 and then 0. The surface is refilled
  // each time so that each clear shows.
  for (int32_t left = 1; left >= 0; --left) {
    std::fill(surface.begin(), surface.end(), 0x00ABCDEFu);
    gui_full_redraw = 1;
    gui_display_pass(surface.data(), 0, kW * 4);
    EXPECT_EQ(surface, cleared) << left;
    EXPECT_EQ(gui_surface.clear_frames, left);
    EXPECT_EQ(gui_full_redraw, 1) << left;  // not reached
  }
  gui_full_redraw = 0;
  gui_display_pass(surface.data(), 0, kW * 4);
  // Four passes use slots 0, 1, 0, 1; the second is not checked here.
  const int32_t first = gui_surface.buffer_slot;
  gui_display_pass(surface.data(), 0, kW * 4);
  gui_display_pass(surface.data(), 0, kW * 4);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(gui_surface.buffer_slot, 0);
  gui_display_pass(surface.data(), 0, kW * 4);
  EXPECT_EQ(gui_surface.buffer_slot, 1);
  // The pointer's start (512, 384) on a small display: the sprite copy clamps.
  std::vector<uint32_t> small(size_t(100) * 80, 0);
  bring_up(100, 80);
  for (int i = 0; i < 2; ++i) gui_display_pass(small.data(), 0, 100 * 4);  // the start clears
  // Written directly, because gui_set_pointer would clamp the position before the pass sees it.
  gui_pointer_x = 512;
  gui_pointer_y = 384;
  gui_display_pass(small.data(), 0, 100 * 4);
  // Only five columns and five rows remain from here to the display's corner.
  gui_pointer_x = 95;
  gui_pointer_y = 75;
  gui_display_pass(small.data(), 0, 100 * 4);
  EXPECT_NE(small[75 * 100 + 95], 0u);  // the arrow's tip
  gui_display_pass(small.data(), 0, 100 * 4);
}

TEST_F(Dispatch, StartClearsWithADirtyListRecordTheScreenAndCarryOn) {
  gui_dirty_on = 1;
  dirty_count = 0;
  gui_full_redraw = 0;
  // Emptied first, so finding the surface here afterwards proves that this pass stored it. Without
  // a dirty list a clearing pass stops early instead.
  gui_surface.last_pixels = nullptr;
  std::fill(surface.begin(), surface.end(), 0x00ABCDEFu);
  gui_display_pass(surface.data(), 0, kW * 4);
  ASSERT_GE(dirty_count, 1);
  EXPECT_EQ(dirty_rects[0], (dirty_rect{0, 0, kW, kH}));
  EXPECT_EQ(gui_surface.clear_frames, 1);
  EXPECT_EQ(gui_surface.last_pixels, surface.data());  // the pass went on
}
}  // namespace
