#include "gfx/ttf.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/file.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/pack.h"
#include "core/pack_format.h"
#include "platform/plat_file.h"

namespace {
struct ttf_font {
  std::string name;  // "dat/" + the name as requested; case matters
  FT_Face face = nullptr;
  uint8_t* bytes = nullptr;  // the font file; FreeType reads it for the face's whole life
  int32_t size = 0;
};

// FreeType is not thread-safe on one library handle: every entry point holds this.
std::mutex ttf_lock;
FT_Library ttf_library = nullptr;
bool ttf_ready = false;
ttf_font ttf_fonts[gfx_ttf_max_fonts];
int ttf_font_count = 0;

constexpr uint8_t kLevels[5] = {0, 64, 128, 192, 255};
// Pictures past these sides are refused like a failed allocation (the sums stay in 32 bits).
constexpr int64_t kMaxSide = 1 << 16;
constexpr int64_t kMaxPixels = int64_t{1} << 28;
// Glyph boxes past this (at double resolution) are not drawn.
constexpr FT_Pos kMaxGlyphSide = 8192;

// The bytes of a plain pack entry: `size` bytes starting `position` bytes before the end of
// the pack file. Null when the range does not lie inside the file or can't be read.
uint8_t* read_pack_range(int32_t position, int32_t size) {
  if (size <= 0 || size > file_max_font || position < size || position > pack_file_size) return nullptr;
  const int fd = plat_open_read(pack_path);
  if (fd < 0) return nullptr;
  uint8_t* buf = nullptr;
  bool ok = plat_seek_from_end(fd, position) >= 0 && mem_alloc(&buf, int64_t{size} + 1, 1) &&
            plat_read(fd, buf, size) == size;
  plat_close(fd);
  if (!ok && buf) {
    mem_free(buf, int64_t{size} + 1);
    buf = nullptr;
  }
  return buf;
}

bool pack_entry_is_plain(const char* folded) {
  for (int32_t i = 0; i < pack_count; ++i)
    if (std::strncmp(pack_dir[i].name, folded, sizeof pack_dir[i].name) == 0)
      return pack_dir[i].flag == pack_flag_plain;
  return false;
}

FT_Face gfx_ttf_face_get(const char* name) {
  std::string key = std::string("dat/") + name;
  for (int i = 0; i < ttf_font_count; ++i)
    if (ttf_fonts[i].name == key) return ttf_fonts[i].face;
  if (ttf_font_count >= gfx_ttf_max_fonts) return nullptr;
  // Fonts are stored plain in the pack: the face reads the entry's byte range. Anything else
  // (a loose file in "dat/", an entry packed another way) comes through the file layer.
  char folded[gfx_ttf_max_name + 1];
  file_fold_name(folded, sizeof folded, name);
  uint8_t* bytes = nullptr;
  int32_t size = -1;
  const int32_t position = pack_entry_offset(folded);
  if (position != 0 && pack_entry_is_plain(folded)) {
    size = pack_entry_size(folded);
    bytes = read_pack_range(position, size);
    if (!bytes) return nullptr;
  } else {
    size = file_load_max(name, &bytes, 0, file_max_font);
  }
  if (size <= 0 || !bytes) {
    if (bytes) file_free(bytes, size);
    return nullptr;
  }
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(ttf_library, bytes, size, 0, &face) != 0) {
    file_free(bytes, size);
    return nullptr;
  }
  ttf_font& f = ttf_fonts[ttf_font_count++];
  f.name = std::move(key);
  f.face = face;
  f.bytes = bytes;
  f.size = size;
  return face;
}

// One text unit: a character code, a line end or a skipped carriage return.
enum class unit_kind { character, line_end, skip };

struct text_units {
  const uint8_t* text;
  bool wide;
  int32_t count;
  unit_kind kind(int32_t i, uint32_t* code) const {
    uint32_t c = wide ? text[2 * i] + 256u * text[2 * i + 1] : text[i];
    *code = c;
    if (c == 10) return unit_kind::line_end;
    if (c == 13) return unit_kind::skip;
    return unit_kind::character;
  }
};

// Loads the glyph of a code unscaled-hinted; 0 when the font engine refused it.
bool load_glyph(FT_Face face, uint32_t code) {
  const FT_UInt index = FT_Get_Char_Index(face, code);
  return FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0;
}

// The advance in whole pixels, rounded up: (trunc(advance x factor) + 63) / 64.
int32_t glyph_advance(FT_Face face, float advance_factor) {
  const double a = static_cast<double>(static_cast<float>(face->glyph->advance.x) * advance_factor);
  // A NaN or huge factor must not reach an undefined float-to-int conversion.
  const double clamped = std::isnan(a) ? 0.0 : std::fmax(-1e9, std::fmin(1e9, a));
  return (static_cast<int32_t>(clamped) + 63) / 64;
}

// Draws the loaded glyph with its origin at (pen_x, baseline): each pixel gets the level of
// how many of its 2 x 2 sub-samples fall inside the outline. The outline is scaled by two
// and drawn as a one-bit map, whose 2 x 2 blocks line up with the picture's pixels.
void draw_glyph(FT_Face face, uint8_t* pixels, int32_t width, int32_t height, int32_t pen_x,
                int32_t baseline, std::vector<uint8_t>& scratch) {
  FT_GlyphSlot slot = face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_points <= 0) return;
  FT_Outline* outline = &slot->outline;
  FT_Matrix twice{0x20000, 0, 0, 0x20000};
  FT_Outline_Transform(outline, &twice);
  FT_BBox box;
  FT_Outline_Get_CBox(outline, &box);
  // Whole pixels of the picture are 128 units (two 26.6 sub-pixels) apart.
  const FT_Pos x0 = box.xMin & ~FT_Pos{127}, y0 = box.yMin & ~FT_Pos{127};
  const FT_Pos x1 = (box.xMax + 127) & ~FT_Pos{127}, y1 = (box.yMax + 127) & ~FT_Pos{127};
  const FT_Pos bw = (x1 - x0) >> 6, bh = (y1 - y0) >> 6;
  if (bw <= 0 || bh <= 0 || bw > kMaxGlyphSide || bh > kMaxGlyphSide) return;
  FT_Outline_Translate(outline, -x0, -y0);
  const int pitch = static_cast<int>((bw + 31) / 32 * 4);
  scratch.assign(static_cast<size_t>(pitch) * static_cast<size_t>(bh), 0);
  FT_Bitmap bitmap;
  std::memset(&bitmap, 0, sizeof bitmap);
  bitmap.rows = static_cast<unsigned>(bh);
  bitmap.width = static_cast<unsigned>(bw);
  bitmap.pitch = pitch;  // positive: first row on top
  bitmap.buffer = scratch.data();
  bitmap.num_grays = 2;
  bitmap.pixel_mode = FT_PIXEL_MODE_MONO;
  if (FT_Outline_Get_Bitmap(ttf_library, outline, &bitmap) != 0) return;
  auto bit = [&](FT_Pos x, FT_Pos y) {
    return (scratch[static_cast<size_t>(y) * pitch + static_cast<size_t>(x >> 3)] >> (7 - (x & 7))) & 1;
  };
  const int64_t left = int64_t{pen_x} + x0 / 128;
  const int64_t top = int64_t{baseline} - y1 / 128;
  for (FT_Pos i = 0; i < bh / 2; ++i) {
    const int64_t y = top + i;
    if (y < 0 || y >= height) continue;
    uint8_t* row = pixels + y * width;
    for (FT_Pos j = 0; j < bw / 2; ++j) {
      const int64_t x = left + j;
      if (x < 0 || x >= width) continue;
      const int n = bit(2 * j, 2 * i) + bit(2 * j + 1, 2 * i) + bit(2 * j, 2 * i + 1) +
                    bit(2 * j + 1, 2 * i + 1);
      if (n) row[x] = kLevels[n];
    }
  }
}

void release_fonts() {
  for (int i = 0; i < ttf_font_count; ++i) {
    FT_Done_Face(ttf_fonts[i].face);
    file_free(ttf_fonts[i].bytes, ttf_fonts[i].size);
    ttf_fonts[i] = ttf_font{};
  }
  ttf_font_count = 0;
}

// Size instance for one call; released on every way out.
struct size_owner {
  FT_Size size = nullptr;
  ~size_owner() {
    if (size) FT_Done_Size(size);
  }
};
}  // namespace

void gfx_ttf_init() {
  std::lock_guard<std::mutex> hold(ttf_lock);
  if (ttf_ready) return;
  if (FT_Init_FreeType(&ttf_library) != 0) {
    ttf_library = nullptr;
    log_msg("!! error freetype init !!");
    return;
  }
  ttf_ready = true;
}

void gfx_ttf_done() {
  std::lock_guard<std::mutex> hold(ttf_lock);
  if (!ttf_library) return;
  release_fonts();
  FT_Done_FreeType(ttf_library);
  ttf_library = nullptr;
  ttf_ready = false;
}

int gfx_ttf_ready() {
  std::lock_guard<std::mutex> hold(ttf_lock);
  return ttf_ready ? 1 : 0;
}

int gfx_ttf_font_count() {
  std::lock_guard<std::mutex> hold(ttf_lock);
  return ttf_font_count;
}

int gfx_ttf_text(const uint8_t* text, bool wide, int32_t length, const char* font, uint8_t size,
                 float advance_factor, float line_factor, image* out, int32_t margin_x,
                 int32_t margin_y, bool reuse) {
  std::lock_guard<std::mutex> hold(ttf_lock);
  if (!ttf_ready) {
    log_msg("!! freetype uninitialised !!");
    return 1;
  }
  if (!font) font = "";
  FT_Face face = nullptr;
  if (std::strlen(font) <= static_cast<size_t>(gfx_ttf_max_name)) face = gfx_ttf_face_get(font);
  if (!face) {
    log_fmt("!! freetype: can't load %s font !!", font);
    return 1;
  }
  if (!out) return 1;
  if (!text || length < -1) length = 0;
  if (length == -1) length = static_cast<int32_t>(std::strlen(reinterpret_cast<const char*>(text)));
  const text_units units{text, wide, wide ? length / 2 : length};
  if (margin_x < 0) margin_x = 0;
  if (margin_y < 0) margin_y = 0;

  size_owner instance;
  if (FT_New_Size(face, &instance.size) == 0) FT_Activate_Size(instance.size);
  FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size) * 64, 96, 96);
  if (face->num_charmaps > 0) FT_Set_Charmap(face, face->charmaps[0]);

  const float step_f = static_cast<float>(size) * line_factor;
  const int32_t step = std::isnan(step_f) || step_f <= 0.0f ? 0
                       : step_f >= 65536.0f               ? 65536
                                                          : static_cast<int32_t>(step_f);

  // Measuring pass.
  int64_t running_height = 1, line_width = 0, widest = 0;
  for (int32_t i = 0; i < units.count; ++i) {
    uint32_t code;
    switch (units.kind(i, &code)) {
      case unit_kind::line_end:
        if (line_width > widest) widest = line_width;
        line_width = 0;
        running_height += step;
        break;
      case unit_kind::skip:
        break;
      case unit_kind::character:
        if (load_glyph(face, code)) line_width += glyph_advance(face, advance_factor);
        break;
    }
  }
  if (line_width > widest) widest = line_width;

  const int64_t raw_width = widest + 2 * int64_t{margin_x};
  const int64_t w64 = (raw_width / 4) * 4 + 4;
  const int64_t h64 = running_height + 2 * int64_t{size} + 2 * int64_t{margin_y};
  const bool fits = w64 > 0 && h64 > 0 && w64 <= kMaxSide && h64 <= kMaxSide && w64 * h64 <= kMaxPixels;
  const int32_t width = fits ? static_cast<int32_t>(w64) : 0;
  const int32_t height = fits ? static_cast<int32_t>(h64) : 0;
  const int64_t bytes = int64_t{width} * height;

  // A reused block must hold the new picture; a smaller one is replaced, never overrun.
  const int64_t old_bytes = out->pixels ? img_bytes(out) : 0;
  if (!fits || !reuse || old_bytes < bytes) {
    img_free(out);
    if (!fits || !mem_alloc(&out->pixels, bytes, 1)) {
      out->pixels = nullptr;
      log_msg("!! freetype: no memory for allocing image (%d x %d)",
              static_cast<int>(std::min<int64_t>(w64, INT32_MAX)),
              static_cast<int>(std::min<int64_t>(h64, INT32_MAX)));
      return 1;
    }
  } else if (old_bytes > bytes) {
    // The record will be released by its new size: keep the memory total in step.
    mem_total.fetch_sub(old_bytes - bytes);
  }
  out->kind = 1;
  out->width = width;
  out->height = height;

  // Drawing pass.
  std::vector<uint8_t> scratch;
  int64_t pen_x = margin_x;
  int64_t baseline = int64_t{margin_y} + size;
  for (int32_t i = 0; i < units.count; ++i) {
    uint32_t code;
    switch (units.kind(i, &code)) {
      case unit_kind::line_end:
        pen_x = margin_x;
        baseline += step;
        break;
      case unit_kind::skip:
        break;
      case unit_kind::character:
        if (!load_glyph(face, code)) break;
        {
          const int32_t advance = glyph_advance(face, advance_factor);
          if (pen_x > -kMaxSide && pen_x < kMaxSide && baseline < 2 * kMaxSide)
            draw_glyph(face, out->pixels, width, height, static_cast<int32_t>(pen_x),
                       static_cast<int32_t>(baseline), scratch);
          pen_x += advance;
        }
        break;
    }
  }
  return 0;
}
