#include <cstring>

#include "bench/bench_util.h"
#include "glout/glout.h"
#include "platform/plat_gl.h"
#include "sources/host/source_host.h"

namespace {
const char* const invert_text =
    "#version 110\nuniform sampler2D image;uniform vec2 iResolution;\n"
    "void main(void){vec4 c=texture2D(image,gl_FragCoord.xy/iResolution.xy);"
    "gl_FragColor=vec4(vec3(1.0)-c.rgb,1.0);}\n";

bool start_pass(benchmark::State& state, int mix_level) {
  if (!glshaders(kBenchW, kBenchH)) {
    state.SkipWithError("no EGL/OpenGL context");
    return false;
  }
  glout_shaders[0] = glout_shader{};
  glout_shaders[0].loaded = 1;
  std::strcpy(glout_shaders[0].name, "invert.glsl");
  glout_build_program(0, invert_text);
  glout_state = glout_state_t{};
  glout_state.glout_shader_count = 1;
  glout_state.glout_shader_on = 1;
  glout_state.mix_level = mix_level;
  return true;
}
// The pass at one mix level, one frame an iteration.
void run_pass(benchmark::State& state, int mix_level) {
  BenchScreen screen;
  if (!start_pass(state, mix_level)) return;
  auto frame = bench_frame();
  glout_process_frame(frame.data());
  for (auto _ : state) {
    glout_render(0, frame.data(), 0);  // the pass without its 1 ms pause
    benchmark::DoNotOptimize(frame.data());
  }
  glout_shutdown();
  bench_set_fps(state);
}
}  // namespace

// The whole GLSL pass on Mesa's software rasteriser: upload, invert shader, read back and
// copy into the frame (mix level 255), at 1280x720. The pass's 1 ms pause is left out.
static void BM_glpass_invert_1280x720(benchmark::State& state) { run_pass(state, 255); }
BENCHMARK(BM_glpass_invert_1280x720)->UseRealTime();

// The same with the result blended back at level 128 through the cross kernel.
static void BM_glpass_invert_mix128_1280x720(benchmark::State& state) { run_pass(state, 128); }
BENCHMARK(BM_glpass_invert_mix128_1280x720)->UseRealTime();

// The pass at level 0 of the cross fade, as a show leaves it between its shader stretches:
// the frame is kept for the next pass, nothing is drawn or read back.
static void BM_glpass_invert_level0_1280x720(benchmark::State& state) { run_pass(state, 0); }
BENCHMARK(BM_glpass_invert_level0_1280x720)->UseRealTime();
