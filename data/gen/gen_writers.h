// Small hand-written encoders of the demo-data generator.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/image.h"

using bytes = std::vector<uint8_t>;

// Writes a file, making its folders; false (with a message on stderr) on failure.
bool gen_write_file(const std::string& path, const bytes& data);
// Copies a file the generator made (false, with a message, when it cannot be read).
bool gen_copy_file(const std::string& from, const std::string& to);
// Writes a text file.
bool gen_write_text(const std::string& path, const std::string& text);

// Uncompressed TGA from top-down pixels. channels 1 (type 3 grey), 3 (type 2, B G R) or
// 4 (type 2 with 8 alpha bits). Rows are stored bottom-up.
bytes gen_tga(const uint8_t* rgba, int width, int height, int channels);
// TGA of a picture drawn in code: an 8-bit one as grey, a 32-bit one with every pixel opaque.
bytes gen_tga_image(const image& pic);

// Uncompressed 8-bit RGB Photoshop document from top-down RGB triples.
bytes gen_psd_rgb(const uint8_t* rgb, int width, int height);

// GIF89a with a 256-entry global palette (r, g, b triples) and LZW-coded indexes.
bytes gen_gif(const uint8_t* index, int width, int height, const uint8_t* palette);

// PNG, BMP, JPEG and Radiance HDR through stb_image_write, into memory.
bytes gen_png(const uint8_t* pixels, int width, int height, int channels);
bytes gen_bmp(const uint8_t* rgb, int width, int height);
bytes gen_jpg(const uint8_t* pixels, int width, int height, int channels, int quality);
bytes gen_hdr(const float* rgb, int width, int height);
