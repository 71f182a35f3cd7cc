// The picture record every part of the engine passes around, and the small operations that
// allocate, convert, refit, sample and fill pictures.
#pragma once
#include <cstdint>

struct image {
  uint8_t kind;               // 1: 8-bit, one byte a pixel; 2: 32-bit B, G, R, fourth byte
  int32_t width;
  int32_t height;
  uint8_t* pixels;            // rows top to bottom, stride = width; null when empty
  uint8_t* palette_channels;  // 768 bytes: 256 blue, 256 green, 256 red (colour-mapped TGA)
  uint8_t* palette_rgb;       // 256 x r, g, b (colour-mapped TGA)
  uint8_t alpha_mode;         // 2: the picture carries its own alpha; else 0
};

// Byte size of the pixel block: width x height (kind 1) or x 4 (any other kind).
int64_t img_bytes(const image* img);

// Releases the pixels and subtracts their bytes from mem_total. Clears `pixels` so that a later
// allocation or release can never free the block twice; a null block is left alone.
void img_free(image* img);

// (Re)allocate a zeroed, counted picture; 1 done, 0 out of memory (pixels null, size kept).
int img_alloc32(image* img, int32_t w, int32_t h);
int img_alloc8(image* img, int32_t w, int32_t h);

void img_grey8_to_rgb32(image* img);
// Rescales to the screen width keeping the aspect; black bars when it ends up lower. The
// scaled height is at most img_max_side rows (a narrower picture is pressed into them).
void img_fit_screen_width(image* img);
// Screen-size 32-bit picture showing the old one centred on black, cropped where larger.
void img_crop_to_screen(image* img);

void gfx_thumb32x24_plane8(const uint8_t* src, uint8_t* dst);
void gfx_thumb80x60(uint32_t* dst, const uint32_t* frame);
void gfx_fill_screen(uint32_t* frame, uint8_t r, uint8_t g, uint8_t b);
void gfx_fill_screen_sized(uint32_t* frame, int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b);

void img_set_alpha(image* img, uint8_t a);
// The 8-bit picture must hold at least as many pixels as dst; keep 0 releases its pixels.
void img_alpha_from_grey8(image* dst, image* grey, uint8_t keep);
void img_alpha_from_grey8_lut(image* dst, const image* grey, const uint8_t* table);
