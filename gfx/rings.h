// Rings and discs in 32-bit frames: one-pixel midpoint rings (opaque, blended, random
// octants), anti-aliased rings, a disc of anti-aliased spans and a disc filled from a second
// frame through the colour table. Colours are r, g, b bytes; every pixel is clipped alone.
#pragma once
#include <cstdint>

void gfx_ring(uint32_t* frame, int32_t cx, int32_t cy, int32_t radius, const uint8_t* colour);
void gfx_ring_alpha(uint32_t* frame, int32_t cx, int32_t cy, int32_t radius,
                    const uint8_t* colour, int32_t opacity);
// Each of the eight point families is drawn when p > its random value 0..255 of this call;
// always takes eight values from gfx_rand.
void gfx_ring_random_octants(uint32_t* frame, int32_t cx, int32_t cy, int32_t radius, int32_t p,
                             const uint8_t* colour);
void gfx_ring_aa(uint32_t* frame, int32_t cx, int32_t cy, int32_t radius, const uint8_t* colour,
                 int32_t opacity);
void gfx_ring_aa_random_octants(uint32_t* frame, int32_t cx, int32_t cy, int32_t radius,
                                int32_t p, const uint8_t* colour, int32_t opacity);
void gfx_disc_aa(uint32_t* frame, int32_t cx, int32_t cy, int32_t radius, const uint8_t* colour,
                 int32_t opacity);
// Destination pixels of the disc become a blend of the source frame's pixels at level
// opacity >> 1, fourth byte 255.
void gfx_fill_disc_frame(uint32_t* dst, int32_t cx, int32_t cy, int32_t radius,
                         const uint32_t* src, int32_t opacity);
