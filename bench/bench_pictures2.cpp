// picwave's walk, picmaze's slides with rings, genetron's three types with a white texture and
// mtadist's columns, at 1280x720 (compare BM_memcpy_frame_1280x720).
#include <algorithm>
#include <cstring>
#include <vector>

#include "bench/bench_content.h"
#include "bench/bench_source.h"
#include "bench/bench_util.h"
#include "core/clock.h"
#include "gfx/coltab.h"
#include "gfx/image.h"
#include "gfx/imgcache.h"
#include "sources/pictures/pictures.h"
#include "sources/scenes/mtadist/mtadist.h"

namespace {
// Runs four picture sources through bench_source_run, with pools_ready and pools_release as the
// callbacks that bring the shared pictures in and let the pools go. Two synthetic pictures are
// kept for the life of the program, and a white one comes from bench_white_picture. The order in
// which they enter the cache matters, because the parameter lines choose pictures by number.
image screen_pic{}, tall{};

void pools_ready() {
  if (!coltab) gfx_init();
  // Testing one picture is enough for both, since they are allocated and filled in the same block.
  if (!screen_pic.pixels) {
    img_alloc32(&screen_pic, 1280, 720);
    const std::vector<uint32_t> src = bench_frame(1280, 720, 5);
    std::memcpy(screen_pic.pixels, src.data(), src.size() * 4);
    img_alloc32(&tall, 1600, 1440);
    const std::vector<uint32_t> t = bench_frame(1600, 1440, 9);
    std::memcpy(tall.pixels, t.data(), t.size() * 4);
  }
  imgcache_clear();
  imgcache_add(&screen_pic, "bench/screen", "bench");
  // Added second, after the screen picture, so that genetron's "pic2,1" line finds the white
  // texture; a picture inserted before it would shift the numbers.
  imgcache_add(bench_white_picture(), "bench/white", "bench");
  // Filed under "mtadist" where the others use "bench". At 1600 x 1440 it is twice the frame's
  // height and a quarter wider.
  imgcache_add(&tall, "bench/tall", "mtadist");
  // The pools are told after all three pictures are in the cache, so none of them is missed.
  for (source_proc p : {picmaze_proc, picwave_proc, genetron_proc, mtadist_proc}) {
    source_ctx c{};
    p(SRC_MSG_POOL_READY, &c);
  }
}

void pools_release() {
  picmaze_pool_release();
  picwave_pool_release();
  genetron_pool_release();
  mtadist_pool_release();
}

void run(benchmark::State& state, source_proc proc, std::vector<const char*> lines, bool ticks) {
  bench_source_run(state, proc, lines, ticks, pools_ready, pools_release);
}

void BM_pictures_picwave_v5_64_1280x720(benchmark::State& s) {
  run(s, picwave_proc, {"pic1,0", "pic2,0", "v5,64", "overlay,1"}, false);
}
void BM_pictures_picmaze_255_rings_1280x720(benchmark::State& s) {
  run(s, picmaze_proc, {"pic1,0", "pic2,0", "slides,255", "overlay,1"}, true);
}
void BM_pictures_genetron_type0_1280x720(benchmark::State& s) {
  run(s, genetron_proc, {"pic1,0", "pic2,1", "type,0"}, true);
}
void BM_pictures_genetron_type1_1280x720(benchmark::State& s) {
  run(s, genetron_proc, {"pic1,0", "pic2,1", "type,1"}, true);
}
void BM_pictures_genetron_type2_1280x720(benchmark::State& s) {
  run(s, genetron_proc, {"pic1,0", "pic2,1", "type,2", "len_x,64", "len_y,32"}, true);
}
void BM_pictures_mtadist_1280x720(benchmark::State& s) { run(s, mtadist_proc, {"pic,0"}, false); }
}  // namespace
BENCHMARK(BM_pictures_picwave_v5_64_1280x720);
BENCHMARK(BM_pictures_picmaze_255_rings_1280x720);
BENCHMARK(BM_pictures_genetron_type0_1280x720);
BENCHMARK(BM_pictures_genetron_type1_1280x720);
BENCHMARK(BM_pictures_genetron_type2_1280x720);
BENCHMARK(BM_pictures_mtadist_1280x720);
