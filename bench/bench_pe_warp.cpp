// The warp effects at 1280x720: OFFSET's look-up (full and partial level) and map build, the
// 3D SPHERE displacement at size 255, the 3D PLANE draw, the LENS/TWIRL square, and their
// start-up maps and tables at 1280x720 and 1920x1080.
#include <algorithm>
#include <cmath>
#include <vector>

#include "bench/bench_util.h"
#include "gfx/coltab.h"
#include "posteffects/chain/pe_chain.h"
#include "posteffects/chain/pe_startup.h"
#include "posteffects/posteffects.h"
#include "posteffects/effects/pe_fx_warp.h"
#include "posteffects/kernels/offset_remap.h"
#include "posteffects/kernels/plane3d.h"
#include "posteffects/kernels/sphere.h"
#include "posteffects/kernels/warp_maps.h"
#include "gfx/pe_kernels.h"

namespace {
// Smooth offset pictures: slow waves across the frame.
void offset_planes(int w, int h, std::vector<uint8_t>* p1, std::vector<uint8_t>* p2) {
  p1->resize(static_cast<size_t>(w) * h);
  p2->resize(p1->size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(y) * w + x;
      (*p1)[i] = static_cast<uint8_t>(127.5 + 127.5 * std::sin(x * 0.01 + y * 0.003));
      (*p2)[i] = static_cast<uint8_t>(127.5 + 127.5 * std::cos(y * 0.013 - x * 0.002));
    }
}

void done(const std::vector<uint32_t>& f) {
  benchmark::DoNotOptimize(f.data());
  benchmark::ClobberMemory();
}

// OFFSET per frame: one look-up through the map (arg 1 the fast gather, 0 the scalar one); arg
// level 255 uses the entry's full-level map, 128 a partial-level map (already built).
void BM_pe_offset(benchmark::State& state) {
  BenchScreen screen;
  auto src = bench_frame();
  std::vector<uint32_t> dst(src.size());
  std::vector<uint8_t> p1, p2;
  offset_planes(kBenchW, kBenchH, &p1, &p2);
  std::vector<int32_t> map(src.size());
  pe_offset_map_fill(p1.data(), p2.data(), kBenchW, kBenchH, static_cast<int32_t>(state.range(1)), true, map.data(), 1);
  const int64_t n = static_cast<int64_t>(src.size());
  for (auto _ : state) {
    if (state.range(0)) pe_offset_remap(src.data(), n, dst.data(), map.data(), n);
    else pe_offset_remap_ref(src.data(), n, dst.data(), map.data(), n);
    done(dst);
  }
  state.SetLabel(state.range(0) ? "fast" : "ref");
  bench_set_fps(state);
}
BENCHMARK(BM_pe_offset)->Args({1, 255})->Args({0, 255})->Args({1, 128});

// A partial-level map rebuild (what a level change costs a stage, smoothing on).
void BM_pe_offset_map_build(benchmark::State& state) {
  BenchScreen screen;
  std::vector<uint8_t> p1, p2;
  offset_planes(kBenchW, kBenchH, &p1, &p2);
  std::vector<int32_t> map(p1.size());
  for (auto _ : state) {
    pe_offset_map_fill(p1.data(), p2.data(), kBenchW, kBenchH, 128, state.range(0) != 0, map.data(), 1);
    benchmark::DoNotOptimize(map.data());
  }
  bench_set_fps(state);
}
BENCHMARK(BM_pe_offset_map_build)->Arg(1)->Arg(0);

// OFFSET at level 255 through its process on a chain started with the built data pack's offset
// list: arg 1 the first frame after a start-up, 0 a later frame. Before each timed frame a sweep
// through 96 MB leaves the caches as cold as a start-up leaves them (neither timed), so the two
// rows differ only in being first: the full-level map exists before any frame asks for it.
void BM_pe_offset_frame(benchmark::State& state) {
  BenchScreen screen;
  if (!bench_open_pack(state)) return;
  frame_alloc_all();
  const bool first = state.range(0) != 0;
  pe_settings b;
  pe_settings_defaults(&b);
  pe_parse_line("offset,255", &b, 0);
  const auto picture = bench_frame();
  uint32_t* frame = frame_pool.frame_main;
  std::copy(picture.begin(), picture.end(), frame);
  pe_proc(SRC_MSG_INIT, nullptr);
  source_ctx c{};
  c.row = 0;
  c.params = &b;
  c.frame = &frame;
  if (!first) pe_offset_process(&c);
  std::vector<uint8_t> sweep(size_t{96} << 20);
  for (auto _ : state) {
    state.PauseTiming();
    if (first) pe_proc(SRC_MSG_INIT, nullptr);
    for (size_t i = 0; i < sweep.size(); i += 64) sweep[i] = static_cast<uint8_t>(sweep[i] + 1);
    benchmark::DoNotOptimize(sweep.data());
    state.ResumeTiming();
    pe_offset_process(&c);
    benchmark::DoNotOptimize(frame);
    benchmark::ClobberMemory();
  }
  state.SetLabel(first ? "first frame" : "later frame");
  pe_release();
  frame_free_all();
  pack_close();
  bench_set_fps(state);
}
// Every frame needs a start-up or a sweep of its own: a fixed count keeps the rows to seconds.
BENCHMARK(BM_pe_offset_frame)->Arg(1)->Arg(0)->Iterations(30)->Unit(benchmark::kMillisecond);

// 3D SPHERE at size 255, light type (arg 1 fast, 0 the reference).
void BM_pe_sphere(benchmark::State& state) {
  BenchScreen screen;
  pe_sphere_tables_init();
  auto src = bench_frame();
  std::vector<uint32_t> dst(src.size());
  std::vector<int32_t> radius(512 * 512);
  for (auto _ : state) {
    if (state.range(0)) pe_sphere_displace_run(src.data(), dst.data(), radius.data(), 255, 0);
    else pe_sphere_displace_ref(src.data(), dst.data(), radius.data(), 255, 0);
    done(dst);
  }
  pe_sphere_tables_free();
  state.SetLabel(state.range(0) ? "fast" : "ref");
  bench_set_fps(state);
}
BENCHMARK(BM_pe_sphere)->Arg(1)->Arg(0);

// 3D PLANE: clear and draw; arg 0 facing the viewer, 1 turned about all three axes.
void BM_pe_plane3d(benchmark::State& state) {
  BenchScreen screen;
  if (!coltab) gfx_init();
  auto src = bench_frame();
  std::vector<uint32_t> dst(src.size() + kBenchW);
  image pic{};
  pic.kind = 2;
  pic.width = kBenchW;
  pic.height = kBenchH;
  pic.pixels = reinterpret_cast<uint8_t*>(src.data());
  const bool turned = state.range(0) != 0;
  for (auto _ : state) {
    std::fill(dst.begin(), dst.end(), 0u);
    pe_3dplane_draw(dst.data(), 0, &pic, turned ? 0.4f : 0.0f, turned ? -0.3f : 0.0f, turned ? 0.5f : 0.0f, 1.0f, 0, 0);
    done(dst);
  }
  bench_set_fps(state);
}
BENCHMARK(BM_pe_plane3d)->Arg(0)->Arg(1);

// LENS/TWIRL through its process: copy in the 440 x 440 square, look up, copy back.
void BM_pe_lens(benchmark::State& state) {
  BenchScreen screen;
  auto frame = bench_frame();
  frame.resize(frame.size() + kBenchW);
  std::vector<uint32_t> w1(frame.size()), w2(frame.size());
  std::vector<int32_t> map(pe_lens_pixels);
  pe_lens_map_fill(map.data(), 1.0);
  uint32_t* keep1 = pe_work_frame(0);
  uint32_t* keep2 = pe_work_frame2(0);
  int32_t* keep_map = pe_lens_map[0];
  pe_work_frame(0) = w1.data();
  pe_work_frame2(0) = w2.data();
  pe_lens_map[0] = map.data();
  pe_lens_built[0] = lens_level;
  pe_fits_lens = 1;
  pe_settings b{};
  pe_settings_defaults(&b);
  b.lens_twirl = 1;
  uint32_t* f = frame.data();
  source_ctx c{};
  c.params = &b;
  c.frame = &f;
  for (auto _ : state) {
    pe_lens_twirl_process(&c);
    done(frame);
  }
  pe_work_frame(0) = keep1;
  pe_work_frame2(0) = keep2;
  pe_lens_map[0] = keep_map;
  bench_set_fps(state);
}
BENCHMARK(BM_pe_lens);

// Start-up of the warps at W x H: the four stages' lens and twirl maps, one offset entry's
// full-level map and the sphere tables.
void BM_pe_warp_startup(benchmark::State& state) {
  const int32_t w = static_cast<int32_t>(state.range(0)), h = static_cast<int32_t>(state.range(1));
  const int32_t keep_w = screen_width, keep_h = screen_height;
  screen_width = w;
  screen_height = h;
  std::vector<int32_t> lens[4], twirl[4];
  int32_t* keep_lens[4];
  int32_t* keep_twirl[4];
  for (int s = 0; s < 4; ++s) {
    lens[s].resize(pe_lens_pixels);
    twirl[s].resize(pe_lens_pixels);
    keep_lens[s] = pe_lens_map[s];
    keep_twirl[s] = pe_twirl_map[s];
    pe_lens_map[s] = lens[s].data();
    pe_twirl_map[s] = twirl[s].data();
  }
  std::vector<uint8_t> p1, p2;
  offset_planes(w, h, &p1, &p2);
  std::vector<int32_t> map(p1.size());
  const pe_offset_entry keep_entry = pe_offsets[0];
  const int32_t keep_count = pe_offset_entry_count;
  pe_offset_entry& e = pe_offsets[0];
  e = pe_offset_entry{};
  e.pic1 = image{1, w, h, p1.data(), nullptr, nullptr, 0};
  e.pic2 = image{1, w, h, p2.data(), nullptr, nullptr, 0};
  e.map = map.data();
  pe_offset_entry_count = 1;
  for (auto _ : state) {
    pe_warp_startup();
    benchmark::DoNotOptimize(map.data());
  }
  pe_warp_release();
  pe_offsets[0] = keep_entry;
  pe_offset_entry_count = keep_count;
  for (int s = 0; s < 4; ++s) {
    pe_lens_map[s] = keep_lens[s];
    pe_twirl_map[s] = keep_twirl[s];
  }
  screen_width = keep_w;
  screen_height = keep_h;
}
BENCHMARK(BM_pe_warp_startup)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
