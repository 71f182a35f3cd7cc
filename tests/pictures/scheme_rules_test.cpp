// The tile scheme's tick and drawing rules at 64 x 48, against values worked out apart from the
// code (tests/worked_values.py, scheme_*): the roll's speed and wrap, the crop and wandering
// windows with the pixels they scale to the frame, and the tiles' size, phase and place.
#include <vector>

#include "tests/pictures/pic_fixture.h"

namespace scheme_rules {
using pictest::Pictures;
using pictest::Row;

struct scheme_params {
  int32_t scheme, start_ms, off_x, off_y, type;
  int32_t v[9];
  int32_t win_x, win_y, win_w, win_h;
  uint8_t keep_bg;
};

constexpr int SW = 64, SH = 48;
constexpr uint32_t kRgb = 0x00FFFFFFu;
// Pixel (x, y) of a w-wide test picture, opaque.
uint32_t pic_px(int x, int y, int w) {
  return static_cast<uint32_t>((int64_t{y} * w + x + 7) * 2654435761u) & kRgb;
}

// Pictures 0: 64 x 40 (lower than the frame), 1: 100 x 60, 2: 200 x 150.
class SchemeRules : public Pictures {
 protected:
  image pics[3]{};
  void SetUp() override {
    Pictures::SetUp();
    const int sizes[3][2] = {{64, 40}, {100, 60}, {200, 150}};
    const char* names[3] = {"short", "wide", "big"};
    for (int k = 0; k < 3; ++k) {
      img_alloc32(&pics[k], sizes[k][0], sizes[k][1]);
      auto* px = reinterpret_cast<uint32_t*>(pics[k].pixels);
      for (int y = 0; y < sizes[k][1]; ++y)
        for (int x = 0; x < sizes[k][0]; ++x) px[y * sizes[k][0] + x] = pic_px(x, y, sizes[k][0]) | 0xFF000000u;
      imgcache_add(&pics[k], names[k], "test");
    }
  }
  void TearDown() override {
    Pictures::TearDown();
    for (image& img : pics) img_free(&img);
  }
  Row row() {
    Row z(zqscheme_proc, "zq-schm", &frame);
    z.send(SRC_MSG_POOL_READY);
    z.reset();
    return z;
  }
};

// Type 0: off_x becomes s mod H (0..H - 1), s = v4/2 (1 + sin of t in v6) + v5/2 (1 + sin of t in
// v7) + (t - start) x v1 / v2 (the product wrapping at 32 bits, the quotient truncated) +
// off_x - v3; the picture is drawn at -off_x and again below it at H - off_x.
TEST_F(SchemeRules, RollSpeedAndWrap) {
  struct roll_case {
    int32_t v[7];
    int32_t start, t, off_x, want;
  };
  const roll_case cases[] = {
      {{10, 10, 0, 640, 640, 1000, 2000}, 1000, 1437, 5, 11},
      {{0, 10, 1, 0, 0, 1000, 2000}, 1000, 1437, 5, 4},       // one row per tick downward
      {{0, 10, 1, 0, 0, 1000, 2000}, 1000, 1437, 0, 39},      // and round
      {{50000, 3, 7, 100, 30, 900, 1300}, 0, 100000, 11, 35},  // 5e9 wraps
      {{7, 4, 0, 0, 0, 1000, 2000}, 5000, 3999, 3, 12},        // -7007 / 4 is -1751
      {{3, 1, 2, 50, 8, 333, 777}, 200, 12345, 0, 30},
  };
  for (const roll_case& c : cases) {
    Row z = row();
    auto& p = z.as<scheme_params>();
    p.scheme = 0;
    p.type = 0;
    p.start_ms = c.start;
    p.off_x = c.off_x;
    for (int k = 0; k < 7; ++k) p.v[k] = c.v[k];
    eng_time_ms = c.t;
    z.send(SRC_MSG_TICK, nullptr, nullptr, 20);
    ASSERT_EQ(p.off_x, c.want) << c.t;
    std::fill(frame.begin(), frame.end(), 0x00123456u);
    z.render();
    const int H = 40;
    for (int y = 0; y < SH; ++y)
      for (int x = 0; x < SW; ++x) {
        const uint32_t want = y < H - c.want       ? pic_px(x, y + c.want, SW)
                              : y < 2 * H - c.want ? pic_px(x, y - (H - c.want), SW)
                                                   : 0x00123456u;
        ASSERT_EQ(frame[size_t(y) * SW + x] & kRgb, want) << c.t << " at " << x << "," << y;
      }
  }
}

// Types 3, 4 and 5 on the 100 x 60 picture: the crop's place and size after a tick, and the
// frame pixels (0, 0), (1, 0), (0, 1), (37, 29) and (63, 47) of the window scaled to the frame.
// Type 3 draws from row 0 whatever off_y, type 4 from column 0 whatever off_x.
// Type 1 on the 200 x 150 picture: the wandering window's corner and size.
TEST_F(SchemeRules, CropAndWanderingWindows) {
  struct window_case {
    int32_t pic, type, v[9], t;
    int32_t x, y, w, h;  // off_x, off_y (win_x, win_y for type 1), win_w, win_h
    uint32_t px[5];
  };
  const window_case cases[] = {
      {1, 3, {0, 1000, 0, 1000}, 1100, 39, 6, 22, 48,
       {0xFFF6DCCD, 0xFFB7B1B4, 0xFFA66CEE, 0xFF3A5F2B, 0xFF414F87}},
      {1, 3, {0, 700, 0, 1000}, 5432, 0, 6, 100, 48,
       {0xFF8352D6, 0xFFD5885F, 0xFF33D2F6, 0xFF89A14B, 0xFF73483C}},
      {1, 4, {0, 1000, 0, 1000}, 1100, 18, 23, 64, 14,
       {0xFFECA512, 0xFF3026B8, 0xFFD6871B, 0xFF394D6E, 0xFF2C39B8}},
      {1, 4, {0, 1000, 0, 3000}, 2500, 18, 2, 64, 56,
       {0xFFDA651E, 0xFF1DD6C4, 0xFF7ADE46, 0xFFC6638D, 0xFF87B18D}},
      {1, 5, {0, 1000, 0, 3000}, 1100, 39, 26, 22, 8,
       {0xFF62CA75, 0xFF73A05C, 0xFF58BB79, 0xFF9F814D, 0xFF996CAB}},
      {1, 5, {0, 777, 0, 2000}, 1999, 13, 14, 74, 32,
       {0xFFB600CB, 0xFFD38872, 0xFF8056E0, 0xFF9F5166, 0xFF537FB3}},
      {2, 1, {0, 0, 0, 20, 30, 1000, 2000, 1000, 2000}, 1250, 64, 50, 88, 62,
       {0xFF635126, 0xFFABA0BD, 0xFF8F677F, 0xFF969461, 0xFF5B6482}},
      {2, 1, {0, 0, 0, 24, 6, 700, 1100, 1300, 900}, 4321, 54, 40, 88, 64,
       {0xFFD1D96C, 0xFF1A7854, 0xFF43EFC9, 0xFFA1729D, 0xFF775458}},
      // v5 300 grows the window's height by (300 x 48 / 900) / 2 = 8 on its wave.
      {2, 1, {0, 0, 0, 24, 300, 700, 1100, 1300, 900}, 4321, 13, 38, 171, 69,
       {0xFF413783, 0xFFD176B3, 0xFFB85086, 0xFF8098B0, 0xFF727E98}},
  };
  const int at[5][2] = {{0, 0}, {1, 0}, {0, 1}, {37, 29}, {63, 47}};
  for (const window_case& c : cases) {
    Row z = row();
    auto& p = z.as<scheme_params>();
    p.scheme = c.pic;
    p.type = c.type;
    for (int k = 0; k < 9; ++k) p.v[k] = c.v[k];
    eng_time_ms = c.t;
    z.send(SRC_MSG_TICK, nullptr, nullptr, 20);
    const std::string what = "type " + std::to_string(c.type) + " at " + std::to_string(c.t);
    EXPECT_EQ(c.type == 1 ? p.win_x : p.off_x, c.x) << what;
    EXPECT_EQ(c.type == 1 ? p.win_y : p.off_y, c.y) << what;
    EXPECT_EQ(p.win_w, c.w) << what;
    EXPECT_EQ(p.win_h, c.h) << what;
    z.render();
    for (int k = 0; k < 5; ++k)
      EXPECT_EQ(frame[size_t(at[k][1]) * SW + at[k][0]], c.px[k]) << what << " pixel " << k;
  }
}

// Type 6 on the 100 x 60 picture: per tile (row by row) its corner, size and the value of its
// first pixel (the source cell's corner, weight 255 / 256). Size factor k = v1/2 (1 + sin phi),
// phi = ((t mod v6) + p) 2 pi / v6 + p with p = column x row x v7; a tile is (cell x k >> 8) + 1
// pixels, centred on its cell of the screen. Nothing else of the frame is written.
TEST_F(SchemeRules, TileSizePhaseAndPlace) {
  struct tile {
    int32_t x, y, w, h;
    uint32_t first;
  };
  struct tiles_case {
    int32_t v1, columns, rows, v6, v7, t;
    std::vector<tile> tiles;
  };
  const tiles_case cases[] = {
      {200, 3, 2, 1000, 77, 1234,
       {{2, 3, 17, 19, 0xFF8352D6}, {23, 3, 17, 19, 0xFFAA02A7}, {44, 3, 17, 19, 0xFFD0B278},
        {2, 27, 17, 19, 0xFF9D650E}, {29, 33, 5, 6, 0xFFC414DF}, {50, 34, 4, 4, 0xFFEAC4B0}}},
      {180, 2, 2, 700, 1000, 4321,
       {{5, 4, 22, 16, 0xFF8352D6}, {37, 4, 22, 16, 0xFF591768}, {5, 28, 22, 16, 0xFF9D650E},
        {48, 36, 1, 1, 0xFF7329A0}}},
      {0, 3, 2, 1000, 0, 10,
       {{10, 12, 1, 1, 0xFF8352D6}, {31, 12, 1, 1, 0xFFAA02A7}, {52, 12, 1, 1, 0xFFD0B278},
        {10, 36, 1, 1, 0xFF9D650E}, {31, 36, 1, 1, 0xFFC414DF}, {52, 36, 1, 1, 0xFFEAC4B0}}},
  };
  constexpr uint32_t kOld = 0x00123456u;
  for (const tiles_case& c : cases) {
    Row z = row();
    auto& p = z.as<scheme_params>();
    p.scheme = 1;
    p.type = 6;
    p.v[0] = c.v1;
    p.v[1] = c.columns;
    p.v[2] = c.rows;
    p.v[5] = c.v6;
    p.v[6] = c.v7;
    eng_time_ms = c.t;
    std::fill(frame.begin(), frame.end(), kOld);
    z.render();
    auto px = [&](int x, int y) { return frame[size_t(y) * SW + x]; };
    int area = 0;
    for (const tile& t : c.tiles) {
      area += t.w * t.h;
      EXPECT_EQ(px(t.x, t.y) & kRgb, t.first & kRgb) << c.t << " tile at " << t.x << "," << t.y;
      // Written inside, the old frame on the ring around it.
      for (int y = t.y - 1; y <= t.y + t.h; ++y)
        for (int x = t.x - 1; x <= t.x + t.w; ++x) {
          const bool inside = x >= t.x && x < t.x + t.w && y >= t.y && y < t.y + t.h;
          EXPECT_EQ(px(x, y) != kOld, inside) << c.t << " tile at " << t.x << "," << t.y << ": " << x << "," << y;
        }
    }
    int written = 0;
    for (int i = 0; i < SW * SH; ++i) written += frame[size_t(i)] != kOld;
    EXPECT_EQ(written, area) << c.t;
  }
}
}  // namespace scheme_rules
