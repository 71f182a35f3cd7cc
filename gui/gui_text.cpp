/*
 * Keeps a text screen of 8 x 8 pixel cells and repaints the ones that change. Writers alter the
 * chr and colour arrays; gui_cells_redraw compares them with the drawn copies, takes the changes
 * over, starts a countdown in the flags and paints each cell whose countdown is above zero. The
 * top two flag bits choose opaque, transparent or shaded painting. gui_textscreen_init must have
 * made the arrays, since without them writing and redrawing do nothing. The blinking cursor is an
 * underline inverted on top of the painted cells.
 */
#include "gui/gui_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/clock.h"
#include "core/file.h"
#include "core/log.h"
#include "core/mem.h"
#include "gui/gui_font.h"
#include "gui/gui_font_data.h"
#include "gui/gui_surface.h"

// Passes a changed cell is painted for; only the low six bits reach the flags, so 64 would count
// as 0.
int32_t redraw_count = 2;
int32_t gui_cols = 0, gui_rows = 0;
gui_cell_arrays gui_cell = {};
uint32_t gui_fg_palette[16];
uint32_t gui_bg_palette[16];
gui_text_cursor_t gui_text_cursor = {};
uint8_t gui_screen_font[2048];
image gui_glyph_masks[256];

namespace {
// A colour byte holds the background index in its high half and the foreground index in its low
// half: 0x47 is background 4 (0xFF0000) with foreground 7 (0x000000).
constexpr uint32_t kFg[16] = {0xFFFFFF, 0xFFA000, 0xA0E0FF, 0xA0FFCD, 0xCFE477, 0xD0D0D0,
                              0xFFECAB, 0x000000, 0xD1FDFB, 0xFF0BC8, 0xF1C44B, 0xBAFF00,
                              0x729370, 0xFFFFFF, 0xFFE0E0, 0x808080};
constexpr uint32_t kBg[16] = {0x000000, 0xC08000, 0x808080, 0xFFA000, 0xFF0000, 0x00FF00,
                              0x0000FF, 0xFFFFFF, 0xC00000, 0x008000, 0x0000C0, 0x00A0FF,
                              0xC600FF, 0x000000, 0xC0C0C0, 0xE8E8E8};
int64_t cell_bytes = 0;

void free_cells() {
  uint8_t** arrays[5] = {&gui_cell.chr, &gui_cell.colour, &gui_cell.drawn_chr,
                         &gui_cell.drawn_colour, &gui_cell.flags};
  for (uint8_t** a : arrays) {
    if (*a) mem_free(*a, cell_bytes);
    *a = nullptr;
  }
  cell_bytes = 0;
  gui_cols = gui_rows = 0;
}

// The font from the pack; a missing or short file is logged and our built-in copy serves.
void load_font() {
  static const char kName[] = "sormandelix/gui/guidev7.fnt";
  uint8_t* data = nullptr;
  const int32_t size = file_load_max(kName, &data, 0, file_max_font);
  // 2048 bytes are 256 glyphs of 8 rows, one byte a row.
  if (size >= 2048 && data) {
    std::memcpy(gui_screen_font, data, 2048);
  } else {
    log_msg("> gui < font %s missing or short (%d bytes): built-in font used", kName,
            size < 0 ? 0 : static_cast<int>(size));
    std::memcpy(gui_screen_font, gui_screen_font_builtin, 2048);
  }
  if (data) file_free(data, size);
}

// Each mask is the 8 x 8 glyph inside a border one pixel wide: 255 for the glyph, 1 for its
// outline, which needs the border where a glyph touches the cell's edge.
void build_masks() {
  for (int g = 0; g < 256; ++g) {
    image& m = gui_glyph_masks[g];
    img_free(&m);
    m = image{};
    if (!img_alloc8(&m, 10, 10)) continue;
    uint8_t* p = m.pixels;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        p[(y + 1) * 10 + x + 1] = (gui_screen_font[g * 8 + y] & (0x80 >> x)) ? 255 : 0;
    // Outline: above, left, above-left, right, below, below-right of every glyph pixel.
    static const int kNb[6][2] = {{0, -1}, {-1, 0}, {-1, -1}, {1, 0}, {0, 1}, {1, 1}};
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) {
        // Only 255 spreads, so outline pixels written earlier in the scan don't grow a second
        // outline.
        if (p[y * 10 + x] != 255) continue;
        for (const auto& d : kNb) {
          const int nx = x + d[0], ny = y + d[1];
          if (nx >= 0 && ny >= 0 && nx < 10 && ny < 10 && p[ny * 10 + nx] == 0) p[ny * 10 + nx] = 1;
        }
      }
  }
}

inline void mark(int32_t i) {
  gui_cell.flags[i] = static_cast<uint8_t>((gui_cell.flags[i] & 0xC0) | (redraw_count & 0x3F));
}

// Clips a cell rectangle to the screen; false when nothing is left.
bool clip_cells(int32_t& col, int32_t& row, int32_t& w, int32_t& h) {
  if (!gui_cell.chr) return false;
  // Cutting the left or top also shortens the size: col -3 with w 10 becomes col 0 with w 7.
  if (col < 0) {
    w += col;
    col = 0;
  }
  if (row < 0) {
    h += row;
    row = 0;
  }
  if (col + w > gui_cols) w = gui_cols - col;
  if (row + h > gui_rows) h = gui_rows - row;
  return w > 0 && h > 0;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Gathers up to 8 characters after a '#' or '~' until `close`; returns the count.
int gather(const char* p, char close) {
  int n = 0;
  while (n < 8 && p[n] && p[n] != close) ++n;
  return n;
}

// The number between tildes: blanks, a sign, digits up to the first non-digit.
int32_t tilde_number(const char* p, int n) {
  int i = 0;
  while (i < n && (p[i] == ' ' || p[i] == '\t')) ++i;
  bool neg = false;
  if (i < n && (p[i] == '+' || p[i] == '-')) neg = p[i++] == '-';
  // gather passes at most 8 characters, so v stays within 99999999 and can't overflow.
  int32_t v = 0;
  while (i < n && p[i] >= '0' && p[i] <= '9') v = v * 10 + (p[i++] - '0');
  return neg ? -v : v;
}
}  // namespace

void gui_textscreen_init(int32_t width, int32_t height) {
  load_font();
  free_cells();
  const int32_t cols = width > 0 ? width >> 3 : 0, rows = height > 0 ? height >> 3 : 0;
  const int64_t n = int64_t{cols} * rows;
  bool ok = n > 0;
  uint8_t** arrays[5] = {&gui_cell.chr, &gui_cell.colour, &gui_cell.drawn_chr,
                         &gui_cell.drawn_colour, &gui_cell.flags};
  for (uint8_t** a : arrays) ok = ok && mem_alloc(a, n, 1);
  // Set before the check, so that free_cells returns the arrays already obtained with their right
  // size.
  cell_bytes = n;
  if (!ok) {
    free_cells();
  } else {
    gui_cols = cols;
    gui_rows = rows;
    // 255 marks an empty cell, which gui_cells_paint_text and gui_cells_overlay treat as nothing
    // to paint.
    std::memset(gui_cell.chr, 255, n);
    std::memset(gui_cell.drawn_chr, 255, n);
  }
  std::memcpy(gui_fg_palette, kFg, sizeof kFg);
  std::memcpy(gui_bg_palette, kBg, sizeof kBg);
  gui_text_cursor = {};
  build_masks();
}

// Walks the text once, acting on markup and sending the rest through put. Colour, transparency,
// forcing and case start at their defaults on each call, and writing stops at the right edge
// without wrapping.
void gui_text_write(int32_t col, int32_t row, const char* text) {
  if (!gui_cell.chr || !text || !text[0] || row < 0 || row >= gui_rows) return;
  uint8_t colour = 0, transparent = 0, force = 0, upper = 0, digits = 0;
  int32_t k = 0;
  const int32_t base = row * gui_cols;
  auto put = [&](uint8_t c) {
    // k counts characters left of the screen too, so text starting at a negative column stays
    // aligned.
    const int32_t x = col + k++;
    if (x < 0) return;  // a negative start column drops the cells left of the screen
    const int32_t i = base + x;
    gui_cell.chr[i] = c;
    gui_cell.colour[i] = colour;
    // Bit 6 and a running countdown are kept; force ORs in the redraw count, which gets a cell
    // painted even when its character and colour are unchanged.
    gui_cell.flags[i] = static_cast<uint8_t>((gui_cell.flags[i] & 0x7F) | (transparent ? 0x80 : 0) | force);
  };
  const char* p = text;
  while (*p && col + k < gui_cols) {
    const char c = *p;
    if (c == '#') {
      if (!p[1]) break;
      if (p[1] == '#') {
        put('#');
        p += 2;
        continue;
      }
      const int n = gather(p + 1, '#');
      if (n >= 2) {
        const int hi = hex_value(p[1]), lo = hex_value(p[2]);
        // The code #4f# gives 4 * 16 + 15 = 0x4F, background 4 and foreground 15.
        colour = static_cast<uint8_t>((hi < 0 ? (colour & 15) : hi) * 16 + (lo < 0 ? 0 : lo));
      }
      p += 1 + n;
      if (*p) ++p;
      continue;
    }
    if (c == '~') {
      if (p[1] == '~') {
        put('~');
        p += 2;
        continue;
      }
      const int n = gather(p + 1, '~');
      // The number is cut to a byte, so ~300~ writes character 44; without a closing tilde
      // character 1 is written.
      put(p[1 + n] == '~' ? static_cast<uint8_t>(tilde_number(p + 1, n) & 255) : 1);
      p += 1 + n;
      if (*p) ++p;
      continue;
    }
    if (c == '^') {
      if (!p[1]) break;
      switch (p[1]) {
        case '^': put('^'); break;
        case '+': force = static_cast<uint8_t>(redraw_count & 0x3F); break;
        case '-': force = 0; break;
        case '0': transparent = 1; break;
        case '1': transparent = 0; break;
        case 'A': upper = 1; break;
        case 'a': upper = 0; break;
        case 'O': digits = 1; break;
        case 'o': digits = 0; break;
        default: break;
      }
      p += 2;
      continue;
    }
    uint8_t out = static_cast<uint8_t>(c);
    if (digits && out >= '0' && out <= '9') out = static_cast<uint8_t>(out - '0');
    if (upper && out >= 'a' && out <= 'z') out = static_cast<uint8_t>(out - 32);
    put(out);
    ++p;
  }
}

void gui_text_out(int32_t col, int32_t row, const char* fmt, ...) {
  char text[1024];
  va_list ap;
  va_start(ap, fmt);
  // Cut to 1023 characters. Markup is read after formatting, so a '#', '~' or '^' inside an
  // argument must be doubled to appear as itself.
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  gui_text_write(col, row, text);
}

// Counts the cells the text takes, skipping '#' colour codes and counting a ~number~ as one:
// #4f#ab~65~ gives 3.
int32_t gui_text_len(const char* text) {
  int32_t n = 0;
  const char* p = text;
  while (p && *p) {
    if (*p == '#') {
      if (p[1] == '#') {
        ++n;
        p += 2;
        continue;
      }
      p += 1 + gather(p + 1, '#');
      if (*p) ++p;
      continue;
    }
    if (*p == '~') {
      ++n;
      if (p[1] == '~') {
        p += 2;
        continue;
      }
      p += 1 + gather(p + 1, '~');
      if (*p) ++p;
      continue;
    }
    ++n;
    ++p;
  }
  return n;
}

void gui_text_prepare(char* text) {
  if (!text) return;
  for (char* p = text; *p; ++p)
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 32);
  // Numbers between tildes keep their digits for gui_text_write; elsewhere '0' becomes 10, as a 0
  // byte would end the string.
  bool inside = false;
  for (char* p = text; *p; ++p) {
    if (*p == '~') inside = !inside;
    else if (!inside && *p >= '1' && *p <= '9') *p = static_cast<char>(*p - '0');
    else if (!inside && *p == '0') *p = 10;
  }
}

void gui_cells_fill(int32_t col, int32_t row, int32_t w, int32_t h, uint8_t chr, uint8_t colour) {
  if (!clip_cells(col, row, w, h)) return;
  for (int32_t r = row; r < row + h; ++r) {
    const int32_t i = r * gui_cols + col;
    std::memset(gui_cell.chr + i, chr, w);
    std::memset(gui_cell.colour + i, colour, w);
    // The drawn copies are set to differ from the new values, so the next gui_cells_redraw
    // repaints every cell here even if it held the same text before.
    std::memset(gui_cell.drawn_chr + i, chr ? 0 : 255, w);
    std::memset(gui_cell.drawn_colour + i, static_cast<uint8_t>(~colour), w);
    std::memset(gui_cell.flags + i, 0, w);
  }
  gui_dirty(8 * col, 8 * row, 8 * w, 8 * h);
}

void gui_cells_clear(int32_t col, int32_t row, int32_t w, int32_t h) {
  if (!clip_cells(col, row, w, h)) return;
  for (int32_t r = row; r < row + h; ++r) {
    const int32_t i = r * gui_cols + col;
    // Both copies get the same values, so these cells don't count as changed; a countdown already
    // running in the flags goes on.
    std::memset(gui_cell.chr + i, 255, w);
    std::memset(gui_cell.drawn_chr + i, 255, w);
    std::memset(gui_cell.colour + i, 0, w);
    std::memset(gui_cell.drawn_colour + i, 0, w);
  }
  gui_dirty(8 * col, 8 * row, 8 * w, 8 * h);
}

void gui_cells_invalidate(int32_t col, int32_t row, int32_t w, int32_t h) {
  if (!clip_cells(col, row, w, h)) return;
  // Any cell whose colour isn't 255 now differs from its drawn copy, so the next redraw repaints
  // it with its text kept.
  for (int32_t r = row; r < row + h; ++r) std::memset(gui_cell.drawn_colour + r * gui_cols + col, 255, w);
  gui_dirty(8 * col, 8 * row, 8 * w, 8 * h);
}

void gui_cells_overlay(int32_t col, int32_t row, int32_t w, int32_t h) {
  if (!clip_cells(col, row, w, h)) return;
  for (int32_t r = row; r < row + h; ++r)
    for (int32_t c = col; c < col + w; ++c) {
      const int32_t i = r * gui_cols + c;
      // 0xC0 selects shaded painting and the countdown restarts; an empty cell has both cleared.
      gui_cell.flags[i] = gui_cell.chr[i] == 255 ? 0 : static_cast<uint8_t>(0xC0 | (redraw_count & 0x3F));
    }
}

namespace {
bool cell_ok(int32_t c, int32_t r) { return c >= 0 && r >= 0 && c < gui_cols && r < gui_rows; }

void mark_cell(int32_t c, int32_t r) {
  if (cell_ok(c, r)) mark(r * gui_cols + c);
}

void invert_underline(int32_t c, int32_t r, uint32_t* surface, int32_t pitch) {
  if (!cell_ok(c, r) || !surface) return;
  uint32_t* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(surface) +
                                              int64_t{8 * r + 7} * pitch) + 8 * c;
  // Inverting twice brings the old pixels back; the top byte is left alone.
  for (int x = 1; x <= 6; ++x) row[x] ^= 0x00FFFFFFu;
  gui_dirty(8 * c, 8 * r + 7, 8, 1);
}

void paint_cell(int32_t c, int32_t r, uint32_t* surface, int32_t pitch) {
  const int32_t i = r * gui_cols + c;
  const uint8_t f = gui_cell.flags[i];
  const uint8_t col = gui_cell.drawn_colour[i];
  const uint32_t fg = gui_fg_palette[col & 15], bg = gui_bg_palette[col >> 4];
  const int32_t glyph = gui_cell.drawn_chr[i] * 8;
  const int32_t cell_offset = 8 * r * pitch + 8 * c * 4;
  if (!(f & 0x80)) {
    gui_glyph8_opaque(gui_screen_font, glyph, surface, pitch, cell_offset, fg, bg);
  } else if (f & 0x40) {
    // Shaded cells read the output frame at their own place; outside it they paint opaque.
    if (frame_output && 8 * c + 8 <= screen_width && 8 * r + 8 <= screen_height) {
      // Darkens the background to three quarters: a channel of 160 becomes 120.
      const uint32_t tint = ((((bg >> 16) & 255) * 192 / 256) << 16) |
                            ((((bg >> 8) & 255) * 192 / 256) << 8) | ((bg & 255) * 192 / 256);
      gui_glyph8_shaded(gui_screen_font, glyph, surface, pitch, cell_offset,
                        (8 * r * screen_width + 8 * c) * 4, fg, tint);
    } else {
      gui_glyph8_opaque(gui_screen_font, glyph, surface, pitch, cell_offset, fg, bg);
    }
  } else {
    gui_glyph8_transparent(gui_screen_font, glyph, surface, pitch, cell_offset, fg);
  }
}
}  // namespace

void gui_cells_flag_changed() {
  if (!gui_cell.chr) return;
  const int32_t n = gui_cols * gui_rows;
  // Only starts countdowns; the drawn copies stay behind, so the next redraw still sees these
  // cells as changed.
  for (int32_t i = 0; i < n; ++i)
    if (gui_cell.chr[i] != gui_cell.drawn_chr[i] || gui_cell.colour[i] != gui_cell.drawn_colour[i]) mark(i);
}

void gui_cells_paint_text(int32_t col, int32_t row, int32_t w, int32_t h, uint32_t* surface, int32_t pitch) {
  if (!surface || !clip_cells(col, row, w, h)) return;
  for (int32_t r = row; r < row + h; ++r)
    for (int32_t c = col; c < col + w; ++c) {
      // Cells are painted whatever their countdown, which is left as it is; only empty ones are
      // passed over.
      if (gui_cell.drawn_chr[r * gui_cols + c] == 255) continue;
      if (gui_dirty_on) disp_dirty_add_merged(8 * c, 8 * r, 8, 8);
      paint_cell(c, r, surface, pitch);
    }
}

void gui_cells_redraw(uint32_t* surface, int32_t pitch) {
  if (!gui_cell.chr) return;
  const int32_t n = gui_cols * gui_rows;
  // Step 1: take what was written as drawn, arming the countdown of every changed cell.
  for (int32_t i = 0; i < n; ++i) {
    if (gui_cell.chr[i] != gui_cell.drawn_chr[i] || gui_cell.colour[i] != gui_cell.drawn_colour[i]) {
      mark(i);
      gui_cell.drawn_chr[i] = gui_cell.chr[i];
      gui_cell.drawn_colour[i] = gui_cell.colour[i];
    }
  }
  gui_text_cursor_t& cur = gui_text_cursor;
  // Phase 0 is underline not shown, 1 shown, 2 switched off while shown. The cell it was on is
  // marked here, before the painting loop, so repainting wipes the underline in this pass.
  if (cur.phase == 2) {
    mark_cell(cur.prev_col, cur.prev_row);
  } else if (cur.enabled && (cur.col != cur.prev_col || cur.row != cur.prev_row)) {
    mark_cell(cur.prev_col, cur.prev_row);
  }
  if (surface) {
    for (int32_t r = 0; r < gui_rows; ++r) {
      const uint8_t* fl = gui_cell.flags + r * gui_cols;
      for (int32_t c = 0; c < gui_cols; ++c) {
        if (!(fl[c] & 0x3F)) continue;
        if (gui_dirty_on) disp_dirty_add_merged(8 * c, 8 * r, 8, 8);
        // The countdown isn't zero here, so subtracting 1 never borrows from the mode bits: 0xC2
        // goes to 0xC1, then 0xC0 and rests.
        gui_cell.flags[r * gui_cols + c] = static_cast<uint8_t>(fl[c] - 1);
        paint_cell(c, r, surface, pitch);
      }
    }
  }
  if (cur.enabled) {
    const int32_t t = ((eng_time_ms % 500) + 500) % 500;
    if (t > 250 && cur.phase != 0) {
      // Painting is already over, so the mark takes effect in the next redraw.
      mark_cell(cur.prev_col, cur.prev_row);
      cur.phase = 0;
    }
    if (t < 250 && cur.phase == 0) {
      // Comes after the cells, which would paint over it.
      invert_underline(cur.col, cur.row, surface, pitch);
      cur.phase = 1;
    }
  }
  cur.prev_col = cur.col;
  cur.prev_row = cur.row;
}

void gui_cells_fill_bg(uint32_t* surface, int32_t pitch) {
  if (!gui_cell.chr || !surface) return;
  for (int32_t r = 0; r < gui_rows; ++r)
    for (int32_t c = 0; c < gui_cols; ++c) {
      const int32_t i = r * gui_cols + c;
      if (!(gui_cell.flags[i] & 0x3F)) continue;
      const uint32_t bg = gui_bg_palette[gui_cell.drawn_colour[i] >> 4];
      for (int y = 0; y < 8; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(surface) +
                                                    int64_t{8 * r + y} * pitch) + 8 * c;
        for (int x = 0; x < 8; ++x) row[x] = bg;
      }
      // Uses up one pass of the countdown, just as gui_cells_redraw does.
      gui_cell.flags[i] = static_cast<uint8_t>(gui_cell.flags[i] - 1);
    }
}

// The index wraps at 16, so 17 sets entry 1. Cells already painted keep the old colour until
// something repaints them.
void gui_set_fg_colour(int32_t index, uint32_t colour) { gui_fg_palette[index & 15] = colour; }
void gui_set_bg_colour(int32_t index, uint32_t colour) { gui_bg_palette[index & 15] = colour; }

void gui_cursor_set_cell(int32_t col, int32_t row) {
  gui_text_cursor.col = col;
  gui_text_cursor.row = row;
}

void gui_cursor_enable() {
  gui_text_cursor.enabled = 1;
  gui_text_cursor.phase = 0;
}

void gui_cursor_disable() {
  gui_text_cursor.enabled = 0;
  // Leaves a shown underline for the next gui_cells_redraw to wipe, as there is no surface here.
  if (gui_text_cursor.phase != 0) gui_text_cursor.phase = 2;
}

// A second call at the same cell takes the underline off again.
void gui_cursor_draw(int32_t col, int32_t row, uint32_t* surface, int32_t pitch) {
  invert_underline(col, row, surface, pitch);
}
