// Shared by the line, fill and projection tests: a screen size set for one test and restored,
// and small frames read by pixel.
#pragma once
#include <cstdint>
#include <vector>

#include "core/mem.h"
#include "gfx/model.h"

class ScreenSize {
 public:
  ScreenSize(int32_t w, int32_t h) : w_(screen_width), h_(screen_height), target_(frame_target) {
    screen_width = w;
    screen_height = h;
  }
  ~ScreenSize() {
    screen_width = w_;
    screen_height = h_;
    frame_target = target_;
  }
  ScreenSize(const ScreenSize&) = delete;
  ScreenSize& operator=(const ScreenSize&) = delete;

 private:
  int32_t w_, h_;
  uint32_t* target_;
};

// A frame of exactly w x h pixels (no spare row), so ASan sees any write past it.
struct TestFrame {
  int32_t w, h;
  std::vector<uint32_t> px;
  TestFrame(int32_t w_, int32_t h_, uint32_t fill = 0)
      : w(w_), h(h_), px(static_cast<size_t>(w_) * h_, fill) {}
  uint32_t& at(int32_t x, int32_t y) { return px[static_cast<size_t>(y) * w + x]; }
  uint8_t byte(int32_t x, int32_t y, int i) { return static_cast<uint8_t>(at(x, y) >> (8 * i)); }
  uint32_t* data() { return px.data(); }
};

// A lone face whose three corners carry screen positions.
struct TestFace {
  vertex v[3] = {};
  face f = {};
  TestFace(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy) {
    v[0].sx = ax, v[0].sy = ay, v[1].sx = bx, v[1].sy = by, v[2].sx = cx, v[2].sy = cy;
    f.a = &v[0], f.b = &v[1], f.c = &v[2];
  }
  TestFace(const TestFace&) = delete;
  TestFace& operator=(const TestFace&) = delete;
};
