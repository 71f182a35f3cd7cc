// The two-picture overlay source's drawing rules at 64 x 48, against values worked out apart
// from the code (tests/worked_values.py, alfapic_*): each layer's slide-in, hold and slide-out
// path, linear and sine-eased, with its wobble; the pan offset inside a picture larger than the
// frame; and every row of the table that mixes the two layers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/clock.h"
#include "core/mem.h"
#include "core/pack.h"
#include "gfx/coltab.h"
#include "gfx/icon.h"
#include "gfx/imgcache.h"
#include "gfx/picture.h"
#include "mixer/xfade/lumakey_tables.h"
#include "sources/media/alfapic.h"

namespace alfapic_rules {
constexpr int W = 64, H = 48;
constexpr uint32_t kRgb = 0x00FFFFFFu;

// Pictures, in list order: 0 a small 8 x 6 picture of distinct colours, 1 a 100 x 60 picture
// (wider and taller than the frame), 2 layer colours by 16-column band, 3 by 12-row band.
uint32_t small_px(int x, int y) { return 0xFF000000u | uint32_t(x + 1) << 16 | uint32_t(y + 1) << 8 | 0x5Au; }
uint32_t wide_px(int x, int y) {
  return 0xFF000000u | uint32_t(x) << 16 | uint32_t(y) << 8 | uint32_t((x * 7 + y) & 255);
}
constexpr uint32_t kColumns[4] = {0x102030, 0x80C040, 0xF0F0F0, 0x402000};
constexpr uint32_t kRows[4] = {0x204060, 0xFFFFFF, 0x000000, 0x9050C8};

class AlfapicRules : public ::testing::Test {
 protected:
  int32_t old_w = screen_width, old_h = screen_height, old_time = eng_time_ms;
  uint32_t* old_work = nullptr;
  std::vector<uint32_t> a, b;  // the row's frame and its work frame, with the spare row
  image pics[4]{};
  alfapic_params p{};

  void SetUp() override {
    pack_close();
    imgcache_clear();
    alfapic_pictures_release();
    screen_width = W;
    screen_height = H;
    if (!coltab) gfx_init();
    old_work = frame_pool.frame_work[0];
    a.assign(size_t(W) * (H + 1), 0);
    b.assign(size_t(W) * (H + 1), 0);
    const int sizes[4][2] = {{8, 6}, {100, 60}, {W, H}, {W, H}};
    for (int k = 0; k < 4; ++k) {
      image& img = pics[k];
      img_alloc32(&img, sizes[k][0], sizes[k][1]);
      auto* px = reinterpret_cast<uint32_t*>(img.pixels);
      for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
          px[y * img.width + x] = k == 0   ? small_px(x, y)
                                  : k == 1 ? wide_px(x, y)
                                  : k == 2 ? 0xFF000000u | kColumns[x / 16]
                                           : 0xFF000000u | kRows[y / 12];
      source_ctx ctx{};
      ctx.pool_item = &img;
      alfapic_proc(SRC_MSG_POOL_ADD, &ctx);
    }
    ASSERT_EQ(alfapic_picture_count, 4);
  }
  // Each case starts from the defaults, drawing over a cleared frame.
  void fresh() {
    source_ctx ctx{};
    alfapic_proc(SRC_MSG_RESET, &ctx);
    p = alfapic_live;
    p.clear_bg = 1;
    std::fill(a.begin(), a.end(), 0u);
    std::fill(b.begin(), b.end(), 0u);
  }
  void TearDown() override {
    frame_pool.frame_work[0] = old_work;
    alfapic_pictures_release();
    for (image& img : pics) img_free(&img);
    screen_width = old_w;
    screen_height = old_h;
    eng_time_ms = old_time;
  }
  // Renders row 0 from `a` with `b` as the work frame; returns the frame shown afterwards (the
  // work frame is then frame_pool.frame_work[0]).
  uint32_t* render() {
    frame_pool.frame_work[0] = b.data();
    source_ctx ctx{};
    ctx.row = 0;
    ctx.params = &p;
    uint32_t* f = a.data();
    ctx.frame = &f;
    alfapic_proc(SRC_MSG_RENDER, &ctx);
    return f;
  }
};

// Rest r, start offset s and end offset e of each axis; start time T, slide-in D, hold, slide-out
// F; wobble amplitude and period of x, then of y.
struct path_case {
  int layer;
  uint8_t lin;
  int32_t x[3], y[3];
  int32_t T, D, hold, F, now;
  int32_t wobble[4];
  int32_t px, py;
};

TEST_F(AlfapicRules, LayersFollowTheirPathsAndWobble) {
  const path_case cases[] = {
      // Linear: r + s before and at the start, r from T + D through the hold, r + e at the end.
      {1, 1, {20, 30, -15}, {10, -8, 25}, 1000, 1000, 500, 800, 900, {}, 50, 2},
      {1, 1, {20, 30, -15}, {10, -8, 25}, 1000, 1000, 500, 800, 1300, {}, 42, 4},
      {1, 1, {20, 30, -15}, {10, -8, 25}, 1000, 1000, 500, 800, 1999, {}, 21, 9},
      {1, 1, {20, 30, -15}, {10, -8, 25}, 1000, 1000, 500, 800, 2000, {}, 20, 10},
      {1, 1, {20, 30, -15}, {10, -8, 25}, 1000, 1000, 500, 800, 2500, {}, 20, 10},
      {1, 1, {20, 30, -15}, {10, -8, 25}, 1000, 1000, 500, 800, 2501, {}, 20, 10},
      {1, 1, {20, 30, -15}, {10, -8, 25}, 1000, 1000, 500, 800, 2900, {}, 13, 22},
      {1, 1, {20, 30, -15}, {10, -8, 25}, 1000, 1000, 500, 800, 3299, {}, 6, 34},
      {1, 1, {20, 30, -15}, {10, -8, 25}, 1000, 1000, 500, 800, 4000, {}, 5, 35},
      // Sine-eased, the same path.
      {1, 0, {20, 30, -15}, {10, -8, 25}, 1000, 1000, 500, 800, 900, {}, 50, 2},
      {1, 0, {20, 30, -15}, {10, -8, 25}, 1000, 1000, 500, 800, 1300, {}, 36, 5},
      {1, 0, {20, 30, -15}, {10, -8, 25}, 1000, 1000, 500, 800, 1999, {}, 20, 9},
      {1, 0, {20, 30, -15}, {10, -8, 25}, 1000, 1000, 500, 800, 2500, {}, 20, 10},
      {1, 0, {20, 30, -15}, {10, -8, 25}, 1000, 1000, 500, 800, 2501, {}, 19, 10},
      {1, 0, {20, 30, -15}, {10, -8, 25}, 1000, 1000, 500, 800, 2900, {}, 15, 17},
      {1, 0, {20, 30, -15}, {10, -8, 25}, 1000, 1000, 500, 800, 3300, {}, 5, 34},
      // Layer 2 from its own fields.
      {2, 1, {40, -33, 9}, {30, 11, -27}, 5000, 1100, 900, 1300, 5000, {}, 7, 41},
      {2, 1, {40, -33, 9}, {30, 11, -27}, 5000, 1100, 900, 1300, 5555, {}, 23, 36},
      {2, 1, {40, -33, 9}, {30, 11, -27}, 5000, 1100, 900, 1300, 7001, {}, 40, 30},
      {2, 1, {40, -33, 9}, {30, 11, -27}, 5000, 1100, 900, 1300, 7777, {}, 45, 14},
      {2, 0, {40, -33, 9}, {30, 11, -27}, 5000, 1100, 900, 1300, 5555, {}, 30, 33},
      {2, 0, {40, -33, 9}, {30, 11, -27}, 5000, 1100, 900, 1300, 7001, {}, 40, 29},
      {2, 0, {40, -33, 9}, {30, 11, -27}, 5000, 1100, 900, 1300, 7777, {}, 43, 18},
      {2, 0, {40, -33, 9}, {30, 11, -27}, 5000, 1100, 900, 1300, 9000, {}, 48, 3},
      // Wobble: + amplitude x sin(2 pi (now mod period) / period) on each axis.
      {1, 1, {30, 0, 0}, {20, 0, 0}, 0, 0, 0, 0, 1250, {12, 1000, 7, 400}, 42, 24},
      {1, 1, {30, 0, 0}, {20, 0, 0}, 0, 0, 0, 0, 1700, {12, 1000, 7, 400}, 18, 27},
      {1, 1, {30, 0, 0}, {20, 0, 0}, 0, 0, 0, 0, 2222, {12, 1000, 7, 400}, 41, 17},
      {2, 1, {30, 0, 0}, {20, 0, 0}, 0, 0, 0, 0, 1250, {12, 1000, 7, 400}, 42, 24},
      {2, 1, {30, 0, 0}, {20, 0, 0}, 0, 0, 0, 0, 1700, {12, 1000, 7, 400}, 18, 27},
      {1, 0, {20, 30, -15}, {10, -8, 25}, 1000, 1000, 500, 800, 1450, {5, 300, 3, 700}, 25, 8},
  };
  for (const path_case& c : cases) {
    fresh();
    p.pic1 = p.pic2 = 0;
    p.on1 = c.layer == 1;
    p.on2 = c.layer == 2;
    (c.layer == 1 ? p.xx1 : p.xx2) = c.x[0];
    (c.layer == 1 ? p.xx1s : p.xx2s) = c.x[1];
    (c.layer == 1 ? p.xx1e : p.xx2e) = c.x[2];
    (c.layer == 1 ? p.yy1 : p.yy2) = c.y[0];
    (c.layer == 1 ? p.yy1s : p.yy2s) = c.y[1];
    (c.layer == 1 ? p.yy1e : p.yy2e) = c.y[2];
    (c.layer == 1 ? p.time1_start : p.time2_start) = c.T;
    (c.layer == 1 ? p.time1_dur : p.time2_dur) = c.D;
    (c.layer == 1 ? p.time1_still : p.time2_still) = c.hold;
    (c.layer == 1 ? p.time1_fade : p.time2_fade) = c.F;
    (c.layer == 1 ? p.int1_lin : p.int2_lin) = c.lin;
    (c.layer == 1 ? p.x1add : p.x2add) = c.wobble[0];
    (c.layer == 1 ? p.x1addt : p.x2addt) = c.wobble[1];
    (c.layer == 1 ? p.y1add : p.y2add) = c.wobble[2];
    (c.layer == 1 ? p.y1addt : p.y2addt) = c.wobble[3];
    eng_time_ms = c.now;
    const uint32_t* f = render();
    int lit = 0;
    for (int i = 0; i < W * H; ++i) lit += (f[i] & kRgb) != 0;
    EXPECT_EQ(lit, 8 * 6) << "layer " << c.layer << " at " << c.now;
    EXPECT_EQ(f[c.py * W + c.px] & kRgb, small_px(0, 0) & kRgb) << "layer " << c.layer << " at " << c.now;
    EXPECT_EQ(f[(c.py + 5) * W + c.px + 7] & kRgb, small_px(7, 5) & kRgb)
        << "layer " << c.layer << " at " << c.now;
  }
}

// A picture larger than the frame is drawn from (w - 64) x pan >> 10, (h - 48) x pan >> 10,
// never from a negative offset; a narrower one from its corner whatever the pan.
TEST_F(AlfapicRules, PanOffsetInsideALargerPicture) {
  struct pan_case {
    int layer, pic;
    int32_t x, y;
    int32_t sx, sy;
  };
  const pan_case cases[] = {
      {1, 1, 512, 512, 18, 6},   {1, 1, 1024, 1024, 36, 12}, {1, 1, 300, 700, 10, 8},
      {2, 1, 300, 700, 10, 8},   {1, 1, -100, 2000, 0, 23},  {2, 1, -100, 2000, 0, 23},
      {1, 1, 5000, -7, 175, 0},  {1, 0, 900, 900, 0, 0},     {2, 0, 900, 900, 0, 0},
  };
  for (const pan_case& c : cases) {
    fresh();
    p.on1 = c.layer == 1;
    p.on2 = c.layer == 2;
    p.pic1 = p.pic2 = c.pic;
    (c.layer == 1 ? p.x1 : p.x2) = c.x;
    (c.layer == 1 ? p.y1 : p.y2) = c.y;
    (c.layer == 1 ? p.xx1 : p.xx2) = 3;  // drawn at (3, 2)
    (c.layer == 1 ? p.yy1 : p.yy2) = 2;
    eng_time_ms = 10000;
    const uint32_t* f = render();
    const image& pic = pics[c.pic];
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const int u = c.sx + x - 3, v = c.sy + y - 2;
        const bool in = x >= 3 && y >= 2 && u < pic.width && v < pic.height;
        const uint32_t want = in ? reinterpret_cast<const uint32_t*>(pic.pixels)[v * pic.width + u] & kRgb : 0;
        ASSERT_EQ(f[y * W + x] & kRgb, want) << "layer " << c.layer << " pan " << c.x << "," << c.y
                                            << " at " << x << "," << y;
      }
  }
}

// Layer 1 (columns of four colours) and layer 2 (rows of four colours) in blend mode: the
// frame and the work frame at the middle of each of the 4 x 4 cells, left to right, top to
// bottom, fourth bytes included (both frames were cleared before the layers were drawn).
// A rotated layer is drawn about ((64 >> 1) + x + px - 512, (48 >> 1) + y + py - 512) at zoom
// scale / 102.4 and angle units x 2 pi / 1024, worked by hand: layer 1 at x 517, y 509 turns
// about (37, 21) by 128 units, 0.78539816325 rad, at 51 / 102.4 = 0.498046875; layer 2 at
// x 500, y 530 and path rest (3, -2) about (23, 40) by -256 units, -1.5707963265 rad, at
// 205 / 102.4 = 2.001953125.
TEST_F(AlfapicRules, RotatedLayerTakesItsCentreScaleAndAngle) {
  struct roto_case {
    int layer;
    int32_t x, y, xx, yy, angle, scale;
    int32_t cx, cy;
    float zoom, radians;
  };
  const roto_case cases[] = {{1, 517, 509, 0, 0, 128, 51, 37, 21, 0.498046875f, 0.78539816325f},
                             {2, 500, 530, 3, -2, -256, 205, 23, 40, 2.001953125f, -1.5707963265f}};
  for (const roto_case& c : cases) {
    fresh();
    const bool one = c.layer == 1;
    p.on1 = one;
    p.on2 = !one;
    p.pic1 = p.pic2 = 2;
    (one ? p.roto1 : p.roto2) = 1;
    (one ? p.x1 : p.x2) = c.x;
    (one ? p.y1 : p.y2) = c.y;
    (one ? p.xx1 : p.xx2) = c.xx;
    (one ? p.yy1 : p.yy2) = c.yy;
    (one ? p.roto1_angle : p.roto2_angle) = c.angle;
    (one ? p.roto1_scale : p.roto2_scale) = c.scale;
    eng_time_ms = 10000;
    const uint32_t* f = render();
    std::vector<uint32_t> want(size_t(W) * (H + 1), 0);
    gfx_sprite_rotozoom(want.data(), 0, c.cx, c.cy, c.zoom, c.radians, &pics[2]);
    int lit = 0;
    for (int i = 0; i < W * H; ++i) {
      lit += (want[size_t(i)] & kRgb) != 0;
      ASSERT_EQ(f[i] & kRgb, want[size_t(i)] & kRgb)
          << "layer " << c.layer << " at " << i % W << "," << i / W;
    }
    EXPECT_GT(lit, 100) << c.layer;
  }
}

TEST_F(AlfapicRules, EveryBlendRowMixesTheLayers) {
  struct blend_case {
    int32_t blend, level;
    uint32_t frame[16], work[16];
  };
#define L2 {0x204060, 0x204060, 0x204060, 0x204060, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, \
            0x000000, 0x000000, 0x000000, 0x000000, 0x9050C8, 0x9050C8, 0x9050C8, 0x9050C8}
#define L1 {0x102030, 0x80C040, 0xF0F0F0, 0x402000, 0x102030, 0x80C040, 0xF0F0F0, 0x402000, \
            0x102030, 0x80C040, 0xF0F0F0, 0x402000, 0x102030, 0x80C040, 0xF0F0F0, 0x402000}
  const blend_case cases[] = {
      {0, 100, {0x162C42, 0x5A8E4C, 0x9EABB7, 0x332C25, 0x6D7780, 0xB1D88A, 0xF5F5F5, 0x8A7763,
                0x09131D, 0x4E7527, 0x929292, 0x271300, 0x42326B, 0x869475, 0xCAB1E0, 0x5F324E}, L2},
      // Levels 0 and 255, and a kernel number past the table: layer 1 alone.
      {0, 0, L1, L2},
      {0, 255, L1, L2},
      {10, 100, L1, L2},
      // Levels 1 and 254, the ends of the range that mixes.
      {0, 1, {0x102030, 0x7FBF40, 0xEFEFEF, 0x3F2000, 0x102030, 0x80C040, 0xF0F0F0, 0x402000,
              0x0F1F2F, 0x7FBF3F, 0xEFEFEF, 0x3F1F00, 0x102030, 0x80BF40, 0xEFEFEF, 0x402000}, L2},
      {0, 254, {0x1F3F5F, 0x20415F, 0x214161, 0x203F5F, 0xFDFDFD, 0xFEFEFD, 0xFEFEFE, 0xFDFDFD,
                0x000000, 0x010100, 0x010101, 0x000000, 0x8F4FC6, 0x8F50C6, 0x9051C8, 0x8F4FC6}, L2},
      {1, 100, {0x102031, 0x7DBC40, 0xEAEBEC, 0x3F2002, 0xC8CCD0, 0xE2F0D3, 0xFBFBFB, 0xD3CCC5,
                0x102030, 0x80C040, 0xF0F0F0, 0x402000, 0x3A2F61, 0x859B6C, 0xD0BBE2, 0x5A2F41}, L2},
      {1, 30, {0x102030, 0x80C040, 0xF0F0F0, 0x402000, 0x46525E, 0x9CCE6B, 0xF3F3F3, 0x6B5239,
               0x102030, 0x80C040, 0xF0F0F0, 0x402000, 0x102030, 0x80C040, 0xF0F0F0, 0x402000}, L2},
      {2, 100, {0x0F1F2E, 0x7CBB3E, 0xEAEAEA, 0x3E1F00, 0x03070A, 0x1D2B0E, 0x363636, 0x0E0700,
                0x102030, 0x80C040, 0xF0F0F0, 0x402000, 0x0A1520, 0x55802A, 0xA0A0A0, 0x2A1500}, L2},
      {2, 50, {0x102030, 0x80C040, 0xF0F0F0, 0x402000, 0x09131D, 0x4E7527, 0x939393, 0x271300,
               0x102030, 0x80C040, 0xF0F0F0, 0x402000, 0x102030, 0x80C040, 0xF0F0F0, 0x402000}, L2},
      {3, 60, {0x091421, 0x4B7C2D, 0x8D9BA9, 0x251400, 0x0F1F2F, 0x7FBF3F, 0xEFEFEF, 0x3F1F00,
               0x081119, 0x446622, 0x7F7F7F, 0x221100, 0x0C152A, 0x658239, 0xBEA2D7, 0x321500}, L2},
      {3, 200, {0x12273D, 0x193940, 0x1F3E5D, 0x152736, 0x969DA4, 0xC7E3AB, 0xF8F8F8, 0xAB9D8F,
                0x000000, 0x000000, 0x000000, 0x000000, 0x543180, 0x704786, 0x8C4DC2, 0x603170}, L2},
      {4, 100, {0x29527B, 0x99F28B, 0xF6DDC4, 0x59524B, 0xD7E7F7, 0xB878F8, 0x484848, 0xF8E7C7,
                0x102030, 0x80C040, 0xF0F0F0, 0x402000, 0x805ECC, 0xF0FEDC, 0x9FD173, 0xB05E9C}, L2},
      {4, 200, {0x264D74, 0x57927B, 0x87A7C7, 0x3B4D60, 0xFAF3EC, 0xC9AEE5, 0x999999, 0xE5F3FF,
                0x060D14, 0x37521B, 0x676767, 0x1B0D00, 0x965DDC, 0xC7A2E3, 0xF7B7D0, 0xAB5DC8}, L2},
      {5, 100, {0x29527B, 0x99F28B, 0xFFFFFF, 0x59524B, 0xD7E7F7, 0xFFFFFF, 0xFFFFFF, 0xFFE7C7,
                0x102030, 0x80C040, 0xF0F0F0, 0x402000, 0x805ECC, 0xF0FEDC, 0xFFFFFF, 0xB05E9C}, L2},
      {5, 127, {0x2F5F8F, 0x9FFF9F, 0xFFFFFF, 0x5F5F5F, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFD,
                0x102030, 0x80C040, 0xF0F0F0, 0x402000, 0x9E6FF6, 0xFFFFFF, 0xFFFFFF, 0xCE6FC6}, L2},
      {5, 200, {0x264D74, 0x57927B, 0x87A7C7, 0x3B4D60, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                0x060D14, 0x37521B, 0x676767, 0x1B0D00, 0x965DDC, 0xC7A2E3, 0xF7B7FF, 0xAB5DC8}, L2},
      {6, 100, {0x08111A, 0x678E0A, 0xD7BEA5, 0x27114A, 0xB6A696, 0x460686, 0x292929, 0x86A6C6,
                0x102030, 0x80C040, 0xF0F0F0, 0x402000, 0x5F1D6B, 0x10825B, 0x80B254, 0x2F1D9B}, L2},
      {6, 127, {0x0F1F2F, 0x60801F, 0xD0B090, 0x201F5F, 0xEEDECE, 0x7E3EBE, 0x0E0E0E, 0xBEDEFE,
                0x102030, 0x80C040, 0xF0F0F0, 0x402000, 0x7F2F97, 0x0F7087, 0x60A028, 0x4F2FC7}, L2},
      {6, 200, {0x19324B, 0x171244, 0x472707, 0x04325F, 0xF8F1EA, 0xC7ACE3, 0x979797, 0xE3F1FE,
                0x060D14, 0x37521B, 0x676767, 0x1B0D00, 0x8942B3, 0x5802AC, 0x281760, 0x7442C7}, L2},
      // Displacement: the result stays in the work frame; the frame keeps layer 1.
      {7, 40, L1, {0x80C040, 0xF0F0F0, 0x402000, 0x402000, 0xF0F0F0, 0x402000, 0x402000, 0x402000,
                   0x102030, 0x80C040, 0xF0F0F0, 0x402000, 0x80C040, 0xF0F0F0, 0x402000, 0x402000}},
      {7, 200, L1, {0x416637, 0xB1D58D, 0xA39587, 0x402000, 0x25201B, 0x647A24, 0xA39587, 0x402000,
                    0x102030, 0x80C040, 0xF0F0F0, 0x402000, 0x727B84, 0x647A24, 0xA39587, 0x402000}},
      {8, 100, {0x102030, 0x80C040, 0xF0F0F0, 0x402000, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                0x102030, 0x80C040, 0xF0F0F0, 0x402000, 0x102030, 0x80C040, 0xF0F0F0, 0x402000}, L2},
      {9, 100, {0x204060, 0x204060, 0x204060, 0x204060, 0x102030, 0x80C040, 0xF0F0F0, 0x402000,
                0x000000, 0x000000, 0x000000, 0x000000, 0x102030, 0x80C040, 0xF0F0F0, 0x402000}, L2},
  };
#undef L1
#undef L2
  for (const blend_case& c : cases) {
    fresh();
    p.pic1 = 2;
    p.pic2 = 3;
    p.blend_mode = 1;
    p.blend = c.blend;
    p.level = c.level;
    eng_time_ms = 10000;
    std::fill(a.begin(), a.end(), 0x77777777u);  // both frames are cleared before drawing
    std::fill(b.begin(), b.end(), 0x77777777u);
    // Blend 2 reads the slot's shade table as the last build left it: the ramp of level 0.
    mix_lumakey_table_build(0, 0);
    const uint32_t* f = render();
    const uint32_t* work = frame_pool.frame_work[0];
    for (int k = 0; k < 16; ++k) {
      const int x = 8 + 16 * (k % 4), y = 6 + 12 * (k / 4);
      EXPECT_EQ(f[y * W + x], c.frame[k]) << "blend " << c.blend << " level " << c.level << " cell " << k;
      EXPECT_EQ(work[y * W + x], c.work[k]) << "blend " << c.blend << " level " << c.level << " cell " << k;
    }
  }
}
}  // namespace alfapic_rules
