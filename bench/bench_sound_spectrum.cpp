// The per-frame music analysis on the slot's clock: the slot's own decoder follows the
// position (about one mp3 packet a frame at 25 frames/s) and the 2,048-point analyser runs.
#include <cstdint>
#include <string>

#include "bench/bench_util.h"
#include "core/clock.h"
#include "core/sound.h"

namespace {
// The generated soundtrack from 12.5 s on fixed steps, as an export plays it.
bool start_music() {
  snd_init();
  const std::string mp3 = std::string(SORM_BUILD_DIR) + "/dat/marvolen.mp3";
  if (snd_open(7, mp3.c_str()) != 0) return false;
  eng_fps25 = 1;
  eng_fps_video = 25;
  snd_seek(7, 12.5);
  snd_play(7);
  return true;
}

void stop_music() {
  snd_release_all();
  eng_fps25 = 0;
}
}  // namespace

// One frame of playback: the clock advances 40 ms and the spectrum is taken there.
static void BM_snd_spectrum_update_frame(benchmark::State& state) {
  if (!start_music()) {
    state.SkipWithError("no soundtrack");
    return;
  }
  for (auto _ : state) {
    if (snd_position(7) > 170.0) snd_seek(7, 12.5);  // stays within the music
    snd_spectrum_update();
    benchmark::DoNotOptimize(sound_spectrum);
  }
  bench_set_fps(state);
  stop_music();
}
BENCHMARK(BM_snd_spectrum_update_frame);

// The worst frame: the position jumps (a seek), so the decoder moves and warms up again.
static void BM_snd_spectrum_update_after_seek(benchmark::State& state) {
  if (!start_music()) {
    state.SkipWithError("no soundtrack");
    return;
  }
  double at = 12.5;
  for (auto _ : state) {
    at = at > 150.0 ? 12.5 : at + 7.3;
    snd_seek(7, at);
    snd_spectrum_update();
    benchmark::DoNotOptimize(sound_spectrum);
  }
  bench_set_fps(state);
  stop_music();
}
BENCHMARK(BM_snd_spectrum_update_after_seek);
