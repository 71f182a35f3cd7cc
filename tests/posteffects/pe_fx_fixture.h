// Small fixtures for driving one effect procedure on test frames: the screen size, stage 0's
// work frames and held buffers pointed at test vectors for a scope.
#pragma once
#include <cstdint>
#include <random>
#include <vector>

#include "core/mem.h"
#include "posteffects/chain/pe_chain.h"
#include "gfx/pe_kernels.h"

namespace pefx {
struct screen_guard {
  int32_t w = screen_width, h = screen_height;
  screen_guard(int32_t nw, int32_t nh) {
    screen_width = nw;
    screen_height = nh;
  }
  ~screen_guard() {
    screen_width = w;
    screen_height = h;
  }
};

// Stage 0's two work frames and two held buffers on vectors of the frame's size (plus a row,
// as the pool's), filled with a marker that must never show.
struct stage_buffers {
  static constexpr uint32_t marker = 0xDEADBEEFu;
  std::vector<uint32_t> work, work2, held0, held1;
  uint32_t* keep_work = pe_work_frame(0);
  uint32_t* keep_work2 = pe_work_frame2(0);
  uint32_t* keep_held0 = pe_gapper_bufs[0][0];
  uint32_t* keep_held1 = pe_gapper_bufs[0][1];
  stage_buffers() {
    const size_t n = static_cast<size_t>(screen_width) * (screen_height + 1);
    work.assign(n, marker);
    work2.assign(n, marker);
    held0.assign(n, marker);
    held1.assign(n, marker);
    pe_work_frame(0) = work.data();
    pe_work_frame2(0) = work2.data();
    pe_gapper_bufs[0][0] = held0.data();
    pe_gapper_bufs[0][1] = held1.data();
  }
  ~stage_buffers() {
    pe_work_frame(0) = keep_work;
    pe_work_frame2(0) = keep_work2;
    pe_gapper_bufs[0][0] = keep_held0;
    pe_gapper_bufs[0][1] = keep_held1;
  }
};

// A cleared block with the key table's defaults.
inline pe_settings defaults() {
  pe_settings b{};
  pe_settings_defaults(&b);
  return b;
}

// One run of an effect on stage 0 over `frame` (W x H pixels, plus slack); returns the frame
// the chain would hand on, copied out.
inline std::vector<uint32_t> run(void (*process)(source_ctx*), pe_settings* block, std::vector<uint32_t> frame) {
  const size_t n = static_cast<size_t>(screen_width) * screen_height;
  frame.resize(static_cast<size_t>(screen_width) * (screen_height + 1));
  uint32_t* f = frame.data();
  source_ctx c{};
  c.row = 0;
  c.params = block;
  c.frame = &f;
  uint32_t* work = pe_work_frame(0);
  process(&c);
  std::vector<uint32_t> out(f, f + n);
  pe_work_frame(0) = work;  // an exchanging effect left the local frame there
  return out;
}

inline std::vector<uint32_t> random_frame(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint32_t> f(n);
  for (auto& p : f) p = rng();
  return f;
}
// Random pixels from one draw of `rng` (xorshift from there): drawing every pixel from the
// unoptimised mt19937 took most of the runs that fill frame after frame.
inline void noise_fill(uint32_t* f, size_t n, std::mt19937& rng) {
  uint32_t x = static_cast<uint32_t>(rng()) | 1u;
  for (size_t i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    f[i] = x;
  }
}

}  // namespace pefx
