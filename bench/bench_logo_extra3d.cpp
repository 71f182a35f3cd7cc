// The maker-logo screen and the extra3d source at 1280x720 (compare BM_memcpy_frame_1280x720):
// a whole logo frame, its fire kernel beside the reference, each extra3d display type, and the
// surface-path build against the face count (start-up cost).
#include <cmath>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "core/clock.h"
#include "core/pack.h"
#include "data/gen/gen_3ds.h"
#include "gfx/coltab.h"
#include "gfx/line_kernels.h"
#include "gfx/load3ds.h"
#include "gfx/pe_kernels.h"
#include "gfx/project.h"
#include "gfx/trifill.h"
#include "posteffects/chain/pe_chain.h"
#include "sources/generative/tolvek.h"
#include "sources/generative/tolvek_kernels.h"
#include "sources/productions/extra3d.h"

namespace {
// Row 0's two work frames and the data pack for a source's render outside an engine run.
struct LogoBench {
  BenchScreen screen;
  std::vector<uint32_t> frame, w1, w2;
  uint32_t* keep1;
  uint32_t* keep2;
  LogoBench()
      : frame(static_cast<size_t>(kBenchW) * (kBenchH + 1)), w1(frame.size()), w2(frame.size()) {
    if (!coltab) gfx_init();
    pack_open("\"" SORM_BUILD_DIR "/sormandelix.dat\"");
    keep1 = pe_work_frame(0);
    keep2 = pe_work_frame2(0);
    pe_work_frame(0) = w1.data();
    pe_work_frame2(0) = w2.data();
  }
  ~LogoBench() {
    pe_work_frame(0) = keep1;
    pe_work_frame2(0) = keep2;
    pack_close();
  }
};
}  // namespace

static void BM_tolvek_frame_1280x720(benchmark::State& state) {
  LogoBench b;
  source_ctx c{};
  tolvek_proc(SRC_MSG_INIT, &c);
  tolvek_proc(SRC_MSG_RESET, &c);
  uint32_t* var = b.frame.data();
  for (auto _ : state) {
    source_ctx m{};
    m.time_step = 20;
    m.frame = &var;
    tolvek_proc(SRC_MSG_TICK, &m);
    tolvek_proc(SRC_MSG_RENDER, &m);
    benchmark::DoNotOptimize(var);
    benchmark::ClobberMemory();
  }
  // The three buffers rotate; put the frame back where it came from.
  tolvek_proc(SRC_MSG_SHUTDOWN, &c);
  pe_work_frame(0) = b.w1.data();
  pe_work_frame2(0) = b.w2.data();
  bench_set_fps(state);
}
BENCHMARK(BM_tolvek_frame_1280x720)->Unit(benchmark::kMillisecond);

template <bool Ref>
static void tolvek_fire(benchmark::State& state) {
  std::vector<uint32_t> layer = bench_frame();
  for (auto _ : state) {
    (Ref ? tolvek_fire_pass_ref : tolvek_fire_pass)(layer.data(), kBenchW, kBenchH);
    benchmark::DoNotOptimize(layer.data());
    benchmark::ClobberMemory();
  }
  bench_set_fps(state);
}
static void BM_tolvek_fire_1280x720(benchmark::State& state) { tolvek_fire<false>(state); }
static void BM_tolvek_fire_ref_1280x720(benchmark::State& state) { tolvek_fire<true>(state); }
BENCHMARK(BM_tolvek_fire_1280x720);
BENCHMARK(BM_tolvek_fire_ref_1280x720);

// One display type: the store built once, a row block set up by its "type" line, then a tick
// and a render per iteration with the engine clock moving on.
static void BM_extra3d_type_1280x720(benchmark::State& state) {
  LogoBench b;
  static bool built = extra3d_scene_init();
  if (!built) {
    state.SkipWithError("no extra3d models");
    return;
  }
  extra3d_reset();
  extra3d_params p = extra3d_live;
  const std::string line = "type," + std::to_string(state.range(0));
  source_ctx l{};
  l.params = &p;
  l.line = line.c_str();
  extra3d_proc(SRC_MSG_LOAD_LINE, &l);
  int32_t t = 4000;
  for (auto _ : state) {
    eng_time_ms = t += 20;
    uint32_t* var = b.frame.data();
    source_ctx m{};
    m.params = &p;
    m.time_step = 20;
    m.frame = &var;
    extra3d_proc(SRC_MSG_TICK, &m);
    extra3d_proc(SRC_MSG_RENDER, &m);
    benchmark::DoNotOptimize(var);
    benchmark::ClobberMemory();
  }
  eng_time_ms = 0;
  bench_set_fps(state);
}
BENCHMARK(BM_extra3d_type_1280x720)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

// The path build of one sphere of about state.range(0) faces.
static void BM_extra3d_paths(benchmark::State& state) {
  const int segments = 24;
  const int rings = static_cast<int>(state.range(0)) / (2 * segments) + 1;
  const std::vector<uint8_t> bytes = gen_3ds({gen_3ds_sphere(4.0f, rings, segments)});
  model mdl{};
  if (!mdl_load_3ds_mem(bytes.data(), static_cast<int64_t>(bytes.size()), 0, &mdl) || mdl.mesh_count < 1) {
    state.SkipWithError("no mesh");
    return;
  }
  mesh* m = &mdl.meshes[0];
  std::vector<int32_t> table(static_cast<size_t>(m->face_count) * extra3d_face_entries);
  for (auto _ : state) {
    extra3d_build_paths(m, table.data());
    benchmark::DoNotOptimize(table.data());
  }
  state.counters["faces"] = m->face_count;
  mdl_free(&mdl);
}
BENCHMARK(BM_extra3d_paths)->Arg(250)->Arg(500)->Arg(1000)->Arg(2500)->Unit(benchmark::kMillisecond);

// The pieces of a tumbling-head path curve (29 control points, 13 segments, 260 samples in
// front of the eye) against the plain sample-by-sample loop; and the chain walk of its pieces
// over a frame against the walks one by one.
namespace {
std::vector<float> head_curve() {
  std::vector<float> pts;
  for (int k = 0; k < 29; ++k) {
    pts.push_back(0.3f * std::sin(0.7f * static_cast<float>(k)) + 0.01f * static_cast<float>(k));
    pts.push_back(0.25f * std::cos(0.5f * static_cast<float>(k)));
    pts.push_back(70.0f + 0.05f * static_cast<float>(k));
  }
  return pts;
}
void count_piece(void* ctx, int32_t, int32_t, int32_t, int32_t) { ++*static_cast<int64_t*>(ctx); }
}  // namespace

template <bool Ref>
static void path_pieces(benchmark::State& state) {
  BenchScreen screen;
  const std::vector<float> pts = head_curve();
  const auto* p = reinterpret_cast<const float(*)[3]>(pts.data());
  int64_t pieces = 0;
  for (auto _ : state) {
    (Ref ? mdl_path_curve_lines_ref : mdl_path_curve_lines)(p, 29, 70.0f, count_piece, &pieces);
    benchmark::DoNotOptimize(pieces);
  }
  state.counters["pieces"] = benchmark::Counter(static_cast<double>(pieces), benchmark::Counter::kIsRate);
}
static void BM_extra3d_path_pieces(benchmark::State& state) { path_pieces<false>(state); }
static void BM_extra3d_path_pieces_ref(benchmark::State& state) { path_pieces<true>(state); }
BENCHMARK(BM_extra3d_path_pieces);
BENCHMARK(BM_extra3d_path_pieces_ref);

template <bool Ref>
static void path_chain(benchmark::State& state) {
  BenchScreen screen;
  std::vector<uint32_t> frame = bench_frame();
  const std::vector<float> pts = head_curve();
  std::vector<int32_t> xy;
  mdl_path_curve_lines_ref(reinterpret_cast<const float(*)[3]>(pts.data()), 29, 70.0f,
                           [](void* c, int32_t x0, int32_t y0, int32_t, int32_t) {
                             auto& v = *static_cast<std::vector<int32_t>*>(c);
                             v.push_back(x0), v.push_back(y0);
                           }, &xy);
  line_aa_chain_job j{frame.data(), kBenchW, kBenchH, xy.data(), static_cast<int32_t>(xy.size() / 2), {255, 255, 255}, 100};
  for (auto _ : state) {
    benchmark::DoNotOptimize((Ref ? line_aa_chain_ref : line_aa_chain)(j));
    benchmark::ClobberMemory();
  }
}
static void BM_extra3d_path_chain(benchmark::State& state) { path_chain<false>(state); }
static void BM_extra3d_path_chain_ref(benchmark::State& state) { path_chain<true>(state); }
BENCHMARK(BM_extra3d_path_chain);
BENCHMARK(BM_extra3d_path_chain_ref);

// The tumbling head's fill leaves: tens of thousands of triangles a few pixels wide over the
// frame, filled one by one, against the plain filler.
namespace {
std::vector<int32_t> leaf_corners(int32_t count) {
  std::vector<int32_t> v;
  uint32_t s = 7;
  auto next = [&s](uint32_t m) {
    s = s * 1664525u + 1013904223u;
    return static_cast<int32_t>((s >> 8) % m);
  };
  for (int32_t i = 0; i < count; ++i) {
    const int32_t x = next(kBenchW - 16), y = next(kBenchH - 16);
    for (int k = 0; k < 3; ++k) v.push_back(x + next(12)), v.push_back(y + next(9));
  }
  return v;
}
}  // namespace

template <bool Ref>
static void leaf_fills(benchmark::State& state) {
  BenchScreen screen;
  std::vector<uint32_t> frame = bench_frame();
  const std::vector<int32_t> c = leaf_corners(8192);
  for (auto _ : state) {
    for (size_t i = 0; i < c.size(); i += 6) {
      const int32_t sx[3] = {c[i], c[i + 2], c[i + 4]}, sy[3] = {c[i + 1], c[i + 3], c[i + 5]};
      const uint8_t colour[3] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 9};
      (Ref ? gfx_fill_tri_ref : gfx_fill_tri)(frame.data(), sx, sy, colour, 0, kBenchH);
    }
    benchmark::ClobberMemory();
  }
  state.counters["leaves"] = benchmark::Counter(static_cast<double>(state.iterations()) * 8192.0, benchmark::Counter::kIsRate);
}
static void BM_extra3d_leaf_fills(benchmark::State& state) { leaf_fills<false>(state); }
static void BM_extra3d_leaf_fills_ref(benchmark::State& state) { leaf_fills<true>(state); }
BENCHMARK(BM_extra3d_leaf_fills);
BENCHMARK(BM_extra3d_leaf_fills_ref);
