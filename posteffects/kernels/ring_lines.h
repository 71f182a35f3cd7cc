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
  uint8_t* val() { return val_.data() + slack; }
  uint8_t* dist() { return dist_.data() + slack; }
  // out (w x h bytes) = the ring sums of val at distances dist (0 .. 255), or at distances
  // table[val] (256 bytes) when a table is given (dist is then not read). Passes run in row
  // bands (core/bands.h); each band writes only its own lines.
  void sum(uint8_t* out, const uint8_t* table = nullptr);

  // Bytes kept readable before and after every plane: the line windows read 256 bytes
  // before and 320 after a step.
  static constexpr int64_t slack = 512;

 private:
  int32_t w_ = 0, h_ = 0;
  std::vector<uint8_t> val_, dist_, tv_, td_, to_, parts_;
};
