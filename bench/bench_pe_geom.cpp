// The geometric effects' kernels at 1280x720: the zoom map, the wrap shift, the double zoom
// and its animation, flips, the tile blend, the Lanczos zoom, the kaleidoscope and the smooth
// mirror.
#include <vector>

#include "bench/bench_util.h"
#include "gfx/coltab.h"
#include "mixer/kernels/mix_kernels.h"
#include "posteffects/kernels/geom_kernels.h"
#include "posteffects/kernels/kaleido.h"
#include "posteffects/kernels/tile_edges.h"
#include "posteffects/kernels/zoom_lanczos.h"
#include "gfx/pe_kernels.h"

namespace {
void finish(benchmark::State& state, const std::vector<uint32_t>& f) {
  benchmark::DoNotOptimize(f.data());
  benchmark::ClobberMemory();
  (void)state;
}

// Arg 1 runs the fast kernel, 0 the plain one.
template <typename Fast, typename Ref>
void fast_or_ref(benchmark::State& state, const std::vector<uint32_t>& out, Fast fast, Ref ref) {
  for (auto _ : state) {
    if (state.range(0)) fast();
    else ref();
    finish(state, out);
  }
  state.SetLabel(state.range(0) ? "fast" : "ref");
  bench_set_fps(state);
}

// ZOOM's nearest-neighbour path: one table-driven copy (the map is built once per size); the
// plain form is the mixer's general remap over the same map.
void BM_pe_zoom_map(benchmark::State& state) {
  BenchScreen screen;
  auto src = bench_frame();
  std::vector<uint32_t> dst(src.size());
  std::vector<int32_t> map(src.size());
  pe_zoom_map_build(map.data(), kBenchW, kBenchH, 100);
  fast_or_ref(
      state, dst, [&] { pe_zoom_map_apply(dst.data(), src.data(), map.data(), kBenchW, kBenchH); },
      [&] { mix_remap_frame(src.data(), static_cast<int64_t>(src.size()), dst.data(), map.data()); });
}
BENCHMARK(BM_pe_zoom_map)->Arg(1)->Arg(0);

// SHIFT: the wrap-around copy.
void BM_pe_shift(benchmark::State& state) {
  BenchScreen screen;
  auto src = bench_frame();
  std::vector<uint32_t> dst(src.size());
  for (auto _ : state) {
    pe_wrap_shift_copy(dst.data(), src.data(), 333, 111);
    finish(state, dst);
  }
  bench_set_fps(state);
}
BENCHMARK(BM_pe_shift);

void BM_pe_zoom2x_double(benchmark::State& state) {
  auto src = bench_frame();
  std::vector<uint32_t> dst(src.size());
  fast_or_ref(state, dst, [&] { pe_zoom2x_double(dst.data(), src.data(), kBenchW, kBenchH, 200, 100); }, [&] { pe_zoom2x_double_ref(dst.data(), src.data(), kBenchW, kBenchH, 200, 100); });
}
BENCHMARK(BM_pe_zoom2x_double)->Arg(1)->Arg(0);

void BM_pe_zoom2x_window(benchmark::State& state) {
  auto src = bench_frame();
  std::vector<uint32_t> dst(src.size());
  fast_or_ref(state, dst, [&] { pe_zoom2x_window(dst.data(), src.data(), kBenchW, kBenchH, 4, 500, 300); }, [&] { pe_zoom2x_window_ref(dst.data(), src.data(), kBenchW, kBenchH, 4, 500, 300); });
}
BENCHMARK(BM_pe_zoom2x_window)->Arg(1)->Arg(0);

void BM_pe_flip_rows(benchmark::State& state) {
  auto f = bench_frame();
  fast_or_ref(state, f, [&] { pe_flip_rows(f.data(), kBenchW, kBenchH); }, [&] { pe_flip_rows_ref(f.data(), kBenchW, kBenchH); });
}
BENCHMARK(BM_pe_flip_rows)->Arg(1)->Arg(0);

void BM_pe_tile_edges_255(benchmark::State& state) {
  BenchScreen screen;
  auto f = bench_frame();
  fast_or_ref(state, f, [&] { pe_tile_edges(f.data(), 255); }, [&] { pe_tile_edges_ref(f.data(), 255); });
}
BENCHMARK(BM_pe_tile_edges_255)->Arg(1)->Arg(0);

// ZOOM with zoom_aa at margin 100 (weights cached after the first frame); the plain form
// recomputes every intermediate value per output pixel.
void BM_pe_zoom_lanczos(benchmark::State& state) {
  BenchScreen screen;
  auto src = bench_frame();
  std::vector<uint32_t> dst(src.size());
  fast_or_ref(
      state, dst, [&] { pe_zoom_lanczos(dst.data(), src.data(), 100); },
      [&] { pe_lanczos_resize_ref(dst.data(), kBenchW, kBenchH, src.data(), kBenchW, 100, 56, 1080, 608); });
}
BENCHMARK(BM_pe_zoom_lanczos)->Arg(1)->Arg(0);

// KALEIDO at size 32 (v1 0, v2 1): about a thousand tiles of textured triangles.
void BM_pe_kaleido_32(benchmark::State& state) {
  BenchScreen screen;
  if (!coltab) gfx_init();
  auto src = bench_frame();
  std::vector<uint32_t> dst(static_cast<size_t>(kBenchW) * (kBenchH + 1));
  image pic{};
  pic.kind = 2;
  pic.width = kBenchW;
  pic.height = kBenchH;
  pic.pixels = reinterpret_cast<uint8_t*>(src.data());
  for (auto _ : state) {
    if (state.range(0)) pe_kaleido_v2(dst.data(), 0, &pic, 32, 0, 0, 5);
    else pe_kaleido_v1(dst.data(), 0, &pic, 32, 0, 0, 5);
    finish(state, dst);
  }
  state.SetLabel(state.range(0) ? "v2" : "v1");
  bench_set_fps(state);
}
BENCHMARK(BM_pe_kaleido_32)->Arg(0)->Arg(1);

void BM_pe_mirror_smooth(benchmark::State& state) {
  if (!coltab) gfx_init();
  auto f = bench_frame();
  for (auto _ : state) {
    pe_mirror_smooth_hor(f.data(), kBenchW, kBenchH);
    pe_mirror_smooth_ver(f.data(), kBenchW, kBenchH);
    finish(state, f);
  }
  state.SetLabel("both seams");
  bench_set_fps(state);
}
BENCHMARK(BM_pe_mirror_smooth);
}  // namespace
