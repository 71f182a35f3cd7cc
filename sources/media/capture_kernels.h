// Per-pixel work of live capture: the YUV tables and the converters from the device's frame
// formats into 32-bit pixels (B, G, R, fourth byte), and the loops that bring a ring slot into
// the output frame. No state but the tables; nothing here allocates.
#pragma once
#include <cstdint>

// BT.601 studio range in 16.16 fixed point, no rounding term; clamp covers -384..639.
struct cap_yuv_table_set {
  int32_t luma[256];
  int32_t blue_u[256];
  int32_t green_u[256];
  int32_t green_v[256];
  int32_t red_v[256];
  uint8_t clamp[1024];
};
extern cap_yuv_table_set cap_yuv_tables;
// Fills the tables (always the same values); safe to call again while no converter runs.
void cap_yuv_tables_build();

// Frame kinds, as the capture window reports them.
constexpr int32_t CAP_FMT_UNKNOWN = -1;
constexpr int32_t CAP_FMT_RGB = 0;
constexpr int32_t CAP_FMT_YUY2 = 1;
constexpr int32_t CAP_FMT_I420 = 2;
constexpr int32_t CAP_FMT_UYVY = 3;

// Bytes the converter of that kind reads for one w x h frame; 0 for a kind or depth it does
// not convert or a size it converts nothing of.
int64_t cap_frame_bytes(int32_t kind, int32_t bits, int32_t width, int32_t height);

// Packed 4:2:2, w / 2 pairs a row, rows in order; the fourth destination byte is kept.
void cap_yuv422_to_rgb32(const uint8_t* src, uint32_t* dst, int32_t width, int32_t height,
                         uint8_t uyvy);
// Planar I420 turned upside down (Y row 2k to destination row height - 1 - 2k).
void cap_i420_to_rgb32(const uint8_t* src, uint32_t* dst, int32_t width, int32_t height);
// The table-driven references of the two YUV converters; the ones above give the same bytes.
void cap_yuv422_to_rgb32_ref(const uint8_t* src, uint32_t* dst, int32_t width, int32_t height,
                             uint8_t uyvy);
void cap_i420_to_rgb32_ref(const uint8_t* src, uint32_t* dst, int32_t width, int32_t height);
// RGB rows of n pixels: 5-5-5 with blue low (channels x 8), B G R triples, or whole 32-bit
// pixels. The first two keep the fourth destination byte.
void cap_rgb16_to_rgb32(const uint8_t* src, uint32_t* dst, int64_t n);
void cap_rgb24_to_rgb32(const uint8_t* src, uint32_t* dst, int64_t n);
void cap_rgb32_copy(const uint8_t* src, uint32_t* dst, int64_t n);

// A bottom-up 320 x 240 slot doubled into a top-down 640 x 480 frame: every pixel twice
// across and down, or the two woven meshes.
void cap_double_norm(uint32_t* dst, const uint32_t* src);
void cap_double_mesh2x2(uint32_t* dst, const uint32_t* src);
void cap_double_mesh4x4(uint32_t* dst, const uint32_t* src);
// dst pixel i = the source pixel at byte offset base + table[i]; the caller keeps every sum
// inside the source.
void cap_remap_frame(const uint32_t* src, uint32_t* dst, const int32_t* table, int64_t count,
                     int64_t base);
// Even rows copied; each odd row between two even rows is the per-byte sum of their halves.
// The last odd row is not written.
void cap_deinterlace_even(const uint32_t* src, uint32_t* dst, int32_t width, int32_t height);
