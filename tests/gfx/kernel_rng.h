#pragma once
// Random jobs and frames for the line and ring kernel tests: a small xorshift, so a failing
// case repeats from its seed.

#include <cstddef>
#include <cstdint>
#include <vector>

struct kernel_rng {
  uint32_t s;
  uint32_t next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
  int32_t in(int32_t lo, int32_t hi) { return lo + static_cast<int32_t>(next() % static_cast<uint32_t>(hi - lo + 1)); }
};

inline std::vector<uint32_t> kernel_noise(int32_t w, int32_t h, kernel_rng& r) {
  std::vector<uint32_t> f(static_cast<size_t>(w) * h);
  for (uint32_t& v : f) v = r.next();
  return f;
}
