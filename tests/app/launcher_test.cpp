// The setup launcher driven pass by pass on the offscreen driver: its window, SETUP MAIN, the
// pages, the questions, the writer, the relaunch and MIDI learn through a test port.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/entry.h"
#include "app/input.h"
#include "app/launcher_run.h"
#include "app/ui.h"
#include "control/midi_mapper.h"
#include "control/midi_in.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/pack.h"
#include "core/str.h"
#include "gfx/image.h"
#include "gfx/picture.h"
#include "gui/gui_text.h"
#include "console/setup/setup.h"
#include "platform/plat_file.h"
#include "platform/plat_midi.h"
#include "platform/plat_process.h"
#include "platform/plat_video.h"
#include "tests/test_support.h"

namespace {
// Drives the setup launcher through its public calls, one pass at a time, without a real desktop,
// clock or relaunch. The fixture swaps the launcher's clock, date and exec hooks for fakes; tests
// then start it, feed keys, mouse messages or MIDI bytes, run passes and read back the text grid,
// the window's pixels, the log and the files on disk. State lives in globals shared by the tests,
// so SetUp and TearDown reset it, and a test that starts the launcher more than once resets
// eng_state and stops the launcher itself.
constexpr int W = 960, H = 296;

// The title picture the tests put under dat/: a pattern every pixel of which is known.
uint32_t title_px(int x, int y) { return uint32_t((x * 7 + y) & 255) << 16 | uint32_t((y * 3) & 255) << 8 | uint32_t(x & 255); }
// Builds an uncompressed 24-bit TGA: an 18-byte header, then the pixels. Sizes are stored low byte
// first, so 960 becomes C0 03 and 296 becomes 28 01. Byte 17 stays zero, which puts the origin at
// the bottom left, so the rows must be written from the last one up.
std::string title_tga() {
  std::string t(18, '\0');
  t[2] = 2;
  t[12] = char(W & 255), t[13] = char(W >> 8), t[14] = char(H & 255), t[15] = char(H >> 8);
  t[16] = 24;
  for (int y = H - 1; y >= 0; --y)  // rows bottom-up
    for (int x = 0; x < W; ++x) {
      const uint32_t p = title_px(x, y);
      // TGA stores blue, green, red, while title_px packs red in the top byte, so the lowest byte
      // goes first.
      t += char(p & 255), t += char((p >> 8) & 255), t += char((p >> 16) & 255);
    }
  return t;
}

// The launcher's time in these tests: it moves only when passes() adds 20 ms or a test jumps it
// forward, so timeouts are exact and need no waiting.
uint32_t now_ms = 0;
uint32_t fake_clock() { return now_ms; }
plat_local_time date = {2026, 12, 13, 12, 0, 0};
plat_local_time fake_date() { return date; }

struct exec_call {
  std::string path, args;
  bool lock_free;
};
std::vector<exec_call> execs;
int exec_result = 0;
std::string lock_path;
// Stands in for the real exec. It returns to the caller even on success, so a test can go on and
// look at the call. With a non-zero exec_result it also fills in the error text, which the failed
// relaunch test looks for in the log.
int record_exec(const char* path, const char* args, std::string* error) {
  // The lock must be free for the new instance: another open file description can take it.
  const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT, 0600);
  // flock conflicts between separate opens of a file even inside one process, so this probe fails
  // while the launcher still holds its lock. LOCK_NB makes it fail at once instead of hanging.
  const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  // Closing also drops the lock the probe took, leaving it free for the next plat_instance_lock.
  if (fd >= 0) ::close(fd);
  execs.push_back({path, args, free});
  if (exec_result != 0 && error) *error = "test refused";
  return exec_result;
}

class Launcher : public ::testing::Test {
 protected:
  testsup::VideoKept video;
  testsup::ScratchDir dir;
  // Read when the fixture is built, before SetUp installs the fakes, so TearDown has the real
  // hooks to restore even if SetUp stops at a failed assertion.
  decltype(app_setup_exec) saved_exec = app_setup_exec;
  decltype(app_setup_clock_ms) saved_clock = app_setup_clock_ms;
  // The log position at the end of SetUp; checks made with it ignore lines from earlier tests and
  // from the setup itself.
  int mark = 0;

  void SetUp() override {
    plat_message_box_enabled.store(0);
    if (!plat_video_ready()) {
      // SDL picks its driver when video starts, so the variable must be set before app_video_init.
      setenv("SDL_VIDEODRIVER", "offscreen", 1);
      ASSERT_EQ(app_video_init(), 1);
    }
    ASSERT_EQ(pack_open((testsup::build_dir() + "/sormandelix.dat").c_str()), 0);
    ASSERT_EQ(plat_mkdir_p("dat"), 0);
    testsup::write_file("dat/marvolen.tga", title_tga());
    // Set before the lock path is asked for and the lock taken, so that both calls see the scratch
    // directory.
    setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    lock_path = plat_instance_lock_file("sormandelix");
    ASSERT_EQ(plat_instance_lock("sormandelix"), 1);
    str_copy(cfg_file_name, "sormandelix.ini");
    str_copy(app_exe_path, "/opt/sormandelix/sormandelix");
    execs.clear();
    exec_result = 0;
    app_setup_exec = record_exec;
    now_ms = 100000;
    app_setup_clock_ms = fake_clock;
    date = {2026, 12, 13, 12, 0, 0};
    gui_setup_clock = fake_date;
    eng_state.store(0);
    mark = log_count();
  }
  void TearDown() override {
    // Comes first, while the fake clock and exec are still in place. Some tests have already
    // stopped the launcher, so this may be a second stop.
    app_setup_stop();
    plat_instance_unlock();
    app_setup_exec = saved_exec;
    app_setup_clock_ms = saved_clock;
    gui_setup_clock = plat_now_local;
    plat_midi_test_clear_ports();
    pack_close();
    cfg_reset();
    cfg_file_name[0] = 0;
    app_exe_path[0] = 0;
    eng_state.store(0);
    eng_time_ms = 0;
    app_input_record_reset(0, 0);
    plat_message_box_enabled.store(1);
  }
  void start() { ASSERT_EQ(app_setup_start(0), 1); }
  // Returns how many passes wanted to go on: n means the loop is still running, less means it
  // ended. The pass that ends it is not counted, so a loop ending on the first pass gives 0.
  int passes(int n) {
    int ran = 0;
    for (int i = 0; i < n; ++i, ++ran) {
      now_ms += 20;
      if (!app_setup_pass()) break;
    }
    return ran;
  }
  void key(uint8_t vk, uint8_t scan, uint8_t down = 1) { app_keyboard_hook(down, vk, scan, 0); }
  void press(uint8_t vk, uint8_t scan) {
    key(vk, scan, 1);
    key(vk, scan, 0);
    passes(1);
  }
  // The modifier goes down first and up last, so the key's own down and up both fall inside it.
  // All four events go in before the single pass.
  void chord(uint8_t mod_vk, uint8_t mod_scan, uint8_t vk, uint8_t scan) {
    key(mod_vk, mod_scan, 1);
    key(vk, scan, 1);
    key(vk, scan, 0);
    key(mod_vk, mod_scan, 0);
    passes(1);
  }
  // Takes client pixels and packs them as a mouse message does, y in the high 16 bits and x in the
  // low: (124, 283) becomes 0x011B007C. Text cells are 8 pixels square, so that point is column
  // 15, row 35. Move, press and release get a pass each, which also moves the clock on by 60 ms.
  void click(int x, int y) {
    const uint32_t at = uint32_t(y) << 16 | uint32_t(x);
    app_queue_win_event({app_setup_window, wm_mousemove, 0, at});
    passes(1);
    app_queue_win_event({app_setup_window, wm_lbuttondown, 1, at});
    passes(1);
    app_queue_win_event({app_setup_window, wm_lbuttonup, 0, at});
    passes(1);
  }
  // Reads characters from the GUI's text grid, not from pixels. The string comes out shorter than
  // n at the right edge; row must be below gui_rows.
  static std::string cells(int row, int col, int n) {
    std::string s;
    for (int i = 0; i < n && col + i < gui_cols; ++i) s += char(gui_cell.chr[row * gui_cols + col + i]);
    return s;
  }
  // Searches row by row, with case, so text running over from one row to the next is not found.
  static bool screen_has(const std::string& text) {
    for (int r = 0; r < gui_rows; ++r)
      if (cells(r, 0, gui_cols).find(text) != std::string::npos) return true;
    return false;
  }
  static void client(int32_t* w, int32_t* h) { plat_window_client_size(app_setup_window, w, h); }
};

TEST_F(Launcher, SetupMainShowsTitleToggleAndWatch) {
  start();
  passes(3);
  EXPECT_TRUE(testsup::log_has_since(mark, "> gui windowed <"));
  EXPECT_TRUE(testsup::log_has_since(mark, "> gui setup < init"));
  int32_t w = 0, h = 0;
  client(&w, &h);
  EXPECT_EQ(w, 960);
  EXPECT_EQ(h, 296);
  std::vector<uint32_t> shown(size_t(W) * H);
  ASSERT_EQ(app_ui_window_read(app_setup_window, shown.data(), W, H), 1);
  // The title picture the file layer finds: the pack's own when the pack holds one (pack first),
  // else the test's dat/ copy.
  image title{};
  ASSERT_EQ(img_load("marvolen.tga", &title, -1, -1), 0);
  ASSERT_EQ(title.kind, 2);
  ASSERT_EQ(title.width, W);
  // The checks below read down to y = 287, the end of cell row 35, so a packed picture may differ
  // from H in height but must have these 288 rows.
  ASSERT_GE(title.height, 288);
  const auto* tp = reinterpret_cast<const uint32_t*>(title.pixels);
  auto ref = [&](int x, int y) { return tp[size_t(y) * W + x] & 0xFFFFFF; };
  // Mismatches are counted, so a wrong picture gives one failure with a number instead of one for
  // each pixel.
  size_t bad = 0;
  for (int y = 16; y < 272; ++y)  // rows free of text
    for (int x = 0; x < W; ++x) bad += (shown[size_t(y) * W + x] & 0xFFFFFF) != ref(x, y);
  EXPECT_EQ(bad, 0u);
  // The toggle's text is drawn over the picture.
  size_t text_px = 0;
  // These are the pixels of cell row 35, columns 15 to 24: the ten letters of "fullscreen".
  for (int y = 280; y < 288; ++y)
    for (int x = 120; x < 200; ++x) text_px += (shown[size_t(y) * W + x] & 0xFFFFFF) != ref(x, y);
  // The ref lambda reads these pixels, so the picture is freed only after its last use.
  img_free(&title);
  EXPECT_GT(text_px, 0u);
  EXPECT_EQ(cells(35, 15, 10), "fullscreen");
  EXPECT_EQ(gui_cell.chr[35 * gui_cols + 25], 166);
  EXPECT_EQ(gui_cell.chr[35 * gui_cols + 26], 162);  // the "on" look
  EXPECT_EQ(gui_cell.chr[35 * gui_cols + 27], 163);
  EXPECT_EQ(cells(35, 58, 5), "WATCH");
  EXPECT_EQ(gui_cell.chr[35 * gui_cols + 57], 133);
  EXPECT_EQ(cells(1, 16, 6).find("TOLVEK"), std::string::npos);
  EXPECT_FALSE(testsup::log_has_since(mark, "> engine < init"));
  // One click turns the option off and shows the other look.
  click(15 * 8 + 4, 35 * 8 + 3);
  EXPECT_EQ(gui_launch_fullscreen, 0);
  EXPECT_EQ(gui_cell.chr[35 * gui_cols + 26], 160);
  EXPECT_EQ(gui_cell.chr[35 * gui_cols + 27], 161);
}

TEST_F(Launcher, BannerOnlyOnTheChristmasDays) {
  struct Case {
    int month, day;
    bool shown;
  };
  // Both edges are tested from each side: 22 and 23, 27 and 28 December. 24 November shows that
  // the day alone is not enough.
  const Case cases[] = {{12, 22, false}, {12, 23, true}, {12, 24, true}, {12, 27, true}, {12, 28, false}, {11, 24, false}};
  for (const Case& c : cases) {
    date.month = c.month;
    date.day = c.day;
    start();
    passes(2);
    EXPECT_EQ(cells(1, 16, 6) == "TOLVEK", c.shown) << c.month << "-" << c.day;
    // SETUP MAIN holds the picture, the key handler, the banner on those days, the toggle and
    // the button, in that order.
    std::vector<int32_t> types;
    for (gui_widget* g = gui_setup_main_window.widgets; g; g = g->next) types.push_back(g->type);
    std::vector<int32_t> want = {GUI_W_PICTURE, GUI_W_KEYS, GUI_W_TOGGLE, GUI_W_BUTTON};
    if (c.shown) want.insert(want.begin() + 2, GUI_W_TEXTFN);
    EXPECT_EQ(types, want);
    app_setup_stop();
  }
}

TEST_F(Launcher, EscapeAndCloseEndTheLoopWithoutLaunching) {
  for (int way = 0; way < 2; ++way) {
    eng_state.store(0);
    start();
    passes(2);
    if (way == 0) key(0x1B, 0x01);
    else plat_inject_quit();
    // Fewer than five passes means the loop ended by itself; after_loop then returns 1 with no
    // exec recorded, which is leaving without a relaunch.
    EXPECT_LT(passes(5), 5);
    EXPECT_EQ(app_setup_after_loop(), 1);
    app_setup_stop();
  }
  EXPECT_TRUE(execs.empty());
  EXPECT_FALSE(testsup::log_has_since(mark, "> engine < init"));
}

// The ini's cf1=aviplay must arrive as value 11 on the source_aviplay row and be shown as
// "ctrl-f1". The window grows from 296 to 640 pixels, which is 80 text rows.
TEST_F(Launcher, AltF2ShowsTheSourcesPageInTheTallWindow) {
  testsup::write_file("sormandelix.ini", "cf1=aviplay\nsource_noise\n");
  start();
  passes(2);
  chord(0xA4, 0x38, 0x71, 0x3C);
  passes(2);
  EXPECT_EQ(gui_setup_page, 1);
  int32_t w = 0, h = 0;
  client(&w, &h);
  EXPECT_EQ(w, 960);
  EXPECT_EQ(h, 640);
  const config_key* r = gui_config_key_find(config_keys_sources, "source_aviplay");
  EXPECT_EQ(r->value, 11);
  EXPECT_TRUE(screen_has("SOURCE_AVIPLAY"));
  EXPECT_TRUE(screen_has("ctrl-f1"));
  EXPECT_FALSE(screen_has("fullscreen"));
}

// gui_setup_prompt is 0 with no question pending, 1 for "save & exit" and 3 for "lose & exit". N
// clears it and leaves the launcher running; Y ends it with eng_state 2.
TEST_F(Launcher, TabsAndQuestionButtonsOnThePages) {
  start();
  chord(0xA4, 0x38, 0x70, 0x3B);  // Alt+F1
  ASSERT_EQ(gui_setup_page, 0);
  click(8 + 200, 3);  // the fourth tab
  EXPECT_EQ(gui_setup_page, 3);
  EXPECT_EQ(gui_setup_tabs.selected, 3);
  click(2 * 8 + 20, 78 * 8 + 3);  // "save & exit"
  EXPECT_EQ(gui_setup_prompt, 1);
  click(33 * 8 + 20, 78 * 8 + 3);  // "lose & exit" while a question is pending: nothing
  EXPECT_EQ(gui_setup_prompt, 1);
  press('N', 0x31);
  passes(1);
  EXPECT_EQ(gui_setup_prompt, 0);
  EXPECT_EQ(eng_state.load(), 0);
  click(33 * 8 + 20, 78 * 8 + 3);
  EXPECT_EQ(gui_setup_prompt, 3);
  press('Y', 0x15);
  passes(1);
  EXPECT_EQ(eng_state.load(), 2);
  EXPECT_FALSE(plat_exists("sormandelix.ini"));  // forgotten, nothing written
  EXPECT_EQ(app_setup_after_loop(), 1);
  EXPECT_TRUE(execs.empty());
}

TEST_F(Launcher, ReportPageUnrollsTheChecks) {
  testsup::write_file("sormandelix.ini", "avi_dir=nowhere\n");
  start();
  chord(0xA4, 0x38, 0x74, 0x3F);  // Alt+F5
  EXPECT_EQ(gui_setup_page, 4);
  EXPECT_EQ(gui_setup_box_height, 1);
  now_ms += 3000;  // the box has grown to its full height
  passes(3);
  EXPECT_EQ(gui_setup_box_height, 70);
  EXPECT_TRUE(screen_has("INVALID OUTPUT DIRECTORY for saving AVI video files: nowhere"));
  EXPECT_TRUE(screen_has("ERROR FOUND"));
  // Alt+F5 again builds nothing anew; leaving and coming back does.
  const int32_t built = gui_setup_report_time;
  // The clock moves on so that a report built again would carry a different time from the one kept
  // in built.
  now_ms += 100;
  chord(0xA4, 0x38, 0x74, 0x3F);
  EXPECT_EQ(gui_setup_report_time, built);
  chord(0xA4, 0x38, 0x70, 0x3B);
  chord(0xA4, 0x38, 0x74, 0x3F);
  EXPECT_NE(gui_setup_report_time, built);
}

TEST_F(Launcher, MidiPagesShowTheMonitorAt728And72) {
  start();
  chord(0xA4, 0x38, 0x72, 0x3D);  // Alt+F3
  passes(3);
  std::vector<uint32_t> shown(size_t(W) * 640);
  ASSERT_EQ(app_ui_window_read(app_setup_window, shown.data(), W, 640), 1);
  // No input open: the header strip in its blue and the black body below it.
  EXPECT_EQ(shown[size_t(73) * W + 729] & 0xFFFFFF, 0x80C0FFu);
  EXPECT_EQ(shown[size_t(72 + 300) * W + 940] & 0xFFFFFF, 0u);
  EXPECT_TRUE(screen_has("MIDI_MIXER_XFADE") || screen_has("mixer_xfade"));
}

TEST_F(Launcher, CtrlSThenYWritesTheGoldenFile) {
  const std::string first = "log\ninteractive\nfps_max=30\nf3=noise\nsource_render\navi_dir=video\n";
  testsup::write_file("sormandelix.ini", first);
  start();
  passes(2);
  chord(0xA2, 0x1D, 'S', 0x1F);
  EXPECT_EQ(gui_setup_prompt, 1);
  press('Y', 0x15);
  passes(2);
  EXPECT_EQ(eng_state.load(), 2);
  const std::string golden_path = testsup::source_dir() + "/tests/app/golden/setup_saved.ini";
  // With this variable set the golden file is rewritten from the present output, so the comparison
  // below then passes by construction.
  if (std::getenv("SORM_WRITE_GOLDEN")) testsup::write_file(golden_path, testsup::read_file("sormandelix.ini"));
  const std::string golden = testsup::read_file(golden_path);
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(testsup::read_file("sormandelix.ini"), golden);
  EXPECT_EQ(testsup::read_file("sormandelix.ini.bak"), first);
  EXPECT_TRUE(execs.empty());
  // Every live row reads back from the file as an engine run with "win" fills its store.
  app_windowed = 1;
  cfg_reset();
  cfg_fill("sormandelix.ini");
  app_windowed = 0;
  for (config_key* t : gui_setup_tables)
    for (config_key* row = t; row->name; ++row)
      if (row->active && row->type != CFG_KEY_COMMENT) {
        EXPECT_TRUE(cfg_has(row->name)) << row->name;
      }
  EXPECT_STREQ(cfg_get("f3"), "noise");
  // A second save keeps only the previous version.
  app_setup_stop();
  // The first save left eng_state at 2, the ending state, so it is cleared before the launcher
  // starts again.
  eng_state.store(0);
  start();
  chord(0xA2, 0x1D, 'S', 0x1F);
  press('Y', 0x15);
  passes(2);
  // The second save started from the golden file, so the backup now holds that and the
  // hand-written first text is gone. The saved file itself comes out unchanged, byte for byte.
  EXPECT_EQ(testsup::read_file("sormandelix.ini.bak"), golden);
  EXPECT_EQ(testsup::read_file("sormandelix.ini"), golden);
}

TEST_F(Launcher, FailedSaveShowsOnThePromptLineAndStays) {
  testsup::write_file("sormandelix.ini", "log\n");
  testsup::write_file("sormandelix.ini.bak", "older\n");
  // A directory sits on the name of the writer's new file, and a directory cannot be opened for
  // writing, even by root. The save must fail there with the ini and its backup both untouched.
  ASSERT_EQ(plat_mkdir_p("sormandelix.ini.new"), 0);
  start();
  chord(0xA4, 0x38, 0x70, 0x3B);  // a page with the prompt line
  chord(0xA2, 0x1D, 'S', 0x1F);
  press('Y', 0x15);
  passes(2);
  EXPECT_EQ(eng_state.load(), 0);
  EXPECT_EQ(testsup::read_file("sormandelix.ini"), "log\n");
  EXPECT_EQ(testsup::read_file("sormandelix.ini.bak"), "older\n");
  EXPECT_TRUE(screen_has("SAVE FAILED"));
  EXPECT_TRUE(testsup::log_has_since(mark, "not saved"));
}

TEST_F(Launcher, WatchEnterAndSpaceRelaunchWithTheTokens) {
  struct Case {
    int how;  // 0 WATCH, 1 Enter, 2 Space, 3 Ctrl+R then Y
    bool toggle_off;
    const char* args;
  };
  const Case cases[] = {{0, false, "fs hdr fgpu"}, {1, false, "fs hdr fgpu"}, {2, true, "win hdr fgpu"},
                        {0, true, "win hdr fgpu"}, {3, false, "fs hdr fgpu"}};
  for (const Case& c : cases) {
    execs.clear();
    eng_state.store(0);
    // A relaunch leaves the lock free, so each case takes it again; otherwise lock_free would be
    // true without the launcher having released anything.
    plat_instance_lock("sormandelix");
    start();
    passes(2);
    if (c.toggle_off) click(15 * 8 + 4, 35 * 8 + 3);
    if (c.how == 0) click(58 * 8 + 4, 35 * 8 + 3);
    if (c.how == 1) press(0x0D, 0x1C);
    if (c.how == 2) press(0x20, 0x39);
    if (c.how == 3) {
      chord(0xA2, 0x1D, 'R', 0x13);
      press('Y', 0x15);
    }
    passes(1);
    EXPECT_EQ(eng_state.load(), 2) << c.how;
    EXPECT_EQ(app_setup_after_loop(), 1);
    ASSERT_EQ(execs.size(), 1u) << c.how;
    EXPECT_EQ(execs[0].path, "/opt/sormandelix/sormandelix");
    EXPECT_EQ(execs[0].args, c.args) << c.how;
    EXPECT_TRUE(execs[0].lock_free);
    if (c.how == 3) {
      EXPECT_TRUE(plat_exists("sormandelix.ini"));
    }
    app_setup_stop();
  }
}

// A refused exec makes after_loop return 0 and puts eng_state back to 0, so the launcher keeps
// running: all three further passes go on and the window still exists.
TEST_F(Launcher, FailedRelaunchIsLoggedAndTheWindowStays) {
  exec_result = -1;
  start();
  passes(2);
  press(0x0D, 0x1C);
  passes(1);
  EXPECT_EQ(app_setup_after_loop(), 0);
  EXPECT_TRUE(testsup::log_has_since(mark, "failed: test refused"));
  EXPECT_EQ(eng_state.load(), 0);
  EXPECT_EQ(passes(3), 3);
  EXPECT_NE(app_setup_window, 0);
}

TEST_F(Launcher, UnansweredQuestionIsWithdrawnAfterTenSeconds) {
  start();
  chord(0xA4, 0x38, 0x70, 0x3B);
  chord(0xA2, 0x1D, 'S', 0x1F);
  EXPECT_EQ(gui_setup_prompt, 1);
  // Counted from the pass that asked, the check falls at 9020 ms and the question still stands;
  // the next falls at 10140 ms, past the ten seconds. A late Y must then do nothing.
  now_ms += 9000;
  passes(1);
  EXPECT_EQ(gui_setup_prompt, 1);
  now_ms += 1100;
  passes(1);
  EXPECT_EQ(gui_setup_prompt, 0);
  press('Y', 0x15);
  EXPECT_EQ(eng_state.load(), 0);
}

TEST_F(Launcher, LearnThroughATestPort) {
  plat_midi_test_add_port("Test Port");
  testsup::write_file("sormandelix.ini", "midi_control_device=Test Port\nmidi_mixer_contrast=7\n");
  start();
  ASSERT_EQ(midi_in_open.load(), 1);
  passes(1);
  chord(0xA4, 0x38, 0x72, 0x3D);  // Alt+F3: the mixer's controllers
  passes(2);
  config_key* row = gui_config_key_find(config_keys_midi_mixer, "midi_mixer_xfade");
  gui_widget* field = nullptr;
  for (gui_widget* g = gui_setup_pages[2].widgets; g; g = g->next)
    if (g->descriptor == row->learn_widget) field = g;
  ASSERT_NE(field, nullptr);
  auto send = [&](std::initializer_list<uint8_t> ccs) {
    for (uint8_t cc : ccs) {
      // A control change on the first MIDI channel: the controller number, then the value 64. Each
      // message gets its own pass.
      const uint8_t msg[3] = {0xB0, cc, 64};
      EXPECT_EQ(plat_midi_inject(0, msg, 3, now_ms), 1);
      passes(1);
    }
  };
  click(field->col * 8 + 20, field->row * 8 + 3);
  ASSERT_EQ(gui_setup_learn, 1);
  // The 9 splits the sevens into two runs of three, and nothing is learnt. The four sent next
  // stretch the last run to seven, and the row takes controller 7.
  send({7, 7, 7, 9, 7, 7, 7});
  EXPECT_EQ(gui_setup_learn, 1);
  EXPECT_EQ(row->value, 0);
  send({7, 7, 7, 7});
  passes(1);
  EXPECT_EQ(gui_setup_learn, 2);
  EXPECT_EQ(row->value, 7);
  // The monitor names the active row controller 7 drives; the learnt row is not active.
  EXPECT_STREQ(gui_setup_monitor_translation(midi_monitor.list_count - 1), "mixer_contrast");
  // Entry 3 is the fourth message sent, the lone controller 9, which no active row uses, so its
  // name is empty.
  EXPECT_STREQ(gui_setup_monitor_translation(3), "");
  // M reconnects: the inputs are closed and opened again.
  const int before = midi_reopen_count;
  press('M', 0x32);
  // Half a second of launcher time; the count must rise by exactly one, so one press may not
  // reopen the inputs again on later passes.
  passes(25);
  EXPECT_EQ(midi_reopen_count, before + 1);
}
}  // namespace
