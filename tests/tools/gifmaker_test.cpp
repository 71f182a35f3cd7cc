// The GIF maker over a generated output frame: rectangles, capture moments, loop counts and
// the written files, read back by ImageMagick and by the file's own bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/eng_run.h"
#include "app/engine.h"
#include "control/control.h"
#include "core/pack.h"
#include "gui/gui.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/mem.h"
#include "gfx/coltab.h"
#include "gfx/gif_anim.h"
#include "sources/host/source_host.h"
#include "tests/test_support.h"
#include "tools/gifmaker.h"

namespace fs = std::filesystem;

namespace {

// Drives the GIF maker without an engine: a test sets request bytes in p, or presses a button on
// the live block, and the next render() carries them out. The tool works on globals (screen size,
// clock, snap directory, the open animation), so SetUp sets them to known values and TearDown puts
// them back for later tests.
class GifMaker : public ::testing::Test {
 protected:
  testsup::ScratchDir dir;
  // These initialisers run at construction, before SetUp changes the globals.
  int32_t saved_w = screen_width, saved_h = screen_height, saved_clock = clock_real_ms;
  char saved_snap[256];
  std::vector<uint32_t> output, view;
  gifmaker_params p{};

  static void SetUpTestSuite() { gfx_init(); }
  void SetUp() override {
    std::memcpy(saved_snap, rec_snap_dir, sizeof saved_snap);
    std::snprintf(rec_snap_dir, sizeof rec_snap_dir, "snap");
    cfg_reset();
    size(1280, 720);
    clock_real_ms = 0;
    gif_palette_332();
  }
  void TearDown() override {
    gif_anim_close();
    gifmaker_release();
    cfg_reset();
    screen_width = saved_w;
    screen_height = saved_h;
    // The row offsets are rebuilt after every change of the screen size, here as in size().
    row_offsets_build();
    clock_real_ms = saved_clock;
    std::memcpy(rec_snap_dir, saved_snap, sizeof saved_snap);
  }
  // An output frame whose pixel tells its place: blue = x & 255, green = y & 255, red = x >> 8.
  void size(int32_t w, int32_t h) {
    screen_width = w;
    screen_height = h;
    row_offsets_build();
    output.assign(size_t(w) * h, 0);
    // The view has one row more than the output, so row index h still lies inside the buffer.
    view.assign(size_t(w) * (h + 1), 0);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        output[size_t(y) * w + x] = uint32_t(x & 255) | uint32_t(y & 255) << 8 | uint32_t(x >> 8) << 16;
  }
  void defaults() {
    gifmaker_defaults(&p);
    gifmaker_tick(&p);
  }
  void render() { gifmaker_render(&p, output.data(), view.data()); }
  std::vector<std::string> gifs() const {
    std::vector<std::string> out;
    // Nothing in the fixture creates "snap"; saving does. Before the first save the list is
    // therefore empty.
    if (fs::exists("snap"))
      for (const auto& e : fs::directory_iterator("snap")) out.push_back(e.path().string());
    return out;
  }
  static std::string identify(const std::string& path, const char* format) {
    int status = -1;
    std::string out = testsup::run_command("identify -format '" + std::string(format) + "' '" + path + "'", &status);
    EXPECT_EQ(status, 0) << out;
    return out;
  }
  // The loop count of the NETSCAPE2.0 extension, -1 when the file has none.
  static int loop_count(const std::string& path) {
    // After the 11-byte name come a block size and a sub-block id, then the count, low byte first,
    // at offsets 13 and 14. FF FF reads as 65535.
    const std::string b = testsup::read_file(path);
    const size_t at = b.find("NETSCAPE2.0");
    if (at == std::string::npos || at + 15 > b.size()) return -1;
    return uint8_t(b[at + 13]) | uint8_t(b[at + 14]) << 8;
  }
};

TEST_F(GifMaker, TenFramesSavedAtFullFrameWithTheSnapDelay) {
  defaults();
  EXPECT_EQ(p.sx, 0);
  EXPECT_EQ(p.sy, 0);
  EXPECT_EQ(p.ex, 1279);
  EXPECT_EQ(p.ey, 719);
  for (int i = 0; i < 10; ++i) {
    // gifmaker_button() acts on gifmaker_live, not on p, so the block is copied in before the
    // press and back out for render().
    gifmaker_live = p;
    gifmaker_button(1);
    p = gifmaker_live;
    render();
    clock_real_ms += 40;
  }
  EXPECT_EQ(p.frame_count, 10);
  p.save_request = 1;
  render();
  const std::vector<std::string> files = gifs();
  ASSERT_EQ(files.size(), 1u);
  const std::string name = fs::path(files[0]).filename().string();
  EXPECT_EQ(name.rfind("vexa-", 0), 0u) << name;
  EXPECT_EQ(fs::path(name).extension(), ".gif");
  std::string expected;
  for (int i = 0; i < 10; ++i) expected += "4 1280x720\n";
  // %T is the frame delay in hundredths of a second, so 4 means 40 ms. The doubled backslash
  // leaves \n for ImageMagick to expand, giving one line per frame.
  EXPECT_EQ(identify(files[0], "%T %wx%h\\n"), expected);
  EXPECT_EQ(loop_count(files[0]), 65535);
}

TEST_F(GifMaker, LoopCountFollowsTheRepeatSwitches) {
  // With repeat off the extension is still written, with count 0 (-1 would mean it is absent).
  // Endless wins over the count and gives 65535. The field has 16 bits, so 65536 (0x10000) is
  // stored as 0.
  struct Case {
    uint8_t repeat, endless;
    int32_t count;
    int expected;
  } cases[] = {{0, 0, 3, 0}, {1, 0, 3, 3}, {1, 1, 3, 65535}, {1, 0, 65536, 0}};
  for (const Case& c : cases) {
    // Each case expects exactly one file, so the one from the case before is removed.
    fs::remove_all("snap");
    defaults();
    p.repeat = c.repeat;
    p.endless = c.endless;
    p.repeat_count = c.count;
    p.add_request = 1;
    render();
    p.save_request = 1;
    render();
    const std::vector<std::string> files = gifs();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(loop_count(files[0]), c.expected) << int(c.repeat) << int(c.endless) << " " << c.count;
    // The frames stay after a save; without the erase the next case would add to the same
    // animation.
    p.erase_request = 1;
    render();
  }
}

TEST_F(GifMaker, ADragEitherWayCapturesTheSameRectangle) {
  // Both edges belong to the rectangle: columns 100 to 300 make 201 and rows 50 to 200 make 151,
  // whichever corner the drag starts from.
  struct Case {
    int32_t x0, y0, x1, y1;
  } cases[] = {{300, 200, 100, 50}, {100, 50, 300, 200}};
  for (const Case& c : cases) {
    defaults();
    gifmaker_input(&p, c.x0, c.y0, 1);
    gifmaker_input(&p, (c.x0 + c.x1) / 2, (c.y0 + c.y1) / 2, 1);
    gifmaker_input(&p, c.x1, c.y1, 1);
    // The same point with the button up ends the drag; the tick that follows comes before the
    // capture.
    gifmaker_input(&p, c.x1, c.y1, 0);
    EXPECT_EQ(p.dragging, 0);
    gifmaker_tick(&p);
    p.add_request = 1;
    render();
    EXPECT_EQ(p.cap_x, 100);
    EXPECT_EQ(p.cap_y, 50);
    EXPECT_EQ(p.cap_w, 201);
    EXPECT_EQ(p.cap_h, 151);
    ASSERT_EQ(gif_anim.width, 201);
    ASSERT_EQ(gif_anim.height, 151);
    p.save_request = 1;
    render();
    const std::vector<std::string> files = gifs();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(identify(files[0], "%wx%h"), "201x151");
    // The corner pixels carry their places (3-3-2 quantised: compare the high bits).
    int status = -1;
    // Image pixel (200, 150) is the last corner, frame pixel (300, 200), so its blue should be
    // near 300 & 255 = 44 and its green near 200. The fx channels run from 0 to 1, hence the
    // factor 255.
    const std::string px = testsup::run_command(
        "convert '" + files[0] + "[0]' -format '%[fx:int(255*u.p{0,0}.b)] %[fx:int(255*u.p{0,0}.g)] "
        "%[fx:int(255*u.p{200,150}.b)] %[fx:int(255*u.p{200,150}.g)]' info:", &status);
    ASSERT_EQ(status, 0) << px;
    int b0, g0, b1, g1;
    ASSERT_EQ(std::sscanf(px.c_str(), "%d %d %d %d", &b0, &g0, &b1, &g1), 4) << px;
    EXPECT_NEAR(b0, 100, 8);
    EXPECT_NEAR(g0, 50, 8);
    EXPECT_NEAR(b1, 300 & 255, 8);
    EXPECT_NEAR(g1, 200, 8);
    fs::remove_all("snap");
    p.erase_request = 1;
    render();
  }
}

TEST_F(GifMaker, FixedSizeIsCentredAndMovesWhenItDoesNotFit) {
  cfg_add_line("gifmaker_fixdim");
  defaults();
  // A 512 x 512 square centred in 1280 x 720 starts at (1280 - 512) / 2 = 384 and (720 - 512) / 2
  // = 104. The end is inclusive: 384 + 511 = 895.
  EXPECT_EQ(p.sx, 384);
  EXPECT_EQ(p.sy, 104);
  EXPECT_EQ(p.ex, 895);
  EXPECT_EQ(p.ey, 615);
  // A square starting at x = 1000 would end at 1511, past column 1279. The expected left edge is
  // then 0, not the nearest fit at 768.
  gifmaker_input(&p, 1000, 300, 1);
  gifmaker_input(&p, 1000, 300, 0);
  gifmaker_tick(&p);
  EXPECT_EQ(p.sx, 0);
  EXPECT_EQ(p.ex, 511);
  // 512 rows do not fit below 300 in 720 either.
  EXPECT_EQ(p.sy, 0);
  EXPECT_EQ(p.ey, 511);
}

TEST_F(GifMaker, FixedSizeIsClampedIntoSmallerFrames) {
  // The frames are too small in both directions, in height only, and in width by a single column.
  struct Case {
    int32_t w, h;
  } cases[] = {{320, 240}, {640, 480}, {511, 600}};
  cfg_add_line("gifmaker_fixdim");
  for (const Case& c : cases) {
    size(c.w, c.h);
    defaults();
    EXPECT_GE(p.sx, 0);
    EXPECT_GE(p.sy, 0);
    EXPECT_LT(p.ex, c.w);
    EXPECT_LT(p.ey, c.h);
    p.add_request = 1;
    render();
    EXPECT_EQ(p.frame_count, 1) << c.w << "x" << c.h;
    EXPECT_EQ(gif_anim.width, std::min(512, c.w));
    EXPECT_EQ(gif_anim.height, std::min(512, c.h));
    // Erasing lets the next case start an animation of its own size.
    p.erase_request = 1;
    render();
  }
}

TEST_F(GifMaker, AutoSnapTakesAtMostOneFramePerPeriod) {
  defaults();
  p.auto_snap = 1;
  p.snap_fps = 10;
  p.last_capture = 0;
  std::vector<int32_t> times;
  // The clock runs from 0 to 693 ms in steps of 7. At 10 per second the period is 100 ms, first
  // reached at step 105, then 210 and so on to 630: six captures, the lower bound below.
  for (int f = 0; f < 100; ++f) {
    const int32_t before = p.frame_count;
    render();
    if (p.frame_count != before) times.push_back(clock_real_ms);
    clock_real_ms += 7;
  }
  ASSERT_GE(times.size(), 6u);
  for (size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], 100);
  // The upper bound is 700 / 100 + 1 = 8, which leaves room for a capture at time 0.
  EXPECT_LE(times.size(), size_t(700 / 100) + 1);
}

TEST_F(GifMaker, EraseThenSaveWritesAnEmptyFile) {
  defaults();
  p.add_request = 1;
  render();
  gifmaker_live = p;
  gifmaker_button(3);
  p = gifmaker_live;
  render();
  EXPECT_EQ(p.frame_count, 0);
  p.save_request = 1;
  render();
  const std::vector<std::string> files = gifs();
  ASSERT_EQ(files.size(), 1u);
  // Saving with no frames still creates the file, with zero bytes in it.
  EXPECT_EQ(fs::file_size(files[0]), 0u);
}

TEST_F(GifMaker, AFileThatCannotBeCreatedIsLogged) {
  // "blocker" is a regular file, so no directory can be made beneath it and the save must fail.
  testsup::write_file("blocker", "x");
  std::snprintf(rec_snap_dir, sizeof rec_snap_dir, "blocker/snap");
  defaults();
  p.add_request = 1;
  render();
  const int mark = log_count();
  p.save_request = 1;
  render();
  // The request is cleared even on failure, so later renders do not repeat the attempt; the
  // captured frame is kept.
  EXPECT_EQ(p.save_request, 0);
  EXPECT_TRUE(testsup::log_has_since(mark, "gifmaker: cannot write blocker/snap/vexa-"));
  EXPECT_EQ(p.frame_count, 1);
}

TEST_F(GifMaker, TheViewShowsTheOutputWithTheRectangleInAmber) {
  size(64, 48);
  defaults();
  // The rectangle is set directly, with no tick before render(), so the corners checked below
  // follow from these four values.
  p.sx = 10;
  p.sy = 8;
  p.ex = 40;
  p.ey = 30;
  render();
  EXPECT_EQ(view[size_t(20) * 64 + 20], output[size_t(20) * 64 + 20]);
  // The small corner squares are drawn solid amber.
  EXPECT_EQ(view[size_t(7) * 64 + 9] & 0xFFFFFF, 0xFFC000u);
  // (41, 31) is one pixel beyond the corner (40, 30), so the squares reach outside the rectangle.
  // The mask ignores the top byte.
  EXPECT_EQ(view[size_t(31) * 64 + 41] & 0xFFFFFF, 0xFFC000u);
  // The animation never sees the overlay.
  p.add_request = 1;
  render();
  EXPECT_EQ(p.frame_count, 1);
}

// The tool in the tool row of an engine run, in render mode 0.
class GifMakerRun : public ::testing::Test {
 protected:
  testsup::ScratchDir dir;
  int32_t view = gui_view_mode;
  // True only while the engine is up; it keeps TearDown from stopping a run that never started or
  // that saved_frames() has already ended.
  bool running = false;

  void TearDown() override {
    gui_view_mode = view;
    if (running) stop();
  }
  void start(int32_t w, int32_t h) {
    testsup::write_file("sormandelix.ini", "nosound\nfps25\nfps_nolimit\nres_x=" + std::to_string(w) +
                                               "\nres_y=" + std::to_string(h) + "\nrender_mth=0\ntool_gifmaker\n");
    const std::string pack = "\"" + testsup::build_dir() + "/sormandelix.dat\"";
    ASSERT_EQ(pack_open(pack.c_str()), 0);
    ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1);
    // Set before the remaining checks: a failed ASSERT only leaves start(), and TearDown must
    // still shut the engine down.
    running = true;
    const int32_t tool = src_registry_find("gifmaker");
    ASSERT_GE(tool, 0);
    EXPECT_TRUE(source_registry[tool].kind & src_kind_tool_flagged);
    ASSERT_EQ(src_row_load(4, tool), 1);
  }
  void stop() {
    // Cleared first, so that a second stop() cannot follow from TearDown.
    running = false;
    eng_shutdown();
    pack_close();
    gif_anim_close();
    gifmaker_release();
  }
  // The cast relies on start() having loaded the GIF maker into row 4.
  gifmaker_params* row() const { return reinterpret_cast<gifmaker_params*>(source_rows[4].params); }
  // Ends the run; the delay and size of every frame of the one GIF written, as ImageMagick
  // reads them (empty when there is not exactly one).
  std::string saved_frames() {
    // The run ends here, so row() has to be read before this call.
    stop();
    std::vector<std::string> files;
    if (fs::exists("snap"))
      for (const auto& e : fs::directory_iterator("snap")) files.push_back(e.path().string());
    EXPECT_EQ(files.size(), 1u);
    // EXPECT_EQ does not leave the function, and files[0] would be out of range on an empty list.
    if (files.size() != 1) return "";
    int status = -1;
    const std::string out = testsup::run_command("identify -format '%T %wx%h\\n' '" + files[0] + "'", &status);
    EXPECT_EQ(status, 0);
    return out;
  }
};

// At 1280 x 720, shown in the tool view.
TEST_F(GifMakerRun, TenAddedFramesAreSavedAsALoopingGif) {
  start(1280, 720);
  gui_view_mode = 8;
  for (int i = 0; i < 10; ++i) {
    // The request is set anew for each engine frame, because one request adds one frame.
    row()->add_request = 1;
    ASSERT_EQ(eng_run_frames(1), 1);
  }
  EXPECT_EQ(row()->frame_count, 10);
  row()->save_request = 1;
  ASSERT_EQ(eng_run_frames(1), 1);
  std::string expected;
  for (int i = 0; i < 10; ++i) expected += "4 1280x720\n";
  EXPECT_EQ(saved_frames(), expected);
}

// The panel's buttons act while the GUI shows another view than the tool's: each "add frame"
// adds one frame at the next frame, and "save" writes all three. The buttons work on the live
// block, which the panel loads from the tool row and saves back around each pass.
TEST_F(GifMakerRun, ButtonsActWhileAnotherViewIsShown) {
  start(160, 120);
  gui_view_mode = 0;  // the output, not the tool's view
  // The order matters: without the load first, the save would overwrite the row's parameters,
  // frame_count among them, with whatever the live block last held. The one engine frame at the
  // end carries out the request.
  const auto press = [](int32_t button) {
    src_row_load_params(4);
    gifmaker_button(button);
    src_row_save_params(4);
    return eng_run_frames(1);
  };
  for (int i = 0; i < 3; ++i) ASSERT_EQ(press(1), 1);
  EXPECT_EQ(row()->frame_count, 3);
  ASSERT_EQ(press(2), 1);
  EXPECT_EQ(saved_frames(), "4 160x120\n4 160x120\n4 160x120\n");
}

}  // namespace
