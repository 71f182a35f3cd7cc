// The q5r source on small frames and at 1280 x 720: its event table (decoding, file order, bad
// slots, short files, resets mid-show), the cell list, ticks and keys, and every figure kind's
// own rules; the q5rintro title's growth, flicker and black end.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "core/clock.h"
#include "core/file.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/pack.h"
#include "core/pack_writer.h"
#include "gfx/coltab.h"
#include "gfx/lines.h"
#include "gfx/random.h"
#include "gfx/rings.h"
#include "sources/productions/q5r/q5r.h"
#include "tests/test_support.h"

namespace {
struct Q5rTables : ::testing::Environment {
  void SetUp() override {
    if (!coltab) gfx_init();
  }
};
const auto* const q5r_tables = ::testing::AddGlobalTestEnvironment(new Q5rTables);

struct Q5rRecord {
  int32_t time, slot, launch, active, param, size;
};

std::vector<uint8_t> q5r_bytes(const std::vector<Q5rRecord>& recs) {
  std::vector<uint8_t> out;
  for (const Q5rRecord& r : recs)
    for (int32_t v : {r.time, r.slot, r.launch, r.active, r.param, r.size})
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
  return out;
}

// A frame of the given size with the program-start state and one reset at eng_time_ms 1000.
class Q5rScreen {
 public:
  Q5rScreen(int32_t w, int32_t h) : old_w_(screen_width), old_h_(screen_height), old_t_(eng_time_ms) {
    screen_width = w;
    screen_height = h;
    frame.assign(static_cast<size_t>(w) * (h + 1), 0);
    q5r_state_clear();
    eng_time_ms = 1000;
    q5r_reset(block.get(), nullptr);
  }
  ~Q5rScreen() {
    screen_width = old_w_;
    screen_height = old_h_;
    eng_time_ms = old_t_;
    q5r_state_clear();
  }
  uint32_t at(int32_t x, int32_t y) const { return frame[static_cast<size_t>(y) * screen_width + x] & 0xFFFFFF; }
  int64_t lit() const {
    int64_t n = 0;
    for (int64_t i = 0; i < int64_t{screen_width} * screen_height; ++i) n += (frame[i] & 0xFFFFFF) != 0;
    return n;
  }
  void draw(int32_t steps) {
    block->step_count = steps;
    q5r_frame(block.get(), frame.data());
  }
  std::unique_ptr<q5r_block> block = std::make_unique<q5r_block>();
  std::vector<uint32_t> frame;

 private:
  int32_t old_w_, old_h_, old_t_;
};

void q5r_key_press(uint8_t key, uint8_t ctrl = 0, int32_t kind = 2) {
  input_record in{};
  in.kind = kind;
  in.key = key;
  in.ctrl = ctrl;
  q5r_input(&in);
}

// The generator's state after n more draws from `seed`.
uint32_t q5r_state_after(uint32_t seed, int n) {
  gfx_srand(seed);
  for (int i = 0; i < n; ++i) gfx_rand();
  return gfx_rand_state();
}

TEST(Q5rEvents, DueRecordsApplyInFileOrderAndTheLastForASlotWins) {
  Q5rScreen s(64, 48);
  const auto table = q5r_bytes({{0, 20, 1, 1, 7, 0}, {0, 20, 0, 0, 8, 3}, {0, 5, 1, 1, 0, 0}, {100, 21, 1, 1, 0, 0}});
  ASSERT_EQ(q5r_load_table(table.data(), table.size()), 4);
  s.draw(0);
  EXPECT_EQ(q5r_event_next, 3);
  EXPECT_EQ(q5r_slots[20].param, 8);
  EXPECT_EQ(q5r_slots[20].size, 3);
  EXPECT_EQ(q5r_slots[20].active, 0);
  // The spiral's record launched it in this very frame.
  EXPECT_GT(s.lit(), 0);
  EXPECT_EQ(q5r_slots[5].launch, 0);
  EXPECT_EQ(q5r_slots[5].active, 1);
  EXPECT_EQ(q5r_slots[21].active, 0);
  eng_time_ms = 1100;
  s.draw(0);
  EXPECT_EQ(q5r_event_next, 4);
  EXPECT_EQ(q5r_slots[21].active, 1);
}

TEST(Q5rEvents, SlotsOutsideTheTableAreSkippedWithOneLine) {
  Q5rScreen s(64, 48);
  const auto table = q5r_bytes({{0, 99, 1, 1, 5, 5}, {0, -3, 1, 1, 5, 5}, {0, 64, 1, 1, 5, 5}, {0, 63, 0, 1, 5, 5}});
  q5r_load_table(table.data(), table.size());
  const int mark = log_count();
  s.draw(1);
  int lines = 0;
  for (const std::string& l : testsup::log_lines_since(mark)) lines += l.find("q5r: event for slot") != std::string::npos;
  EXPECT_EQ(lines, 1);
  EXPECT_EQ(q5r_event_next, 4);
  EXPECT_EQ(q5r_slots[63].param, 5);
  EXPECT_EQ(s.lit(), 0);
}

TEST(Q5rEvents, RecordsAreDecodedLittleEndianFieldByField) {
  const std::vector<uint8_t> one = {0x01, 0x02, 0x03, 0x04, 0x3F, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,
                                    1,    0,    0,    0,    0x10, 0x20, 0, 0, 0, 0, 0, 0x80, 9};
  Q5rScreen s(64, 48);
  EXPECT_EQ(q5r_load_table(one.data(), one.size()), 1);
  EXPECT_EQ(q5r_events[0].time, 0x04030201);
  EXPECT_EQ(q5r_events[0].slot, 63);
  EXPECT_EQ(q5r_events[0].state.launch, -1);
  EXPECT_EQ(q5r_events[0].state.active, 1);
  EXPECT_EQ(q5r_events[0].state.param, 0x2010);
  EXPECT_EQ(q5r_events[0].state.size, INT32_MIN);
  // A longer table is read up to its 11,677th record.
  std::vector<uint8_t> big(static_cast<size_t>(q5r_table_bytes) + 48, 0);
  EXPECT_EQ(q5r_load_table(big.data(), big.size()), q5r_event_count);
}

TEST(Q5rEvents, AResetMidShowWaitsForTheNextRecordsOwnTime) {
  Q5rScreen s(64, 48);
  const auto table = q5r_bytes({{100, 20, 1, 1, 0, 0}, {300, 21, 1, 1, 0, 0}});
  q5r_load_table(table.data(), table.size());
  eng_time_ms = 1100;
  s.draw(1);
  EXPECT_EQ(q5r_slots[20].active, 1);
  eng_time_ms = 1150;
  q5r_reset(s.block.get(), nullptr);
  EXPECT_EQ(q5r_slots[20].active, 0);
  eng_time_ms = 1150 + 299;
  s.draw(1);
  EXPECT_EQ(q5r_event_next, 1);
  EXPECT_EQ(q5r_slots[21].active, 0);
  eng_time_ms = 1150 + 300;
  s.draw(1);
  EXPECT_EQ(q5r_slots[21].active, 1);
  EXPECT_EQ(q5r_slots[20].active, 0);  // played records never return
}

TEST(Q5rEvents, MissingOrShortFileLogsAndPlaysAnEmptyTable) {
  for (const int64_t bytes : {int64_t{-1}, int64_t{1000}, q5r_table_bytes - 1}) {
    SCOPED_TRACE(bytes);
    testsup::ScratchDir dir;
    pack_close();
    if (bytes >= 0) testsup::write_file("dat/demos/q5r/inst.dat", std::string(static_cast<size_t>(bytes), '\0'));
    Q5rScreen s(64, 48);
    const int mark = log_count();
    q5r_init();
    EXPECT_TRUE(testsup::log_has_since(mark, "q5r: cannot read demos/q5r/inst.dat"));
    EXPECT_EQ(q5r_event_total, 0);
    eng_time_ms = 100000;
    s.draw(1);
    EXPECT_EQ(s.lit(), 0);
    q5r_key_press('B');
    s.draw(1);
    EXPECT_GT(s.lit(), 0);
  }
}

TEST(Q5rEvents, TheBuiltPackHoldsTheTablePlain) {
  std::ifstream in(testsup::build_dir() + "/data_gen/pack/demos/q5r/inst.dat", std::ios::binary);
  const std::vector<uint8_t> made((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(static_cast<int64_t>(made.size()), q5r_table_bytes);
  ASSERT_EQ(pack_open((testsup::build_dir() + "/sormandelix.dat").c_str()), 0);
  const int fd = file_open_read("demos/q5r/inst.dat");
  ASSERT_GE(fd, 0);
  std::vector<uint8_t> read(made.size() + 1);
  int64_t got = 0;
  while (true) {
    const int64_t r = plat_read(fd, read.data() + got, static_cast<int64_t>(read.size()) - got);
    if (r <= 0) break;
    got += r;
  }
  plat_close(fd);
  read.resize(static_cast<size_t>(got) < made.size() ? static_cast<size_t>(got) : made.size());
  EXPECT_EQ(read, made);
  // The table is read from an open handle as it is stored: the pack keeps it plain.
  EXPECT_TRUE(pack_name_is_plain("demos/q5r/inst.dat"));
  EXPECT_FALSE(pack_name_is_plain("demos/q5r/inst.txt"));
  // The show: ascending times, slots in range, small sizes, every kind launched, the lasting
  // kinds switched off again.
  Q5rScreen s(64, 48);
  ASSERT_EQ(q5r_load_table(made.data(), made.size()), q5r_event_count);
  std::set<int32_t> launched, stopped;
  for (int32_t i = 0; i < q5r_event_count; ++i) {
    const q5r_event& e = q5r_events[i];
    if (i) { EXPECT_LE(q5r_events[i - 1].time, e.time); }
    EXPECT_GE(e.slot, 0);
    EXPECT_LT(e.slot, 64);
    EXPECT_GE(e.state.size, 0);
    EXPECT_LE(e.state.size, 8);
    if (e.state.launch) launched.insert(e.slot);
    if (!e.state.active && e.slot) stopped.insert(e.slot);
  }
  EXPECT_EQ(launched, (std::set<int32_t>{1, 2, 3, 5, 6, 7, 8, 9, 10, 12, 13}));
  EXPECT_EQ(stopped, (std::set<int32_t>{2, 3, 6, 9, 13}));
  EXPECT_EQ(q5r_events[q5r_event_count - 1].slot, 0);
  pack_close();
}

TEST(Q5rMessages, ResetBuildsTheCellsTicksCountStepsAndLettersLaunch) {
  Q5rScreen s(1280, 720);
  EXPECT_EQ(s.block->cell_total, 5461);
  EXPECT_EQ(s.block->cell_count, 5461);
  EXPECT_EQ(q5r_cells[0].x, 640);
  EXPECT_EQ(q5r_cells[0].y, 360);
  EXPECT_EQ(q5r_cells[1].x, 320);
  EXPECT_EQ(q5r_cells[1].y, 180);
  EXPECT_EQ(s.block->centre_x, 640);
  EXPECT_EQ(s.block->start_ms, 1000);
  source_ctx c{};
  c.params = s.block.get();
  c.time_step = 3;
  q5r_proc(SRC_MSG_TICK, &c);
  EXPECT_EQ(s.block->step_count, 4);
  EXPECT_EQ(c.live_block, &q5r_live);
  EXPECT_EQ(c.block_size, static_cast<int32_t>(sizeof(q5r_block)));
  c.time_step = 259;  // the step is a byte
  q5r_proc(SRC_MSG_TICK, &c);
  EXPECT_EQ(s.block->step_count, 4);
  source_ctx r{};
  q5r_proc(SRC_MSG_RESET, &r);
  EXPECT_EQ(r.wants_ticks, 1);
  q5r_key_press('B', 1);
  q5r_key_press('B', 0, 1);
  q5r_key_press('A');
  q5r_key_press('E');
  q5r_key_press('L');
  s.draw(1);
  EXPECT_EQ(s.lit(), 0);
  q5r_key_press('B');
  EXPECT_EQ(q5r_slots[1].active, 1);
  EXPECT_EQ(q5r_slots[1].launch, 1);
  s.draw(1);
  EXPECT_GT(s.lit(), 0);
}

// A letter key launches the slot of its place in the alphabet, 'A' slot 0 to 'Z' slot 25 (its
// size back to 0); the characters just outside the letters launch nothing.
TEST(Q5rMessages, LettersAToZLaunchSlotsZeroToTwentyFive) {
  const struct {
    uint8_t key;
    int32_t slot;  // -1: none
  } cases[] = {{'A', 0}, {'Z', 25}, {'M', 12}, {'@', -1}, {'[', -1}};
  for (const auto& c : cases) {
    for (q5r_slot& s : q5r_slots) s = q5r_slot{0, 0, 0, 7};
    q5r_key_press(c.key);
    for (int32_t i = 0; i < q5r_slot_count; ++i) {
      const bool hit = i == c.slot;
      EXPECT_EQ(q5r_slots[i].launch, hit ? 1 : 0) << c.key << " slot " << i;
      EXPECT_EQ(q5r_slots[i].active, hit ? 1 : 0) << c.key << " slot " << i;
      EXPECT_EQ(q5r_slots[i].size, hit ? 0 : 7) << c.key << " slot " << i;
    }
  }
  for (q5r_slot& s : q5r_slots) s = q5r_slot{};
}

TEST(Q5rKinds, SpiralFadesOverTwentySteps) {
  Q5rScreen s(320, 180);
  q5r_slots[5] = {1, 1, 0, 0};
  const int32_t want[] = {29, 26, 23, 21, 19, 17, 15, 13, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
  for (int i = 0; i < 20; ++i) {
    s.draw(1);
    EXPECT_EQ(q5r_spiral_fade, want[i]) << i;
    EXPECT_EQ(q5r_slots[5].active, i < 19 ? 1 : 0) << i;
  }
  // A launch with no step draws at full strength (128, 0, 160; the line's blend gives 127, 0,
  // 159 on a pixel it covers whole) and keeps the phase.
  const float phase = q5r_spiral_phase;
  q5r_slots[5] = {1, 1, 0, 0};
  s.draw(0);
  EXPECT_EQ(q5r_spiral_phase, phase);
  bool full = false;
  for (size_t i = 0; i < size_t{320} * 180; ++i) full |= (s.frame[i] & 0xFFFFFF) == 0x7F009F;
  EXPECT_TRUE(full);
}

TEST(Q5rKinds, TrailLaunchMovesItsStartAndFades) {
  Q5rScreen s(1280, 720);
  q5r_slots[1] = {1, 1, 0, 0};
  s.draw(3);
  EXPECT_EQ(q5r_trail_start, 203);
  EXPECT_EQ(q5r_trail_fade, 29);
  const q5r_point end = q5r_cells[(203 + 300) % 5461];
  EXPECT_EQ(s.block->spot_x, end.x);
  EXPECT_EQ(s.block->spot_y, end.y);
  // The walk wraps the cell list as a ring.
  q5r_trail_start = 5400;
  q5r_slots[1] = {0, 1, 0, 0};
  s.draw(1);
  EXPECT_EQ(q5r_trail_start, 5401);
  EXPECT_EQ(s.block->spot_x, q5r_cells[(5401 + 300) % 5461].x);
}

TEST(Q5rKinds, PinwheelStartsOnlyNineStepsAfterTheLast) {
  Q5rScreen s(320, 180);
  q5r_slots[2] = {1, 1, 0, 0};
  s.draw(1);
  for (const q5r_pinwheel& p : s.block->pinwheels) EXPECT_EQ(p.live, 0);
  for (int i = 0; i < 7; ++i) s.draw(1);
  EXPECT_EQ(q5r_pinwheel_steps, 8);
  q5r_slots[2].launch = 1;
  s.draw(0);
  for (const q5r_pinwheel& p : s.block->pinwheels) EXPECT_EQ(p.live, 0);
  s.draw(1);
  q5r_slots[2].launch = 1;
  s.draw(1);
  EXPECT_EQ(s.block->pinwheels[0].live, 1);
  EXPECT_EQ(q5r_pinwheel_next, 1);
  EXPECT_EQ(q5r_pinwheel_steps, 1);
  EXPECT_GT(s.lit(), 0);
}

TEST(Q5rKinds, DriftRingsFullTakeOneDrawAndStartNothing) {
  Q5rScreen s(320, 180);
  for (int e = 0; e < 64; ++e) {
    s.block->drift_x[e] = 170;
    s.block->drift_y[e] = 100;
    s.block->drift_age[e] = 3;
  }
  q5r_slots[3] = {1, 1, 0, 0};
  gfx_srand(77);
  s.draw(0);
  EXPECT_EQ(gfx_rand_state(), q5r_state_after(77, 1));
  for (int e = 0; e < 64; ++e) EXPECT_EQ(s.block->drift_age[e], 3);
  // The spot (0, 0) lies off the centre's row and column: it stays.
  EXPECT_EQ(s.block->spot_x, 0);
  // A free entry takes the nudged spot.
  s.block->drift_age[10] = -1;
  s.block->spot_x = 160;
  s.block->spot_y = 90;
  q5r_slots[3] = {1, 1, 0, 0};
  s.draw(0);
  EXPECT_EQ(s.block->spot_x, 161);
  EXPECT_EQ(s.block->spot_y, 89);
  EXPECT_EQ(s.block->drift_age[10], 0);
  EXPECT_EQ(s.block->drift_x[10], 161);
  EXPECT_EQ(s.block->drift_y[10], 89);
}

TEST(Q5rKinds, FractalLivesSeventyEightFramesAndNeedsALaunch) {
  Q5rScreen s(1280, 720);
  q5r_slots[8] = {0, 1, 0, 0};
  s.draw(1);  // never launched: nothing to draw
  EXPECT_EQ(s.lit(), 0);
  EXPECT_EQ(q5r_slots[8].active, 0);
  q5r_slots[8] = {1, 1, 0, 0};
  s.draw(1);
  // The outer ring of radius 12 (720 lines, size 8): its pixel right of the centre at full
  // weight (the ring's blend turns 255 into 254), none beyond.
  EXPECT_EQ(s.at(652, 360), 0x7FFE00u);
  EXPECT_EQ(s.at(654, 360), 0u);
  EXPECT_EQ(q5r_fractal_turn, 1);
  int frames = 1;
  while (q5r_slots[8].active && frames < 200) {
    s.draw(1);
    ++frames;
  }
  EXPECT_EQ(frames, 78);
}

TEST(Q5rKinds, BoltTreesStayWithinTheirBounds) {
  Q5rScreen s(1280, 720);
  gfx_srand(1234);
  for (int n = 0; n < 1000; ++n) {
    q5r_draw_bolt(s.block.get(), s.frame.data(), 1, 0);
    ASSERT_LE(s.block->bolt_count, 4095);
    int roots = 0;
    for (int i = 0; i < s.block->bolt_count; ++i) {
      ASSERT_LE(q5r_bolt_segments[i].depth, 11);
      roots += q5r_bolt_segments[i].depth == 1;
    }
    ASSERT_EQ(q5r_bolt_segments[0].depth, 0);
    ASSERT_EQ(roots, 2);
  }
  // The front: the root solid at the launch, off once 28 steps have passed.
  q5r_slots[10] = {1, 1, 0, 0};
  s.draw(1);
  EXPECT_GT(s.lit(), 0);
  for (int i = 0; i < 27; ++i) s.draw(1);
  EXPECT_EQ(q5r_slots[10].active, 0);
}

// Worked out from the written rules apart from the code (q5r_reference.py): a bolt from seed
// 4321 at 1280 x 720 starts at a0 = (draw mod 512) / 128 with length 30, each child 1.1 times
// its parent, turned by (draw mod 64) / 64 +- 0.04; the star's points turn by (i + 1) 0.005 in
// one step while S falls from 64 to 62; a burst from seed 2024 lays arm i at i x 0.19634954 with
// bend (draw mod 256) / 512 and bend speed (draw mod 128) / 3200 - 0.02, then two steps turn it
// by 2 x 0.005; the spiral's phase falls by 0.11 a step; a target lies W / 64 + (draw mod W / 8)
// from the left or W - W / 8 - W / 64 + (draw mod W / 8) from the right (y likewise with H / 48),
// drawn again while its corner repeats; the fractal's divisor falls from 4 by 0.025 a step while
// its size grows by 8, 7.5, ... 5; pinwheel i's corner k lies at (k - i) x 0.392699081625 + T,
// 15 out or 10 in, and its scale grows by 720 x 0.15 / 480 a step; a drifting ring moves away
// from the centre by (age + 256) / 256 and grows by h / 480 every 8 steps of age.
TEST(Q5rKinds, FiguresTakeTheirWorkedValues) {
  Q5rScreen s(1280, 720);
  gfx_srand(4321);
  q5r_draw_bolt(s.block.get(), s.frame.data(), 1, 0);
  EXPECT_EQ(s.block->bolt_count, 220);
  const struct {
    int32_t index;
    q5r_bolt_segment want;
  } segments[] = {{0, {640, 360, 657, 335, 659, 331, 0}},
                  {1, {657, 335, 689, 336, 693, 337, 1}},
                  {2, {689, 336, 713, 362, 716, 365, 2}},
                  {3, {713, 362, 703, 400, 702, 404, 3}},
                  {11, {385, 623, 317, 569, 314, 567, 11}}};
  for (const auto& c : segments) {
    const q5r_bolt_segment& g = q5r_bolt_segments[c.index];
    EXPECT_EQ(std::make_tuple(g.x0, g.y0, g.x1, g.y1, g.x2, g.y2, g.depth),
              std::make_tuple(c.want.x0, c.want.y0, c.want.x1, c.want.y1, c.want.x2, c.want.y2, c.want.depth))
        << "segment " << c.index;
  }
  s.block->star_points[0] = {30.0, -20.0, 10.0, 0.0, 0.0, 0.7};
  s.block->star_points[1] = {-15.0, 25.0, 40.0, 0.0, 0.0, 2.0};
  q5r_star_scale = 64;
  EXPECT_EQ(q5r_draw_star(s.block.get(), s.frame.data(), 0, 0, 1), 1);
  EXPECT_EQ(q5r_star_scale, 62);
  EXPECT_NEAR(s.block->star_points[0].dx, 32.913800396812476, 1e-9);
  EXPECT_NEAR(s.block->star_points[0].dy, -3.1725398989561082, 1e-9);
  EXPECT_NEAR(s.block->star_points[1].dx, -27.430211032005719, 1e-9);
  EXPECT_NEAR(s.block->star_points[1].dy, -25.100721479886538, 1e-9);
  q5r_burst_fade = 0;
  q5r_burst_count = 0;
  gfx_srand(2024);
  q5r_draw_ray_burst(s.block.get(), s.frame.data(), 1, 2, 0);
  const struct {
    int32_t arm;
    q5r_burst_arm want;
  } arms[] = {{0, {0.00999999978f, 0.005f, 0.483124971f, -0.00062499987f, 85.0f}},
              {5, {0.991747677f, 0.005f, 0.215234369f, -0.0125000002f, 113.0f}},
              {31, {6.09683609f, 0.005f, 0.01953125f, 0.00781249953f, 120.0f}}};
  for (const auto& c : arms) {
    const q5r_burst_arm& a = s.block->burst_arms[c.arm];
    EXPECT_FLOAT_EQ(a.angle, c.want.angle) << "arm " << c.arm;
    EXPECT_EQ(a.spin, c.want.spin) << "arm " << c.arm;
    EXPECT_FLOAT_EQ(a.bend, c.want.bend) << "arm " << c.arm;
    EXPECT_FLOAT_EQ(a.bend_speed, c.want.bend_speed) << "arm " << c.arm;
    EXPECT_EQ(a.length, c.want.length) << "arm " << c.arm;
  }
  EXPECT_EQ(q5r_burst_fade, 248);
  q5r_spiral_phase = 0.0f;
  q5r_draw_spiral(s.block.get(), s.frame.data(), 1, 3);
  EXPECT_FLOAT_EQ(q5r_spiral_phase, -0.330000013f);
  const struct {
    uint32_t seed;
    int32_t last_corner, x, y, corner;
  } targets[] = {{99, 0, 1135, 644, 3}, {5, 3, 73, 674, 2}};
  for (const auto& c : targets) {
    q5r_target_corner = c.last_corner;
    gfx_srand(c.seed);
    q5r_draw_targets(s.block.get(), s.frame.data(), 1, 0);
    const q5r_target& t = s.block->targets[(q5r_target_head + 15) % 16];
    EXPECT_EQ(t.x, c.x) << "seed " << c.seed;
    EXPECT_EQ(t.y, c.y) << "seed " << c.seed;
    EXPECT_EQ(q5r_target_corner, c.corner) << "seed " << c.seed;
  }
  q5r_draw_ring_fractal(s.block.get(), s.frame.data(), 1, 10);
  EXPECT_EQ(q5r_fractal_size, 60.5f);
  EXPECT_EQ(q5r_fractal_growth, 5.0f);
  EXPECT_FLOAT_EQ(q5r_fractal_divisor, 3.74999905f);
  q5r_pinwheel_steps = 9;
  q5r_pinwheel_next = 3;
  q5r_pinwheel_turn = 0.5f;
  q5r_draw_pinwheel_tunnel(s.block.get(), s.frame.data(), 1, 2);
  const q5r_pinwheel& w = s.block->pinwheels[3];
  const struct {
    int k;
    float x, y;
  } corners[] = {{0, -9.40968513f, 11.6815166f}, {4, 11.6815166f, 9.40968513f}, {7, 8.7758255f, -4.79425526f}};
  for (const auto& c : corners) {
    EXPECT_FLOAT_EQ(w.shape_x[c.k], c.x) << "corner " << c.k;
    EXPECT_FLOAT_EQ(w.shape_y[c.k], c.y) << "corner " << c.k;
  }
  EXPECT_FLOAT_EQ(w.scale, 1.45000005f);
  EXPECT_FLOAT_EQ(q5r_pinwheel_turn, 0.598174751f);
  EXPECT_EQ(q5r_pinwheel_next, 4);
  // One drifting ring at (700, 300), age 20, four steps on: g = 24 + 256, so it moves to
  // (60 x 280 / 256 + 640, -60 x 280 / 256 + 360) = (705, 295), radius (24 / 8 + 4) x 720 / 480 = 10.
  s.block->drift_x[5] = 700;
  s.block->drift_y[5] = 300;
  s.block->drift_age[5] = 20;
  std::fill(s.frame.begin(), s.frame.end(), 0u);
  q5r_draw_drift_rings(s.block.get(), s.frame.data(), 0, 4);
  std::vector<uint32_t> want(s.frame.size(), 0u);
  gfx_ring_aa(want.data(), 705, 295, 10, q5r_white, 255);
  EXPECT_EQ(s.frame, want);
}

TEST(Q5rKinds, TargetsNeverRepeatACornerNorStartTopLeft) {
  Q5rScreen s(1280, 720);
  gfx_srand(99);
  int32_t last = 0;
  for (int n = 0; n < 1000; ++n) {
    q5r_draw_targets(s.block.get(), s.frame.data(), 1, 1);
    const q5r_target& t = s.block->targets[(q5r_target_head + 15) % 16];
    const int32_t code = (t.x >= 640 ? 1 : 0) | (t.y >= 360 ? 2 : 0);
    ASSERT_EQ(code, q5r_target_corner);
    ASSERT_NE(code, last);
    last = code;
  }
}

TEST(Q5rKinds, StarFromAKeyLivesThirtyTwoFramesAtAnyHeight) {
  for (const int32_t h : {720, 360, 48}) {
    SCOPED_TRACE(h);
    Q5rScreen s(h * 16 / 9, h);
    q5r_key_press('M');
    int frames = 0;
    while (q5r_slots[12].active && frames < 100) {
      s.draw(1);
      ++frames;
    }
    EXPECT_EQ(frames, 32);
  }
  Q5rScreen s(320, 180);
  q5r_slots[12] = {1, 1, 0, INT32_MAX};  // a table's huge spread
  s.draw(1);
  EXPECT_EQ(q5r_slots[12].active, 1);
}

TEST(Q5rKinds, BurstTakesNoNewLaunchWhileBrightAndEndsForAnySize) {
  Q5rScreen s(1280, 720);
  q5r_slots[7] = {1, 1, 0, 0};
  s.draw(1);
  EXPECT_EQ(q5r_burst_fade, 252);
  EXPECT_EQ(q5r_burst_count, 1);
  const q5r_burst_arm arm = s.block->burst_arms[5];
  // A launch while bright: only the circle's 8 and the arms' 32 visibility draws.
  q5r_slots[7].launch = 1;
  gfx_srand(5);
  s.draw(0);
  EXPECT_EQ(gfx_rand_state(), q5r_state_after(5, 40));
  EXPECT_EQ(q5r_burst_count, 1);
  EXPECT_EQ(std::memcmp(&arm, &s.block->burst_arms[5], sizeof arm), 0);
  // Huge factors either way come back.
  for (const int32_t size : {INT32_MAX, INT32_MIN, 100000}) {
    q5r_burst_fade = 0;
    q5r_slots[7] = {1, 1, 0, size};
    s.draw(1);
    EXPECT_EQ(q5r_slots[7].active, 1);
  }
  while (q5r_slots[7].active) s.draw(4);
  EXPECT_EQ(q5r_burst_fade, 0);
}

// One point of an arm (length 0.1: the walk stops after it) spreads over its four pixels by
// opacities taken from double-precision sines. The values were worked out apart from the code
// from the arm's rule: px = float(32 + sin(a) d), u = px - floor(px), wx0 = (1 - u) 127 ...,
// each opacity truncated and blended into black as (255 w) >> 8. These angles are ones where
// single-precision sines move an opacity by one level or more. The tip ring lands half a turn
// away (20 steps of pi / 20).
TEST(Q5rKinds, BurstArmPointsTakeDoubleSines) {
  const struct {
    float angle, start;
    int32_t x0, y0;
    uint32_t grey[4];  // (x0, y0), (x0 + 1, y0), (x0, y0 + 1), (x0 + 1, y0 + 1)
  } cases[] = {
      {5.1176095f, 23.6708889f, 10, 41, {62, 19, 30, 9}},
      {4.56520128f, 16.4791641f, 15, 29, {14, 35, 21, 50}},
      {-4.19726753f, 22.3685513f, 51, 20, {0, 0, 65, 57}},
      {1.55345881f, 18.820961f, 50, 32, {14, 68, 6, 32}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    Q5rScreen s(64, 64);
    q5r_draw_burst_arm(s.block.get(), s.frame.data(), c.angle, 0.157079633f, 0.1f, c.start, q5r_white);
    const int32_t at[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(s.at(c.x0 + at[k][0], c.y0 + at[k][1]), c.grey[k] * 0x010101u) << k;
  }
}

TEST(Q5rKinds, ChainsAndBeadsMoveByTheirSteps) {
  Q5rScreen s(1280, 720);
  q5r_slots[9] = {1, 1, 0, 0};
  s.draw(1);
  const q5r_chain_ring& r = s.block->chain_rings[0];
  EXPECT_EQ(r.y, 24);
  EXPECT_EQ(r.x, 608 - 2 * r.speed);
  EXPECT_EQ(q5r_chain_cursor, 1);
  q5r_slots[6] = {1, 1, 0, 0};
  s.draw(1);
  EXPECT_EQ(s.block->bead_y[0], 693);
  EXPECT_EQ(s.block->bead_next, 1);
  EXPECT_GE(s.block->bead_x[0], 20);
  EXPECT_LE(s.block->bead_x[0], 1259);
}

TEST(Q5rKinds, EveryKindTogetherStaysInsideTinyFrames) {
  for (const auto& wh : {std::pair{8, 6}, std::pair{64, 48}, std::pair{1, 1}}) {
    Q5rScreen s(wh.first, wh.second);
    for (int f = 0; f < 40; ++f) {
      for (int32_t k : q5r_draw_order) q5r_slots[k] = {f % 3 == 0, 1, 0, f};
      s.draw(f % 5);
    }
  }
}

// The title.
class Q5rIntro : public ::testing::Test {
 protected:
  void size(int32_t w, int32_t h) {
    screen_width = w;
    screen_height = h;
    frame.assign(static_cast<size_t>(w) * (h + 1), 0);
  }
  void at_ms(int32_t ms) {
    eng_time_ms = 5000 + ms;
    q5rintro_draw(frame.data(), 5000);
  }
  // Bounding box of the lit pixels: x0, y0, x1, y1 (x0 > x1 when nothing is lit).
  std::array<int32_t, 4> box() const {
    std::array<int32_t, 4> b{screen_width, screen_height, -1, -1};
    for (int32_t y = 0; y < screen_height; ++y)
      for (int32_t x = 0; x < screen_width; ++x)
        if (frame[static_cast<size_t>(y) * screen_width + x] & 0xFFFFFF) {
          b[0] = std::min(b[0], x);
          b[1] = std::min(b[1], y);
          b[2] = std::max(b[2], x);
          b[3] = std::max(b[3], y);
        }
    return b;
  }
  void TearDown() override {
    screen_width = old_w;
    screen_height = old_h;
    eng_time_ms = old_t;
  }
  std::vector<uint32_t> frame;
  int32_t old_w = screen_width, old_h = screen_height, old_t = eng_time_ms;
};

TEST_F(Q5rIntro, GrowsFromTheCentreAndEndsBlack) {
  int n = 0;
  for (const int32_t* g = q5rintro_segments; *g != -1; g += 4) {
    for (int i = 0; i < 4; i += 2) {
      EXPECT_GE(g[i], 0);
      EXPECT_LE(g[i], 127);
      EXPECT_GE(g[i + 1], 0);
      EXPECT_LE(g[i + 1], 18);
    }
    ++n;
  }
  EXPECT_EQ(n, 50);
  size(1280, 720);
  at_ms(0);
  auto b = box();
  EXPECT_GE(b[0], 638);
  EXPECT_LE(b[2], 642);
  EXPECT_GE(b[1], 358);
  EXPECT_LE(b[3], 362);
  at_ms(1500);  // t = 93: 127 x 9.3 wide
  b = box();
  EXPECT_NEAR(b[2] - b[0], 127 * 93 / 10, 3);
  // The title point (64, 8) sits on the centre: the box's middle is half a unit left of it.
  EXPECT_NEAR((b[0] + b[2]) / 2.0, 640 - 9.3 / 2, 2);
  // Green at full weight: the line's blend gives 254.
  bool green = false;
  for (size_t i = 0; i < size_t{1280} * 720; ++i) green |= (frame[i] & 0xFFFFFF) == 0x00FE00;
  EXPECT_TRUE(green);
  for (const int32_t ms : {3200, 3215, 4000, 60000, INT32_MAX - 5000}) {
    at_ms(ms);
    b = box();
    EXPECT_GT(b[0], b[2]) << ms;
  }
  // Before the reset: a mirrored title, drawn in full.
  at_ms(-800);
  EXPECT_LE(box()[0], box()[2]);
  at_ms(-2000000000);
}

// At t = 120 (1920 ms) and width 1280 the title is drawn at s = 120 / 10 = 12 pixels a unit
// about (640, 360); each stroke takes its draws in turn. Which strokes show as lines and which
// flash their two rings (radius (120 - 100) / 2 + 1280 / 80 = 26) from seed 3 was worked out
// from the rules apart from the code (q5r_reference.py).
TEST_F(Q5rIntro, FlickerAndRingsFollowTheirDraws) {
  size(1280, 720);
  const char* kinds = "--L-LL--LLLLLLL-LLR-LLLLLLLL--LLL-L-LLLRLLLLLL-L-L";
  std::vector<uint32_t> want(frame.size(), 0);
  const uint8_t green[3] = {0, 255, 0};
  auto px = [](int32_t x) { return (x - 64) * 12 + 640; };
  auto py = [](int32_t y) { return (y - 8) * 12 + 360; };
  int k = 0;
  for (const int32_t* g = q5rintro_segments; *g != -1; g += 4, ++k) {
    if (kinds[k] == 'L') gfx_line_aa(want.data(), px(g[0]), py(g[1]), px(g[2]), py(g[3]), green, 255, 0);
    if (kinds[k] == 'R') {
      gfx_ring_alpha(want.data(), px(g[0]), py(g[1]), 26, green, 255);
      gfx_ring_alpha(want.data(), px(g[2]), py(g[3]), 26, green, 255);
    }
  }
  ASSERT_EQ(k, 50);
  gfx_srand(3);
  at_ms(120 * 16);
  EXPECT_TRUE(std::equal(want.begin(), want.begin() + 1280 * 720, frame.begin()));
}

TEST_F(Q5rIntro, ClipsAtFullHdFromSixtyOne) {
  size(1920, 1080);
  at_ms(60 * 16);
  EXPECT_GE(box()[0], 0);
  at_ms(61 * 16);
  const auto b = box();
  EXPECT_EQ(b[0], 0);
  EXPECT_GE(b[2], 1917);
}

TEST_F(Q5rIntro, ResetTakesTheClockAndRenderUsesTheRowCopy) {
  size(64, 48);
  eng_time_ms = 777;
  source_ctx c{};
  q5rintro_proc(SRC_MSG_RESET, &c);
  EXPECT_EQ(q5rintro_live.start_ms, 777);
  EXPECT_EQ(c.live_block, &q5rintro_live);
  EXPECT_EQ(c.block_size, 4);
  q5rintro_block row{777 - 3200};
  uint32_t* f = frame.data();
  source_ctx r{};
  r.params = &row;
  r.frame = &f;
  q5rintro_proc(SRC_MSG_RENDER, &r);
  EXPECT_GT(box()[0], box()[2]);
}
}  // namespace
