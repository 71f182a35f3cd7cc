// The 64 x 48 picture every test picture holds, so tests can check exact pixels.
// It uses 256 colours exactly (8 red x 8 green x 4 blue levels), so it survives a palette.
#pragma once
#include <cstdint>

constexpr int test_pattern_width = 64;
constexpr int test_pattern_height = 48;

// Palette index of a pixel: red level from x, green level from y, blue from a diagonal.
inline int test_pattern_index(int x, int y) { return (x / 8) + (y / 6) * 8 + ((x + y) & 3) * 64; }

inline void test_pattern_palette(int i, uint8_t* r, uint8_t* g, uint8_t* b) {
  *r = static_cast<uint8_t>((i & 7) * 36);
  *g = static_cast<uint8_t>(((i >> 3) & 7) * 36);
  *b = static_cast<uint8_t>(((i >> 6) & 3) * 85);
}

// The same colours in the 6-bit form of a VGA palette (0..63 per channel).
inline void test_pattern_palette6(int i, uint8_t* r, uint8_t* g, uint8_t* b) {
  *r = static_cast<uint8_t>((i & 7) * 9);
  *g = static_cast<uint8_t>(((i >> 3) & 7) * 9);
  *b = static_cast<uint8_t>(((i >> 6) & 3) * 21);
}

inline void test_pattern_rgb(int x, int y, uint8_t* r, uint8_t* g, uint8_t* b) {
  test_pattern_palette(test_pattern_index(x, y), r, g, b);
}

// Alpha of the 32-bit and four-channel variants: 255 at the top left, falling to 35.
inline uint8_t test_pattern_alpha(int x, int y) { return static_cast<uint8_t>(255 - (x + y) * 2); }

// Grey variant: a ramp across, a smaller one down (0..236).
inline uint8_t test_pattern_grey(int x, int y) { return static_cast<uint8_t>(x * 3 + y); }
