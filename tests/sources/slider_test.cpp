// The slide-show source: bank and picture lists, random orders, thumbnails, the clock with its
// still and cross parts, drawing, keys, parameter lines and a headless run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/eng_run.h"
#include "app/engine.h"
#include "app/input.h"
#include "app/ui.h"
#include "core/midi_controls.h"
#include "core/cfg.h"
#include "core/eng_settings.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/pack.h"
#include "console/gui_main.h"
#include "console/src_panels.h"
#include "gui/gui.h"
#include "gfx/coltab.h"
#include "mixer/frame_mixer.h"
#include "mixer/mix_kernels.h"
#include "mixer/mixer.h"
#include "sources/media/slider.h"
#include "tests/line_cases.h"
#include "tests/source_fixture.h"
#include "tests/sources/source_test_sources.h"
#include "tests/test_support.h"

namespace {
namespace fs = std::filesystem;

// An uncompressed 24-bit TGA, rows top-down in `px` (r, g, b).
std::string tga(int w, int h, const std::vector<uint8_t>& rgb) {
  // The 18-byte header starts as zeros, and byte 17 stays zero, which in a TGA means that the
  // first stored row is the bottom one. Width and height go in low byte first: a width of 300 is
  // stored as 44, 1.
  std::string s(18, '\0');
  s[2] = 2;
  s[12] = static_cast<char>(w & 255);
  s[13] = static_cast<char>(w >> 8);
  s[14] = static_cast<char>(h & 255);
  s[15] = static_cast<char>(h >> 8);
  s[16] = 24;
  // Rows are written last to first to match that bottom-left origin, so row 0 of `px` ends up as
  // the top row of the decoded picture.
  for (int y = h - 1; y >= 0; --y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      // TGA stores a 24-bit pixel as blue, green, red, so the three bytes are swapped here.
      s += static_cast<char>(p[2]);
      s += static_cast<char>(p[1]);
      s += static_cast<char>(p[0]);
    }
  return s;
}
// The file is 18 + w * h * 3 bytes long, with no padding at row ends; the thumbnail tests rely on
// the same sum for their size checks.
std::string solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> px;
  for (int i = 0; i < w * h; ++i) px.insert(px.end(), {r, g, b});
  return tga(w, h, px);
}
// Row y has grey level 3 y.
std::string ramp(int w, int h) {
  // The grey level is cast to a byte, so rows stay distinct up to y = 85 (level 255). The 72-row
  // picture used below ends at 213, which lets one pixel tell which row was drawn.
  std::vector<uint8_t> px;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px.insert(px.end(), {static_cast<uint8_t>(3 * y), static_cast<uint8_t>(3 * y), static_cast<uint8_t>(3 * y)});
  return tga(w, h, px);
}
// A missing file gives an empty string, so the tests' size checks fail cleanly instead of reading
// past the data.
std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Drives `slider_proc` directly, without the source host. The fixture plays the host's part: it
// owns the row's parameter block and the frame and sends the messages one at a time. A test first
// calls `start` or `standard`, then sends keys, ticks and renders and looks at `params`, `frame`
// and the bank table.
class Slider : public ::testing::Test {
 protected:
  testsup::ScratchDir dir;
  // The globals are read when the fixture is built, before SetUp changes them, so TearDown can put
  // them back for tests that follow.
  int32_t old_w = screen_width, old_h = screen_height;
  uint8_t old_gui = gui_present, old_role = disp_has_gui;
  std::vector<uint32_t> frame;
  slider_params params{};
  // Static because `write_line` takes a plain function that can't reach the fixture object. It
  // therefore outlives a test, and a test clears it before sending SAVE.
  static std::vector<std::string> saved;
  // The context as the last message left it. Replies such as `live_block` and `init_error` are
  // read from here.
  source_ctx last{};

  void SetUp() override {
    // The same size as the red and blue pictures of `standard`, so a full-screen picture can be
    // compared pixel by pixel with the frame.
    screen_width = 64;
    screen_height = 48;
    gui_present = 0;
    disp_has_gui = 0;
    if (!coltab) gfx_init();
    frame.assign(64 * 48, 0);
    // Each test starts with no pack open; the run tests below open one themselves.
    pack_close();
  }
  void TearDown() override {
    // CLOSE comes first because it releases the pictures held by `params`. The bank table goes
    // next, and the screen size is put back last.
    send(SRC_MSG_CLOSE);
    slider_banks_free();
    screen_width = old_w;
    screen_height = old_h;
    gui_present = old_gui;
    disp_has_gui = old_role;
  }
  static void collect(const char* line) { saved.emplace_back(line); }
  // Builds a fresh context for the message, so nothing carries over from the one before except
  // `params`, `frame` and the slider's own globals.
  void send(int32_t msg, int32_t step = 0, const char* line = nullptr, input_record* in = nullptr,
            uint8_t row = 0) {
    source_ctx ctx{};
    ctx.row = row;
    ctx.params = &params;
    ctx.time_step = step;
    ctx.line = line;
    ctx.input = in;
    ctx.write_line = collect;
    uint32_t* f = frame.data();
    ctx.frame = &f;
    slider_proc(msg, &ctx);
    // Checked after each message, since the host sizes its row blocks from this reply.
    EXPECT_EQ(ctx.block_size, static_cast<int32_t>(sizeof(slider_params)));
    last = ctx;
  }
  // INIT reads the bank list and RESET prepares the default block in `live_block`, not in
  // `params`. The copy at the end does what the host does when it places a source in a row;
  // without it the test would run on an all-zero block.
  void start(const std::string& list) {
    testsup::write_file("dat/slider/list.txt", list);
    send(SRC_MSG_INIT);
    send(SRC_MSG_RESET);
    params = *static_cast<slider_params*>(last.live_block);
  }
  // Banks: 0 red/blue (1000 + 500), 1 one green picture, 2 three pictures rand, 3 both times 0.
  void standard() {
    testsup::write_file("dat/slider/rb/red.tga", solid(64, 48, 255, 0, 0));
    testsup::write_file("dat/slider/rb/blue.tga", solid(64, 48, 0, 0, 255));
    testsup::write_file("dat/slider/rb/list.txt", "red.tga\nblue.tga\n");
    testsup::write_file("dat/slider/one/green.tga", solid(8, 8, 0, 255, 0));
    testsup::write_file("dat/slider/one/list.txt", "green.tga\n");
    testsup::write_file("dat/slider/three/a.tga", solid(8, 6, 10, 10, 10));
    testsup::write_file("dat/slider/three/b.tga", solid(8, 6, 20, 20, 20));
    testsup::write_file("dat/slider/three/c.tga", solid(8, 6, 30, 30, 30));
    testsup::write_file("dat/slider/three/list.txt", "a.tga\nb.tga\nc.tga\n");
    // Bank 0 has two slots of 1000 + 500 ms, so its cycle is 3000 ms long. The clock tests count
    // on that number.
    start("0 rb 1000 500\n1 one 1000 500\n2 three 100 50 rand\n3 rb 0 0\n");
  }
  // Sends a key press (input kind 2). With `ctrl` set, `left` chooses which Ctrl key is held:
  // `key('L', 1, 1)` is left Ctrl and `key('L', 1, 0)` is right Ctrl.
  void key(uint8_t k, uint8_t ctrl = 0, uint8_t left = 0) {
    input_record in{};
    in.kind = 2;
    in.key = k;
    in.ctrl = ctrl;
    in.left_ctrl = left;
    in.right_ctrl = ctrl && !left;
    send(SRC_MSG_INPUT, 0, nullptr, &in);
  }
  // The top byte is masked off, so comparisons look at the colour alone.
  uint32_t px(int x, int y) const { return frame[y * 64 + x] & 0xFFFFFFu; }
  // Uses the picture's own width for the row step, which need not be the screen's.
  uint32_t cur_px(int x, int y) const {
    return reinterpret_cast<const uint32_t*>(params.cur.pixels)[y * params.cur.width + x] & 0xFFFFFFu;
  }
};
std::vector<std::string> Slider::saved;

TEST_F(Slider, BankListLines) {
  testsup::write_file("dat/slider/p/x.tga", solid(4, 4, 1, 2, 3));
  testsup::write_file("dat/slider/p/y.tga", solid(4, 4, 1, 2, 3));
  testsup::write_file("dat/slider/p/list.txt", "# pictures\nx.tga\n;note\nmissing.tga\ny.tga\n\nx.tga\n");
  // Remembers where the log stands, so that the check below sees just the lines written by this
  // start.
  const int mark = log_count();
  start("# comment\n"
        "ab p 100 200\n"       // lower-case two-letter key: bank 10
        "!x p 1 1\n"           // not a key
        "\n"
        "2  p 300 400\n"       // two blanks: empty name, "p" read as still
        "3 p 5 6 RAND\n"       // upper case does not set random order
        "4 p 7 8 rand\n"
        "5 nothere 9 10\n"     // a bank whose list is missing
        "6 p -40 -7\n"         // negative times are taken as 0
        "4 p 11 12\n"          // a key on two lines: the later one wins
        "z p 13 14\n");        // the last letter: bank 35
  EXPECT_TRUE(testsup::log_has_since(mark, "!slider! file slider/p/missing.tga doesn't exist!"));
  const slider_bank& b10 = slider_banks[10];
  // The key was written in lower case in the list but is stored in upper case.
  EXPECT_EQ(b10.key, 'A');
  EXPECT_STREQ(b10.name, "p");
  // x.tga and y.tga count; the comments and the missing file are left out, and the x.tga after the
  // empty line is not reached.
  EXPECT_EQ(b10.count, 2);  // the empty line ends the list
  EXPECT_EQ(b10.still_ms, 100);
  EXPECT_EQ(b10.cross_ms, 200);
  EXPECT_EQ(b10.has_pictures, 1);
  EXPECT_EQ(slider_banks[2].key, '2');
  // Fields are split at single blanks, so the second blank makes an empty name. "p" then reads as
  // a still time of 0, and 300 moves into the cross time.
  EXPECT_STREQ(slider_banks[2].name, "");
  EXPECT_EQ(slider_banks[2].still_ms, 0);
  EXPECT_EQ(slider_banks[2].cross_ms, 300);
  EXPECT_EQ(slider_banks[3].rand, 0);
  EXPECT_EQ(slider_banks[4].rand, 0);
  EXPECT_EQ(slider_banks[4].still_ms, 11);
  // The count is that of the later line alone, but the earlier line's two pictures stay in the
  // table. With bank 6's two pictures loaded in between, position 2 lies 2 + 2 = 4 entries after
  // position 0.
  EXPECT_EQ(slider_banks[4].count, 2);
  EXPECT_EQ(slider_banks[5].key, '5');
  EXPECT_EQ(slider_banks[5].count, 0);
  EXPECT_EQ(slider_banks[5].has_pictures, 0);
  EXPECT_EQ(slider_banks[6].still_ms, 0);
  EXPECT_EQ(slider_banks[6].cross_ms, 0);
  EXPECT_EQ(slider_banks[0].key, 0);
  EXPECT_EQ(slider_banks[35].key, 'Z');
  EXPECT_EQ(slider_banks[35].still_ms, 13);
  EXPECT_EQ(slider_banks[35].count, 2);
  // Bank 4's positions count over both of its lines' pictures, earlier first.
  EXPECT_EQ(slider_pic_at(4, 2, 0), slider_pic_at(4, 0, 0) + 4);
  EXPECT_STREQ(slider_pics[slider_pic_at(10, 1, 0)].path, "slider/p/y.tga");
  // A position past the bank's pictures, or a bank number past 35, gives index 0 rather than an
  // error.
  EXPECT_EQ(slider_pic_at(10, 9, 0), 0);
  EXPECT_EQ(slider_pic_at(40, 0, 0), 0);
  // No bank list at all.
  fs::remove("dat/slider/list.txt");
  // A missing bank list is not a start-up error: the source logs it, reports no `init_error` and
  // leaves an empty picture table.
  const int m2 = log_count();
  send(SRC_MSG_INIT);
  EXPECT_EQ(last.init_error, 0);
  EXPECT_TRUE(testsup::log_has_since(m2, "!slider! can't open slider\\list.txt file"));
  EXPECT_EQ(slider_pic_count, 0);
}

TEST_F(Slider, LongNamesAreBounded) {
  // "slider/" plus 120 letters plus "/x.tga" makes 133 characters, which is over the limit, though
  // the file itself exists.
  const std::string folder(120, 'f');
  testsup::write_file("dat/slider/" + folder + "/x.tga", solid(4, 4, 1, 2, 3));
  testsup::write_file("dat/slider/" + folder + "/list.txt", "x.tga\n");
  // The fifth word is 300 letters that are not "rand". The times before it must still be read, and
  // the overlong line must not spill into bank 8's line.
  const std::string long_line = "7 " + folder + " 100 100 " + std::string(300, 'z');
  const int mark = log_count();
  start(long_line + "\n8 " + folder + " 1 2\n");
  // The path would pass 128 characters: refused, not cut into another name.
  EXPECT_EQ(slider_banks[8].count, 0);
  EXPECT_EQ(slider_banks[8].still_ms, 1);
  EXPECT_TRUE(testsup::log_has_since(mark, "doesn't exist!"));
  EXPECT_EQ(slider_banks[7].still_ms, 100);
  EXPECT_EQ(slider_banks[7].rand, 0);
  EXPECT_EQ(slider_pic_count, 0);
}

// The two banks ask for 4200 entries. Bank 0 is cut off at the table's end, and bank 1, finding no
// room, is marked as having no pictures.
TEST_F(Slider, PictureTableHoldsAtMost2048) {
  testsup::write_file("dat/slider/p/x.tga", solid(4, 4, 1, 2, 3));
  std::string many;
  for (int i = 0; i < 2100; ++i) many += "x.tga\n";
  testsup::write_file("dat/slider/p/list.txt", many);
  start("0 p 10 10\n1 p 10 10\n");
  EXPECT_EQ(slider_pic_count, 2048);
  EXPECT_EQ(slider_banks[0].count, 2048);
  EXPECT_EQ(slider_banks[1].count, 0);
  EXPECT_EQ(slider_banks[1].has_pictures, 0);
}

TEST_F(Slider, ShuffleRedrawsOtherPositionsOfOneRow) {
  standard();
  const int32_t first = slider_pic_at(2, 0, 0);
  for (int round = 0; round < 20; ++round) {
    // A snapshot of all three pictures' orders, to show which entries the shuffle left alone.
    int32_t before[3][4];
    for (int k = 0; k < 3; ++k)
      for (int r = 0; r < 4; ++r) before[k][r] = slider_pics[first + k].order[r];
    // Redraws row 2's order in bank 2 but keeps position 1, so a picture in use at that position
    // does not change.
    slider_shuffle(2, 1, 2);
    for (int k = 0; k < 3; ++k)
      for (int r = 0; r < 4; ++r) {
        // The draw is random and may repeat a picture or return the old value, so only its range
        // can be checked: an index into this bank's three entries. Twenty rounds make a stray
        // index likely to show.
        const int32_t v = slider_pics[first + k].order[r];
        if (r != 2 || k == 1) EXPECT_EQ(v, before[k][r]);
        else EXPECT_TRUE(v >= first && v < first + 3) << v;
      }
  }
  // Row exchange swaps every picture's entries; rows outside 0..3 change nothing.
  slider_pics[first].order[0] = first + 2;
  slider_pics[first].order[3] = first + 1;
  slider_swap_rows(0, 3);
  EXPECT_EQ(slider_pics[first].order[0], first + 1);
  EXPECT_EQ(slider_pics[first].order[3], first + 2);
  // Row 4 is the first one out of range, for the exchange and for the shuffle.
  slider_swap_rows(0, 4);
  slider_shuffle(2, 0, 4);
  EXPECT_EQ(slider_pics[first].order[0], first + 1);
}

// Cross-fade of one channel: d + floor((s - d) x level / 256).
int fade(int d, int s, int level) {
  // The difference can be negative, and C++ division rounds toward zero, so the negative case is
  // rounded down by hand. Fading 255 to 0 at level 127 gives -32385 / 256, which becomes -127, so
  // the result is 128.
  const int v = (s - d) * level;
  return d + (v >= 0 ? v / 256 : -((-v + 255) / 256));
}

// Walks bank 0's clock through one whole cycle and compares the drawn pixels with a cross-fade
// worked out here. `time_ms` runs over the cycle of 3000 ms and `phase_ms` over the current slot
// of 1500 ms.
TEST_F(Slider, StillAndCrossTimesGiveTheirFrames) {
  standard();
  key('0');
  ASSERT_EQ(params.bank, 0);
  struct Step {
    int elapsed, time, phase, shows;  // shows: 0 red, 1 blue (the current picture)
  };
  // The steps land on both sides of each boundary: 1499 is the last moment of red's slot, 1500
  // starts blue's at phase 0, and 2999 + 41 = 3040 wraps to 40.
  const Step steps[] = {{40, 40, 40, 0},     {960, 1000, 1000, 0}, {250, 1250, 1250, 0},
                        {249, 1499, 1499, 0}, {1, 1500, 0, 1},      {1300, 2800, 1300, 1},
                        {199, 2999, 1499, 1}, {41, 40, 40, 0}};
  for (const Step& s : steps) {
    send(SRC_MSG_TICK, s.elapsed);
    EXPECT_EQ(params.time_ms, s.time);
    EXPECT_EQ(params.phase_ms, s.phase);
    send(SRC_MSG_RENDER);
    ASSERT_EQ(params.cur.height, 48);
    const int cur = static_cast<int>(reinterpret_cast<const uint32_t*>(params.cur.pixels)[5 * 64 + 5] & 0xFFFFFF);
    const int nxt = static_cast<int>(reinterpret_cast<const uint32_t*>(params.next.pixels)[5 * 64 + 5] & 0xFFFFFF);
    EXPECT_EQ(cur, s.shows == 0 ? 0xFF0000 : 0x0000FF);
    EXPECT_EQ(nxt, s.shows == 0 ? 0x0000FF : 0xFF0000);
    // -1 means the still part, where the current picture is drawn unmixed. In the cross part the
    // level goes from 0 to 254: phase 1250 gives 250 * 255 / 500 = 127, and red to blue is then
    // 0x80007E.
    int level = s.phase < 1000 ? -1 : (s.phase - 1000) * 255 / 500;
    uint32_t want = static_cast<uint32_t>(cur);
    if (level >= 0) {
      want = 0;
      for (int sh : {16, 8, 0})
        want |= static_cast<uint32_t>(fade((cur >> sh) & 255, (nxt >> sh) & 255, level)) << sh;
    }
    EXPECT_EQ(px(5, 5), want) << "time " << s.time;
    EXPECT_EQ(px(63, 47), want) << "time " << s.time;
  }
  // Clock rules: wrap at the cycle end, reverse running, the picture offset.
  params.time_ms = 2999;
  send(SRC_MSG_TICK, 40);
  EXPECT_EQ(params.time_ms, 39);
  // 100 + 20 - 320 = -200, which wraps backwards to 2800 instead of stopping at 0.
  params.time_ms = 100;
  params.step_add_ms = -320;
  send(SRC_MSG_TICK, 20);
  EXPECT_EQ(params.time_ms, 3000 - 200);
  params.step_add_ms = 0;
  params.time_ms = 0;
  // At time 0 the position is 0, so an offset of -1 wraps to the last of the two pictures,
  // position 1.
  params.pic_offset = -1;
  send(SRC_MSG_TICK, 0);
  EXPECT_EQ(params.cur_index, slider_pic_at(0, 1, 0));
  // Paused: the clock stands.
  params.pic_offset = 0;
  key(' ');
  EXPECT_EQ(params.paused, 1);
  send(SRC_MSG_TICK, 400);
  EXPECT_EQ(params.time_ms, 0);
  key(' ');
  EXPECT_EQ(params.paused, 0);
}

TEST_F(Slider, RotatedBlockKeepsItsPicturesACopyLoadsItsOwn) {
  standard();
  // Baseline for the picture memory. The checks below compare exact byte counts, so a leaked or
  // doubly loaded picture shows up.
  const int64_t start = mem_total.load();
  key('0');
  send(SRC_MSG_TICK, 40);
  ASSERT_NE(params.cur.pixels, nullptr);
  ASSERT_NE(params.next.pixels, nullptr);
  const slider_params before = params;
  // The rows' blocks move on a rotation: the slots stay owned and are not decoded again.
  send(SRC_MSG_ROW_ROTATE);
  send(SRC_MSG_TICK, 40);
  EXPECT_EQ(params.cur.pixels, before.cur.pixels);
  EXPECT_EQ(params.next.pixels, before.next.pixels);
  EXPECT_EQ(params.cur_index, before.cur_index);
  EXPECT_EQ(params.next_index, before.next_index);
  // Two pictures of 64 x 48 pixels at 4 bytes each: the second tick loaded nothing more.
  EXPECT_EQ(mem_total.load() - start, 2 * 64 * 48 * 4);
  send(SRC_MSG_CLOSE);
  EXPECT_EQ(mem_total.load(), start);
  // A copied block shares the other row's pixels: it forgets them and loads its own.
  send(SRC_MSG_TICK, 40);
  // `original` stands for the row that was copied from and keeps the picture pointers. ROW_COPIED
  // must drop them from `params` without freeing them, since they still belong to the other row.
  slider_params original = params;
  send(SRC_MSG_ROW_COPIED);
  EXPECT_EQ(params.cur_index, -1);
  EXPECT_EQ(params.next_index, -1);
  send(SRC_MSG_TICK, 0);
  EXPECT_NE(params.cur.pixels, original.cur.pixels);
  // Four pictures are now held, two by each block.
  EXPECT_EQ(mem_total.load() - start, 4 * 64 * 48 * 4);
  send(SRC_MSG_CLOSE);
  // Both blocks are closed in turn, each giving back its own pair. The total returns to the
  // baseline only if neither pair was shared or lost.
  params = original;
  send(SRC_MSG_CLOSE);
  EXPECT_EQ(mem_total.load(), start);
}

// Bank 3 has no still and no cross time. Each slot must still last at least 1 ms, or the cycle
// length would be zero; with two pictures the clock then stays in 0 and 1.
TEST_F(Slider, ZeroLengthSlotsAndOddClocks) {
  standard();
  key('3');
  ASSERT_EQ(params.bank, 3);
  for (int i = 0; i < 10; ++i) {
    // The step grows by one each time, so odd and even steps both occur and the clock reaches both
    // slots.
    send(SRC_MSG_TICK, 40 + i);
    EXPECT_GE(params.time_ms, 0);
    EXPECT_LT(params.time_ms, 2);
    EXPECT_EQ(params.phase_ms, 0);
    send(SRC_MSG_RENDER);
    const uint32_t p = px(10, 10);
    // Pure red or pure blue: with no cross time there is never a mixed colour.
    EXPECT_TRUE(p == 0xFF0000u || p == 0x0000FFu) << std::hex << p;
  }
  // A paused clock loaded far outside the cycle draws a picture of the bank.
  key('0');
  // Pausing first keeps the tick from moving the clock, so the loaded time itself has to be
  // brought into range when the phase is worked out.
  send(SRC_MSG_LOAD_LINE, 0, "paused,1");
  send(SRC_MSG_LOAD_LINE, 0, "time,-123456");
  send(SRC_MSG_TICK, 40);
  EXPECT_GE(params.phase_ms, 0);
  EXPECT_LT(params.phase_ms, 1500);
  send(SRC_MSG_RENDER);
  EXPECT_NE(px(1, 1), 0u);
  send(SRC_MSG_LOAD_LINE, 0, "time,99999999");
  send(SRC_MSG_TICK, 40);
  EXPECT_LT(params.phase_ms, 1500);
}

TEST_F(Slider, TallPicturesScrollOrCentre) {
  testsup::write_file("dat/slider/t/ramp.tga", ramp(64, 72));
  testsup::write_file("dat/slider/t/list.txt", "ramp.tga\n");
  // The picture is as wide as the screen and 24 rows taller. With cross time 0 the slot is all
  // still time, so a phase of 999 still belongs to it.
  start("0 t 1000 0\n");
  key('0');
  for (int phase : {0, 500, 999}) {
    params.time_ms = phase;
    send(SRC_MSG_TICK, 0);
    send(SRC_MSG_RENDER);
    // The scroll goes through the 24 extra rows during the slot: row 0 at phase 0, row 12 at 500
    // and row 23 at 999.
    const int row = (72 - 48) * phase / 1000;
    ASSERT_EQ(params.cur.height, 72);
    EXPECT_EQ(px(3, 0), cur_px(3, row)) << phase;
    EXPECT_EQ(px(3, 47), cur_px(3, row + 47)) << phase;
  }
  key('V', 1, 1);
  EXPECT_EQ(params.scroll, 0);
  // Scrolling would give row 16 at this phase. Centring gives (72 - 48) / 2 = 12, so the two can't
  // be confused.
  params.time_ms = 700;
  send(SRC_MSG_TICK, 0);
  send(SRC_MSG_RENDER);
  EXPECT_EQ(px(3, 0), cur_px(3, 12));
}

TEST_F(Slider, KeysChooseBanksAndTransitions) {
  standard();
  // No INIT follows, so the banks already loaded stay in use: key '1' below still finds its bank
  // although the file no longer lists it.
  testsup::write_file("dat/slider/list.txt", "0 rb 1000 500\n");
  key('5');  // a bank without pictures
  EXPECT_EQ(params.bank, -1);
  key('1');
  EXPECT_EQ(params.bank, 1);
  // Gives the clock a value other than 0, so that a restart by the repeated key would be noticed.
  send(SRC_MSG_TICK, 300);
  EXPECT_EQ(params.time_ms, 300);
  key('1');  // the current bank: nothing
  EXPECT_EQ(params.time_ms, 300);
  key('L', 1, 0);  // right Ctrl only
  EXPECT_EQ(slider_banks[1].transition, 0);
  key('L', 1, 1);
  EXPECT_EQ(slider_banks[1].transition, 2);
  key('S', 1, 1);
  EXPECT_EQ(slider_banks[1].transition, 1);
  key('C', 1, 1);
  EXPECT_EQ(slider_banks[1].transition, 0);
  // Each transition draws at 64 x 48 without reading past the pictures.
  key('0');
  // Time 1200 is 200 ms into the cross part. Transitions 0, 1 and 2 must already change the red
  // pixel, while the unknown value 7 draws the current picture alone.
  for (uint8_t t : {0, 1, 2, 7}) {
    slider_banks[0].transition = t;
    params.time_ms = 1200;
    send(SRC_MSG_TICK, 0);
    send(SRC_MSG_RENDER);
    if (t == 7) EXPECT_EQ(px(2, 2), 0xFF0000u);
    else EXPECT_NE(px(2, 2), 0xFF0000u) << int(t);
  }
}

// Letter keys choose banks 10 to 35, 'A' to 'Z'; a letter whose bank has no pictures, and
// keys past the letters, choose nothing.
TEST_F(Slider, LetterKeysChooseTheBanksAToZ) {
  testsup::write_file("dat/slider/one/green.tga", solid(8, 8, 0, 255, 0));
  testsup::write_file("dat/slider/one/list.txt", "green.tga\n");
  start("0 one 1000 500\na one 1000 500\nm one 1000 500\nz one 1000 500\n");
  // The cases run in order and a refused key keeps the bank before it: 'B' has no pictures, so 'A'
  // (10) stays, and 'M' is 10 + 12 = 22. '[' and '@' are the characters just after 'Z' and just
  // before 'A'.
  const struct {
    uint8_t key;
    int32_t bank;
  } cases[] = {{'Z', 35}, {'A', 10}, {'B', 10}, {'M', 22}, {'[', 22}, {'Z', 35}, {'@', 35}, {'0', 0}};
  for (const auto& c : cases) {
    key(c.key);
    EXPECT_EQ(params.bank, c.bank) << c.key;
  }
}

// The row's knobs change its bank's times (every row on the bank follows); the touch pad
// sets the clock's extra step and the picture offset.
TEST_F(Slider, KnobsAndTouchPad) {
  standard();
  // Sends a controller message (input kind 4) in which at most one knob has moved. A negative `k`
  // moves no knob, which leaves just the touch pad to act.
  auto midi = [&](int row, int k, int d) {
    input_record in{};
    in.kind = 4;
    if (k >= 0) {
      in.knob_changed[row][k] = 1;
      in.knob_delta[row][k] = d;
    }
    send(SRC_MSG_INPUT, 0, nullptr, &in, 2);  // always row 2; other rows' knobs leave it
  };
  midi(2, 0, 4);  // no bank yet: nothing
  EXPECT_EQ(slider_banks[0].still_ms, 1000);
  key('0');
  // One step is 25 ms of still time or 100 ms of cross time: 1000 + 4 * 25 = 1100 and 500 + 3 *
  // 100 = 800. Still time stops at 0, but cross time stops at 100 when turned down, although a
  // list may set it to 0. Each case starts from the result of the one before.
  struct knob_case {
    int row, knob, delta, still, cross;
  } knobs[] = {{2, 0, 4, 1100, 500},  {2, 0, -100, 0, 500}, {2, 1, 3, 0, 800},
               {2, 1, -20, 0, 100}, {1, 0, 8, 0, 100},    {2, 0, 2, 50, 100}};
  for (const knob_case& c : knobs) {
    midi(c.row, c.knob, c.delta);
    EXPECT_EQ(slider_banks[0].still_ms, c.still) << c.row << " " << c.knob << " " << c.delta;
    EXPECT_EQ(slider_banks[0].cross_ms, c.cross) << c.row << " " << c.knob << " " << c.delta;
  }
  // Still time 0 with cross time 0 would leave a slot of no length: the tick must survive it.
  slider_banks[3].still_ms = 25;
  slider_banks[3].cross_ms = 0;
  // Binds the pad's two axes to controllers 50 and 51, which the cases below then move.
  cfg_add_line("midi_touchpad_x=50");
  cfg_add_line("midi_touchpad_y=51");
  testsup::midi_touchpad_steers(2);
  // The x cases fit (63 - value) * 5: 0 gives 315 and 127 gives -320. On y the low end fits value
  // - 47 and the high end value - 79, so 48 and 80 both give 1. The value 60 lies between them and
  // leaves the -47 of the case before.
  struct pad_case {
    int32_t cc, value, step, offset;
  } pads[] = {{50, 0, 315, 0},  {50, 127, -320, 0}, {50, 63, 0, 0}, {51, 48, 0, 1},
              {51, 80, 0, 1},   {51, 0, 0, -47},    {51, 60, 0, -47}, {51, 127, 0, 48}};
  for (const pad_case& c : pads) {
    testsup::midi_cc_held(c.cc, c.value);
    params.step_add_ms = c.cc == 51 ? 0 : params.step_add_ms;
    midi(2, -1, 0);
    EXPECT_EQ(params.step_add_ms, c.step) << c.cc << "," << c.value;
    // The offset is checked for the y axis alone; the zeros in the x cases are fillers.
    if (c.cc == 51) {
      EXPECT_EQ(params.pic_offset, c.offset) << c.value;
    }
  }
  // The extra step runs the clock: 100 ms elapsed plus 315 per tick.
  slider_banks[0].still_ms = 1000;
  slider_banks[0].cross_ms = 500;
  params.pic_offset = 0;
  params.time_ms = 0;
  testsup::midi_cc_held(50, 0);
  midi(2, -1, 0);
  send(SRC_MSG_TICK, 100, nullptr, nullptr, 2);
  EXPECT_EQ(params.time_ms, 415);
  // The pad now reads 127, which would give -320, but row 2 is no longer its target and must keep
  // 315.
  midi_touchpad.mouse_target = 1;  // the pad steers another row
  testsup::midi_cc_held(50, 127);
  midi(2, -1, 0);
  EXPECT_EQ(params.step_add_ms, 315);
  key('3');
  midi(2, 0, -1);  // 25 - 25 = 0 still with cross 0 on bank 3
  EXPECT_EQ(slider_banks[3].still_ms, 0);
  send(SRC_MSG_TICK, 40, nullptr, nullptr, 2);
  send(SRC_MSG_RENDER, 0, nullptr, nullptr, 2);
  // The pad and its settings are global, so they are released here and do not reach later tests.
  testsup::midi_touchpad_release();
  cfg_remove("midi_touchpad_x");
  cfg_remove("midi_touchpad_y");
}

TEST_F(Slider, ParameterLinesRoundTrip) {
  standard();
  saved.clear();
  send(SRC_MSG_SAVE);
  // The state after a reset: no bank, the clock at 0, running, and scrolling on.
  EXPECT_EQ(saved, (std::vector<std::string>{"bank,<none>", "time,0", "paused,0", "scroll,1"}));
  // A row without a bank draws black.
  send(SRC_MSG_RENDER);
  EXPECT_EQ(px(0, 0), 0u);
  // After "bank,0" the next four lines must change nothing: bank 7 has no pictures, 36 and -1 are
  // out of range, and "Bank" fails because the name is matched by case.
  const testsup::line_value cases[] = {{"bank,0", 0, 0},  {"bank,7", 0, 0}, {"bank,36", 0, 0},
                                        {"bank,-1", 0, 0}, {"Bank,1", 0, 0}, {"bank,2", 0, 2}};
  testsup::expect_line_values(
      cases, [&](const char* l) { send(SRC_MSG_LOAD_LINE, 0, l); }, [&](int32_t) { return params.bank; });
  // Ticks before the pause is loaded; a paused clock would stay at 0 and the saved time would
  // prove nothing.
  send(SRC_MSG_TICK, 120);
  send(SRC_MSG_LOAD_LINE, 0, "paused,1");
  send(SRC_MSG_LOAD_LINE, 0, "scroll,0");
  saved.clear();
  send(SRC_MSG_SAVE);
  EXPECT_EQ(saved, (std::vector<std::string>{"bank,2", "time,120", "paused,1", "scroll,0"}));
  const slider_params before = params;
  // A fresh row.
  send(SRC_MSG_CLOSE);
  // CLOSE releases the old pictures before `params` is overwritten with the default block; the
  // other way round, their pointers would be lost.
  send(SRC_MSG_RESET);
  params = *static_cast<slider_params*>(last.live_block);
  // Runs over a copy of the lines, because `saved` is also where the source's `write_line` calls
  // go.
  for (const std::string& l : std::vector<std::string>(saved)) send(SRC_MSG_LOAD_LINE, 0, l.c_str());
  EXPECT_EQ(params.bank, before.bank);
  EXPECT_EQ(params.time_ms, before.time_ms);
  EXPECT_EQ(params.paused, before.paused);
  EXPECT_EQ(params.scroll, before.scroll);
  // "<none>" stops the row but keeps its pictures.
  send(SRC_MSG_TICK, 0);
  const int32_t held = params.cur_index;
  ASSERT_NE(held, -1);
  send(SRC_MSG_LOAD_LINE, 0, "bank,<none>");
  EXPECT_EQ(params.bank, -1);
  EXPECT_EQ(params.cur_index, held);
  send(SRC_MSG_RENDER);
  EXPECT_EQ(px(5, 5), 0u);
  // A copied-in row forgets the pictures without releasing them.
  send(SRC_MSG_LOAD_LINE, 0, "bank,0");
  send(SRC_MSG_TICK, 0);
  // `copy` keeps the pointers to the first pair of pictures. CLOSE below frees the pair loaded
  // after ROW_COPIED, and the last swap puts the first pair back in `params` for TearDown to
  // release.
  slider_params copy = params;
  std::swap(copy, params);
  send(SRC_MSG_ROW_COPIED);
  EXPECT_EQ(params.cur_index, -1);
  EXPECT_EQ(params.next_index, -1);
  send(SRC_MSG_TICK, 0);
  EXPECT_NE(params.cur.pixels, copy.cur.pixels);
  send(SRC_MSG_CLOSE);
  std::swap(copy, params);
}

// The sources load before the console comes up: a display's GUI role is all there is yet.
TEST_F(Slider, ThumbnailsAreMadeOnceWithTheGui) {
  // `gui_present` stays 0 here, so the thumbnails must depend on this flag.
  disp_has_gui = 1;
  testsup::write_file("dat/slider/rb/red.tga", solid(80, 60, 255, 0, 0));
  testsup::write_file("dat/slider/rb/list.txt", "red.tga\n");
  // A picture name without an extension: "_t.tga" is then added at its end instead of replacing
  // one.
  testsup::write_file("dat/slider/nd/plain", solid(8, 8, 0, 0, 255));
  testsup::write_file("dat/slider/nd/list.txt", "plain\n");
  start("0 rb 100 100\n1 nd 100 100\n");
  EXPECT_STREQ(slider_banks[0].thumb_name, "slider/rb/red_t.tga");
  EXPECT_STREQ(slider_banks[1].thumb_name, "slider/nd/plain_t.tga");
  for (const char* f : {"dat/slider/rb/red_t.tga"}) {
    const std::string t = slurp(f);
    // A header of 18 bytes and 36 x 27 pixels of 3 bytes, 2934 in all.
    ASSERT_EQ(t.size(), 18u + 36 * 27 * 3) << f;
    EXPECT_EQ(t[2], 2);
    EXPECT_EQ(static_cast<uint8_t>(t[12]), 36);
    EXPECT_EQ(static_cast<uint8_t>(t[14]), 27);
    EXPECT_EQ(t[16], 24);
    // The icon is scaled down from 80 x 60, so its colour is checked with a small tolerance.
    EXPECT_GE(static_cast<uint8_t>(t[18 + 2]), 250);  // red (B, G, R)
    EXPECT_LE(static_cast<uint8_t>(t[18 + 0]), 5);
  }
  ASSERT_NE(slider_banks[0].thumb.pixels, nullptr);
  EXPECT_EQ(slider_banks[0].thumb.width, 36);
  // The second start reads the file: a different valid icon stays as it is.
  testsup::write_file("dat/slider/rb/red_t.tga", solid(36, 27, 0, 255, 0));
  const std::string green = slurp("dat/slider/rb/red_t.tga");
  send(SRC_MSG_INIT);
  EXPECT_EQ(slurp("dat/slider/rb/red_t.tga"), green);
  ASSERT_NE(slider_banks[0].thumb.pixels, nullptr);
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(slider_banks[0].thumb.pixels)[0] & 0xFFFFFF, 0x00FF00u);
  // A 40 x 30 file is made again; without the GUI nothing is made.
  testsup::write_file("dat/slider/rb/red_t.tga", solid(40, 30, 0, 255, 0));
  send(SRC_MSG_INIT);
  EXPECT_EQ(slurp("dat/slider/rb/red_t.tga").size(), 18u + 36 * 27 * 3);
  fs::remove("dat/slider/rb/red_t.tga");
  disp_has_gui = 0;
  send(SRC_MSG_INIT);
  EXPECT_FALSE(fs::exists("dat/slider/rb/red_t.tga"));
  // A first picture that can't be decoded logs and leaves the bank without a thumbnail.
  disp_has_gui = 1;
  // The icon file was removed above, so this INIT has to decode the picture to make a new one, and
  // fails.
  testsup::write_file("dat/slider/rb/red.tga", "not a picture");
  const int mark = log_count();
  send(SRC_MSG_INIT);
  EXPECT_TRUE(testsup::log_has_since(mark, "SLIDER PIC slider/rb/red.tga CORRUPTED ? can't create thumbnail.."));
  EXPECT_EQ(slider_banks[0].thumb.pixels, nullptr);
}

TEST(SliderRun, RowZeroPlaysAGeneratedBank) {
  testsup::ScratchDir dir;
  fs::create_symlink(testsup::build_dir() + "/sormandelix.dat", "sormandelix.dat");
  // No resolution is given, so the run uses 1280 x 720, and `fps_nolimit` keeps the test from
  // waiting for real time.
  testsup::write_file("sormandelix.ini", "nosound\ntimeline_play\nfps25\nfps_nolimit\n"
                                         "render_mth=0\nsource_slider\n");
  const std::string pack = "\"" + testsup::build_dir() + "/sormandelix.dat\"";
  ASSERT_EQ(pack_open(pack.c_str()), 0);
  ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1);
  ASSERT_EQ(screen_width, 1280);
  const int32_t idx = src_registry_find("slider");
  ASSERT_EQ(idx, 35);
  // These banks come from the pack's own slide list, not from files written by the test.
  EXPECT_EQ(slider_banks[0].count, 4);
  EXPECT_EQ(slider_banks[1].count, 5);
  EXPECT_EQ(slider_banks[1].rand, 1);
  EXPECT_EQ(slider_banks[10].count, 2);
  EXPECT_EQ(slider_banks[11].count, 2);
  ASSERT_EQ(src_row_load(0, idx), 1);
  source_ctx ctx{};
  ctx.line = "bank,0";
  src_row_send(0, SRC_MSG_LOAD_LINE, &ctx);
  uint64_t last = 0;
  int changes = 0;
  for (int n = 0; n < 120; ++n) {
    ASSERT_EQ(eng_run_frames(1), 1);
    const uint32_t* out = frame_pool.frame_output;  // row 0 through fader 1 at 0
    bool lit = false;
    // An FNV-1a hash over every seventh pixel. 1280 is not a multiple of 7, so the sampled columns
    // shift from row to row.
    uint64_t h = 1469598103934665603ull;
    for (int i = 0; i < 1280 * 720; i += 7) {
      lit = lit || (out[i] & 0xFFFFFF) != 0;
      h = (h ^ (out[i] & 0xFFFFFF)) * 1099511628211ull;
    }
    EXPECT_TRUE(lit) << n;
    // Frame 0 has nothing to compare with, so at most 119 changes can be counted; the limit of 100
    // leaves room for equal neighbours.
    if (n && h != last) ++changes;
    last = h;
  }
  EXPECT_GE(changes, 100);
  const std::vector<std::string> lines = testsup::row_save_lines(0);
  ASSERT_EQ(lines.size(), 4u);
  ASSERT_EQ(src_row_load(1, idx), 1);
  // No frame runs between saving row 0 and loading row 1, so even the clocks must match exactly.
  testsup::row_load_lines(1, lines);
  const auto* a = reinterpret_cast<const slider_params*>(source_rows[0].params);
  const auto* b = reinterpret_cast<const slider_params*>(source_rows[1].params);
  EXPECT_EQ(b->bank, 0);
  EXPECT_EQ(a->bank, b->bank);
  EXPECT_EQ(a->time_ms, b->time_ms);
  EXPECT_EQ(a->paused, b->paused);
  EXPECT_EQ(a->scroll, b->scroll);
  eng_shutdown();
  pack_close();
}

// A GUI run in the engine's own order (sources load, then the console comes up): each bank's
// thumbnail is made into its file and the panel's grid shows it.
TEST(SliderRun, GuiRunMakesAndShowsTheBankThumbnails) {
  testsup::ScratchDir dir;
  testsup::VideoKept video;
  testsup::write_file("dat/slider/rb/red.tga", solid(80, 60, 255, 0, 0));
  testsup::write_file("dat/slider/rb/list.txt", "red.tga\n");
  testsup::write_file("dat/slider/bl/blue.tga", solid(80, 60, 0, 0, 255));
  testsup::write_file("dat/slider/bl/list.txt", "blue.tga\n");
  testsup::write_file("dat/slider/list.txt", "0 rb 1000 100\n1 bl 1000 100\n");
  testsup::write_file("sormandelix.ini", "display_secondary=gui\nnosound\ntimeline_play\nfps25\n"
                                         "res_x=160\nres_y=96\nsource_slider\n");
  eng_run_options opt;
  opt.tokens = "win";
  opt.displays = 1;
  opt.idle = app_ui_pump_once;
  opt.light = 1;
  ASSERT_EQ(eng_run_start(opt), 1);
  ASSERT_EQ(gui_present, 1);
  for (const char* f : {"dat/slider/rb/red_t.tga", "dat/slider/bl/blue_t.tga"})
    EXPECT_EQ(slurp(f).size(), 18u + 36 * 27 * 3) << f;
  // Row 0 plays bank 1 in column 0's panel: bank 0's cell shows its red icon.
  const int32_t idx = src_registry_find("slider");
  ASSERT_EQ(gui_srcpanel_columns[0].row, 0);
  ASSERT_EQ(src_row_load(0, idx), 1);
  source_ctx ctx{};
  // Bank 1 plays the blue picture, so pure red in the GUI points to bank 0's icon and not to the
  // show itself.
  ctx.line = "bank,1";
  src_row_send(0, SRC_MSG_LOAD_LINE, &ctx);
  for (int i = 0; i < 4; ++i) app_ui_pump_once();
  ASSERT_EQ(eng_run_frames(4), 4);
  // Makes sure the column really holds the slider's panel before any pixels are searched.
  ASSERT_EQ(gui_srcpanel_columns[0].child.child, source_registry[idx].panel1);
  // Rows of the GUI holding a run of 36 pure-red pixels: the icon's rows above its key letter.
  int red_rows = 0;
  for (int32_t y = 0; y < gui_display_height; ++y) {
    int run = 0, longest = 0;
    for (int32_t x = 0; x < gui_display_width; ++x) {
      const uint32_t c = gui_main_pixels[int64_t{y} * gui_display_width + x] & 0xFFFFFFu;
      const bool red = (c >> 16) >= 250 && (c >> 8 & 255) <= 5 && (c & 255) <= 5;
      run = red ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    // The run must be exactly as wide as the icon; a wider red area does not count.
    red_rows += longest == 36;
  }
  // Fewer than the icon's 27 rows are asked for, because the key letter is drawn over part of it.
  EXPECT_GE(red_rows, 8);
  eng_shutdown();
}
}  // namespace

// Rows of the slide show rendering on the render workers at once, with luma-key crossings.
TEST(SliderThreads, RowsInRenderModeFour) {
  testsup::ScratchDir dir;
  const std::string pack = "\"" + testsup::build_dir() + "/sormandelix.dat\"";
  ASSERT_EQ(pack_open(pack.c_str()), 0);
  testsup::write_file("sormandelix.ini", "nosound\ntimeline_play\nfps25\nres_x=160\nres_y=120\n"
                                         "render_mth=4\nsource_slider\n");
  ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1);
  ASSERT_EQ(eng_render_mode, 4);
  const int32_t idx = src_registry_find("slider");
  // Transition 2 is the one left Ctrl+L selects; it is set here directly, and row 1 plays this
  // bank.
  slider_banks[1].transition = 2;
  const char* banks[] = {"bank,0", "bank,1", "bank,11"};
  for (int32_t row : {0, 1, 2}) {
    ASSERT_EQ(src_row_load(row, idx), 1);
    source_ctx ctx{};
    ctx.line = banks[row];
    src_row_send(row, SRC_MSG_LOAD_LINE, &ctx);
  }
  EXPECT_EQ(eng_run_frames(60), 60);
  eng_shutdown();
  pack_close();
}

// A slide show crossing by luma key on one thread while the frame mixer keys on another: both
// ask for row 0's luma-key slot.
TEST(SliderThreads, LumaKeyCrossingBesideTheFrameMixer) {
  // This test runs without the fixture, so it saves and restores the screen size and bank 0's
  // transition itself.
  const int32_t keep_w = screen_width, keep_h = screen_height;
  screen_width = 32;
  screen_height = 24;
  if (!coltab) gfx_init();
  const uint8_t keep_transition = slider_banks[0].transition;
  slider_banks[0].transition = 2;
  // The block is filled by hand instead of through INIT and a tick. Phase 50 of a 100 ms cross,
  // with no still time set, puts the drawing in the middle of the transition.
  slider_params p{};
  p.bank = 0;
  p.cur_index = 0;
  p.next_index = 1;
  p.cross_ms = 100;
  p.phase_ms = 50;
  ASSERT_TRUE(img_alloc32(&p.cur, 32, 24));
  ASSERT_TRUE(img_alloc32(&p.next, 32, 24));
  // Both pictures vary from pixel to pixel, so a wrong key table would change part of the result
  // and not go unnoticed on a flat colour.
  for (int i = 0; i < 32 * 24; ++i) {
    reinterpret_cast<uint32_t*>(p.cur.pixels)[i] = 0x00203040u + static_cast<uint32_t>(i);
    reinterpret_cast<uint32_t*>(p.next.pixels)[i] = 0x00F0E0D0u - static_cast<uint32_t>(i * 3);
  }
  std::vector<uint32_t> alone(32 * 24), shown(32 * 24);
  // The reference is drawn before the second thread starts, while nothing else uses the luma-key
  // slot.
  slider_render(&p, alone.data(), 0);
  std::thread rows([&] {
    for (int i = 0; i < 300; ++i) slider_render(&p, shown.data(), 0);
  });
  // The mixer works on its own two frames, so the threads share no pixel buffers that are written;
  // a difference in `shown` would have to come from state inside the mixing code.
  std::vector<uint32_t> a(32 * 24, 0x00102030u), b(32 * 24, 0x00C0B0A0u);
  for (int i = 0; i < 300; ++i) {
    uint32_t* pa = a.data();
    uint32_t* pb = b.data();
    gfx_mix_frames(&pa, &pb, 100, 1, 0);
  }
  // The join must come before `shown` is read and the pictures are freed, because the thread uses
  // both. `shown` holds the last of the 300 renders.
  rows.join();
  EXPECT_EQ(shown, alone);
  img_free(&p.cur);
  img_free(&p.next);
  slider_banks[0].transition = keep_transition;
  screen_width = keep_w;
  screen_height = keep_h;
}
