// The colour stage of the master: per-channel tables built from the mixer parameters every
// frame (tint, tone curve, black level, colour key), applied to the mix on its way into the
// output frame.
#include <algorithm>
#include <cstring>

#include "core/bands.h"
#include "core/mem.h"
#include "mixer/master/master.h"
#include "mixer/master/master_kernels.h"
#include "mixer/mixer_state.h"

// Both curves start at 0 and end at 255, so black and white stay put at any brightness. In between
// the entries do not rise steadily (entry 5 is 8, entry 6 is 7), so nothing may rely on a monotone
// order.
const uint8_t mix_curve_bright[256] = {
    0, 2, 2, 5, 5, 8, 7, 10, 10, 12, 15, 15, 18, 18, 21, 23,
    23, 26, 28, 29, 29, 31, 32, 32, 34, 37, 38, 40, 40, 41, 44, 45,
    46, 46, 48, 49, 52, 53, 55, 57, 57, 59, 60, 63, 64, 65, 67, 68,
    71, 73, 74, 76, 77, 79, 81, 83, 85, 87, 88, 89, 91, 93, 95, 96,
    98, 100, 101, 103, 105, 106, 110, 111, 114, 116, 116, 119, 120, 122, 123, 127,
    128, 130, 132, 133, 135, 138, 139, 141, 143, 144, 146, 148, 150, 152, 153, 154,
    157, 159, 161, 162, 164, 166, 168, 170, 170, 174, 174, 175, 178, 178, 182, 182,
    183, 185, 187, 189, 190, 192, 193, 195, 195, 197, 200, 200, 202, 203, 204, 206,
    206, 208, 210, 211, 212, 213, 214, 215, 215, 217, 219, 220, 220, 221, 223, 223,
    225, 226, 226, 227, 228, 228, 229, 230, 231, 231, 232, 234, 234, 234, 235, 235,
    236, 237, 237, 238, 239, 239, 240, 241, 241, 241, 242, 243, 243, 244, 243, 244,
    245, 245, 246, 245, 246, 247, 247, 246, 247, 248, 248, 247, 249, 249, 249, 249,
    249, 250, 250, 250, 250, 249, 251, 251, 250, 251, 251, 251, 252, 252, 252, 252,
    252, 252, 252, 253, 253, 253, 252, 253, 252, 253, 253, 253, 253, 253, 254, 254,
    254, 254, 253, 254, 253, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254,
    254, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
};

// Entries 0 to 52 are all 0: at brightness 0 the darkest inputs merge into black.
const uint8_t mix_curve_dark[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 1, 2, 1, 1, 1, 1, 1, 1, 1, 2, 3,
    2, 3, 3, 3, 2, 4, 4, 4, 3, 4, 5, 5, 5, 6, 6, 7,
    8, 7, 7, 8, 8, 9, 10, 9, 11, 11, 11, 12, 14, 13, 14, 15,
    16, 16, 18, 18, 20, 21, 21, 23, 25, 26, 26, 26, 28, 27, 30, 29,
    31, 31, 32, 32, 34, 33, 36, 36, 37, 38, 39, 39, 40, 41, 43, 44,
    45, 46, 48, 49, 50, 51, 53, 54, 55, 56, 58, 59, 60, 61, 64, 65,
    66, 67, 70, 71, 73, 73, 76, 77, 79, 80, 82, 85, 86, 87, 89, 91,
    93, 94, 96, 97, 99, 102, 104, 105, 106, 109, 110, 113, 114, 116, 119, 120,
    121, 125, 126, 128, 130, 132, 133, 135, 136, 139, 142, 144, 145, 148, 150, 152,
    153, 154, 156, 158, 160, 162, 164, 167, 169, 171, 171, 173, 176, 178, 179, 182,
    183, 186, 188, 190, 192, 194, 196, 198, 198, 200, 202, 204, 205, 208, 210, 210,
    212, 214, 216, 218, 218, 220, 222, 224, 226, 226, 228, 231, 231, 232, 235, 236,
    237, 238, 241, 240, 242, 242, 245, 246, 247, 249, 249, 251, 250, 253, 253, 255,
};

// Holds zeros until the first build, so applying it before then would give black.
uint8_t mix_colour_lut[3][256];

namespace {
int32_t with_gen(int32_t v, int32_t on, int32_t g, int32_t lo, int32_t hi) {
  return std::clamp(on ? v + g : v, lo, hi);
}
}  // namespace

// The generator output is read once, so all switched parameters of a frame move by the same value.
// The key fields are passed on raw; the table builder wraps them.
mix_colour_settings mix_colour_settings_now() {
  const mixer_state& m = mix_state;
  const int32_t g = m.mix_gen.out1;
  mix_colour_settings s{};
  int32_t c = m.colorize_color;
  if (m.colorize_color_gen) {
    // Wraps by 255, not 256: 256 becomes 1 and -1 becomes 254.
    c += g;
    // Only one turn is undone, and the bounds catch the rest: -300 becomes -45 and then 0, 600
    // becomes 345 and then 255.
    if (c < 0) c = std::max(c + 255, 0);
    if (c > 255) c = std::min(c - 255, 255);
  }
  // Without the generator an index out of range is clamped, not wrapped: 256 becomes 255 here.
  s.colorize_color = std::clamp(c, 0, 255);
  s.colorize = with_gen(m.colorize, m.colorize_gen, g, 0, 127);
  s.brightness = with_gen(m.brightness, m.brightness_gen, g, 0, 127);
  s.contrast = with_gen(m.contrast, m.contrast_gen, g, 0, 127);
  s.key_down = m.key_down;
  s.key_up = m.key_up;
  s.key_color = m.key_color;
  s.key_level_clear = m.key_level_clear;
  return s;
}

// The order of the steps matters: tint, then tone and contrast, then the grey table, then the
// optional clear, and the colour key last so that it lies on top.
void mix_colour_tables_from(const mix_colour_settings& in, uint8_t lut[3][256],
                            uint8_t grey[768]) {
  // Out-of-range settings are brought into the tables' ranges, so no index can leave them.
  const int32_t col = std::clamp(in.colorize, 0, 127);
  const int32_t bri = std::clamp(in.brightness, 0, 127);
  const int32_t con = std::clamp(in.contrast, 0, 127);
  const mix_rgb tint = mix_hue_palette[std::clamp(in.colorize_color, 0, 255)];
  const int32_t tint_ch[3] = {tint.b, tint.g, tint.r};

  int32_t tab[3][256];
  // Fades each value towards its tinted one by col / 127. For v = 200 and a tint channel of 51 the
  // tinted value is 40; col = 64 gives 200 - 80 = 120. Results stay within 0..255, as they later
  // serve as indices.
  for (int c = 0; c < 3; ++c)
    for (int v = 0; v < 256; ++v) tab[c][v] = v + (v * tint_ch[c] / 255 - v) * col / 127;

  uint8_t tone[256];
  for (int v = 0; v < 256; ++v) {
    // Brightness 63 and 64 are both neutral, with the curves fading in on either side. For v = 128
    // the bright curve has 206, so brightness 95 gives 128 + 78 * 31 / 63 = 166.
    const int32_t t = bri >= 64 ? v + (mix_curve_bright[v] - v) * (bri - 64) / 63
                                : v + (mix_curve_dark[v] - v) * (63 - bri) / 63;
    tone[v] = static_cast<uint8_t>(t);
  }
  uint8_t contrast[256];
  // Values below con turn black and the rest is stretched over the full tone curve: with con = 55,
  // j = 155 reads tone[127]. As con is at most 127, the divisor never drops below 128.
  for (int j = 0; j < 256; ++j)
    contrast[j] = j < con ? 0 : tone[(j - con) * 255 / (255 - con)];

  // Each entry holds a tinted value and is replaced by its contrast result, so one lookup per
  // channel covers all steps.
  for (auto& t : tab)
    for (auto& x : t) x = contrast[x];
  // Taken from the blue table after the contrast: grey gets the contrast twice.
  for (int i = 0; i < 256; ++i)
    grey[3 * i] = grey[3 * i + 1] = grey[3 * i + 2] = contrast[tab[0][i]];

  // Runs after the grey table was filled, so the clear affects only the colour path and leaves the
  // key band on black.
  if (in.key_level_clear)
    for (auto& t : tab) std::fill(std::begin(t), std::end(t), 0);

  // The limits are compared as given, before wrapping. The double modulo brings negative values
  // into 0..255 as well: -1 becomes 255.
  if (in.key_down < in.key_up) {
    const int32_t kd = ((in.key_down % 256) + 256) % 256;
    const int32_t ku = ((in.key_up % 256) + 256) % 256;
    const mix_rgb key = mix_hue_palette[((in.key_color % 256) + 256) % 256];
    const int32_t key_ch[3] = {key.b, key.g, key.r};
    // Both ends belong to the band, and each channel is keyed by its own value, not by the pixel's
    // brightness.
    for (int v = kd; v <= ku; ++v)
      for (int c = 0; c < 3; ++c) tab[c][v] = key_ch[c];
    // Soft edges from 16/17 next to the band down to 2/17; entries 0 and 255 stay.
    for (int j = 1; j <= 15; ++j) {
      const int lo = kd - j, hi = ku + j;
      for (int c = 0; c < 3; ++c) {
        // Over black with a key channel of 170 and kd = 100, entry 99 becomes 160 and entry 85
        // becomes 20.
        if (lo >= 1) tab[c][lo] += (key_ch[c] - tab[c][lo]) * (17 - j) / 17;
        if (hi <= 254) tab[c][hi] += (key_ch[c] - tab[c][hi]) * (17 - j) / 17;
      }
    }
  }
  // Every step mixes between values of 0..255, so the cast cuts nothing off.
  for (int c = 0; c < 3; ++c)
    for (int v = 0; v < 256; ++v) lut[c][v] = static_cast<uint8_t>(tab[c][v]);
}

// Fills the colour and grey tables together, so switching `gray` needs no other build. Must run
// before mix_colour_apply for new settings to show.
void mix_colour_tables_build() {
  mix_colour_tables_from(mix_colour_settings_now(), mix_colour_lut, mix_grey_lut);
}

void mix_colour_apply() {
  uint32_t* src = frame_target;
  uint32_t* dst = frame_pool.frame_output;
  // Without either buffer the output keeps its previous contents.
  if (!src || !dst) return;
  const int64_t n = static_cast<int64_t>(screen_width) * screen_height;
  // Every pixel on its own: the frame goes in bands over the idle render workers.
  auto grey = [&](int64_t lo, int64_t hi) { mix_grey_apply(dst + lo, src + lo, mix_grey_lut, hi - lo); };
  // The colour path keeps the fourth byte of the output pixel, while the grey path writes it as 0.
  auto colour = [&](int64_t lo, int64_t hi) { mix_lut3_apply(dst + lo, src + lo, mix_colour_lut, hi - lo); };
  if (mix_state.gray)
    bands_for(n, 16, grey);
  else
    bands_for(n, 16, colour);
}
