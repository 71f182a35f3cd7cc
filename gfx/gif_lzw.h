// The LZW code stream of GIF image data: variable-width codes packed least significant bit
// first into data sub-blocks of up to 255 bytes, a dictionary of at most 4096 codes.
#pragma once
#include <cstdint>
#include <vector>

struct gif_image;

// A GIF byte stream: reads come from a memory view (a missing byte reads as 0), writes append
// to `out`. One stream per read or write; nothing here is shared between threads.
struct gif_stream {
  const uint8_t* data = nullptr;   // reading: the whole file
  int64_t size = 0;
  int64_t pos = 0;
  std::vector<uint8_t>* out = nullptr;  // writing
  int64_t pixels_left = 0;         // reading: what this file may still allocate for images
};

// One byte, 0 at the end of the data.
int32_t gif_read_byte(gif_stream* s);
// Up to n bytes; returns how many arrived (the rest of dst is left alone).
int32_t gif_read_bytes(gif_stream* s, uint8_t* dst, int32_t n);
// u16 little-endian, 0 when the two bytes can't both be read.
int32_t gif_read_u16(gif_stream* s);
void gif_write_byte(gif_stream* s, int32_t b);
void gif_write_bytes(gif_stream* s, const uint8_t* src, int32_t n);

// Calls fn(row) for rows 0..height-1 in file order: top to bottom, or the four interlace
// passes (start rows 0, 4, 2, 1; steps 8, 8, 4, 2).
template <class F>
void gif_for_each_row(int32_t height, int32_t interlaced, F&& fn) {
  if (!interlaced) {
    for (int32_t y = 0; y < height; ++y) fn(y);
    return;
  }
  static constexpr int32_t start[4] = {0, 4, 2, 1};
  static constexpr int32_t step[4] = {8, 8, 4, 2};
  for (int p = 0; p < 4; ++p)
    for (int32_t y = start[p]; y < height; y += step[p]) fn(y);
}

constexpr int32_t GIF_LZW_FLUSH = 4096;      // asks the code writer to end the stream
constexpr int32_t GIF_LZW_NO_PREFIX = 4097;  // encoder: nothing matched yet
constexpr int32_t GIF_LZW_NO_CODE = 4098;    // decoder: no previous code, undefined entry
constexpr int32_t GIF_LZW_MAX_CODE_SIZE = 11;  // larger code sizes start above 12-bit codes

// Working state of one image's decoding or encoding; allocate zeroed, one per image.
struct gif_lzw_state {
  int32_t min_code_size;
  int32_t clear_code;
  int32_t end_code;
  int32_t next_code;
  int32_t code_width;
  int32_t code_limit;
  int32_t prev_code;     // decoder
  int32_t prefix_code;   // encoder: the string matched so far, across rows
  int32_t pending;       // decoder: bytes of a string still on the stack
  int32_t bit_count;
  uint32_t bit_buffer;
  int32_t finished;
  int32_t block_pos;     // decoder
  int32_t block_len;
  uint8_t block[256];
  // decoder tables
  uint8_t stack[4096];
  uint8_t suffix[4096];
  int32_t prefix[4096];
  // encoder dictionary: all ones (empty) or (key << 12) | code, key = prefix * 256 + byte
  uint32_t hash[8192];
};

// Appends one code (0..4095) at the current width, or ends the stream on GIF_LZW_FLUSH
// (remaining bits, last sub-block, zero-length terminator; once only).
void gif_lzw_write_code(gif_stream* s, gif_lzw_state* st, int32_t code);
// Starts an encoder for indices of `bits` bits (raised to 2): code-size byte and clear code.
void gif_lzw_encode_begin(gif_stream* s, gif_lzw_state* st, int32_t bits);
// Codes `count` bytes, continuing the string carried in prefix_code.
void gif_lzw_encode(gif_stream* s, gif_lzw_state* st, const uint8_t* bytes, int32_t count);
// The whole image data: code-size byte, sub-blocks, terminator. Rows in display order or in
// the four interlace passes. `fallback_bits` sizes the codes of an image without a local
// table (the global table's bits); the size always covers the largest index present.
// 0 done, -1 out of memory (nothing written).
int32_t gif_lzw_encode_image(gif_stream* s, const gif_image* image, int32_t fallback_bits);

// Reads the code-size byte and sets up a zeroed decoder state. 0, or -1 (logged) for a code
// size above GIF_LZW_MAX_CODE_SIZE: the caller must not decode then, only skip the data.
int32_t gif_lzw_decode_begin(gif_stream* s, gif_lzw_state* st);
// Next code from the sub-blocks, counted in next_code (which may widen the code).
int32_t gif_lzw_read_code(gif_stream* s, gif_lzw_state* st);
// Fills `count` bytes of one row with decoded indices. A bad code ends the row early; the
// rest of the row keeps what it held (zeros in a fresh image).
void gif_lzw_decode(gif_stream* s, gif_lzw_state* st, uint8_t* out, int32_t count);
// Reads past the image's remaining data sub-blocks up to the zero-length one.
void gif_lzw_skip_rest(gif_stream* s, gif_lzw_state* st);
