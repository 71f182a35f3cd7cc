/*
 * Rasterises font faces into packed bit tables with FreeType and computes grey pictures from
 * formulas. gen_posteffects runs its three writers one after another, and a failure in one does
 * not stop the next. The font and offset writers gather file names as they go and write list.txt
 * last, only if everything before it succeeded.
 */
#include "data/gen/gen_posteffects.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <cstring>

#include "data/gen/gen_writers.h"

namespace {
constexpr char kFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// 256 glyphs of w x h pixels, 1 bit a pixel, rows of w/8 bytes, most significant bit left:
// the Latin-1 characters rendered monochrome and centred in their cells.
bool make_face(FT_Library lib, int w, int h, bytes* out) {
  FT_Face face;
  if (FT_New_Face(lib, kFont, 0, &face)) return false;
  // Width 0 tells FreeType to use the height for both, so the 8x16 face is drawn at 16 pixels.
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(h));
  const int row_bytes = w / 8;
  out->assign(static_cast<size_t>(256) * row_bytes * h, 0);
  // FreeType gives these metrics in 1/64 pixel, and the descender is negative below the baseline.
  const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
  const int descender = static_cast<int>(-(face->size->metrics.descender >> 6));
  // Centres the span from ascender to descender in the cell: h = 16 with 15 above and 4 below puts
  // the baseline at row 13.
  const int baseline = (h + ascender - descender) / 2;
  for (int c = 32; c < 256; ++c) {
    // Codes 127 to 159 are control characters; their cells stay blank, like those below 32.
    if (c >= 127 && c < 160) continue;
    if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME)) continue;
    const FT_Bitmap& bm = face->glyph->bitmap;
    // Half the width the advance leaves over goes to the left: an advance of 10 in a 16-pixel cell
    // shifts the glyph by 3. A wider advance gives a negative shift.
    const int ox = face->glyph->bitmap_left + (w - static_cast<int>(face->glyph->advance.x >> 6)) / 2;
    const int oy = baseline - face->glyph->bitmap_top;
    uint8_t* g = out->data() + static_cast<size_t>(c) * row_bytes * h;
    for (unsigned y = 0; y < bm.rows; ++y)
      for (unsigned x = 0; x < bm.width; ++x) {
        // Pixel 10 of a row is mask 0x20 of its second byte.
        if (!(bm.buffer[y * bm.pitch + x / 8] & (0x80 >> (x % 8)))) continue;
        const int px = ox + static_cast<int>(x), py = oy + static_cast<int>(y);
        // Pixels beyond the cell are dropped; otherwise they would land in another row or glyph,
        // or outside the table.
        if (px < 0 || px >= w || py < 0 || py >= h) continue;
        g[py * row_bytes + px / 8] |= static_cast<uint8_t>(0x80 >> (px % 8));
      }
  }
  // Glyph 255 solid, so the brightest cells have a full glyph.
  std::memset(out->data() + static_cast<size_t>(255) * row_bytes * h, 0xFF, static_cast<size_t>(row_bytes) * h);
  FT_Done_Face(face);
  return true;
}

bool gen_fonts(const std::string& dir) {
  FT_Library lib;
  if (FT_Init_FreeType(&lib)) return false;
  struct face_file {
    const char* name;
    const char* size;
    int w, h;
  };
  constexpr face_file faces[] = {{"mono8.fnt", "8x8", 8, 8}, {"mono16.fnt", "16x16", 16, 16}, {"mono816.fnt", "8x16", 8, 16}};
  std::string list;
  bool ok = true;
  for (const face_file& f : faces) {
    bytes glyphs;
    if (!make_face(lib, f.w, f.h, &glyphs)) {
      std::fprintf(stderr, "sorm_datagen: font %s missing (package fonts-dejavu-core)\n", kFont);
      ok = false;
      // The other faces are still written, but ok stays false and so no list is.
      continue;
    }
    ok &= gen_write_file(dir + f.name, glyphs);
    list += std::string(f.name) + " " + f.size + "\r\n";
  }
  FT_Done_FreeType(lib);
  return ok && gen_write_file(dir + "list.txt", bytes(list.begin(), list.end()));
}

constexpr int kW = 1280, kH = 720;
constexpr double kPi = 3.14159265358979323846;

// Offset planes: 128 is no displacement; the pairs give x and y.
uint8_t plane(int kind, int axis, int x, int y) {
  const double u = static_cast<double>(x) / kW, v = static_cast<double>(y) / kH;
  double s = 0;
  switch (kind) {
    case 0: s = axis ? std::sin(v * 6 * kPi) : std::sin(u * 8 * kPi); break;  // waves
    case 1: {  // ripples around the centre
      // dy is scaled to units of the picture width, which makes the ripples round instead of oval.
      const double dx = u - 0.5, dy = (v - 0.5) * kH / kW, r = std::sqrt(dx * dx + dy * dy);
      s = std::sin(r * 40 * kPi) * (axis ? dy : dx) * 4;
      break;
    }
    case 2: s = axis ? std::sin((u + v) * 10 * kPi) : std::cos((u - v) * 10 * kPi); break;  // diagonal
    default: {  // blocks
      const int bx = x / 80, by = y / 80;
      // The remainder 0..8 becomes -1..1. Block (1, 1) gives 20 % 9 = 2, so s is -0.5 on x and
      // -0.3 on y, stored as 64 and 89.
      s = (((bx * 7 + by * 13) % 9) - 4) / 4.0 * (axis ? 0.6 : 1.0);
      break;
    }
  }
  // The ripples can exceed 1 away from the centre; the clamp keeps the stored byte within 1..255.
  s = s < -1 ? -1 : s > 1 ? 1 : s;
  return static_cast<uint8_t>(128 + s * 127);
}

bool gen_offsets(const std::string& dir) {
  bool ok = true;
  std::string list;
  bytes px(static_cast<size_t>(kW) * kH);
  for (int k = 0; k < 4; ++k) {
    for (int axis = 0; axis < 2; ++axis) {
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) px[static_cast<size_t>(y) * kW + x] = plane(k, axis, x, y);
      char name[32];
      std::snprintf(name, sizeof name, "offset%d_%c.tga", k + 1, axis ? 'y' : 'x');
      ok &= gen_write_file(dir + name, gen_tga(px.data(), kW, kH, 1));
      list += name;
      // The x and y files of a pair share one list line.
      list += axis ? "\r\n" : " ";
    }
  }
  return ok && gen_write_file(dir + "list.txt", bytes(list.begin(), list.end()));
}

// A soft light spot, brightest a little up and left of the centre.
bool gen_emboss_light(const std::string& path) {
  constexpr int n = 256;
  bytes px(n * n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const double dx = (x - 110) / 128.0, dy = (y - 110) / 128.0;
      // Falls linearly from 1 at (110, 110) to 0 about 166 pixels away; 64 pixels out the byte is
      // 156.
      const double l = 1 - std::sqrt(dx * dx + dy * dy) / 1.3;
      px[y * n + x] = static_cast<uint8_t>(l <= 0 ? 0 : l >= 1 ? 255 : l * 255);
    }
  return gen_write_file(path, gen_tga(px.data(), n, n, 1));
}
}  // namespace

bool gen_posteffects(const std::string& pack_dir) {
  const std::string base = pack_dir + "/sormandelix/posteffects/";
  bool ok = gen_fonts(base + "font/");
  ok &= gen_offsets(base + "offset/");
  ok &= gen_emboss_light(base + "emboss_light.tga");
  return ok;
}
