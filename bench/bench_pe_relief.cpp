// The relief, pixelation, block swap and pixel sort effects at 1280x720 on one core, each
// through its process procedure on stage 0, beside BM_memcpy_frame_1280x720. Every iteration
// starts from the same generated picture (one frame copy included in the figure), since these
// effects would otherwise feed on their own output; the plain kernel forms follow.
#include <cstring>
#include <vector>

#include "bench/bench_pe_stage.h"
#include "bench/bench_util.h"
#include "posteffects/chain/pe_chain.h"
#include "posteffects/chain/pe_startup.h"
#include "posteffects/effects/pe_fx_relief.h"
#include "posteffects/kernels/block_swap.h"
#include "posteffects/kernels/pixelate.h"
#include "posteffects/kernels/relief.h"
#include "gfx/pe_kernels.h"

namespace {
// Stage 0 with a generated light picture and the stage's relief table. Every iteration starts
// from the same picture.
struct ReliefStage : BenchPeStage {
  std::vector<uint32_t> picture = frame;
  std::vector<uint8_t> light, table;
  uint8_t* keep_table = pe_emboss_table[0];
  image keep_light = pe_emboss_light;
  ReliefStage() : light(256 * 256), table(512 * 512, 0) {
    for (int i = 0; i < 65536; ++i) light[i] = static_cast<uint8_t>(((i >> 8) + (i & 255)) / 2);
    pe_emboss_light = image{};
    pe_emboss_light.kind = 1;
    pe_emboss_light.width = 256;
    pe_emboss_light.height = 256;
    pe_emboss_light.pixels = light.data();
    pe_emboss_table[0] = table.data();
  }
  ~ReliefStage() {
    pe_emboss_table[0] = keep_table;
    pe_emboss_light = keep_light;
  }
  void run(benchmark::State& state, void (*process)(source_ctx*)) {
    const size_t bytes = size_t{kBenchW} * kBenchH * 4;
    uint32_t* f = nullptr;
    source_ctx c = ctx(&f);
    for (auto _ : state) {
      // Exchanging effects leave their input as the work frame: start from the other buffer.
      f = pe_work_frame(0) == work.data() ? frame.data() : work.data();
      std::memcpy(f, picture.data(), bytes);
      process(&c);
      benchmark::DoNotOptimize(f);
      benchmark::ClobberMemory();
    }
    bench_set_fps(state);
  }
};

void BM_pe_fx_emboss(benchmark::State& state) {
  ReliefStage s;
  s.block.emboss = 1;
  s.block.emboss_type = static_cast<uint8_t>(state.range(0));
  pe_relief_lanes_allowed = state.range(1) != 0;
  s.run(state, pe_emboss_process);
  pe_relief_lanes_allowed = true;
}
// EMBOSS BLUR with one of its fast paths switched by Arg 1 (0 = off), back on afterwards.
void emboss_blur_switched(benchmark::State& state, bool& path_allowed) {
  ReliefStage s;
  s.block.emboss_blur = 1;
  s.block.emboss_blur_size = static_cast<int32_t>(state.range(0));
  path_allowed = state.range(1) != 0;
  s.run(state, pe_emboss_blur_process);
  path_allowed = true;
}
// Arg lanes 0 runs the fast passes' one-pixel-at-a-time path.
void BM_pe_fx_emboss_blur(benchmark::State& state) { emboss_blur_switched(state, pe_relief_lanes_allowed); }
// Arg wide 0 keeps the ring blur to eight lanes where the processor has sixteen with byte
// permutes: the two paths side by side on the same machine.
void BM_pe_fx_emboss_blur_wide(benchmark::State& state) { emboss_blur_switched(state, pe_relief_wide_allowed); }
// Arg lines 0 keeps the ring blur to gathering its points where the processor could turn the
// planes' lines instead.
void BM_pe_fx_emboss_blur_lines(benchmark::State& state) { emboss_blur_switched(state, pe_relief_lines_allowed); }
void BM_pe_fx_countour(benchmark::State& state) {
  ReliefStage s;
  s.block.countour = 1;
  s.block.countour_step = static_cast<int32_t>(state.range(0));
  s.block.countour_type = static_cast<uint8_t>(state.range(1));
  s.run(state, pe_countour_process);
}
void BM_pe_fx_luma_pixel(benchmark::State& state) {
  ReliefStage s;
  s.block.luma_pixel = 1;
  s.block.luma_pixel_type = static_cast<uint8_t>(state.range(0));
  s.block.luma_pixel_size = 64;
  pe_luma_pixel_lanes_allowed = state.range(1) != 0;
  s.run(state, pe_luma_pixel_process);
  pe_luma_pixel_lanes_allowed = true;
}
void BM_pe_fx_pixelate_interpol(benchmark::State& state) {
  ReliefStage s;
  s.block.pixelate_interpol = 1;
  s.block.pixelate_interpol_size = static_cast<int32_t>(state.range(0));
  s.run(state, pe_pixelate_interpol_process);
}
void BM_pe_fx_block_swap(benchmark::State& state) {
  ReliefStage s;
  s.block.block_swap = 1;
  s.block.block_swap_type = static_cast<uint8_t>(state.range(0));
  s.block.block_swap_size = 16;
  s.block.block_swap_rand = 512;
  s.run(state, pe_block_swap_process);
}
void BM_pe_fx_pixel_sort(benchmark::State& state) {
  ReliefStage s;
  s.block.pixel_sort = 1;
  s.block.pixel_sort_type = static_cast<uint8_t>(state.range(0));
  s.run(state, pe_pixel_sort_process);
}

// The plain forms, for the ratio the fast forms buy.
void BM_pe_relief_ref(benchmark::State& state) {
  BenchScreen screen;
  std::vector<uint32_t> a = bench_frame(), b(a.size());
  std::vector<uint8_t> table(512 * 512, 99);
  const int64_t which = state.range(0);
  for (auto _ : state) {
    switch (which) {
      case 0: pe_emboss_relief_ref(b.data(), a.data(), table.data()); break;
      case 1: pe_emboss_blur_pass_ref(b.data(), a.data(), 255); break;
      case 2: pe_countour_luma_lines_ref(b.data(), a.data(), 16); break;
      case 3: pe_countour_rgb_lines_ref(b.data(), a.data(), 16); break;
      case 4: pe_luma_pixel_luma_pass_ref(b.data(), a.data(), 0, 64); break;
      case 5:
        b = a;
        pe_pixel_sort_ref(b.data(), 0);
        break;
      default:
        b = a;
        pe_pixelate_interpol_ref(b.data(), 1);
        break;
    }
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  const char* names[] = {"relief",        "emboss_blur_255", "countour_luma_16", "countour_rgb_16",
                         "luma_pixel_64", "pixel_sort_0",    "pixelate_interpol_1"};
  state.SetLabel(names[which < 6 ? which : 6]);
  bench_set_fps(state);
}
}  // namespace

BENCHMARK(BM_pe_fx_emboss)
    ->ArgNames({"type", "lanes"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Name("BM_pe_fx_emboss_1280x720");
BENCHMARK(BM_pe_fx_emboss_blur)
    ->ArgNames({"size", "lanes"})
    ->Args({255, 1})
    ->Args({32, 1})
    ->Args({255, 0})
    ->Name("BM_pe_fx_emboss_blur_1280x720");
BENCHMARK(BM_pe_fx_emboss_blur_wide)
    ->ArgNames({"size", "wide"})
    ->Args({64, 0})
    ->Args({64, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Name("BM_pe_fx_emboss_blur_1280x720");
BENCHMARK(BM_pe_fx_emboss_blur_lines)
    ->ArgNames({"size", "lines"})
    ->ArgsProduct({{1, 8, 16, 24, 32, 64, 255}, {0, 1}})
    ->Name("BM_pe_fx_emboss_blur_1280x720");
BENCHMARK(BM_pe_fx_countour)
    ->Args({16, 3})
    ->Args({16, 0})
    ->Args({64, 0})
    ->Args({1, 3})
    ->Args({1, 0})
    ->Name("BM_pe_fx_countour_1280x720");
BENCHMARK(BM_pe_fx_luma_pixel)
    ->ArgNames({"type", "lanes"})
    ->ArgsProduct({{0, 2}, {1}})
    ->ArgsProduct({{0, 2}, {0}})
    ->Name("BM_pe_fx_luma_pixel_1280x720");
BENCHMARK(BM_pe_fx_pixelate_interpol)->Arg(1)->Arg(32)->Arg(255)->Name("BM_pe_fx_pixelate_interpol_1280x720");
BENCHMARK(BM_pe_fx_block_swap)->Arg(1)->Arg(0)->Arg(2)->Name("BM_pe_fx_block_swap_1280x720");
BENCHMARK(BM_pe_fx_pixel_sort)->Arg(0)->Arg(1)->Arg(2)->Name("BM_pe_fx_pixel_sort_1280x720");
BENCHMARK(BM_pe_relief_ref)->DenseRange(0, 6)->Name("BM_pe_relief_ref_1280x720");
