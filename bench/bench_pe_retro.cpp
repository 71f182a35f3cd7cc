// The retro display, channel split, modulo and histogram effects at 1280x720 on one core, each
// through its process procedure on stage 0 (work frames and held buffers of the frame's size),
// and the plain forms of their kernels, beside BM_memcpy_frame_1280x720.
#include <cstring>
#include <vector>

#include "bench/bench_pe_stage.h"
#include "bench/bench_util.h"
#include "core/rng.h"
#include "posteffects/chain/pe_chain.h"
#include "posteffects/effects/pe_fx_retro.h"
#include "posteffects/kernels/channel_rows.h"
#include "posteffects/kernels/channel_split.h"
#include "posteffects/kernels/modulo.h"
#include "posteffects/kernels/retro.h"
#include "gfx/pe_kernels.h"

namespace {
// Stage 0 with the held buffers of the gapper as well, of the frame's size.
struct BenchStage : BenchPeStage {
  // Storage behind stage 0's two held-buffer pointers. The chain's table holds bare pointers into
  // these vectors, so they must not be resized or freed while a process procedure can still run.
  std::vector<uint32_t> held0, held1;
  // Read by the member initialiser, before the constructor's body replaces the table entries;
  // saved any later, these would be the benchmark's own vectors and the old buffers would be lost.
  uint32_t* keep_held[2] = {pe_gapper_bufs[0][0], pe_gapper_bufs[0][1]};
  BenchStage() {
    // The base has already grown frame by one row, so each held buffer gets 1280 x 721 = 923,040
    // zeroed pixels.
    held0.assign(frame.size(), 0);
    held1.assign(frame.size(), 0);
    pe_gapper_bufs[0][0] = held0.data();
    pe_gapper_bufs[0][1] = held1.data();
  }
  // This body runs before the vectors are destroyed, so the table is not left pointing at freed
  // memory; the base then puts back the work frames.
  ~BenchStage() {
    pe_gapper_bufs[0][0] = keep_held[0];
    pe_gapper_bufs[0][1] = keep_held[1];
  }
};

void BM_pe_fx_crt(benchmark::State& state) {
  BenchStage s;
  s.block.crt = 1;
  s.block.crt_type = static_cast<uint8_t>(state.range(0));
  s.run(state, pe_crt_process);
}
void BM_pe_fx_modulo(benchmark::State& state) {
  BenchStage s;
  s.block.modulo = 1;
  s.block.modulo_type = static_cast<uint8_t>(state.range(0));
  s.run(state, pe_modulo_process);
}
// Level 128: about half of every row or column redrawn.
void BM_pe_fx_copper(benchmark::State& state) {
  BenchStage s;
  s.block.copper = 1;
  s.block.copper_level = 128;
  // The arguments are type and shade: type 0 runs without and with shade, types 2 and 4 only with
  // it.
  s.block.copper_type = static_cast<uint8_t>(state.range(0));
  s.block.copper_shade = static_cast<uint8_t>(state.range(1));
  s.run(state, pe_copper_process);
}
void BM_pe_fx_hologram(benchmark::State& state) {
  BenchStage s;
  s.block.hologram = 1;
  s.run(state, pe_hologram_process);
}
// Averaged (a frame added every frame and the held one shown) or plain, 8 frames.
void BM_pe_fx_gapper(benchmark::State& state) {
  BenchStage s;
  s.block.gapper = 1;
  s.block.gapper_xfd = static_cast<uint8_t>(state.range(0));
  // Marked primed from the first call, while both held buffers are still zero.
  s.block.gapper_primed = 1;
  s.run(state, pe_gapper_process);
}
void BM_pe_fx_rgb_split(benchmark::State& state) {
  BenchStage s;
  s.block.rgb_split = 1;
  s.block.rgb_split_level_type = 2;
  s.block.rgb_split_level = 100;
  // The shifts match dx and dy in BM_pe_ref_kernels, which lists them blue, green, red: (90, 60),
  // (-5, 0), (37, -12). The green y keeps its default here.
  s.block.rgb_split_rx = 37;
  s.block.rgb_split_ry = -12;
  s.block.rgb_split_gx = -5;
  s.block.rgb_split_by = 60;
  s.block.rgb_split_bx = 90;
  s.run(state, pe_rgb_split_process);
}
void BM_pe_fx_histo_dist(benchmark::State& state) {
  BenchStage s;
  s.block.histodistort = 1;
  s.block.histodistort_level = 160;
  s.run(state, pe_histo_dist_process);
}
void BM_pe_fx_raster(benchmark::State& state) {
  BenchStage s;
  s.block.raster = 1;
  s.block.raster_type = static_cast<uint8_t>(state.range(0));
  s.run(state, pe_raster_process);
}
void BM_pe_fx_anaglyph(benchmark::State& state) {
  BenchStage s;
  s.block.anaglyph = 1;
  s.block.anaglyph_level = static_cast<int32_t>(state.range(0));
  s.run(state, pe_anaglyph_process);
}

// The plain forms, for the ratio the fast forms buy.
void BM_pe_ref_kernels(benchmark::State& state) {
  BenchScreen screen;
  std::vector<uint32_t> a = bench_frame(), b(a.size());
  std::vector<int32_t> lum(a.size());
  uint8_t perm[64];
  // Fixed seed ahead of the permutation, so an order drawn from the engine's generator repeats
  // from run to run.
  eng_srand(1);
  pe_raster_perm(7, perm);
  const int32_t dx[3] = {90, -5, 37}, dy[3] = {60, 0, -12};
  std::vector<int32_t> slide(kBenchH * 3);
  // Slides stay within 0 to 159: entry 4 gets 148, entry 5 gets 185 % 160 = 25. Each channel reads
  // its own run of kBenchH entries.
  for (int32_t i = 0; i < kBenchH * 3; ++i) slide[i] = (i * 37) % 160;
  const int32_t* const rows[3] = {slide.data(), slide.data() + kBenchH, slide.data() + 2 * kBenchH};
  const int64_t which = state.range(0);
  for (auto _ : state) {
    // Cases 0 to 2 rewrite a in place, so each iteration works on the last one's output; the
    // others read a and write b.
    switch (which) {
      case 0: pe_crt_ref(a.data(), 0); break;
      case 1: pe_modulo_kernel_ref(a.data(), 0); break;
      case 2: pe_hologram_ref(a.data()); break;
      case 3: pe_rgb_split_shift_ref(b.data(), a.data(), dx, dy); break;
      case 4: pe_raster_blocks_ref(b.data(), a.data(), perm, 8); break;
      case 5: pe_anaglyph_paint_ref(b.data(), a.data(), lum.data(), 320); break;
      default: pe_channel_rows_rotate_ref(b.data(), a.data(), rows); break;
    }
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  const char* names[] = {"crt_v1", "modulo", "hologram", "rgb_split", "raster_7", "anaglyph_320", "histo_rows"};
  // The names follow the order of the switch; an index past 5 takes its default branch and the
  // last name.
  state.SetLabel(names[which < 6 ? which : 6]);
  bench_set_fps(state);
}
}  // namespace

BENCHMARK(BM_pe_fx_crt)->Arg(0)->Arg(1)->Arg(2)->Name("BM_pe_fx_crt_1280x720");
BENCHMARK(BM_pe_fx_modulo)->Arg(0)->Arg(2)->Name("BM_pe_fx_modulo_1280x720");
BENCHMARK(BM_pe_fx_copper)->Args({0, 0})->Args({0, 1})->Args({2, 1})->Args({4, 1})->Name("BM_pe_fx_copper_1280x720");
BENCHMARK(BM_pe_fx_hologram)->Name("BM_pe_fx_hologram_1280x720");
BENCHMARK(BM_pe_fx_gapper)->Arg(1)->Arg(0)->Name("BM_pe_fx_gapper_1280x720");
BENCHMARK(BM_pe_fx_rgb_split)->Name("BM_pe_fx_rgb_split_1280x720");
BENCHMARK(BM_pe_fx_histo_dist)->Name("BM_pe_fx_histo_dist_1280x720");
BENCHMARK(BM_pe_fx_raster)->Arg(7)->Arg(5)->Arg(0)->Name("BM_pe_fx_raster_1280x720");
BENCHMARK(BM_pe_fx_anaglyph)->Arg(320)->Arg(64)->Name("BM_pe_fx_anaglyph_1280x720");
// DenseRange includes both ends, giving one row for each branch of the switch.
BENCHMARK(BM_pe_ref_kernels)->DenseRange(0, 6)->Name("BM_pe_retro_ref_1280x720");
