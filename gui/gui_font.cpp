/*
 * Draws bitmap-font text and measures it. The gui_glyph8 functions write fixed 8 x 8 cells
 * straight to a surface by byte offsets, while the other glyph functions look a font up in
 * gui_fonts and write to a frame or an image. The string printers share one pen walk that hands
 * each glyph to the right drawer, and the printf forms format the text first and then call those
 * printers.
 */
#include "gui/gui_font.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/mem.h"
#include "gfx/raster.h"

// Each thread has its own copy, starting white, so setting it on one thread does not colour text
// that gui_frame_print_text draws on another.
thread_local uint32_t gui_text_colour = 0xFFFFFF;

namespace {
// Offsets and pitches here count bytes, not pixels, so a step of one pixel is 4.
inline uint32_t* row_at(uint32_t* surface, int32_t byte_offset) {
  return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(surface) + byte_offset);
}
}  // namespace

// Nothing is clipped: the caller must place the whole 8 x 8 cell inside the surface.
void gui_glyph8_opaque(const uint8_t* font_bits, int32_t glyph_offset, uint32_t* surface,
                       int32_t pitch, int32_t cell_offset, uint32_t fg, uint32_t bg) {
  // XOR with diff turns bg into fg: for fg 0xFFFFFF and bg 0x202020 diff is 0xDFDFDF, and 0x202020
  // ^ 0xDFDFDF gives 0xFFFFFF. A zero mask leaves bg.
  const uint32_t diff = fg ^ bg;
  for (int r = 0; r < 8; ++r) {
    const uint32_t b = font_bits[glyph_offset + r];
    uint32_t* d = row_at(surface, cell_offset + r * pitch);
    // A mask from each bit picks fg or bg without a branch.
    for (int c = 0; c < 8; ++c) d[c] = bg ^ (diff & (0u - ((b >> (7 - c)) & 1u)));
  }
}

void gui_glyph8_transparent(const uint8_t* font_bits, int32_t glyph_offset, uint32_t* surface,
                            int32_t pitch, int32_t cell_offset, uint32_t fg) {
  for (int r = 0; r < 8; ++r) {
    const uint32_t b = font_bits[glyph_offset + r];
    if (!b) continue;
    uint32_t* d = row_at(surface, cell_offset + r * pitch);
    for (int c = 0; c < 8; ++c)
      if (b & (0x80u >> c)) d[c] = fg;
  }
}

// The background is the picture in frame_output, darkened to a quarter and tinted by bg_addend.
// The source rows step by the screen's width and the target rows by pitch, so the two offsets are
// separate.
void gui_glyph8_shaded(const uint8_t* font_bits, int32_t glyph_offset, uint32_t* surface,
                       int32_t pitch, int32_t cell_offset, int32_t source_offset, uint32_t fg,
                       uint32_t bg_addend) {
  for (int r = 0; r < 8; ++r) {
    const uint32_t b = font_bits[glyph_offset + r];
    uint32_t* d = row_at(surface, cell_offset + r * pitch);
    const uint32_t* s = row_at(frame_output, source_offset + r * screen_width * 4);
    for (int c = 0; c < 8; ++c) {
      const uint32_t v = s[c];
      // The mask removes the bits that the shift brings in from the neighbouring channel, and the
      // top byte is kept: 0xFF804020 becomes 0xFF201008. A channel is then at most 0x3F, so an
      // addend of up to 0xC0 per channel cannot carry into the next.
      const uint32_t quarter = ((v >> 2) & 0x003F3F3Fu) | (v & 0xFF000000u);
      d[c] = (b & (0x80u >> c)) ? fg : quarter + bg_addend;
    }
  }
}

int32_t gui_glyph_advance(uint8_t font, uint8_t glyph) {
  if (font >= gui_font_count) return 0;
  const gui_font& f = gui_fonts[font];
  // A proportional font keeps one width byte per glyph in its own data, starting at widths_offset.
  return f.proportional ? f.data[f.widths_offset + glyph] : f.width;
}

namespace {
inline bool lit(const gui_font& f, uint8_t glyph, int r, int c) {
  // Glyphs are stored one after another, height rows each, with the leftmost pixel in the top bit.
  // Column 10 of a row is bit 5 of its second byte.
  const uint8_t byte = f.data[(glyph * f.height + r) * f.row_bytes + c / 8];
  return (byte >> (7 - (c % 8))) & 1;
}

template <int Scale>
void frame_glyph(uint32_t* frame, uint16_t x, uint16_t y, uint8_t font, uint8_t glyph,
                 uint32_t colour) {
  if (font >= gui_font_count || !frame) return;
  const gui_font& f = gui_fonts[font];
  const int w = gui_glyph_advance(font, glyph), h = f.height;
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w && c < 16; ++c)
      if (lit(f, glyph, r, c))
        for (int dy = 0; dy < Scale; ++dy)
          for (int dx = 0; dx < Scale; ++dx)
            gfx_put_pixel(frame, x + Scale * c + dx, y + Scale * r + dy, colour);
}
}  // namespace

void gui_glyph(uint32_t* frame, uint16_t x, uint16_t y, uint8_t font, uint8_t glyph,
               uint32_t colour) {
  frame_glyph<1>(frame, x, y, font, glyph, colour);
}

// The size doubles but gui_glyph_advance does not, so a caller that sets several of these in a row
// must step by twice the advance.
void gui_glyph_2x(uint32_t* frame, uint16_t x, uint16_t y, uint8_t font, uint8_t glyph,
                  uint32_t colour) {
  frame_glyph<2>(frame, x, y, font, glyph, colour);
}

void gui_image_glyph(image* picture, uint32_t colour, uint16_t x, uint16_t y, uint8_t glyph,
                     uint8_t font) {
  if (!picture || !picture->pixels || font >= gui_font_count) return;
  const gui_font& f = gui_fonts[font];
  const int w = gui_glyph_advance(font, glyph), h = f.height;
  // A glyph that would cross the right or bottom edge is dropped whole: one 6 wide at x = 12 in a
  // 16-wide picture needs 18 columns and is not drawn.
  if (x + w > picture->width || y + h > picture->height) return;
  for (int r = 0; r < h; ++r) {
    const int64_t row = int64_t{y + r} * picture->width + x;
    for (int c = 0; c < w && c < 16; ++c) {
      if (!lit(f, glyph, r, c)) continue;
      if (picture->kind == 2)
        reinterpret_cast<uint32_t*>(picture->pixels)[row + c] = colour;
      else
        picture->pixels[row + c] = static_cast<uint8_t>(colour);
    }
  }
}

namespace {
// Pen walk shared by the printers and the measure: line feeds return to x.
template <typename Draw>
void walk_text(const char* text, int32_t x, int32_t y, uint8_t font, Draw draw) {
  if (font >= gui_font_count) return;
  const gui_font& f = gui_fonts[font];
  int32_t px = x, py = y;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    if (*p == 10) {
      px = x;
      py += f.height;
      continue;
    }
    const uint8_t g = static_cast<uint8_t>(*p - f.first_code);
    // A negative pen position wraps to a large value, -1 to 65535, which gui_image_glyph's edge
    // test then rejects in a smaller picture. The pen itself stays signed, so later letters that
    // start inside are still drawn.
    draw(static_cast<uint16_t>(px), static_cast<uint16_t>(py), g);
    px += gui_glyph_advance(font, g);
  }
}
}  // namespace

void gui_frame_print_text(uint32_t* frame, int32_t x, int32_t y, int32_t font, const char* text) {
  const uint8_t fn = static_cast<uint8_t>(font);
  walk_text(text, x, y, fn, [&](uint16_t gx, uint16_t gy, uint8_t g) {
    gui_glyph(frame, gx, gy, fn, g, gui_text_colour);
  });
}

void gui_image_print_text(image* picture, uint32_t colour, int32_t x, int32_t y, int32_t font,
                          const char* text) {
  const uint8_t fn = static_cast<uint8_t>(font);
  walk_text(text, x, y, fn, [&](uint16_t gx, uint16_t gy, uint8_t g) {
    gui_image_glyph(picture, colour, gx, gy, g, fn);
  });
}

void gui_frame_printf(uint32_t* frame, int32_t x, int32_t y, int32_t font, const char* fmt, ...) {
  // Longer results are cut to 255 characters.
  char text[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  gui_frame_print_text(frame, x, y, font, text);
}

void gui_image_printf(image* picture, uint32_t colour, int32_t x, int32_t y, int32_t font,
                      const char* fmt, ...) {
  char text[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  gui_image_print_text(picture, colour, x, y, font, text);
}

// Gives the widest line and the height of all lines. In a font 6 high, "A\nB" is 12 high, a
// closing line feed counts as one more line, and empty text is 0 wide and 6 high. Either pointer
// may be null, and an unknown font gives 0 for both.
void gui_text_size(int32_t* width, int32_t* height, int32_t font, const char* fmt, ...) {
  char text[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  const uint8_t fn = static_cast<uint8_t>(font);
  const int32_t fh = fn < gui_font_count ? gui_fonts[fn].height : 0;
  int32_t line = 0, widest = -1, total = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    if (*p == 10) {
      if (line > widest) widest = line;
      line = 0;
      total += fh;
      continue;
    }
    if (fn < gui_font_count) line += gui_glyph_advance(fn, static_cast<uint8_t>(*p - gui_fonts[fn].first_code));
  }
  // The last line has no line feed to close it, so it is counted here.
  if (line > widest) widest = line;
  total += fh;
  if (width) *width = widest < 0 ? 0 : widest;
  if (height) *height = total;
}
