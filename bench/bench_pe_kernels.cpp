// The tiled rotozoom, the 4x4 block shuffle, the squeezed bands and the channel row shift at
// 1280x720 on one core, fast form and plain form, beside BM_memcpy_frame_1280x720.
#include <vector>

#include "bench/bench_util.h"
#include "core/rng.h"
#include "gfx/image.h"
#include "posteffects/kernels/rotozoom_tiled.h"
#include "posteffects/kernels/row_shift.h"
#include "posteffects/kernels/shuffle_4x4.h"
#include "posteffects/kernels/squeeze.h"

namespace {
// A 256x256 picture turned a little and zoomed out, as the rotozoom source shows one.
template <bool Ref>
void BM_pe_rotozoom_tiled(benchmark::State& state) {
  BenchScreen scr;
  std::vector<uint32_t> pic = bench_frame(256, 256, 4), dst(size_t{kBenchW} * kBenchH);
  image img{};
  img.kind = 2;
  img.width = 256;
  img.height = 256;
  img.pixels = reinterpret_cast<uint8_t*>(pic.data());
  float angle = 0.3f;
  for (auto _ : state) {
    if (Ref)
      pe_rotozoom_tiled_ref(dst.data(), &img, 360, 640, angle, 1.3f);
    else
      pe_rotozoom_tiled(dst.data(), &img, 360, 640, angle, 1.3f);
    angle += 0.01f;
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  bench_set_fps(state);
}

template <bool Ref>
void BM_pe_shuffle_4x4(benchmark::State& state) {
  BenchScreen scr;
  std::vector<uint32_t> src = bench_frame(), dst(src.size());
  for (auto _ : state) {
    if (Ref)
      pe_shuffle_4x4_ref(dst.data(), src.data());
    else
      pe_shuffle_4x4(dst.data(), src.data());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  bench_set_fps(state);
}

// Amount 600: the margins sweep from a full copy of the first source to bands of the second.
template <bool Ref>
void BM_pe_wave_squeeze(benchmark::State& state) {
  BenchScreen scr;
  std::vector<uint32_t> a = bench_frame(kBenchW, kBenchH, 1), b = bench_frame(kBenchW, kBenchH, 2);
  std::vector<uint32_t> dst(a.size());
  for (auto _ : state) {
    if (Ref)
      pe_wave_squeeze_ref(dst.data(), a.data(), b.data(), 600);
    else
      pe_wave_squeeze(dst.data(), a.data(), b.data(), 600);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  bench_set_fps(state);
}

// A whole frame's rows moved as the maker-logo screen moves them: B, G and R of every row by a
// shift of a few pixels either way.
template <bool Ref>
void BM_pe_row_channel_shift(benchmark::State& state) {
  BenchScreen scr;
  std::vector<uint32_t> src = bench_frame(), dst(src.size());
  for (auto _ : state) {
    for (int32_t y = 0; y < kBenchH; ++y) {
      const auto* s = reinterpret_cast<const uint8_t*>(src.data() + size_t(y) * kBenchW);
      auto* d = reinterpret_cast<uint8_t*>(dst.data() + size_t(y) * kBenchW);
      const int32_t n = y % 13 - 6;
      for (int c = 0; c < 3; ++c) {
        if (Ref) pe_row_channel_shift_ref(s + c, d + c, n);
        else pe_row_channel_shift(s + c, d + c, n);
      }
    }
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  bench_set_fps(state);
}
}  // namespace

BENCHMARK(BM_pe_rotozoom_tiled<false>)->Name("BM_pe_rotozoom_tiled_1280x720");
BENCHMARK(BM_pe_rotozoom_tiled<true>)->Name("BM_pe_rotozoom_tiled_ref_1280x720");
BENCHMARK(BM_pe_shuffle_4x4<false>)->Name("BM_pe_shuffle_4x4_1280x720");
BENCHMARK(BM_pe_shuffle_4x4<true>)->Name("BM_pe_shuffle_4x4_ref_1280x720");
BENCHMARK(BM_pe_wave_squeeze<false>)->Name("BM_pe_wave_squeeze_1280x720");
BENCHMARK(BM_pe_wave_squeeze<true>)->Name("BM_pe_wave_squeeze_ref_1280x720");
BENCHMARK(BM_pe_row_channel_shift<false>)->Name("BM_pe_row_channel_shift_1280x720");
BENCHMARK(BM_pe_row_channel_shift<true>)->Name("BM_pe_row_channel_shift_ref_1280x720");
