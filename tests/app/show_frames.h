// What the tests of the built-in show read off an output frame.
#pragma once
#include <cstddef>
#include <cstdint>

namespace testsup {
// Share of the frame's pixels with a channel of 24 or more: a 3D scene on black is lit when its
// shapes cover a few percent of the frame, whatever its mean.
inline double lit_share(const uint32_t* px, size_t n) {
  size_t lit = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t p = px[i];
    lit += ((p >> 16) & 255) >= 24 || ((p >> 8) & 255) >= 24 || (p & 255) >= 24;
  }
  return n ? static_cast<double>(lit) / static_cast<double>(n) : 0.0;
}
}  // namespace testsup
