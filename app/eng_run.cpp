#include "app/eng_run.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "app/disp.h"
#include "app/eng_loop.h"
#include "app/engine.h"
#include "app/entry.h"
#include "app/ui.h"
#include "control/control.h"
#include "control/rec_line.h"
#include "gfx/imgcache.h"
#include "core/script_define.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "core/globals.h"
#include "core/mem.h"
#include "gui/gui.h"
#include "mixer/mix_frame.h"
#include "mixer/mixer.h"
#include "mixer/overlays/overlay_gen.h"
#include "mixer/transitions/transitions.h"
#include "posteffects/combo/combo.h"
#include "sources/host/source_host.h"
#include "sources/scenes/scene_colours.h"

namespace {
std::mutex run_lock;
std::condition_variable run_cv;
bool driven = false;
bool drop_pool = false;
int quit_step = 0;
bool ready = false;
bool finished = false;
int64_t requested = 0;
int64_t passes = 0;
void (*idle_fn)() = nullptr;
void (*spectrum_fn)(float*, int32_t, int64_t) = nullptr;
int32_t saved_w = 0, saved_h = 0;
bool active = false;
bool light = false;
bool play_pause = false;

// Waits for `pred` under the run lock; with an idle function it is called between short waits.
template <typename Pred>
void wait_for(Pred pred) {
  std::unique_lock<std::mutex> lk(run_lock);
  while (!pred()) {
    if (idle_fn) {
      lk.unlock();
      idle_fn();
      lk.lock();
      run_cv.wait_for(lk, std::chrono::milliseconds(1));
    } else {
      run_cv.wait(lk);
    }
  }
}
}  // namespace

bool eng_run_driven() {
  std::lock_guard<std::mutex> g(run_lock);
  return driven;
}

bool eng_run_light() {
  std::lock_guard<std::mutex> g(run_lock);
  return driven && light;
}

bool eng_run_no_play_pause() {
  std::lock_guard<std::mutex> g(run_lock);
  return driven && !play_pause;
}

bool eng_run_drop_frame_pool() {
  std::lock_guard<std::mutex> g(run_lock);
  return driven && drop_pool;
}

void eng_run_startup_step(int n) {
  std::lock_guard<std::mutex> g(run_lock);
  if (driven && quit_step == n) eng_state.store(2);
}

void eng_run_ready() {
  {
    std::lock_guard<std::mutex> g(run_lock);
    ready = true;
  }
  run_cv.notify_all();
}

std::atomic<void (*)(eng_run_seam_at)> eng_run_seam{nullptr};

void eng_run_seam_pass(eng_run_seam_at at) {
  if (void (*seam)(eng_run_seam_at) = eng_run_seam.load()) seam(at);
}

bool eng_run_wait_pass() {
  std::unique_lock<std::mutex> lk(run_lock);
  while (passes >= requested && eng_state.load() != 2) {
    eng_run_seam_pass(eng_run_seam_at::pass_tested);
    run_cv.wait(lk);
  }
  return eng_state.load() != 2;
}

void eng_run_spectrum_fill() {
  void (*fn)(float*, int32_t, int64_t) = nullptr;
  int64_t frame = 0;
  {
    std::lock_guard<std::mutex> g(run_lock);
    if (!driven) return;
    fn = spectrum_fn;
    frame = passes;
  }
  if (fn) fn(sound_spectrum, sound_spectrum_size, frame);
}

void eng_run_pass_done() {
  {
    std::lock_guard<std::mutex> g(run_lock);
    ++passes;
  }
  run_cv.notify_all();
}

void eng_run_finished() {
  {
    std::lock_guard<std::mutex> g(run_lock);
    finished = true;
  }
  run_cv.notify_all();
}

int eng_run_start(const eng_run_options& opt) {
  eng_shutdown();
  saved_w = screen_width;
  saved_h = screen_height;
  app_windowed = 0;
  app_output_secondary = 1;
  app_parse_tokens(opt.tokens);
  cfg_reset();
  cfg_builtin_without_sources = opt.light ? 1 : 0;
  cfg_fill("sormandelix.ini");
  cfg_builtin_without_sources = 0;
  // The show is its replay script, its timeline cues and their music: a driven run that does
  // not ask for it meets none of them.
  static const char* const show_lines[][2] = {{"replay", "timeline_marvolen.ctl"},
                                              {"timeline", "timeline-marvolen.ctd"},
                                              {"timeline_music", "marvolen.mp3"}};
  for (const auto& l : show_lines)
    if (!opt.builtin_show && cfg_value_equals(l[0], l[1])) cfg_remove(l[0]);
  app_set_output_size();
  gui_windowed_on = cfg_has("gui_windowed") ? 1 : 0;
  eng_state.store(0);
  // Each driven run starts its clocks from zero, as a fresh process does.
  clock_reset();
  eng_video_export = 0;
  eng_fps_sum = 0;
  eng_frame_count = 0;
  eng_video_frames = 0;
  eng_ui_attached = opt.displays ? 1 : 0;
  if (opt.displays) app_video_init();
  {
    std::lock_guard<std::mutex> g(run_lock);
    driven = true;
    drop_pool = opt.drop_frame_pool != 0;
    quit_step = opt.quit_after_step;
    ready = finished = false;
    requested = passes = 0;
    idle_fn = opt.idle;
    spectrum_fn = opt.spectrum;
    light = opt.light != 0;
    play_pause = opt.play_pause != 0;
    active = true;
  }
  eng_thread_start();
  wait_for([] { return ready || finished; });
  return eng_state.load() != 2 ? 1 : 0;
}

int eng_run_frames(int n) {
  int64_t start, target;
  {
    std::lock_guard<std::mutex> g(run_lock);
    if (!active) return 0;
    start = passes;
    requested = passes + (n > 0 ? n : 0);
    target = requested;
  }
  run_cv.notify_all();
  wait_for([&] { return passes >= target || finished; });
  std::lock_guard<std::mutex> g(run_lock);
  return static_cast<int>(passes - start);
}

void eng_shutdown() {
  {
    std::lock_guard<std::mutex> g(run_lock);
    if (!active) return;
    // Under the lock: the engine thread tests the state before it sleeps for the next pass,
    // and a quit stored between that test and its sleep would be a wake-up it never sees.
    eng_state.store(2);
  }
  eng_run_seam_pass(eng_run_seam_at::quit_asked);
  run_cv.notify_all();
  wait_for([] { return finished; });
  eng_thread_join();
  // A driven run leaves nothing behind for the next one.
  faders_release();
  frame_free_all();
  src_rows_release();
  // The sources released their list pictures at shutdown: the cache must not name them.
  imgcache_clear();
  combo_release();
  rec_clear();
  rec_recording_on = 1;
  // Show effects a replayed script started would run on into the next run.
  overlay_gen_reset();
  mix_transition_state = 0;
  mix_logo_screen = 0;
  trig_free_all();
  script_vars_clear();
  // The colours and dot groups every row shares start afresh in the next run.
  colours_reset();
  script_define_clear();
  insert_base_time = -1;
  screen_width = saved_w;
  screen_height = saved_h;
  eng_settings_defaults();
  cfg_reset();
  gui_view_mode = 0;
  gui_windowed_on = 0;
  // The run's windows are gone: no later pointer may be taken for one of them.
  disp_gui_windowed_close();
  gui_display_width = gui_display_height = 0;
  mix_monoscope = 0;
  clock_reset();
  eng_fps25 = 0;
  eng_video_export = 0;
  clock_frame_hook = nullptr;
  eng_displays_recreate_hook = nullptr;
  eng_ui_attached = 1;
  eng_state.store(0);
  std::lock_guard<std::mutex> g(run_lock);
  driven = false;
  quit_step = 0;
  light = false;
  play_pause = false;
  active = false;
  idle_fn = nullptr;
  spectrum_fn = nullptr;
}
