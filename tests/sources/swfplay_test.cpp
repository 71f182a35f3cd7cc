// The Flash replay source: without a control its init fails with its log line; over a
// recording stand-in control, the list, keys, ticks, render and host rules.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/input.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/mem.h"
#include "data/gen/gen_swf.h"
#include "sources/media/flash_host.h"
#include "sources/media/swf_check.h"
#include "sources/media/swfplay.h"
#include "tests/test_support.h"

namespace {
std::vector<std::string> calls;
int32_t fake_frame = 0;
int32_t fake_version = 0x90000;

std::string num(int32_t v) { return std::to_string(v); }

template <size_t N>
std::string raw(const char (&s)[N]) {
  return std::string(s, N - 1);
}

// A small movie of ours: one frame, a square on red.
std::string movie_bytes() {
  swf_movie m;
  m.background = 0xFF0000;
  m.shapes.push_back(swf_rect_shape(1, 20, 20, 0x00FF00));
  m.frames.push_back({{}, {{1, 1, 10, 10}}});
  const std::vector<uint8_t> b = swf_write(m);
  return std::string(b.begin(), b.end());
}

const flash_backend kFake = {
    [] { return fake_version; },
    [](int32_t, int32_t, int32_t) { return 1; },
    [](int32_t i) { calls.push_back("destroy " + num(i)); },
    [](int32_t i, const char* url) { calls.push_back("load " + num(i) + " " + url); },
    [](int32_t i) { calls.push_back("play " + num(i)); },
    [](int32_t i) { calls.push_back("stop " + num(i)); },
    [](int32_t) { return fake_frame; },
    [](int32_t i, int32_t f) { calls.push_back("goto " + num(i) + " " + num(f)); },
    [](int32_t) { return 12; },
    [](int32_t i, int32_t f) { calls.push_back("zoom " + num(i) + " " + num(f)); },
    [](int32_t i, int32_t dx, int32_t dy) {
      calls.push_back("pan " + num(i) + " " + num(dx) + " " + num(dy));
    },
    [](int32_t i, int32_t c) { calls.push_back("bg " + num(i) + " " + num(c)); },
    [](int32_t i, int32_t x, int32_t y, int32_t b) {
      calls.push_back("mouse " + num(i) + " " + num(x) + " " + num(y) + " " + num(b));
    },
    [](int32_t i, uint32_t* bits, int32_t w, int32_t h) {
      calls.push_back("draw " + num(i));
      // Bottom-up block: its first row is the bottom of the picture.
      for (int32_t x = 0; x < w; ++x) bits[x] = 0x00FF00u;
      for (int32_t x = 0; x < w; ++x) bits[static_cast<size_t>(h - 1) * w + x] = 0x0000FFu;
    },
    nullptr,  // the version above is the Flash version
    [](int32_t i, int32_t ms) {
      if (ms > 0) calls.push_back("advance " + num(i) + " " + num(ms));
    },
};

class Swfplay : public ::testing::Test {
 protected:
  testsup::ScratchDir dir;
  int32_t old_w = screen_width, old_h = screen_height;
  swfplay_params params{};
  input_record in{};
  std::vector<uint32_t> frame;

  void SetUp() override {
    cfg_reset();
    screen_width = 16;
    screen_height = 8;
    frame.assign(16 * 9, 0x12345678u);
    calls.clear();
    fake_frame = 0;
    fake_version = 0x90000;
    swfplay_set_start_dir("/show");
  }
  void TearDown() override {
    flash_host_shutdown();
    flash_set_backend(flash_platform_backend());
    swfplay_set_start_dir(nullptr);
    screen_width = old_w;
    screen_height = old_h;
    cfg_reset();
  }
  int send(int32_t msg, uint8_t row = 0) {
    source_ctx ctx{};
    ctx.row = row;
    ctx.params = &params;
    ctx.input = &in;
    uint32_t* f = frame.data();
    ctx.frame = &f;
    swfplay_proc(msg, &ctx);
    EXPECT_EQ(ctx.live_block, &swfplay_live);
    EXPECT_EQ(ctx.block_size, static_cast<int32_t>(sizeof(swfplay_params)));
    return ctx.init_error;
  }
  // A list of one movie, bank 1 key A, set up and that key pressed.
  void one_movie_chosen() {
    testsup::write_file("dat/swfplay/list.txt", "1 A one.swf\n");
    testsup::write_file("dat/swfplay/one.swf", movie_bytes());
    swfplay_set_start_dir(dir.path().c_str());
    flash_set_backend(&kFake);
    ASSERT_EQ(send(SRC_MSG_INIT), 0);
    send(SRC_MSG_RESET);
    params = swfplay_live;
    key('A');
  }
  void key(char k, bool left_ctrl = false) {
    in = {};
    in.kind = 2;
    in.key = static_cast<uint8_t>(k);
    in.ctrl = in.left_ctrl = left_ctrl ? 1 : 0;
    send(SRC_MSG_INPUT);
  }
};

TEST_F(Swfplay, NoControlLogsItsInitError) {
  flash_set_backend(nullptr);
  const int mark = log_count();
  EXPECT_EQ(send(SRC_MSG_INIT), 1);
  EXPECT_TRUE(testsup::log_has_since(mark, "! ERROR ! can't init flash replay plugin"));
  // Too old a control fails the same way.
  flash_set_backend(&kFake);
  fake_version = 0x30000;
  const int mark2 = log_count();
  EXPECT_EQ(send(SRC_MSG_INIT), 1);
  EXPECT_TRUE(testsup::log_has_since(mark2, "! ERROR ! can't init flash replay plugin"));
  // Rendering with no movie clears the frame; the shutdown of a host never set up is quiet.
  send(SRC_MSG_RESET);
  params = swfplay_live;
  send(SRC_MSG_RENDER);
  EXPECT_EQ(frame[0], 0u);
  send(SRC_MSG_SHUTDOWN);
}

// "source_swfplay" names the table's row; without a player the loader skips it with its
// lines, and no row can take it.
TEST_F(Swfplay, WithoutAPlayerTheLoaderSkipsItsTableRow) {
  flash_set_backend(nullptr);
  const int32_t entry = src_registry_find("swfplay");
  ASSERT_GE(entry, 0);
  cfg_add_line("source_swfplay");
  const int mark = log_count();
  src_load_all();
  const std::vector<std::string> want = {"SOURCE > swfplay < loading",
                                         "! ERROR ! can't init flash replay plugin",
                                         "source > swfplay < skipping due to error"};
  size_t found = 0;
  for (const std::string& l : testsup::log_lines_since(mark))
    if (found < want.size() && l.find(want[found]) != std::string::npos) ++found;
  EXPECT_EQ(found, want.size());
  EXPECT_EQ(source_registry[entry].load_state, 0);
  EXPECT_EQ(src_row_load(0, entry), 0);
  src_unload_all();
  src_rows_release();
}

TEST_F(Swfplay, KeysLoadTheBanksMoviesAndTicksPanAndZoom) {
  testsup::write_file("dat/swfplay/list.txt",
                      "3 k one.swf\r\n3 K \"two words.swf\"\r\n1 k http://host/x.swf\r\n"
                      "12 A far.swf\r\n# the end\r\n2 B never.swf\r\n");
  testsup::write_file("dat/swfplay/one.swf", movie_bytes());
  testsup::write_file("dat/swfplay/two words.swf", movie_bytes());
  swfplay_set_start_dir(dir.path().c_str());
  const std::string folder = "file://" + dir.path() + "/dat/swfplay/";
  flash_set_backend(&kFake);
  ASSERT_EQ(send(SRC_MSG_INIT), 0);
  ASSERT_EQ(swfplay_movie_count, 4);
  EXPECT_EQ(swfplay_movies[0].file, folder + "one.swf");
  EXPECT_EQ(swfplay_movies[1].file, folder + "two words.swf");
  EXPECT_STREQ(swfplay_movies[2].file, "http://host/x.swf");
  EXPECT_EQ(swfplay_movies[3].bank, 9);
  EXPECT_EQ(swfplay_movies[1].key, 'K');
  send(SRC_MSG_RESET);
  params = swfplay_live;
  EXPECT_EQ(params.movie, -1);
  EXPECT_EQ(params.zoom, 200);
  EXPECT_EQ(params.bank, 1);
  key('3');
  EXPECT_EQ(params.bank, 3);
  calls.clear();
  key('K');
  EXPECT_EQ(params.movie, 1);
  EXPECT_EQ(params.zoom, 0);
  const std::vector<std::string> loads = {
      "load 0 " + folder + "one.swf", "zoom 0 100", "play 0", "bg 0 -1",
      "load 0 " + folder + "two words.swf", "zoom 0 100", "play 0", "bg 0 -1"};
  EXPECT_EQ(calls, loads);
  // First tick: zoom 0 becomes 100 and the pan steps by (0 - 0 - 1) x 4.
  calls.clear();
  send(SRC_MSG_TICK);
  EXPECT_EQ(calls, (std::vector<std::string>{"mouse 0 0 0 0", "zoom 0 0", "zoom 0 100",
                                             "pan 0 -4 -4"}));
  EXPECT_EQ(params.zoom_applied, 100);
  // Ctrl+X hands 105 at once and the new zoom at the next tick.
  params.zoom = 200;
  params.zoom_applied = 200;
  calls.clear();
  key('X', true);
  EXPECT_EQ(params.zoom, 205);
  EXPECT_EQ(calls, (std::vector<std::string>{"zoom 0 0", "zoom 0 105"}));
  calls.clear();
  send(SRC_MSG_TICK);
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[2], "zoom 0 205");
  // Control keys: previous frame from frame 5; command 7 does nothing.
  fake_frame = 5;
  calls.clear();
  key('N', true);
  EXPECT_EQ(calls, (std::vector<std::string>{"goto 0 4", "stop 0"}));
  calls.clear();
  flash_control(0, 7);
  EXPECT_TRUE(calls.empty());
  // A pointer event goes straight to the control.
  in = {};
  in.kind = 3;
  in.mouse_x = 7;
  in.mouse_y = 3;
  in.left = 1;
  calls.clear();
  send(SRC_MSG_INPUT);
  EXPECT_EQ(calls, (std::vector<std::string>{"mouse 0 7 3 1"}));
}

// The zoom stays within its range (100..400) whatever the keys: Ctrl+Z at the floor and
// Ctrl+X at the ceiling do nothing, and the tick's pan step stays a number.
TEST_F(Swfplay, ZoomKeysStayInTheZoomsRange) {
  ASSERT_NO_FATAL_FAILURE(one_movie_chosen());
  ASSERT_EQ(params.movie, 0);
  // Right after the load (zoom 0, standing for 100) and after the tick's 100 alike.
  for (int k = 0; k < 30; ++k) key('Z', true);
  EXPECT_EQ(params.zoom, 0);
  calls.clear();
  send(SRC_MSG_TICK);
  EXPECT_EQ(calls, (std::vector<std::string>{"mouse 0 0 0 0", "zoom 0 0", "zoom 0 100", "pan 0 -4 -4"}));
  calls.clear();
  for (int k = 0; k < 30; ++k) key('Z', true);
  EXPECT_EQ(params.zoom, 100);
  EXPECT_TRUE(calls.empty()) << testing::PrintToString(calls);
  for (int k = 0; k < 100; ++k) key('X', true);
  EXPECT_EQ(params.zoom, 400);
  // A block holding a zoom out of range (as a hand-edited state could) is held to it too.
  params.zoom = -5;
  calls.clear();
  send(SRC_MSG_TICK);
  EXPECT_EQ(params.zoom, 100);
  EXPECT_EQ(calls, (std::vector<std::string>{"mouse 0 0 0 0", "zoom 0 0", "zoom 0 100", "pan 0 -4 -4"}));
}

// A name of the list with no exact match in the movie folder is found without regard to case;
// one with an exact match is that file, whatever other files differ from it in case alone.
TEST_F(Swfplay, MovieNamesAreFoundWithoutRegardToCase) {
  testsup::write_file("dat/swfplay/list.txt", "1 A intro.swf\n1 B sub/clip.swf\n1 C Twin.swf\n1 D \"twin.swf\"\n");
  testsup::write_file("dat/swfplay/Intro.swf", movie_bytes());
  std::filesystem::create_directories("dat/swfplay/Sub");
  testsup::write_file("dat/swfplay/Sub/CLIP.swf", movie_bytes());
  testsup::write_file("dat/swfplay/Twin.swf", movie_bytes());
  testsup::write_file("dat/swfplay/twin.swf", movie_bytes());
  swfplay_set_start_dir(dir.path().c_str());
  flash_set_backend(&kFake);
  ASSERT_EQ(send(SRC_MSG_INIT), 0);
  send(SRC_MSG_RESET);
  params = swfplay_live;
  const std::string folder = "file://" + dir.path() + "/dat/swfplay/";
  const int mark = log_count();
  const char* found[] = {"Intro.swf", "Sub/CLIP.swf", "Twin.swf", "twin.swf"};
  for (const char k : {'A', 'B', 'C', 'D'}) {
    calls.clear();
    key(k);
    EXPECT_EQ(params.movie, k - 'A');
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0], "load 0 " + folder + found[k - 'A']);
  }
  EXPECT_FALSE(testsup::log_has_since(mark, "can't play"));
}

// A name too long for a list entry (two hundred folders deep) is refused with one line as the
// list is read; its key then loads nothing, the folder least of all.
TEST_F(Swfplay, ANameTooLongForAnEntryIsRefusedWithOneLine) {
  std::string deep;
  for (int k = 0; k < 199; ++k) deep += "d/";
  deep += "m.swf";
  testsup::write_file("dat/swfplay/list.txt", "1 A " + deep + "\n1 B one.swf\n");
  testsup::write_file("dat/swfplay/one.swf", movie_bytes());
  swfplay_set_start_dir(dir.path().c_str());
  flash_set_backend(&kFake);
  const int mark = log_count();
  ASSERT_EQ(send(SRC_MSG_INIT), 0);
  ASSERT_EQ(swfplay_movie_count, 2);
  send(SRC_MSG_RESET);
  params = swfplay_live;
  calls.clear();
  key('A');
  EXPECT_TRUE(calls.empty()) << testing::PrintToString(calls);
  EXPECT_EQ(params.movie, -1);
  std::vector<std::string> said;
  for (const std::string& l : testsup::log_lines_since(mark))
    if (l.find("swfplay: ") != std::string::npos) said.push_back(l);
  ASSERT_EQ(said.size(), 1u) << testing::PrintToString(said);
  EXPECT_NE(said[0].find("swfplay: movie address too long: d/d/d/"), std::string::npos) << said[0];
  key('B');
  EXPECT_EQ(params.movie, 1);
}

// A list that gives no movie (its first line a comment, which ends a list) says so once.
TEST_F(Swfplay, AListWithNoMovieSaysSo) {
  testsup::write_file("dat/swfplay/list.txt", "# my movies\n1 A one.swf\n");
  testsup::write_file("dat/swfplay/one.swf", movie_bytes());
  swfplay_set_start_dir(dir.path().c_str());
  flash_set_backend(&kFake);
  const int mark = log_count();
  ASSERT_EQ(send(SRC_MSG_INIT), 0);
  EXPECT_EQ(swfplay_movie_count, 0);
  int lines = 0;
  for (const std::string& l : testsup::log_lines_since(mark)) lines += l.find("holds no movie") != std::string::npos;
  EXPECT_EQ(lines, 1);
}

// A row's parameter lines (what a state holds) name its bank, its movie by its name in the
// movie folder (or its web address), its zoom and its pan; reading them back into a fresh row
// plays that movie again and the next tick gives the control the saved view.
TEST_F(Swfplay, ParameterLinesKeepTheRowsMovieAndView) {
  testsup::write_file("dat/swfplay/list.txt",
                      "1 A one.swf\n2 A one.swf bgcolor=00FF00\n2 B \"two, words.swf\"\n3 C http://host/Web.swf\n");
  testsup::write_file("dat/swfplay/one.swf", movie_bytes());
  testsup::write_file("dat/swfplay/two, words.swf", movie_bytes());
  swfplay_set_start_dir(dir.path().c_str());
  flash_set_backend(&kFake);
  ASSERT_EQ(send(SRC_MSG_INIT), 0);
  const std::string folder = "file://" + dir.path() + "/dat/swfplay/";
  static std::vector<std::string> written;
  const auto save = [&] {
    written.clear();
    source_ctx ctx{};
    ctx.row = 0;
    ctx.params = &params;
    ctx.write_line = [](const char* line) { written.emplace_back(line); };
    swfplay_proc(SRC_MSG_SAVE, &ctx);
    return written;
  };
  const auto load = [&](const std::string& line, uint8_t row = 0) {
    source_ctx ctx{};
    ctx.row = row;
    ctx.params = &params;
    ctx.line = line.c_str();
    swfplay_proc(SRC_MSG_LOAD_LINE, &ctx);
  };
  // Saved from rows as keys and the panel left them.
  struct Saved {
    const char* keys;  // bank digit and movie key, or none
    int32_t zoom, pan_x, pan_y;
    std::vector<std::string> lines;
  } const saved[] = {
      {"", 200, 0, 0, {"bank,1", "file,<none>", "zoom,200", "pan_x,0", "pan_y,0"}},
      {"1A", 0, 0, 0, {"bank,1", "file,one.swf", "zoom,100", "pan_x,0", "pan_y,0"}},
      {"2B", 250, -30, 256, {"bank,2", "file,two, words.swf", "zoom,250", "pan_x,-30", "pan_y,256"}},
      {"3C", 400, 5, -7, {"bank,3", "file,http://host/Web.swf", "zoom,400", "pan_x,5", "pan_y,-7"}},
  };
  for (const Saved& c : saved) {
    SCOPED_TRACE(c.keys);
    send(SRC_MSG_RESET);
    params = swfplay_live;
    for (const char* k = c.keys; *k; ++k) key(*k);
    params.zoom = c.zoom;
    params.pan_x = c.pan_x;
    params.pan_y = c.pan_y;
    EXPECT_EQ(save(), c.lines);
  }
  // Read back into a fresh row: the lines as a state gives them (an inserted script's lines
  // come in lower case, so a name is also found without regard to case).
  struct Loaded {
    std::vector<std::string> lines;
    int32_t movie;             // the row's movie after them
    std::string first_call;    // the control's first call, or empty for none
    int32_t zoom, pan_x, pan_y;
    const char* said;          // a log line, or null
  } const loaded[] = {
      {{"bank,1", "file,one.swf", "zoom,100", "pan_x,0", "pan_y,0"}, 0, "load 0 " + folder + "one.swf", 100, 0, 0, nullptr},
      // The same name in the saved bank is that bank's entry (its own background).
      {{"bank,2", "file,one.swf"}, 1, "load 0 " + folder + "one.swf", 0, 0, 0, nullptr},
      {{"bank,2", "file,two, words.swf", "zoom,250", "pan_x,-30", "pan_y,256"}, 2,
       "load 0 " + folder + "two, words.swf", 250, -30, 256, nullptr},
      {{"bank,3", "file,http://host/web.swf", "zoom,400"}, 3, "load 0 http://host/Web.swf", 400, 0, 0, nullptr},
      {{"file,ONE.SWF"}, 0, "load 0 " + folder + "one.swf", 0, 0, 0, nullptr},
      // Out of range values are held to the panel's ranges.
      {{"bank,12", "file,one.swf", "zoom,900", "pan_x,-999", "pan_y,999"}, 0, "load 0 " + folder + "one.swf", 400,
       -256, 256, nullptr},
      {{"file,gone.swf"}, -1, "", 200, 0, 0, "swfplay: row 0: no movie of the list is named gone.swf"},
      {{"file,<none>"}, -1, "load 0 file://", 200, 0, 0, nullptr},
  };
  for (const Loaded& c : loaded) {
    SCOPED_TRACE(c.lines.front());
    send(SRC_MSG_RESET);
    params = swfplay_live;
    calls.clear();
    const int mark = log_count();
    for (const std::string& l : c.lines) load(l);
    EXPECT_EQ(params.movie, c.movie);
    EXPECT_EQ(calls.empty() ? std::string() : calls.front(), c.first_call);
    EXPECT_EQ(params.zoom, c.zoom);
    EXPECT_EQ(params.pan_x, c.pan_x);
    EXPECT_EQ(params.pan_y, c.pan_y);
    if (c.said) {
      EXPECT_TRUE(testsup::log_has_since(mark, c.said));
    }
    if (c.movie >= 0) {
      EXPECT_EQ(std::count(calls.begin(), calls.end(), "bg 0 " + num(swfplay_movies[c.movie].bgcolor)), 1);
    }
  }
  // The next tick hands the control the saved view.
  send(SRC_MSG_RESET);
  params = swfplay_live;
  for (const char* l : {"bank,2", "file,two, words.swf", "zoom,150", "pan_x,10", "pan_y,-2"}) load(l);
  calls.clear();
  send(SRC_MSG_TICK);
  // (10 - 0 - 1) and (-2 - 0 - 1) steps of sqrt(150 / 100 x 16) = 4.899.
  EXPECT_EQ(calls, (std::vector<std::string>{"mouse 0 0 0 0", "zoom 0 0", "zoom 0 150", "pan 0 44 -14"}));
  // A row the host has no control for takes no line.
  send(SRC_MSG_RESET);
  params = swfplay_live;
  calls.clear();
  load("file,one.swf", 4);
  EXPECT_EQ(params.movie, -1);
  EXPECT_TRUE(calls.empty());
}

// While the engine exports, each tick steps the player's clock by the frame's time.
TEST_F(Swfplay, AnExportStepsThePlayersClockEachTick) {
  ASSERT_NO_FATAL_FAILURE(one_movie_chosen());
  const uint8_t old_export = eng_video_export;
  const int32_t old_delta = eng_frame_delta;
  calls.clear();
  send(SRC_MSG_TICK);
  EXPECT_EQ(calls.front(), "mouse 0 0 0 0");  // the wall clock: no step
  eng_video_export = 1;
  eng_frame_delta = 40;
  calls.clear();
  send(SRC_MSG_TICK);
  eng_video_export = old_export;
  eng_frame_delta = old_delta;
  EXPECT_EQ(calls.front(), "advance 0 40");
}

// A row steps the player's clock from the export's first frame on, before any movie is chosen
// there: a movie chosen in an export is loaded on the stepped clock. Nothing else goes to the
// player for a row without a movie.
TEST_F(Swfplay, AnExportStepsThePlayersClockBeforeAMovieIsChosen) {
  testsup::write_file("dat/swfplay/list.txt", "1 A one.swf\n");
  swfplay_set_start_dir(dir.path().c_str());
  flash_set_backend(&kFake);
  ASSERT_EQ(send(SRC_MSG_INIT), 0);
  send(SRC_MSG_RESET);
  params = swfplay_live;
  ASSERT_EQ(params.movie, -1);
  const uint8_t old_export = eng_video_export;
  const int32_t old_delta = eng_frame_delta;
  eng_video_export = 1;
  eng_frame_delta = 40;
  calls.clear();
  send(SRC_MSG_TICK);
  eng_video_export = old_export;
  eng_frame_delta = old_delta;
  EXPECT_EQ(calls, std::vector<std::string>{"advance 0 40"});
}

// The list's optional fourth field gives the background the player shows where the movie
// draws nothing; without it the player gets -1 and keeps the movie's own. A fourth field of
// another form gets one line and counts as absent.
TEST_F(Swfplay, ListBackgroundColourReachesThePlayer) {
  struct Case {
    const char* line;  // bank 1, key A
    int32_t bg;        // handed to the player
    const char* said;  // in the log, or null for no line
  } const cases[] = {
      {"1 A one.swf", -1, nullptr},
      {"1 A one.swf bgcolor=FF8000", 0xFF8000, nullptr},
      {"1 A \"two words.swf\" bgcolor=00ff00", 0x00FF00, nullptr},
      {"1 a one.swf bgcolor=000000", 0, nullptr},
      {"1 A one.swf bgcolor=fff", 0xFFF, nullptr},
      {"1 A one.swf bgcolor=12345678", -1, "\"bgcolor=12345678\" is no bgcolor=RRGGBB"},
      {"1 A one.swf bgcolor=zz0000", -1, "\"bgcolor=zz0000\" is no bgcolor=RRGGBB"},
      {"1 A one.swf bgcolor=", -1, "\"bgcolor=\" is no bgcolor=RRGGBB"},
      {"1 A one.swf red", -1, "one.swf: \"red\" is no bgcolor=RRGGBB"},
  };
  testsup::write_file("dat/swfplay/one.swf", movie_bytes());
  testsup::write_file("dat/swfplay/two words.swf", movie_bytes());
  swfplay_set_start_dir(dir.path().c_str());
  flash_set_backend(&kFake);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    testsup::write_file("dat/swfplay/list.txt", std::string(c.line) + "\n");
    const int mark = log_count();
    ASSERT_EQ(send(SRC_MSG_INIT), 0);
    ASSERT_EQ(swfplay_movie_count, 1);
    EXPECT_EQ(swfplay_movies[0].bgcolor, c.bg);
    int lines = 0;
    for (const std::string& l : testsup::log_lines_since(mark))
      if (l.find("swfplay: ") != std::string::npos) {
        ++lines;
        if (c.said) {
          EXPECT_NE(l.find(c.said), std::string::npos) << l;
        }
      }
    EXPECT_EQ(lines, c.said ? 1 : 0);
    send(SRC_MSG_RESET);
    params = swfplay_live;
    calls.clear();
    key('A');
    EXPECT_EQ(params.movie, 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "bg 0 " + num(c.bg)), 1)
        << testing::PrintToString(calls);
    flash_host_shutdown();
  }
}

TEST_F(Swfplay, RenderDrawsOnChangeAndTurnsTheBlockUpright) {
  flash_set_backend(&kFake);
  ASSERT_EQ(send(SRC_MSG_INIT), 0);
  send(SRC_MSG_RESET);
  params = swfplay_live;
  params.movie = 0;
  calls.clear();
  send(SRC_MSG_RENDER);
  send(SRC_MSG_RENDER);  // same frame, no pointer input: not drawn again
  EXPECT_EQ(calls, (std::vector<std::string>{"draw 0"}));
  EXPECT_EQ(frame[0], 0x0000FFu);            // top row: the block's last row
  EXPECT_EQ(frame[7 * 16], 0x00FF00u);       // bottom row: the block's first
  flash_mouse(0, 1, 1, 0);
  calls.clear();
  send(SRC_MSG_RENDER);
  EXPECT_EQ(calls, (std::vector<std::string>{"draw 0"}));
  flash_unload(0);
  calls.clear();
  send(SRC_MSG_RENDER);
  EXPECT_EQ(calls, (std::vector<std::string>{"draw 0"}));
  // Rows beyond the four instances only clear their frame.
  frame.assign(frame.size(), 0x12345678u);
  send(SRC_MSG_RENDER, 5);
  EXPECT_EQ(frame[0], 0u);
  calls.clear();
  send(SRC_MSG_CLOSE, 2);
  EXPECT_EQ(calls, (std::vector<std::string>{"load 2 file://"}));
}

TEST_F(Swfplay, HandWrittenLinesAndDotPaths) {
  swfplay_movie_count = 0;
  swfplay_parse_line("4 q \"a b.swf\" bgcolor=ff8000");
  swfplay_parse_line("2 z http://h/m.swf");
  swfplay_parse_line("");
  ASSERT_EQ(swfplay_movie_count, 3);
  EXPECT_EQ(swfplay_movies[0].bank, 4);
  EXPECT_EQ(swfplay_movies[0].key, 'Q');
  EXPECT_STREQ(swfplay_movies[0].file, "file:///show/dat/swfplay/a b.swf");
  EXPECT_EQ(swfplay_movies[0].bgcolor, 0xFF8000);
  EXPECT_STREQ(swfplay_movies[1].file, "http://h/m.swf");
  EXPECT_EQ(swfplay_movies[1].bgcolor, -1);  // none given: the movie's own
  EXPECT_EQ(swfplay_movies[2].file[0], 0);
  // An address that cannot fit is left empty (its key loads nothing), never cut.
  const std::string longname(300, 'n');
  swfplay_parse_line(("1 a " + longname).c_str());
  EXPECT_EQ(swfplay_movies[3].file[0], 0);
  swfplay_parse_line(("1 b http://" + longname).c_str());
  EXPECT_EQ(swfplay_movies[4].file[0], 0);
  swfplay_movie_count = swfplay_max_movies;
  swfplay_parse_line("1 a full.swf");
  EXPECT_EQ(swfplay_movie_count, swfplay_max_movies);
  swfplay_movie_count = 0;
  // A path starting with a dot is made absolute from the working folder.
  flash_set_backend(&kFake);
  ASSERT_EQ(flash_host_init(0x40000, 16, 8, nullptr), 1);
  calls.clear();
  flash_load(1, "./m.swf");
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0], "load 1 " + dir.path() + "/./m.swf");
}

// Movie files that must never reach the player: each key press logs one line naming the file
// and why, leaves the row black (the movie that played is unloaded) and returns at once.
TEST_F(Swfplay, UnplayableMoviesLeaveTheRowBlackWithOneLine) {
  namespace fs = std::filesystem;
  swfplay_set_start_dir(dir.path().c_str());
  const std::string good = movie_bytes();
  std::string cut = good.substr(0, good.size() / 2);
  std::string version0 = good;
  version0[3] = 0;
  std::string short_length = good;
  short_length[4] = 5;
  short_length[5] = short_length[6] = short_length[7] = 0;
  // The header of a 2 GB movie, its length declared to match.
  std::string huge_head = good.substr(0, 8);
  huge_head[4] = huge_head[5] = huge_head[6] = 0;
  huge_head[7] = static_cast<char>(0x80);
  struct Case {
    const char* line;  // the list line, key A
    const char* why;   // in the log line
  } const cases[] = {
      {"1 A gone.swf", "gone.swf: no such file"},
      {"1 A box.swf", "box.swf: a folder, not a movie file"},
      {"1 A pipe.swf", "pipe.swf: a FIFO, not a movie file"},
      {"1 A text.swf", "text.swf: not a Flash movie"},
      {"1 A empty.swf", "empty.swf: not a Flash movie"},
      {"1 A cut.swf", "cut.swf: truncated: " },
      {"1 A huge.swf", "huge.swf: too large: 2147483648 bytes"},
      {"1 A v0.swf", "v0.swf: Flash version 0 unknown"},
      {"1 A len5.swf", "len5.swf: damaged header: length 5"},
      {"1 A ../up.swf", "../up.swf: the name leaves the movie folder"},
      {"1 A \"a#b.swf\"", "a#b.swf: the name leaves the movie folder or holds %, # or ?"},
      {"1 A \"/etc/hostname#http://\"", "neither a web address nor a file of dat/swfplay/"},
  };
  testsup::write_file("dat/swfplay/good.swf", good);
  testsup::write_file("dat/swfplay/text.swf", "hello, this is no movie at all");
  testsup::write_file("dat/swfplay/empty.swf", "");
  testsup::write_file("dat/swfplay/cut.swf", cut);
  testsup::write_file("dat/swfplay/v0.swf", version0);
  testsup::write_file("dat/swfplay/len5.swf", short_length);
  testsup::write_file("dat/up.swf", good);
  testsup::write_file("dat/swfplay/a#b.swf", good);
  testsup::write_file("dat/swfplay/huge.swf", huge_head);
  fs::resize_file("dat/swfplay/huge.swf", uintmax_t{1} << 31);  // sparse
  fs::create_directories("dat/swfplay/box.swf");
  ASSERT_EQ(::mkfifo("dat/swfplay/pipe.swf", 0600), 0);
  flash_set_backend(&kFake);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    testsup::write_file("dat/swfplay/list.txt", std::string("1 B good.swf\n") + c.line + "\n");
    ASSERT_EQ(send(SRC_MSG_INIT), 0);
    send(SRC_MSG_RESET);
    params = swfplay_live;
    key('B');
    ASSERT_EQ(params.movie, 0);
    calls.clear();
    const int mark = log_count();
    EXPECT_TRUE(testsup::returns_without_waiting({"dat/swfplay/pipe.swf"}, [&] { key('A'); }));
    // Nothing but the unload reaches the player.
    EXPECT_EQ(calls, (std::vector<std::string>{"load 0 file://"}));
    EXPECT_EQ(params.movie, -1);
    int lines = 0;
    for (const std::string& l : testsup::log_lines_since(mark)) {
      if (l.find("swfplay: can't play") == std::string::npos) continue;
      ++lines;
      EXPECT_NE(l.find(c.why), std::string::npos) << l;
    }
    EXPECT_EQ(lines, 1);
    frame.assign(frame.size(), 0x12345678u);
    send(SRC_MSG_RENDER);
    EXPECT_EQ(frame[0], 0u);
    EXPECT_EQ(frame[16 * 8 - 1], 0u);
  }
}

// The header rules on hand-made first bytes: signature, version, declared length against
// the file's size, and the size limits.
TEST(SwfCheck, HeaderRules) {
  // "FWS", version 10, length 79, a 15-bit frame rectangle (9 bytes, so a 21-byte header).
  const std::string fws = raw("FWS\x0a\x4f\x00\x00\x00\x78\x00\x06\x40");
  const std::string cws = raw("CWS\x0a\x00\x10\x00\x00");          // unpacks to 4096
  const std::string zws = raw("ZWS\x0d\x00\x10\x00\x00\x20\x00\x00\x00");  // 32 packed bytes
  struct Case {
    std::string head;
    int64_t size;
    swf_verdict want;
  } const cases[] = {
      {fws, 79, swf_ok},
      {fws, 100, swf_ok},                      // bytes after the end are left alone
      {fws, 78, swf_truncated},
      {fws.substr(0, 8), 8, swf_truncated},    // no room for the rectangle
      {raw("FWS\x0a\x14\x00\x00\x00\x78"), 100, swf_bad_length},  // 20 < 21-byte header
      {raw("FWS\x0a\x15\x00\x00\x00\x78"), 100, swf_ok},
      {raw("FWS\x00\x4f\x00\x00\x00\x78"), 79, swf_bad_version},
      {raw("FWS\x41\x4f\x00\x00\x00\x78"), 79, swf_bad_version},  // 65
      {raw("FWS\x40\x4f\x00\x00\x00\x78"), 79, swf_ok},           // 64
      {raw("FWX\x0a\x4f\x00\x00\x00\x78"), 79, swf_not_movie},
      {raw("fws\x0a\x4f\x00\x00\x00\x78"), 79, swf_not_movie},
      {raw("FW"), 2, swf_not_movie},
      {raw("FWS\x0a"), 4, swf_truncated},
      {fws, swf_max_file_bytes + 1, swf_too_large},
      {cws, 15, swf_ok},
      {cws, 14, swf_truncated},
      {raw("CWS\x0a\x0c\x00\x00\x00"), 100, swf_bad_length},
      {raw("CWS\x0a\x01\x00\x00\x10"), 100, swf_too_large},  // 256 MB + 1
      {raw("CWS\x0a\x00\x00\x00\x10"), 100, swf_ok},          // 256 MB
      {zws, 44, swf_ok},
      {zws, 43, swf_truncated},
      {zws.substr(0, 8), 100, swf_truncated},  // the packed length unread
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.head) + " size " + std::to_string(c.size));
    swf_header h;
    EXPECT_EQ(swf_header_check(reinterpret_cast<const uint8_t*>(c.head.data()), c.head.size(),
                               c.size, &h),
              c.want);
  }
  swf_header h;
  ASSERT_EQ(swf_header_check(reinterpret_cast<const uint8_t*>(fws.data()), fws.size(), 79, &h), swf_ok);
  EXPECT_EQ(h.kind, 'F');
  EXPECT_EQ(h.version, 10);
  EXPECT_EQ(h.declared, 79u);
}
}  // namespace
