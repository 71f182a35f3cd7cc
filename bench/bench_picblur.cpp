// The picture-bank source's render at 1280x720: a picture larger than the frame (native
// window), one zoomed to scale 128, one fitted to the width, and with fire and flash on.
#include <cstring>

#include "bench/bench_util.h"
#include "gfx/coltab.h"
#include "gfx/image.h"
#include "sources/media/picblur.h"

namespace {
// Each benchmark passes a picture size, a scale and a fire value to one helper, which builds a
// synthetic picture, adds it to the source's pool, resets the source and then times nothing but
// the render message. Set-up is done before the loop and teardown after it, so neither counts
// towards the frame rate.
void run_picblur(benchmark::State& state, int pic_w, int pic_h, int32_t scale, uint8_t fire) {
  BenchScreen screen;
  if (!coltab) gfx_init();
  frame_alloc_all();
  picblur_table_release();
  image pic{};
  img_alloc32(&pic, pic_w, pic_h);
  const std::vector<uint32_t> src = bench_frame(pic_w, pic_h, 7);
  std::memcpy(pic.pixels, src.data(), src.size() * 4);
  picblur_pool_add(0, &pic);
  picblur_params p{};
  source_ctx reset{};
  picblur_proc(SRC_MSG_RESET, &reset);
  // Copied after the reset message, so the run starts from what picblur_live holds then; the
  // overrides below change this local copy and leave picblur_live alone.
  p = picblur_live;
  p.scale = scale;
  p.fire = fire;
  p.flash = fire;
  p.rot_size = 20;
  std::vector<uint32_t> frame(static_cast<size_t>(kBenchW) * kBenchH);
  uint32_t* f = frame.data();
  source_ctx c{};
  c.params = &p;
  c.frame = &f;
  for (auto _ : state) {
    // Moves on by 0.01 a frame, so no two neighbouring frames are rendered from the same
    // parameters.
    p.rot_pos += 0.01f;
    picblur_proc(SRC_MSG_RENDER, &c);
    benchmark::DoNotOptimize(frame.data());
  }
  bench_set_fps(state);
  picblur_table_release();
  img_free(&pic);
  frame_free_all();
}
void BM_picblur_native_1280x720(benchmark::State& s) { run_picblur(s, 1920, 1080, 255, 0); }
void BM_picblur_zoom128_1280x720(benchmark::State& s) { run_picblur(s, 1920, 1080, 128, 0); }
void BM_picblur_fit_1280x720(benchmark::State& s) { run_picblur(s, 640, 480, 255, 0); }
void BM_picblur_fire_flash_1280x720(benchmark::State& s) { run_picblur(s, 1920, 1080, 255, 1); }
}  // namespace
BENCHMARK(BM_picblur_native_1280x720);
BENCHMARK(BM_picblur_zoom128_1280x720);
BENCHMARK(BM_picblur_fit_1280x720);
BENCHMARK(BM_picblur_fire_flash_1280x720);
