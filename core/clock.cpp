/*
 * Advances engine time and real time once per clock_update, either by a fixed step or from the
 * millisecond timer, and turns elapsed real time into beat ticks. Seeking and re-basing move
 * engine time through the offset and base tick; real time is untouched, so the beat runs on across
 * a seek. Taps and restarts set the beat's origin to the current real time. The state is plain
 * globals, apart from the atomic timer pointer.
 */
#include "core/clock.h"

#include <atomic>
#include <cstdint>

#include "platform/plat_file.h"

void (*clock_frame_hook)(int32_t frame_delta) = nullptr;

int32_t eng_time_ms = 0;
double eng_time_d = 0;
int32_t clock_real_ms = 0;
double clock_real_d = 0;
int32_t eng_frame_delta = 0;
int32_t clock_last_frame_ms = 0;
int32_t clock_offset_ms = 0;
uint32_t clock_base_tick = ~0u;
uint32_t clock_start_tick = ~0u;

uint8_t eng_fps25 = 0;
uint8_t eng_video_export = 0;
int32_t eng_fps_video = 25;
float eng_fps_now = 0;

int32_t clock_bpm = 90;
int32_t clock_beat_tick = 0;
int32_t clock_tick_count = 0;
double clock_last_tick_d = 0;
double clock_tick_ms = 0;
uint8_t clock_bpm_hold = 0;
int32_t clock_tap_last = 0;
int32_t clock_tap_last_gap = 0;
int32_t clock_tap_base = 0;

float sound_spectrum[sound_spectrum_size];

namespace {
std::atomic<clock_timer_fn> timer_fn{nullptr};

// The fixed step's double as milliseconds; one that left the int32 range saturates (the cast
// would be undefined).
int32_t ms_of(double t) {
  // Written as a negated test so that NaN lands here too instead of reaching the cast.
  if (!(t > -2147483648.0)) return INT32_MIN;
  if (t >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(t);
}

// The next tick falls one full tick length after t; the tempo itself is not changed.
void beat_restart_at(double t) {
  clock_tick_count = 0;
  clock_beat_tick = 0;
  clock_last_tick_d = t;
}
}  // namespace

// The release store pairs with the acquire load in clock_timer, so data the installer prepared
// beforehand is visible to the thread that calls fn.
void clock_set_timer(clock_timer_fn fn) { timer_fn.store(fn, std::memory_order_release); }

uint32_t clock_timer() {
  clock_timer_fn fn = timer_fn.load(std::memory_order_acquire);
  return fn ? fn() : plat_ms_now();
}

// Leaves the stepping mode, the frame rate, the hook, the installed timer and the seek counter as
// they are.
void clock_reset() {
  eng_time_ms = 0;
  eng_time_d = 0;
  clock_real_ms = 0;
  clock_real_d = 0;
  eng_frame_delta = 0;
  clock_last_frame_ms = 0;
  clock_offset_ms = 0;
  clock_base_tick = ~0u;
  clock_start_tick = ~0u;
  eng_fps_now = 0;
  clock_bpm = 90;
  clock_beat_tick = 0;
  clock_tick_count = 0;
  clock_last_tick_d = 0;
  clock_tick_ms = 0;
  clock_bpm_hold = 0;
  clock_tap_last = 0;
  clock_tap_last_gap = 0;
  clock_tap_base = 0;
}

void clock_update() {
  if (eng_video_export || eng_fps25) {
    int32_t fps = eng_fps_video < 1 ? 1 : eng_fps_video;
    double step = 1000.0 / fps;
    // The fraction is kept in the double, so rounding does not build up: at 30 fps the millisecond
    // values go 33, 66, 100.
    eng_time_d += step;
    clock_real_d += step;
    eng_time_ms = ms_of(eng_time_d);
    clock_real_ms = ms_of(clock_real_d);
  } else {
    // Taking the base here keeps the wait between a re-base and the next update out of engine
    // time.
    if (clock_base_tick == ~0u) clock_base_tick = clock_timer();
    // Unsigned arithmetic survives a timer wrap: base 0xFFFFFFF0 and timer 0x10 give 32 ms
    // elapsed.
    eng_time_ms = static_cast<int32_t>(clock_offset_ms + clock_timer() - clock_base_tick);
    clock_real_ms = static_cast<int32_t>(clock_timer() - clock_start_tick);
    eng_time_d = eng_time_ms;
    clock_real_d = clock_real_ms;
  }
  eng_frame_delta = eng_time_ms - clock_last_frame_ms;
  if (clock_frame_hook) clock_frame_hook(eng_frame_delta);
  // A BPM below 1 would make the tick endless: the beat then stands still.
  if (!clock_bpm_hold && clock_bpm >= 1) {
    // Whole-number division: 90 BPM gives 60000 / 2160 = 27 ms. Above 2500 BPM it gives 0, which
    // the floor of 1 corrects so the loop below can end.
    clock_tick_ms = static_cast<double>(60000 / (clock_bpm * 24));
    if (clock_tick_ms < 1) clock_tick_ms = 1;
    // Catches up after a long frame and carries the rest over: with 27 ms ticks from 0, real time
    // 60 yields two ticks and leaves 6 ms.
    while (clock_real_d > clock_last_tick_d + clock_tick_ms) {
      clock_last_tick_d += clock_tick_ms;
      clock_beat_tick = (clock_beat_tick + 1) % 24;
      ++clock_tick_count;
    }
  }
}

uint32_t clock_seek_count = 0;
int32_t clock_seek_target = 0;

void clock_seek(int32_t ms) {
  ms = ms < 0 ? 0 : ms > clock_time_max ? clock_time_max : ms;
  ++clock_seek_count;
  clock_seek_target = ms;
  // Shifts the previous frame time by the same jump, so the frame step does not contain it: 980 at
  // time 1000, seeking to 5000, becomes 4980. The sum is 64-bit because it can leave the int32
  // range.
  const int64_t last = int64_t{clock_last_frame_ms} + ms - eng_time_ms;
  clock_last_frame_ms =
      last < INT32_MIN ? INT32_MIN : last > INT32_MAX ? INT32_MAX : static_cast<int32_t>(last);
  clock_offset_ms = ms;
  eng_time_ms = ms;
  eng_time_d = ms;
  clock_base_tick = clock_timer();
}

void clock_time_rebase() {
  int32_t fps = eng_fps_video < 1 ? 1 : eng_fps_video;
  if (!eng_fps25) {
    // Places the previous frame one frame back, so the next step is about one frame long, 40 ms at
    // 25 fps.
    clock_last_frame_ms = eng_time_ms - 1000 / fps;
    clock_offset_ms = eng_time_ms;
    clock_base_tick = ~0u;
  } else {
    eng_time_d = eng_time_ms;
    eng_fps_now = static_cast<float>(fps);
  }
}

void clock_bpm_key(int32_t vk, uint8_t left_win_down) {
  if (!left_win_down) return;
  if (vk == 'B') clock_bpm_hold_toggle();
  else if (vk == 'T') clock_bpm_tap();
  else if (vk == 'S') clock_phase_restart();
}

void clock_bpm_tap() {
  if (clock_bpm_hold) return;
  int32_t now = clock_real_ms;
  // A tapping run starts from the tempo in force: after more than 10 s, and when no tap is
  // remembered (the run's first 10 s, after a restart or a hold).
  if (clock_tap_last_gap == 0 || static_cast<int64_t>(clock_tap_last_gap) + 10000 < now) {
    clock_tap_last = 0;
    clock_tap_base = clock_bpm;
  }
  if (now != 0 && clock_tap_last != 0 && now > clock_tap_last) {
    // Averages the tapped tempo with the base: a 500 ms gap is 120 BPM, which with base 90 gives
    // 105, and a second such gap gives 112.
    int32_t b = 60000 / (now - clock_tap_last);
    if (b > 999) b = 999;
    if (b < 0) b = 0;
    clock_bpm = (b + clock_tap_base) / 2;
    clock_tap_base = clock_bpm;
    beat_restart_at(now);
  }
  clock_tap_last = now;
  clock_tap_last_gap = now;
}

void clock_bpm_hold_toggle() {
  clock_bpm_hold = clock_bpm_hold ? 0 : 1;
  if (!clock_bpm_hold) {
    beat_restart_at(clock_real_ms);
    // Zero makes the next tap open a new run from the tempo then in force.
    clock_tap_last_gap = 0;
  }
}

void clock_beat_restart() {
  beat_restart_at(clock_real_ms);
  clock_tap_last_gap = 0;
}

// Unlike clock_beat_restart, keeps the tap memory, so a tapping run can go on.
void clock_phase_restart() { beat_restart_at(clock_real_ms); }

float* eng_spectrum() { return sound_spectrum; }

// Scans the lowest 256 of the 1,024 bins; each output pointer may be null.
void eng_spectrum_range(float* out_min, float* out_max, float* out_range) {
  float lo = 999.0f, hi = -999.0f;
  for (int i = 0; i < 256; ++i) {
    float v = sound_spectrum[i];
    if (v < lo) lo = v;
    if (v > hi) hi = v;
  }
  if (out_min) *out_min = lo;
  if (out_max) *out_max = hi;
  if (out_range) *out_range = hi - lo;
}
