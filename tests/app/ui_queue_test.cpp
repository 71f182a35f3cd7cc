/*
 * Tests the two event queues between the window side and the engine, and what is made of the
 * events taken out of them. A test fills a queue by hand, through the keyboard hook or by injected
 * focus changes, then takes the raw events or lets a drain or replay turn them into key, mouse,
 * trigger and quit state. That state is global, so the fixture empties the queues and restores the
 * run flags around each test, while tests that change the screen size or the character receiver
 * put those back themselves. The last two tests use no queue and call the dirty list and the mouse
 * step directly.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/disp.h"
#include "app/engine.h"
#include "app/input.h"
#include "app/ui.h"
#include "control/control.h"
#include "control/requests.h"
#include "core/cfg.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/mem.h"
#include "gui/gui.h"
#include "gui/gui_window.h"
#include "platform/plat_video.h"
#include "tests/test_support.h"

namespace {
// Empties both queues and restores the run-state flags a test touches.
class UiQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cfg_reset();  // no "fastquit" or "interactive" from an earlier test
    app_take_key_events(nullptr, 0);
    app_take_win_events(nullptr, 0);
    // The flood tests count the log lines a full queue writes, so a report made by an earlier test
    // must not carry over.
    app_queue_reset_drop_logs();
    // Several tests drive eng_state to 2, the quit state; the value saved here keeps that from
    // reaching later tests in the same process.
    state_ = eng_state.load();
    ready_ = eng_ready.load();
    interactive_ = eng_interactive;
    app_background.store(0);
    app_print_request.store(0);
    app_esc_count.store(0);
    app_input_record_reset(320, 240);
  }
  void TearDown() override {
    app_take_key_events(nullptr, 0);
    app_take_win_events(nullptr, 0);
    eng_state.store(state_);
    eng_ready.store(ready_);
    eng_interactive = interactive_;
    // No saved value for these: they go back to the same 0 that SetUp starts from.
    app_background.store(0);
    app_print_request.store(0);
    app_esc_count.store(0);
    key_trigger_mode = 0;
  }
  int32_t state_ = 0;
  uint8_t ready_ = 0, interactive_ = 0;
};

// The struct's order is down, scan, flags, key; this helper takes the key code before the flags
// and leaves the scan code 0.
key_event key(uint8_t down, uint8_t vk, uint8_t flags = 0) { return key_event{down, 0, flags, vk}; }
}  // namespace

TEST_F(UiQueueTest, KeyQueueKeepsOrderAndLogsOneLineForAFlood) {
  const int mark = log_count();
  // The scan code holds the low byte of i, so the order can be checked after the take. The last
  // ten calls find the queue full and must return 0.
  for (int i = 0; i < key_event_max + 10; ++i)
    EXPECT_EQ(app_queue_key_event(key_event{1, uint8_t(i), 0, uint8_t(i >> 8)}),
              i < key_event_max ? 1 : 0);
  // Ten refused keys, one line: the report is made once for the flood, not once per key.
  auto lines = testsup::log_lines_since(mark);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "!! key queue full - key dropped !!");
  key_event out[key_event_max];
  ASSERT_EQ(app_take_key_events(out, key_event_max), key_event_max);
  for (int i = 0; i < key_event_max; ++i) EXPECT_EQ(out[i].scan, uint8_t(i));
  // After a drain the next flood is reported again.
  for (int i = 0; i <= key_event_max; ++i) app_queue_key_event(key(1, 0x41));
  // Counted from the first mark: one line from the first flood and one from the second, which
  // posts a single key more than the queue holds.
  EXPECT_EQ(testsup::log_lines_since(mark).size(), 2u);
}

TEST_F(UiQueueTest, WindowQueueDropsTheNewestAndLogsOnce) {
  const int mark = log_count();
  for (int i = 0; i < win_event_max + 3; ++i)
    app_queue_win_event(win_event{1, wm_mousemove, 0, uint32_t(i)});
  auto lines = testsup::log_lines_since(mark);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "!! window event queue full - event dropped !!");
  std::vector<win_event> out(win_event_max);
  ASSERT_EQ(app_take_win_events(out.data(), win_event_max), win_event_max);
  // lparam carries the index of each event. The last slot still holds win_event_max - 1, so the
  // three late events were refused and overwrote nothing.
  EXPECT_EQ(out[win_event_max - 1].lparam, uint32_t(win_event_max - 1));
  EXPECT_EQ(app_take_win_events(out.data(), win_event_max), 0);
}

TEST_F(UiQueueTest, HandOverAcrossThreadsLosesAndTearsNothing) {
  // One thread appends (retrying when full), this one takes; every entry arrives once, in order.
  const int total = 20000;
  std::thread producer([&] {
    for (int i = 0; i < total; ++i) {
      // The number is spread over three fields so that an entry mixed from two writes would show:
      // 19999 is 0x4E1F, giving scan 0x1F, flags 0x0E and key 4.
      key_event k{1, uint8_t(i & 0xFF), uint8_t((i >> 8) & 0x0F), uint8_t(i >> 12)};
      while (!app_queue_key_event(k)) std::this_thread::yield();
    }
  });
  std::vector<int> got;
  key_event buf[key_event_max];
  while (static_cast<int>(got.size()) < total) {
    int n = app_take_key_events(buf, key_event_max);
    // Shifts bind tighter than |, so this puts the number back together: 0x1F | 0x0E << 8 | 4 <<
    // 12 is 19999 again.
    for (int i = 0; i < n; ++i) got.push_back(buf[i].scan | buf[i].flags << 8 | buf[i].key << 12);
    if (!n) std::this_thread::yield();
  }
  // Joined before the asserts: a fatal assert returns from the test, and destroying a thread that
  // is still joinable ends the whole program.
  producer.join();
  ASSERT_EQ(static_cast<int>(got.size()), total);
  for (int i = 0; i < total; ++i) ASSERT_EQ(got[i], i);
}

TEST_F(UiQueueTest, HookHandlesEscPrintScreenAltTabAndBackground) {
  eng_ready.store(1);
  eng_state.store(0);
  app_keyboard_hook(1, 0x2C, 0x37, 1);
  EXPECT_EQ(app_print_request.load(), 1);
  EXPECT_EQ(app_last_key.load(), 0x2C);
  // Alt+Tab never reaches the queue.
  app_keyboard_hook(1, 0xA4, 0x38, 0);
  app_keyboard_hook(1, 0x09, 0x0F, 0);
  app_keyboard_hook(0, 0x09, 0x0F, 0);
  app_keyboard_hook(0, 0xA4, 0x38, 0);
  // In the background keys are not queued, but ESC still quits.
  app_background.store(1);
  app_keyboard_hook(1, 0x41, 0x1E, 0);
  // The state goes to 2 inside the hook call itself, with no drain and no quit question in
  // between.
  app_keyboard_hook(1, 0x1B, 0x01, 0);
  EXPECT_EQ(eng_state.load(), 2);
  key_event out[key_event_max];
  const int n = app_take_key_events(out, key_event_max);
  // Seven hook calls leave three entries: Print Screen, Alt down and Alt up. Both Tab events, the
  // A pressed in the background and the ESC are not among them.
  ASSERT_EQ(n, 3);
  EXPECT_EQ(out[0].key, 0x2C);
  EXPECT_EQ(out[0].flags, 1);
  EXPECT_EQ(out[1].key, 0xA4);
  EXPECT_EQ(out[2].key, 0xA4);
  EXPECT_EQ(out[2].down, 0);
}

TEST_F(UiQueueTest, EscBeforeTheEngineIsReadyAsksAnOrderedQuit) {
  eng_ready.store(0);
  eng_state.store(0);
  // With eng_ready at 0 the hook moves eng_state from 0 straight to 2 and counts the press; an ESC
  // that comes through the key drain opens the quit question, state 1, instead.
  app_keyboard_hook(1, 0x1B, 0x01, 0);
  EXPECT_EQ(eng_state.load(), 2);
  EXPECT_EQ(app_esc_count.load(), 1);
}

TEST_F(UiQueueTest, KeyDrainKeepsModifierStates) {
  eng_state.store(0);
  eng_interactive = 0;
  struct step {
    key_event k;
    uint8_t ctrl, lctrl, rctrl, mask;
  };
  // The rows build on one another and must stay in order. Releasing left Ctrl drops ctrl to 0
  // although right_ctrl stays 1; the held right key shows only there and in the mask, which goes
  // from 0x0E to 0x02.
  const step steps[] = {
      {key(1, 0xA2), 1, 1, 0, 0x06},
      {key(1, 0xA3, 1), 1, 1, 1, 0x0E},
      {key(0, 0xA2), 0, 0, 1, 0x02},  // right still held
      {key(1, 0xA0), 0, 0, 1, 0x03},
      {key(0, 0xA0), 0, 0, 1, 0x00},  // a Shift release clears the mask
  };
  for (const auto& s : steps) {
    app_queue_key_event(s.k);
    // Drained after each single event, so the state checked below is that of this step and not of
    // the whole list.
    app_key_drain();
    EXPECT_EQ(app_input.ctrl, s.ctrl);
    EXPECT_EQ(app_input.left_ctrl, s.lctrl);
    EXPECT_EQ(app_input.right_ctrl, s.rctrl);
    EXPECT_EQ(app_input.mask, s.mask);
  }
  EXPECT_EQ(key_event_count, 0);
}

// With keys driving triggers, a key_down trigger fires on the press and a key_up trigger on
// the release: one event each for one key.
TEST_F(UiQueueTest, KeyTriggersFireOncePerKey) {
  eng_state.store(0);
  eng_interactive = 0;
  // Events and triggers left by another test would show up in the list compared below, so both are
  // emptied first.
  rec_clear();
  trig_free_all();
  trigger_add(0, "key_down", "a,pressed,1");
  trigger_add(0, "key_up", "a,released,1");
  // A trigger on another key, which must stay silent while A goes down and up.
  trigger_add(0, "key_down", "b,other,1");
  app_queue_key_event(key(1, 0x41));
  app_queue_key_event(key(0, 0x41));
  app_key_drain();
  std::vector<std::string> events;
  // The walk stops before the entry tail points at, so a list whose tail is still at the head
  // gives no names.
  for (rec_event* e = &rec_list.head; e != rec_list.tail; e = e->next) events.emplace_back(e->name);
  EXPECT_EQ(events, (std::vector<std::string>{"pressed", "released"}));
  // The fixture does not clear triggers, so they are freed here; otherwise later tests that queue
  // an A or B would fire them.
  trig_free_all();
  rec_clear();
}

TEST_F(UiQueueTest, QuitQuestionTakesYesAndNo) {
  eng_interactive = 0;
  eng_state.store(0);
  // ESC opens the question (state 0 to 1). An A leaves it open, and the press of N closes it and
  // returns the state to 0.
  app_queue_key_event(key(1, 0x1B));
  app_key_drain();
  EXPECT_EQ(eng_state.load(), 1);
  app_queue_key_event(key(1, 0x41));
  app_key_drain();
  EXPECT_EQ(eng_state.load(), 1);
  app_queue_key_event(key(1, 0x4E));
  app_key_drain();
  EXPECT_EQ(eng_state.load(), 0);
  // Both events go through one drain: ESC opens the question and the release of Y, not its press,
  // answers it, so the state runs from 0 over 1 to 2.
  app_queue_key_event(key(1, 0x1B));
  app_queue_key_event(key(0, 0x59));
  app_key_drain();
  EXPECT_EQ(eng_state.load(), 2);
}

TEST_F(UiQueueTest, CharactersFollowShiftAndTheScanTable) {
  struct c {
    uint8_t key;
    int32_t scan;
    int shift;
    int ch;
  };
  // Letters and signs depend on Shift and the scan code, as 0xBA with scan 0x27 gives ; or :. The
  // last two, 0x1B and 0x61, are expected back as their own key codes.
  const c cases[] = {{0x41, 0x1E, 0, 'a'}, {0x41, 0x1E, 1, 'A'}, {0xBA, 0x27, 1, ':'},
                     {0xBA, 0x27, 0, ';'}, {0x32, 0x03, 1, '@'}, {0x1B, 0x01, 0, 0x1B},
                     {0x61, 0x4F, 0, 0x61}};
  // The cast makes a failure print the key code as a number; a uint8_t would be streamed as a
  // character.
  for (const auto& t : cases) EXPECT_EQ(app_key_char(t.key, t.scan, t.shift), t.ch) << int(t.key);
}

namespace {
// The receiver is a free function with no state of its own, so what it collects is kept at
// namespace scope and cleared before each case.
std::vector<int32_t> typed_chars;
void collect_typed(int32_t ch) { typed_chars.push_back(ch); }
}  // namespace

// Typed characters reach the line entry from the blank (0x20) up to 0x7F, the ends of the
// printable range included; codes outside it do not. A text field holds the keyboard, so
// the keys go nowhere else.
TEST_F(UiQueueTest, TypedCharactersFromTheBlankTo7FReachTheLineEntry) {
  eng_state.store(0);
  eng_interactive = 1;
  const uint8_t grab = gui_key_grab, has_gui = disp_has_gui;
  gui_key_grab = 1;
  disp_has_gui = 0;
  key_char_receiver = collect_typed;
  // Backspace, 0x08, lies below the blank and still arrives, as 8, while its neighbours outside
  // the range, 0x1F and 0x80, give nothing.
  const struct {
    uint8_t vk, scan;
    bool shift;
    int32_t ch;  // -1: none
  } cases[] = {{0x20, 0x39, false, ' '}, {0xC0, 0x29, true, '~'}, {0xC0, 0x29, false, '`'},
               {0x5A, 0x2C, false, 'z'}, {0x5A, 0x2C, true, 'Z'},  {0x41, 0x1E, false, 'a'},
               {0x7F, 0x00, false, 0x7F}, {0x1F, 0x00, false, -1}, {0x80, 0x00, false, -1},
               {0x08, 0x0E, false, 8}};
  for (const auto& c : cases) {
    typed_chars.clear();
    // Shift goes into the queue before the key and comes up after it, so the drain meets the key
    // while Shift is held.
    if (c.shift) app_queue_key_event(key_event{1, 0x2A, 0, 0xA0});
    app_queue_key_event(key_event{1, c.scan, 0, c.vk});
    // The release is queued as well: the comparison below allows one character per key, so the
    // release must not add a second.
    app_queue_key_event(key_event{0, c.scan, 0, c.vk});
    if (c.shift) app_queue_key_event(key_event{0, 0x2A, 0, 0xA0});
    app_key_drain();
    EXPECT_EQ(typed_chars, c.ch < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{c.ch}) << int(c.vk);
  }
  // The fixture does not know the receiver, so it is taken off here and later tests do not type
  // into typed_chars.
  key_char_receiver = nullptr;
  gui_key_grab = grab;
  disp_has_gui = has_gui;
}

TEST_F(UiQueueTest, ReplayReadsMouseAndWheel) {
  struct w {
    uint32_t wparam;
    int steps;
  };
  // The notch count is the signed high word divided by 120, cut toward zero: 240 gives 2, 0xFF88
  // is -120 and gives -1, and 60 gives 0.
  for (const auto& t : {w{240u << 16, 2}, w{0xFF88u << 16, -1}, w{60u << 16, 0}}) {
    app_raw_mouse.wheel = 0;  // as the frame's mouse step leaves it
    app_queue_win_event(win_event{1, wm_mousewheel, t.wparam, 0});
    app_win_events_replay();
    EXPECT_EQ(app_raw_mouse.wheel, t.steps);
  }
  // Notches that come within one frame add up: one up, two up, one down is two up.
  app_raw_mouse.wheel = 0;
  for (const uint32_t wparam : {120u << 16, 240u << 16, 0xFF88u << 16})
    app_queue_win_event(win_event{1, wm_mousewheel, wparam, 0});
  app_win_events_replay();
  EXPECT_EQ(app_raw_mouse.wheel, 2);
  app_raw_mouse.wheel = 0;
  // The position is two signed 16-bit halves: the low word 0xFFFE is x = -2, the high word is y =
  // 7. The button bits 0x01, 0x02 and 0x10 add up to 0x13: left, right and middle.
  app_queue_win_event(win_event{1, wm_mousemove, 0x13, (7u << 16) | 0xFFFEu});
  app_win_events_replay();
  EXPECT_EQ(app_raw_mouse.x, -2);
  EXPECT_EQ(app_raw_mouse.y, 7);
  EXPECT_EQ(app_raw_mouse.left, 1);
  EXPECT_EQ(app_raw_mouse.right, 1);
  EXPECT_EQ(app_raw_mouse.middle, 1);
  EXPECT_EQ(win_event_count, 0);
}

// The focus going from one of the program's windows to another is no loss of the program's
// focus: that kill-focus names the window that took it. Only a loss that no window of ours
// follows says the focus left the program (both parameters 0), which releases the GUI displays.
TEST_F(UiQueueTest, FocusLeavesTheProgramOnlyWhenNoWindowOfItsOwnTakesIt) {
  ASSERT_EQ(app_video_init(), 1);
  const int a = app_ui_window_open("a", -1, 64, 48, 0, 64, 48);
  const int b = app_ui_window_open("b", -1, 64, 48, 0, 64, 48);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  app_ui_events_always.store(1);
  // Pumps well past any wait for the events behind a loss; the focus messages queued.
  const auto pumped = [] {
    for (int i = 0; i < 30; ++i) {
      app_ui_pump_once();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The buffer has room for a full queue, so one take empties it; messages other than focus ones
    // are dropped here and cannot disturb the comparison.
    std::vector<win_event> all(win_event_max), focus;
    const int n = app_take_win_events(all.data(), win_event_max);
    for (int i = 0; i < n; ++i)
      if (all[i].message == wm_killfocus || all[i].message == wm_activate) focus.push_back(all[i]);
    return focus;
  };
  const auto same = [](const std::vector<win_event>& got, const std::vector<win_event>& want) {
    if (got.size() != want.size()) return false;
    for (size_t i = 0; i < got.size(); ++i)
      if (got[i].window != want[i].window || got[i].message != want[i].message ||
          got[i].wparam != want[i].wparam || got[i].lparam != want[i].lparam)
        return false;
    return true;
  };
  // Throws away the focus messages that opening the two windows may have queued, so the first move
  // is compared with its own messages only.
  pumped();
  const uint32_t ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
  struct step {
    int window, gained;
  };
  struct move {
    const char* what;
    std::vector<step> steps;
    std::vector<win_event> queued;
    uint8_t background;
  };
  // The moves run in order, each starting from the focus the one before left. In the second the
  // gain comes before the loss, and the kill-focus must still name a. Only the third, a loss with
  // no gain, sets app_background, and the fourth clears it again.
  const move moves[] = {
      {"a to b", {{a, 0}, {b, 1}}, {{a, wm_killfocus, ub, 0}, {b, wm_activate, 1, 0}}, 0},
      {"b to a, the gain first", {{a, 1}, {b, 0}}, {{a, wm_activate, 1, 0}, {b, wm_killfocus, ua, 0}}, 0},
      {"a to another program", {{a, 0}}, {{a, wm_killfocus, 0, 0}}, 1},
      {"back to b", {{b, 1}}, {{b, wm_activate, 1, 0}}, 0},
  };
  for (const move& m : moves) {
    // All steps of a move are injected before the pump runs, so a loss and the gain that belongs
    // to it are waiting together.
    for (const step& s : m.steps) ASSERT_EQ(plat_inject_focus(s.window, s.gained), 1) << m.what;
    const std::vector<win_event> got = pumped();
    EXPECT_TRUE(same(got, m.queued)) << m.what << ": " << got.size() << " focus messages";
    EXPECT_EQ(app_background.load(), m.background) << m.what;
  }
  app_ui_events_always.store(0);
  app_ui_window_close(a);
  app_ui_window_close(b);
}

TEST_F(UiQueueTest, DirtyListMergesCellsAndStopsWhenFull) {
  const int32_t saved = dirty_count;
  dirty_count = 0;
  gui_full_redraw = 0;
  disp_dirty_add_merged(0, 0, 8, 8);
  disp_dirty_add_merged(8, 0, 8, 8);
  disp_dirty_add_merged(16, 0, 8, 8);
  disp_dirty_add_merged(0, 8, 8, 8);
  // The first three cells touch side by side in one row and become one rectangle, 3 * 8 = 24 wide;
  // the cell at y = 8 starts a second one.
  ASSERT_EQ(dirty_count, 2);
  EXPECT_EQ(dirty_rects[0].w, 24);
  EXPECT_EQ(dirty_rects[1].y, 8);
  // Leaves one free slot: the first add takes it and the second is dropped, so the last rectangle
  // keeps x = 1 and the count stays at dirty_max.
  dirty_count = dirty_max - 1;
  disp_dirty_add(1, 2, 3, 4);
  disp_dirty_add(5, 6, 7, 8);
  EXPECT_EQ(dirty_count, dirty_max);
  EXPECT_EQ(dirty_rects[dirty_max - 1].x, 1);
  dirty_count = saved;
}

TEST_F(UiQueueTest, MouseStepMapsThePreviewIntoTheView) {
  const int32_t sw = screen_width, sh = screen_height, mode = gui_view_mode;
  const uint8_t has_gui = disp_has_gui;
  screen_width = 1280;
  screen_height = 720;
  gui_view_mode = 1;  // row 0 alone: view 3
  disp_has_gui = 0;
  struct click {
    int32_t x, y;
    int32_t vx, vy;  // view 3 afterwards
  };
  // Preview 640 x 360 from row 60: (320, 240) is the frame centre; row 50 is above the picture.
  const click clicks[] = {{320, 240, 640, 360}, {0, 60, 0, 0}, {100, 50, 0, 0}, {639, 419, 1278, 718}};
  for (const auto& c : clicks) {
    // Each click starts from position 0, 0, so a value left by the click before cannot pass for a
    // result.
    app_input_record_reset(0, 0);
    app_raw_mouse.x = c.x;
    app_raw_mouse.y = c.y;
    app_raw_mouse.left = 1;
    app_mouse_frame();
    EXPECT_EQ(app_input.view_x[3], c.vx) << c.x << "," << c.y;
    EXPECT_EQ(app_input.view_y[3], c.vy) << c.x << "," << c.y;
    EXPECT_EQ(app_mouse_area, 1);
    EXPECT_EQ(app_drag_view, 3);
    // A second frame with the button up must end the drag; otherwise the next click would begin
    // inside the old one.
    app_raw_mouse.left = 0;
    app_mouse_frame();
    EXPECT_EQ(app_drag_view, -1);
  }
  screen_width = sw;
  screen_height = sh;
  gui_view_mode = mode;
  disp_has_gui = has_gui;
  app_input_record_reset(320, 240);
}
