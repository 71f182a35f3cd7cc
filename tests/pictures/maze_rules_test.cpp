// picmaze's rules at 64 x 48, against values worked out apart from the code
// (tests/worked_values.py, maze_*): a slide's tick (steps, run ends, the new direction and the
// edge rules), the cross-fade's two blits, the strips' place with mid and skew, the line
// sampler's colours in line mode and the rings between close slides.
#include <vector>

#include "core/rng.h"
#include "gfx/rings.h"
#include "sources/pictures/picmaze.h"
#include "tests/pictures/pic_fixture.h"

namespace maze_rules {
using pictest::Pictures;
using pictest::Row;

using maze_slide = picmaze_slide;
using maze_params = picmaze_params;

constexpr int W = 64, H = 48;
// Pictures 0 and 1: 64 x 48; 2 and 3: 100 x 60; 4: 40 x 30; pixel (x, y) of picture k, opaque.
constexpr int kSizes[5][2] = {{64, 48}, {64, 48}, {100, 60}, {100, 60}, {40, 30}};
uint32_t maze_px(int k, int x, int y) {
  return static_cast<uint32_t>((int64_t{y} * kSizes[k][0] + x + 1 + 1000 * k) * 2654435761u) & 0xFFFFFFu;
}

class MazeRules : public Pictures {
 protected:
  image pics[5]{};
  void SetUp() override {
    Pictures::SetUp();
    const char* names[5] = {"a", "b", "c", "d", "e"};
    for (int k = 0; k < 5; ++k) {
      img_alloc32(&pics[k], kSizes[k][0], kSizes[k][1]);
      auto* px = reinterpret_cast<uint32_t*>(pics[k].pixels);
      for (int y = 0; y < kSizes[k][1]; ++y)
        for (int x = 0; x < kSizes[k][0]; ++x) px[y * kSizes[k][0] + x] = maze_px(k, x, y) | 0xFF000000u;
      imgcache_add(&pics[k], names[k], "test");
    }
  }
  void TearDown() override {
    Pictures::TearDown();
    for (image& img : pics) img_free(&img);
  }
  Row row() {
    Row m(picmaze_proc, "picmaze", &frame);
    m.send(SRC_MSG_POOL_READY);
    m.reset();
    return m;
  }
  uint32_t at(int x, int y) const { return frame[size_t(y) * W + x]; }
};

// One tick of slide 0 (the other 255 mid-run, drawing nothing), with v3 = 5, v4 = 9, v5 = 25
// and the generator seeded: the fields start x, y, cur x, y, dir, run start, steps, step ms.
TEST_F(MazeRules, TickRunsTurnsAndEdges) {
  struct tick_case {
    int32_t before[8];
    int32_t t;
    uint32_t seed;
    int32_t after[8];
    const char* what;
  };
  const tick_case cases[] = {
      {{30, 20, 31, 20, 1, 1000, 10, 20}, 1130, 1, {30, 20, 24, 20, 1, 1000, 10, 20}, "mid-run, left"},
      {{30, 10, 30, 19, 2, 1000, 10, 20}, 1200, 6, {30, 19, 30, 19, 3, 1200, 9, 25}, "run over: ends where cur stands"},
      {{3, 20, 5, 20, 1, 1000, 10, 20}, 1065, 2, {0, 20, 0, 20, 0, 1065, 7, 25}, "onto column 0: left turns right"},
      {{0, 20, 0, 20, 0, 1000, 10, 20}, 1010, 6, {0, 20, 0, 20, 0, 1010, 9, 25}, "column 0 before a step: ends"},
      {{0, 20, 0, 20, 0, 1000, 10, 20}, 1010, 1, {0, 20, 0, 20, 2, 1010, 13, 25}, "column 0 before a step: down"},
      {{0, 20, 0, 20, 0, 1000, 10, 20}, 1020, 1, {0, 20, 1, 20, 0, 1000, 10, 20}, "column 0 after a step: moves"},
      {{60, 20, 62, 20, 0, 1000, 10, 20}, 1080, 1, {63, 20, 63, 20, 2, 1080, 13, 25}, "onto column 64"},
      {{60, 20, 62, 20, 0, 1000, 10, 20}, 1100, 2, {63, 20, 63, 20, 1, 1100, 7, 25}, "past the last column"},
      {{63, 10, 63, 12, 2, 1000, 10, 20}, 1060, 1, {63, 10, 63, 13, 2, 1000, 10, 20}, "along the last column"},
      {{20, 0, 19, 0, 1, 1000, 10, 20}, 1040, 1, {18, 0, 18, 0, 2, 1040, 13, 25}, "along row 0: up turns down"},
      {{10, 45, 10, 46, 2, 1000, 10, 20}, 1060, 1, {10, 47, 10, 47, 0, 1060, 13, 25}, "onto row 48"},
      {{10, 45, 10, 46, 2, 1000, 10, 20}, 1080, 2, {10, 47, 10, 47, 3, 1080, 7, 25}, "past the last row"},
      {{10, 47, 10, 47, 1, 1000, 10, 20}, 1040, 1, {10, 47, 8, 47, 1, 1000, 10, 20}, "along the last row"},
      {{1, 1, 1, 1, 3, 1000, 10, 20}, 1020, 2, {1, 0, 1, 0, 2, 1020, 7, 25}, "onto row 0 going up"},
      {{30, 20, 0, 0, 0, -1, 10, 20}, 1500, 1, {30, 20, 30, 20, 0, 1500, 10, 20}, "not begun: begins"},
      {{62, 0, 62, 0, 0, 1000, 10, 20}, 1060, 6, {63, 0, 63, 0, 1, 1060, 9, 25}, "past the last column on row 0"},
  };
  for (const tick_case& c : cases) {
    Row m = row();
    maze_params& p = m.as<maze_params>();
    p.v[2] = 5;
    p.v[3] = 9;
    p.v[4] = 25;
    for (maze_slide& s : p.slide) s = {30, 20, 30, 20, 0, c.t, 10, 20, 0};
    maze_slide& s = p.slide[0];
    s = {c.before[0], c.before[1], c.before[2], c.before[3], c.before[4], c.before[5], c.before[6], c.before[7], 0};
    eng_srand(c.seed);
    eng_time_ms = c.t;
    m.send(SRC_MSG_TICK, nullptr, nullptr, 20);
    const int32_t got[8] = {s.start_x, s.start_y, s.cur_x, s.cur_y, s.dir, s.move_start_ms, s.move_steps, s.step_ms};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(got[k], c.after[k]) << c.what << ", field " << k;
  }
}

// A horizontal run (slide 0 at 10, 5, strips 1 x 3) lays picture 1 at 255 - D and then picture 2
// at D from row y + 1; a vertical run (slide 1 at 20, 30, strips 3 x 1) picture 2, then 1.
// D = v12 + v11/2 + sin(2 pi (t mod v10) / v10) x v11/2 within 0..255. The old frame is 0x406080.
TEST_F(MazeRules, CrossFadeBlitsBothPictures) {
  struct fade_case {
    int32_t v10, v11, v12, t;
    uint32_t px[6];  // (10, 5), (10, 6), (10, 7), (20, 30), (21, 30), (22, 30)
  };
  const fade_case cases[] = {
      {1, 0, 100, 5000, {0x646A5A, 0x4B5D8B, 0x31AF58, 0x4F4978, 0x79A59F, 0xA33F64}},
      {1, 0, 255, 5000, {0x4C1F83, 0x2A8BC3, 0x08F803, 0x7C1745, 0xB390F6, 0xEB0AA7}},
      {1000, 80, 100, 1250, {0x4F3A78, 0x3479AA, 0x19CE2A, 0x672E59, 0x938CCF, 0xBF2491}},
      {1000, 200, 10, 1750, {0x91B821, 0x71335F, 0x509A94, 0x306CA7, 0x64E163, 0x9B6017}},
      {700, 90, 60, 3000, {0x554A6F, 0x3C6E9F, 0x22C13B, 0x5E3865, 0x8793BD, 0xB22E81}},
  };
  const int at_xy[6][2] = {{10, 5}, {10, 6}, {10, 7}, {20, 30}, {21, 30}, {22, 30}};
  for (const fade_case& c : cases) {
    Row m = row();
    maze_params& p = m.as<maze_params>();
    for (const char* l : {"pic1,0", "pic2,1", "keep_bg,0", "slides,2", "v6,3", "v9,0"}) m.load(l);
    p.v[9] = c.v10;
    p.v[10] = c.v11;
    p.v[11] = c.v12;
    p.slide[0].cur_x = 10, p.slide[0].cur_y = 5, p.slide[0].dir = 0;
    p.slide[1].cur_x = 20, p.slide[1].cur_y = 30, p.slide[1].dir = 2;
    eng_time_ms = c.t;
    std::fill(frame.begin(), frame.end(), 0x00406080u);
    m.render();
    int changed = 0;
    for (int i = 0; i < W * H; ++i) changed += frame[size_t(i)] != 0x00406080u;
    EXPECT_EQ(changed, 6) << c.t;
    for (int k = 0; k < 6; ++k) EXPECT_EQ(at(at_xy[k][0], at_xy[k][1]), c.px[k]) << c.t << ": " << k;
  }
}

// The 100 x 60 pictures on the 64 x 48 frame: pan P = 18 + 18 sin(2 pi (t mod 1000) / 1000), skew
// k = (36 - P) >> 1, strip length 5 + 3 + 3 sin(2 pi ((t - 250 i) mod 1000) / 1000) for slide i,
// g = half of it with mid. Per slide: destination x, y, width, height, picture, source x, y and
// the length; nothing else of the frame is written (cross-fade 0).
TEST_F(MazeRules, MidAndSkewPlaceTheStrips) {
  struct strip {
    int32_t x, y, w, h, pic, sx, sy, len;
  };
  struct strip_case {
    uint8_t mid, skew;
    int32_t t;
    strip s[3];
  };
  const strip_case cases[] = {
      {0, 0, 1100, {{30, 10, 1, 9, 2, 58, 11, 9}, {40, 25, 5, 1, 3, 68, 26, 5}, {50, 40, 1, 6, 2, 78, 41, 6}}},
      {1, 0, 1100, {{30, 6, 1, 9, 2, 58, 11, 9}, {38, 25, 5, 1, 3, 68, 26, 5}, {50, 37, 1, 6, 2, 78, 41, 6}}},
      {0, 1, 1100, {{30, 14, 1, 9, 2, 58, 11, 9}, {40, 25, 5, 1, 3, 68, 26, 5}, {50, 44, 1, 6, 2, 78, 41, 6}}},
      {1, 1, 1100, {{30, 10, 1, 9, 2, 58, 11, 9}, {38, 25, 5, 1, 3, 68, 26, 5}, {50, 41, 1, 6, 2, 78, 41, 6}}},
      {1, 1, 1630, {{30, 24, 1, 5, 2, 34, 11, 5}, {35, 25, 10, 1, 3, 44, 26, 10}, {50, 51, 1, 10, 2, 54, 41, 10}}},
  };
  const int32_t slides[3][3] = {{30, 10, 1}, {40, 25, 3}, {50, 40, 0}};
  constexpr uint32_t kOld = 0x00406080u;
  for (const strip_case& c : cases) {
    Row m = row();
    maze_params& p = m.as<maze_params>();
    for (const char* l : {"pic1,2", "pic2,3", "keep_bg,0", "slides,3", "v6,5", "v7,1000", "v8,250", "v9,6",
                          "v11,0", "v12,0", "v14,1000"})
      m.load(l);
    p.mid = c.mid;
    p.skew = c.skew;
    for (int i = 0; i < 3; ++i) {
      p.slide[i].cur_x = slides[i][0];
      p.slide[i].cur_y = slides[i][1];
      p.slide[i].dir = slides[i][2];
    }
    eng_time_ms = c.t;
    std::fill(frame.begin(), frame.end(), kOld);
    m.render();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(p.slide[i].strip_len, c.s[i].len) << c.t << " slide " << i;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        uint32_t want = kOld;
        for (const strip& s : c.s)
          if (x >= s.x && x < s.x + s.w && y >= s.y && y < s.y + s.h)
            want = maze_px(s.pic, s.sx + x - s.x, s.sy + y - s.y);
        ASSERT_EQ(at(x, y), want) << "mid " << int(c.mid) << " skew " << int(c.skew) << " t " << c.t << " at "
                                  << x << "," << y;
      }
  }
}

// Line mode: a horizontal line from (5, 20) to (40, 20) and a vertical one from (50, 5) to
// (50, 30), drawn first from picture 1 at D = 90, then from picture 2 at 165, over 0x30405060.
// The pan offsets come from picture 1; the sampler reads (x + off_x, y + off_y), 0 when
// negative, else wrapped by the size of the picture it samples, through colour-table row
// opacity / 2, alpha included.
TEST_F(MazeRules, LineSamplerColoursTheLines) {
  struct px_case {
    int x, y;
    uint32_t v;
  };
  struct line_case {
    int32_t pic1, pic2, v1, v2;
    int32_t off_x, off_y;
    px_case px[15];
  };
  const line_case cases[] = {
      {2, 4, 128, 256, 27, 9,
       {{5, 20, 0xB83B544F}, {12, 20, 0xB86B6E3B}, {13, 20, 0xB83F3B3C}, {17, 20, 0xB82F3020}, {19, 20, 0xB857294D},
        {40, 20, 0xB82D2820}, {5, 21, 0x303E4E5E}, {40, 21, 0x303E4E5E}, {41, 20, 0x30405060}, {4, 20, 0x30405060},
        {50, 5, 0xB83E5E26}, {50, 30, 0xB8175A6D}, {51, 17, 0x303E4E5E}, {50, 31, 0x30405060}, {49, 17, 0x30405060}}},
      {4, 2, 128, 128, -18, -11,
       {{5, 20, 0xB8521269}, {12, 20, 0xB8521269}, {13, 20, 0xB8521269}, {17, 20, 0xB8521269}, {19, 20, 0xB86C4A4F},
        {40, 20, 0xB8424782}, {5, 21, 0x303E4E5E}, {40, 21, 0x303E4E5E}, {41, 20, 0x30405060}, {4, 20, 0x30405060},
        {50, 5, 0xB8533C5C}, {50, 30, 0xB832533E}, {51, 17, 0x303E4E5E}, {50, 31, 0x30405060}, {49, 17, 0x30405060}}},
  };
  const int32_t ends[4][2] = {{5, 20}, {40, 20}, {50, 5}, {50, 30}};
  for (const line_case& c : cases) {
    Row m = row();
    maze_params& p = m.as<maze_params>();
    for (const char* l : {"type,1", "keep_bg,0", "slides,4", "v11,0", "v12,90", "v14,1000", "v15,3000"}) m.load(l);
    m.load("pic1," + std::to_string(c.pic1));
    m.load("pic2," + std::to_string(c.pic2));
    p.v[0] = c.v1;
    p.v[1] = c.v2;
    for (int i = 0; i < 4; ++i) p.slide[i].cur_x = ends[i][0], p.slide[i].cur_y = ends[i][1];
    eng_time_ms = 1250;
    std::fill(frame.begin(), frame.end(), 0x30405060u);
    m.render();
    EXPECT_EQ(p.line_off_x, c.off_x) << c.pic1;
    EXPECT_EQ(p.line_off_y, c.off_y) << c.pic1;
    for (const px_case& q : c.px)
      EXPECT_EQ(at(q.x, q.y), q.v) << "picture 1 = " << c.pic1 << " at " << q.x << "," << q.y;
  }
}

// Strip mode with the overlay: every ordered pair of the first `slides` slides closer than v13
// (A pixels apart) gets a ring at their midpoint, radius 71 - A, opacity 2 A v16 >> 8, after the
// kept background was taken. Picture 1 is row 0's own input, so no strips are drawn.
TEST_F(MazeRules, RingsBetweenCloseSlides) {
  struct ring {
    int32_t cx, cy, r, opacity;
  };
  struct ring_case {
    int32_t slides, v13, v16;
    std::vector<ring> rings;  // in drawing order
  };
  const ring_case cases[] = {
      {3, 45, 128, {{16, 18, 51, 20}, {16, 18, 51, 20}, {41, 35, 29, 42}, {41, 35, 29, 42}}},
      {3, 21, 200, {{16, 18, 51, 31}, {16, 18, 51, 31}}},
      {4, 45, 128,
       {{16, 18, 51, 20}, {11, 11, 69, 2}, {16, 18, 51, 20}, {41, 35, 29, 42}, {17, 19, 54, 17}, {41, 35, 29, 42},
        {11, 11, 69, 2}, {17, 19, 54, 17}}},
  };
  const int32_t at_xy[4][2] = {{10, 10}, {22, 26}, {60, 45}, {12, 12}};
  const uint8_t colour[3] = {200, 100, 50};
  constexpr uint32_t kOld = 0x00406080u;
  for (const ring_case& c : cases) {
    Row m = row();
    maze_params& p = m.as<maze_params>();
    for (const char* l : {"pic1,-1", "overlay,1", "keep_bg,1", "col_r,200", "col_g,100", "col_b,50"}) m.load(l);
    p.slides = c.slides;
    p.v[12] = c.v13;
    p.v[15] = c.v16;
    for (int i = 0; i < 4; ++i) p.slide[i].cur_x = at_xy[i][0], p.slide[i].cur_y = at_xy[i][1];
    std::fill(keep[0].begin(), keep[0].end(), kOld);
    std::fill(frame.begin(), frame.end(), 0u);
    m.render();
    std::vector<uint32_t> want(frame.size(), kOld);
    for (const ring& r : c.rings) gfx_ring_aa(want.data(), r.cx, r.cy, r.r, colour, r.opacity);
    for (int i = 0; i < W * H; ++i) {
      ASSERT_EQ(frame[size_t(i)], want[size_t(i)])
          << c.slides << " slides, v13 " << c.v13 << ": " << i % W << "," << i / W;
      ASSERT_EQ(keep[0][size_t(i)], kOld) << i;
    }
  }
}
}  // namespace maze_rules
