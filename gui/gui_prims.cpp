/*
 * Draws on the 32-bit gui_surface: lines, frames, filled and patterned rectangles, picture copies
 * and overlays. Lines go pixel by pixel through put, which drops whatever is off screen. Picture
 * copies are first cut down by clip_part, then copied row by row by copy32 or by copy8, which
 * turns 8-bit values into colours through a table built for the call. Lines, fills, patterns and
 * copies report their rectangle to gui_dirty. Patterns need gui_patterns_load to have succeeded
 * first, and overlays are painted only while their countdown runs, which gui_overlay_touch
 * restarts.
 */
#include "gui/gui_prims.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "core/mem.h"
#include "gfx/picture.h"
#include "gui/gui.h"
#include "gui/gui_surface.h"
#include "gui/gui_text.h"

image gui_pattern_table = {};
gui_overlay* gui_overlay_list = nullptr;

namespace {
// Gives 0x00RRGGBB with a zero top byte; a null colour means black.
inline uint32_t pack(const uint8_t* rgb) {
  return rgb ? (uint32_t{rgb[0]} << 16) | (uint32_t{rgb[1]} << 8) | rgb[2] : 0;
}

inline uint32_t* surf_row(int32_t y) {
  return gui_surface.pixels + int64_t{y} * gui_row_pixels();
}

// One pixel of the surface, dropped when it lies off the GUI screen.
inline void put(int32_t x, int32_t y, uint32_t c) {
  if (!gui_surface.pixels || x < 0 || y < 0 || x >= gui_display_width || y >= gui_display_height) return;
  surf_row(y)[x] = c;
}

// The 16.16 walk of lines: every step-th pixel along the major axis, the minor one floored.
void walk_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t step, uint32_t c) {
  if (step < 1) step = 1;
  const int64_t dx = int64_t{x1} - x0, dy = int64_t{y1} - y0;
  if (std::llabs(dx) > std::llabs(dy)) {
    if (x0 > x1) {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    const int64_t n = int64_t{x1} - x0;
    // Slope is the 16.16 change of y for one step. From (0,0) to (4,2) with step 1 it is 32768,
    // and the rows plotted are 0, 0, 1, 1, 2.
    const int64_t slope = n == 0 ? 0 : ((int64_t{y1} * 65536 - int64_t{y0} * 65536) / n) * step;
    int64_t v = int64_t{y0} * 65536;
    for (int64_t i = 0; i <= n; i += step, v += slope) put(static_cast<int32_t>(x0 + i), static_cast<int32_t>(v >> 16), c);
  } else {
    if (y0 > y1) {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    const int64_t n = int64_t{y1} - y0;
    // A single point arrives here with n = 0; the test avoids dividing by zero and the loop still
    // plots one pixel.
    const int64_t slope = n == 0 ? 0 : ((int64_t{x1} * 65536 - int64_t{x0} * 65536) / n) * step;
    int64_t v = int64_t{x0} * 65536;
    for (int64_t i = 0; i <= n; i += step, v += slope) put(static_cast<int32_t>(v >> 16), static_cast<int32_t>(y0 + i), c);
  }
}

void line_with_rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t step, uint32_t c) {
  walk_line(x0, y0, x1, y1, step, c);
  // Both ends are drawn, hence the + 1: columns 2 to 5 make a width of 4.
  gui_dirty(std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0) + 1, std::abs(y1 - y0) + 1);
}
}  // namespace

void gui_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* rgb) {
  line_with_rect(x0, y0, x1, y1, 1, pack(rgb));
}

void gui_line_dotted(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t step, const uint8_t* rgb) {
  line_with_rect(x0, y0, x1, y1, step, pack(rgb));
}

// The frame lies inside the w x h area: x 3 and w 10 put the right edge at column 12. Each side is
// walked on its own, so dots restart at its top or left end.
void gui_rect_dotted(int32_t x, int32_t y, int32_t w, int32_t h, int32_t step, const uint8_t* rgb) {
  line_with_rect(x, y, x + w - 1, y, step, pack(rgb));
  line_with_rect(x + w - 1, y, x + w - 1, y + h - 1, step, pack(rgb));
  line_with_rect(x, y + h - 1, x + w - 1, y + h - 1, step, pack(rgb));
  line_with_rect(x, y, x, y + h - 1, step, pack(rgb));
  gui_dirty(x, y, w - 1, h - 1);
}

void gui_rect(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* rgb) {
  gui_rect_dotted(x, y, w, h, 1, rgb);
}

// All or nothing: the rectangle is not clipped, because std::fill_n writes whole rows without a
// check per pixel. x + w must stay below gui_display_width and y + h below gui_display_height,
// otherwise nothing is drawn.
void gui_fill_rect(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* rgb) {
  if (x < 0 || y < 0 || w <= 0 || h <= 0 || int64_t{x} + w >= gui_display_width ||
      int64_t{y} + h >= gui_display_height || !gui_surface.pixels)
    return;
  const uint32_t c = pack(rgb);
  for (int32_t j = 0; j < h; ++j) std::fill_n(surf_row(y + j) + x, w, c);
  gui_dirty(x, y, w, h);
}

int gui_patterns_load() {
  img_free(&gui_pattern_table);
  // img_free leaves kind and size in place, so the whole record is reset. If loading then fails,
  // the null pixels make pattern_band draw nothing.
  gui_pattern_table = image{};
  image pic{};
  if (img_load("sormandelix/gui/patterns.tga", &pic, -1, -1) != 0) return 0;
  // 512 x 16 holds 32 tiles of 16 x 16 side by side, which is the range pattern_band accepts for
  // n.
  if (pic.kind != 2 || pic.width < 512 || pic.height < 16) {
    log_msg("> gui < patterns.tga is not a 512 x 16 32-bit picture");
    img_free(&pic);
    return 0;
  }
  // The pixels change owner here: the table keeps them, so pic must not be freed on this path.
  gui_pattern_table = pic;
  return 1;
}

namespace {
// The pattern anchored to the surface, clipped to it; nothing until the table is present.
void pattern_band(int32_t x, int32_t y, int32_t w, int32_t h, int32_t n) {
  const image& t = gui_pattern_table;
  if (t.pixels && gui_surface.pixels && n >= 0 && n < 32 && t.kind == 2) {
    const uint32_t* pat = reinterpret_cast<const uint32_t*>(t.pixels);
    const int32_t xa = std::max(x, 0), ya = std::max(y, 0);
    const int32_t xb = std::min<int64_t>(int64_t{x} + w, gui_display_width);
    const int32_t yb = std::min<int64_t>(int64_t{y} + h, gui_display_height);
    for (int32_t py = ya; py < yb; ++py) {
      uint32_t* d = surf_row(py);
      // Tiles are indexed by surface position, not by the rectangle's corner, so neighbouring
      // areas join without a seam. With n = 2, pixel (35, 18) reads row 2, column 32 + 3. A zero
      // pixel leaves the surface as it is.
      const uint32_t* prow = pat + int64_t{py & 15} * t.width + 16 * n;
      for (int32_t px = xa; px < xb; ++px)
        if (const uint32_t v = prow[px & 15]) d[px] = v;
    }
  }
  gui_dirty(x, y, w, h);
}
}  // namespace

void gui_fill_pattern(int32_t x, int32_t y, int32_t w, int32_t h, int32_t n) { pattern_band(x, y, w, h, n); }

// The four bands, 4 pixels thick, overlap at the corners; that is harmless because the anchored
// pattern gives both bands the same pixels there.
void gui_frame_pattern(int32_t x, int32_t y, int32_t w, int32_t h, int32_t n) {
  pattern_band(x, y, w, 4, n);
  pattern_band(x, y + h - 4, w, 4, n);
  pattern_band(x, y, 4, h, n);
  pattern_band(x + w - 4, y, 4, h, n);
}

namespace {
struct blit_part {
  int32_t x, y, w, h, sx, sy;
};

// Clipping shared by the copies: to the clip rectangle (itself kept on the surface) and to
// the picture; false when nothing is left.
bool clip_part(blit_part& b, const image* pic) {
  // -1 asks for the picture's full size. It must be resolved before the negative offsets below
  // change w and h.
  if (b.w == -1) b.w = pic->width;
  if (b.h == -1) b.h = pic->height;
  const int32_t cx0 = std::max(gui_surface.clip_x0, 0), cy0 = std::max(gui_surface.clip_y0, 0);
  const int32_t cx1 = std::min(gui_surface.clip_x1, gui_display_width - 1);
  const int32_t cy1 = std::min(gui_surface.clip_y1, gui_display_height - 1);
  // A negative source offset shifts the destination instead: sx -3, x 10, w 20 becomes sx 0, x 13,
  // w 17.
  if (b.sx < 0) {
    b.x -= b.sx;
    b.w += b.sx;
    b.sx = 0;
  }
  if (b.sy < 0) {
    b.y -= b.sy;
    b.h += b.sy;
    b.sy = 0;
  }
  if (int64_t{b.x} + b.w < cx0 || b.x > cx1 || int64_t{b.y} + b.h < cy0 || b.y > cy1 || b.w <= 0 || b.h <= 0)
    return false;
  // With cx0 = 0, x -5 and w 20 become x 0, sx 5, w 15.
  if (b.x < cx0) {
    b.sx += cx0 - b.x;
    b.w -= cx0 - b.x;
    b.x = cx0;
  }
  if (b.y < cy0) {
    b.sy += cy0 - b.y;
    b.h -= cy0 - b.y;
    b.y = cy0;
  }
  // This limit has to follow the left and top cuts, since they raise sx and sy. The sums are
  // 64-bit so that large sizes cannot wrap.
  if (int64_t{b.sx} + b.w > pic->width) b.w = pic->width - b.sx;
  if (int64_t{b.sy} + b.h > pic->height) b.h = pic->height - b.sy;
  if (b.sx > pic->width || b.sy > pic->height || b.w <= 0 || b.h <= 0) return false;
  if (int64_t{b.x} + b.w - 1 > cx1) b.w = cx1 - b.x + 1;
  if (int64_t{b.y} + b.h - 1 > cy1) b.h = cy1 - b.y + 1;
  return b.w > 0 && b.h > 0 && gui_surface.pixels;
}

bool present(const image* pic) {
  if (pic && pic->pixels) return true;
  log_msg("NULLPIC");
  return false;
}

// The rule gets a destination row, a source row and a pixel count, already clipped, so it needs no
// bounds checks. Pictures of another kind are ignored.
template <typename Rule>
void copy32(blit_part b, const image* pic, Rule rule) {
  if (pic->kind != 2 || !clip_part(b, pic)) return;
  const uint32_t* src = reinterpret_cast<const uint32_t*>(pic->pixels);
  for (int32_t j = 0; j < b.h; ++j) {
    const uint32_t* s = src + int64_t{b.sy + j} * pic->width + b.sx;
    uint32_t* d = surf_row(b.y + j) + b.x;
    rule(d, s, b.w);
  }
  gui_dirty(b.x, b.y, b.w, b.h);
}

// 8-bit copies through a 256-entry table; `skip` < 0 skips nothing.
void copy8(blit_part b, const image* pic, const uint32_t* table, int32_t skip) {
  if (pic->kind == 2 || !clip_part(b, pic)) return;
  for (int32_t j = 0; j < b.h; ++j) {
    const uint8_t* s = pic->pixels + int64_t{b.sy + j} * pic->width + b.sx;
    uint32_t* d = surf_row(b.y + j) + b.x;
    for (int32_t i = 0; i < b.w; ++i)
      if (s[i] != skip) d[i] = table[s[i]];
  }
  gui_dirty(b.x, b.y, b.w, b.h);
}

void grey_table(uint32_t* t) {
  for (uint32_t i = 0; i < 256; ++i) t[i] = i * 0x010101u;
}
}  // namespace

void gui_blit(int32_t x, int32_t y, int32_t w, int32_t h, const image* pic, int32_t sx, int32_t sy) {
  if (!present(pic)) return;
  copy32({x, y, w, h, sx, sy}, pic, [](uint32_t* d, const uint32_t* s, int32_t n) {
    std::memmove(d, s, size_t(n) * 4);
  });
}

void gui_blit_keyed(int32_t x, int32_t y, int32_t w, int32_t h, const image* pic, int32_t sx,
                    int32_t sy, uint32_t key) {
  if (!present(pic)) return;
  // The key's top byte is forced to FF, so only source pixels with a top byte of FF can match it;
  // the same colour with another top byte is copied.
  const uint32_t k = (key & 0x00FFFFFFu) | 0xFF000000u;
  copy32({x, y, w, h, sx, sy}, pic, [k](uint32_t* d, const uint32_t* s, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
      if (s[i] != k) d[i] = s[i];
  });
}

void gui_blit_grey(int32_t x, int32_t y, int32_t w, int32_t h, const image* pic, int32_t sx, int32_t sy) {
  if (!present(pic)) return;
  uint32_t t[256];
  grey_table(t);
  copy8({x, y, w, h, sx, sy}, pic, t, -1);
}

void gui_blit_grey_keyed(int32_t x, int32_t y, int32_t w, int32_t h, const image* pic, int32_t sx,
                         int32_t sy, uint8_t key) {
  if (!present(pic)) return;
  uint32_t t[256];
  grey_table(t);
  copy8({x, y, w, h, sx, sy}, pic, t, key);
}

void gui_blit_ramp(int32_t x, int32_t y, int32_t w, int32_t h, const image* pic, int32_t sx,
                   int32_t sy, const uint8_t* rgb) {
  if (!present(pic)) return;
  const uint32_t r = rgb ? rgb[0] : 0, g = rgb ? rgb[1] : 0, b = rgb ? rgb[2] : 0;
  uint32_t t[256];
  // Value 255 gives the full colour and 0 gives black: 128 with a red of 200 gives 25600 / 255 =
  // 100.
  for (uint32_t i = 0; i < 256; ++i) t[i] = ((i * r / 255) << 16) | ((i * g / 255) << 8) | (i * b / 255);
  copy8({x, y, w, h, sx, sy}, pic, t, -1);
}

void gui_blit_tinted(int32_t x, int32_t y, int32_t w, int32_t h, const image* pic, int32_t sx,
                     int32_t sy, uint8_t key, uint8_t index, const uint8_t* rgb) {
  if (!present(pic)) return;
  uint32_t t[256];
  grey_table(t);
  // Just this one value takes the colour; the others stay grey. If index equals key, the pixel is
  // skipped before the table is read.
  t[index] = pack(rgb);
  copy8({x, y, w, h, sx, sy}, pic, t, key);
}

void gui_picture_at_cell(int32_t col, int32_t row, const image* pic) {
  if (!pic || !pic->pixels) return;
  // Cells are relative to gui_origin and 8 pixels wide: origin column 3 plus col 2 gives x = 40.
  // Unlike the other copies, a missing picture is ignored here without a log line.
  const blit_part b{(gui_origin.col + col) * 8, (gui_origin.row + row) * 8, pic->width, pic->height, 0, 0};
  if (pic->kind == 2) {
    copy32(b, pic, [](uint32_t* d, const uint32_t* s, int32_t n) { std::memmove(d, s, size_t(n) * 4); });
  } else if (pic->kind == 1) {
    uint32_t t[256];
    grey_table(t);
    copy8(b, pic, t, -1);
  }
}

void gui_picture_free(image* pic) {
  if (pic) img_free(pic);  // lowers mem_total and clears the pointer; kind and size stay
}

void gui_cursor_at(int32_t col, int32_t row) { gui_cursor_set_cell(gui_origin.col + col, gui_origin.row + row); }
void gui_cursor_on() { gui_cursor_enable(); }
void gui_cursor_off() { gui_cursor_disable(); }

// Draws one column and one row of value 128 crossing at n / 2; n = 9 crosses at 4. Each arm is
// checked against the picture, so a smaller picture gets the part that fits.
void img_crosshair(image* pic, int32_t n) {
  if (!pic || !pic->pixels || pic->kind == 2 || n <= 0) return;
  const int32_t m = n / 2;
  for (int32_t i = 0; i < n; ++i) {
    if (m < pic->width && i < pic->height) pic->pixels[int64_t{i} * pic->width + m] = 128;
    if (i < pic->width && m < pic->height) pic->pixels[int64_t{m} * pic->width + i] = 128;
  }
}

void gui_overlay_touch(const gui_overlay_picture* picture) {
  for (gui_overlay* o = gui_overlay_list; o; o = o->next)
    if (o->picture == picture) {
      // Two means the overlay appears in the next two gui_overlays_paint calls; touching it again
      // before then restarts the count.
      o->countdown = 2;
      return;
    }
}

void gui_overlays_paint() {
  for (gui_overlay* o = gui_overlay_list; o; o = o->next) {
    if (o->countdown == 0) continue;
    // The count falls even when the picture is missing, so a touch does not linger until one turns
    // up.
    --o->countdown;
    const gui_overlay_picture* p = o->picture;
    if (!p || !p->pixels || !gui_surface.pixels) continue;
    // Sizes and positions are in cells of 8 pixels, and w is also the distance between picture
    // rows. Clipping is therefore done on the destination, leaving the source index unchanged.
    const int32_t w = 8 * p->w, h = 8 * p->h, x = 8 * o->col, y = 8 * o->row;
    for (int32_t j = 0; j < h; ++j) {
      if (y + j < 0 || y + j >= gui_display_height) continue;
      for (int32_t i = 0; i < w; ++i)
        if (x + i >= 0 && x + i < gui_display_width) surf_row(y + j)[x + i] = p->pixels[int64_t{j} * w + i];
    }
  }
}
