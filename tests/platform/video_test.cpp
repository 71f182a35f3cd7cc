/*
 * Checks the key table, the path of a frame from back buffer to window, injected input and the
 * display setup. Window tests follow one order: open, copy into the back buffer, flip, pump, read
 * back and compare colours. Video is started by the first fixture test that finds it down and is
 * then left up for the next ones. Engine globals are shared by the whole process, so tests that
 * change roles, sizes or the engine state put the old values back at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/disp.h"
#include "app/engine.h"
#include "app/entry.h"
#include "app/input.h"
#include "app/ui.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/mem.h"
#include "platform/plat_video.h"
#include "tests/test_support.h"

namespace {
// Each channel depends on the position in its own way, so a shifted or wrongly strided picture
// does not match. Pixel (3, 2) has red 23, green 10 and blue 1, giving 0xAB170A01. A pixel's value
// does not depend on w or h.
std::vector<uint32_t> pattern(int w, int h) {
  std::vector<uint32_t> f(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      f[y * w + x] = uint32_t((x * 7 + y) & 255) << 16 | uint32_t((y * 5) & 255) << 8 |
                     uint32_t((x ^ y) & 255) | 0xAB000000u;
  return f;
}

// The top byte is left out, so the 0xAB that pattern() puts there need not come back from a
// window.
bool same_colour(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if ((a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF)) return false;
  return true;
}

// Every test here runs on the offscreen driver.
class VideoTest : public ::testing::Test {
 protected:
  // The driver has to be in the environment before app_video_init, since SDL picks it when video
  // starts. A failed start here is fatal, so the test body does not run.
  void SetUp() override {
    plat_message_box_enabled.store(0);
    if (!plat_video_ready()) {
      setenv("SDL_VIDEODRIVER", "offscreen", 1);
      ASSERT_EQ(app_video_init(), 1);
    }
  }
  void TearDown() override { plat_message_box_enabled.store(1); }
};
}  // namespace

TEST(KeyTable, MapsKeyPositionsToTheEngineCodes) {
  struct row {
    int sc;  // USB usage code of the key position
    uint8_t vk, scan, flags, ch;
  };
  // A ch of 0 means the key gives no character. Enter (40) and keypad Enter (88) share vk, scan
  // and character, so only flags tells them apart.
  const row rows[] = {
      {4, 0x41, 0x1E, 0, 'a'},      {29, 0x5A, 0x2C, 0, 'z'},    {30, 0x31, 0x02, 0, '1'},
      {39, 0x30, 0x0B, 0, '0'},     {40, 0x0D, 0x1C, 0, 0x0D},   {41, 0x1B, 0x01, 0, 0x1B},
      {43, 0x09, 0x0F, 0, 0x09},    {44, 0x20, 0x39, 0, ' '},    {51, 0xBA, 0x27, 0, ';'},
      {57, 0x14, 0x3A, 0, 0},       {58, 0x70, 0x3B, 0, 0},      {69, 0x7B, 0x58, 0, 0},
      {70, 0x2C, 0x37, 1, 0},       {82, 0x26, 0x48, 1, 0},      {88, 0x0D, 0x1C, 1, 0x0D},
      {224, 0xA2, 0x1D, 0, 0},      {228, 0xA3, 0x1D, 1, 0},     {226, 0xA4, 0x38, 0, 0},
      {230, 0xA5, 0x38, 1, 0},      {227, 0x5B, 0x5B, 1, 0},     {225, 0xA0, 0x2A, 0, 0},
  };
  for (const auto& r : rows) {
    plat_key k;
    ASSERT_EQ(plat_key_lookup(r.sc, &k), 1) << r.sc;
    EXPECT_EQ(k.vk, r.vk) << r.sc;
    EXPECT_EQ(k.scan, r.scan) << r.sc;
    EXPECT_EQ(k.flags, r.flags) << r.sc;
    EXPECT_EQ(k.ch, r.ch) << r.sc;
  }
  // k starts out filled with ones, so a vk of 0 afterwards shows that a failed lookup clears it.
  // Position 3 lies just below the letter A at 4.
  for (int bad : {0, -1, 3, 1000}) {
    plat_key k{1, 1, 1, 1};
    EXPECT_EQ(plat_key_lookup(bad, &k), 0);
    EXPECT_EQ(k.vk, 0);
  }
  EXPECT_EQ(plat_key_lookup(4, nullptr), 0);
}

TEST(KeyTable, CharactersAgreeWithTheKeyDrain) {
  // The main block: letters, digits and punctuation give the same character through the table
  // and through the drain's own rule, with and without Shift for the letters.
  for (int sc = 4; sc <= 56; ++sc) {
    plat_key k;
    // Passes over positions without a printable character, such as Enter with 0x0D or Escape with
    // 0x1B.
    if (!plat_key_lookup(sc, &k) || k.ch < 0x20 || k.ch > 0x7E) continue;
    EXPECT_EQ(app_key_char(k.vk, k.scan, 0), k.ch) << sc;
  }
}

TEST_F(VideoTest, MessageBoxNeverShowsUnderTest) {
  EXPECT_EQ(plat_message_box("t", "x"), 0);
}

TEST_F(VideoTest, PresentedFrameIsWhatTheWindowShows) {
  const int W = 64, H = 48;
  int id = app_ui_window_open("test", -1, W, H, 0, W, H);
  ASSERT_GT(id, 0);
  auto frame = pattern(W, H);
  int32_t w = 0, h = 0;
  uint32_t* back = app_ui_frame_back(id, &w, &h);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(w, W);
  ASSERT_EQ(h, H);
  // The copy writes W * H pixels with no bound of its own, which is why the back buffer's size is
  // asserted first.
  std::copy(frame.begin(), frame.end(), back);
  app_ui_frame_flip(id);
  app_ui_pump_once();
  std::vector<uint32_t> out(W * H);
  ASSERT_EQ(app_ui_window_read(id, out.data(), W, H), 1);
  EXPECT_TRUE(same_colour(out, frame));
  app_ui_window_close(id);
  EXPECT_EQ(plat_window_valid(id), 0);
  EXPECT_EQ(app_ui_frame_back(id, nullptr, nullptr), nullptr);
}

// Offscreen, the pump keeps the newest frame back from the window until a read asks for it:
// whatever flips and pumps came before, a read shows the last flipped frame, and a window
// resized since shows only what was flipped at its new size.
TEST_F(VideoTest, ReadShowsTheLastFlippedFrameHoweverThePumpRan) {
  // The case under test exists only offscreen, so any other driver ends the test here.
  ASSERT_EQ(plat_video_headless(), 1);
  struct step_case {
    int frames;        // frames flipped, each a different picture
    bool pump_each;    // a pump after every flip
    bool pump_after;   // one more pump before the read
  };
  // In the last case four frames are flipped with no pump at all, and the read alone must bring
  // out the fourth.
  const step_case cases[] = {{1, false, false}, {1, true, false}, {2, true, true},
                             {3, false, true},  {3, true, false}, {4, false, false}};
  const int W = 24, H = 10;
  for (const step_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frames << " frames, pump each " << c.pump_each);
    int id = app_ui_window_open("lazy", -1, W, H, 0, W, H);
    ASSERT_GT(id, 0);
    std::vector<uint32_t> last;
    for (int f = 0; f < c.frames; ++f) {
      last = pattern(W, H);
      // Makes each frame a different picture, so a stale one fails the comparison: f = 0 changes
      // nothing, and f = 3 flips the bits of 0xBD8145, still within the 24 colour bits.
      for (uint32_t& p : last) p ^= static_cast<uint32_t>(f * 0x3F2B17);
      std::copy(last.begin(), last.end(), app_ui_frame_back(id, nullptr, nullptr));
      app_ui_frame_flip(id);
      if (c.pump_each) app_ui_pump_once();
    }
    if (c.pump_after) app_ui_pump_once();
    std::vector<uint32_t> out(W * H);
    ASSERT_EQ(app_ui_window_read(id, out.data(), W, H), 1);
    EXPECT_TRUE(same_colour(out, last));
    // A second read without a new frame shows the same picture.
    std::vector<uint32_t> again(W * H);
    ASSERT_EQ(app_ui_window_read(id, again.data(), W, H), 1);
    // Compares all 32 bits, unlike same_colour, so the top byte must repeat as well.
    EXPECT_EQ(again, out);

    ASSERT_EQ(app_ui_window_resize(id, W + 8, H + 4), 1);
    const auto bigger = pattern(W + 8, H + 4);
    // The back buffer is fetched again after the resize: this copy writes 32 x 14 = 448 pixels,
    // while the old size held 240.
    std::copy(bigger.begin(), bigger.end(), app_ui_frame_back(id, nullptr, nullptr));
    app_ui_frame_flip(id);
    app_ui_pump_once();
    std::vector<uint32_t> seen((W + 8) * (H + 4));
    ASSERT_EQ(app_ui_window_read(id, seen.data(), W + 8, H + 4), 1);
    EXPECT_TRUE(same_colour(seen, bigger));
    app_ui_window_close(id);
  }
}

TEST_F(VideoTest, AnotherThreadGetsItsWindowThroughTheUiPump) {
  const int W = 40, H = 30;
  auto frame = pattern(W, H);
  std::atomic<int> id{0}, done{0};
  std::thread engine([&] {
    int w = app_ui_window_open("engine", -1, W, H, 0, W, H);
    if (w) {
      uint32_t* back = app_ui_frame_back(w, nullptr, nullptr);
      std::copy(frame.begin(), frame.end(), back);
      app_ui_frame_flip(w);
    }
    // id is stored before done, so once the main thread sees done the id is final. A failed open
    // still gets here with 0, which ends the loop below and fails the check on id.
    id.store(w);
    done.store(1);
  });
  // Pumps until the engine thread has finished. Joining first would leave its window request with
  // no pump to serve it.
  while (!done.load()) {
    app_ui_pump_once();
    std::this_thread::yield();
  }
  engine.join();
  ASSERT_GT(id.load(), 0);
  app_ui_pump_once();
  std::vector<uint32_t> out(W * H);
  ASSERT_EQ(app_ui_window_read(id.load(), out.data(), W, H), 1);
  EXPECT_TRUE(same_colour(out, frame));
  app_ui_window_close(id.load());
}

TEST_F(VideoTest, InjectedKeysReachTheKeyQueue) {
  const uint8_t ready = eng_ready.load();
  // The exact count of 3 below needs a queue with nothing left over from earlier input.
  app_take_key_events(nullptr, 0);
  app_background.store(0);
  ASSERT_EQ(plat_inject_key(4, 1), 1);   // A
  ASSERT_EQ(plat_inject_key(228, 1), 1); // right Ctrl
  ASSERT_EQ(plat_inject_key(4, 0), 1);
  app_ui_pump_once();
  key_event out[key_event_max];
  const int n = app_take_key_events(out, key_event_max);
  // Events keep the order of injection: A down, right Ctrl down, A up. Their codes are those of
  // the table rows for positions 4 and 228.
  ASSERT_EQ(n, 3);
  EXPECT_EQ(out[0].key, 0x41);
  EXPECT_EQ(out[0].scan, 0x1E);
  EXPECT_EQ(out[0].down, 1);
  EXPECT_EQ(out[1].key, 0xA3);
  EXPECT_EQ(out[1].flags, 1);
  EXPECT_EQ(out[2].down, 0);
  eng_ready.store(ready);
}

TEST_F(VideoTest, DesktopQuitAsksTheOrderedQuit) {
  const int32_t state = eng_state.load();
  eng_state.store(0);
  ASSERT_EQ(plat_inject_quit(), 1);
  app_ui_pump_once();
  EXPECT_EQ(eng_state.load(), 2);
  eng_state.store(state);
}

TEST_F(VideoTest, DisplaySetupGivesRolesAndShowsTheOutput) {
  struct role_case {
    int32_t primary, secondary;
    int32_t primary_after, secondary_after;
    const char* line;
  };
  // A full-screen window covers the display: a frame of the display's size shows 1:1.
  int32_t dw = 0, dh = 0;
  ASSERT_EQ(plat_display_bounds(0, nullptr, nullptr, &dw, &dh), 1);
  // Display indexes run from 0 to count - 1, so the count itself is refused.
  ASSERT_EQ(plat_display_bounds(plat_display_count(), nullptr, nullptr, &dw, &dh), 0);
  const std::string size = std::to_string(dw) + " " + std::to_string(dh);
  const std::string out_line = "> primary < output: " + size, gui_line = "> primary < gui: " + size;
  const std::string sec_line = "> secondary < gui: " + size;
  // In these rows 0 is the output role, 1 the GUI role and -1 none. The first row asks for output
  // on both heads and must lose the secondary role.
  const role_case cases[] = {
      {0, 0, 0, -1, "DISPLAY_SECONDARY: no dual-head graphics card"},
      {0, -1, 0, -1, out_line.c_str()},
      {1, -1, 1, -1, gui_line.c_str()},
      {-1, 1, -1, -1, sec_line.c_str()},
  };
  const int32_t sw = screen_width, sh = screen_height, ow = output_width, oh = output_height;
  const int32_t pr = disp_primary_role, sr = disp_secondary_role;
  const int32_t s0 = output_scanline_first, s1 = output_scanline_last;
  uint32_t* fo = frame_pool.frame_output;
  const uint8_t win = gui_windowed_on;
  screen_width = output_width = dw;
  screen_height = output_height = dh;
  output_scanline_first = 0;
  output_scanline_last = dh - 1;
  gui_windowed_on = 0;
  // One row more than the display shows; the comparison below cuts off these last dw pixels.
  auto frame = pattern(dw, dh + 1);
  frame_pool.frame_output = frame.data();
  for (const auto& c : cases) {
    disp_primary_role = c.primary;
    disp_secondary_role = c.secondary;
    // Marks the log before the setup, so a line from an earlier case cannot satisfy the checks.
    const int mark = log_count();
    ASSERT_EQ(disp_setup(), 1);
    EXPECT_TRUE(testsup::log_has_since(mark, "> display(s) init <"));
    EXPECT_TRUE(testsup::log_has_since(mark, c.line)) << c.line;
    EXPECT_EQ(disp_primary_role, c.primary_after);
    EXPECT_EQ(disp_secondary_role, c.secondary_after);
    EXPECT_EQ(disp_devices.count, plat_display_count());
    // Index 7 stands for a device that is not there: the lookup gives null and presenting reports
    // failure.
    EXPECT_EQ(disp_device_get(&disp_devices, 7), nullptr);
    EXPECT_EQ(disp_present(7), disp_e_fail);
    // With no primary role, as in the last row, there is no picture on device 0 to compare.
    if (c.primary_after != -1) {
      ASSERT_EQ(disp_present(0), 0);
      app_ui_pump_once();
      std::vector<uint32_t> out(static_cast<size_t>(dw) * dh);
      disp_device* d = disp_device_get(&disp_devices, 0);
      ASSERT_NE(d, nullptr);
      ASSERT_EQ(app_ui_window_read(d->window, out.data(), dw, dh), 1);
      EXPECT_TRUE(same_colour(out, std::vector<uint32_t>(frame.begin(), frame.end() - dw)));
    }
    // Releases this case's devices before the next disp_setup builds its own list.
    disp_list_release();
  }
  // frame_output points into the local vector, so it must be put back before that vector is
  // destroyed.
  frame_pool.frame_output = fo;
  screen_width = sw;
  screen_height = sh;
  output_width = ow;
  output_height = oh;
  output_scanline_first = s0;
  output_scanline_last = s1;
  disp_primary_role = pr;
  disp_secondary_role = sr;
  gui_windowed_on = win;
}
