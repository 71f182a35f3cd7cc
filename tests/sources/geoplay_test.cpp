// The line vector-video source: list loading, frame indexing, the forward-and-back clock,
// selection with per-row resume, keys, parameter lines, drawing, and a headless run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/eng_run.h"
#include "app/engine.h"
#include "app/input.h"
#include "core/cfg.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/pack.h"
#include "data/gen/gen_geoplay.h"
#include "gfx/coltab.h"
#include "mixer/mixer.h"
#include "sources/media/geoplay.h"
#include "tests/sources/source_test_sources.h"
#include "tests/source_fixture.h"
#include "tests/test_support.h"

namespace {
using bytes = std::vector<uint8_t>;

// Builders of line data.
void stroke(bytes& b, uint8_t x0, uint8_t y0, uint8_t x1, uint8_t y1, uint8_t r = 200,
            uint8_t g = 100, uint8_t bl = 50, uint8_t op = 255) {
  // A stroke is ten bytes: two 0xFF as the marker, start and end as x, y pairs, then red, green,
  // blue and opacity. Coordinates must stay below 0xFF where they could join the marker into a run
  // of seven 0xFF, which ends the frame.
  b.insert(b.end(), {0xFF, 0xFF, x0, y0, x1, y1, r, g, bl, op});
}
// Two bare bytes carry the last stroke on to one more corner, so a point only makes sense after a
// stroke.
void point(bytes& b, uint8_t x, uint8_t y) { b.insert(b.end(), {x, y}); }
// Closes a frame with seven 0xFF, the grid's columns and rows, and three bytes a cell in B, G, R
// order. The grid bytes count up from shade and wrap at 256, so a test can work out the colour of
// a cell from its number: cell k starts at shade + 3k.
void frame_end(bytes& b, uint8_t n = 30, uint8_t m = 17, uint8_t shade = 0) {
  for (int i = 0; i < 7; ++i) b.push_back(0xFF);
  b.push_back(n);
  b.push_back(m);
  for (int i = 0; i < 3 * n * m; ++i) b.push_back(static_cast<uint8_t>(shade + i));
}
// Each frame has one stroke and two points, 10 + 2 + 2 = 14 line bytes, and the default grid. The
// frame number goes in as the shade, so neighbouring frames differ in their grid colours.
bytes simple_frames(int frames) {
  bytes b;
  for (int f = 0; f < frames; ++f) {
    stroke(b, 10, 10, 20, 20);
    point(b, 30, 40);
    point(b, 50, 60);
    frame_end(b, 30, 17, static_cast<uint8_t>(f));
  }
  return b;
}

// A video over an exactly sized heap block, so reading past it is caught.
struct Video {
  // Declared before v because the constructor takes the pointer from it. The indexed frames point
  // into this block, so it must not grow or move after construction, and a copied Video would
  // still point at the first one's bytes.
  std::vector<uint8_t> data;
  geoplay_video v{};
  explicit Video(const bytes& b) : data(b) {
    v.data = data.empty() ? nullptr : data.data();
    v.size = static_cast<int32_t>(data.size());
    geoplay_index_frames(&v);
  }
};

// A frame counts only when its end marker and its whole grid are present; leftover bytes after the
// last complete frame add nothing. The index stops at 512 frames, so the 600-frame data gives 512.
TEST(GeoplayIndex, FrameCountsAndLineSizes) {
  struct Case {
    const char* what;
    bytes data;
    int frames;
    // Line bytes of frame 0, or -1 where there is no frame 0 to look at.
    int first_line_bytes;
  };
  bytes one;  // a stroke start, two points, the frame end
  stroke(one, 1, 2, 3, 4);
  point(one, 5, 6);
  point(one, 7, 8);
  frame_end(one);
  bytes unended = simple_frames(3);
  stroke(unended, 1, 1, 2, 2);
  point(unended, 3, 3);
  bytes no_end;
  stroke(no_end, 1, 1, 2, 2);
  point(no_end, 3, 3);
  bytes cut_grid = simple_frames(2);
  cut_grid.pop_back();  // the last grid one byte short
  bytes ff_first;  // seven 0xFF at a boundary end the frame whatever follows
  // With a 1 x 1 grid this is 7 + 2 + 3 = 12 bytes, and no stroke comes before the marker, so the
  // frame has 0 line bytes.
  frame_end(ff_first, 1, 1);
  bytes empty_line = simple_frames(1);
  // Puts an end marker with a 0 x 0 grid in front of the real frame. It takes 9 bytes and counts
  // as a frame of its own, so the real one becomes the second.
  empty_line.insert(empty_line.begin(), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0});
  const Case cases[] = {
      {"one stroke", one, 1, 14},
      {"600 frames", simple_frames(600), 512, 14},
      {"last frame without its end", unended, 3, 14},
      {"no frame end", no_end, 0, -1},
      {"last grid cut off", cut_grid, 1, 14},
      {"seven 0xFF first", ff_first, 1, 0},
      {"a frame with no lines and no grid", empty_line, 2, 0},
      {"empty file", bytes{}, 0, -1},
  };
  for (const Case& c : cases) {
    Video v(c.data);
    EXPECT_EQ(v.v.frame_count, c.frames) << c.what;
    if (c.first_line_bytes >= 0) {
      ASSERT_GT(v.v.frame_count, 0) << c.what;
      EXPECT_EQ(v.v.frames[0].line_bytes, c.first_line_bytes) << c.what;
      EXPECT_EQ(v.v.frames[0].lines, v.data.data()) << c.what;
    }
  }
  // A 30 x 17 frame occupies line_bytes + 9 + 1530 bytes.
  Video two(simple_frames(2));
  // The first frame has 14 line bytes, its grid starts at 14 + 9 = 23, and the second frame starts
  // at 23 + 1530 = 1553. The cell count is 30 x 17 = 510.
  ASSERT_EQ(two.v.frame_count, 2);
  EXPECT_EQ(two.v.frames[0].grid, two.data.data() + 14 + 9);
  EXPECT_EQ(two.v.frames[1].lines, two.data.data() + 14 + 9 + 1530);
  EXPECT_EQ(two.v.frames[1].grid_cells, 510);
}

// Drives geoplay_proc directly, message by message, on a 64 x 48 frame without the engine. The
// tests act on one parameter block, params, while the loaded videos and the resume table are
// globals that outlive a single send.
class Geoplay : public ::testing::Test {
 protected:
  testsup::ScratchDir dir;
  int32_t old_w = screen_width, old_h = screen_height;
  std::vector<uint32_t> frame;
  geoplay_params params{};
  static std::vector<std::string> saved;
  source_ctx last{};

  void SetUp() override {
    screen_width = 64;
    screen_height = 48;
    if (!coltab) gfx_init();
    frame.assign(64 * 48, 0);
    // The tests write their lists and videos as loose files under dat in the scratch directory, so
    // a pack left open by an earlier test must not take part.
    pack_close();
    cfg_reset();
  }
  void TearDown() override {
    // The videos and the screen size are globals, so both are put back for whichever test runs
    // next.
    geoplay_free_all();
    cfg_reset();
    screen_width = old_w;
    screen_height = old_h;
  }
  static void collect(const char* line) { saved.emplace_back(line); }
  // Sends one message with a fresh context. The block passed is params whatever the row is; row
  // only tells the source whose resume entry to use. The context is kept in last for init_error
  // and live_block; its frame pointer refers to a local here and is dead after the return.
  void send(int32_t msg, int32_t step = 0, const char* line = nullptr,
            input_record* in = nullptr, uint8_t row = 0) {
    source_ctx ctx{};
    ctx.row = row;
    ctx.params = &params;
    ctx.time_step = step;
    ctx.line = line;
    ctx.input = in;
    ctx.write_line = collect;
    uint32_t* f = frame.data();
    ctx.frame = &f;
    geoplay_proc(msg, &ctx);
    EXPECT_EQ(ctx.block_size, static_cast<int32_t>(sizeof(geoplay_params)));
    last = ctx;
  }
  // The files must exist before INIT, which reads the list and loads the videos. RESET leaves the
  // starting values in the source's live block, so they are copied into params here, as a host
  // would do for its row.
  void start(const std::string& list, const std::vector<std::pair<std::string, bytes>>& files) {
    testsup::write_file("dat/geoplay/list.txt", list);
    for (const auto& f : files)
      testsup::write_file("dat/geoplay/" + f.first, std::string(f.second.begin(), f.second.end()));
    send(SRC_MSG_INIT);
    send(SRC_MSG_RESET);
    params = *static_cast<geoplay_params*>(last.live_block);
  }
  // Kind 2 is a key press, the only kind these tests expect to act; kind 1 is a release.
  void key(uint8_t k, int kind = 2, uint8_t ctrl = 0, uint8_t row = 0) {
    input_record in{};
    in.kind = kind;
    in.key = k;
    in.ctrl = ctrl;
    send(SRC_MSG_INPUT, 0, nullptr, &in, row);
  }
  // Drops the top byte, so comparisons see only 0xRRGGBB. The row length 64 is the fixture's
  // width, and x and y are not checked.
  uint32_t px(int x, int y) const { return frame[y * 64 + x] & 0xFFFFFFu; }
};
// Static because collect has no fixture object to write to. Lines therefore pile up from one save
// to the next, and a test clears the list before it sends SAVE.
std::vector<std::string> Geoplay::saved;

TEST_F(Geoplay, ListNamesAndMissingFiles) {
  const int mark = log_count();
  start("# comment\n; another\n\n  clip.vec  \r\nmissing.vec\nthird.vec\n",
        {{"clip.vec", simple_frames(4)}, {"third.vec", simple_frames(2)}});
  EXPECT_EQ(last.init_error, 0);
  // Comments, blank lines and the spaces and carriage return round a name are dropped. The missing
  // file still takes entry 1, with size -1 and no frames, so the videos after it keep their list
  // positions.
  ASSERT_EQ(geoplay_video_count, 3);
  EXPECT_STREQ(geoplay_videos[0].name, "clip.vec");
  EXPECT_EQ(geoplay_videos[0].frame_count, 4);
  EXPECT_STREQ(geoplay_videos[1].name, "missing.vec");
  EXPECT_EQ(geoplay_videos[1].frame_count, 0);
  EXPECT_EQ(geoplay_videos[1].size, -1);
  EXPECT_EQ(geoplay_videos[2].frame_count, 2);
  EXPECT_TRUE(testsup::log_has_since(mark, "error loading vector video geoplay/missing.vec"));
  // Reset: video 0 at frame 0 as the grid, fill on with cycle 32 at full opacity.
  EXPECT_EQ(params.vid, 0);
  EXPECT_EQ(params.disp_type, 0);
  EXPECT_EQ(params.fill, 1);
  EXPECT_EQ(params.fill_freq, 32);
  EXPECT_EQ(params.fill_alfa, 255);
  EXPECT_EQ(params.restart, 0);
}

// INIT fails only when no entry was made. The list is capped at 48 names, so fifty lines give 48
// videos and no error.
TEST_F(Geoplay, ListFailures) {
  struct Case {
    const char* list;  // null: no list file
    const char* key;   // geoplay_list value, or null
    const char* log;
    int videos;
  };
  std::string fifty;
  for (int i = 0; i < 50; ++i) fifty += "v.vec\n";
  // append: gcc 12 takes `string + text` here for a write past the string
  const std::string long_name = std::string(100, 'x').append("\nv.vec\n");
  const Case cases[] = {
      {nullptr, nullptr, "geoplay error access geoplay/list.txt", 0},
      {"# only\n;comments\n\n", nullptr, "geoplay no vids loaded", 0},
      {nullptr, "shows.txt", "geoplay error access geoplay/shows.txt", 0},
      {fifty.c_str(), nullptr, nullptr, 48},
      {long_name.c_str(), nullptr, nullptr, 2},
  };
  for (const Case& c : cases) {
    // Clears the previous case's files, or its list.txt would still be found by the cases that
    // need none.
    std::filesystem::remove_all("dat");
    cfg_reset();
    if (c.key) cfg_add_line((std::string("geoplay_list=") + c.key).c_str());
    if (c.list) testsup::write_file("dat/geoplay/list.txt", c.list);
    // One byte cannot hold a frame, yet the file loads and its entry counts: the cases count
    // entries, not playable videos.
    testsup::write_file("dat/geoplay/v.vec", std::string(1, 'a'));
    const int mark = log_count();
    send(SRC_MSG_INIT);
    EXPECT_EQ(geoplay_video_count, c.videos) << c.list;
    EXPECT_EQ(last.init_error, c.videos ? 0 : 1) << c.list;
    if (c.log) {
      EXPECT_TRUE(testsup::log_has_since(mark, c.log)) << c.log;
    }
  }
  // The long line is cut to 63 characters; its tail makes no entry.
  EXPECT_EQ(std::string(geoplay_videos[0].name), std::string(63, 'x'));
  EXPECT_STREQ(geoplay_videos[1].name, "v.vec");
  // The key picks the list.
  cfg_reset();
  cfg_add_line("geoplay_list=shows.txt");
  testsup::write_file("dat/geoplay/shows.txt", "v.vec\nv.vec\n");
  send(SRC_MSG_INIT);
  EXPECT_EQ(geoplay_video_count, 2);
}

// A video of n frames runs over 2n - 1 positions and then wraps. Position p shows frame p while p
// is below n, and 2n - 1 - p after that. With three frames, positions 0 to 4 show 0, 1, 2, 2, 1:
// the last frame appears twice at the turn, frame 0 once. A time step of 25 moves one position.
TEST_F(Geoplay, ClockRunsForwardAndBack) {
  start("three.vec\none.vec\n", {{"three.vec", simple_frames(3)}, {"one.vec", simple_frames(1)}});
  const int shown[] = {1, 2, 2, 1, 0, 1, 2, 2, 1, 0};
  const int resume[] = {1, 2, 3, 4, 0, 1, 2, 3, 4, 0};
  for (int i = 0; i < 10; ++i) {
    send(SRC_MSG_TICK, 25);
    EXPECT_EQ(params.cur_frame, shown[i]) << i;
    // The resume table is indexed by video, then row, and holds the position in the whole
    // forward-and-back cycle, not the frame shown: position 3 and frame 2 on the third tick.
    EXPECT_EQ(geoplay_resume[0][0], resume[i]) << i;
  }
  send(SRC_MSG_TICK, 25);
  const int32_t f = params.cur_frame;
  // A step of 0 must hold the picture still.
  for (int i = 0; i < 5; ++i) send(SRC_MSG_TICK, 0);
  EXPECT_EQ(params.cur_frame, f);
  // One frame gives 2 x 1 - 1 = 1 position, so every step wraps back to frame 0, including one
  // that is not a multiple of 25.
  send(SRC_MSG_LOAD_LINE, 0, "vid,1");
  for (int i = 0; i < 7; ++i) {
    send(SRC_MSG_TICK, 37);
    EXPECT_EQ(params.cur_frame, 0);
  }
}

TEST_F(Geoplay, SelectionResumesPerRowAndKeysWrap) {
  start("a.vec\nb.vec\nc.vec\nd.vec\n",
        {{"a.vec", simple_frames(3)}, {"b.vec", simple_frames(3)}, {"c.vec", simple_frames(10)},
         {"d.vec", simple_frames(5)}});
  // Q steps back and W forward through the four videos, each wrapping at its end: 0 to 3, then 3
  // to 0.
  key('Q');
  EXPECT_EQ(params.vid, 3);
  key('W');
  EXPECT_EQ(params.vid, 0);
  key('Q', 2, 1);  // Ctrl held
  key('Q', 1);     // a release
  EXPECT_EQ(params.vid, 0);
  key('2');
  EXPECT_EQ(params.disp_type, 1);
  key('1');
  EXPECT_EQ(params.disp_type, 0);
  send(SRC_MSG_LOAD_LINE, 0, "vid,2");
  for (int i = 0; i < 7; ++i) send(SRC_MSG_TICK, 25);
  EXPECT_EQ(params.cur_frame, 7);
  // Leaves video 2 at position 7 and comes straight back, which must restore both the position and
  // the frame derived from it.
  key('W');
  EXPECT_EQ(params.vid, 3);
  key('Q');
  EXPECT_EQ(params.vid, 2);
  EXPECT_EQ(params.cur_frame, 7);
  EXPECT_FLOAT_EQ(params.play_pos, 7.0f);
  // From whole position 12 the row comes back in the return half and runs down from 7.
  for (int i = 0; i < 5; ++i) send(SRC_MSG_TICK, 25);
  EXPECT_EQ(geoplay_resume[2][0], 12);
  // Goes to another video and back, so the position has to come from the resume table. For ten
  // frames position 12 shows 19 - 12 = 7, and the next tick moves to 13, which shows 6.
  send(SRC_MSG_LOAD_LINE, 0, "vid,0");
  send(SRC_MSG_LOAD_LINE, 0, "vid,2");
  send(SRC_MSG_TICK, 0);
  EXPECT_EQ(params.cur_frame, 7);
  send(SRC_MSG_TICK, 25);
  EXPECT_EQ(params.cur_frame, 6);
  // Another row keeps its own place.
  geoplay_params other = params;
  // The two blocks are equal here, so the swap changes no value; it sets row 0's block aside while
  // params serves the other rows, until the second swap brings it back.
  std::swap(other, params);
  send(SRC_MSG_LOAD_LINE, 0, "vid,2", nullptr, 1);
  EXPECT_EQ(params.cur_frame, 0);
  // The tool row and the spare rows have no resume entry.
  for (uint8_t row : {4, 5, 200}) {
    // Each of these rows starts at 0 although the row before it left the video at position 3, so
    // nothing is stored for them or shared between them. Row 200 also shows that a row number far
    // beyond the table is handled.
    send(SRC_MSG_LOAD_LINE, 0, "vid,2", nullptr, row);
    EXPECT_EQ(params.cur_frame, 0);
    for (int i = 0; i < 3; ++i) send(SRC_MSG_TICK, 25, nullptr, nullptr, row);
    EXPECT_EQ(params.cur_frame, 3);
    key('W', 2, 0, row);
  }
  std::swap(other, params);
  // With restart on every selection starts at 0.
  send(SRC_MSG_LOAD_LINE, 0, "restart,0");
  EXPECT_EQ(params.restart, 1);
  EXPECT_EQ(params.cur_frame, 0);
  send(SRC_MSG_LOAD_LINE, 0, "vid,2");
  EXPECT_EQ(params.cur_frame, 0);
}

TEST_F(Geoplay, ParameterLines) {
  start("a.vec\nb.vec\nc.vec\nd.vec\ne.vec\n",
        {{"a.vec", simple_frames(3)}, {"e.vec", simple_frames(3)}});
  struct Case {
    const char* line;
    int vid, fill_freq, fill_alfa, disp;
  };
  // The cases run in order on one block, so each expects what the earlier ones left behind. Video
  // numbers clamp to 0..4, fill_freq has a minimum of 1, and fill_alfa stays within 1..255. Names
  // are case-sensitive: Vid,2 changes nothing and the video stays 4.
  const Case cases[] = {
      {"vid,99", 4, 32, 255, 0},      {"vid,-3", 0, 32, 255, 0},
      {"fill_freq,0", 0, 1, 255, 0},  {"fill_freq,-5", 0, 1, 255, 0},
      {"fill_freq,7", 0, 7, 255, 0},  {"fill_alfa,0", 0, 7, 1, 0},
      {"fill_alfa,900", 0, 7, 255, 0}, {"disp_type,257", 0, 7, 255, 1},
      {"vid_file,e.vec", 4, 7, 255, 1}, {"Vid,2", 4, 7, 255, 1},
  };
  for (const Case& c : cases) {
    send(SRC_MSG_LOAD_LINE, 0, c.line);
    EXPECT_EQ(params.vid, c.vid) << c.line;
    EXPECT_EQ(params.fill_freq, c.fill_freq) << c.line;
    EXPECT_EQ(params.fill_alfa, c.fill_alfa) << c.line;
    EXPECT_EQ(params.disp_type, c.disp) << c.line;
  }
  // An unknown name selects video 0 and keeps the position.
  params.play_pos = 1.5f;
  params.cur_frame = 1;
  send(SRC_MSG_LOAD_LINE, 0, "vid_file,nothing.vec");
  EXPECT_EQ(params.vid, 0);
  EXPECT_EQ(params.cur_frame, 1);
  // Saving: five lines, six with restart, which comes last.
  send(SRC_MSG_LOAD_LINE, 0, "vid_file,e.vec");
  send(SRC_MSG_LOAD_LINE, 0, "fill,0");
  saved.clear();
  send(SRC_MSG_SAVE);
  const std::vector<std::string> five = {"vid_file,e.vec", "disp_type,1", "fill,0", "fill_freq,7",
                                         "fill_alfa,255"};
  EXPECT_EQ(saved, five);
  send(SRC_MSG_LOAD_LINE, 0, "restart");
  saved.clear();
  send(SRC_MSG_SAVE);
  ASSERT_EQ(saved.size(), 6u);
  EXPECT_EQ(saved.back(), "restart");
  // Loading them into a fresh row gives the same block.
  const geoplay_params before = params;
  // Going back to the starting values first means that the matches below can only come from the
  // loaded lines.
  send(SRC_MSG_RESET);
  params = *static_cast<geoplay_params*>(last.live_block);
  for (const std::string& l : std::vector<std::string>(saved)) send(SRC_MSG_LOAD_LINE, 0, l.c_str());
  EXPECT_EQ(params.vid, before.vid);
  EXPECT_EQ(params.disp_type, before.disp_type);
  EXPECT_EQ(params.fill, before.fill);
  EXPECT_EQ(params.fill_freq, before.fill_freq);
  EXPECT_EQ(params.fill_alfa, before.fill_alfa);
  EXPECT_EQ(params.restart, 1);
}

// Cells are B, G, R and run left to right, then down. The picture is always divided into 30 x 17
// cells, even when a frame stores fewer, so a short grid is not stretched over the frame.
TEST_F(Geoplay, GridCellsAndShortGrids) {
  bytes b;
  frame_end(b, 30, 17, 0);
  bytes shortgrid;
  frame_end(shortgrid, 2, 1, 40);  // only two cells stored
  start("g.vec\ns.vec\n", {{"g.vec", b}, {"s.vec", shortgrid}});
  send(SRC_MSG_RENDER);
  // Cell 0 is B 0, G 1, R 2; cell 1 (x 2..4 at 64 wide) B 3, G 4, R 5.
  EXPECT_EQ(px(1, 1), 0x020100u);
  EXPECT_EQ(px(3, 1), 0x050403u);
  // Row 1 of cells starts at y 2 (47 x 1 / 17); cell 30 is bytes 90..92.
  EXPECT_EQ(px(1, 3), static_cast<uint32_t>(92 << 16 | 91 << 8 | 90));
  // The last cell, 509, starts at byte 1527, which wraps to 247, so the bottom right corner must
  // be lit.
  EXPECT_NE(px(62, 46), 0u);
  send(SRC_MSG_LOAD_LINE, 0, "vid,1");
  send(SRC_MSG_RENDER);
  // The shade of 40 makes the two stored cells 40, 41, 42 and 43, 44, 45, and they land where
  // cells 0 and 1 of a full grid would.
  EXPECT_EQ(px(1, 1), static_cast<uint32_t>(42 << 16 | 41 << 8 | 40));
  EXPECT_EQ(px(3, 1), static_cast<uint32_t>(45 << 16 | 44 << 8 | 43));
  EXPECT_EQ(px(10, 1), 0u);  // cells the frame does not store stay black
  EXPECT_EQ(px(30, 30), 0u);
}

TEST_F(Geoplay, StrokesFillEveryNthStroke) {
  bytes b;
  // A stroke along the top, then a point far below: with fill on the triangle it forms is red.
  stroke(b, 0, 0, 200, 0, 255, 0, 0, 255);
  point(b, 100, 200);
  frame_end(b);
  start("s.vec\n", {{"s.vec", b}});
  send(SRC_MSG_LOAD_LINE, 0, "disp_type,1");
  struct Case {
    const char* fill;
    const char* freq;
    bool filled;
  };
  const Case cases[] = {{"fill,1", "fill_freq,1", true},  {"fill,0", "fill_freq,1", false},
                        {"fill,1", "fill_freq,3", false}, {"fill,1", "fill_freq,0", true}};
  // The second case expects black where the first drew red, so this also checks that a render
  // clears what was in the frame. With fill_freq 3 the only stroke is not a third one and stays
  // unfilled; fill_freq 0 is raised to 1 on loading and fills.
  for (const Case& c : cases) {
    send(SRC_MSG_LOAD_LINE, 0, c.fill);
    send(SRC_MSG_LOAD_LINE, 0, c.freq);
    send(SRC_MSG_RENDER);
    // Triangle (50, 0), (25, 37), (0, 0) at 64 x 48: (25, 10) lies inside.
    EXPECT_EQ(px(25, 10), c.filled ? 0xFF0000u : 0u) << c.fill << " " << c.freq;
  }
  // A fill_freq below 1 that reaches the block some other way draws too.
  params.fill = 1;
  params.fill_freq = 0;
  send(SRC_MSG_RENDER);
  EXPECT_EQ(px(25, 10), 0xFF0000u);
  params.fill_freq = 1;
  params.fill_alfa = 128;  // blended: not the pure colour
  send(SRC_MSG_RENDER);
  EXPECT_NE(px(25, 10), 0xFF0000u);
  EXPECT_NE(px(25, 10), 0u);
}

// A byte coordinate b becomes W x b / 255 across: on the 64-wide frame 240 gives
// 64 x 240 / 255 = 60 and 255 gives 64, one column past the frame, so a stroke there shows
// nothing.
TEST_F(Geoplay, StrokeBytesScaleBy255) {
  bytes b;
  stroke(b, 240, 0, 240, 255, 255, 0, 0, 255);
  stroke(b, 255, 0, 255, 255, 0, 255, 0, 255);
  frame_end(b);
  start("s.vec\n", {{"s.vec", b}});
  send(SRC_MSG_LOAD_LINE, 0, "disp_type,1");
  send(SRC_MSG_LOAD_LINE, 0, "fill,0");
  send(SRC_MSG_RENDER);
  // The first and last two rows are left out, so the ends of the stroke do not matter.
  for (int y = 2; y < 46; ++y) {
    // Red is the top byte of the masked pixel, so this asks for red of at least 0xF0 and allows a
    // slightly softened line. The zero neighbours show that the stroke is one column wide and that
    // the green one left nothing, not even in column 63.
    EXPECT_GE(px(60, y), 0xF00000u) << y;
    for (int x : {59, 61, 62, 63}) EXPECT_EQ(px(x, y), 0u) << x << "," << y;
  }
}

TEST_F(Geoplay, EmptyVideoShowsAClearedFrame) {
  start("none.vec\nx.vec\n", {{"x.vec", simple_frames(2)}});
  // Starts from a frame that is not black, so a render that drew nothing at all would fail. Video
  // 0 has no file, and the ticks must leave its clock at 0 rather than work with a cycle of no
  // frames.
  frame.assign(frame.size(), 0x123456u);
  for (int i = 0; i < 3; ++i) send(SRC_MSG_TICK, 25);
  EXPECT_EQ(params.cur_frame, 0);
  EXPECT_FLOAT_EQ(params.play_pos, 0.0f);
  send(SRC_MSG_RENDER);
  for (uint32_t p : frame) ASSERT_EQ(p & 0xFFFFFFu, 0u);
}

TEST(GeoplayRun, RowZeroPlaysTheGeneratedVideos) {
  testsup::ScratchDir dir;
  // The engine runs from the scratch directory, so the built pack is linked in there under its
  // usual name.
  std::filesystem::create_symlink(testsup::build_dir() + "/sormandelix.dat", "sormandelix.dat");
  testsup::write_file("sormandelix.ini", "nosound\ntimeline_play\nfps25\nfps_nolimit\n"
                                         "render_mth=0\nsource_geoplay\n");
  const std::string pack = "\"" + testsup::build_dir() + "/sormandelix.dat\"";
  ASSERT_EQ(pack_open(pack.c_str()), 0);
  ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1);
  ASSERT_EQ(screen_width, 1280);
  ASSERT_EQ(screen_height, 720);
  // The generated videos index to their frame counts and line sizes.
  ASSERT_EQ(geoplay_video_count, 3);
  for (int i = 0; i < 3; ++i) {
    const gen_geoplay_video& g = gen_geoplay_videos[i];
    EXPECT_STREQ(geoplay_videos[i].name, g.name);
    EXPECT_EQ(geoplay_videos[i].frame_count, g.frames) << g.name;
    // All frames of a generated video have the same layout: each stroke takes 10 bytes plus 2 a
    // point. A whole frame adds 9 bytes of end marker and sizes and 1530 of grid, the 1539 in the
    // file size.
    EXPECT_EQ(geoplay_videos[i].frames[g.frames - 1].line_bytes, g.strokes * (10 + 2 * g.points));
    EXPECT_EQ(geoplay_videos[i].size, g.frames * (g.strokes * (10 + 2 * g.points) + 1539));
  }
  const int32_t idx = src_registry_find("geoplay");
  // Pins the source's place in the registry; a change in the registration order shows up here.
  ASSERT_EQ(idx, 47);
  ASSERT_EQ(src_row_load(0, idx), 1);
  for (const char* disp : {"disp_type,0", "disp_type,1"}) {
    source_ctx ctx{};
    ctx.line = disp;
    src_row_send(0, SRC_MSG_LOAD_LINE, &ctx);
    uint64_t last = 0;
    int changes = 0;
    for (int n = 0; n < 60; ++n) {
      ASSERT_EQ(eng_run_frames(1), 1);
      const uint32_t* out = frame_pool.frame_output;  // row 0 through fader 1 at 0
      bool lit = false;
      uint64_t h = 1469598103934665603ull;
      // Samples every seventh pixel to keep sixty frames cheap. 1280 is not a multiple of 7, so
      // the sampled columns shift from row to row instead of missing the same ones throughout.
      for (int i = 0; i < 1280 * 720; i += 7) {
        lit = lit || (out[i] & 0xFFFFFF) != 0;
        h = (h ^ (out[i] & 0xFFFFFF)) * 1099511628211ull;
      }
      EXPECT_TRUE(lit) << disp << " frame " << n;
      // Frame 0 has nothing to compare with, which leaves 59 comparisons. Fifty changes are enough
      // because the clock shows a video's last frame twice at each turn, and those repeats hash
      // the same.
      if (n && h != last) ++changes;
      last = h;
    }
    EXPECT_GE(changes, 50) << disp;
  }
  // Parameter lines round-trip into a fresh row.
  source_ctx ctx{};
  ctx.line = "vid_file,bloom.vec";
  src_row_send(0, SRC_MSG_LOAD_LINE, &ctx);
  ctx.line = "fill_freq,5";
  src_row_send(0, SRC_MSG_LOAD_LINE, &ctx);
  const std::vector<std::string> lines = testsup::row_save_lines(0);
  // Restart is off, so its sixth line is not written.
  ASSERT_EQ(lines.size(), 5u);
  ASSERT_EQ(src_row_load(1, idx), 1);
  testsup::row_load_lines(1, lines);
  const auto* a = reinterpret_cast<const geoplay_params*>(source_rows[0].params);
  const auto* b = reinterpret_cast<const geoplay_params*>(source_rows[1].params);
  // bloom.vec is entry 1 of the list, so the saved name has been turned back into the right number
  // in the fresh row.
  EXPECT_EQ(b->vid, 1);
  EXPECT_EQ(a->vid, b->vid);
  EXPECT_EQ(a->disp_type, b->disp_type);
  EXPECT_EQ(a->fill, b->fill);
  EXPECT_EQ(a->fill_freq, 5);
  EXPECT_EQ(b->fill_freq, 5);
  EXPECT_EQ(a->fill_alfa, b->fill_alfa);
  eng_shutdown();
  pack_close();
}
}  // namespace

// Two rows drawing strokes on the render workers at once, each filling with its own slot.
TEST(GeoplayThreads, TwoRowsInRenderModeFour) {
  testsup::ScratchDir dir;
  const std::string pack = "\"" + testsup::build_dir() + "/sormandelix.dat\"";
  ASSERT_EQ(pack_open(pack.c_str()), 0);
  testsup::write_file("sormandelix.ini", "nosound\ntimeline_play\nfps25\nres_x=160\nres_y=120\n"
                                         "render_mth=4\nsource_geoplay\n");
  ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1);
  // Confirms that the setting took effect; in another mode the run below would not put the rows on
  // the render workers.
  ASSERT_EQ(eng_render_mode, 4);
  const int32_t idx = src_registry_find("geoplay");
  for (int32_t row : {0, 1, 2}) {
    ASSERT_EQ(src_row_load(row, idx), 1);
    source_ctx ctx{};
    ctx.line = "disp_type,1";
    src_row_send(row, SRC_MSG_LOAD_LINE, &ctx);
    // Fills every stroke, so the rows use the fill code as often as they can while they draw side
    // by side.
    ctx.line = "fill_freq,1";
    src_row_send(row, SRC_MSG_LOAD_LINE, &ctx);
  }
  // The check is that all forty frames complete; the pictures are not compared.
  EXPECT_EQ(eng_run_frames(40), 40);
  eng_shutdown();
  pack_close();
}
