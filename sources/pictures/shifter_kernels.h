// The shifter's per-pixel passes over a frame of n pixels (w x h for the fire).
#pragma once
#include <cstddef>
#include <cstdint>

// B, G, R of every pixel through one 256-byte colour-table row; the fourth byte kept. The fast
// form permutes 64 bytes a step where the CPU has AVX-512 VBMI; both give the same bytes.
void shifter_fade(uint32_t* frame, size_t n, const uint8_t* row);
void shifter_fade_ref(uint32_t* frame, size_t n, const uint8_t* row);
// Whether shifter_fade may take the wide form (tests switch it off to compare).
extern bool shifter_lanes_allowed;
// dst[i] = src[table[i]]; every entry lies in 0..n-1.
void shifter_twirl(uint32_t* dst, const uint32_t* src, const int32_t* table, size_t n);
// dst[i] = src[i - map[i]], pixel 0 where that falls before the frame.
void shifter_shift(uint32_t* dst, const uint32_t* src, const uint8_t* map, size_t n);
// In place from the top row down: rows 0..h-4, columns 1..w-2, each of B, G, R the sum of the
// quarters of (x, y+1), (x-1, y+2), (x+1, y+2) and (x, y+3).
void shifter_fire(uint32_t* frame, int32_t w, int32_t h);
void shifter_fire_ref(uint32_t* frame, int32_t w, int32_t h);
