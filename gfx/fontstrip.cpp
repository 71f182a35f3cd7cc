/*
 * Draws text by copying ink pixels out of a glyph strip into the frame. The separators in row 0
 * are first gathered into a table of glyph starts, and each byte of the text then takes its start
 * and width from that table. The height found in column 0 serves both as glyph height and as line
 * step.
 */
#include "gfx/fontstrip.h"

#include <cstring>
#include <vector>

#include "core/mem.h"

namespace {
constexpr uint8_t separator = 127;
constexpr uint8_t ink = 255;

bool strip_ok(const font_strip* f) {
  return f && f->kind == 1 && f->pixels && f->width > 0 && f->height > 0;
}
}  // namespace

int32_t font_strip_height(const font_strip* font) {
  if (!strip_ok(font)) return 0;
  if (font->pixels[0] == separator) return 0;
  for (int32_t r = 1; r < font->height; ++r)
    if (font->pixels[int64_t{r} * font->width] == separator) return r;
  return font->height;
}

int gfx_text_font_strip(uint32_t* frame, const font_strip* font, int32_t x, int32_t y,
                        const char* text, const uint8_t* rgb) {
  if (!text) return 0;
  const int len = static_cast<int>(std::strlen(text));
  if (!frame || !rgb || !strip_ok(font)) return len;
  const uint32_t colour = uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
  const int32_t height = font_strip_height(font);
  const int32_t W = screen_width, H = screen_height;
  const uint8_t* row0 = font->pixels;

  // Where each glyph starts: one walk of row 0 per call, never past the picture.
  std::vector<int32_t> starts{0};
  for (int32_t c = 0; c < font->width; ++c)
    if (row0[c] == separator) starts.push_back(c + 1);
  // The last start has no separator after it, so only starts.size() - 1 glyphs exist.
  const int64_t glyphs = static_cast<int64_t>(starts.size()) - 1;

  // 64-bit pens let a long text run past the frame's edges without overflow; the clipping below
  // works on them.
  int64_t pen_x = x, pen_y = y;
  for (int k = 0; k < len; ++k) {
    const uint8_t c = static_cast<uint8_t>(text[k]);
    if (c == 10 || c == 13) {
      pen_x = x;
      pen_y += height;
      continue;
    }
    // Byte 65 needs start 33, so it draws only when the strip has at least 34 separators.
    if (c < 32 || c - 32 >= glyphs) continue;
    const int32_t start = starts[c - 32];
    // With separators at columns 5 and 9 the starts are 0, 6 and 10, so the second glyph is 10 - 1
    // - 6 = 3 columns wide.
    const int32_t w = starts[c - 32 + 1] - 1 - start;
    for (int32_t l = 0; l < height && w > 0; ++l) {
      const int64_t fy = pen_y + l;
      if (fy < 0 || fy >= H) continue;
      const uint8_t* src = font->pixels + int64_t{l} * font->width + start;
      uint32_t* dst = frame + fy * W;
      for (int32_t i = 0; i < w; ++i) {
        const int64_t fx = pen_x + i;
        if (src[i] == ink && fx >= 0 && fx < W) dst[fx] = colour;
      }
    }
    pen_x += w + 1;
  }
  return len;
}
