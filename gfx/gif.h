// GIF files (GIF87a and GIF89a) as a tree of records that mirrors the file block by block:
// the logical screen with its global table, then images and extensions in file order.
// Records are plain heap allocations (not counted in mem_total); a gif_file owns everything
// below it and is released with gif_file_free.
#pragma once
#include <cstdint>
#include <vector>

#include "gfx/gif_lzw.h"

// Sizes above these are refused when reading (logged, the image or file skipped): one side of
// the logical screen or of an image, and the pixels of all images of one file together.
constexpr int64_t kGifMaxSide = 16384;
constexpr int64_t kGifMaxFilePixels = int64_t{1} << 28;
// The logical screen may hold at most this many pixels for each byte of the file.
constexpr int64_t kGifMaxPixelsPerByte = 16384;
// The per-file budget in force (kGifMaxFilePixels unless lowered, e.g. by the fuzz harness).
void gif_set_pixel_budget(int64_t pixels);
int64_t gif_pixel_budget();

struct gif_colour {
  uint8_t flag;  // 255 in every entry read from a file; never written
  uint8_t red, green, blue;
};

struct gif_palette {
  int32_t count;         // 0: no table
  gif_colour* entries;   // null while count is 0
};

struct gif_screen {
  int32_t width, height;
  int32_t has_table;
  int32_t colour_resolution;  // 1..8
  int32_t sorted;
  int32_t table_bits;         // 1..8, read even when has_table is 0
  int32_t background;
  int32_t aspect;
  gif_palette* palette;       // always present
};

struct gif_image {
  int32_t left, top, width, height;
  int32_t has_table;
  int32_t interlaced;
  int32_t sorted;
  int32_t reserved;     // the descriptor's bits 3-4
  int32_t table_bits;   // 1..8 with a local table, else 0
  gif_palette* palette; // always present; empty without a local table
  // height row pointers into one pixel block (rows[0] is its start), display order.
  // Null in a new image; a read image always has them (also for width 0).
  uint8_t** rows;
};

struct gif_subblock {
  int32_t length;   // 1..255 for anything read from or written to a file
  uint8_t* bytes;
};

struct gif_extension {
  int32_t label;    // 249 graphic control, 255 application, any other byte as read
  int32_t count;
  gif_subblock** data;
};

struct gif_block {
  int32_t introducer;   // 44 image, 33 extension
  gif_image* image;
  gif_extension* extension;
};

struct gif_file {
  char signature[7];    // "GIF87a" in a new object
  gif_screen* screen;   // always present in an object from gif_file_new
  int32_t block_count;
  gif_block** blocks;
};

// Constructors: null when out of memory.
gif_file* gif_file_new();
void gif_file_free(gif_file* file);
gif_image* gif_image_new();
void gif_image_free(gif_image* image);
gif_block* gif_block_new();
void gif_block_free(gif_block* block);
gif_extension* gif_extension_new();
void gif_extension_free(gif_extension* ext);
gif_subblock* gif_subblock_new(int32_t length);  // zero-filled bytes

// Builders' helpers, each 0 done or -1 out of memory (nothing changed then).
// Appends a block; the file then owns it.
int32_t gif_file_append(gif_file* file, gif_block* block);
// Appends a sub-block; the extension then owns it.
int32_t gif_extension_append(gif_extension* ext, gif_subblock* sub);
// Replaces the palette's entries with `count` zeroed ones (flag 255).
int32_t gif_palette_alloc(gif_palette* pal, int32_t count);
// Sets width and height and gives the image zeroed rows (replacing any it had).
int32_t gif_image_alloc_rows(gif_image* image, int32_t width, int32_t height);

// Reading. The stream's pixel budget is set by gif_read_stream. 0 read (possibly cut short:
// missing bytes read as 0), -1 not a GIF or a logical screen over the size limit (logged).
int32_t gif_read_stream(gif_stream* s, gif_file* file);
// As gif_read_stream, but stops once the first image block is appended.
int32_t gif_read_stream_first(gif_stream* s, gif_file* file);
void gif_read_screen(gif_stream* s, gif_screen* screen);
int32_t gif_read_palette(gif_stream* s, gif_palette* pal);  // uses pal->count
// Reads the introducer and, for 44 or 33, the body. 0 kept, 1 image refused (size, budget or
// memory; logged, its data skipped; the caller drops the block and goes on).
int32_t gif_block_read(gif_stream* s, gif_block* block);
int32_t gif_read_image(gif_stream* s, gif_image* image);
void gif_read_extension(gif_stream* s, gif_extension* ext);
// One sub-block, or null at a zero length byte (or out of memory).
gif_subblock* gif_read_data(gif_stream* s);

// Writing: the object is written as it stands (signature text, introducers, palette counts).
// Images need no local table; their code size then follows the global table.
// 0 written, -1 out of memory.
int32_t gif_write_stream(gif_stream* s, const gif_file* file);
void gif_write_screen(gif_stream* s, const gif_screen* screen);
void gif_write_palette(gif_stream* s, const gif_palette* pal);
int32_t gif_write_block(gif_stream* s, const gif_block* block, int32_t fallback_bits);
int32_t gif_write_image(gif_stream* s, const gif_image* image, int32_t fallback_bits);
void gif_write_extension(gif_stream* s, const gif_extension* ext);

// Whole files, path used as given (no pack lookup). gif_load: null when the file can't be
// read, isn't a GIF or is refused. gif_load_mem does the same from memory.
gif_file* gif_load(const char* path);
gif_file* gif_load_mem(const uint8_t* data, int64_t size);
// Writes to a temporary file beside `path` and renames it over; null file gives an empty
// file. 0 written, 1 failed ("error saving %s" logged, target untouched).
int32_t gif_save(const char* path, const gif_file* file);
// The bytes gif_save would write; 0, or -1 out of memory.
int32_t gif_save_mem(const gif_file* file, std::vector<uint8_t>* out);
