// The "gridconnect" source: its eight lines and their bounds, the moving box through the
// engine's run entry at 1280 x 720, both joining rules, the worked-out layers and frames of a
// small grid, an oversized grid and a missing model.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/clock.h"
#include "data/gen/gen_models3d.h"
#include "sources/generative/gridconnect.h"
#include "tests/generative/gen_test_frame.h"
#include "tests/source_fixture.h"
#include "tests/pixels_fnv.h"
#include "tests/test_support.h"

namespace {
using gentest::SmallScreen;

TEST(Gridconnect, ResetLinesAndBounds) {
  SmallScreen sc(64, 48);
  const source_ctx c = sc.send(gridconnect_proc, SRC_MSG_RESET, nullptr);
  ASSERT_EQ(c.block_size, static_cast<int32_t>(sizeof(gridconnect_params)));
  gridconnect_params p;
  std::memcpy(&p, c.live_block, sizeof p);
  gentest::saved_lines().clear();
  sc.send(gridconnect_proc, SRC_MSG_SAVE, &p);
  // The comparison covers order as well as values, so a save must write these eight lines in
  // exactly this sequence.
  const std::vector<std::string> want = {"type,0",      "col_bg_r,0",  "col_bg_g,0",  "col_bg_b,0",
                                         "col_pen_r,192", "col_pen_g,192", "col_pen_b,192", "distance,-150"};
  EXPECT_EQ(gentest::saved_lines(), want);
  // Out-of-range numbers are clamped to the nearest bound: type 5 becomes 1 and distance -5000
  // becomes -1000. Keys match whatever their case and the spaces around them, text that is no
  // number reads as 0, and a key that is one letter short changes nothing, so distance keeps its
  // reset value of -150.
  const struct {
    const char* line;
    int32_t gridconnect_params::*field;
    int32_t want;
  } cases[] = {{"type,5", &gridconnect_params::type, 1},
               {"distance,-5000", &gridconnect_params::distance, -1000},
               {"col_pen_r,300", &gridconnect_params::col_pen_r, 255},
               {" COL_BG_G , x ", &gridconnect_params::col_bg_g, 0},
               {"col_bg_b,-3", &gridconnect_params::col_bg_b, 0},
               {"distanc,5", &gridconnect_params::distance, -150}};
  for (const auto& k : cases) {
    gridconnect_params q = p;
    // Reset already gives 0 here, so a different start value is needed to show that the " COL_BG_G
    // , x " line was matched and stored its 0.
    q.col_bg_g = 9;
    sc.send(gridconnect_proc, SRC_MSG_LOAD_LINE, &q, 0, k.line);
    EXPECT_EQ(q.*k.field, k.want) << k.line;
  }
}

std::vector<uint32_t> render_at(SmallScreen& sc, gridconnect_params p, int32_t type) {
  // The parameters came by value, so the caller's block keeps its own type; the returned frame is
  // a copy that outlives the next render.
  p.type = type;
  sc.send(gridconnect_proc, SRC_MSG_RENDER, &p);
  return sc.frame;
}

TEST(Gridconnect, OversizedGridKeepsTheFirst1024PointsAndAMissingModelDrawsTheBackground) {
  SmallScreen sc(160, 120);
  testsup::ScratchDir dir;
  mkdir("dat", 0755);
  gen_3ds_mesh big;
  // A flat sheet with 45 vertices to a row, 4 units apart. The division i / 45 must stay in
  // integers to give whole rows: vertex 1999 is column 19 of row 44, at x = -14 and z = 86.
  for (int i = 0; i < 2000; ++i) big.xyz.insert(big.xyz.end(), {float(i % 45) * 4 - 90, 0, float(i / 45) * 4 - 90});
  // The last triple starts at 1995, as 1998 + 2 is no longer below 2000. Many triangles therefore
  // name vertices past the 1024 that are kept, which the loader and both joining rules have to
  // cope with.
  for (uint16_t i = 0; i + 2 < 2000; i += 3) big.abc.insert(big.abc.end(), {i, uint16_t(i + 1), uint16_t(i + 2)});
  const std::vector<uint8_t> bytes = gen_3d({big});
  testsup::write_file("dat/big.3d", std::string(bytes.begin(), bytes.end()));
  ASSERT_TRUE(gridconnect_load("big.3d"));
  gridconnect_params p{0, 10, 20, 30, 192, 192, 192, -150};
  // The layers are filled by rendering, so one render has to come before their point count is
  // read.
  render_at(sc, p, 0);
  EXPECT_EQ(gridconnect_layer_points(), 1024);
  const auto t0 = render_at(sc, p, 0), t1 = render_at(sc, p, 1);
  EXPECT_NE(t0, t1);

  // A failed load also drops the model loaded before it, so the next render has nothing to join
  // and paints just the background. That colour has red in the lowest byte: 10, 20, 30 becomes
  // 0x1E140A.
  EXPECT_FALSE(gridconnect_load("none.3d"));
  const auto bg = render_at(sc, p, 1);
  for (int32_t y = 0; y < 120; ++y)
    for (int32_t x = 0; x < 160; ++x) ASSERT_EQ(sc.at(x, y) & 0xFFFFFF, 0x1E140Au) << x << "," << y;
}

// A flat grid of 3 x 3 vertices 120 units across, rendered as the rules say and worked out apart
// from the code (tests/worked_values.py): the six placements of the swinging box, the frustum
// test that leaves a vertex at the place of its last projection (a fresh model: 0, 0; later
// renders: the earlier passes and frames), the six layers of points, and the whole frame of the
// pulsing opposite pairs (type 0) or the ring (type 1) at opacity 64 over the background.
TEST(Gridconnect, FullFramesOfASmallGrid) {
  testsup::ScratchDir dir;
  // Vertices only, with no triangles. x runs fastest, so point j is 3 * row + column, and point 4
  // is the vertex at the origin.
  gen_3ds_mesh grid;
  for (float z : {-60.0f, 0.0f, 60.0f})
    for (float x : {-60.0f, 0.0f, 60.0f}) grid.xyz.insert(grid.xyz.end(), {x, 0.0f, z});
  const std::vector<uint8_t> bytes = gen_3d({grid});
  testsup::write_file("dat/grid.3d", std::string(bytes.begin(), bytes.end()));
  // The order of the cases is part of the expected data. A case that is not fresh starts from the
  // places the case before it left: the one at 21000 still has point 0 at 171, 159 in its first
  // layer, and the 320 x 240 one keeps 538, 31, which lies outside its own frame. Adding, removing
  // or moving a case changes what such a case after it must expect.
  struct frame_case {
    uint8_t fresh;  // the model loaded again first
    int32_t w, h, t, distance, type;
    uint64_t hash;
    int32_t lit;  // pixels not the background
    // Indexed by layer, then point, then x and y. A layer also inherits from the one before it: in
    // the case at 15000, point 2 stays at 0, 0 for three layers until it is first projected, to
    // 480, 31.
    int32_t layers[6][9][2];
  } cases[] = {
      {1, 640, 480, 0, -1000, 0, 0x24C7BFE77C215D8Eull, 279,
        {{{58, 240}, {320, 240}, {581, 240}, {74, 240}, {320, 240}, {565, 240}, {88, 240}, {320, 240}, {551, 240}},
         {{58, 240}, {320, 240}, {581, 240}, {74, 240}, {320, 240}, {565, 240}, {88, 240}, {320, 240}, {551, 240}},
         {{46, 422}, {320, 422}, {593, 422}, {74, 240}, {320, 240}, {565, 240}, {88, 240}, {320, 240}, {551, 240}},
         {{96, 388}, {320, 388}, {543, 388}, {74, 240}, {320, 240}, {565, 240}, {88, 240}, {320, 240}, {551, 240}},
         {{96, 388}, {320, 388}, {543, 388}, {74, 240}, {320, 240}, {565, 240}, {88, 240}, {320, 240}, {551, 240}},
         {{96, 388}, {320, 388}, {543, 388}, {74, 240}, {320, 240}, {565, 240}, {88, 240}, {320, 240}, {551, 240}}}},
      {1, 640, 480, 7777, -1000, 0, 0xFBA88102699DE89Cull, 2935,
        {{{20, 342}, {271, 370}, {527, 397}, {80, 215}, {320, 240}, {563, 265}, {136, 100}, {364, 122}, {596, 145}},
         {{20, 342}, {271, 370}, {527, 397}, {80, 215}, {320, 240}, {563, 265}, {136, 100}, {364, 122}, {596, 145}},
         {{20, 342}, {271, 370}, {527, 397}, {80, 215}, {320, 240}, {563, 265}, {136, 100}, {364, 122}, {596, 145}},
         {{171, 159}, {389, 180}, {610, 203}, {174, 345}, {386, 368}, {600, 391}, {136, 100}, {364, 122}, {596, 145}},
         {{171, 159}, {389, 180}, {610, 203}, {174, 345}, {386, 368}, {600, 391}, {136, 100}, {364, 122}, {596, 145}},
         {{171, 159}, {389, 180}, {610, 203}, {174, 345}, {386, 368}, {600, 391}, {136, 100}, {364, 122}, {596, 145}}}},
      {0, 640, 480, 21000, -800, 1, 0x2C0E88A9FF3752D3ull, 4009,
        {{{171, 159}, {389, 180}, {610, 203}, {584, 378}, {320, 240}, {48, 97}, {136, 100}, {364, 122}, {596, 145}},
         {{538, 31}, {389, 180}, {610, 203}, {422, 246}, {208, 134}, {48, 97}, {307, 460}, {93, 350}, {596, 145}},
         {{538, 31}, {389, 180}, {610, 203}, {422, 246}, {208, 134}, {48, 97}, {307, 460}, {93, 350}, {596, 145}},
         {{538, 31}, {389, 180}, {610, 203}, {422, 246}, {208, 134}, {48, 97}, {307, 460}, {93, 350}, {596, 145}},
         {{538, 31}, {389, 180}, {610, 203}, {422, 246}, {208, 134}, {48, 97}, {307, 460}, {93, 350}, {596, 145}},
         {{538, 31}, {389, 180}, {610, 203}, {422, 246}, {208, 134}, {48, 97}, {307, 460}, {595, 345}, {596, 145}}}},
      {0, 320, 240, 123456, -700, 0, 0x65063A168DDF5884ull, 296,
        {{{538, 31}, {389, 180}, {610, 203}, {422, 246}, {160, 120}, {48, 97}, {307, 460}, {595, 345}, {596, 145}},
         {{538, 31}, {389, 180}, {610, 203}, {422, 246}, {160, 120}, {48, 97}, {307, 460}, {595, 345}, {596, 145}},
         {{538, 31}, {389, 180}, {610, 203}, {422, 246}, {160, 120}, {48, 97}, {307, 460}, {595, 345}, {596, 145}},
         {{538, 31}, {389, 180}, {610, 203}, {422, 246}, {160, 120}, {48, 97}, {307, 460}, {595, 345}, {596, 145}},
         {{538, 31}, {389, 180}, {610, 203}, {422, 246}, {160, 120}, {48, 97}, {307, 460}, {595, 345}, {596, 145}},
         {{538, 31}, {129, 176}, {610, 203}, {422, 246}, {160, 120}, {48, 97}, {307, 460}, {595, 345}, {596, 145}}}},
      {1, 640, 480, 15000, -1000, 1, 0xA6D519BACEF8FD5Dull, 5511,
        {{{269, 297}, {117, 263}, {0, 0}, {476, 271}, {320, 240}, {177, 211}, {0, 0}, {508, 217}, {363, 191}},
         {{269, 297}, {117, 263}, {0, 0}, {476, 271}, {320, 240}, {177, 211}, {0, 0}, {508, 217}, {363, 191}},
         {{120, 134}, {117, 263}, {0, 0}, {476, 271}, {320, 240}, {177, 211}, {0, 0}, {508, 217}, {363, 191}},
         {{120, 134}, {629, 50}, {480, 31}, {476, 271}, {320, 240}, {177, 211}, {0, 0}, {508, 217}, {363, 191}},
         {{120, 134}, {88, 42}, {272, 28}, {476, 271}, {320, 240}, {177, 211}, {0, 0}, {508, 217}, {363, 191}},
         {{379, 138}, {591, 117}, {272, 28}, {476, 271}, {320, 240}, {177, 211}, {0, 0}, {508, 217}, {363, 191}}}},
      {1, 800, 600, 44444, -1000, 1, 0x316279DFB967295Cull, 17245,
        {{{0, 0}, {176, 202}, {76, 429}, {499, 74}, {400, 300}, {300, 523}, {718, 172}, {618, 394}, {0, 0}},
         {{0, 0}, {106, 139}, {22, 328}, {377, 32}, {294, 220}, {211, 408}, {561, 114}, {478, 301}, {396, 486}},
         {{0, 0}, {13, 124}, {22, 328}, {377, 32}, {294, 220}, {211, 408}, {561, 114}, {478, 301}, {396, 486}},
         {{0, 0}, {724, 433}, {22, 328}, {763, 199}, {673, 400}, {211, 408}, {713, 180}, {627, 371}, {542, 562}},
         {{0, 0}, {724, 433}, {22, 328}, {763, 199}, {673, 400}, {211, 408}, {713, 180}, {169, 556}, {542, 562}},
         {{0, 0}, {724, 433}, {746, 16}, {763, 199}, {673, 400}, {693, 5}, {713, 180}, {169, 556}, {542, 562}}}}
  };
  // The clock is global and each case overwrites it, so its value is kept to be put back after the
  // loop.
  const int32_t keep_t = eng_time_ms;
  for (const frame_case& c : cases) {
    if (c.fresh) {
      // Loading again, even the same file, puts the remembered place of each point back to 0, 0.
      ASSERT_TRUE(gridconnect_load("grid.3d"));
    }
    // Made anew in each pass, so the screen size is set before the render and restored when the
    // pass ends.
    SmallScreen sc(c.w, c.h);
    gridconnect_params p{c.type, 30, 20, 10, 100, 150, 200, c.distance};
    eng_time_ms = c.t;
    sc.send(gridconnect_proc, SRC_MSG_RENDER, &p);
    // Stops the test before the loops below would read points that the layers do not hold.
    ASSERT_EQ(gridconnect_layer_points(), 9);
    for (int k = 0; k < 6; ++k)
      for (int j = 0; j < 9; ++j) {
        // The comparison is exact, so projected places must be whole pixel numbers held as floats.
        EXPECT_EQ(gridconnect_layer(k)[j].x, static_cast<float>(c.layers[k][j][0])) << "t " << c.t << " layer " << k << " point " << j;
        EXPECT_EQ(gridconnect_layer(k)[j].y, static_cast<float>(c.layers[k][j][1])) << "t " << c.t << " layer " << k << " point " << j;
      }
    int32_t lit = 0;
    // SmallScreen::lit() would not do here, as the background itself is not 0 and every pixel
    // would count. The whole value is compared, so background pixels must also have a top byte of
    // 0.
    for (int32_t i = 0; i < c.w * c.h; ++i) lit += sc.frame[size_t(i)] != 0x000A141Eu;
    EXPECT_EQ(lit, c.lit) << "t " << c.t;
    // The hash covers the visible pixels without the spare row. It tells only that a frame
    // differs, while the count above hints at whether too much or too little was drawn.
    EXPECT_EQ(testsup::pixels_fnv(sc.frame.data(), size_t(c.w) * c.h), c.hash) << "t " << c.t;
  }
  eng_time_ms = keep_t;
  // The loaded mesh outlives the test, so a load that fails on purpose drops the small grid.
  EXPECT_FALSE(gridconnect_load("none.3d"));
}

TEST(GridconnectRun, MovingBoxAt1280) {
  testsup::SourceRun run;
  testsup::source_run_options o;
  o.width = 1280, o.height = 720;
  ASSERT_TRUE(run.start("gridconnect", 0, o));
  ASSERT_EQ(run.frames(1), 1);
  // Neither 9 nor 1024, the counts of the meshes made above, so the run has loaded a model of its
  // own.
  EXPECT_EQ(gridconnect_layer_points(), 121);
  // Copied, because later frames may reuse the memory that picture() points to, and the comparison
  // would then see one picture twice.
  const std::vector<uint32_t> first(run.picture(), run.picture() + run.pixels());
  int64_t lit = 0;
  // The background is black by default, so any colour left after masking off the top byte was
  // drawn by the source.
  for (uint32_t px : first) lit += (px & 0xFFFFFF) != 0;
  EXPECT_GT(lit, 1000);
  EXPECT_EQ(run.frames(59), 59);
  const std::vector<uint32_t> last(run.picture(), run.picture() + run.pixels());
  EXPECT_NE(first, last);
  // A changed setting can show only in a frame rendered after it, so each line is followed by one
  // frame before the picture is read.
  run.line("type,1");
  run.frames(1);
  const std::vector<uint32_t> ring(run.picture(), run.picture() + run.pixels());
  run.line("type,0");
  run.frames(1);
  EXPECT_NE(ring, std::vector<uint32_t>(run.picture(), run.picture() + run.pixels()));
}
}  // namespace
