// The clip player's per-pixel kernels at 1280x720: the scaling-table remap of a 720x576 clip
// frame and the field split of a 1280x720 frame.
#include <vector>

#include "bench/bench_util.h"
#include "sources/media/clip_kernels.h"

namespace {
void BM_clip_remap_720x576_to_1280x720(benchmark::State& state) {
  const int w = 720, h = 576;
  const std::vector<uint32_t> src = bench_frame(w, h);
  // The table the player builds for this size: the middle source rows fitted to the width.
  std::vector<int32_t> table(static_cast<size_t>(kBenchW) * kBenchH);
  const int64_t sfit = static_cast<int64_t>(h) * kBenchW / w;
  const int64_t visible = (static_cast<int64_t>(h) << 16) * kBenchH / sfit;
  int64_t y = ((static_cast<int64_t>(h) << 16) + visible) / 2 - 65536;
  const int64_t xstep = (static_cast<int64_t>(w) << 16) / kBenchW;
  for (int r = 0; r < kBenchH; ++r, y -= visible / kBenchH) {
    int64_t x = 0;
    for (int i = 0; i < kBenchW; ++i, x += xstep)
      table[static_cast<size_t>(r) * kBenchW + i] =
          static_cast<int32_t>(((x >> 14) & ~int64_t{3}) + (y >> 16) * w * 4);
  }
  std::vector<uint32_t> dst(static_cast<size_t>(kBenchW) * kBenchH);
  for (auto _ : state) {
    clip_remap_frame(src.data(), static_cast<int64_t>(w) * h * 4, dst.data(), table.data(),
                    static_cast<int64_t>(kBenchW) * kBenchH);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  bench_set_fps(state);
}
BENCHMARK(BM_clip_remap_720x576_to_1280x720);

void BM_clip_deinterlace_1280x720(benchmark::State& state) {
  const std::vector<uint32_t> src = bench_frame();
  std::vector<uint32_t> dst(src.size());
  bool odd = false;
  for (auto _ : state) {
    if (odd)
      clip_deinterlace_odd(src.data(), dst.data(), kBenchW, kBenchH);
    else
      clip_deinterlace_even(src.data(), dst.data(), kBenchW, kBenchH);
    odd = !odd;
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  bench_set_fps(state);
}
BENCHMARK(BM_clip_deinterlace_1280x720);
}  // namespace
