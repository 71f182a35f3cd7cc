// Picture loading by name: the data pack first, then "dat/"; the decoder is chosen by the
// name's last three letters (tga, jpg/peg, png, gif, psd, pic, hdr, bmp).
#pragma once
#include <cstddef>
#include <cstdint>

#include "gfx/image.h"

// Largest side any decoder accepts, so a hostile header can't ask for a huge block.
constexpr int32_t img_max_side = 16384;

// 0 loaded, 1 failed ("FILEREAD ERROR: %s" logged once a file: a file that failed before is
// neither read nor logged again). width and height -1: the picture's own
// size; otherwise a picture that differs in both sides is resampled to width x height.
// The pixel block is counted in mem_total once; img_free takes it off again.
int img_load(const char* name, image* img, int32_t width, int32_t height);
// img_load at the picture's own size for a user that draws 32-bit pixels: an 8-bit picture
// is turned into the 32-bit one a true-colour file of the same colours gives (grey levels as
// grey, a colour-mapped picture through its palette, every pixel opaque, alpha mode kept).
// The record keeps no palette. 0 loaded, 1 failed (logged as img_load does).
int img_load32(const char* name, image* img);
// 0 with kind, width and height filled and no pixels kept; 1 on failure.
int img_load_info(const char* name, image* img);

// A quit (SIGINT, the close box) was asked: the decoders end a load at once, and a load it
// ended is neither logged nor remembered as failed.
bool img_quit_asked();

// Decoders: 0 done, -1 refused or damaged. Their pixel blocks are not counted in mem_total
// and the record is written only on success.
// offset 0: a file of its own; else the picture starts offset bytes before the file's end.
int img_load_tga_file(const char* path, int32_t offset, image* img);
int img_load_tga_pack(const char* pack_file, int32_t position, int32_t stored_size, image* img);
int img_load_stb_file(const char* path, image* img);
int img_load_stb_pack(const char* pack_file, int32_t position, int32_t stored_size, image* img);
int img_info_tga_file(const char* path, int32_t offset, image* img);
int img_info_stb_file(const char* path, image* img);

// The TGA decoder over a block of memory. from_pack: the pack's rules (alpha mode 0 for
// 32-bit pictures, no colour-mapped pictures).
int img_decode_tga_mem(const uint8_t* data, size_t size, image* img, int from_pack);
// The stb_image path over a block of memory, with the engine's channel handling.
int img_decode_stb_mem(const uint8_t* data, size_t size, image* img);
