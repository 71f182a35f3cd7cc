// The joystick poll through SDL's virtual joystick: the stick moves the first two faders by a
// rate, buttons fire the joystick triggers, and the snapshot crosses threads cleanly.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "control/control.h"
#include "core/clock.h"
#include "core/input.h"
#include "mixer/mixer.h"
#include "mixer/mixer_state.h"
#include "platform/plat_video.h"

namespace {

std::vector<std::string> events() {
  std::vector<std::string> out;
  for (const rec_event* e = &rec_list.head; e != rec_list.tail; e = e->next)
    out.push_back(std::string(e->name) + (e->value ? std::string(",") + e->value : ""));
  return out;
}

class Joystick : public ::testing::Test {
 protected:
  int32_t saved_fade = 0, saved_fade2 = 0;
  void SetUp() override {
    saved_fade = mix_state.cross_fade;
    saved_fade2 = mix_state.cross_fade2;
    clear();
    ASSERT_EQ(plat_joy_test_attach(), 1);
  }
  void TearDown() override {
    plat_joy_test_detach();
    plat_joy_update();
    joy_poll();  // sees the joystick gone
    plat_joy_quit();
    clear();
    mix_state.cross_fade = saved_fade;
    mix_state.cross_fade2 = saved_fade2;
  }
  static void clear() {
    rec_clear();
    trig_free_all();
    app_input.joy_buttons = app_input.joy_buttons_prev = 0;
    for (int32_t& s : app_input.joy_button_state) s = 0;
  }
  // One frame: the stick in SDL's range (-32768..32767), the UI thread's read, the poll.
  static void frame(int32_t x, int32_t y, uint32_t buttons) {
    ASSERT_EQ(plat_joy_test_set(x, y, buttons), 1);
    plat_joy_update();
    joy_poll();
  }
};

TEST_F(Joystick, StickMovesFadersByRate) {
  const struct {
    int32_t x, y, fade, fade2, want_fade, want_fade2;
  } rows[] = {
      {0, 0, 100, 100, 100, 100},             // centred
      {0, -32768, 250, 7, 255, 7},            // Y at its low end raises cross_fade: +15, clamped
      {0, 32767, 10, 7, 0, 7},                // Y high: -16, clamped
      {32767, 0, 7, 100, 7, 116},             // X high: +16
      {-32768, 0, 7, 100, 7, 85},             // X low: -15
      {-32768, 0, 7, 3, 7, 0},
      // The dead zone's edges: SDL's 2047 is 2048 past the centre 32767.
      {2046, -2048, 50, 50, 50, 50},
      {2047, 2047, 50, 50, 49, 51},
      {-2049, -2049, 50, 50, 51, 49},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.x) + "," + std::to_string(r.y));
    mix_state.cross_fade = r.fade;
    mix_state.cross_fade2 = r.fade2;
    frame(r.x, r.y, 0);
    EXPECT_EQ(mix_state.cross_fade, r.want_fade);
    EXPECT_EQ(mix_state.cross_fade2, r.want_fade2);
  }
}

TEST_F(Joystick, ButtonsFireTriggersOnce) {
  trigger_add(0, "joy_button_down", "1,log,down1");
  trigger_add(0, "joy_button_down", "2,log,down2");
  trigger_add(0, "joy_button_up", "1,log,up1");
  eng_time_ms = 0;
  frame(0, 0, 0b01);
  EXPECT_EQ(app_input.joy_button_state[0], 1);
  EXPECT_EQ(events(), (std::vector<std::string>{"log,down1"}));
  mix_input_reset();  // the frame ends: edges are cleared, the held bits stay
  EXPECT_EQ(app_input.joy_button_state[0], 0);
  EXPECT_EQ(app_input.joy_buttons_prev, 0b01u);
  frame(0, 0, 0b01);  // still held: no edge, no trigger
  EXPECT_EQ(app_input.joy_button_state[0], 0);
  EXPECT_EQ(events().size(), 1u);
  mix_input_reset();
  // Button 1 released while 2 goes down: down triggers (type 5) before up triggers (type 6).
  frame(0, 0, 0b10);
  EXPECT_EQ(app_input.joy_button_state[0], 2);
  EXPECT_EQ(app_input.joy_button_state[1], 1);
  EXPECT_EQ(events(), (std::vector<std::string>{"log,down1", "log,down2", "log,up1"}));
  mix_input_reset();
  // Button 32 is the last bit.
  trigger_add(0, "joy_button_down", "32,log,down32");
  frame(0, 0, 0x80000002u);
  EXPECT_EQ(app_input.joy_button_state[31], 1);
  EXPECT_EQ(events().back(), "log,down32");
}

TEST_F(Joystick, NoJoystickChangesNothing) {
  frame(0, 0, 0b1);
  mix_input_reset();
  plat_joy_test_detach();
  plat_joy_update();
  mix_state.cross_fade = 40;
  mix_state.cross_fade2 = 41;
  trigger_add(0, "joy_button_up", "1,log,up1");
  joy_poll();
  EXPECT_EQ(mix_state.cross_fade, 40);
  EXPECT_EQ(mix_state.cross_fade2, 41);
  EXPECT_EQ(app_input.joy_buttons, 1u);
  EXPECT_EQ(app_input.joy_button_state[0], 0);
  EXPECT_TRUE(events().empty());
}

// The UI thread reads the joystick and publishes; the engine thread polls meanwhile.
TEST(JoystickThreads, SnapshotHandOver) {
  const int32_t saved_fade = mix_state.cross_fade;
  std::atomic<int> attached{-1};
  std::atomic<bool> stop{false};
  std::thread ui([&] {
    attached.store(plat_joy_test_attach());
    for (int i = 0; !stop.load(); ++i) {
      plat_joy_test_set(0, (i & 1) ? -32768 : 0, static_cast<uint32_t>(i & 3));
      plat_joy_update();
    }
    plat_joy_test_detach();
    plat_joy_update();
    plat_joy_quit();
  });
  while (attached.load() < 0) std::this_thread::yield();
  if (attached.load() != 1) {
    stop.store(true);
    ui.join();
    FAIL() << "no virtual joystick";
  }
  for (int i = 0; i < 2000; ++i) {
    mix_state.cross_fade = 100;
    joy_poll();
    EXPECT_TRUE(mix_state.cross_fade == 100 || mix_state.cross_fade == 115);
    mix_input_reset();
  }
  stop.store(true);
  ui.join();
  rec_clear();
  app_input.joy_buttons = app_input.joy_buttons_prev = 0;
  mix_state.cross_fade = saved_fade;
}

}  // namespace
