// Every post-effect alone, ten frames of stage 0 per iteration with every switch on and
// settings drawn from the key table, at 1280x720 and 4096x2160 (arg big), plus the whole chain
// with all of them at once (effect -1). A release-build check that no effect falls off a cliff
// at either size; the sanitizer run of the same settings is in the tests.
#include <cstring>
#include <random>
#include <string>

#include "bench/bench_util.h"
#include "core/mem.h"
#include "core/pack.h"
#include "gfx/coltab.h"
#include "posteffects/chain/pe_chain.h"
#include "posteffects/posteffects.h"
#include "tests/posteffects/pe_random_block.h"

namespace {
struct BigStage {
  int32_t w0 = screen_width, h0 = screen_height;
  BigStage(int32_t w, int32_t h) {
    if (!coltab) gfx_init();
    screen_width = w;
    screen_height = h;
    // The pack holds the offset maps, light pictures and fonts some effects need.
    const std::string pack = std::string("\"") + SORM_BUILD_DIR + "/sormandelix.dat\"";
    pack_open(pack.c_str());
    frame_alloc_all();
    pe_proc(SRC_MSG_INIT, nullptr);
  }
  ~BigStage() {
    pe_release();
    frame_free_all();
    pack_close();
    screen_width = w0;
    screen_height = h0;
  }
};

void BM_pe_all_ten_frames(benchmark::State& state) {
  const int32_t e = static_cast<int32_t>(state.range(0));
  const bool big = state.range(1) != 0;
  const pe_effect* fx = e >= 0 ? &pe_effects[e] : nullptr;
  if (fx && (!fx->process || !fx->active)) {
    state.SkipWithError("not built");
    return;
  }
  BigStage stage(big ? 4096 : kBenchW, big ? 2160 : kBenchH);
  const auto picture = bench_frame(screen_width, screen_height);
  std::mt19937 rng(static_cast<uint32_t>(e + 100));
  pe_settings block;
  pefx::random_block(&block, rng);
  // Switches and triggers no settings line reaches.
  block.rotate_90 = 1;
  block.lens_twirl = 1;
  block.screenshot_take = 1;
  block.fader_snap_take = 1;
  uint32_t* frame = frame_pool.frame_main;
  bool ran = !fx;
  for (auto _ : state) {
    for (int k = 0; k < 10; ++k) {
      state.PauseTiming();
      std::memcpy(frame, picture.data(), picture.size() * 4);
      state.ResumeTiming();
      source_ctx t{};
      t.row = 0;
      t.params = &block;
      t.time_step = 20;
      pe_proc(SRC_MSG_TICK, &t);
      source_ctx c{};
      c.row = 0;
      c.params = &block;
      c.frame = &frame;
      c.chain_next = -1;
      if (!fx) pe_proc(SRC_MSG_RENDER, &c);
      else if (fx->active(&block)) {
        fx->process(&c);
        ran = true;
      }
      benchmark::DoNotOptimize(frame);
    }
  }
  // Some effects switch themselves off under random settings (a size they refuse, a missing
  // picture): say so rather than report an empty loop as a speed.
  state.SetLabel(std::string(fx ? fx->label : "whole chain") + (ran ? "" : " (inactive)"));
  state.counters["fps"] =
      benchmark::Counter(10.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_pe_all_ten_frames)
    ->ArgNames({"effect", "big"})
    ->ArgsProduct({benchmark::CreateDenseRange(-1, pe_effect_count - 1, 1), {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
}  // namespace
