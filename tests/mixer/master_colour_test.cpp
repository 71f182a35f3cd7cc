// The colour stage: its constant tables, the tables it builds from the parameters (exact
// entries), the generator wrap of the tint colour, and the apply on small frames.
#include <gtest/gtest.h>

#include <vector>

#include "mixer/master/master_kernels.h"
#include "tests/mixer/master_support.h"

using namespace mastertest;

namespace {

// Checks the colour stage from its constants up to whole frames. The palette and the tone curves
// are compared with listed values, then mix_colour_tables_from turns settings into one table per
// channel and a grey table, whose entries are checked directly. mix_colour_settings_now takes the
// same settings from mix_state and adds the generator. The apply test sets mix_state, calls
// mix_colour_tables_build, then mix_colour_apply, and reads the output frame. The last tests hold
// the fast kernels to the reference ones.
struct rgb_at {
  int index, r, g, b;
};

TEST(MasterColour, HuePaletteHoldsEveryListedColour) {
  const rgb_at listed[] = {
      {0, 255, 0, 0},     {10, 255, 51, 0},   {16, 255, 93, 0},   {20, 255, 124, 0},
      {30, 255, 199, 0},  {32, 255, 211, 0},  {41, 255, 255, 0},  {48, 226, 255, 0},
      {52, 202, 255, 0},  {63, 126, 255, 0},  {64, 118, 255, 0},  {74, 49, 255, 0},
      {80, 17, 255, 0},   {84, 1, 255, 0},    {85, 0, 255, 1},    {96, 0, 255, 52},
      {108, 0, 255, 130}, {112, 0, 255, 158}, {120, 0, 255, 209}, {128, 0, 255, 247},
      {130, 0, 255, 254}, {131, 0, 253, 255}, {141, 0, 202, 255}, {144, 0, 181, 255},
      {151, 0, 128, 255}, {160, 0, 60, 255},  {161, 0, 54, 255},  {171, 0, 1, 255},
      {172, 2, 0, 255},   {176, 16, 0, 255},  {183, 52, 0, 255},  {192, 110, 0, 255},
      {195, 131, 0, 255}, {206, 202, 0, 255}, {208, 215, 0, 255}, {217, 253, 0, 255},
      {218, 255, 0, 254}, {224, 255, 0, 224}, {227, 255, 0, 204}, {237, 255, 0, 126},
      {240, 255, 0, 101}, {246, 255, 0, 55},  {255, 255, 0, 4},
  };
  for (const auto& e : listed) {
    const mix_rgb c = mix_hue_palette[e.index];
    EXPECT_EQ(c.r, e.r) << e.index;
    EXPECT_EQ(c.g, e.g) << e.index;
    EXPECT_EQ(c.b, e.b) << e.index;
  }
}

TEST(MasterColour, HuePaletteIsTheWheelEntryForEntry) {
  // 0xRRGGBB, entry by entry.
  const uint32_t wheel[256] = {
      0xff0000, 0xff0400, 0xff0800, 0xff0b00, 0xff1000, 0xff1500, 0xff1a00, 0xff2000,
      0xff2600, 0xff2c00, 0xff3300, 0xff3900, 0xff4000, 0xff4700, 0xff4e00, 0xff5500,
      0xff5d00, 0xff6500, 0xff6d00, 0xff7400, 0xff7c00, 0xff8400, 0xff8b00, 0xff9300,
      0xff9b00, 0xffa300, 0xffaa00, 0xffb100, 0xffb900, 0xffc000, 0xffc700, 0xffcd00,
      0xffd300, 0xffda00, 0xffe000, 0xffe500, 0xffea00, 0xfff000, 0xfff400, 0xfff800,
      0xfffc00, 0xffff00, 0xfbff00, 0xf9ff00, 0xf4ff00, 0xf0ff00, 0xebff00, 0xe6ff00,
      0xe2ff00, 0xdcff00, 0xd6ff00, 0xd1ff00, 0xcaff00, 0xc3ff00, 0xbdff00, 0xb7ff00,
      0xb0ff00, 0xa8ff00, 0xa1ff00, 0x9bff00, 0x94ff00, 0x8cff00, 0x84ff00, 0x7eff00,
      0x76ff00, 0x6fff00, 0x68ff00, 0x60ff00, 0x59ff00, 0x52ff00, 0x4bff00, 0x44ff00,
      0x3eff00, 0x37ff00, 0x31ff00, 0x2cff00, 0x26ff00, 0x20ff00, 0x1bff00, 0x15ff00,
      0x11ff00, 0x0dff00, 0x08ff00, 0x05ff00, 0x01ff00, 0x00ff01, 0x00ff04, 0x00ff08,
      0x00ff0c, 0x00ff10, 0x00ff15, 0x00ff19, 0x00ff1e, 0x00ff23, 0x00ff28, 0x00ff2e,
      0x00ff34, 0x00ff3a, 0x00ff40, 0x00ff47, 0x00ff4d, 0x00ff53, 0x00ff5a, 0x00ff60,
      0x00ff68, 0x00ff6e, 0x00ff75, 0x00ff7c, 0x00ff82, 0x00ff8a, 0x00ff91, 0x00ff98,
      0x00ff9e, 0x00ffa5, 0x00ffab, 0x00ffb2, 0x00ffb8, 0x00ffbf, 0x00ffc6, 0x00ffcb,
      0x00ffd1, 0x00ffd7, 0x00ffdb, 0x00ffe1, 0x00ffe6, 0x00ffeb, 0x00ffef, 0x00fff3,
      0x00fff7, 0x00fffa, 0x00fffe, 0x00fdff, 0x00fbff, 0x00f6ff, 0x00f1ff, 0x00edff,
      0x00e8ff, 0x00e3ff, 0x00dcff, 0x00d6ff, 0x00d0ff, 0x00caff, 0x00c3ff, 0x00bcff,
      0x00b5ff, 0x00adff, 0x00a6ff, 0x009eff, 0x0096ff, 0x008fff, 0x0088ff, 0x0080ff,
      0x0078ff, 0x0070ff, 0x0068ff, 0x0061ff, 0x0059ff, 0x0051ff, 0x004bff, 0x0043ff,
      0x003cff, 0x0036ff, 0x002fff, 0x0028ff, 0x0023ff, 0x001dff, 0x0018ff, 0x0012ff,
      0x000eff, 0x0009ff, 0x0006ff, 0x0001ff, 0x0200ff, 0x0500ff, 0x0800ff, 0x0c00ff,
      0x1000ff, 0x1500ff, 0x1900ff, 0x1d00ff, 0x2300ff, 0x2800ff, 0x2e00ff, 0x3400ff,
      0x3900ff, 0x3f00ff, 0x4600ff, 0x4c00ff, 0x5300ff, 0x5900ff, 0x6000ff, 0x6700ff,
      0x6e00ff, 0x7400ff, 0x7b00ff, 0x8300ff, 0x8900ff, 0x9100ff, 0x9700ff, 0x9e00ff,
      0xa400ff, 0xac00ff, 0xb200ff, 0xb800ff, 0xbf00ff, 0xc400ff, 0xca00ff, 0xd100ff,
      0xd700ff, 0xdc00ff, 0xe100ff, 0xe500ff, 0xea00ff, 0xee00ff, 0xf200ff, 0xf600ff,
      0xfa00ff, 0xfd00ff, 0xff00fe, 0xff00fa, 0xff00f5, 0xff00f1, 0xff00ec, 0xff00e6,
      0xff00e0, 0xff00da, 0xff00d3, 0xff00cc, 0xff00c5, 0xff00bf, 0xff00b7, 0xff00af,
      0xff00a7, 0xff009f, 0xff0096, 0xff008f, 0xff0086, 0xff007e, 0xff0075, 0xff006d,
      0xff0065, 0xff005d, 0xff0055, 0xff004d, 0xff0046, 0xff003e, 0xff0037, 0xff0030,
      0xff0028, 0xff0023, 0xff001d, 0xff0017, 0xff0011, 0xff000c, 0xff0008, 0xff0004,
  };
  for (int i = 0; i < 256; ++i) {
    const mix_rgb c = mix_hue_palette[i];
    EXPECT_EQ(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b, wheel[i]) << i;
  }
}

TEST(MasterColour, ToneCurvesHoldTheirSixteenthEntries) {
  const int bright[] = {0, 23, 46, 71, 98, 128, 157, 183, 206, 225, 236, 245, 249, 252, 254, 254};
  const int dark[] = {0, 0, 0, 0, 2, 8, 16, 31, 45, 66, 93, 121, 153, 183, 212, 237};
  for (int k = 0; k < 16; ++k) {
    EXPECT_EQ(mix_curve_bright[16 * k], bright[k]) << k;
    EXPECT_EQ(mix_curve_dark[16 * k], dark[k]) << k;
  }
  EXPECT_EQ(mix_curve_bright[255], 255);
  EXPECT_EQ(mix_curve_dark[255], 255);
  EXPECT_EQ(mix_curve_bright[241], 255);
  EXPECT_EQ(mix_curve_bright[240], 254);
  // The dark curve is flat at 0 up to 52 and lifts to 1 at 53; the sixteenths alone only place the
  // lift between 48 and 64.
  for (int v = 0; v <= 52; ++v) EXPECT_EQ(mix_curve_dark[v], 0) << v;
  EXPECT_EQ(mix_curve_dark[53], 1);
}

// Brightness 64 is the value at which neither tone curve acts, and the zeros elsewhere leave each
// table entry equal to its index. Key ends of 0 and 0 count as no key: red entry 0 is expected to
// stay 0, though key colour 0 has red 255.
mix_colour_settings neutral() {
  mix_colour_settings s{};
  s.brightness = 64;
  return s;
}

struct lut_check {
  int channel;  // 0 blue, 1 green, 2 red, 3 all three
  int from, to;
  int value;  // -1: the identity (entry = its index)
};
struct table_case {
  const char* name;
  mix_colour_settings s;
  std::vector<lut_check> checks;
};

// Writes each pair of member pointer and value over neutral(), from left to right, so fields that
// are not named keep their neutral value.
mix_colour_settings with(std::initializer_list<std::pair<int32_t mix_colour_settings::*, int32_t>> v) {
  mix_colour_settings s = neutral();
  for (const auto& [field, value] : v) s.*field = value;
  return s;
}

using S = mix_colour_settings;

// Brightness above 64 blends towards mix_curve_bright and below it towards mix_curve_dark. Entry
// 128 becomes the full curve value 206 at 127 and 45 at 0; 96 is about half way up and gives 167,
// between 128 and 206. Contrast 127 stretches the upper half of the levels over the whole range.
TEST(MasterColour, TablesFromSettings) {
  // The key cases share one fade. Inside key_down..key_up an entry becomes the key colour's
  // channel; at distance d from the band, for d from 1 to 15, it moves (17 - d) / 17 of the way
  // there, and from 16 on it is left alone. With key colour 171, blue 255, entry 99 gives 99 + 156
  // * 16 / 17 = 245 and entry 85 gives 85 + 170 * 2 / 17 = 105. With key_level_clear the fade
  // starts from 0 instead: 255 * 16 / 17 = 240 and 255 * 2 / 17 = 30.
  const table_case cases[] = {
      {"neutral", neutral(), {{3, 0, 255, -1}}},
      {"bright127", with({{&S::brightness, 127}}), {{3, 16, 16, 23}, {3, 128, 128, 206}}},
      {"bright0", with({{&S::brightness, 0}}), {{3, 0, 52, 0}, {3, 128, 128, 45}}},
      {"bright96", with({{&S::brightness, 96}}), {{3, 16, 16, 19}, {3, 128, 128, 167}}},
      {"contrast127",
       with({{&S::contrast, 127}}),
       {{3, 0, 127, 0}, {3, 128, 128, 1}, {3, 191, 191, 127}, {3, 255, 255, 255}}},
      {"tint red full",
       with({{&S::colorize, 127}, {&S::colorize_color, 0}}),
       {{0, 0, 255, 0}, {1, 0, 255, 0}, {2, 0, 255, -1}}},
      {"tint yellow half",
       with({{&S::colorize, 64}, {&S::colorize_color, 41}}),
       {{0, 200, 200, 100}, {1, 200, 200, 200}, {2, 200, 200, 200}}},
      {"key 100..150 blue",
       with({{&S::key_down, 100}, {&S::key_up, 150}, {&S::key_color, 171}}),
       {{0, 100, 150, 255}, {1, 100, 150, 1}, {2, 100, 150, 0},
        {0, 99, 99, 245}, {1, 99, 99, 7}, {2, 99, 99, 6},
        {0, 85, 85, 105}, {1, 85, 85, 76}, {2, 85, 85, 75},
        {3, 0, 84, -1}, {3, 166, 255, -1}}},
      {"key 100..150 blue, cleared",
       with({{&S::key_down, 100}, {&S::key_up, 150}, {&S::key_color, 171},
             {&S::key_level_clear, 1}}),
       {{3, 0, 84, 0}, {3, 166, 255, 0}, {0, 99, 99, 240}, {1, 99, 99, 0}, {2, 99, 99, 0},
        {0, 85, 85, 30}}},
      {"key 5..250 red, cleared",
       with({{&S::key_down, 5}, {&S::key_up, 250}, {&S::key_color, 0},
             {&S::key_level_clear, 1}}),
       {{2, 5, 250, 255}, {2, 4, 4, 240}, {2, 251, 251, 240}, {2, 1, 1, 195},
        {2, 254, 254, 195}, {2, 0, 0, 0}, {2, 255, 255, 0}, {0, 0, 255, 0}, {1, 0, 255, 0}}},
      {"key reversed ends, cleared",
       with({{&S::key_down, 150}, {&S::key_up, 100}, {&S::key_level_clear, 1}}),
       {{3, 0, 255, 0}}},
      {"key reversed ends", with({{&S::key_down, 150}, {&S::key_up, 100}}), {{3, 0, 255, -1}}},
      {"key green",
       with({{&S::key_down, 100}, {&S::key_up, 150}, {&S::key_color, 85}}),
       {{0, 100, 150, 1}, {1, 100, 150, 255}, {2, 100, 150, 0}, {0, 99, 99, 7},
        {3, 165, 165, -2}, {3, 166, 166, -1}}},
      {"key everything",
       with({{&S::key_down, 0}, {&S::key_up, 255}, {&S::key_color, 41}}),
       {{0, 0, 255, 0}, {1, 0, 255, 255}, {2, 0, 255, 255}}},
      // Settings outside their ranges are clamped before they index anything.
      {"clamped", with({{&S::contrast, 999}, {&S::brightness, -5}, {&S::colorize_color, 9999}}),
       {{3, 0, 127, 0}}},
  };
  // Two edges of the cases above: for the key 5..250, entries 0 and 255 stay 0 although they lie
  // only 5 from the band, where the fade would give 255 * 12 / 17 = 180. With reversed ends there
  // is no band, yet the clear still empties the tables.
  for (const auto& c : cases) {
    uint8_t lut[3][256];
    // The index is the sum of three bytes, at most 3 * 255 = 765, so 768 entries cover every
    // pixel.
    uint8_t grey[768];
    mix_colour_tables_from(c.s, lut, grey);
    for (const auto& k : c.checks)
      for (int ch = 0; ch < 3; ++ch) {
        if (k.channel != 3 && k.channel != ch) continue;
        for (int v = k.from; v <= k.to; ++v) {
          int want = k.value;
          if (want == -1) want = v;
          // -2: 2/17 of the way from the entry to the key colour's channel
          if (want == -2) {
            const int key_ch[3] = {1, 255, 0};
            // The product comes before the division, which drops the fraction towards zero, for
            // negative steps too. Entry 165 gives green 165 + 180 / 17 = 175 and blue 165 - 328 /
            // 17 = 146.
            want = v + (key_ch[ch] - v) * 2 / 17;
          }
          EXPECT_EQ(lut[ch][v], want) << c.name << " channel " << ch << " entry " << v;
        }
      }
  }
}

// A grey level goes through the brightness curve twice, a channel entry once. Sum 48 is level 16:
// the channel table gives 23 there, and the grey table runs that 23 through the curve again and
// gives 32.
TEST(MasterColour, GreyTableTakesTheContrastTwice) {
  uint8_t lut[3][256];
  uint8_t grey[768];
  mix_colour_tables_from(with({{&S::brightness, 127}}), lut, grey);
  EXPECT_EQ(grey[48], 32);  // level 16
  EXPECT_EQ(lut[0][16], 23);
  mix_colour_tables_from(neutral(), lut, grey);
  for (int i = 0; i < 768; ++i) EXPECT_EQ(grey[i], i / 3) << i;
  // The key and the clear do not reach the grey table.
  mix_colour_tables_from(with({{&S::key_down, 0}, {&S::key_up, 255}, {&S::key_level_clear, 1}}),
                         lut, grey);
  EXPECT_EQ(grey[300], 100);
}

// The sum of tint index and generator is wrapped once by 255 and then clamped to 0..255. 250 + 10
// = 260 becomes 5, and 250 - 253 = -3 becomes 252. One wrap is not enough for 0 - 300, which
// reaches -45 and is clamped to 0, nor for 0 + 600, which reaches 345 and is clamped to 255.
TEST(MasterColour, GeneratorMovesTheTintIndexWithWrapBy255) {
  small_screen scr(4, 2);
  struct c {
    int color, gen_on, out1, want;
  };
  const c cases[] = {{250, 1, 10, 5},    {250, 1, -253, 252}, {250, 0, 10, 250},
                     {250, 1, 20, 15},   {250, 1, -300, 205}, {0, 1, -300, 0},
                     {0, 1, 256, 1},     {0, 1, -1, 254},     {0, 1, 600, 255}};
  for (const auto& k : cases) {
    mix_state.colorize_color = k.color;
    mix_state.colorize_color_gen = k.gen_on;
    mix_state.mix_gen.out1 = k.out1;
    EXPECT_EQ(mix_colour_settings_now().colorize_color, k.want)
        << k.color << " " << k.gen_on << " " << k.out1;
  }
  mix_state.brightness = 120;
  mix_state.brightness_gen = 1;
  mix_state.mix_gen.out1 = 30;
  // Brightness and contrast are clamped, not wrapped: 120 + 30 = 150 stops at 127, and 5 - 10 = -5
  // stops at 0.
  EXPECT_EQ(mix_colour_settings_now().brightness, 127);
  mix_state.contrast = 5;
  mix_state.contrast_gen = 1;
  mix_state.mix_gen.out1 = -10;
  EXPECT_EQ(mix_colour_settings_now().contrast, 0);
  mix_state.colorize = 50;
  mix_state.colorize_gen = 0;
  EXPECT_EQ(mix_colour_settings_now().colorize, 50);
}

TEST(MasterColour, ApplyMovesTheMixIntoTheOutput) {
  small_screen scr(4, 2);
  const uint32_t in[8] = {px(120, 30, 200, 9), px(0, 0, 0, 1),   px(255, 255, 255, 2),
                          px(10, 20, 30, 3),   px(125, 125, 125), px(99, 151, 100),
                          px(1, 2, 3),         px(200, 100, 50)};
  std::memcpy(frame_target, in, sizeof in);
  // 0xAB differs from each fourth byte of the input (9, 1, 2, 3 and 0), so the checks can tell a
  // kept output byte from a copied one.
  for (int i = 0; i < 8; ++i) frame_pool.frame_output[i] = 0xAB000000u;

  // Neutral: B, G, R pass, the output's fourth byte stays.
  mix_colour_tables_build();
  mix_colour_apply();
  for (int i = 0; i < 8; ++i) EXPECT_EQ(frame_pool.frame_output[i], (in[i] & 0xFFFFFFu) | 0xAB000000u) << i;

  // The key works on each channel alone.
  mix_state.key_down = 100;
  mix_state.key_up = 150;
  mix_state.key_color = 171;
  mix_colour_tables_build();
  mix_colour_apply();
  EXPECT_EQ(frame_pool.frame_output[0], px(255, 30, 200, 0xAB));
  EXPECT_EQ(frame_pool.frame_output[4], px(255, 1, 0, 0xAB));
  // Blue 99 is one below the band: 99 + 156 * 16 / 17 = 245. Green is one above it: 151 - 150 * 16
  // / 17 = 10. Red 100 is the lower end, which belongs to the band, and becomes 0.
  EXPECT_EQ(frame_pool.frame_output[5], px(245, 10, 0, 0xAB));  // green 151 sits next to the band

  // Grey: one lookup by the sum, fourth byte 0; the key has no effect there.
  mix_state.gray = 1;
  mix_colour_tables_build();
  mix_colour_apply();
  // 10 + 20 + 30 = 60, and entry 60 is 20. Pixel 4 sums to 375 and gives 125, a level inside the
  // key band.
  EXPECT_EQ(frame_pool.frame_output[3], px(20, 20, 20, 0));
  EXPECT_EQ(frame_pool.frame_output[2], px(255, 255, 255, 0));
  EXPECT_EQ(frame_pool.frame_output[4], px(125, 125, 125, 0));
  // The input is left alone.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(frame_target[i], in[i]);
}

TEST(MasterColour, FastApplyEqualsReference) {
  uint8_t lut[3][256];
  uint8_t grey[768];
  mix_colour_settings s = with({{&S::brightness, 100}, {&S::contrast, 30}, {&S::colorize, 70},
                                {&S::colorize_color, 190}, {&S::key_down, 40},
                                {&S::key_up, 90}, {&S::key_color, 20}});
  mix_colour_tables_from(s, lut, grey);
  for (auto [w, h] : {std::pair{1280, 720}, std::pair{1366, 768}}) {
    const size_t n = static_cast<size_t>(w) * h;
    const auto src = random_frame(n, 7);
    // Both frame sizes are multiples of 16 pixels, so one less leaves a tail of 15. The last pixel
    // then lies outside the count, and since a and b start out equal, comparing the whole vectors
    // also catches a fast kernel that writes to it.
    for (int64_t count : {static_cast<int64_t>(n), static_cast<int64_t>(n) - 1}) {
      auto a = random_frame(n, 8), b = a;
      mix_lut3_apply_ref(a.data(), src.data(), lut, count);
      mix_lut3_apply(b.data(), src.data(), lut, count);
      EXPECT_EQ(a, b) << w;
      mix_grey_apply_ref(a.data(), src.data(), grey, count);
      mix_grey_apply(b.data(), src.data(), grey, count);
      EXPECT_EQ(a, b) << w;
    }
    // In place.
    auto a = src, b = src;
    mix_lut3_apply_ref(a.data(), a.data(), lut, static_cast<int64_t>(n));
    mix_lut3_apply(b.data(), b.data(), lut, static_cast<int64_t>(n));
    EXPECT_EQ(a, b);
  }
}

// Tables that change nothing take a copy of the colour bytes that keeps the fourth byte; one
// entry off the identity must take the lookups again.
TEST(MasterColour, IdentityTablesEqualReference) {
  uint8_t lut[3][256];
  for (auto& t : lut)
    for (int v = 0; v < 256; ++v) t[v] = static_cast<uint8_t>(v);
  // Round -1 runs the pure identity; rounds 0, 1 and 2 change one entry of the blue, green or red
  // table, so a shortcut that looked at only some tables would differ from the reference.
  for (int off : {-1, 0, 1, 2}) {
    if (off >= 0) lut[off][200] = 7;
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{1366, 768}, std::pair{7, 3}}) {
      const size_t n = static_cast<size_t>(w) * h;
      const auto src = random_frame(n, 11);
      auto a = random_frame(n, 12), b = a;
      mix_lut3_apply_ref(a.data(), src.data(), lut, static_cast<int64_t>(n));
      mix_lut3_apply(b.data(), src.data(), lut, static_cast<int64_t>(n));
      EXPECT_EQ(a, b) << w << " changed table " << off;
    }
    if (off >= 0) lut[off][200] = 200;
  }
}

// Three unrelated random tables, on and off the byte-permute path, at frame sizes and at
// counts that leave every remainder of a 16-pixel group; in place too.
TEST(MasterColour, RandomTablesEqualReferenceOnBothPaths) {
  uint8_t lut[3][256];
  uint32_t seed = 12345;
  for (auto& t : lut)
    for (auto& x : t) {
      // The fixed seed gives the same tables in each run. The unsigned product wraps at 32 bits,
      // and the entry comes from the top byte because the low bits of such a generator repeat
      // after short periods.
      seed = seed * 1664525u + 1013904223u;
      x = static_cast<uint8_t>(seed >> 24);
    }
  for (int permutes : {1, 0}) {
    mix_lut3_permutes = permutes;
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{1366, 768}, std::pair{7, 3},
                        std::pair{17, 5}, std::pair{1, 1}, std::pair{33, 1}, std::pair{15, 31}}) {
      const size_t n = static_cast<size_t>(w) * h;
      const auto src = random_frame(n, 21);
      auto a = random_frame(n, 22), b = a;
      mix_lut3_apply_ref(a.data(), src.data(), lut, static_cast<int64_t>(n));
      mix_lut3_apply(b.data(), src.data(), lut, static_cast<int64_t>(n));
      EXPECT_EQ(a, b) << w << "x" << h << " permutes " << permutes;
      auto c = src, d = src;
      mix_lut3_apply_ref(c.data(), c.data(), lut, static_cast<int64_t>(n));
      mix_lut3_apply(d.data(), d.data(), lut, static_cast<int64_t>(n));
      EXPECT_EQ(c, d) << w << "x" << h << " in place, permutes " << permutes;
    }
  }
  // The switch is global and outlives the test. The EXPECT checks above do not leave the function
  // on a mismatch, so this line is still reached.
  mix_lut3_permutes = 1;
}

}  // namespace
