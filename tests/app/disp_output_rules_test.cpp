// The output fill of a 1280 x 720 frame on a 1024 x 768 output (letterbox, scan-line window,
// keep-aspect crop and their combinations, through the fill callback and the output settings)
// and the fourteen fixed shrink kernels, against pixels worked out apart from the code
// (tests/worked_values.py, output_fill and shrink_kernels).
#include <gtest/gtest.h>

#include <vector>

#include "app/disp.h"
#include "app/disp_shrink.h"
#include "core/eng_settings.h"
#include "core/mem.h"
#include "gfx/coltab.h"
#include "gfx/scale.h"

namespace output_rules {
// The frame: B, G, R and a fourth byte from the position.
uint32_t frame_px(uint32_t x, uint32_t y) {
  return ((x * 5 + y * 3) & 255) | (((x * 7) ^ (y * 11)) & 255) << 8 | ((x + y * 13) & 255) << 16 | 0x5Au << 24;
}
// The shrink kernels' frames, all four bytes from the position.
uint32_t shrink_px(uint32_t x, uint32_t y) {
  return ((x * 3 + y + 1) & 255) | ((y * 5 + (x >> 2) + 2) & 255) << 8 | (((x ^ (y * 7)) + 3) & 255) << 16 |
         (((x + y) * 9 + 4) & 255) << 24;
}

struct saved_output {
  int32_t w = screen_width, h = screen_height, ow = output_width, oh = output_height;
  uint8_t nostretch = output_nostretch, keep = output_keep_aspect;
  int32_t crop = output_crop_x0, first = output_scanline_first, last = output_scanline_last;
  uint32_t* out = frame_pool.frame_output;
  ~saved_output() {
    screen_width = w;
    screen_height = h;
    output_width = ow;
    output_height = oh;
    output_nostretch = nostretch;
    output_keep_aspect = keep;
    output_crop_x0 = crop;
    output_scanline_first = first;
    output_scanline_last = last;
    frame_pool.frame_output = out;
  }
};

constexpr uint32_t kOld = 0xA5A5A5A5u;

// t = 720 x 1024 / 1280 = 576 picture rows, m = 96 rows above and below left as they were; the
// window shows frame rows 100..199 only (with the letterbox too); the crop of 160 columns a side
// applies only without letterbox and window. Every scaled pixel keeps its old fourth byte.
TEST(DispOutputRules, LetterboxWindowAndCropOf1280x720On1024x768) {
  saved_output keep_settings;
  gfx_fill_bilinear_table(gfx_bilinear_weights);
  screen_width = 1280;
  screen_height = 720;
  std::vector<uint32_t> frame(1280 * 721);
  for (uint32_t y = 0; y < 720; ++y)
    for (uint32_t x = 0; x < 1280; ++x) frame[y * 1280 + x] = frame_px(x, y);
  frame_pool.frame_output = frame.data();
  output_width = 1024;
  output_height = 768;
  struct fill_case {
    uint8_t nostretch, keep;
    int32_t crop, first, last;
    uint32_t px[10];
  };
  const int at[10][2] = {{0, 0},     {1, 0},     {0, 95},     {0, 96}, {1, 97},
                         {1023, 96}, {500, 300}, {1023, 671}, {0, 672}, {777, 767}};
  const fill_case cases[] = {
      {1, 0, 0, 0, 719,
       {kOld, kOld, kOld, 0xA5000000, 0xA5100B09, 0xA5FAE7ED, 0xA558F22A, 0xA5602654, kOld, kOld}},
      {0, 0, 0, 100, 199,
       {0xA5134B2B, 0xA5154831, 0xA5AFCF4F, 0xA5B1D04F, 0xA5B3D555, 0xA5AC373F, 0xA574F6CD, 0xA567161C,
        0xA56DF82C, 0xA5D16040}},
      {0, 1, 160, 0, 719,
       {0xA59F5F1F, 0xA59F6524, 0xA522AF2A, 0xA52DB92C, 0xA53A9B33, 0xA5E753DA, 0xA5AE2F89, 0xA536762A,
        0xA585917B, 0xA5DE99B7}},
      {1, 0, 0, 100, 199,
       {kOld, kOld, kOld, 0xA5134B2B, 0xA5164931, 0xA510A51B, 0xA546D7C2, 0xA5366F40, kOld, kOld}},
      {0, 1, 160, 100, 199,  // the window, not the crop
       {0xA5134B2B, 0xA5154831, 0xA5AFCF4F, 0xA5B1D04F, 0xA5B3D555, 0xA5AC373F, 0xA574F6CD, 0xA567161C,
        0xA56DF82C, 0xA5D16040}},
      {1, 1, 160, 0, 719,  // the letterbox, not the crop
       {kOld, kOld, kOld, 0xA5000000, 0xA5100B09, 0xA5FAE7ED, 0xA558F22A, 0xA5602654, kOld, kOld}},
      {0, 0, 0, 0, 719,
       {0xA5000000, 0xA5010805, 0xA581CF0A, 0xA58CD80C, 0xA598E115, 0xA58835F8, 0xA5AC0E78, 0xA5D31848,
        0xA5E4CD5B, 0xA5326856}},
  };
  constexpr int kPitch = 1030;  // surface rows longer than the output
  for (const fill_case& c : cases) {
    output_nostretch = c.nostretch;
    output_keep_aspect = c.keep;
    output_crop_x0 = c.crop;
    output_scanline_first = c.first;
    output_scanline_last = c.last;
    std::vector<uint32_t> surf(size_t(kPitch) * 768, kOld);
    disp_fill_output(reinterpret_cast<uint8_t*>(surf.data()), kPitch * 4);
    for (int k = 0; k < 10; ++k)
      EXPECT_EQ(surf[size_t(at[k][1]) * kPitch + at[k][0]], c.px[k])
          << int(c.nostretch) << int(c.keep) << " rows " << c.first << ".." << c.last << " at " << at[k][0]
          << "," << at[k][1];
    if (c.nostretch) {  // the bars are not written at all
      for (int y : {0, 95, 672, 767})
        for (int x = 0; x < 1024; ++x) ASSERT_EQ(surf[size_t(y) * kPitch + x], kOld) << x << "," << y;
    }
    for (int y = 0; y < 768; ++y) ASSERT_EQ(surf[size_t(y) * kPitch + 1024], kOld) << y;
  }
}

// Pairs take source pixels (k x 2i / 2 + i mod 2, row step x j), the 800 x 600 rows stepping
// 3, 2, 3, ...; means take the per-byte truncated mean of their four listed pixels; bars are
// zero rows of the destination's width above and below. Surface rows are 3 pixels longer.
TEST(DispOutputRules, EveryShrinkKernelAtAFewPixels) {
  using kernel_fn = int (*)(const uint32_t*, uint8_t*, int32_t);
  struct px_case {
    int x, y;
    uint32_t v;
  };
  struct shrink_case {
    kernel_fn fn;
    int sw, sh, dw, dh;
    std::vector<px_case> px;
  };
  const shrink_case cases[] = {
      {disp_shrink_1280x720_to_320x240, 1280, 720, 320, 240,
       {{0, 0, 0x00000000}, {319, 29, 0x00000000}, {0, 30, 0x04030201}, {1, 30, 0x0D040204}, {3, 31, 0x79181820},
        {318, 32, 0x04C368F1}, {319, 209, 0xF1703CB8}, {5, 210, 0x00000000}, {319, 239, 0x00000000}}},
      {disp_shrink_1920x1080_to_320x240, 1920, 1080, 320, 240,
       {{0, 0, 0x00000000}, {319, 29, 0x00000000}, {0, 30, 0x04030201}, {1, 30, 0x0D040204}, {3, 31, 0xAF2A232E},
        {318, 32, 0x84231B69}, {319, 209, 0xE32ED992}, {5, 210, 0x00000000}, {319, 239, 0x00000000}}},
      {disp_shrink_640x480_to_320x240, 640, 480, 320, 240,
       {{0, 0, 0x04030201}, {1, 0, 0x0D040204}, {3, 1, 0x430E0D12}, {2, 3, 0x5E312113}, {318, 2, 0x8463B579},
        {319, 238, 0x257CED54}, {319, 239, 0x3772F756}}},
      {disp_shrink_800x600_to_320x240, 800, 600, 320, 240,
       {{0, 0, 0x04030201}, {1, 0, 0x0D040204}, {3, 1, 0x55161216}, {2, 3, 0x79402B18}, {318, 2, 0x243BE157},
        {319, 238, 0xEB5C68A8}, {319, 239, 0x064977AB}}},
      {disp_shrink_1280x720_to_320x240_mean, 1280, 720, 320, 240,
       {{0, 0, 0x00000000}, {319, 29, 0x00000000}, {0, 30, 0x110A0703}, {1, 30, 0x350A080F}, {3, 31, 0xA11E1E2B},
        {318, 32, 0x11C26DF3}, {319, 209, 0x196642C3}, {5, 210, 0x00000000}, {319, 239, 0x00000000}}},
      {disp_shrink_1920x1080_to_320x240_mean, 1920, 1080, 320, 240,
       {{0, 0, 0x00000000}, {319, 29, 0x00000000}, {0, 30, 0x160D0904}, {1, 30, 0x4C0F0A16}, {3, 31, 0xAE352B40},
        {318, 32, 0x9621226C}, {319, 209, 0x2219E1A4}, {5, 210, 0x00000000}, {319, 239, 0x00000000}}},
      {disp_shrink_1280x720_to_160x120_mean, 1280, 720, 160, 120,
       {{0, 0, 0x00000000}, {159, 14, 0x00000000}, {0, 15, 0x1A110C04}, {1, 15, 0x62110E1C}, {3, 16, 0x3A393A54},
        {158, 17, 0x1A8198E4}, {159, 104, 0xDA7932B4}, {5, 105, 0x00000000}, {159, 119, 0x00000000}}},
      {disp_shrink_1920x1080_to_160x120_mean, 1920, 1080, 160, 120,
       {{0, 0, 0x00000000}, {159, 14, 0x00000000}, {0, 15, 0x23181105}, {1, 15, 0x8F1C1429}, {3, 16, 0xD368567D},
        {158, 17, 0xA3C06355}, {159, 104, 0xC338CA8D}, {5, 105, 0x00000000}, {159, 119, 0x00000000}}},
      {disp_shrink_640x480_to_160x120_mean, 640, 480, 160, 120,
       {{0, 0, 0x110A0703}, {1, 0, 0x350A080F}, {3, 1, 0xA11E1E2B}, {2, 3, 0xC5664527}, {158, 2, 0x9142CD73},
        {159, 118, 0x4592DE4F}, {159, 119, 0x2976F253}}},
      {disp_shrink_800x600_to_160x120_mean, 800, 600, 160, 120,
       {{0, 0, 0x110A0703}, {1, 0, 0x3E0A0812}, {3, 1, 0xC5322335}, {2, 3, 0xB2725430}, {158, 2, 0x314C7E4F},
        {159, 118, 0xC23653A2}, {159, 119, 0xEF566CA7}}},
      {disp_shrink_1280x720_to_640x480_mean, 1280, 720, 640, 480,
       {{0, 0, 0x00000000}, {639, 59, 0x00000000}, {0, 60, 0x0D060403}, {1, 60, 0x1F060409}, {3, 61, 0x55100F17},
        {638, 62, 0x0DE257FB}, {639, 419, 0x395C49CB}, {5, 420, 0x00000000}, {639, 479, 0x00000000}}},
      {disp_shrink_1920x1080_to_640x480_mean, 1920, 1080, 640, 480,
       {{0, 0, 0x00000000}, {639, 59, 0x00000000}, {0, 60, 0x0D060403}, {1, 60, 0x2806050C}, {3, 61, 0x791C1521},
        {638, 62, 0x8D508077}, {639, 419, 0x4F0CECAF}, {5, 420, 0x00000000}, {639, 479, 0x00000000}}},
      {disp_shrink_640x480_to_320x240_mean, 640, 480, 320, 240,
       {{0, 0, 0x0D060403}, {1, 0, 0x1F060409}, {3, 1, 0x55100F17}, {2, 3, 0x67342315}, {318, 2, 0x8D62B77B},
        {319, 238, 0x377AEF59}, {319, 239, 0x496CF95B}}},
      {disp_shrink_800x600_to_320x240_mean, 800, 600, 320, 240,
       {{0, 0, 0x0D060403}, {1, 0, 0x2806050C}, {3, 1, 0x701B151E}, {2, 3, 0x823E2D1A}, {318, 2, 0x2D3AE459},
        {319, 238, 0x46596AB0}, {319, 239, 0x216479B3}}},
  };
  saved_output keep_settings;
  for (const shrink_case& c : cases) {
    screen_width = c.sw;
    screen_height = c.sh;
    std::vector<uint32_t> src(size_t(c.sw) * c.sh);
    for (int y = 0; y < c.sh; ++y)
      for (int x = 0; x < c.sw; ++x) src[size_t(y) * c.sw + x] = shrink_px(uint32_t(x), uint32_t(y));
    const int pitch = c.dw + 3;
    std::vector<uint32_t> dst(size_t(pitch) * c.dh, kOld);
    ASSERT_EQ(c.fn(src.data(), reinterpret_cast<uint8_t*>(dst.data()), pitch * 4), 1) << c.sw << " to " << c.dw;
    for (const px_case& p : c.px)
      EXPECT_EQ(dst[size_t(p.y) * pitch + p.x], p.v)
          << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh << " at " << p.x << "," << p.y;
    for (int y = 0; y < c.dh; ++y) ASSERT_EQ(dst[size_t(y) * pitch + c.dw], kOld) << c.sw << " to " << c.dw;
  }
}
}  // namespace output_rules
