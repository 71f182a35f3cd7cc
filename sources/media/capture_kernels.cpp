// The plain converters: per pixel only table reads, additions, shifts and clamp reads. The
// YUV ones are the references of the arithmetic versions in capture_kernels_fast.cpp.
#include "sources/media/capture_kernels.h"

#include <cstring>

// Zero until cap_yuv_tables_build runs; with a zero clamp table the reference converters write
// zero for every colour byte.
cap_yuv_table_set cap_yuv_tables;

void cap_yuv_tables_build() {
  cap_yuv_table_set& t = cap_yuv_tables;
  for (int32_t i = 0; i < 256; ++i) {
    // Each entry is the finished 16.16 product for one byte value. Y = 235 gives 76309 * 219 =
    // 16711671, which shifts down to 254, because nothing is added for rounding.
    t.luma[i] = 76309 * (i - 16);
    t.blue_u[i] = 132201 * (i - 128);
    t.green_u[i] = 25675 * (i - 128);
    t.green_v[i] = 53279 * (i - 128);
    t.red_v[i] = 104597 * (i - 128);
  }
  // Indexed by the shifted sum plus 384. Over all byte inputs the sums run from -277 (blue, Y = 0,
  // U = 0) to 534 (blue, Y = 255, U = 255), so no lookup leaves the table.
  for (int32_t k = -384; k < 640; ++k)
    t.clamp[k + 384] = static_cast<uint8_t>(k < 0 ? 0 : (k > 255 ? 255 : k));
}

// The ring compares this with the delivered length before converting, so it has to match what the
// converters read. For 320 x 240, YUY2 needs 160 * 4 * 240 = 153600 bytes and I420 needs 76800 + 2
// * 160 * 120 = 115200.
int64_t cap_frame_bytes(int32_t kind, int32_t bits, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return 0;
  const int64_t w = width, h = height;
  switch (kind) {
    case CAP_FMT_YUY2:
    case CAP_FMT_UYVY: return (w / 2) * 4 * h;
    case CAP_FMT_I420: return w * h + 2 * (w / 2) * (h / 2);
    case CAP_FMT_RGB:
      if (bits == 16 || bits == 24 || bits == 32) return w * h * (bits / 8);
      return 0;
    default: return 0;
  }
}

namespace {
// Writes three bytes and leaves d[3] alone. The clamp pointer starts at entry 384, so a negative
// sum is a valid index. cg is subtracted because the green tables hold positive factors.
inline void put_pixel(uint8_t* d, int32_t y, int32_t cb, int32_t cg, int32_t cr) {
  const cap_yuv_table_set& t = cap_yuv_tables;
  const uint8_t* c = t.clamp + 384;
  const int32_t l = t.luma[y];
  d[0] = c[(l + cb) >> 16];
  d[1] = c[(l - cg) >> 16];
  d[2] = c[(l + cr) >> 16];
}
}  // namespace

void cap_yuv422_to_rgb32_ref(const uint8_t* src, uint32_t* dst, int32_t width, int32_t height,
                             uint8_t uyvy) {
  if (width <= 0 || height <= 0) return;
  const cap_yuv_table_set& t = cap_yuv_tables;
  const int64_t pairs = static_cast<int64_t>(width / 2) * height;
  auto* d = reinterpret_cast<uint8_t*>(dst);
  // Byte positions of Y0, U, Y1, V in a group.
  const int y0i = uyvy ? 1 : 0, ui = uyvy ? 0 : 1, y1i = uyvy ? 3 : 2, vi = uyvy ? 2 : 3;
  for (int64_t i = 0; i < pairs; ++i, src += 4, d += 8) {
    const uint8_t u = src[ui], v = src[vi];
    const int32_t cb = t.blue_u[u], cg = t.green_u[u] + t.green_v[v], cr = t.red_v[v];
    put_pixel(d, src[y0i], cb, cg, cr);
    put_pixel(d + 4, src[y1i], cb, cg, cr);
  }
}

void cap_i420_to_rgb32_ref(const uint8_t* src, uint32_t* dst, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return;
  const cap_yuv_table_set& t = cap_yuv_tables;
  const int64_t w = width, h = height;
  // The U plane follows the Y plane directly and V follows U, each w / 2 by h / 2 bytes with no
  // padding.
  const uint8_t* up = src + w * h;
  const uint8_t* vp = up + (w / 2) * (h / 2);
  const int32_t pairs = width / 2;
  // One chroma row serves two luma rows. With an odd height the last luma row is not read and
  // destination row 0 is not written.
  for (int64_t k = 0; k < h / 2; ++k) {
    const uint8_t* y0 = src + (2 * k) * w;
    const uint8_t* y1 = y0 + w;
    // Turns the picture upside down: at height 240, luma rows 0 and 1 land in destination rows 239
    // and 238.
    auto* d0 = reinterpret_cast<uint8_t*>(dst + (h - 1 - 2 * k) * w);
    auto* d1 = reinterpret_cast<uint8_t*>(dst + (h - 2 - 2 * k) * w);
    for (int32_t i = 0; i < pairs; ++i, ++up, ++vp) {
      const uint8_t u = *up, v = *vp;
      const int32_t cb = t.blue_u[u], cg = t.green_u[u] + t.green_v[v], cr = t.red_v[v];
      put_pixel(d0 + 8 * i, y0[2 * i], cb, cg, cr);
      put_pixel(d0 + 8 * i + 4, y0[2 * i + 1], cb, cg, cr);
      put_pixel(d1 + 8 * i, y1[2 * i], cb, cg, cr);
      put_pixel(d1 + 8 * i + 4, y1[2 * i + 1], cb, cg, cr);
    }
  }
}

void cap_rgb16_to_rgb32(const uint8_t* src, uint32_t* dst, int64_t n) {
  auto* d = reinterpret_cast<uint8_t*>(dst);
  for (int64_t i = 0; i < n; ++i, src += 2, d += 4) {
    // Built from single bytes, so the source needs no alignment; the top bit of the word is
    // ignored.
    const uint32_t v = static_cast<uint32_t>(src[0]) | (static_cast<uint32_t>(src[1]) << 8);
    // Multiplying by 8 leaves the low three bits zero, so a full channel of 31 becomes 248, not
    // 255.
    d[0] = static_cast<uint8_t>((v & 31) * 8);
    d[1] = static_cast<uint8_t>(((v >> 5) & 31) * 8);
    d[2] = static_cast<uint8_t>(((v >> 10) & 31) * 8);
  }
}

void cap_rgb24_to_rgb32(const uint8_t* src, uint32_t* dst, int64_t n) {
  auto* d = reinterpret_cast<uint8_t*>(dst);
  for (int64_t i = 0; i < n; ++i, src += 3, d += 4) {
    d[0] = src[0];
    d[1] = src[1];
    d[2] = src[2];
  }
}

void cap_rgb32_copy(const uint8_t* src, uint32_t* dst, int64_t n) {
  // The test also keeps a negative count from turning into a huge size_t.
  if (n > 0) std::memcpy(dst, src, static_cast<size_t>(n) * 4);
}

void cap_double_norm(uint32_t* dst, const uint32_t* src) {
  for (int32_t cy = 0; cy < 240; ++cy) {
    // The slot is bottom-up, so output rows 0 and 1 come from slot row 239.
    const uint32_t* s = src + (239 - cy) * 320;
    uint32_t* d0 = dst + (2 * cy) * 640;
    uint32_t* d1 = d0 + 640;
    for (int32_t x = 0; x < 320; ++x) d0[2 * x] = d0[2 * x + 1] = s[x];
    std::memcpy(d1, d0, 640 * 4);
  }
}

void cap_double_mesh2x2(uint32_t* dst, const uint32_t* src) {
  for (int32_t cy = 0; cy < 240; ++cy) {
    const uint32_t* s = src + (239 - cy) * 320;
    uint32_t* d0 = dst + (2 * cy) * 640;
    uint32_t* d1 = d0 + 640;
    for (int32_t x = 0; x < 320; x += 2) {
      const uint32_t p0 = s[x], p1 = s[x + 1];
      uint32_t* a = d0 + 2 * x;
      uint32_t* b = d1 + 2 * x;
      // Two neighbours fill a 4 x 2 block as p0 p1 p1 p0 over p1 p0 p0 p1, so each still covers
      // four output pixels, but interleaved instead of in a square.
      a[0] = p0; a[1] = p1; a[2] = p1; a[3] = p0;
      b[0] = p1; b[1] = p0; b[2] = p0; b[3] = p1;
    }
  }
}

void cap_double_mesh4x4(uint32_t* dst, const uint32_t* src) {
  // Capture rows 2j + 1 (upper) and 2j (lower) fill output rows 476 - 4j .. 479 - 4j.
  for (int32_t j = 0; j < 120; ++j) {
    const uint32_t* up = src + (2 * j + 1) * 320;
    const uint32_t* lo = src + (2 * j) * 320;
    // j = 0 puts slot rows 1 and 0 into output rows 476 to 479; j = 119 puts rows 239 and 238 into
    // rows 0 to 3.
    uint32_t* r0 = dst + (476 - 4 * j) * 640;
    uint32_t* r1 = r0 + 640;
    uint32_t* r2 = r1 + 640;
    uint32_t* r3 = r2 + 640;
    for (int32_t x = 0; x < 320; x += 2) {
      const uint32_t a0 = up[x], a1 = up[x + 1], b0 = lo[x], b1 = lo[x + 1];
      const int32_t o = 2 * x;
      // Each of the four source pixels appears once in every row and once in every column of the 4
      // x 4 block.
      r0[o] = a0; r0[o + 1] = b0; r0[o + 2] = a1; r0[o + 3] = b1;
      r1[o] = a1; r1[o + 1] = b1; r1[o + 2] = a0; r1[o + 3] = b0;
      r2[o] = b0; r2[o + 1] = a0; r2[o + 2] = b1; r2[o + 3] = a1;
      r3[o] = b1; r3[o + 1] = a1; r3[o + 2] = b0; r3[o + 3] = a0;
    }
  }
}

void cap_remap_frame(const uint32_t* src, uint32_t* dst, const int32_t* table, int64_t count,
                     int64_t base) {
  // Both base and the table count bytes, not pixels, so the base is added before going back to
  // 32-bit reads. One table can serve different starting points by changing base alone.
  const auto* s = reinterpret_cast<const uint8_t*>(src) + base;
  for (int64_t i = 0; i < count; ++i) {
    uint32_t v;
    std::memcpy(&v, s + table[i], 4);
    dst[i] = v;
  }
}

void cap_deinterlace_even(const uint32_t* src, uint32_t* dst, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return;
  const int64_t w = width;
  // The condition amounts to y < height. With height 5, rows 0, 2 and 4 are copied and rows 1 and
  // 3 are mixed.
  for (int32_t y = 0; y + 1 < height + 1; y += 2) {
    std::memcpy(dst + y * w, src + y * w, static_cast<size_t>(w) * 4);
    // The last even row has no even row below it to mix with, and reading one would run past the
    // source.
    if (y + 2 >= height) break;
    const uint32_t* a = src + y * w;
    const uint32_t* b = src + (y + 2) * w;
    uint32_t* d = dst + (y + 1) * w;
    // The mask removes the bit that the shift moves in from the neighbouring byte. Halving first
    // keeps each byte sum at 254 or less, so nothing carries into the next channel.
    for (int64_t x = 0; x < w; ++x)
      d[x] = ((a[x] >> 1) & 0x7F7F7F7Fu) + ((b[x] >> 1) & 0x7F7F7F7Fu);
  }
}
