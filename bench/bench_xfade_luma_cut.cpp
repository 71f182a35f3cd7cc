// The whole-frame loops of the luma and colour-key modes at 1280x720, one core, beside
// BM_memcpy_frame_1280x720: outlines, channel cuts, channel keys, the alfa blend and the
// colour-key passes.
#include <algorithm>

#include "bench/bench_util.h"
#include "gfx/coltab.h"
#include "mixer/xfade/luma_cut.h"
#include "mixer/xfade/lumakey_tables.h"
#include "mixer/xfade/xfade.h"

namespace {

constexpr int64_t kPixels = int64_t{kBenchW} * kBenchH;

// B 128 bytes into its block, as the engine's frame pool staggers its frames (two frames at
// one page offset stall a kernel that reads one and writes the other).
constexpr size_t kStagger = 32;
std::vector<uint32_t> staggered(const std::vector<uint32_t>& f) {
  std::vector<uint32_t> block(kStagger + f.size());
  std::copy(f.begin(), f.end(), block.begin() + kStagger);
  return block;
}

template <typename Body>
void run_pair(benchmark::State& state, Body body) {
  BenchScreen screen;
  if (!coltab) gfx_init();
  mix_lumakey_table_build(5, 32);
  auto a = bench_frame(kBenchW, kBenchH, 1);
  const auto b = staggered(bench_frame(kBenchW, kBenchH, 2));
  for (auto _ : state) {
    body(a.data(), b.data() + kStagger);
    benchmark::DoNotOptimize(a.data());
    benchmark::ClobberMemory();
  }
  bench_set_fps(state);
}

void BM_xfade_outline_luma(benchmark::State& state) {
  run_pair(state, [](uint32_t* a, const uint32_t* b) { mix_outline_luma(a, b, 128, 0x112233); });
}
void BM_xfade_outline_channels(benchmark::State& state) {
  run_pair(state, [](uint32_t* a, const uint32_t* b) {
    xfade_outline_channels_wh(a, b, kBenchW, kBenchH, 128, false, 0x112233);
  });
}
void BM_xfade_copy_channels(benchmark::State& state) {
  run_pair(state, [](uint32_t* a, const uint32_t* b) { xfade_copy_channels(a, b, kPixels, 128, false); });
}
void BM_xfade_lumakey_channels(benchmark::State& state) {
  run_pair(state, [](uint32_t* a, const uint32_t* b) { xfade_lumakey_channels(5, a, b, kPixels, 128); });
}
void BM_xfade_lumashade_channels(benchmark::State& state) {
  run_pair(state, [](uint32_t* a, const uint32_t* b) { xfade_lumashade_channels(5, a, b, kPixels, 128); });
}
// B with a fourth byte that changes from pixel to pixel (the slow path) and with one opaque
// fourth byte everywhere (the usual source picture).
void BM_xfade_alfa_blend_varied(benchmark::State& state) {
  static std::vector<uint32_t> b = [] {
    auto f = bench_frame(kBenchW, kBenchH, 2);
    for (size_t i = 0; i < f.size(); ++i) f[i] |= static_cast<uint32_t>(i * 37 & 255) << 24;
    return staggered(f);
  }();
  run_pair(state, [](uint32_t* a, const uint32_t*) { xfade_alfa_blend(a, b.data() + kStagger, kPixels, 128); });
}
void BM_xfade_alfa_blend_opaque(benchmark::State& state) {
  static std::vector<uint32_t> b = [] {
    auto f = bench_frame(kBenchW, kBenchH, 2);
    for (auto& v : f) v |= 0xff000000u;
    return staggered(f);
  }();
  run_pair(state, [](uint32_t* a, const uint32_t*) { xfade_alfa_blend(a, b.data() + kStagger, kPixels, 128); });
}
void BM_xfade_colorkey_outline(benchmark::State& state) {
  xfade_colorkey_set[0] = 1;
  run_pair(state, [](uint32_t* a, const uint32_t* b) {
    xfade_colorkey_outline_wh(a, b, kBenchW, kBenchH, xfade_colorkey_set, 0x112233);
  });
}
void BM_xfade_colorkey_copy(benchmark::State& state) {
  xfade_colorkey_set[0] = 1;
  run_pair(state, [](uint32_t* a, const uint32_t* b) { xfade_colorkey_copy(a, b, kPixels, xfade_colorkey_set); });
}

}  // namespace

BENCHMARK(BM_xfade_outline_luma);
BENCHMARK(BM_xfade_outline_channels);
BENCHMARK(BM_xfade_copy_channels);
BENCHMARK(BM_xfade_lumakey_channels);
BENCHMARK(BM_xfade_lumashade_channels);
BENCHMARK(BM_xfade_alfa_blend_varied);
BENCHMARK(BM_xfade_alfa_blend_opaque);
BENCHMARK(BM_xfade_colorkey_outline);
BENCHMARK(BM_xfade_colorkey_copy);
