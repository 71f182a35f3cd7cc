// The painter's brush: the palette of one dab, the brush picture built from the blob through
// it, and the dab drawn with one of three blits.
#include <cmath>

#include "gfx/blit.h"
#include "gfx/blitters.h"
#include "tools/painter.h"

// The ramp fills the top n entries because the blob is brightest at its centre; lower levels keep
// the fill. With size 32 it takes entries 224 to 255, and an alpha brush rises from 0 there to 31
// * 255 / 32 = 247. A size of 0 or less skips the loop, so nothing is divided by zero.
void painter_palette(const painter_params* p, uint32_t* palette) {
  const bool erase = p->mode == 1;
  const int32_t n = p->size < 0 ? 0 : p->size > 256 ? 256 : p->size;
  const uint32_t fill = erase && !p->alpha_brush ? 0x808080u : 0u;
  for (int32_t i = 0; i < 256; ++i) palette[i] = fill;
  for (int32_t i = 0; i < n; ++i) {
    uint32_t e;
    if (p->alpha_brush) {
      e = static_cast<uint32_t>(i * 255 / n) << 24;
    } else if (!erase) {
      e = static_cast<uint32_t>(i * p->r / n) << 16 | static_cast<uint32_t>(i * p->g / n) << 8 |
          static_cast<uint32_t>(i * p->b / n);
    } else {
      auto ch = [&](int32_t v) {
        const int32_t u = (255 - i * v / n) >> 1;
        return static_cast<uint32_t>((u + (p->alfa * u - 128 * p->alfa) / 255) & 255);
      };
      e = ch(p->r) << 16 | ch(p->g) << 8 | ch(p->b);
    }
    palette[256 - n + i] = e;
  }
}

void painter_brush_build_ref(uint32_t* brush, const uint8_t* blob, const uint32_t* palette,
                             uint32_t orv, int32_t n) {
  for (int32_t i = 0; i < n; ++i) brush[i] = palette[blob[i]] | orv;
}

// The tail loop takes the n % 8 entries left over; a full 512 x 512 brush leaves none.
void painter_brush_build(uint32_t* brush, const uint8_t* blob, const uint32_t* palette,
                         uint32_t orv, int32_t n) {
  int32_t i = 0;
  // Eight lookups a step: independent loads the processor overlaps.
  for (; i + 8 <= n; i += 8) {
    const uint32_t a0 = palette[blob[i]], a1 = palette[blob[i + 1]], a2 = palette[blob[i + 2]],
                   a3 = palette[blob[i + 3]], a4 = palette[blob[i + 4]], a5 = palette[blob[i + 5]],
                   a6 = palette[blob[i + 6]], a7 = palette[blob[i + 7]];
    brush[i] = a0 | orv;
    brush[i + 1] = a1 | orv;
    brush[i + 2] = a2 | orv;
    brush[i + 3] = a3 | orv;
    brush[i + 4] = a4 | orv;
    brush[i + 5] = a5 | orv;
    brush[i + 6] = a6 | orv;
    brush[i + 7] = a7 | orv;
  }
  for (; i < n; ++i) brush[i] = palette[blob[i]] | orv;
}

// The row's whole brush picture is rebuilt for each dab, since size, colour, mode and strength all
// enter through the palette.
void painter_dab(const painter_params* p, uint32_t* frame, image* brush) {
  if (!painter_blob_ok || !brush->pixels) return;
  uint32_t palette[256];
  painter_palette(p, palette);
  const bool erase = p->mode == 1;
  // An alpha brush has its ramp in the top byte only, so the colour is ORed in below it. Erasing
  // leaves the colour 0, which makes the brush black.
  const uint32_t orv = p->alpha_brush && !erase
                           ? static_cast<uint32_t>((p->r & 255) << 16 | (p->g & 255) << 8 | (p->b & 255))
                           : 0u;
  painter_brush_build(reinterpret_cast<uint32_t*>(brush->pixels), painter_blob.pixels, palette, orv,
                      painter_blob_side * painter_blob_side);
  // Blob pixel (256, 256) has to land on the brush position.
  const int32_t x = p->x - 256, y = p->y - 256;
  // Clamped before the narrowing, or a strength of 256 would wrap to 0.
  const uint8_t alfa = static_cast<uint8_t>(p->alfa < 0 ? 0 : p->alfa > 255 ? 255 : p->alfa);
  if (p->alpha_brush) gfx_blit(frame, x, y, -1, -1, brush, 0, 0, 1, 0, alfa);
  else if (erase) gfx_blit_multiply(frame, x, y, -1, -1, brush, 0, 0);
  else gfx_blit_add_scaled(frame, x, y, -1, -1, brush, 0, 0, p->alfa);
}

void painter_blob_make(uint8_t* out) {
  for (int32_t y = 0; y < painter_blob_side; ++y)
    for (int32_t x = 0; x < painter_blob_side; ++x) {
      const double dx = x - 256, dy = y - 256;
      // An offset of (3, 4) gives distance 5 and level 250. Corners lie about 362 away, so levels
      // stop at 0 instead of wrapping.
      const int32_t d = static_cast<int32_t>(std::lround(std::sqrt(dx * dx + dy * dy)));
      out[y * painter_blob_side + x] = static_cast<uint8_t>(d >= 255 ? 0 : 255 - d);
    }
}
