// FNV-1a of a frame's 32-bit pixels as tests/worked_values.py computes it (with its offset
// basis), so a frame can be held against the hash the script prints for it.
#pragma once
#include <cstddef>
#include <cstdint>

namespace testsup {
inline uint64_t pixels_fnv(const uint32_t* px, size_t n) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ px[i]) * 1099511628211ull;
  return h;
}
}  // namespace testsup
