// copper: bars across uniform rows, their thickness and peak, the 32-colour cap, trails under
// levels, erase between the passes, its lines and periods a line sets to 0, and swinging bars
// against worked values (tests/worked_values_sources.py).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gfx/lines.h"
#include "sources/pictures/copper_kernels.h"
#include "tests/line_cases.h"
#include "tests/pictures/pic_fixture.h"

namespace {
using pictest::Pictures;
using pictest::Row;

class Copper : public Pictures {
 protected:
  void TearDown() override {
    copper_release();
    Pictures::TearDown();
  }
  // The colour the copper formula gives bar i's channel at time t.
  static int channel(int base, int amp, int period, int64_t d) {
    const double w = std::sin(6.283185306 * static_cast<double>(static_cast<float>((eng_time_ms + d) % period)) / period);
    const int v = static_cast<int>(base + (amp / 2) + (amp / 2) * w);
    return v < 0 ? 0 : v > 255 ? 255 : v;
  }
  bool row_uniform(int y) const {
    for (int x = 1; x < screen_width; ++x)
      if (frame[size_t(y) * screen_width + x] != frame[size_t(y) * screen_width]) return false;
    return true;
  }
};

TEST_F(Copper, ResetDrawsUniformRowsOfBarsThickAsTheWaveAtPeak127) {
  screen(64, 48);
  Row c(copper_proc, "copper", &frame);
  c.reset();
  // t = 2500: the thickness wave is at its top (32 + 8 = 40, half 20); bar 0 sits in the middle.
  eng_time_ms = 2500;
  c.load("bar_cnt,1");
  std::fill(frame.begin(), frame.end(), 0x00123456u);
  c.render();
  int lit = 0, first = -1;
  for (int y = 0; y < 48; ++y) {
    ASSERT_TRUE(row_uniform(y)) << y;
    if (frame[size_t(y) * 64] != 0) {
      ++lit;
      if (first < 0) first = y;
    }
  }
  // Erase cleared the rectangle; the first line of a bar is at level 0.
  EXPECT_EQ(lit, 39);
  EXPECT_EQ(first, 5);
  const uint32_t peak = uint32_t(channel(128, 32, 5000, 0)) << 16 | uint32_t(channel(128, 32, 6000, 0)) << 8 |
                        uint32_t(channel(128, 32, 7000, 0));
  EXPECT_EQ(frame[size_t(24) * 64] & 0xFFFFFFu, peak);
  for (int ch = 0; ch < 3; ++ch) {
    const int v = (peak >> (8 * ch)) & 255;
    EXPECT_GE(v, 128);
    EXPECT_LE(v, 160);
  }
  // At the bottom of the thickness wave the bar is 24 lines: 23 lit.
  eng_time_ms = 7500;
  c.render();
  lit = 0;
  for (int y = 0; y < 48; ++y) lit += frame[size_t(y) * 64] != 0;
  EXPECT_EQ(lit, 23);
  // Five bars after reset, still uniform rows.
  c.reset();
  c.render();
  int lit5 = 0;
  for (int y = 0; y < 48; ++y) {
    ASSERT_TRUE(row_uniform(y)) << y;
    lit5 += frame[size_t(y) * 64] != 0;
  }
  EXPECT_GT(lit5, 23);
}

// The bar line against the general blended line it stands in for, on odd frame sizes, with ends
// beyond every edge and levels beyond 0..127.
TEST_F(Copper, BarLinesMatchTheBlendedLine) {
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (const auto& size : {std::pair{64, 48}, std::pair{37, 5}, std::pair{1, 9}, std::pair{131, 67}}) {
    screen(size.first, size.second);
    std::vector<uint32_t> a(size_t(size.first) * size.second), b;
    for (uint32_t& v : a) v = next();
    b = a;
    for (int k = 0; k < 300; ++k) {
      const bool vertical = next() & 1;
      const int32_t at = int32_t(next() % 160) - 20, p = int32_t(next() % 200) - 40, q = int32_t(next() % 200) - 40;
      const uint8_t colour[3] = {uint8_t(next()), uint8_t(next()), uint8_t(next())};
      const int32_t level = int32_t(next() % 140) - 6;
      copper_line(a.data(), vertical, at, p, q, colour, level);
      if (vertical) gfx_line_blend(b.data(), at, p, at, q, colour, level);
      else gfx_line_blend(b.data(), p, at, q, at, colour, level);
      ASSERT_EQ(a, b) << size.first << "x" << size.second << " " << k;
    }
  }
}

// Whole passes of lines against the same lines drawn one by one, rows and columns, on random
// frames; pieces may overlap and reach past the frame, and the rows may go in two bands.
// A colour table off its rule (one cell changed) takes the table's path: it must match too.
TEST_F(Copper, LinePassesMatchTheirLinesOneByOne) {
  uint32_t seed = 777;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  const uint8_t colours[4][3] = {{255, 0, 9}, {17, 200, 33}, {128, 128, 128}, {1, 2, 254}};
  struct table_off {
    bool on;
    table_off(bool o) : on(o) {
      if (on) coltab[5 * 256 + 7] ^= 1;
    }
    ~table_off() {
      if (on) coltab[5 * 256 + 7] ^= 1;
    }
  };
  const std::pair<int, int> sizes[] = {{1280, 720}, {67, 41}, {1, 9}, {37, 5}, {9, 1}};
  for (int pass = 0; pass < 2 * 5; ++pass) {
    const bool off = pass >= 5;
    const auto size = sizes[pass % 5];
    if (off && size.first == 1280) continue;
    const table_off changed(off);
    screen(size.first, size.second);
    const int32_t w = size.first, h = size.second;
    for (const bool vertical : {false, true}) {
      const int32_t across = vertical ? w : h, along = vertical ? h : w;
      std::vector<copper_piece> pieces;
      for (int k = 0; k < 40; ++k) {
        const int32_t a = int32_t(next() % uint32_t(along + 8)) - 4, n = int32_t(next() % uint32_t(along / 3 + 3));
        pieces.push_back({a, a + n, int32_t(next() % 33)});
      }
      const int lines = w == 1280 ? 120 : 60;
      std::vector<int32_t> at, level;
      std::vector<const uint8_t*> colour;
      for (int k = 0; k < lines; ++k) {
        at.push_back(int32_t(next() % uint32_t(across)));
        level.push_back(int32_t(next() % 128));
        colour.push_back(colours[next() % 4]);
      }
      const copper_lines l{vertical, pieces.data(), int32_t(pieces.size()), at.data(), level.data(), colour.data(),
                           lines};
      std::vector<uint32_t> a(size_t(w) * h);
      for (uint32_t& v : a) v = next();
      auto b = a, c = a;
      copper_lines_draw_ref(a.data(), l);
      copper_lines_draw(b.data(), l, 0, h);
      ASSERT_EQ(a, b) << w << "x" << h << " " << vertical;
      const int32_t mid = h / 3;
      copper_lines_draw(c.data(), l, mid, h);
      copper_lines_draw(c.data(), l, 0, mid);
      ASSERT_EQ(a, c) << w << "x" << h << " " << vertical << " in bands";
    }
  }
}

// The rendered frame, and the kept one, against the plain render: every step over the whole
// frame, line by line. Rectangles that move, erase or not, shades longer than the lines, kept
// and faded backgrounds, odd frames whose last pixel the fade leaves, the time distortion.
TEST_F(Copper, FramesMatchThePlainRender) {
  struct frame_case {
    int w, h, t;
    const char* lines;
  };
  const frame_case cases[] = {
      {1280, 720, 2000, "bar_cnt,32;bar_size,128;shade,1;shade_size,256;dir_v,1;keep_bg,1;levels,128"},
      {1280, 720, 3100,
       "bar_cnt,32;bar_size,128;shade,1;shade_size,256;dir_v,1;keep_bg,1;levels,128;x,100;ax,90;y,50;ay,40;w,900;"
       "aw,200;h,500;ah,100"},
      {1280, 720, 700, "bar_cnt,12;bar_size,40;shade,1;shade_size,100;dir_v,1;erase,0;levels,200;mul1,157"},
      {67, 41, 1300, "bar_cnt,9;bar_size,30;shade,1;shade_size,64;dir_v,1;keep_bg,1;levels,77;x,5;y,3;w,40;h,30;ax,7"},
      {67, 41, 4100, "bar_cnt,9;bar_size,30;shade,1;shade_size,256;dir_v,1;erase,0;clear_bg,1;mul1,900"},
      {63, 37, 2500, "bar_cnt,5;dir_v,1;keep_bg,1;clear_bg,1;x,60;w,10;y,36;h,5"},
      {63, 37, 900, "bar_cnt,7;dir_h,0;dir_v,1;levels,128;x,9;w,20;keep_bg,1"},
      {63, 37, 900, "bar_cnt,7;levels,128;x,9;y,4;w,20;h,11;keep_bg,1;shade,1;shade_size,40"},
      {37, 5, 1500, "bar_cnt,20;bar_size,300;amp2,20;dir_v,1;x,3;w,30;levels,3;shade,1;shade_size,33"},
      {1, 9, 600, "bar_cnt,3;bar_size,6;dir_v,1;shade,1;shade_size,32;levels,128;keep_bg,1"},
      {9, 1, 600, "bar_cnt,3;bar_size,6;dir_v,1;shade,1;shade_size,32;levels,128;erase,0"},
      {64, 48, 3300, "bar_cnt,32;bar_size,20;dir_v,1;time_ds,1;keep_bg,1;levels,250;alfa_amp,100;alfa_time,300"},
  };
  uint32_t seed = 4242;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (const frame_case& fc : cases) {
    screen(fc.w, fc.h);
    Row c(copper_proc, "copper", &frame);
    c.row = 1;
    c.reset();
    std::string all = fc.lines;
    for (size_t at = 0; at != std::string::npos;) {
      const size_t end = all.find(';', at);
      c.load(all.substr(at, end == std::string::npos ? end : end - at));
      at = end == std::string::npos ? end : end + 1;
    }
    eng_time_ms = fc.t;
    for (uint32_t& v : frame) v = next();
    for (uint32_t& v : work[1]) v = next();
    work[2] = work[1];
    auto ref = frame;
    c.render();
    // The plain render as row 2: a time distortion ring of its own, started the same way.
    uint32_t* f = ref.data();
    source_ctx ctx{};
    ctx.row = 2;
    ctx.params = c.params.data();
    ctx.frame = &f;
    copper_render_ref(&ctx);
    ASSERT_EQ(frame, ref) << fc.w << "x" << fc.h << " " << fc.lines;
    ASSERT_EQ(work[1], work[2]) << fc.w << "x" << fc.h << " " << fc.lines;
  }
}

TEST_F(Copper, SavesFortyTwoLinesAndKeepsTheLowByteOfFlags) {
  Row c(copper_proc, "copper", &frame);
  c.reset();
  auto lines = c.save();
  ASSERT_EQ(lines.size(), 42u);
  EXPECT_EQ(lines.front(), "bar_cnt,5");
  EXPECT_EQ(lines[10], "dir_h,1");
  EXPECT_EQ(lines[24], "w,64");
  EXPECT_EQ(lines.back(), "col_bm,500");
  const testsup::line_saved cases[] = {{"dir_h,300", 10, "dir_h,44"},   {"shade,256", 12, "shade,0"},  {"keep_bg,7", 14, "keep_bg,1"},
               {"levels,999", 9, "levels,255"}, {"w,5000", 24, "w,64"},        {"h,-3", 27, "h,0"},
               {"bar_cnt,40", 0, "bar_cnt,40"}, {"x,30000", 18, "x,20000"},    {"nothing,5", 0, "bar_cnt,40"}};
  testsup::expect_lines_saved(cases, [&](const char* l) { c.load(l); }, [&] { return c.save(); });
}

TEST_F(Copper, FortyBarsDrawTheThirtyTwoThereAreColoursFor) {
  Row c(copper_proc, "copper", &frame);
  c.reset();
  eng_time_ms = 1234;
  // Bars spread over the frame, one colour each.
  for (const char* l : {"mul1,157", "col_rm,211", "bar_size,6", "amp2,1"}) c.load(l);
  auto picture_of = [&](const char* count) {
    c.load(count);
    std::fill(frame.begin(), frame.end(), 0u);
    c.render();
    return frame;
  };
  const auto forty = picture_of("bar_cnt,40");
  EXPECT_EQ(picture_of("bar_cnt,32"), forty);
  EXPECT_NE(picture_of("bar_cnt,31"), forty);
  EXPECT_EQ(picture_of("bar_cnt,20000"), forty);
}

TEST_F(Copper, KeptBackgroundDarkensToThreeQuartersAFrame) {
  Row c(copper_proc, "copper", &frame);
  c.reset();
  for (const char* l : {"keep_bg,1", "erase,0", "levels,192"}) c.load(l);
  eng_time_ms = 900;
  c.render();
  const std::vector<uint32_t> before(frame.begin(), frame.begin() + 64 * 48);
  // No bars now: what is left is the last frame, faded.
  c.load("bar_cnt,0");
  std::fill(frame.begin(), frame.end(), 0xFFFFFFFFu);
  c.render();
  int lit = 0;
  for (int i = 0; i < 64 * 48; ++i) {
    const uint32_t b = before[size_t(i)];
    const uint32_t want = ((b & 255) * 192 >> 8) | ((((b >> 8) & 255) * 192 >> 8) << 8) |
                          ((((b >> 16) & 255) * 192 >> 8) << 16);
    ASSERT_EQ(frame[size_t(i)] & 0xFFFFFFu, want) << i;
    lit += want != 0;
  }
  EXPECT_GT(lit, 0);
  // The work frame holds what was shown.
  EXPECT_EQ(std::vector<uint32_t>(work[0].begin(), work[0].begin() + 64 * 48),
            std::vector<uint32_t>(frame.begin(), frame.begin() + 64 * 48));
}

// Levels below 255 multiply every channel by levels / 256; 255 leaves the frame as it was.
TEST_F(Copper, LevelsDarkenBelow255Only) {
  Row c(copper_proc, "copper", &frame);
  c.reset();
  const struct {
    int32_t levels;
    uint32_t pixel;  // from 0xC86432: 200, 100, 50
  } cases[] = {{255, 0xC86432u}, {254, 0xC66331u}, {128, 0x643219u}, {1, 0x000000u}, {0, 0x000000u}};
  for (const auto& k : cases) {
    for (const std::string& l : {std::string("bar_cnt,0"), std::string("keep_bg,0"), std::string("clear_bg,0"), std::string("erase,0"),
                                 "levels," + std::to_string(k.levels)})
      c.load(l.c_str());
    std::fill(frame.begin(), frame.end(), 0x00C86432u);
    c.render();
    EXPECT_EQ(frame[size_t(24) * screen_width + 32] & 0xFFFFFFu, k.pixel) << "levels " << k.levels;
  }
}

TEST_F(Copper, BothDirectionsWithEraseLeaveOnlyTheVerticalBarsInTheRectangle) {
  Row c(copper_proc, "copper", &frame);
  c.reset();
  for (const char* l : {"x,8", "y,6", "w,40", "h,30", "dir_v,1", "bar_size,8", "amp2,2"}) c.load(l);
  eng_time_ms = 3300;
  std::fill(frame.begin(), frame.end(), 0x00404040u);
  c.render();
  const auto both = frame;
  c.load("dir_h,0");
  std::fill(frame.begin(), frame.end(), 0x00404040u);
  c.render();
  EXPECT_EQ(frame, both);
  // Inside the rectangle every column is one colour; outside it the frame is untouched.
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      const uint32_t v = frame[size_t(y) * 64 + x];
      if (x >= 8 && x < 48 && y >= 6 && y < 36) ASSERT_EQ(v, frame[size_t(6) * 64 + x]) << x << "," << y;
      else ASSERT_EQ(v, 0x00404040u) << x << "," << y;
    }
}

TEST_F(Copper, ZeroPeriodsShadesAndFarRectanglesDoNotFault) {
  Row c(copper_proc, "copper", &frame);
  c.reset();
  for (const char* l : {"sx,0", "sy,0", "sw,0", "sh,0", "time1,0", "time2,0", "alfa_time,0", "col_rs,0", "col_gs,0",
                        "col_bs,0", "shade,1", "shade_size,5", "dir_v,1", "bar_cnt,20000", "bar_size,20000",
                        "amp2,20000", "x,20000", "ax,20000", "ay,20000", "aw,20000", "ah,20000"})
    c.load(l);
  for (int t : {0, 777, 123456}) {
    eng_time_ms = t;
    c.render();
  }
  // x past the frame draws from its last column with width 1 at most.
  c.reset();
  for (const char* l : {"x,2000", "ax,0", "bar_cnt,0"}) c.load(l);
  std::fill(frame.begin(), frame.end(), 0x00FFFFFFu);
  c.render();
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(frame[size_t(y) * 64 + x], x == 63 ? 0u : 0x00FFFFFFu) << x << "," << y;
  // With shading the bar ends fade in 32 steps of shade_size / 32 pixels.
  c.reset();
  for (const char* l : {"shade,1", "shade_size,32", "bar_cnt,1"}) c.load(l);
  eng_time_ms = 2500;
  c.render();
  const uint32_t* peak = &frame[size_t(24) * 64];
  // One pixel a step: 0 at the ends, rising from the second pixel, level in the middle.
  EXPECT_EQ(peak[0], 0u);
  EXPECT_NE(peak[1], 0u);
  EXPECT_LT(peak[1] & 255, peak[16] & 255);
  EXPECT_LT(peak[16] & 255, peak[31] & 255);
  EXPECT_EQ(peak[31], peak[32]);
  EXPECT_EQ(peak[63], 0u);
}
}  // namespace

namespace {
// One horizontal pass on a 32 x 40 black frame, worked out in tests/worked_values_sources.py
// (copper_column): the rectangle from x, y, w, h and their waves; the half thickness hs =
// (bar_size + amp2 x wave(time2)) >> 1 = 7; the peak A = alfa + alfa_amp / 2 (1 + wave(alfa_time));
// bar i's colour on its three waves, i x col_m ms behind; its centre c = Y + H / 2 + (H / 2 - hs)
// x wave(time1, i x mul1), lines c - hs + j rising to A and c + j falling from it, each blended
// over the row at its level. Every row is uniform across the rectangle; column 3 is held.
TEST_F(Copper, BarsSwingByTheirPhaseAndBlendOverEachOther) {
  struct bars_case {
    int32_t t;
    std::vector<std::string> lines;
    uint32_t column[40];
  };
  const std::vector<std::string> common = {
      "x,0",         "ax,0",       "sx,5000",      "sy,5000",     "w,32",        "aw,0",
      "sw,5000",     "bar_size,12", "amp2,4",      "time2,10000", "alfa,100",    "alfa_amp,40",
      "alfa_time,2000", "time1,5000", "col_r,200", "col_ra,40",   "col_rs,5000", "col_rm,500",
      "col_g,20",    "col_ga,60",  "col_gs,6000",  "col_gm,900",  "col_b,90",    "col_ba,30",
      "col_bs,7000", "col_bm,100", "keep_bg,0",    "clear_bg,0",  "erase,1",     "dir_h,1",
      "dir_v,0",     "shade,0",    "levels,255"};
  const bars_case cases[] = {
      // The whole frame; A 120; bars 0 and 1 centred on rows 32 and 23 overlap on rows 25 .. 31.
      {1000,
       {"y,0", "ay,0", "h,40", "ah,0", "sh,5000", "bar_cnt,2", "mul1,1300"},
       {0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000,
        0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000,
        0x000000, 0x1E070F, 0x3D0E1E, 0x5C152E, 0x7B1C3D, 0x9A234C, 0xB92A5C, 0xDA326C,
        0xBB2A5D, 0x9C234D, 0x8B2044, 0x832041, 0x832340, 0x8D2945, 0x9F324D, 0xBF3C5D,
        0xE1466D, 0xC13C5E, 0xA1324E, 0x81283F, 0x611E2F, 0x41141F, 0x210A10, 0x000000}},
      // A moving rectangle Y 2, H 27; A 107; three bars centred on rows 10, 9 and 12.
      {3210,
       {"y,4", "ay,3", "sy,900", "h,30", "ah,6", "sh,1100", "bar_cnt,3", "mul1,700"},
       {0x000000, 0x000000, 0x000000, 0x19080C, 0x441322, 0x691E36, 0x942C4B, 0xB3375A,
        0xC83F64, 0xD5456B, 0xD8466B, 0xD6476A, 0xD9496A, 0xCA4263, 0xB33958, 0x902E47,
        0x611F30, 0x37131B, 0x1C090D, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000,
        0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000,
        0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000}},
  };
  screen(32, 40);
  Row c(copper_proc, "copper", &frame);
  c.reset();
  for (const bars_case& k : cases) {
    for (const std::string& l : common) c.load(l);
    for (const std::string& l : k.lines) c.load(l);
    eng_time_ms = k.t;
    std::fill(frame.begin(), frame.end(), 0u);
    c.render();
    for (int y = 0; y < 40; ++y) {
      EXPECT_EQ(frame[size_t(y) * 32 + 3], k.column[y]) << "row " << y << " t " << k.t;
      EXPECT_TRUE(row_uniform(y)) << "row " << y << " t " << k.t;
    }
  }
}
}  // namespace
