// copper's 32 shaded bars, picslicer's one-pixel slices, and rotozoom's layers and blends at
// 1280x720 (compare BM_memcpy_frame_1280x720).
#include <cstdio>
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
// Feeds copper, picslicer and rotozoom to bench_source_run, always with the ticks flag off.
// pools_ready makes two pictures on its first call and afterwards only refreshes the cache and
// tells the two pooled sources about it. copper takes no part in that message but is still
// released with the others.
image screen_pic{}, tile{};

void pools_ready() {
  if (!coltab) gfx_init();
  if (!screen_pic.pixels) {
    img_alloc32(&screen_pic, 1280, 720);
    const std::vector<uint32_t> src = bench_frame(1280, 720, 3);
    std::memcpy(screen_pic.pixels, src.data(), src.size() * 4);
    img_alloc32(&tile, 256, 256);
    const std::vector<uint32_t> t = bench_frame(256, 256, 7);
    std::memcpy(tile.pixels, t.data(), t.size() * 4);
  }
  imgcache_clear();
  imgcache_add(&screen_pic, "bench/screen", "bench");
  imgcache_add(&tile, "bench/tile", "bench");
  for (source_proc p : {picslicer_proc, rotozoom_proc}) {
    source_ctx c{};
    // This context carries a name, picked by comparing the proc pointer, so a third source added
    // to the loop would be called "picslicer" unless this line changes too.
    c.name = p == rotozoom_proc ? "rotozoom" : "picslicer";
    p(SRC_MSG_POOL_READY, &c);
  }
}

void pools_release() {
  picslicer_pool_release();
  rotozoom_pool_release();
  copper_release();
}

void run(benchmark::State& state, source_proc proc, std::vector<const char*> lines) {
  bench_source_run(state, proc, lines, false, pools_ready, pools_release);
}

void BM_pictures_copper_32_shaded_1280x720(benchmark::State& s) {
  run(s, copper_proc, {"bar_cnt,32", "shade,1", "dir_v,1", "mul1,157"});
}
void BM_pictures_picslicer_v1_1_1280x720(benchmark::State& s) {
  run(s, picslicer_proc, {"photo,0", "v1,1", "dir_h,1"});
}
void BM_pictures_rotozoom_layer1_1280x720(benchmark::State& s) {
  run(s, rotozoom_proc, {"p1,1", "alfa,255", "anp1,3000", "zms1,150"});
}
void BM_pictures_rotozoom_layer2_1280x720(benchmark::State& s) {
  run(s, rotozoom_proc, {"p2,1", "alfa,0", "anp2,3000", "zms2,150"});
}
void BM_pictures_rotozoom_blend_1280x720(benchmark::State& s) {
  // The parameter list holds plain pointers, so this buffer has to stay alive until run returns.
  // The longest text, "blend,9", takes 8 of the 16 bytes with its terminator.
  char blend[16];
  std::snprintf(blend, sizeof blend, "blend,%d", static_cast<int>(s.range(0)));
  run(s, rotozoom_proc, {"p1,1", "p2,0", "alfa,100", "anp1,3000", blend});
}
}  // namespace
BENCHMARK(BM_pictures_copper_32_shaded_1280x720);
BENCHMARK(BM_pictures_picslicer_v1_1_1280x720);
BENCHMARK(BM_pictures_rotozoom_layer1_1280x720);
BENCHMARK(BM_pictures_rotozoom_layer2_1280x720);
// DenseRange includes both ends, so this registers ten runs, one for each blend value from 0 to 9.
BENCHMARK(BM_pictures_rotozoom_blend_1280x720)->DenseRange(0, 9);
