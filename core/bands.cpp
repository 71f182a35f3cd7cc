#include "core/bands.h"

#include <atomic>
#include <cstring>

namespace {
std::atomic<band_runner> runner{nullptr};
}

void bands_set_runner(band_runner r) { runner.store(r, std::memory_order_release); }

bool bands_ready() { return runner.load(std::memory_order_acquire) != nullptr; }

void bands_run(int64_t n, int64_t align, band_proc fn, void* ctx) {
  if (n <= 0) return;
  const band_runner r = runner.load(std::memory_order_acquire);
  if (!r || n < bands_min_items) {
    fn(ctx, 0, n);
    return;
  }
  r(n, align < 1 ? 1 : align, fn, ctx);
}

void bands_share(int64_t n, int64_t align, int k, int count, int64_t* first, int64_t* size) {
  if (align < 1) align = 1;
  if (count < 1) count = 1;
  const int64_t units = (n + align - 1) / align;
  auto start = [&](int64_t j) {
    const int64_t s = units * j / count * align;
    return s < n ? s : n;
  };
  *first = start(k);
  *size = start(k + 1) - *first;
}

void bands_copy_pixels(uint32_t* dst, const uint32_t* src, int64_t n) {
  struct span {
    uint32_t* dst;
    const uint32_t* src;
  } job{dst, src};
  bands_run(n, 16, [](void* c, int64_t first, int64_t count) {
    auto* j = static_cast<span*>(c);
    std::memcpy(j->dst + first, j->src + first, static_cast<size_t>(count) * 4);
  }, &job);
}
