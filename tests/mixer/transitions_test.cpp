// Preset transitions: the table and the request event, exact pixels of each kind on small
// frames, and whole transitions through the mixer frame between two solid states.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/script_define.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "core/log.h"
#include "gfx/blit.h"
#include "gfx/lines.h"
#include "gfx/random.h"
#include "mixer/mix_params.h"
#include "mixer/transitions/trans_buffers.h"
#include "mixer/transitions/transitions.h"
#include "tests/mixer/frame_support.h"
#include "tests/test_support.h"

namespace {

using frame = std::vector<uint32_t>;

// Builds a picture of one colour with one spare row after the visible ones. The size comes from
// the screen globals at the time of the call, so the screen size must be set first.
frame solid(uint32_t v) {
  return frame(static_cast<size_t>(screen_width) * static_cast<size_t>(screen_height) +
                   static_cast<size_t>(screen_width),
               v);
}
// Reads a pixel by row and column with the current screen width as the row length. There is no
// range check, and the result is meaningless if the width changed after the picture was made.
uint32_t at(const frame& f, int32_t x, int32_t y) {
  return f[static_cast<size_t>(y) * static_cast<size_t>(screen_width) + static_cast<size_t>(x)];
}
// Drops the top byte, because some init functions set the snapshot's alpha to 255 while the
// expected colours are written with alpha 0.
uint32_t rgb(uint32_t v) { return v & 0xFFFFFFu; }

// Clears the transition globals around a test.
struct trans_scope {
  int32_t keep_time = eng_time_ms, keep_bpm = clock_bpm;
  // Clears on entry as well as on exit, so a test starts without a pending request even if
  // something before it left one behind.
  trans_scope() { clear(); }
  ~trans_scope() {
    clear();
    eng_time_ms = keep_time;
    clock_bpm = keep_bpm;
    // -1 switches the simulated allocation failure off; any index left here would make a later
    // start-up lose motion frames.
    mix_motion_alloc_fail_at = -1;
  }
  static void clear() {
    mix_transition_state = 0;
    mix_transition_index = 0;
    mix_transition_param = 0;
    mix_transition_duration = 0;
    mix_transition_start = 0;
    // -1 stands for no tempo kept, so a motion transition cut short in one test cannot hand its
    // old tempo to the next.
    mix_motion_bpm_keep = -1;
  }
};

// A picture with varied bytes (alpha too), so blends see more than flat colours.
frame bench_like(int32_t w, int32_t h) {
  frame f(static_cast<size_t>(w) * static_cast<size_t>(h) + static_cast<size_t>(w));
  uint32_t s = 1;
  for (auto& v : f) {
    // A linear congruential step in unsigned arithmetic, which wraps by definition. The fixed seed
    // of 1 gives the same picture on each run.
    s = s * 214013u + 2531011u;
    // Folds high bits into the low ones, since the low bits of such a generator repeat after short
    // periods.
    v = s ^ (s >> 13);
  }
  return f;
}

// The position of a row is its kind number, which requests and the event parser store, so
// reordering the table changes the meaning of those numbers. The last check relies on a closing
// row with a null name.
TEST(TransitionTable, RowsInKindOrder) {
  const struct {
    const char* name;
    // Motion is the one kind with 0 here: it records its own frames instead of fading from a
    // snapshot.
    uint8_t snapshot;
    bool init, param;
  } rows[] = {{"cross", 1, false, false},       {"adds", 1, false, false},
              {"blow", 1, true, false},         {"stripe_shift", 1, true, true},
              {"block_move", 1, true, false},   {"motion", 0, true, false},
              {"adds_blur", 1, false, false}};
  for (int i = 0; i < preset_transition_count; ++i) {
    const preset_transition& r = preset_transitions[i];
    ASSERT_NE(r.name, nullptr);
    EXPECT_STREQ(r.name, rows[i].name);
    EXPECT_EQ(r.takes_snapshot, rows[i].snapshot) << r.name;
    EXPECT_EQ(r.init != nullptr, rows[i].init) << r.name;
    EXPECT_EQ(r.param != nullptr, rows[i].param) << r.name;
    EXPECT_NE(r.render, nullptr);
    EXPECT_EQ(mix_transition_find(rows[i].name), i);
  }
  EXPECT_EQ(preset_transitions[preset_transition_count].name, nullptr);
}

// The value has the form duration,kind,parameter, with blanks around the fields ignored. Kind
// names must match exactly, including case; an unknown name rejects the whole event. Numbers are
// lenient: text gives 0, too large a value is clamped, and $len is replaced by its definition, so
// -$len becomes -640 and an undefined name becomes 0.
TEST(SceneFadeEvent, FieldsGiveTheRequest) {
  trans_scope scope;
  script_define_clear();
  script_define_add("len", 640);
  const struct {
    const char* value;
    // The expected return value: 1 if a request was stored, 0 if the event was rejected.
    int stored;
    uint8_t kind;
    // For stripe_shift the parameter is a direction: "hor" and "0" give 0, while the other values
    // tried, an empty field and a missing field give 1. The remaining kinds take it as a number.
    int32_t duration, param;
  } cases[] = {
      {"800,cross,10", 1, 0, 800, 10},
      {" 800 , adds ,  7 ", 1, 1, 800, 7},
      {"800,stripe_shift,hor", 1, 3, 800, 0},
      {"800,stripe_shift,0", 1, 3, 800, 0},
      {"800,stripe_shift,ver", 1, 3, 800, 1},
      {"800,stripe_shift,10", 1, 3, 800, 1},
      {"800,stripe_shift,", 1, 3, 800, 1},
      {"800,stripe_shift", 1, 3, 800, 1},
      {"3001,motion,x", 1, 5, 3001, 0},
      {"500,block_move,-40", 1, 4, 500, -40},
      {"abc,adds_blur,", 1, 6, 0, 0},
      {"-25,blow,3", 1, 2, -25, 3},
      {"$len,cross,1", 1, 0, 640, 1},
      {"-$len,cross,1", 1, 0, -640, 1},
      {"+$len,cross,1", 1, 0, 640, 1},
      {"$nothing,cross,1", 1, 0, 0, 1},
      {"99999999999,cross,0", 1, 0, mix_transition_duration_max, 0},
      {"100,cross,99999999999", 1, 0, 100, 2147483647},
      {"100,Cross,1", 0, 0, 0, 0},
      {"100,crossx,1", 0, 0, 0, 0},
      {"100,cros,1", 0, 0, 0, 0},
      {"100,5,1", 0, 0, 0, 0},
      {"", 0, 0, 0, 0},
      {",,,", 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // Needed per case: a rejected event must leave the state at 0, which could not be seen if the
    // previous case's request were still there.
    trans_scope::clear();
    EXPECT_EQ(mix_event_scene_fade(c.value), c.stored) << c.value;
    EXPECT_EQ(mix_transition_state, c.stored ? 1 : 0) << c.value;
    if (!c.stored) continue;
    EXPECT_EQ(mix_transition_index, c.kind) << c.value;
    EXPECT_EQ(mix_transition_duration, c.duration) << c.value;
    EXPECT_EQ(mix_transition_param, c.param) << c.value;
  }
  script_define_clear();
}

TEST(SceneFadeEvent, RecordedEventReachesTheRequest) {
  trans_scope scope;
  EXPECT_EQ(mix_event_apply("fx_scene_fade", "1500,block_move,33"), 1);
  EXPECT_EQ(mix_transition_state, 1);
  EXPECT_EQ(mix_transition_index, trans_kind_block_move);
  EXPECT_EQ(mix_transition_duration, 1500);
  EXPECT_EQ(mix_transition_param, 33);
}

// State 3 is a request whose snapshot has not been taken; mix_transition_snapshot turns it into
// the ordinary pending state 1. The two refused calls must leave the stored kind untouched: 9 lies
// beyond the table, and 2 is the state of a running transition, which a caller may not ask for.
TEST(SceneFadeEvent, LaunchpadRequestKeepsStateThreeUntilTheSnapshot) {
  trans_scope scope;
  frametest::world w(8, 6, 0);
  EXPECT_EQ(mix_transition_request(trans_kind_adds, 400, 100, 3), 1);
  EXPECT_EQ(mix_transition_state, 3);
  mix_transition_snapshot();
  EXPECT_EQ(mix_transition_state, 1);
  EXPECT_EQ(mix_transition_request(9, 400, 100, 1), 0);
  EXPECT_EQ(mix_transition_request(0, 400, 100, 2), 0);
  EXPECT_EQ(mix_transition_index, trans_kind_adds);
}

// Progress of transitions far longer than 32-bit products allow.
TEST(TransitionLevel, SixtyFourBitProducts) {
  // The level is elapsed x 255 / duration, rounded down: 100 of 200 gives 127, 199 of 200 gives
  // 253. Already 9000000 x 255 = 2295000000 exceeds a signed 32-bit value. A duration of zero or
  // below gives 0 instead of dividing.
  const struct {
    int64_t elapsed, duration;
    int32_t level;
  } cases[] = {{0, 200, 0},          {100, 200, 127},       {199, 200, 253},
               {1, 2, 127},          {0, 0, 0},             {5, -3, 0},
               {9000000, 10000000, 229}, {86399999, 86400000, 254},
               {2147483646, 2147483647, 254}};
  for (const auto& c : cases)
    EXPECT_EQ(mix_transition_level(c.elapsed, c.duration), c.level) << c.elapsed;
}

// Renders one kind directly into dst.
struct direct {
  // Declared before the pictures because members are built in declaration order, and solid needs
  // the screen size that the world sets up.
  frametest::world w;
  frame snap, cur, dst;
  // The destination starts with the marker colour 0x00ABCDEF, so a pixel that a renderer leaves
  // alone can be told from one it drew black.
  direct(int32_t W, int32_t H, uint32_t s, uint32_t c)
      : w(W, H, 0), snap(solid(s)), cur(solid(c)), dst(solid(0x00ABCDEFu)) {}
  // Calls the renderer straight from the table, without the request, snapshot and init steps of
  // the mixer. A kind that needs its init must have had it called by the test, after the snapshot
  // is filled.
  void run(int kind, int32_t elapsed, int32_t duration, int32_t param) {
    preset_transitions[kind].render(dst.data(), snap.data(), cur.data(), elapsed, duration, param);
  }
};

// Cross weighs both pictures at once, while adds first brings in the new one over the full old one
// and then takes the old one away. Sums saturate: with 0xF0 and 0x80 halfway, 240 + 127 = 367
// becomes 255. The comparison covers the alpha byte too.
TEST(TransitionKinds, CrossAddsExactBytes) {
  const struct {
    int kind;
    uint32_t snap, cur;
    int32_t elapsed, duration;
    uint32_t expect;
  } cases[] = {
      {trans_kind_cross, 0x00000000u, 0x00C8C8C8u, 0, 200, 0x00000000u},
      // 0 + floor(200 x 127 / 256) = 99
      {trans_kind_cross, 0x00000000u, 0x00C8C8C8u, 100, 200, 0x00636363u},
      {trans_kind_cross, 0x00C8C8C8u, 0x00000000u, 199, 200, 0x00020202u},
      {trans_kind_adds, 0x00101010u, 0x00404040u, 0, 200, 0x00101010u},
      // 16 + (64 x 127 >> 7) = 79
      {trans_kind_adds, 0x00101010u, 0x00404040u, 100, 200, 0x004F4F4Fu},
      // level 253: 64 + (16 x 2 >> 7) = 64
      {trans_kind_adds, 0x00101010u, 0x00404040u, 199, 200, 0x00404040u},
      {trans_kind_adds, 0x00F0F0F0u, 0x00808080u, 100, 200, 0x00FFFFFFu},
  };
  for (const auto& c : cases) {
    direct d(8, 6, c.snap, c.cur);
    d.run(c.kind, c.elapsed, c.duration, 0);
    for (int32_t y = 0; y < 6; ++y)
      for (int32_t x = 0; x < 8; ++x)
        ASSERT_EQ(at(d.dst, x, y), c.expect) << c.kind << " " << c.elapsed << " " << x << "," << y;
  }
}

// The blur works in place on the snapshot, so its effect builds up from frame to frame and a test
// must look at both the snapshot and the destination.
TEST(TransitionKinds, AddsBlurBlursTheSnapshotEveryFrame) {
  direct d(6, 5, 0, 0);
  d.snap[2 * 6 + 2] = 0x00808080u;  // one grey pixel at (2, 2)
  d.run(trans_kind_adds_blur, 0, 100, 0);
  // The eight neighbours get 128 / 8 = 16; the pixel itself sees only black neighbours.
  EXPECT_EQ(at(d.snap, 2, 2), 0u);
  EXPECT_EQ(at(d.snap, 1, 1), 0x00101010u);
  EXPECT_EQ(at(d.snap, 3, 3), 0x00101010u);
  // Two columns away from the grey pixel, so one pass cannot reach it.
  EXPECT_EQ(at(d.snap, 4, 2), 0u);
  // Border pixels keep the old picture, not what the buffer held.
  EXPECT_EQ(at(d.dst, 0, 0), 0u);
  EXPECT_EQ(at(d.dst, 5, 4), 0u);
  // At elapsed 0 with a black new picture nothing is added, so the destination must be the blurred
  // snapshot itself, borders included.
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(at(d.dst, x, y), at(d.snap, x, y));
  // Second frame: the eight neighbours of (2, 2) now hold 16 each.
  d.run(trans_kind_adds_blur, 10, 100, 0);
  EXPECT_EQ(at(d.snap, 2, 2), 0x00101010u);  // eight neighbours of 16 / 8
}

TEST(TransitionKinds, StripeShiftFirstFrameShowsTheSnapshot) {
  for (int32_t param : {0, 1}) {
    direct d(40, 32, 0x00112233u, 0x00445566u);
    mix_trans_stripe_shift_init(d.snap.data());
    // The init marks the snapshot opaque; hence the comparisons below go through rgb.
    EXPECT_EQ(d.snap[0] >> 24, 255u);
    d.run(trans_kind_stripe_shift, 0, 500, param);
    for (int32_t y = 0; y < 32; ++y)
      for (int32_t x = 0; x < 40; ++x) ASSERT_EQ(rgb(at(d.dst, x, y)), 0x112233u) << x << "," << y;
  }
}

TEST(TransitionKinds, StripeShiftMovesStripesAlongTheirAxis) {
  trans_scope scope;
  // Horizontal stripes (parameter 0) move sideways: a column of the old picture ends up
  // uncovered somewhere; vertical stripes move up and down and uncover rows instead.
  for (int32_t param : {0, 1}) {
    // White over black makes the check simple: a black pixel in the result is a place where a
    // stripe moved away and the new picture shows.
    direct d(64, 48, 0x00FFFFFFu, 0x00000000u);
    mix_trans_stripe_shift_init(d.snap.data());
    eng_time_ms = 137;
    d.run(trans_kind_stripe_shift, 250, 500, param);
    bool uncovered = false;
    // Counts the visible pixels alone and leaves out the spare row behind them.
    for (size_t i = 0; i < 64 * 48; ++i) uncovered |= rgb(d.dst[i]) == 0;
    EXPECT_TRUE(uncovered) << param;
    // Within a stripe every line moves alike: the two edge lines of stripe 0 match.
    for (int32_t k = 0; k < 64; ++k) {
      if (param == 0) {
        EXPECT_EQ(at(d.dst, k, 0), at(d.dst, k, 15));
      } else if (k < 48) {
        EXPECT_EQ(at(d.dst, 0, k), at(d.dst, 15, k));
      }
    }
  }
}

// The grid is 40 x 30 blocks and the block size is rounded down: 86 / 40 = 2 and 67 / 30 = 2. That
// covers 80 x 60 pixels and leaves 6 columns and 7 rows, which must show the new picture from the
// first frame on.
TEST(TransitionKinds, BlockMoveParameterZeroFadesBlocksInPlace) {
  gfx_srand(7);
  // 86 x 67: blocks of 2 x 2; the right 6 columns and the bottom 7 rows belong to no block.
  direct d(86, 67, 0x00C8C8C8u, 0x00102030u);
  mix_trans_block_move_init(d.snap.data());
  EXPECT_EQ(d.snap[0], 0xFFAFAFAFu);  // 200 x 224 >> 8 = 175, alpha 255
  d.run(trans_kind_block_move, 0, 100, 0);
  // (The last block's grid lines reach one or two pixels past it.)
  for (int32_t y : {0, 10, 59}) {
    EXPECT_EQ(rgb(at(d.dst, 85, y)), 0x102030u);
    EXPECT_EQ(rgb(at(d.dst, 83, y)), 0x102030u);
  }
  for (int32_t x : {0, 10, 78}) {
    EXPECT_EQ(rgb(at(d.dst, x, 66)), 0x102030u);
    EXPECT_EQ(rgb(at(d.dst, x, 64)), 0x102030u);
  }
  // Inside the grid every pixel is the darkened old picture or a grid line over it.
  for (int32_t y = 0; y < 60; ++y)
    for (int32_t x = 0; x < 79; ++x) {
      // Old pixels and black lines over them are grey, at most 0xAF, with equal blue and green.
      // The new colour 0x102030 fails this because its blue is 0x30 and its green 0x20.
      const uint32_t v = rgb(at(d.dst, x, y));
      ASSERT_TRUE((v & 0xFF) <= 0xAF && (v & 0xFF) == ((v >> 8) & 0xFF)) << x << "," << y;
    }
}

TEST(TransitionKinds, BlockMoveFadesBetweenOldAndNew) {
  gfx_srand(9);
  // 160 x 120: blocks of 4 x 4; pixel (4c + 2, 4r + 2) lies off every grid line.
  direct d(160, 120, 0x00C8C8C8u, 0x00102030u);
  mix_trans_block_move_init(d.snap.data());
  // At elapsed 0 the blocks have full opacity, so the darkened old colour appears unmixed.
  d.run(trans_kind_block_move, 0, 100, 0);
  EXPECT_EQ(rgb(at(d.dst, 42, 42)), 0xAFAFAFu);
  d.run(trans_kind_block_move, 50, 100, 0);
  const uint32_t mid = rgb(at(d.dst, 42, 42));
  // Halfway the opacity is 255 - 127 = 128, so blue must lie strictly between the new 0x30 and the
  // old 0xAF, and red between 0x10 and 0xAF.
  EXPECT_LT(mid & 0xFF, 0xAFu);
  EXPECT_GT(mid & 0xFF, 0x30u);
  EXPECT_LT((mid >> 16) & 0xFF, 0xAFu);
  EXPECT_GT((mid >> 16) & 0xFF, 0x10u);
}

// The drift drawn the plain way, block by block through gfx_blit and gfx_line_aa.
TEST(TransitionKinds, BlockMoveMatchesPlainBlits) {
  // The seed fixes the block directions for this test; the reference below reads the chosen ones
  // from mix_block_dirs instead of drawing its own.
  gfx_srand(21);
  direct d(160, 120, 0, 0);
  auto pic = bench_like(160, 120);
  std::copy(pic.begin(), pic.end(), d.snap.begin());
  // The new picture takes its pixels from the old one in steps of 7, so the two differ across the
  // frame and a block drawn from the wrong picture is noticed.
  for (size_t i = 0; i < d.cur.size(); ++i) d.cur[i] = pic[(i * 7) % pic.size()];
  mix_trans_block_move_init(d.snap.data());
  for (int32_t e : {0, 37, 80}) {
    d.run(trans_kind_block_move, e, 100, 9);
    // Starts from the new picture, as the renderer must, so nothing from the previous elapsed
    // value remains.
    frame want = d.cur;
    const image img = trans_frame_image(d.snap.data());
    // Travel and opacity of this frame. For elapsed 37 of 100 the travel is 9 x 37 / 100 = 3
    // pixels and the opacity 255 - 94 = 161; for 80 they are 7 and 51.
    const int32_t t = 9 * e / 100, op = 255 - e * 255 / 100;
    static const uint8_t black[3] = {0, 0, 0};
    // Row by row, left to right. Moved blocks overlap and are blended, so the renderer has to draw
    // in this same order to give equal bytes.
    for (int32_t r = 0; r < 30; ++r)
      for (int32_t c = 0; c < 40; ++c) {
        const int8_t* o = mix_block_offsets[mix_block_dirs[40 * r + c]];
        const int32_t x = c * 4 + o[0] * t, y = r * 4 + o[1] * t;
        gfx_blit(want.data(), x, y, 4, 4, &img, x, y, 1, 0, static_cast<uint8_t>(op));
        // Black edges along the top and the left of the block, one pixel outside it, at half the
        // block's opacity: 161 >> 1 = 80.
        gfx_line_aa(want.data(), x, y - 1, x + 4, y - 1, black, op >> 1, 0);
        gfx_line_aa(want.data(), x - 1, y - 1, x - 1, y + 5, black, op >> 1, 0);
      }
    for (size_t i = 0; i < 160u * 120u; ++i) ASSERT_EQ(d.dst[i], want[i]) << e << " " << i;
  }
}

TEST(TransitionKinds, BlockMoveTravelLeavesNewPictureBehind) {
  gfx_srand(3);
  direct d(80, 60, 0x00FFFFFFu, 0x00000000u);
  mix_trans_block_move_init(d.snap.data());
  // Huge parameters and durations stay inside the frame (64-bit travel, capped).
  for (int32_t p : {2147483647, -2147483647 - 1, 40}) d.run(trans_kind_block_move, 99, 100, p);
  bool uncovered = false;
  for (size_t i = 0; i < 80 * 60; ++i) uncovered |= rgb(d.dst[i]) == 0;
  EXPECT_TRUE(uncovered);
  // The product 2147483647 x 2000000000 is about 4.3e18 and still fits a signed 64-bit value. The
  // call is made for its bounds alone; its picture is not checked.
  d.run(trans_kind_block_move, 2000000000, 2147483647, 2147483647);
}

// The mesh has 41 x 31 vertices spaced 32 x 24 pixels, whatever the screen size. A coordinate that
// would equal the screen width or height is pulled in by one: at 1280 x 720 column 40 gives 1279,
// and at 640 x 480 column 20 gives 639 and row 20 gives 479. At 1920 x 1080 none of the tested
// ones is moved.
TEST(BlowMesh, VerticesAndPivots) {
  const struct {
    int32_t w, h;
    int32_t col40_x, row30_y, col20_x, row20_y;
  } cases[] = {{1280, 720, 1279, 719, 640, 480}, {640, 480, 1280, 720, 639, 479},
               {1920, 1080, 1280, 720, 640, 480}};
  for (const auto& c : cases) {
    // The build reads the screen globals, so they are swapped around that one call and restored
    // before the checks can report anything.
    const int32_t kw = screen_width, kh = screen_height;
    screen_width = c.w;
    screen_height = c.h;
    mix_blow_mesh_build();
    screen_width = kw;
    screen_height = kh;
    EXPECT_EQ(mix_blow_vertices[40].sx, c.col40_x) << c.w;
    EXPECT_EQ(mix_blow_vertices[41 * 30].sy, c.row30_y) << c.w;
    EXPECT_EQ(mix_blow_vertices[20].sx, c.col20_x) << c.w;
    EXPECT_EQ(mix_blow_vertices[41 * 20].sy, c.row20_y) << c.w;
    EXPECT_EQ(mix_blow_vertices[41 * 30 + 40].u, 1.0f);
    EXPECT_EQ(mix_blow_vertices[41 * 30 + 40].v, 1.0f);
    EXPECT_EQ(mix_blow_vertices[7].tz, 10.0f);
    // Cell (1, 2): faces 84, 85, both pivots at the cell's centre.
    EXPECT_EQ(mix_blow_faces[84].a, &mix_blow_vertices[41 + 2]);
    // Two faces per cell, numbered 2 x (40 x row + column), so cell (1, 2) starts at 2 x 42 = 84.
    // Vertices are numbered 41 x row + column, because a row has one vertex more than it has
    // cells.
    EXPECT_EQ(mix_blow_faces[84].b, &mix_blow_vertices[41 + 3]);
    EXPECT_EQ(mix_blow_faces[84].c, &mix_blow_vertices[82 + 2]);
    EXPECT_EQ(mix_blow_faces[85].c, &mix_blow_vertices[82 + 3]);
    // The centre of the cell: 2.5 columns x 32 = 80 and 1.5 rows x 24 = 36. The two triangles
    // share it instead of using their own centres.
    EXPECT_EQ(mix_blow_pieces[84].px, 80.0f);
    EXPECT_EQ(mix_blow_pieces[84].py, 36.0f);
    EXPECT_EQ(mix_blow_pieces[85].px, 80.0f);
    EXPECT_EQ(mix_blow_pieces[85].py, 36.0f);
  }
}

TEST(BlowInit, VelocitiesAndSpinsInRange) {
  gfx_srand(11);
  // A null picture is allowed here: the init sets up the pieces without reading the snapshot.
  mix_trans_blow_init(nullptr);
  for (const mix_blow_piece& p : mix_blow_pieces) {
    for (float v : {p.vx, p.vy}) {
      // The limits apply to the size of the velocity, since its sign may go either way. The lower
      // limit keeps a piece from standing still, and the upper one is 0.25 + 127 / 256.
      const float m = v < 0 ? -v : v;
      EXPECT_GE(m, 0.25f);
      EXPECT_LE(m, 0.74609375f);
    }
    // The spin runs from -64 / 1024 to 63 / 1024, so its range is not quite symmetric.
    EXPECT_GE(p.spin, -0.0625f);
    EXPECT_LE(p.spin, 0.0615234375f);
  }
}

TEST(TransitionKinds, BlowFirstFrameCoversTheFrameAndLaterFramesScatter) {
  direct d(1280, 720, 0x00336699u, 0x00000000u);
  // Built again here because the mesh depends on the screen size, which the world has just changed
  // to 1280 x 720.
  mix_blow_mesh_build();
  gfx_srand(5);
  mix_trans_blow_init(d.snap.data());
  d.run(trans_kind_blow, 0, 1000, 0);
  int64_t old_px = 0;
  for (size_t i = 0; i < 1280u * 720u; ++i) old_px += rgb(d.dst[i]) == 0x336699u;
  // Fill rules may leave the last row and column of the mesh; all else is the old picture.
  EXPECT_GE(old_px, int64_t{1279} * 719);
  // After 3 s every piece has moved at least 750 pixels down or up: all have left.
  d.run(trans_kind_blow, 3000, 4000, 0);
  int64_t after = 0;
  for (size_t i = 0; i < 1280u * 720u; ++i) after += rgb(d.dst[i]) == 0x336699u;
  EXPECT_EQ(after, 0);
  // Going back from 3000 to 300 ms works because positions follow from the elapsed time, not from
  // the previous frame. At 300 ms a piece has moved between 75 and about 224 pixels on each axis,
  // so part of the old picture is still visible.
  d.run(trans_kind_blow, 300, 4000, 0);
  after = 0;
  for (size_t i = 0; i < 1280u * 720u; ++i) after += rgb(d.dst[i]) == 0x336699u;
  EXPECT_GT(after, 0);
  EXPECT_LT(after, old_px);
  // Pieces far away are clipped, never drawn outside.
  d.run(trans_kind_blow, 86399999, 86400000, 0);
}

// Empties the configuration before and after a test; unlike trans_scope it touches neither the
// clock nor the transition state.
struct cfg_scope {
  cfg_scope() { cfg_count = 0; }
  ~cfg_scope() { cfg_count = 0; }
};

// The number of recorded frames is held between 1 and 70: 200 gives 70, while 0 and -3 give 1.
// Without a line it is 1.
TEST(MotionBuffer, CapacityFromTheConfiguration) {
  const struct {
    const char* line;
    int32_t capacity;
  } cases[] = {{nullptr, 1}, {"preset_xfmotion_frames=0", 1}, {"preset_xfmotion_frames=200", 70},
               {"preset_xfmotion_frames=5", 5}, {"preset_xfmotion_frames=-3", 1}};
  for (const auto& c : cases) {
    cfg_scope cfg;
    // Has to come before the world is built, because the start-up in there reads the setting and
    // allocates the frames.
    if (c.line) cfg_add_line(c.line);
    frametest::world w(8, 6, 0);
    EXPECT_EQ(mix_motion_capacity, c.capacity) << (c.line ? c.line : "none");
    for (int32_t i = 0; i < c.capacity; ++i) EXPECT_NE(mix_motion_frames[i], nullptr);
  }
}

TEST(MotionBuffer, FailedFrameIsNeverRecordedInto) {
  trans_scope scope;
  cfg_scope cfg;
  cfg_add_line("preset_xfmotion_frames=4");
  // The allocation of frame 2 fails, so just frames 0 and 1 are usable and the capacity drops from
  // the configured 4 to 2. It is set before the world is built, where the allocation takes place.
  mix_motion_alloc_fail_at = 2;
  direct d(8, 6, 0, 0x00050505u);
  EXPECT_EQ(mix_motion_capacity, 2);
  EXPECT_EQ(mix_motion_frames[2], nullptr);
  mix_trans_motion_init(nullptr);
  // Ten frames fall into the recording half, elapsed 0 to 90 of 200, but recording must stop at
  // the two that exist.
  for (int32_t e = 0; e < 100; e += 10) d.run(trans_kind_motion, e, 200, 0);
  EXPECT_EQ(mix_motion_count, 2);
  d.run(trans_kind_motion, 150, 200, 0);
  EXPECT_EQ(at(d.dst, 3, 3), 0x00090909u);  // 5 + (5 x 127 >> 7)
  // Failing on the first frame gives a capacity of 0, which the init and the renderer must cope
  // with.
  mix_motion_alloc_fail_at = 0;
  mix_transitions_init();
  EXPECT_EQ(mix_motion_capacity, 0);
  mix_trans_motion_init(nullptr);
  d.run(trans_kind_motion, 0, 200, 0);  // nothing to record into: shows the mix only
  EXPECT_EQ(mix_motion_count, 0);
  EXPECT_EQ(at(d.dst, 0, 0), 0x00050505u);
  mix_motion_alloc_fail_at = -1;
  mix_transitions_init();  // the next start-up allocates again
  EXPECT_EQ(mix_motion_capacity, 4);
}

TEST(MotionBuffer, FramesOfAnotherSizeAreNeitherWrittenNorRead) {
  trans_scope scope;
  direct d(8, 6, 0, 0x00030303u);
  mix_trans_motion_init(nullptr);
  d.run(trans_kind_motion, 0, 200, 0);
  EXPECT_EQ(mix_motion_count, 1);
  // The screen grows without a new start-up: the 8 x 6 frame must not take a 16 x 12 one.
  screen_width = 16;
  screen_height = 12;
  // Created after the size change, because solid takes its dimensions from the screen globals.
  frame big_cur = solid(0x00070707u), big_dst = solid(0x00ABCDEFu);
  // Elapsed 10 of 200 lies in the recording half. The frame does not fit, so the count stays 1 and
  // the new picture is shown. No snapshot is passed, as motion does not take one.
  mix_trans_motion(big_dst.data(), nullptr, big_cur.data(), 10, 200, 0);
  EXPECT_EQ(mix_motion_count, 1);
  EXPECT_EQ(big_dst[16 * 12 - 1], 0x00070707u);
  // Puts the marker back so that the next call can be seen to draw nothing.
  big_dst.assign(big_dst.size(), 0x00ABCDEFu);
  // Elapsed 150 is in the playback half, where the one stored frame has the old size; it must not
  // be read, and the destination stays unchanged.
  mix_trans_motion(big_dst.data(), nullptr, big_cur.data(), 150, 200, 0);
  EXPECT_EQ(big_dst[16 * 12 - 1], 0x00ABCDEFu);
  screen_width = 8;
  screen_height = 6;
}

TEST(MotionKind, PlaysTheRecordingBackwards) {
  trans_scope scope;
  cfg_scope cfg;
  cfg_add_line("preset_xfmotion_frames=70");
  direct d(8, 6, 0, 0);
  mix_trans_motion_init(nullptr);
  clock_bpm = 120;
  // 2000 ms at 50 frames a second: records 50 frames at 0, 20, ... 980.
  for (int32_t e = 0; e < 1000; e += 20) {
    // Each frame is filled with its own number, so a pixel shown later tells which recording it
    // came from.
    std::fill(d.cur.begin(), d.cur.end(), static_cast<uint32_t>(e / 20));
    d.run(trans_kind_motion, e, 2000, 0);
    // The tempo is held at 10 while motion runs.
    EXPECT_EQ(clock_bpm, 10);
    EXPECT_EQ(at(d.dst, 1, 1), static_cast<uint32_t>(e / 20));
  }
  EXPECT_EQ(mix_motion_count, 50);
  // Black from here on, so that the picture shown is the recorded frame alone.
  std::fill(d.cur.begin(), d.cur.end(), 0u);
  // The frame shown is 49 - (elapsed - 1000) x 50 / 1000, rounded in integers: 1019 still gives
  // 49, 1020 gives 48, 1500 gives 49 - 25 = 24, and 1999 ends at 0.
  const struct {
    int32_t elapsed;
    uint32_t shown;
  } cases[] = {{1000, 49}, {1019, 49}, {1020, 48}, {1500, 24}, {1980, 0}, {1999, 0}};
  for (const auto& c : cases) {
    d.run(trans_kind_motion, c.elapsed, 2000, 0);
    EXPECT_EQ(at(d.dst, 2, 2), c.shown) << c.elapsed;
  }
}

TEST(MotionKind, OneMillisecondFindsNothingAndSaysSo) {
  trans_scope scope;
  direct d(8, 6, 0, 0x00111111u);
  mix_trans_motion_init(nullptr);
  // Remembers the log position so that an older message cannot satisfy the check.
  const int mark = log_count();
  // Half of 1 ms rounds to 0, so elapsed 0 is already playback and no frame has been recorded. The
  // renderer logs this and leaves the destination alone.
  d.run(trans_kind_motion, 0, 1, 0);
  EXPECT_TRUE(testsup::log_has_since(mark, "full motion buffer"));
  EXPECT_EQ(at(d.dst, 0, 0), 0x00ABCDEFu);  // destination left as it was
}

// Whole transitions through the mixer frame: rows are solid colours; state A shows row 0,
// state B shows row 1 through fader 1.
struct run_world {
  frametest::world w;
  trans_scope scope;
  explicit run_world(int32_t W = 16, int32_t H = 12) : w(W, H, 0) {}
  void state_a() { w.positions(0, 0, 0); }
  void state_b() { w.positions(255, 0, 0); }
  // Moves the clock first and then renders, so a transition that begins in this frame takes the
  // advanced time as its start.
  void frame(int32_t ms) {
    eng_time_ms += ms;
    w.step();
  }
  uint32_t out(int32_t x, int32_t y) const {
    return frame_output[static_cast<size_t>(y) * static_cast<size_t>(screen_width) +
                        static_cast<size_t>(x)];
  }
};

TEST(TransitionRun, EveryKindEndsExactlyOnTheTarget) {
  for (int kind = 0; kind < preset_transition_count; ++kind) {
    SCOPED_TRACE(preset_transitions[kind].name);
    run_world r;
    eng_time_ms = 1000;
    clock_bpm = 133;
    r.state_a();
    r.frame(20);
    // The two states are rendered once without a transition to learn their finished colours; the
    // rest of the test compares against these.
    const uint32_t a = r.out(5, 5);
    r.state_b();
    r.frame(20);
    const uint32_t b = r.out(5, 5);
    ASSERT_NE(rgb(a), rgb(b));
    ASSERT_TRUE(r.w.all(frame_output, b));
    r.state_a();
    r.frame(20);
    // The new preset takes effect with the request (motion records the old one first).
    ASSERT_EQ(mix_transition_request(kind, 200, kind == trans_kind_block_move ? 4 : 1, 1), 1);
    // The other kinds fade from a snapshot, so the target is set at once. Motion has to record the
    // old state first and gets the target at the sixth frame, elapsed 100 of 200, where playback
    // starts.
    if (kind != trans_kind_motion) r.state_b();
    int frames = 0;
    // The limit of 40 frames keeps a transition that does not end from hanging the test.
    for (int i = 0; i < 40 && (i == 0 || mix_transition_state != 0); ++i) {
      if (kind == trans_kind_motion && i == 5) r.state_b();
      r.frame(20);
      // Counts frames that leave the transition running; the one that reaches the full duration
      // sets the state to 0 and is not counted.
      if (mix_transition_state == 2) ++frames;
    }
    EXPECT_EQ(mix_transition_state, 0);
    EXPECT_EQ(frames, 10);  // elapsed 0, 20, ... 180
    EXPECT_TRUE(r.w.all(frame_output, b));
    // Motion lowers the tempo while it runs, so this shows that it was put back.
    EXPECT_EQ(clock_bpm, 133);
    r.frame(20);
    EXPECT_TRUE(r.w.all(frame_output, b));
  }
}

// The count is the duration divided by the step, rounded up: 333 / 20 gives 17 and 1000 / 16 gives
// 63. With zero or a negative duration the transition ends without showing a single frame.
TEST(TransitionRun, FrameCountFollowsTheDuration) {
  const struct {
    int32_t duration, step, frames;
  } cases[] = {{0, 20, 0}, {-50, 20, 0}, {1, 20, 1}, {20, 20, 1}, {21, 20, 2}, {333, 20, 17},
               {1000, 40, 25}, {1000, 16, 63}};
  for (const auto& c : cases) {
    run_world r;
    eng_time_ms = 50;
    r.state_a();
    r.frame(c.step);
    mix_transition_request(trans_kind_cross, c.duration, 0, 1);
    r.state_b();
    int frames = 0;
    for (int i = 0; i < 200; ++i) {
      r.frame(c.step);
      if (mix_transition_state == 2) ++frames;
      if (mix_transition_state == 0) break;
    }
    EXPECT_EQ(frames, c.frames) << c.duration << "/" << c.step;
    EXPECT_EQ(mix_transition_state, 0);
  }
}

TEST(TransitionRun, CrossFirstFrameIsTheSnapshotFinishedOnce) {
  run_world r;
  eng_time_ms = 0;
  // A level below full reveals double finishing: if the master level were applied to the snapshot
  // again, the first frame would be darker than the picture on screen.
  mix_state.mix_master_level = 128;
  r.state_b();
  r.frame(20);
  const uint32_t b = r.out(3, 3);  // finished once: row 1 at half level
  mix_transition_request(trans_kind_cross, 1000, 0, 1);
  r.state_a();
  r.frame(20);
  EXPECT_EQ(mix_transition_state, 2);
  EXPECT_TRUE(r.w.all(frame_output, b)) << std::hex << r.out(3, 3) << " vs " << b;
}

// A request during a running transition takes the mixed picture on screen as its new snapshot. The
// restarted cross begins at level 0, so its first frame must equal that mix and no jump is
// visible.
TEST(TransitionRun, SecondStartRestartsFromThePictureOnScreen) {
  run_world r;
  eng_time_ms = 0;
  r.state_a();
  r.frame(20);
  mix_transition_request(trans_kind_cross, 1000, 0, 1);
  r.state_b();
  for (int i = 0; i < 25; ++i) r.frame(20);  // halfway
  const uint32_t mid = r.out(4, 4);
  mix_transition_request(trans_kind_cross, 1000, 0, 1);
  r.frame(20);
  EXPECT_EQ(mix_transition_state, 2);
  EXPECT_EQ(mix_transition_start, eng_time_ms);
  EXPECT_TRUE(r.w.all(frame_output, mid));
}

// While the monoscope is on, the request stays pending in state 1 and the snapshot is taken again
// after each frame. The first normal frame therefore fades from the test card, not from state A.
TEST(TransitionRun, SpecialPathRetakesTheSnapshotUntilTheStep) {
  run_world r;
  eng_time_ms = 0;
  r.state_a();
  r.frame(20);
  mix_transition_request(trans_kind_cross, 1000, 0, 1);
  mix_monoscope = 1;
  r.frame(20);
  r.frame(20);
  EXPECT_EQ(mix_transition_state, 1);
  std::vector<uint32_t> card(frame_output, frame_output + r.w.pixels());
  mix_monoscope = 0;
  r.state_b();
  r.frame(20);
  EXPECT_EQ(mix_transition_state, 2);
  EXPECT_TRUE(std::equal(card.begin(), card.end(), frame_output));
}

TEST(TransitionRun, MissingBuffersEndTheTransitionQuietly) {
  run_world r;
  eng_time_ms = 0;
  r.state_a();
  r.frame(20);
  // The buffer pointers are globals, so the test borrows them and puts each one back before going
  // on. That way one buffer at a time is missing, and the world finds its own pointers when it is
  // torn down.
  uint32_t* keep = frame_transition;
  frame_transition = nullptr;
  mix_transition_request(trans_kind_adds, 1000, 0, 1);
  r.state_b();
  r.frame(20);
  EXPECT_EQ(mix_transition_state, 0);
  frame_transition = keep;
  keep = frame_snapshot;
  frame_snapshot = nullptr;
  mix_transition_request(trans_kind_block_move, 1000, 0, 1);
  r.frame(20);
  EXPECT_EQ(mix_transition_state, 0);
  frame_snapshot = keep;
}

// Motion keeps the old tempo aside and sets 10. Clearing the state or replacing the transition
// must bring 97 back. A restarted motion must hold on to 97 instead of keeping the current 10, and
// a tempo of 140 set by someone else during the run must survive.
TEST(TransitionRun, MotionTempoComesBackWhenStoppedEarly) {
  const struct {
    const char* how;
  } cases[] = {{"timeline"}, {"replaced"}, {"restarted"}, {"own tempo"}};
  for (const auto& c : cases) {
    run_world r;
    eng_time_ms = 0;
    clock_bpm = 97;
    r.state_a();
    r.frame(20);
    mix_transition_request(trans_kind_motion, 1000, 0, 1);
    r.frame(20);
    r.frame(20);
    EXPECT_EQ(clock_bpm, 10) << c.how;
    const std::string how = c.how;
    if (how == "timeline") mix_transition_state = 0;
    if (how == "replaced") mix_transition_request(trans_kind_cross, 100, 0, 1);
    if (how == "restarted") {
      mix_transition_request(trans_kind_motion, 100, 0, 1);
      for (int i = 0; i < 3; ++i) r.frame(20);
    }
    if (how == "own tempo") {
      clock_bpm = 140;
      mix_transition_state = 0;
    }
    // 240 ms, longer than the 100 ms replacements, so those end inside this loop and the tempo
    // check comes after their last frame.
    for (int i = 0; i < 12; ++i) r.frame(20);
    EXPECT_EQ(mix_transition_state, 0) << c.how;
    EXPECT_EQ(clock_bpm, how == "own tempo" ? 140 : 97) << c.how;
  }
}

TEST(TransitionRun, ClockMovedBackRestartsAtZero) {
  run_world r;
  eng_time_ms = 5000;
  r.state_a();
  r.frame(20);
  const uint32_t a = r.out(0, 0);
  mix_transition_request(trans_kind_cross, 400, 0, 1);
  r.state_b();
  r.frame(20);
  eng_time_ms = 100;  // seek back
  // Renders without advancing the clock. The start lay at 5040, so elapsed would be negative; the
  // transition instead begins again at 100 and shows the old picture.
  r.frame(0);
  EXPECT_EQ(mix_transition_state, 2);
  EXPECT_EQ(mix_transition_start, 100);
  EXPECT_TRUE(r.w.all(frame_output, a));
  // Nineteen frames bring the clock to 480, elapsed 380 of 400, which is still running. The next
  // one reaches exactly 400 and ends it.
  for (int i = 0; i < 19; ++i) r.frame(20);
  EXPECT_EQ(mix_transition_state, 2);
  r.frame(20);
  EXPECT_EQ(mix_transition_state, 0);
}

}  // namespace
