// The picture sources' renders at 1280x720 over a 1280 x 960 picture: noise blending and
// burning, picplasma, the tile scheme's roll, window and tiles, and picture blocks every frame.
#include <cstring>
#include <vector>

#include "bench/bench_source.h"
#include "bench/bench_util.h"
#include "core/clock.h"
#include "gfx/coltab.h"
#include "gfx/image.h"
#include "gfx/imgcache.h"
#include "sources/pictures/pictures.h"

namespace {
// Measures four picture sources through the shared bench_source_run, which receives a source's
// proc, its parameter lines, a ticks flag and the two pool callbacks. The picture lives here at
// namespace scope because it outlasts a single benchmark: its pixels are made once, while the
// cache entry and the pools are set up again whenever pools_ready runs.
image picture{};

void pools_ready() {
  if (!coltab) gfx_init();
  // The zero-initialised picture has null pixels until the first call, so later calls skip the
  // allocation and the copy.
  if (!picture.pixels) {
    img_alloc32(&picture, 1280, 960);
    const std::vector<uint32_t> src = bench_frame(1280, 960, 11);
    std::memcpy(picture.pixels, src.data(), src.size() * 4);
  }
  // Clearing first keeps a repeated call from adding the same picture twice, which would leave two
  // entries.
  imgcache_clear();
  imgcache_add(&picture, "bench/picture", "bench");
  // Sent only once the cache holds the picture. All four sources get the message, whichever one is
  // measured, each with a fresh zeroed context.
  for (source_proc p : {noise_proc, picplasma_proc, picblock_proc, zqscheme_proc}) {
    source_ctx c{};
    p(SRC_MSG_POOL_READY, &c);
  }
}

// Mirrors the list of procs in pools_ready: a source added there needs its release here.
void pools_release() {
  noise_pool_release();
  picplasma_pool_release();
  picblock_pool_release();
  zqscheme_pool_release();
}

void run(benchmark::State& state, source_proc proc, std::vector<const char*> lines, bool ticks) {
  bench_source_run(state, proc, lines, ticks, pools_ready, pools_release);
}

void BM_pictures_noise_blend_1280x720(benchmark::State& s) {
  run(s, noise_proc, {"pic,0", "attr_hadd,300", "attr_hadd_amp,200", "attr_hadd_freq,900"}, true);
}
void BM_pictures_noise_burn_1280x720(benchmark::State& s) {
  run(s, noise_proc, {"pic,0", "attr_blur_type,1", "attr_blur,100", "attr_hadd_rand_line,300"}, true);
}
void BM_pictures_picplasma_1280x720(benchmark::State& s) { run(s, picplasma_proc, {"pic,0"}, false); }
void BM_pictures_zqschm_type0_1280x720(benchmark::State& s) {
  run(s, zqscheme_proc, {"scheme,0", "type,0"}, true);
}
void BM_pictures_zqschm_type1_1280x720(benchmark::State& s) {
  run(s, zqscheme_proc, {"scheme,0", "type,1"}, true);
}
void BM_pictures_zqschm_type6_1280x720(benchmark::State& s) {
  run(s, zqscheme_proc, {"scheme,0", "type,6", "v1,256", "v2,4", "v3,3"}, true);
}
void BM_pictures_picblock_v9_1_1280x720(benchmark::State& s) {
  run(s, picblock_proc, {"photo,0", "v9,1", "shad,1"}, false);
}
}  // namespace
BENCHMARK(BM_pictures_noise_blend_1280x720);
BENCHMARK(BM_pictures_noise_burn_1280x720);
BENCHMARK(BM_pictures_picplasma_1280x720);
BENCHMARK(BM_pictures_zqschm_type0_1280x720);
BENCHMARK(BM_pictures_zqschm_type1_1280x720);
BENCHMARK(BM_pictures_zqschm_type6_1280x720);
BENCHMARK(BM_pictures_picblock_v9_1_1280x720);
