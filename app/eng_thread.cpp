// The engine thread: start-up in its fixed order, the frame loop, the ordered shutdown.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "app/disp.h"
#include "app/eng_loop.h"
#include "app/eng_render.h"
#include "app/eng_run.h"
#include "app/engine.h"
#include "app/entry.h"
#include "app/gui_run.h"
#include "app/input.h"
#include "app/splash.h"
#include "app/ui.h"
#include "console/console_hooks.h"
#include "control/control.h"
#include "control/midi_in.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/sound.h"
#include "gfx/imgcache.h"
#include "glout/gl_thread.h"
#include "glout/glout.h"
#include "control/timeline.h"
#include "mixer/mixer.h"
#include "mixer/xfade/fader_maps.h"
#include "platform/plat_midi.h"
#include "platform/plat_process.h"
#include "platform/plat_streams.h"
#include "platform/plat_video.h"
#include "scene/scene.h"
#include "sources/host/source_host.h"
#include "sources/table/source_table.h"


namespace {
std::thread engine_thread;
std::mutex engine_thread_lock;

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool quitting() { return eng_state.load(std::memory_order_acquire) == 2; }

// Between start-up steps: true when a quit was asked for (a signal, the close box), so the
// ordered shutdown runs from there instead of after the whole start-up.
bool quit_after(int step) {
  eng_run_startup_step(step);
  if (!quitting()) return false;
  log_msg("> core < quit during start-up");
  return true;
}

// The inner loop's own frames and wall time, for the shutdown's average.
int64_t loop_frames = 0;
std::chrono::steady_clock::time_point loop_start;
bool loop_counted = false;

// Everything the loop draws into must exist.
bool frame_pool_ready() {
  if (!frame_pool.frame_main || !frame_pool.frame_output || !frame_target) return false;
  for (uint32_t* b : mix_input_buffers)
    if (!b) return false;
  return true;
}

void engine_startup() {
  // The table of sources and tools (once per process).
  src_table_install();
  // 2.
  log_banner();
  // 3. The GL context lives on a thread of its own, which runs the pass's and the demo part's
  // GL work while this thread goes on; the key goes either way, so the output pass stays off.
  gl_thread_start();
  if (cfg_has("glgpu") && !glshaders(screen_width, screen_height))
    log_msg("> glshaders < error - disabled");
  // The key can be there twice (a saved setup and the built-in lines): all of it goes.
  while (cfg_has("glgpu")) cfg_remove("glgpu");
  if (quit_after(3)) return;
  // 4. Splash (the UI thread owns its window).
  const bool splash = eng_ui_attached && !cfg_has("noloader") && app_splash_start();
  // 5. Engine initialisation and sound.
  if (!app_error_flag) {
    eng_init();
    if (eng_render_mode == eng_render_auto) {
      // The processors this process may run on (taskset, a container's CPU limit), not the
      // machine's: more workers than those only take turns.
      const int n = plat_cpu_count();
      eng_render_mode = n >= 4 ? 4 : n >= 2 ? 2 : 0;
    }
    if (eng_render_mode == 2 || eng_render_mode == 4)
      log_msg("> core < using %d render threats", eng_render_mode);
    if (!app_error_flag && !cfg_has("nosound")) {
      log_msg("> sound < init");
      snd_init();
      if (cfg_has("music") && snd_open(0, cfg_get("music")) != 0)
        log_msg("> sound < error replay sound file: %s", cfg_get("music"));
    }
  }
  if (quit_after(5)) {
    if (splash) app_splash_stop();
    return;
  }
  // 6.-7. (Key input reaches the engine through the UI thread's queues.)
  // MIDI inputs (opened by the start-up before the mapper): what they queued so far goes.
  app_midi_reset(plat_midi_clock_ms());
  src_load_all();
  if (quit_after(6)) {
    if (splash) app_splash_stop();
    return;
  }
  imgcache_init_noise();
  pe_chain_init();
  if (quit_after(7)) {
    if (splash) app_splash_stop();
    return;
  }
  // 8. Windowed GUI.
  if (gui_windowed_on && eng_ui_attached) {
    if (!disp_gui_windowed_open()) gui_windowed_on = 0;
  }
  // 11.
  if (splash) app_splash_stop();
  // 12. Displays.
  if (eng_ui_attached && disp_setup()) disp_ready.store(1, std::memory_order_release);
  if (quit_after(12)) return;
  // 13.
  scene_create_part(0, 0);
  if (quit_after(13)) return;
  // 14.
  log_msg(". memory usage: %d MB", static_cast<int>(mem_total.load() >> 20));
  log_msg("> SORMANDELIX < inner loop start");
  eng_ready.store(1, std::memory_order_release);
  // 15.
  eng_render_start();
  // 16. The timeline starts at once with "timeline_play", and in every case after a 2-second
  // pause (which a quit cuts short); the second start of a playing timeline takes it back to
  // its start and posts its cues anew. A light test start, and a driven one with "timeline_play", has no pause and
  // starts it once, at once.
  const bool play = cfg_has("timeline_play");
  if (play || eng_run_light()) gui_timeline_start();
  if (!eng_run_light() && !(play && eng_run_no_play_pause())) {
    // Two seconds on the engine's clock, in naps a quit cuts short: counted naps would stretch
    // the pause on a busy machine.
    const uint32_t paused_at = clock_timer();
    while (!quitting() && clock_timer() - paused_at < 2000) sleep_ms(10);
    if (!quitting()) gui_timeline_start();
  }
  if (quitting()) return;
  // The operator GUI, once, when a window shows it: text screen and every window.
  app_gui_bringup();
  // 17.
  eng_all_rows.store(1, std::memory_order_release);
  eng_loop_active.fetch_add(1, std::memory_order_acq_rel);
  loop_counted = true;
  if (eng_ui_attached) app_win_events_clear();
  if (cfg_has("music") && !cfg_has("nosound")) snd_play(0);
}

void engine_shutdown() {
  // A file being exported is finalised before anything else goes.
  eng_video_finish();
  osc_close();
  // The timeline opens its music slot even with "nosound", so the slots are always released.
  snd_release_all();
  rec_shutdown();
  if (midi_in_open.load()) app_midi_in_close_all();
  lp_leds_off();
  lp_out_close();
  lp_grid_free();
  // Frames over the inner loop's wall time: start-up frames would count as 1,000 fps each.
  double secs = loop_frames
                    ? std::chrono::duration<double>(std::chrono::steady_clock::now() - loop_start).count()
                    : 0.0;
  double avg = secs > 0.0 ? static_cast<double>(loop_frames) / secs : 0.0;
  log_msg("> core < average fps: %f", avg);
  // Output nobody read (a full or closed standard output or error) was dropped, not waited on.
  const int64_t lost_out = plat_streams_dropped(1), lost_err = plat_streams_dropped(2);
  if (lost_out || lost_err)
    log_msg("> core < %lld bytes of standard output and %lld of standard error dropped (not read)",
            static_cast<long long>(lost_out), static_cast<long long>(lost_err));
  // The demo part's GL objects go while their context is still there.
  scene_release_part();
  // The context is made for the demo part even while the pass is off, so it always goes.
  if (glout_on || glout_ready()) glout_shutdown();
  gl_thread_stop();
  sleep_ms(1);
  if (eng_ui_attached) disp_list_release();
  app_gui_shutdown();
  // Every worker is ended and joined, in render mode 2 as well.
  eng_render_stop();
  src_unload_all();
  console_hooks_clear();
  control_hooks_clear();
  eng_ready.store(0, std::memory_order_release);
  if (loop_counted) eng_loop_active.fetch_sub(1, std::memory_order_acq_rel);
  loop_counted = false;
}
}  // namespace

int eng_thread_main(void*) {
  eng_fp_setup();
  if (!eng_run_driven()) {
    while (!app_ui_pumping.load(std::memory_order_acquire)) sleep_ms(1);
  }
  engine_startup();
  // The run start primes the pass's buffers with a cleared frame.
  if (glout_on && frame_pool.frame_output) {
    std::vector<uint32_t> blank(static_cast<size_t>(screen_width) * static_cast<size_t>(screen_height), 0);
    glout_process_frame(blank.data());
  }
  if (!quitting() && (eng_run_drop_frame_pool() || !frame_pool_ready())) {
    if (eng_run_drop_frame_pool()) frame_free_all();
    log_msg("!! no frame pool - shutting down !!");
    eng_state.store(2, std::memory_order_release);
  }
  eng_limiter_reset();
  eng_long_frame_reset();
  eng_run_ready();
  loop_frames = 0;
  loop_start = std::chrono::steady_clock::now();
  while (!quitting()) {
    eng_run_seam_pass(eng_run_seam_at::loop_tested);
    if (eng_run_driven() && !eng_run_wait_pass()) break;
    eng_frame_pass();
    ++loop_frames;
    eng_run_pass_done();
  }
  engine_shutdown();
  plat_thread_exit();  // the platform's per-thread state of this thread goes with it
  eng_thread_finished.store(1, std::memory_order_release);
  eng_run_finished();
  return 0;
}

void eng_thread_start() {
  std::lock_guard<std::mutex> g(engine_thread_lock);
  if (engine_thread.joinable()) return;
  eng_thread_finished.store(0, std::memory_order_release);
  engine_thread = std::thread([] { eng_thread_main(nullptr); });
}

void eng_thread_join() {
  std::lock_guard<std::mutex> g(engine_thread_lock);
  if (engine_thread.joinable()) engine_thread.join();
}
