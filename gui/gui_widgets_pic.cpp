#include "gui/gui_widgets_pic.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

uint8_t gui_knob_angle_map[24][24];

namespace {
uint32_t palette_template_pixels[40 * 40];
}  // namespace

// Static pixels, never freed: every palette widget copies from it.
image gui_palette_template{2, 40, 40, reinterpret_cast<uint8_t*>(palette_template_pixels), nullptr, nullptr, 0};

// The knob's arc runs clockwise from the lower left, over the top, to the lower right; the
// quarter at the bottom and a small hub are its gap. The palette's square holds a light ramp L
// (bright at the top) split left to right: a = L x (31 - x) / 31 is the grey part and its
// mirror L x x / 31 the colour amount, so a column runs from grey on the left to the pure hue
// on the right.
void gui_widget_tables_make() {
  constexpr double pi = 3.14159265358979323846;
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 24; ++x) {
      const double dx = x - 11, dy = y - 11;
      double deg = std::atan2(-dx, dy) * 180.0 / pi;  // 0 straight down, 90 left, 180 up
      if (deg < 0) deg += 360.0;
      const double swept = deg - 45.0;
      uint8_t t = 255;
      if (std::sqrt(dx * dx + dy * dy) >= 3.0 && swept >= 0.0 && swept <= 270.0)
        t = static_cast<uint8_t>(std::min(223.0, std::floor(swept * 224.0 / 270.0)));
      gui_knob_angle_map[y][x] = t;
    }
  }
  gui_palette_template.kind = 2;
  gui_palette_template.width = gui_palette_template.height = 40;
  gui_palette_template.pixels = reinterpret_cast<uint8_t*>(palette_template_pixels);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      uint32_t px = 0;
      if (y >= 32) {
        const mix_rgb c = hue_palette[x * 255 / 39];
        px = uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
      } else if (x < 32) {
        const uint32_t a = uint32_t((31 - y) * 255 / 31) * uint32_t(31 - x) / 31;
        px = a << 16 | a << 8 | a;
      }
      palette_template_pixels[y * 40 + x] = px;
    }
  }
}

void gui_knob_render(int32_t value, int32_t min, int32_t max, image* picture) {
  if (!picture || !picture->pixels || picture->kind != 1 || picture->width < 24 || picture->height < 24) return;
  if (max == min) return;
  const int32_t level = static_cast<int32_t>((int64_t{value} - min) * 223 / (int64_t{max} - min)) & 255;
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 24; ++x) {
      const int32_t t = gui_knob_angle_map[y][x];
      const double dx = x - 11, dy = y - 11;
      uint8_t px = 0;
      if (t <= 223 && std::sqrt(dx * dx + dy * dy) < 12.0) px = t < level ? 255 : 64;
      picture->pixels[y * picture->width + x] = px;
    }
  }
}

// Sum of absolute differences; the lowest index wins among equals.
int32_t gui_palette_nearest(const gui_w_palette* d) {
  const int32_t r = *d->red, g = *d->green, b = *d->blue;
  int64_t best = 0xFFFFFF;
  int32_t index = 0;
  for (int32_t i = 0; i < 256; ++i) {
    const mix_rgb& c = hue_palette[i];
    const int64_t dist = std::llabs(int64_t{c.r} - r) + std::llabs(int64_t{c.g} - g) + std::llabs(int64_t{c.b} - b);
    if (dist < best) {
      best = dist;
      index = i;
    }
  }
  return index;
}

void gui_palette_swatch(gui_w_palette* d) {
  image& p = d->picture;
  if (!p.pixels || p.kind != 2 || p.width < 32 || p.height < 32) return;
  const mix_rgb c = hue_palette[d->index & 255];
  const uint32_t* shade = reinterpret_cast<const uint32_t*>(gui_palette_template.pixels);
  auto* out = reinterpret_cast<uint32_t*>(p.pixels);
  auto mix = [](uint32_t a, uint32_t ch, uint32_t s) { return std::min<uint32_t>(255, a + ((ch * s) >> 8)); };
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const uint32_t a = shade[y * 40 + x] & 255, s = shade[y * 40 + 31 - x] & 255;
      out[y * p.width + x] = mix(a, c.r, s) << 16 | mix(a, c.g, s) << 8 | mix(a, c.b, s);
    }
  }
}
