// Build-time generator of the GUI's built-in bitmap fonts: rasterises the DejaVu faces of the
// font package into the 6 x 6, 16 x 16, 8 x 14 and 8 x 16 fonts of the font table, takes the
// two 8 x 8 fonts (the table's code page and our text-screen font) from a console face drawn
// for 8 x 8 cells, adds the hand-set glyphs (arrows, house, seven-segment digits, switch parts,
// box drawing and blocks) and writes them as constant data into a C++ source file.
//   sorm_fontgen <font folder> <8 x 8 console face .psf.gz> <output .cpp>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <zlib.h>

#define STB_TRUETYPE_IMPLEMENTATION
#include "stb_truetype.h"

namespace {
struct face {
  std::vector<unsigned char> bytes;
  stbtt_fontinfo info{};
  bool ok = false;
};

bool load_face(face* f, const std::string& path) {
  FILE* fp = std::fopen(path.c_str(), "rb");
  if (!fp) return false;
  std::fseek(fp, 0, SEEK_END);
  const long n = std::ftell(fp);
  std::fseek(fp, 0, SEEK_SET);
  if (n <= 0) {
    std::fclose(fp);
    return false;
  }
  f->bytes.resize(static_cast<size_t>(n));
  const bool read = std::fread(f->bytes.data(), 1, f->bytes.size(), fp) == f->bytes.size();
  std::fclose(fp);
  f->ok = read && stbtt_InitFont(&f->info, f->bytes.data(), 0) != 0;
  return f->ok;
}

// A console face of 8 x 8 cells (PSF version 1 with its Unicode table): the glyphs' rows and
// the first glyph that draws each code point.
struct console_face {
  std::vector<uint8_t> rows;  // 8 bytes a glyph, top row first, leftmost pixel in the high bit
  std::map<int, int> glyph_of;
};

bool load_console_face(console_face* f, const std::string& path) {
  gzFile gz = gzopen(path.c_str(), "rb");
  if (!gz) {
    std::fprintf(stderr, "sorm_fontgen: console font %s missing (package console-setup-linux)\n",
                 path.c_str());
    return false;
  }
  // A face of 512 glyphs with its table is some 10 KB; anything past the bound is no face.
  constexpr int kMax = 1 << 20;
  std::vector<uint8_t> b(static_cast<size_t>(kMax) + 1);
  const int n = gzread(gz, b.data(), kMax + 1);
  gzclose(gz);
  auto bad = [&path](const char* why) {
    std::fprintf(stderr, "sorm_fontgen: console font %s: %s\n", path.c_str(), why);
    return false;
  };
  if (n < 0) return bad("unreadable");
  if (n > kMax) return bad("larger than a console face");
  b.resize(static_cast<size_t>(n));
  if (b.size() < 4 || b[0] != 0x36 || b[1] != 0x04) return bad("not a PSF version 1 face");
  const int mode = b[2], height = b[3];
  const size_t glyphs = (mode & 1) ? 512 : 256;
  if (height != 8) return bad("cells are not 8 rows high");
  if (!(mode & 2)) return bad("no Unicode table");
  const size_t table = 4 + glyphs * 8;
  if (b.size() < table) return bad("shorter than its glyphs");
  f->rows.assign(b.begin() + 4, b.begin() + static_cast<long>(table));
  // Per glyph: its code points (16-bit little-endian), then sequences after 0xFFFE (not
  // single code points: skipped), ended by 0xFFFF.
  size_t g = 0;
  bool sequences = false;
  for (size_t i = table; i + 1 < b.size() && g < glyphs; i += 2) {
    const int u = b[i] | b[i + 1] << 8;
    if (u == 0xFFFF) {
      ++g;
      sequences = false;
    } else if (u == 0xFFFE) {
      sequences = true;
    } else if (!sequences) {
      f->glyph_of.emplace(u, static_cast<int>(g));
    }
  }
  if (g < glyphs) return bad("Unicode table cut short");
  return true;
}

// A glyph as a cell of booleans.
struct cell {
  int w, h;
  std::vector<uint8_t> px;
  cell(int w_, int h_) : w(w_), h(h_), px(static_cast<size_t>(w_ * h_), 0) {}
  void set(int x, int y) {
    if (x >= 0 && y >= 0 && x < w && y < h) px[static_cast<size_t>(y * w + x)] = 1;
  }
  bool get(int x, int y) const { return px[static_cast<size_t>(y * w + x)] != 0; }
};

// Renders a code point into a cell: pixel height `size`, baseline at row `base`, centred in
// the first `room` columns. The glyph is drawn four times finer and each cell pixel is lit
// when its 4 x 4 block is covered above the threshold, so thin strokes survive small sizes.
cell raster(const face& f, int cp, int w, int h, float size, int base, int room, int threshold) {
  cell c(w, h);
  if (!f.ok || cp <= 32) return c;
  const int gi = stbtt_FindGlyphIndex(&f.info, cp);
  if (gi == 0) return c;
  constexpr int k = 4;
  const float scale = stbtt_ScaleForPixelHeight(&f.info, size) * k;
  int x0, y0, x1, y1;
  stbtt_GetGlyphBitmapBox(&f.info, gi, scale, scale, &x0, &y0, &x1, &y1);
  if (x1 <= x0 || y1 <= y0) return c;
  // Fine canvas aligned to the cell: baseline at k x base, the ink centred in room columns.
  const int cw = w * k, ch = h * k;
  std::vector<unsigned char> fine(static_cast<size_t>(cw * ch), 0);
  const int bw = x1 - x0, bh = y1 - y0;
  std::vector<unsigned char> bmp(static_cast<size_t>(bw * bh));
  stbtt_MakeGlyphBitmap(&f.info, bmp.data(), bw, bh, bw, scale, scale, gi);
  int ox = (room * k - bw) / 2;
  ox -= ox % k;  // whole pixels, so vertical stems stay sharp
  if (ox < 0) ox = 0;
  const int oy = base * k + y0;
  for (int y = 0; y < bh; ++y)
    for (int x = 0; x < bw; ++x) {
      const int fx = ox + x, fy = oy + y;
      if (fx >= 0 && fy >= 0 && fx < room * k && fy < ch) fine[static_cast<size_t>(fy * cw + fx)] = bmp[static_cast<size_t>(y * bw + x)];
    }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < room && x < w; ++x) {
      int sum = 0;
      for (int j = 0; j < k; ++j)
        for (int i = 0; i < k; ++i) sum += fine[static_cast<size_t>((y * k + j) * cw + x * k + i)];
      if (sum / (k * k) >= threshold) c.set(x, y);
    }
  return c;
}

// Box drawing: weights of the four arms (0 none, 1 single, 2 double) for codes 179..218.
struct arms {
  uint8_t u, d, l, r;
};
constexpr arms kBox[40] = {
    {1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 2, 0}, {2, 2, 1, 0}, {0, 2, 1, 0}, {0, 1, 2, 0},
    {2, 2, 2, 0}, {2, 2, 0, 0}, {0, 2, 2, 0}, {2, 0, 2, 0}, {2, 0, 1, 0}, {1, 0, 2, 0},
    {0, 1, 1, 0}, {1, 0, 0, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 0, 1}, {0, 0, 1, 1},
    {1, 1, 1, 1}, {1, 1, 0, 2}, {2, 2, 0, 1}, {2, 0, 0, 2}, {0, 2, 0, 2}, {2, 0, 2, 2},
    {0, 2, 2, 2}, {2, 2, 0, 2}, {0, 0, 2, 2}, {2, 2, 2, 2}, {1, 0, 2, 2}, {2, 0, 1, 1},
    {0, 1, 2, 2}, {0, 2, 1, 1}, {2, 0, 0, 1}, {1, 0, 0, 2}, {0, 1, 0, 2}, {0, 2, 0, 1},
    {2, 2, 1, 1}, {1, 1, 2, 2}, {1, 0, 1, 0}, {0, 1, 0, 1},
};

// Code page 437 graphics 176..223 computed for any cell size: shades, box lines, blocks.
cell box_glyph(int code, int w, int h) {
  cell c(w, h);
  const int cx = w / 2 - 1, cy = h / 2 - 1;
  if (code >= 176 && code <= 178) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool on = code == 176 ? ((x & 1) == 0 && (y & 1) == 0 && ((x + y) & 2) == 0)
                        : code == 177 ? ((x + y) & 1) == 0
                                      : !((x & 1) == 1 && (y & 1) == 1);
        if (on) c.set(x, y);
      }
    return c;
  }
  if (code >= 219) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool on = code == 219 || (code == 220 && y >= h / 2) || (code == 221 && x < w / 2) ||
                        (code == 222 && x >= w / 2) || (code == 223 && y < h / 2);
        if (on) c.set(x, y);
      }
    return c;
  }
  const arms a = kBox[code - 179];
  // Vertical arms: a single line at cx, a double one at cx - 1 and cx + 1.
  auto vline = [&](int weight, int y0, int y1) {
    for (int y = y0; y <= y1; ++y) {
      if (weight == 1) c.set(cx, y);
      if (weight == 2) {
        c.set(cx - 1, y);
        c.set(cx + 1, y);
      }
    }
  };
  auto hline = [&](int weight, int x0, int x1) {
    for (int x = x0; x <= x1; ++x) {
      if (weight == 1) c.set(x, cy);
      if (weight == 2) {
        c.set(x, cy - 1);
        c.set(x, cy + 1);
      }
    }
  };
  const int reach_v = (a.l == 2 || a.r == 2) ? 1 : 0;  // vertical arms meet a double bar
  const int reach_h = (a.u == 2 || a.d == 2) ? 1 : 0;
  if (a.u) vline(a.u, 0, cy + (a.d ? 0 : reach_v));
  if (a.d) vline(a.d, cy - (a.u ? 0 : reach_v), h - 1);
  if (a.l) hline(a.l, 0, cx + (a.r ? 0 : reach_h));
  if (a.r) hline(a.r, cx - (a.l ? 0 : reach_h), w - 1);
  if (a.u && a.d) vline(a.u, 0, h - 1);
  if (a.l && a.r) hline(a.l, 0, w - 1);
  return c;
}

// Hand-set glyphs from rows of '#' and '.'.
cell from_rows(int w, int h, const char* const* rows, int n) {
  cell c(w, h);
  for (int y = 0; y < n && y < h; ++y)
    for (int x = 0; rows[y][x] && x < w; ++x)
      if (rows[y][x] == '#') c.set(x, y);
  return c;
}

const char* const kArrowUp[] = {"..#..", ".###.", "#.#.#", "..#..", "..#..", "....."};
const char* const kArrowDown[] = {"..#..", "..#..", "#.#.#", ".###.", "..#..", "....."};
const char* const kDoubleUp[] = {"..#..", ".#.#.", "#...#", "..#..", ".#.#.", "#...#"};
const char* const kDoubleDown[] = {"#...#", ".#.#.", "..#..", "#...#", ".#.#.", "..#.."};
const char* const kHouse6[] = {"..#..", ".#.#.", "#...#", "#...#", "#####", "....."};
const char* const kHouse8[] = {"...#....", "..#.#...", ".#...#..", "#.....#.", "#.....#.",
                               "#.....#.", "#######.", "........"};
// Small seven-segment digits 0..9 (3 x 5 inside an 8 x 8 cell).
const char* const kSeg[10][5] = {
    {"###", "#.#", "#.#", "#.#", "###"}, {"..#", "..#", "..#", "..#", "..#"},
    {"###", "..#", "###", "#..", "###"}, {"###", "..#", "###", "..#", "###"},
    {"#.#", "#.#", "###", "..#", "..#"}, {"###", "#..", "###", "..#", "###"},
    {"###", "#..", "###", "#.#", "###"}, {"###", "..#", "..#", "..#", "..#"},
    {"###", "#.#", "###", "#.#", "###"}, {"###", "#.#", "###", "..#", "###"},
};
cell seg_digit(int d) {
  cell c(8, 8);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 3; ++x)
      if (kSeg[d][y][x] == '#') c.set(x + 2, y + 1);
  return c;
}
// Switch parts of the text screen: 160/161 an empty box, 162/163 a filled one (two cells each);
// 166 a thin bar before the switch; 133/134 the brackets of a button label.
cell switch_glyph(int code) {
  cell c(8, 8);
  const bool left = code == 160 || code == 162;
  const bool filled = code >= 162;
  for (int x = 0; x < 8; ++x) {
    c.set(x, 1);
    c.set(x, 6);
  }
  for (int y = 1; y < 7; ++y) c.set(left ? 0 : 7, y);
  if (filled)
    for (int y = 2; y < 6; ++y)
      for (int x = left ? 2 : 0; x < (left ? 8 : 6); ++x) c.set(x, y);
  return c;
}

// CP437 code points of codes 1..31 and 127..255.
constexpr int kLow[32] = {0,      0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
                          0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
                          0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
                          0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
constexpr int kHigh[128] = {
    0xc7,   0xfc,   0xe9,   0xe2,   0xe4,   0xe0,   0xe5,   0xe7,   0xea,   0xeb,   0xe8,
    0xef,   0xee,   0xec,   0xc4,   0xc5,   0xc9,   0xe6,   0xc6,   0xf4,   0xf6,   0xf2,
    0xfb,   0xf9,   0xff,   0xd6,   0xdc,   0xa2,   0xa3,   0xa5,   0x20a7, 0x192,  0xe1,
    0xed,   0xf3,   0xfa,   0xf1,   0xd1,   0xaa,   0xba,   0xbf,   0x2310, 0xac,   0xbd,
    0xbc,   0xa1,   0xab,   0xbb,   0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562,
    0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255d, 0x255c, 0x255b, 0x2510, 0x2514, 0x2534,
    0x252c, 0x251c, 0x2500, 0x253c, 0x255e, 0x255f, 0x255a, 0x2554, 0x2569, 0x2566, 0x2560,
    0x2550, 0x256c, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256b,
    0x256a, 0x2518, 0x250c, 0x2588, 0x2584, 0x258c, 0x2590, 0x2580, 0x3b1,  0xdf,   0x393,
    0x3c0,  0x3a3,  0x3c3,  0xb5,   0x3c4,  0x3a6,  0x398,  0x3a9,  0x3b4,  0x221e, 0x3c6,
    0x3b5,  0x2229, 0x2261, 0xb1,   0x2265, 0x2264, 0x2320, 0x2321, 0xf7,   0x2248, 0xb0,
    0x2219, 0xb7,   0x221a, 0x207f, 0xb2,   0x25a0, 0xa0};
int cp437(int code) {
  if (code < 32) return kLow[code];
  if (code < 127) return code;
  if (code == 127) return 0x2302;
  return kHigh[code - 128];
}

// Code page symbols set by hand in the console face's manner: those it lacks, and those it
// draws as another code's glyph (its triangles as arrows, alpha as sharp s, phi as divide; its
// table sends the other Greek letters to box parts and maths signs).
struct hand_glyph8 {
  int cp;
  const char* rows[8];
};
constexpr hand_glyph8 kHand8[] = {
    {0x25BA, {"#.......", "###.....", "#####...", "#######.", "#####...", "###.....", "#.......",
              "........"}},
    {0x25C4, {"......#.", "....###.", "..#####.", "#######.", "..#####.", "....###.", "......#.",
              "........"}},
    {0x25B2, {"........", "...#....", "..###...", ".#####..", "#######.", "........", "........",
              "........"}},
    {0x25BC, {"........", "#######.", ".#####..", "..###...", "...#....", "........", "........",
              "........"}},
    {0x03B1, {"........", "........", ".###.##.", "##.###..", "##..#...", "##.###..", ".###.##.",
              "........"}},
    {0x03C6, {"...#....", "...#....", ".#####..", "#..#..#.", "#..#..#.", ".#####..", "...#....",
              "...#...."}},
    {0x0393, {"#######.", "##...##.", "##......", "##......", "##......", "##......", "##......",
              "........"}},
    {0x03C0, {"........", "#######.", ".##.##..", ".##.##..", ".##.##..", ".##.##..", ".##.##..",
              "........"}},
    {0x03A3, {"#######.", "##...##.", ".##.....", "..##....", ".##.....", "##...##.", "#######.",
              "........"}},
    {0x03C3, {"........", "........", ".######.", "##.##...", "##.##...", "##.##...", ".###....",
              "........"}},
    {0x03C4, {"........", ".###.##.", "##.###..", "...##...", "...##...", "...##...", "...##...",
              "........"}},
    {0x03A6, {"#######.", "..###...", ".##.##..", "##...##.", ".##.##..", "..###...", "#######.",
              "........"}},
    {0x0398, {"..###...", ".##.##..", "##...##.", "#######.", "##...##.", ".##.##..", "..###...",
              "........"}},
    {0x03A9, {"..###...", ".##.##..", "##...##.", "##...##.", ".##.##..", ".##.##..", "###.###.",
              "........"}},
    {0x03B4, {"....###.", "...##...", "....##..", "..#####.", ".##..##.", ".##..##.", "..####..",
              "........"}},
    {0x03B5, {"...####.", "..##....", ".##.....", ".######.", ".##.....", "..##....", "...####.",
              "........"}},
    {0x20A7, {"#####...", "##..##..", "##..##..", "#####.#.", "##...##.", "##..####", "##...##.",
              "##...###"}},
    {0x2310, {"........", "........", "........", "######..", "##......", "##......", "........",
              "........"}},
    {0x221E, {"........", "........", ".##.##..", "#..#..#.", "#..#..#.", ".##.##..", "........",
              "........"}},
    {0x2229, {"........", "..###...", ".##.##..", "##...##.", "##...##.", "##...##.", "##...##.",
              "........"}},
    {0x2261, {"........", ".######.", "........", ".######.", "........", ".######.", "........",
              "........"}},
};

// The hand-set glyph of a code point, else the console face's; false when neither has it. The
// face leaves the last column blank; the GUI's cells keep the first one blank instead, where a
// picture of odd width reaches one pixel into the next cell: such glyphs move a column right.
bool console_cell(const console_face& f, int cp, cell* out) {
  cell c(8, 8);
  const hand_glyph8* hand = nullptr;
  for (const hand_glyph8& g : kHand8)
    if (g.cp == cp) hand = &g;
  const auto at = f.glyph_of.find(cp);
  if (!hand && at == f.glyph_of.end()) return false;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      if (hand ? hand->rows[y][x] == '#' : (f.rows[static_cast<size_t>(at->second * 8 + y)] & (0x80 >> x)) != 0)
        c.set(x, y);
  bool last_blank = true;
  for (int y = 0; y < 8; ++y) last_blank = last_blank && !c.get(7, y);
  *out = cell(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      if (c.get(x, y)) out->set(last_blank ? x + 1 : x, y);
  return true;
}

// The font record being filled.
struct font_out {
  int width, height, row_bytes, proportional, first, last, widths_offset;
  std::vector<uint8_t> data = std::vector<uint8_t>(8448, 0);
  void put(int glyph, const cell& c) {
    for (int y = 0; y < height && y < c.h; ++y)
      for (int x = 0; x < width && x < c.w; ++x)
        if (c.get(x, y)) data[static_cast<size_t>((glyph * height + y) * row_bytes + x / 8)] |=
            static_cast<uint8_t>(0x80 >> (x % 8));
  }
};

// A code-page-437 font of w x h cells from the mono face, or of 8 x 8 from the console face,
// with computed graphics. A code the console face cannot draw is named and clears `complete`.
font_out cp437_font(const face& mono, const console_face* console, int w, int h, float size,
                    int base, bool accents_blank, bool seg_digits, bool* complete) {
  font_out f{w, h, w > 8 ? 2 : 1, 0, 0, 255, 0};
  for (int code = 1; code < 256; ++code) {
    if (code >= 176 && code <= 223) {
      f.put(code, box_glyph(code, w, h));
      continue;
    }
    if (accents_blank && code >= 128 && code <= 173 && code != 155 && code != 156 && code != 157 &&
        code != 159 && code != 168 && code != 169 && code != 170 && code != 171 && code != 172 &&
        code != 173)
      continue;
    if (code == 127 && w == 8 && h == 8) {
      f.put(code, from_rows(8, 8, kHouse8, 8));
      continue;
    }
    cell c(w, h);
    if (!console)
      c = raster(mono, cp437(code), w, h, size, base, w - 1, 100);
    else if (code != 32 && !console_cell(*console, cp437(code), &c)) {
      std::fprintf(stderr, "sorm_fontgen: code %d (U+%04X) missing in the console face\n", code,
                   cp437(code));
      *complete = false;
    }
    f.put(code, c);
  }
  if (seg_digits)
    for (int d = 1; d <= 4; ++d) f.put(d, seg_digit(d));
  return f;
}

void write_font(FILE* out, const font_out& f, const char* comment) {
  std::fprintf(out, "    // %s\n    {%d, %d, %d, %d, %d, %d, %d, {", comment, f.width, f.height,
               f.row_bytes, f.proportional, f.first, f.last, f.widths_offset);
  size_t used = f.data.size();
  while (used > 0 && f.data[used - 1] == 0) --used;
  for (size_t i = 0; i < used; ++i)
    std::fprintf(out, "%s%d,", i % 24 == 0 ? "\n        " : "", f.data[i]);
  std::fprintf(out, "}},\n");
}

// The punctuation of both 6 x 6 fonts, set by hand: rasterised at six rows the face's marks
// merge or vanish (':' came out as '.', ';' as ',', '}' as ']', '_' blank). Rows 0..4 stand
// on the baseline, row 5 is the descender; each glyph's ink is as wide as its longest row.
struct hand_glyph {
  char code;
  const char* rows[6];
};
constexpr hand_glyph kPunct6[] = {
    {'!', {"#", "#", "#", ".", "#", "."}},
    {'"', {"#.#", "#.#", "...", "...", "...", "..."}},
    {'#', {".#.#.", "#####", ".#.#.", "#####", ".#.#.", "....."}},
    {'$', {".####", "#.#..", ".###.", "..#.#", "####.", "..#.."}},
    {'%', {"##..#", "##.#.", "..#..", ".#.##", "#..##", "....."}},
    {'&', {".#...", "#.#..", ".#..#", "#.##.", ".##.#", "....."}},
    {'\'', {"#", "#", ".", ".", ".", "."}},
    {'(', {".#", "#.", "#.", "#.", ".#", ".."}},
    {')', {"#.", ".#", ".#", ".#", "#.", ".."}},
    {'*', {"..#..", "#.#.#", ".###.", "#.#.#", "..#..", "....."}},
    {'+', {"..#..", "..#..", "#####", "..#..", "..#..", "....."}},
    {',', {"..", "..", "..", "..", ".#", "#."}},
    {'-', {"....", "....", "####", "....", "....", "...."}},
    {'.', {".", ".", ".", ".", "#", "."}},
    {'/', {"....#", "...#.", "..#..", ".#...", "#....", "....."}},
    {':', {".", "#", ".", "#", ".", "."}},
    {';', {"..", ".#", "..", ".#", "#.", ".."}},
    {'<', {"..#", ".#.", "#..", ".#.", "..#", "..."}},
    {'=', {"....", "####", "....", "####", "....", "...."}},
    {'>', {"#..", ".#.", "..#", ".#.", "#..", "..."}},
    {'?', {"##.", "..#", ".#.", "...", ".#.", "..."}},
    {'@', {".###.", "#...#", "#.###", "#.###", "#....", ".###."}},
    {'[', {"##", "#.", "#.", "#.", "#.", "##"}},
    {'\\', {"#....", ".#...", "..#..", "...#.", "....#", "....."}},
    {']', {"##", ".#", ".#", ".#", ".#", "##"}},
    {'^', {"..#..", ".#.#.", "#...#", ".....", ".....", "....."}},
    {'_', {"......", "......", "......", "......", "......", "######"}},
    {'`', {"#..", ".#.", "...", "...", "...", "..."}},
    {'{', {".#", ".#", "#.", ".#", ".#", ".."}},
    {'|', {"#", "#", "#", "#", "#", "#"}},
    {'}', {"#.", "#.", ".#", "#.", "#.", ".."}},
    {'~', {"....", ".#.#", "#.#.", "....", "....", "...."}},
};
// Letters the six rows merged with others ('d' with 'o', 'g' with 'q', 'j' with '|'), set by
// hand at the left of the cell in both fonts.
constexpr hand_glyph kLetters6[] = {
    {'d', {"..#", "###", "#.#", "#.#", "###", "..."}},
    {'g', {"...", ".##", "#.#", ".##", "..#", "##."}},
    {'j', {"..#", "...", "..#", "..#", "..#", "##."}},
};
// A hand-set glyph moved `dx` columns right in a 6 x 6 cell.
cell hand_cell(const hand_glyph& g, int dx) {
  cell c(6, 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; g.rows[y][x]; ++x)
      if (g.rows[y][x] == '#') c.set(x + dx, y);
  return c;
}
int hand_width(const hand_glyph& g) { return static_cast<int>(std::strlen(g.rows[0])); }

// Widths of the proportional font, codes 32..127.
constexpr uint8_t kPropWidths[96] = {
    4, 2, 4, 6, 6, 6, 6, 2, 3, 3, 6, 6, 3, 5, 2, 6, 5, 4, 5, 5, 4, 5, 5, 5, 5, 5, 2, 3,
    4, 5, 4, 4, 6, 5, 5, 5, 5, 5, 5, 5, 5, 4, 5, 5, 5, 6, 5, 5, 5, 5, 5, 5, 6, 5, 5, 6,
    5, 6, 5, 3, 6, 3, 6, 7, 4, 5, 5, 5, 5, 5, 4, 5, 5, 2, 4, 4, 2, 6, 5, 5, 5, 5, 5, 5,
    4, 5, 5, 6, 5, 5, 5, 3, 2, 3, 5, 6};
}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: sorm_fontgen <font folder> <console face .psf.gz> <output.cpp>\n");
    return 2;
  }
  const std::string dir = argv[1];
  face sans, mono, bold;
  if (!load_face(&sans, dir + "/DejaVuSans.ttf") || !load_face(&mono, dir + "/DejaVuSansMono.ttf") ||
      !load_face(&bold, dir + "/DejaVuSansMono-Bold.ttf")) {
    std::fprintf(stderr, "sorm_fontgen: DejaVu fonts missing in %s (package fonts-dejavu-core)\n",
                 dir.c_str());
    return 1;
  }
  console_face console;
  if (!load_console_face(&console, argv[2])) return 1;
  bool complete = true;
  std::vector<font_out> fonts;
  // 0: 6 x 6 proportional, codes 0..127.
  {
    font_out f{7, 6, 1, 1, 0, 127, 768};
    const cell special[4] = {from_rows(6, 6, kArrowUp, 6), from_rows(6, 6, kArrowDown, 6),
                             from_rows(6, 6, kDoubleUp, 6), from_rows(6, 6, kDoubleDown, 6)};
    for (int i = 0; i < 4; ++i) {
      f.put(i + 1, special[i]);
      f.data[static_cast<size_t>(768 + i + 1)] = 6;
    }
    f.data[768 + 7] = 1;
    for (int code = 32; code < 128; ++code) {
      const int w = kPropWidths[code - 32];
      f.data[static_cast<size_t>(768 + code)] = static_cast<uint8_t>(w);
      if (code == 127) {
        f.put(code, from_rows(6, 6, kHouse6, 6));
        continue;
      }
      f.put(code, raster(sans, code, 7, 6, 7.5f, 5, w - 1, 80));
    }
    // Hand-set marks and letters over the rasterised ones, at the left of their advance.
    std::vector<hand_glyph> hand(std::begin(kPunct6), std::end(kPunct6));
    hand.insert(hand.end(), std::begin(kLetters6), std::end(kLetters6));
    for (const hand_glyph& g : hand) {
      const size_t at = static_cast<size_t>(static_cast<unsigned char>(g.code)) * 6;
      for (int y = 0; y < 6; ++y) f.data[at + static_cast<size_t>(y)] = 0;
      f.put(static_cast<unsigned char>(g.code), hand_cell(g, 0));
      if (hand_width(g) >= kPropWidths[static_cast<unsigned char>(g.code) - 32]) {
        std::fprintf(stderr, "sorm_fontgen: '%c' is wider than its advance\n", g.code);
        return 1;
      }
    }
    fonts.push_back(f);
  }
  // 1: 6 x 6 fixed, codes 32..127.
  {
    font_out f{6, 6, 1, 0, 32, 127, 0};
    for (int code = 33; code < 127; ++code) f.put(code - 32, raster(mono, code, 6, 6, 7.5f, 5, 5, 80));
    f.put(127 - 32, from_rows(6, 6, kHouse6, 6));
    // The same marks, centred in the five inked columns of the fixed cell; the letters at the
    // left, where the rasterised ones stand.
    auto set = [&f](const hand_glyph& g, int dx) {
      const int glyph = static_cast<unsigned char>(g.code) - 32;
      for (int y = 0; y < 6; ++y) f.data[static_cast<size_t>(glyph * 6 + y)] = 0;
      f.put(glyph, hand_cell(g, dx));
    };
    for (const hand_glyph& g : kPunct6) set(g, (5 - hand_width(g)) / 2);
    for (const hand_glyph& g : kLetters6) set(g, 0);
    fonts.push_back(f);
  }
  fonts.push_back(cp437_font(mono, &console, 8, 8, 0, 0, false, true, &complete));  // 2
  // 3: 16 x 16 bold, codes 32..127.
  {
    font_out f{16, 16, 2, 0, 32, 127, 0};
    for (int code = 33; code < 128; ++code)
      f.put(code - 32, raster(bold, code == 127 ? 0x2302 : code, 16, 16, 18.0f, 13, 15, 110));
    fonts.push_back(f);
  }
  fonts.push_back(cp437_font(mono, nullptr, 8, 16, 15.0f, 12, false, false, &complete));  // 4
  fonts.push_back(cp437_font(mono, nullptr, 8, 14, 14.0f, 10, true, false, &complete));  // 5

  // Our text-screen font: the 8 x 8 code page, small digits 1..9 and 0 at codes 1..10 (the
  // radio labels' digits) and the switch and button parts.
  font_out screen = cp437_font(mono, &console, 8, 8, 0, 0, false, false, &complete);
  if (!complete) return 1;
  for (int d = 1; d <= 10; ++d) {
    for (int y = 0; y < 8; ++y) screen.data[static_cast<size_t>(d * 8 + y)] = 0;
    screen.put(d, seg_digit(d % 10));
  }
  for (int code : {160, 161, 162, 163}) {
    for (int y = 0; y < 8; ++y) screen.data[static_cast<size_t>(code * 8 + y)] = 0;
    screen.put(code, switch_glyph(code));
  }
  const char* const bar[] = {"........", "...#....", "...#....", "...#....", "...#....", "...#....",
                             "...#....", "........"};
  const char* const open[] = {"..####..", ".#......", "#.......", "#.......", "#.......",
                              "#.......", ".#......", "..####.."};
  const char* const close[] = {"..####..", "......#.", ".......#", ".......#", ".......#",
                               ".......#", "......#.", "..####.."};
  for (int code : {133, 134, 166}) {
    for (int y = 0; y < 8; ++y) screen.data[static_cast<size_t>(code * 8 + y)] = 0;
    screen.put(code, from_rows(8, 8, code == 166 ? bar : code == 133 ? open : close, 8));
  }

  FILE* out = std::fopen(argv[3], "w");
  if (!out) {
    std::fprintf(stderr, "sorm_fontgen: cannot write %s\n", argv[3]);
    return 1;
  }
  std::fprintf(out, "// Generated by sorm_fontgen from the DejaVu and console faces; do not edit.\n"
                    "#include \"gui/gui_font.h\"\n#include \"gui/gui_font_data.h\"\n\n"
                    "const gui_font gui_fonts[gui_font_count] = {\n");
  const char* names[6] = {"6 x 6 proportional", "6 x 6", "8 x 8 code page 437", "16 x 16 bold",
                          "8 x 16 code page 437", "8 x 14 code page 437"};
  for (size_t i = 0; i < fonts.size(); ++i) write_font(out, fonts[i], names[i]);
  if (std::getenv("SORM_FONTGEN_DUMP")) {
    for (size_t fi = 0; fi < fonts.size(); ++fi) {
      const font_out& f = fonts[fi];
      for (int r = 0; r < f.height; ++r) {
        for (const char* t = "AWgim5%"; *t; ++t) {
          const int g = (static_cast<unsigned char>(*t) - f.first) & 255;
          const int gw = f.proportional ? f.data[static_cast<size_t>(f.widths_offset + g)] : f.width;
          for (int x = 0; x < gw; ++x)
            std::fputc((f.data[static_cast<size_t>((g * f.height + r) * f.row_bytes + x / 8)] >> (7 - x % 8)) & 1 ? '#' : '.', stderr);
          std::fputc(' ', stderr);
        }
        std::fputc('\n', stderr);
      }
    }
  }
  std::fprintf(out, "};\n\nconst uint8_t gui_screen_font_builtin[2048] = {");
  for (int i = 0; i < 2048; ++i)
    std::fprintf(out, "%s%d,", i % 24 == 0 ? "\n    " : "", screen.data[static_cast<size_t>(i)]);
  std::fprintf(out, "\n};\n");
  const bool ok = std::fclose(out) == 0;
  return ok ? 0 : 1;
}
