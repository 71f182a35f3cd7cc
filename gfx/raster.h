// The smallest drawing operations on 32-bit frames: clearing, rectangle outlines and fills,
// single pixels, inversion, texture lookups through two coordinate planes and conversions
// between frames and byte planes.
#pragma once
#include <cstdint>

#include "gfx/image.h"

// Null clears frame_target.
void gfx_clear(uint32_t* frame);
// Outlines (x1, y1)-(x2, y1)-(x2, y2)-(x1, y2)-(x1, y1), clipped by the line routines.
void gfx_rect(uint32_t* frame, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
              const uint8_t* colour);
void gfx_rect_aa(uint32_t* frame, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                 const uint8_t* colour, int32_t opacity);
// Corners inclusive; the parts outside the frame are left out.
void gfx_fill_rect(uint32_t* frame, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                   const uint8_t* colour);
void gfx_fill_rect_xor(uint32_t* frame, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                       const uint8_t* colour);
void gfx_put_pixel(uint32_t* frame, int32_t x, int32_t y, uint32_t pixel);
// Shift blend of the packed colour 0xRRGGBB with weight opacity & 255.
void gfx_put_pixel_alpha(uint32_t* frame, int32_t x, int32_t y, uint32_t colour,
                         int32_t opacity);
// Pixel i = table[(U[i] + uo) % 255 + 256 x ((V[i] + vo) % 255)] for every pixel of
// frame_target; the 256 form fills a 256 x 256 destination; the keyed form skips entries 0.
void gfx_uv_map(const uint8_t* u, const uint8_t* v, const uint32_t* table, uint8_t uo,
                uint8_t vo);
void gfx_uv_map_256(uint32_t* dst, const uint8_t* u, const uint8_t* v, const uint32_t* table,
                    uint8_t uo, uint8_t vo);
void gfx_uv_map_keyed(const uint8_t* u, const uint8_t* v, const uint32_t* table, uint8_t uo,
                      uint8_t vo);
// Inverts R, G, B of the first 480 rows of frame_target (all of them when it has fewer).
void gfx_invert_frame480();
void img_invert(image* img);
// 65536 r, g, b triplets into three 65536-byte planes; releases the packed buffer.
void gfx_split_rgb_planes(uint8_t* packed, uint8_t* planes);
// Byte n (0 B, 1 G, 2 R, 3 fourth) of every frame pixel into the plane.
void gfx_extract_channel(uint8_t* plane, const uint32_t* frame, int32_t n);
