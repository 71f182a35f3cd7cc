// Karix at 1280 x 720: the start-up world and a dense one (eight full layers), drawn with and
// without the row index (identical pictures); the scene save and the object commands over the
// whole world; gridconnect's lines at 1,024 points per layer. Beside BM_memcpy_frame_1280x720.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_content.h"
#include "bench/bench_util.h"
#include "core/clock.h"
#include "core/file.h"
#include "data/gen/gen_models3d.h"
#include "sources/generative/gridconnect.h"
#include "sources/generative/karix.h"

namespace {
void karix_ready(bool dense) { bench_karix_world(dense ? 8 : 0); }

void BM_karix_frame_1280x720(benchmark::State& state) {
  BenchScreen screen;
  karix_ready(state.range(0) != 0);
  // Drawing uses a copy of the live parameters, taken after the world is built so that it reflects
  // that world.
  karix_params p = karix_live;
  std::vector<uint32_t> frame(static_cast<size_t>(kBenchW) * (kBenchH + 1));
  for (auto _ : state) {
    karix_draw(&p, frame.data(), state.range(1) != 0);
    benchmark::DoNotOptimize(frame.data());
  }
  bench_set_fps(state);
}
// Args: dense world, row index.
BENCHMARK(BM_karix_frame_1280x720)->Args({0, 1})->Args({0, 0})->Args({1, 1})->Args({1, 0})->Unit(benchmark::kMillisecond);

void BM_karix_save_scene(benchmark::State& state) {
  karix_ready(false);
  // The scene is saved under a path relative to the working directory, so the benchmark moves to a
  // fresh directory with its own dat folder and does not overwrite a real izosave.dat. mkdtemp
  // replaces the X characters in this array, which is why it is not a pointer to a literal.
  char dir[] = "/tmp/karix_bench_XXXXXX";
  if (!mkdtemp(dir)) return;
  const std::string old = get_current_dir_name();
  if (chdir(dir) != 0) return;
  mkdir("dat", 0755);
  for (auto _ : state) {
    benchmark::DoNotOptimize(karix_save_scene());
    state.PauseTiming();
    // Removing the file makes each save create it anew; the timer is paused so that the removal is
    // not counted.
    unlink("dat/izosave.dat");
    state.ResumeTiming();
  }
  if (chdir(old.c_str()) != 0) return;
}
BENCHMARK(BM_karix_save_scene)->Unit(benchmark::kMillisecond);

// Each iteration pairs a command with its opposite, copy with delete and one move with the move
// back, so that the world does not fill up or drift as the count grows.
void BM_karix_object_commands(benchmark::State& state) {
  karix_ready(false);
  karix_live.src_obj = 1;
  karix_live.dst_obj = 3;
  karix_live.copy_dir = 5;
  karix_live.copy_dist = 1;
  for (auto _ : state) {
    karix_object_button(0);  // copy one layer up as object 3
    // The delete works on src_obj, so that is pointed at the copy for this one command and then
    // set back to 1. Otherwise the next copy would start from the object just deleted.
    karix_live.src_obj = 3;
    karix_object_button(2);  // and delete it again
    karix_live.src_obj = 1;
    karix_move_button(3);    // y+ and back
    karix_move_button(2);
  }
}
BENCHMARK(BM_karix_object_commands)->Unit(benchmark::kMillisecond);

void BM_gridconnect_lines_1024(benchmark::State& state) {
  BenchScreen screen;
  char dir[] = "/tmp/gridcon_bench_XXXXXX";
  if (!mkdtemp(dir)) return;
  const std::string old = get_current_dir_name();
  if (chdir(dir) != 0) return;
  mkdir("dat", 0755);
  gen_3ds_mesh m;
  // The points form a flat 32 by 32 grid, 6 apart, from -96 to 90 on both axes; point 33 is at
  // (-90, 0, -90).
  for (int i = 0; i < 1024; ++i) m.xyz.insert(m.xyz.end(), {float(i % 32) * 6 - 96, 0, float(i / 32) * 6 - 96});
  // Each triangle joins a point, the next one and the one a row further on. The bound stops i at
  // 990, so the highest index used is 1022, inside the 1,024 points. Triangles that start in the
  // last column wrap to the next row, as 31, 32, 63 does.
  for (uint16_t i = 0; i + 33 < 1024; ++i) m.abc.insert(m.abc.end(), {i, uint16_t(i + 1), uint16_t(i + 32)});
  const std::vector<uint8_t> model = gen_3d({m});
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before the load below opens it.
  std::ofstream("dat/g.3d", std::ios::binary).write(reinterpret_cast<const char*>(model.data()),
                                                     static_cast<std::streamsize>(model.size()));
  gridconnect_load("g.3d");
  gridconnect_params p{static_cast<int32_t>(state.range(0)), 0, 0, 0, 192, 192, 192, -150};
  std::vector<uint32_t> frame(static_cast<size_t>(kBenchW) * (kBenchH + 1));
  uint32_t* f = frame.data();
  source_ctx c{};
  c.params = &p;
  c.frame = &f;
  for (auto _ : state) {
    eng_time_ms += 20;
    gridconnect_render(&c);
    benchmark::DoNotOptimize(frame.data());
  }
  // The first parameter decides the number of lines per point, three at 0 and six otherwise, so a
  // frame counts as 3,072 or 6,144 lines.
  const int64_t per_frame = state.range(0) ? 6 * 1024 : 3 * 1024;
  state.counters["lines_per_s"] =
      benchmark::Counter(static_cast<double>(per_frame * state.iterations()), benchmark::Counter::kIsRate);
  gridconnect_load("gridconnect/grid.3d");
  if (chdir(old.c_str()) != 0) return;
}
BENCHMARK(BM_gridconnect_lines_1024)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
}  // namespace
