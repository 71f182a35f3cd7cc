// Ring sums on a byte plane by line passes, for the blurs whose ring radius follows each pixel
// (luma blur, emboss blur): per pixel the eight points at distance d (left, right, up, down,
// the four diagonals), a step kept only where it stays inside the frame (each axis on its
// own), each point's byte divided by 8.
//
// Every ring point lies on one of four lines through the pixel: its row, its column, its
// diagonal or its anti-diagonal. Each pass lays one family of lines out end to end (rows as
// they are, the others by byte transposes, sheared for the diagonals), so both points on a
// line come from a window of that line by byte permutes, 64 pixels a step: no gathers, and
// every read streams. A diagonal point whose step leaves the frame on one axis lands on the
// pixel's row or column (or on the pixel itself); the row and column passes add such points as
// often as they stand in for others. Eighths of bytes stay below 32 and eight of them below
// 256, so partial sums add up in bytes exactly, in any order.
// x86-64 with AVX-512 VBMI only; callers check `ring_lines_cpu` first.
#pragma once
#include <cstdint>
#include <vector>

bool ring_lines_cpu();

// Scratch of one caller thread, grown on first use: the value and distance planes the caller
// fills (w x h, row by row), and the turned planes of the passes.
// dst[i] = fourth byte of keep[i] | b[i] | g[i] << 8 | r[i] << 16, i = 0 .. n - 1.
void ring_lines_pixels(uint32_t* dst, const uint32_t* keep, const uint8_t* b, const uint8_t* g, const uint8_t* r,
                       int64_t n);

class ring_lines {
 public:
  void size(int32_t w, int32_t h);
  uint8_t* val() { return val_.data() + pad_; }
  uint8_t* dist();  // made on first use: the table forms never need it
  // out (w x h bytes) = the ring sums of val at distances dist (0 .. 255), or at distances
  // table[val] (256 bytes) when a table is given (dist is then not read). With `gradient` and
  // a table the distance of an inner pixel is table[m(left, right)] + table[m(up, down)] of
  // its neighbours' values, m(p, q) = p - q where p >= q, else q - p - 1 (the sums stay below
  // 256); the outermost rows and columns then get sums of no meaning. Passes run in row bands
  // (core/bands.h); each band writes only its own lines.
  void sum(uint8_t* out, const uint8_t* table = nullptr, bool gradient = false);

  // Bytes kept readable before and after every plane: the line windows read 256 bytes
  // before and 384 after a step; the neighbours of a gradient a line or a row further.
  static constexpr int64_t slack = 512;

 private:
  int32_t w_ = 0, h_ = 0;
  int64_t pad_ = slack;
  std::vector<uint8_t> val_, dist_, tv_, td_, to_, parts_;
};
