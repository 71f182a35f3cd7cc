// The key drain and the mouse step feeding the GUI: characters to a field holding the
// keyboard (with no quit question for its ESC), keys to the key widgets, pointer events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/input.h"
#include "app/ui.h"
#include "control/requests.h"
#include "core/eng_settings.h"
#include "core/globals.h"
#include "gui/gui.h"
#include "gui/gui_widgets.h"

namespace {
std::string typed;
std::vector<int32_t> kinds;

void field_input(int32_t, int32_t, gui_w_custom*) {
  kinds.push_back(gui_input.kind);
  if (gui_input.kind == 4) typed.push_back(static_cast<char>(gui_input.character));
}

class GuiInput : public ::testing::Test {
 protected:
  std::vector<uint32_t> surface = std::vector<uint32_t>(640 * 480, 0);
  gui_window w{};
  gui_w_custom field{0, nullptr, nullptr, field_input, 0};
  int32_t saved_w = gui_display_width, saved_h = gui_display_height;
  void SetUp() override {
    app_take_key_events(nullptr, 0);
    gui_surface_reset(640, 480);
    gui_surface.pixels = surface.data();
    gui_surface.pitch = 640 * 4;
    gui_dirty_on = 0;
    gui_window_create(&w, "field", 0, 0, 10, 2);
    gui_window_add(&w, 0, 0, &field, GUI_W_CUSTOM);
    gui_window_enlist(&w);
    gui_window_draw(&w);
    typed.clear();
    kinds.clear();
    eng_interactive = 1;
    disp_has_gui = 1;
    key_trigger_mode = 0;
    eng_state = 0;
    app_input_record_reset(0, 0);
  }
  void TearDown() override {
    app_take_key_events(nullptr, 0);
    gui_window_release(&w);
    gui_windows_reset();
    gui_surface.pixels = nullptr;
    gui_display_width = saved_w;  // the shell's mouse step reads the GUI size
    gui_display_height = saved_h;
    eng_interactive = 0;
    disp_has_gui = 0;
    eng_state = 0;
    key_char_receiver = nullptr;
    app_input_record_reset(0, 0);
  }
  static void key(uint8_t down, uint8_t vk, uint8_t scan = 0) { app_queue_key_event(key_event{down, scan, 0, vk}); }
};

TEST_F(GuiInput, FieldHoldingTheKeyboardGetsCharacters) {
  gui_key_grab = 1;
  gui_input.x = 4;  // the pointer over the field
  gui_input.y = 4;
  key(1, 0x41, 0x1E);
  key(0, 0x41, 0x1E);
  key(1, 0xA0, 0x2A);  // Shift
  key(1, 0x41, 0x1E);
  key(1, 0xBA, 0x27);  // Shift + the key of scan 0x27
  key(0, 0xA0, 0x2A);
  key(1, 0x1B, 0x01);
  app_key_drain();
  EXPECT_EQ(typed, std::string("aA:\x1b"));
  EXPECT_EQ(eng_state.load(), 0);  // the field took the ESC: no quit question
  gui_key_grab = 0;
}

TEST_F(GuiInput, LineEntryCallbackGetsCharactersToo) {
  static std::string entry;
  entry.clear();
  key_char_receiver = [](int32_t ch) { entry.push_back(static_cast<char>(ch)); };
  key(1, 0x42, 0x30);
  key(1, 0x0D, 0x1C);
  app_key_drain();
  EXPECT_EQ(entry, "b\r");
}

TEST_F(GuiInput, KeysWithoutGrabTakeTheKeyRoad) {
  static int seen = 0;
  seen = 0;
  gui_w_keys keys{[] { ++seen; }, 0};
  gui_window_add(&w, 0, 0, &keys, GUI_W_KEYS);
  key(1, 0x43, 0x2E);
  app_key_drain();
  EXPECT_EQ(seen, 1);
  EXPECT_TRUE(kinds.empty());  // the pointer widget saw nothing
  EXPECT_EQ(gui_input.kind, 1);
  EXPECT_EQ(gui_input.key_char, 0x43);
}
TEST_F(GuiInput, EntryFieldTypedThroughTheKeyQueue) {
  static int done = 0;
  done = 0;
  char text[16] = "xy";
  gui_w_entry entry{"n:", text, 5, 12, 0, [] { ++done; }, "", nullptr, 0, 0};
  gui_window_add(&w, 0, 1, &entry, GUI_W_ENTRY);
  gui_window_draw(&w);
  const auto press_on_field = [] {
    gui_input.kind = 0;
    gui_input.x = 4;
    gui_input.y = 12;
    gui_input.left_held = gui_input.left_pressed = 1;
    gui_dispatch_input();
    gui_input.left_held = gui_input.left_pressed = 0;
  };
  press_on_field();
  ASSERT_TRUE(gui_key_grab);
  key(1, 0x41, 0x1E);  // a
  key(1, 0x42, 0x30);  // b
  key(1, 0xA0, 0x2A);  // Shift + 5 types '%', which the field refuses
  key(1, 0x35, 0x06);
  key(0, 0xA0, 0x2A);
  key(1, 0x0D, 0x1C);  // Enter
  app_key_drain();
  EXPECT_STREQ(text, "xyab");
  gui_update_all();
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(gui_key_grab);

  press_on_field();
  key(1, 0x51, 0x10);  // q
  key(1, 0x1B, 0x01);  // Esc puts the text back and asks no quit question
  app_key_drain();
  EXPECT_STREQ(text, "xyab");
  EXPECT_EQ(eng_state.load(), 0);
  gui_update_all();
  EXPECT_EQ(done, 2);
  gui_window_destroy_widgets(&w);
}
}  // namespace
