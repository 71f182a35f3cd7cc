#include "gfx/picture.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/file.h"
#include "core/globals.h"
#include "core/log.h"
#include "gfx/failed_files.h"
#include "core/mem.h"
#include "core/pack.h"
#include "gfx/jpeg.h"
#include "gfx/scale.h"
#include "platform/plat_file.h"

// stb_image's blocks go through these: each is held to the largest one decode may take, and
// while a decode runs on this thread the blocks it holds are listed, so a load that a quit
// ends can give them back.
namespace {
// The largest 32-bit picture the side bound allows, and a row's filter bytes beside it.
constexpr size_t kStbMaxAsk = size_t{16384} * 16384 * 4 + (size_t{1} << 20);
thread_local bool stb_listing = false;
thread_local std::vector<void*> stb_live;

// Where a block stands in the list; the list's end when it is not listed.
size_t stb_place(void* block) {
  if (!stb_listing || !block) return stb_live.size();
  return static_cast<size_t>(std::find(stb_live.begin(), stb_live.end(), block) - stb_live.begin());
}

void* stb_malloc(size_t n) {
  if (n > kStbMaxAsk) return nullptr;
  void* p = std::malloc(n);
  if (p && stb_listing) stb_live.push_back(p);
  return p;
}

void* stb_realloc(void* p, size_t n) {
  if (n > kStbMaxAsk) return nullptr;
  const size_t at = stb_place(p);  // found before the old block goes
  void* q = std::realloc(p, n);
  if (q && stb_listing) {
    if (at < stb_live.size())
      stb_live[at] = q;
    else
      stb_live.push_back(q);
  }
  return q;
}

void stb_free(void* p) {
  const size_t at = stb_place(p);
  if (at < stb_live.size()) stb_live.erase(stb_live.begin() + static_cast<std::ptrdiff_t>(at));
  std::free(p);
}
}  // namespace
#define STBI_MALLOC(sz) stb_malloc(sz)
#define STBI_REALLOC(p, newsz) stb_realloc(p, newsz)
#define STBI_FREE(p) stb_free(p)

// Only the formats the loader hands to stb_image; TGA and JPEG have decoders of their own.
#define STBI_ONLY_PNG
#define STBI_ONLY_GIF
#define STBI_ONLY_PSD
#define STBI_ONLY_PIC
#define STBI_ONLY_HDR
#define STBI_ONLY_BMP
#define STBI_MAX_DIMENSIONS 16384
#define STB_IMAGE_IMPLEMENTATION
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

static_assert(STBI_MAX_DIMENSIONS == img_max_side);

namespace {
constexpr size_t kTgaHeader = 18;

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

struct tga_header {
  uint8_t id_len, cmap_type, type, cmap_bits, bpp, desc;
  uint16_t cmap_first, cmap_len, width, height;
};

tga_header tga_parse(const uint8_t* d) {
  return {d[0], d[1], d[2], d[7], d[16], d[17], le16(d + 3), le16(d + 5), le16(d + 12),
          le16(d + 14)};
}

// Bytes of pixel data (and colour map) the header promises after itself; -1 for a picture
// the decoders don't read.
int64_t tga_body_bytes(const tga_header& h, int from_pack) {
  if (h.width == 0 || h.height == 0) return -1;
  const int64_t n = static_cast<int64_t>(h.width) * h.height;
  switch (h.type) {
    case 2:
      if (h.bpp == 24) return n * 3;
      if (h.bpp == 32) return n * 4;
      return -1;
    case 3:
      return h.bpp == 8 ? n : -1;
    case 1:
      if (from_pack || h.bpp != 8 || h.cmap_type != 1 || h.cmap_first != 0 ||
          h.cmap_len != 256 || h.cmap_bits != 24)
        return -1;
      return 768 + n;
    default:
      return -1;  // run-length and other types are not read
  }
}

// Where the body starts: after the identification field, and after a colour map that a
// true-colour or grey picture may carry without using it.
int64_t tga_body_start(const tga_header& h) {
  int64_t at = static_cast<int64_t>(kTgaHeader) + h.id_len;
  if (h.type != 1 && h.cmap_type == 1) at += int64_t{h.cmap_len} * ((h.cmap_bits + 7) / 8);
  return at;
}

// 32-bit loose files carry their own alpha; the pack's pictures never do.
uint8_t tga_alpha_mode(const tga_header& h, int from_pack) {
  return (h.type == 2 && h.bpp == 32 && !from_pack) ? 2 : 0;
}

// Reads a file from `offset` bytes before its end (0: from its start) to its end: a regular
// file only, and no more than a picture file can hold.
bool read_tail(const char* path, int32_t offset, std::string* out) {
  return file_read_disk(path, offset, file_max_picture, out);
}

const uint8_t* bytes_of(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

bool ensure_palette(uint8_t** p) {
  if (*p) return true;
  return mem_alloc(p, 768, 0) == 1;
}

enum class source_kind { pack, loose };
struct picture_source {
  source_kind kind;
  int32_t position = 0;
  int32_t stored = 0;
  char path[600];
};

// The pack entry when there is one, else the loose file under "dat/" (absolute names as
// they are, their case kept).
void locate(const char* name, const char* folded, picture_source* src) {
  if (file_is_absolute(folded)) {
    src->kind = source_kind::loose;
    size_t i = 0;
    for (; name[i] && i + 1 < sizeof src->path; ++i) src->path[i] = name[i] == '\\' ? '/' : name[i];
    src->path[i] = 0;
    return;
  }
  int32_t pos = pack_path[0] ? pack_entry_offset(folded) : 0;
  if (pos != 0) {
    src->kind = source_kind::pack;
    src->position = pos;
    src->stored = pack_entry_size(folded);
    std::snprintf(src->path, sizeof src->path, "%s", pack_path);
    return;
  }
  log_fmt("Datapack picture not found: %s", folded);
  src->kind = source_kind::loose;
  std::snprintf(src->path, sizeof src->path, "dat/%s", folded);
}

enum class ext_kind { none, tga, jpeg, stb };
ext_kind ext_of(const char* folded) {
  size_t n = std::strlen(folded);
  if (n < 3) return ext_kind::none;
  const char* e = folded + n - 3;
  if (!std::strcmp(e, "tga")) return ext_kind::tga;
  if (!std::strcmp(e, "jpg") || !std::strcmp(e, "peg")) return ext_kind::jpeg;
  for (const char* s : {"png", "gif", "psd", "pic", "hdr", "bmp"})
    if (!std::strcmp(e, s)) return ext_kind::stb;
  return ext_kind::none;
}

// Decodes by extension into img; info: the header-only readers for loose files.
bool decode_picture(ext_kind ext, const picture_source& src, image* img, bool info) {
  const bool pack = src.kind == source_kind::pack;
  switch (ext) {
    case ext_kind::tga:
      if (pack) return img_load_tga_pack(src.path, src.position, src.stored, img) == 0;
      return (info ? img_info_tga_file(src.path, 0, img) : img_load_tga_file(src.path, 0, img)) == 0;
    case ext_kind::jpeg:
      return img_load_jpeg(src.path, pack ? src.position : 0, img) == 1;
    case ext_kind::stb:
      if (pack) return img_load_stb_pack(src.path, src.position, src.stored, img) == 0;
      return (info ? img_info_stb_file(src.path, img) : img_load_stb_file(src.path, img)) == 0;
    default:
      return false;
  }
}

}  // namespace

bool img_quit_asked() { return eng_state.load(std::memory_order_acquire) == 2; }

int img_decode_tga_mem(const uint8_t* data, size_t size, image* img, int from_pack) {
  if (!data || size < kTgaHeader) return -1;
  const tga_header h = tga_parse(data);
  const int64_t body = tga_body_bytes(h, from_pack);
  const int64_t start = tga_body_start(h);
  if (body < 0 || static_cast<uint64_t>(start + body) > size) return -1;
  const int64_t w = h.width, hh = h.height;
  const uint8_t* p = data + start;
  // Rows are stored bottom row first unless the descriptor says top first.
  const bool top_first = h.desc & 0x20;
  auto file_row = [&](int64_t r) { return top_first ? r : hh - 1 - r; };
  uint8_t* out = nullptr;
  if (h.type == 2) {
    if (!mem_alloc(&out, w * hh * 4, 0)) return -1;
    const int64_t in_bpp = h.bpp / 8;
    for (int64_t r = 0; r < hh; ++r) {
      const uint8_t* s = p + file_row(r) * w * in_bpp;
      uint8_t* d = out + r * w * 4;
      if (in_bpp == 4) {
        std::memcpy(d, s, static_cast<size_t>(w) * 4);
      } else {
        for (int64_t x = 0; x < w; ++x) {
          d[x * 4 + 0] = s[x * 3 + 0];
          d[x * 4 + 1] = s[x * 3 + 1];
          d[x * 4 + 2] = s[x * 3 + 2];
          d[x * 4 + 3] = 255;
        }
      }
    }
    img->kind = 2;
  } else if (h.type == 3) {
    if (!mem_alloc(&out, w * hh, 0)) return -1;
    for (int64_t r = 0; r < hh; ++r)
      std::memcpy(out + r * w, p + file_row(r) * w, static_cast<size_t>(w));
    img->kind = 1;
  } else {
    // Colour-mapped: the map is stored reversed and every index inverted, so the shown
    // colours match the file while the stored indices count down.
    if (!mem_alloc(&out, w * hh, 0)) return -1;
    if (!ensure_palette(&img->palette_channels) || !ensure_palette(&img->palette_rgb)) {
      mem_free(out, 0);
      return -1;
    }
    for (int d = 0; d < 256; ++d) {
      const uint8_t b = p[d * 3], g = p[d * 3 + 1], r = p[d * 3 + 2];
      const int e = 255 - d;
      img->palette_channels[e] = b;
      img->palette_channels[256 + e] = g;
      img->palette_channels[512 + e] = r;
      img->palette_rgb[e * 3] = r;
      img->palette_rgb[e * 3 + 1] = g;
      img->palette_rgb[e * 3 + 2] = b;
    }
    const uint8_t* idx = p + 768;
    for (int64_t r = 0; r < hh; ++r) {
      const uint8_t* s = idx + file_row(r) * w;
      uint8_t* d = out + r * w;
      for (int64_t x = 0; x < w; ++x) d[x] = static_cast<uint8_t>(255 - s[x]);
    }
    img->kind = 1;
  }
  // Columns stored right to left.
  if (h.desc & 0x10) {
    const int64_t px = img->kind == 2 ? 4 : 1;
    for (int64_t r = 0; r < hh; ++r) {
      uint8_t* row = out + r * w * px;
      for (int64_t a = 0, b = w - 1; a < b; ++a, --b)
        std::swap_ranges(row + a * px, row + (a + 1) * px, row + b * px);
    }
  }
  img->alpha_mode = tga_alpha_mode(h, from_pack);
  img->pixels = out;
  img->width = h.width;
  img->height = h.height;
  return 0;
}

int img_load_tga_file(const char* path, int32_t offset, image* img) {
  std::string data;
  if (!read_tail(path, offset, &data)) return -1;
  return img_decode_tga_mem(bytes_of(data), data.size(), img, 0);
}

int img_load_tga_pack(const char* pack_file, int32_t position, int32_t stored_size, image* img) {
  int32_t content = 0;
  uint8_t* buf = pack_load_entry(pack_file, position, stored_size, &content, file_max_picture);
  if (!buf) return -1;
  int r = content >= 0 ? img_decode_tga_mem(buf, static_cast<size_t>(content), img, 1) : -1;
  mem_free(buf, static_cast<int64_t>(content) + 1);
  return r;
}

int img_info_tga_file(const char* path, int32_t offset, image* img) {
  int fd = plat_open_read(path);
  if (fd < 0) return -1;
  uint8_t hdr[kTgaHeader];
  int64_t size = plat_file_size_fd(fd);
  bool ok = size >= 0 && offset >= 0 && offset <= size;
  int64_t avail = 0;
  if (ok) {
    const int64_t start = offset ? size - offset : 0;
    avail = size - start;
    ok = avail >= static_cast<int64_t>(kTgaHeader) && plat_seek_set(fd, start) == start &&
         plat_read(fd, hdr, kTgaHeader) == static_cast<int64_t>(kTgaHeader);
  }
  plat_close(fd);
  if (!ok) return -1;
  const tga_header h = tga_parse(hdr);
  const int64_t body = tga_body_bytes(h, 0);
  if (body < 0 || body > avail - tga_body_start(h)) return -1;
  img->width = h.width;
  img->height = h.height;
  img->kind = h.type == 2 ? 2 : 1;
  img->alpha_mode = tga_alpha_mode(h, 0);
  return 0;
}

namespace {
constexpr uint8_t kPngSig[8] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};

struct png_facts {
  bool is_png = false;
  bool grey_key = false;          // grey pixels with a transparent grey level (tRNS)
  bool empty_first_idat = false;  // the first IDAT chunk is empty
  uint8_t depth = 0, colour = 0;  // IHDR's bit depth and colour type
  uint64_t idat_bytes = 0;        // all IDAT chunks' data (a whole walk only)
  bool cut = false;               // a chunk before IEND declares more data than follows it
  bool ended = false;             // IEND was reached
};

// Walks a PNG's chunks up to the first IDAT, or with `whole` to IEND (summing the IDAT bytes).
// read(pos, n, out) fetches bytes of the file and is false past its end; `size` is the file's
// length (whole walks only). A chunk is weighed by the bytes that follow its header, never by
// the length it declares: stb_image reserves a declared IDAT length before reading it.
template <class Read>
png_facts png_scan(Read read, bool whole, uint64_t size = 0) {
  png_facts f;
  uint8_t b[8];
  if (!read(0, 8, b) || std::memcmp(b, kPngSig, 8) != 0) return f;
  f.is_png = true;
  bool grey = false, seen_idat = false;
  uint64_t pos = 8;
  while (read(pos, 8, b)) {
    const uint32_t len = static_cast<uint32_t>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3];
    if (whole && uint64_t{len} > size - (pos + 8)) {
      f.cut = true;
      break;
    }
    if (std::memcmp(b + 4, "IHDR", 4) == 0 && len >= 13) {
      uint8_t dc[2] = {0, 0};
      if (read(pos + 8 + 8, 2, dc)) {
        f.depth = dc[0];
        f.colour = dc[1];
      }
      grey = f.colour == 0;
    } else if (std::memcmp(b + 4, "tRNS", 4) == 0 && !seen_idat) {
      f.grey_key = grey;
    } else if (std::memcmp(b + 4, "IDAT", 4) == 0) {
      if (!seen_idat) f.empty_first_idat = len == 0;
      seen_idat = true;
      f.idat_bytes += len;
      if (!whole) break;
    } else if (std::memcmp(b + 4, "IEND", 4) == 0) {
      f.ended = true;
      break;
    }
    pos += 12 + uint64_t{len};
  }
  return f;
}

png_facts png_scan_mem(const uint8_t* d, size_t n) {
  return png_scan(
      [&](uint64_t pos, size_t k, uint8_t* out) {
        if (pos > n || k > n - pos) return false;
        std::memcpy(out, d + pos, k);
        return true;
      },
      true, n);
}

png_facts png_scan_file(const char* path) {
  int fd = plat_open_read(path);
  if (fd < 0) return {};
  png_facts f = png_scan(
      [&](uint64_t pos, size_t k, uint8_t* out) {
        return pos <= static_cast<uint64_t>(INT64_MAX) &&
               plat_seek_set(fd, static_cast<int64_t>(pos)) == static_cast<int64_t>(pos) &&
               plat_read(fd, out, static_cast<int64_t>(k)) == static_cast<int64_t>(k);
      },
      false);
  plat_close(fd);
  return f;
}

// The record stb_image's answer gives, the same for a load and for the size-only answer:
// one channel stays 8-bit; anything else (grey with alpha or with a transparent level
// among them) becomes 32-bit carrying its own alpha.
struct stb_shape {
  int width, height, want;
  uint8_t alpha_mode;
};

bool stb_shape_of(int w, int h, int n, bool grey_key, stb_shape* s) {
  // A bottom-up BMP stores a negative height: its rows simply come top first.
  if (h < 0 && h != INT_MIN) h = -h;
  if (w <= 0 || h <= 0 || w > img_max_side || h > img_max_side || n < 1 || n > 4) return false;
  if (n == 1 && grey_key) n = 2;
  *s = {w, h, n == 1 ? 1 : 4, static_cast<uint8_t>(n >= 2 ? 2 : 0)};
  return true;
}

// The most one decode may take: the largest 32-bit picture the side bound allows. A 16-bit
// channel takes 2 bytes in the decoder, an HDR one a 4-byte float.
constexpr int64_t kStbMaxBlock = int64_t{img_max_side} * img_max_side * 4;
// A deflate stream gives at most 1032 bytes a byte (a 258-byte match in 2 bits).
constexpr uint64_t kDeflateMaxRatio = 1032;

// Whether the bytes can hold the picture the header declares, and the decoder's block stays
// within kStbMaxBlock: stb_image reserves its blocks from the header before it reads the
// data, so a few bytes declaring 16384 x 16384 would otherwise cost gigabytes. Each format is
// weighed by what its best compression gives: PNG by its IDAT bytes, the others by the pixels
// one byte of the file can give at most (GIF's codes and PIC's 16-bit runs some thousands,
// PSD's PackBits 64, HDR's runs about 16 over four channels, an uncompressed 1-bit BMP 8).
bool stb_header_fits(const uint8_t* d, size_t n, const stb_shape& s, const png_facts& png) {
  const uint64_t pixels = static_cast<uint64_t>(s.width) * static_cast<uint64_t>(s.height);
  auto starts = [&](const char* magic, size_t len) { return n >= len && std::memcmp(d, magic, len) == 0; };
  int64_t channel_bytes = 1;
  if (png.is_png) {
    static constexpr uint8_t kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
    const uint64_t ch = png.colour < 7 ? kChannels[png.colour] : 0;
    if (ch == 0 || png.depth == 0) return false;
    const uint64_t row = 1 + (static_cast<uint64_t>(s.width) * ch * png.depth + 7) / 8;
    if (row * static_cast<uint64_t>(s.height) > kDeflateMaxRatio * (png.idat_bytes + 1)) return false;
    if (png.depth == 16) channel_bytes = 2;
  } else {
    uint64_t per_byte = 0;
    if (starts("GIF8", 4) || starts("\x53\x80\xF6\x34", 4)) {
      per_byte = 16384;
    } else if (starts("8BPS", 4)) {
      per_byte = 64;
      if (n >= 24 && d[22] == 0 && d[23] == 16) channel_bytes = 2;
    } else if (starts("#?", 2)) {
      per_byte = 16;
      channel_bytes = 4;
    } else if (starts("BM", 2)) {
      per_byte = 8;
    }
    if (pixels > per_byte * n) return false;
  }
  return static_cast<int64_t>(pixels) * 4 * channel_bytes <= kStbMaxBlock;
}
}  // namespace

namespace {
// The bytes of a picture handed to stb_image a buffer at a time, so that a quit ends the
// decode between two buffers (a PNG's inflate runs in one piece once its IDAT bytes are in).
struct stb_reader {
  const uint8_t* data;
  size_t size, pos;
  std::jmp_buf quit;
};

int stb_read(void* user, char* out, int n) {
  auto* r = static_cast<stb_reader*>(user);
  if (img_quit_asked()) std::longjmp(r->quit, 1);
  const size_t k = std::min(static_cast<size_t>(n < 0 ? 0 : n), r->size - r->pos);
  std::memcpy(out, r->data + r->pos, k);
  r->pos += k;
  return static_cast<int>(k);
}

void stb_skip(void* user, int n) {
  auto* r = static_cast<stb_reader*>(user);
  if (n > 0) r->pos += std::min(static_cast<size_t>(n), r->size - r->pos);
}

int stb_eof(void* user) {
  auto* r = static_cast<stb_reader*>(user);
  return r->pos >= r->size;
}

constexpr stbi_io_callbacks kStbReads = {stb_read, stb_skip, stb_eof};
}  // namespace

int img_decode_stb_mem(const uint8_t* data, size_t size, image* img) {
  if (!data || size == 0 || size > static_cast<size_t>(INT_MAX)) return -1;
  // stb_image copies a zero-length first IDAT chunk out of a null buffer (undefined
  // behaviour that the sanitizer builds stop on); encoders never write one.
  const png_facts png = png_scan_mem(data, size);
  if (png.empty_first_idat) return -1;
  // A PNG stb_image would give up on anyway (a chunk cut off, no IEND) is refused before it
  // reserves the lengths its chunks declare.
  if (png.is_png && (png.cut || !png.ended)) return -1;
  const int len = static_cast<int>(size);
  int w = 0, h = 0, n = 0;
  stb_shape shape{};
  if (!stbi_info_from_memory(data, len, &w, &h, &n) ||
      !stb_shape_of(w, h, n, png.grey_key, &shape) || !stb_header_fits(data, size, shape, png))
    return -1;
  const int want = shape.want;
  int w2 = 0, h2 = 0, n2 = 0;
  stb_reader reader{data, size, 0, {}};
  stb_live.clear();
  stb_listing = true;
  if (setjmp(reader.quit) != 0) {
    // A quit ended the decode inside stb_image: its blocks are given back here.
    stb_listing = false;
    for (void* p : stb_live) std::free(p);
    stb_live.clear();
    return -1;
  }
  stbi_uc* px = stbi_load_from_callbacks(&kStbReads, &reader, &w2, &h2, &n2, want);
  stb_listing = false;
  stb_live.clear();
  if (!px) return -1;
  // A quit during the last stretch, which reads nothing (a PNG's inflate): the picture goes.
  if (img_quit_asked()) {
    stbi_image_free(px);
    return -1;
  }
  if (w2 <= 0 || h2 <= 0 || w2 > img_max_side || h2 > img_max_side) {
    stbi_image_free(px);
    return -1;
  }
  const int64_t count = static_cast<int64_t>(w2) * h2;
  uint8_t* out = nullptr;
  if (!mem_alloc(&out, count * want, 0)) {
    stbi_image_free(px);
    return -1;
  }
  if (want == 1) {
    std::memcpy(out, px, static_cast<size_t>(count));
  } else {
    for (int64_t i = 0; i < count; ++i) {
      out[i * 4 + 0] = px[i * 4 + 2];
      out[i * 4 + 1] = px[i * 4 + 1];
      out[i * 4 + 2] = px[i * 4 + 0];
      out[i * 4 + 3] = px[i * 4 + 3];
    }
  }
  stbi_image_free(px);
  img->pixels = out;
  img->width = w2;
  img->height = h2;
  img->kind = want == 1 ? 1 : 2;
  img->alpha_mode = shape.alpha_mode;
  return 0;
}

int img_load_stb_file(const char* path, image* img) {
  std::string data;
  if (!read_tail(path, 0, &data)) return -1;
  return img_decode_stb_mem(bytes_of(data), data.size(), img);
}

int img_load_stb_pack(const char* pack_file, int32_t position, int32_t stored_size, image* img) {
  int32_t content = 0;
  uint8_t* buf = pack_load_entry(pack_file, position, stored_size, &content, file_max_picture);
  if (!buf) return -1;
  int r = content >= 0 ? img_decode_stb_mem(buf, static_cast<size_t>(content), img) : -1;
  mem_free(buf, static_cast<int64_t>(content) + 1);
  return r;
}

int img_info_stb_file(const char* path, image* img) {
  int w = 0, h = 0, n = 0;
  stb_shape shape{};
  std::FILE* f = plat_fopen_regular(path, "rb");
  if (!f) return -1;
  const int known = stbi_info_from_file(f, &w, &h, &n);
  std::fclose(f);
  if (!known || !stb_shape_of(w, h, n, png_scan_file(path).grey_key, &shape)) return -1;
  img->width = shape.width;
  img->height = shape.height;
  img->kind = shape.want == 1 ? 1 : 2;
  img->alpha_mode = shape.alpha_mode;
  return 0;
}

int img_load(const char* name, image* img, int32_t width, int32_t height) {
  char folded[600];
  file_fold_name(folded, sizeof folded, name);
  picture_source src{};
  locate(name, folded, &src);
  failed_file_key bytes;
  const bool known =
      failed_file_key_of(src.path, src.kind == source_kind::pack ? src.position : 0, &bytes);
  // A record loaded again gives its earlier block back once the new one replaced it.
  image earlier = *img;
  // A file that failed before was named by its line then: it is neither read nor logged again.
  const bool failed_before = known && failed_file_seen(bytes);
  bool failed = failed_before;
  bool quit_ended = false;
  if (!failed) {
    failed = !decode_picture(ext_of(folded), src, img, false);
    // A load a quit ended says nothing of the file: it is neither remembered nor logged.
    quit_ended = failed && img_quit_asked();
    if (failed && known && !quit_ended) failed_file_remember(bytes);
  }
  if (earlier.pixels && earlier.pixels != img->pixels) img_free(&earlier);
  if (!failed) {
    if (height != -1 && img->width != width && img->height != height) {
      const bool size_ok = width > 0 && height > 0 && width <= img_max_side &&
                           height <= img_max_side;
      uint8_t* scaled = nullptr;
      const int64_t bpp = img->kind == 1 ? 1 : 4;
      // A request that is no size at all keeps the picture's own size.
      if (!size_ok) {
      } else if (mem_alloc(&scaled, static_cast<int64_t>(width) * height * bpp, 0)) {
        if (img->kind == 1)
          gfx_scale_bilinear8(scaled, width, height, img->pixels, img->width, img->height, 0, 0);
        else
          gfx_scale_bilinear(reinterpret_cast<uint32_t*>(scaled), width, height,
                             reinterpret_cast<const uint32_t*>(img->pixels), img->width,
                             img->height, 0, 0);
        mem_free(img->pixels, 0);
        img->pixels = scaled;
        img->width = width;
        img->height = height;
      } else {
        failed = true;
      }
    }
    // Counted once, here: the decoders' blocks are uncounted, so img_free balances this.
    mem_total.fetch_add(img_bytes(img), std::memory_order_relaxed);
  }
  if (failed) {
    if (!failed_before && !quit_ended) log_fmt("FILEREAD ERROR: %s", name);
    app_error_flag = 0;
    return 1;
  }
  return 0;
}

namespace {
void drop_palettes(image* img) {
  mem_free(img->palette_channels, 0);
  mem_free(img->palette_rgb, 0);
  img->palette_channels = img->palette_rgb = nullptr;
}

// An 8-bit picture becomes the one a true-colour file of the same colours gives: a
// colour-mapped picture through its palette, a grey one as grey, each pixel opaque.
bool widen_to_rgb32(image* img) {
  const int64_t n = static_cast<int64_t>(img->width) * img->height;
  uint32_t* out = nullptr;
  if (!mem_alloc(&out, n * 4, 1)) return false;
  const uint8_t* pal = img->palette_channels;  // 256 blue, 256 green, 256 red
  for (int64_t i = 0; i < n; ++i) {
    const uint8_t v = img->pixels[i];
    const uint32_t rgb = pal ? uint32_t{pal[512 + v]} << 16 | uint32_t{pal[256 + v]} << 8 | pal[v]
                             : v * 0x010101u;
    out[i] = 0xFF000000u | rgb;
  }
  img_free(img);
  img->pixels = reinterpret_cast<uint8_t*>(out);
  img->kind = 2;
  return true;
}
}  // namespace

int img_load32(const char* name, image* img) {
  // Only a palette this load fills belongs to the picture: an earlier one is dropped first.
  drop_palettes(img);
  if (img_load(name, img, -1, -1) != 0) {
    drop_palettes(img);
    return 1;
  }
  const bool wide = img->kind != 1 || widen_to_rgb32(img);
  drop_palettes(img);
  if (!wide) {
    img_free(img);
    log_fmt("FILEREAD ERROR: %s", name);
    app_error_flag = 0;
    return 1;
  }
  return 0;
}

int img_load_info(const char* name, image* img) {
  char folded[600];
  file_fold_name(folded, sizeof folded, name);
  picture_source src{};
  locate(name, folded, &src);
  image probe{};
  probe.palette_channels = img->palette_channels;
  probe.palette_rgb = img->palette_rgb;
  if (!decode_picture(ext_of(folded), src, &probe, true)) {
    log_fmt("FILEREAD PIC HEADER ERROR: %s", name);
    app_error_flag = 0;
    return 1;
  }
  mem_free(probe.pixels, 0);
  img_free(img);
  img->pixels = nullptr;
  img->kind = probe.kind;
  img->width = probe.width;
  img->height = probe.height;
  img->alpha_mode = probe.alpha_mode;
  return 0;
}
