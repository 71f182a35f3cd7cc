// The frame loop: one pass per output frame (input, clock, rows, frame update, output, video
// export, limiter), and the limiter's arithmetic.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "app/disp.h"
#include "app/eng_loop.h"
#include "app/eng_render.h"
#include "app/eng_run.h"
#include "app/engine.h"
#include "app/gui_run.h"
#include "app/input.h"
#include "app/osd.h"
#include "control/control.h"
#include "control/evt_apply.h"
#include "control/state_write.h"
#include "control/timeline.h"
#include "control/osc.h"
#include "control/requests.h"
#include "console/gui_main.h"
#include "core/midi_controls.h"
#include "control/launcher.h"
#include "core/avi_writer.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/sound.h"
#include "core/str.h"
#include "core/time_text.h"
#include "glout/glout.h"
#include "gfx/tga_writer.h"
#include "gui/gui.h"
#include "control/mix_control.h"
#include "mixer/mixer.h"
#include "platform/plat_file.h"
#include "sources/host/source_host.h"
#include "sources/media/vec_file.h"
#include "tools/clipboard.h"

uint8_t eng_ui_attached = 1;
int64_t (*eng_export_free_bytes)(const char* folder) = plat_free_bytes;

namespace {
uint32_t limiter_last = 0;
uint8_t limiter_started = 0;

// Video export state: the open file, its number within the run and its frame count.
int32_t avi_file_index = 0;
int32_t avi_file_frames = 0;
char avi_run_stamp[16] = "";

// A full disk would cut the file and every other write of the show: stop while room is left.
// Asked when a file opens and every few frames after (a network folder answers slowly).
bool room_left(bool now) {
  if (!now && avi_file_frames % 8 != 0) return true;
  const int64_t free = eng_export_free_bytes ? eng_export_free_bytes(rec_avi_dir) : -1;
  if (free < 0 || free >= eng_export_min_free) return true;
  log_msg("!! saveavi: less than 1 GB free in %s - export stopped !!", rec_avi_dir);
  return false;
}

int avi_open_next() {
  if (!avi_run_stamp[0]) str_timestamp(avi_run_stamp, sizeof avi_run_stamp);
  plat_mkdir_p(rec_avi_dir);
  if (!room_left(true)) return 0;
  char path[400];
  std::snprintf(path, sizeof path, "%svexa-%s-%03d.avi", rec_avi_dir, avi_run_stamp, avi_file_index);
  ++avi_file_index;
  avi_file_frames = 0;
  // One file only: let it grow to the 32-bit RIFF limit (modern readers take the sizes as
  // unsigned) rather than stopping at 2 GiB.
  avi_default.riff_limit = cfg_has("saveavi_nosplit") ? 0xFFFFFFFFll - 8 : avi_riff_limit_default;
  // The file is written while the next frames render.
  avi_default.background = 1;
  if (!avi_save_open(path, screen_width, screen_height, eng_fps_video)) {
    log_msg("!! saveavi: can't write %s - export stopped !!", path);
    return 0;
  }
  log_msg("> saveavi < writing %s", path);
  return 1;
}

void avi_close_current() {
  if (avi_default.fd < 0) return;
  std::string path = avi_default.path;
  int32_t frames = avi_default.frames;
  avi_save_close();
  // A file without a frame is no video: it would only be an empty entry in the folder.
  if (frames == 0 && plat_unlink(path.c_str()) == 0) {
    log_msg("> saveavi < %s held no frame - removed", path.c_str());
    return;
  }
  log_msg("> saveavi < saved %s (%d frames)", path.c_str(), frames);
}

// Frames per file before the next file starts (0: only the size limit splits).
int32_t avi_split_frames() {
  if (cfg_has("saveavi_nosplit") || !cfg_has("saveavi_split_seconds")) return 0;
  return cfg_get_int_clamped("saveavi_split_seconds", 1, 999) * eng_fps_video;
}

// Export ends: the clock goes back to its own mode from the current time, without a jump.
void export_stop() {
  eng_video_export = 0;
  clock_time_rebase();
}

// A file name unique within the run: a counter joins stamps that fall in one second.
void snap_name(char* out, size_t size) {
  static char last[16] = "";
  static int32_t same = 0;
  char stamp[16];
  str_timestamp(stamp, sizeof stamp);
  if (std::strcmp(stamp, last) == 0) {
    ++same;
    std::snprintf(out, size, "%s/vexa-%s-%d.tga", rec_snap_dir, stamp, same);
  } else {
    same = 0;
    std::snprintf(out, size, "%s/vexa-%s.tga", rec_snap_dir, stamp);
  }
  str_copy(last, stamp);
}

// The requests of the frame, served over the finished frame; both are cleared.
void serve_snapshots() {
  if (snap_screen_request && frame_pool.frame_output) {
    plat_mkdir_p(rec_snap_dir);
    char path[400];
    snap_name(path, sizeof path);
    if (tga_save(path, reinterpret_cast<const uint8_t*>(frame_pool.frame_output), screen_width,
                 screen_height, 2, false) == 0)
      log_msg("> snap < %s", path);
  }
  if (snap_state_request && frame_pool.frame_output) state_snap_serve(frame_pool.frame_output);
  snap_screen_request = 0;
  snap_state_request = 0;
}
}  // namespace

void eng_video_frame() {
  if (eng_video_export == 0) return;
  if (eng_video_export == 2) {
    avi_close_current();
    export_stop();
    return;
  }
  if (!frame_pool.frame_output) return;
  int32_t split = avi_split_frames();
  if (avi_default.fd >= 0 && split > 0 && avi_file_frames >= split) avi_close_current();
  if (avi_default.fd < 0) {
    if (!avi_open_next()) {
      export_stop();
      return;
    }
  } else if (!room_left(false)) {
    avi_close_current();
    export_stop();
    return;
  }
  int r = avi_save_frame(frame_pool.frame_output, screen_width * 4);
  if (r == avi_frame_full) {
    // The file is full: it is finalised and the frame starts the next one, unless the
    // configuration asks for one file only.
    avi_close_current();
    if (cfg_has("saveavi_nosplit") || !avi_open_next()) {
      export_stop();
      return;
    }
    r = avi_save_frame(frame_pool.frame_output, screen_width * 4);
  }
  if (r != avi_frame_written) {
    avi_close_current();
    export_stop();
    return;
  }
  ++avi_file_frames;
  ++eng_video_frames;
}

void eng_video_finish() {
  avi_close_current();
  avi_file_index = 0;
  avi_file_frames = 0;
  avi_run_stamp[0] = 0;
}

uint32_t eng_limiter_period(int32_t fps_max) {
  if (fps_max < 1) fps_max = 1;
  return static_cast<uint32_t>(1000 / fps_max);
}

int eng_limiter_due(uint32_t now, uint32_t last, uint32_t period) {
  return static_cast<uint32_t>(now - last) >= period ? 1 : 0;
}

uint32_t eng_limiter_sleep_ms(uint32_t now, uint32_t last, uint32_t period) {
  uint32_t elapsed = now - last;
  if (elapsed >= period) return 0;
  uint32_t left = period - elapsed;
  return left > 1 ? left - 1 : 0;
}

void eng_limiter_reset() {
  limiter_last = 0;
  limiter_started = 0;
}

void eng_limiter() {
  if (eng_fps25 || eng_fps_nolimit) return;
  uint32_t period = eng_limiter_period(eng_fps_max);
  uint32_t now = clock_timer();
  if (limiter_started && !eng_limiter_due(now, limiter_last, period)) {
    uint32_t nap = eng_limiter_sleep_ms(now, limiter_last, period);
    if (nap) std::this_thread::sleep_for(std::chrono::milliseconds(nap));
    do {
      now = clock_timer();
    } while (!eng_limiter_due(now, limiter_last, period));
  }
  limiter_last = now;
  limiter_started = 1;
}

namespace {
uint32_t long_frame_logged_at = 0;
uint8_t long_frame_logged = 0;
int32_t long_frames_folded = 0;
bool long_frame_first_pass = true;
}  // namespace

void eng_long_frame_reset() {
  long_frame_logged_at = 0;
  long_frame_logged = 0;
  long_frames_folded = 0;
  long_frame_first_pass = true;
}

void eng_long_frame_note(uint32_t began_ms, uint32_t ended_ms, int32_t show_ms) {
  const uint32_t took = ended_ms - began_ms;
  if (took < eng_long_frame_ms) return;
  if (long_frame_logged && ended_ms - long_frame_logged_at < eng_long_frame_quiet_ms) {
    ++long_frames_folded;
    return;
  }
  char at[16];
  rec_format_time(at, show_ms);
  if (long_frames_folded > 0)
    log_msg("! a frame took %u ms (show time %s); %d more of %u ms or more since the last such line",
            took, at, long_frames_folded, eng_long_frame_ms);
  else
    log_msg("! a frame took %u ms (show time %s)", took, at);
  long_frame_logged = 1;
  long_frame_logged_at = ended_ms;
  long_frames_folded = 0;
}

eng_print_chord eng_print_chord_for(uint8_t ctrl, uint8_t left_ctrl, uint8_t right_ctrl,
                                    uint8_t alt, uint8_t left_alt, uint8_t shift,
                                    uint8_t exporting) {
  // With Shift held the plain chord is not taken: the request waits for a later pass.
  if (!ctrl && !alt) return shift ? eng_chord_none : eng_chord_screen_snap;
  if (left_ctrl && left_alt) return eng_chord_state_snap;
  if (left_ctrl && !left_alt && !exporting) return eng_chord_start_export;
  if (right_ctrl && !exporting) return eng_chord_toggle_fps25;
  return eng_chord_none;
}

void eng_frame_update() {
  // 1. Frame rate.
  int32_t p = clock_last_frame_ms;
  int32_t c = eng_time_ms;
  clock_last_frame_ms = c;
  if (c == p) p = p - 1;
  eng_fps_now = 1000.0f / static_cast<float>(c - p);
  // 2. Control.
  midi_frame_input();
  evt_record_mixer_changes();
  // OSC lines arrive at this frame's time and play below; the joystick fires its triggers
  // before the time triggers.
  osc_poll();
  joy_poll();
  trig_fire(0, trig_test);
  lp_run_pending();
  rec_play_due(eng_time_ms, evt_special, evt_apply_entry);
  // A run of days holds no more than what waits to play.
  rec_free_played(eng_time_ms);
  // 3. Mixer.
  mix_frame(eng_frame_delta);
  // The information overlay over the finished frame, before output and export.
  if (!osd_step_disabled) osd_draw(frame_pool.frame_output);
  // 4. Closes asked for while the rows rendered, then the pending row operation.
  src_render_pass_end();
  // Output shaders the rows' sources asked for, in row order whatever thread rendered them.
  glout_shader_requests_apply();
  // The vector-video frames the rows recorded, likewise.
  aviplay_vec_pass_end();
  eng_row_op_t& op = eng_row_ops[eng_row_op_slot & 1];
  if (op.op == 1) src_row_copy(op.from_row, op.to_row, op.with_post_effects);
  else if (op.op == 2) src_row_swap(op.from_row, op.to_row, op.with_post_effects);
  else if (op.op == 3) src_rows_rotate(op.count, op.with_post_effects);
  op.op = 0;
  // 5. Clipboard paste.
  if (tool_paste_request) {
    tool_clipboard_paste();
    tool_paste_request = 0;
  }
  // 6. Print Screen chords.
  if (app_print_request.load(std::memory_order_acquire)) {
    uint8_t ctrl = 0, lctrl = 0, rctrl = 0, alt = 0, lalt = 0, shift = 0;
    app_input_modifiers(&ctrl, &lctrl, &rctrl, &alt, &lalt, &shift);
    switch (eng_print_chord_for(ctrl, lctrl, rctrl, alt, lalt, shift, eng_video_export)) {
      case eng_chord_screen_snap:
        app_print_request.store(0, std::memory_order_release);
        snap_screen_request = 1;
        if (disp_has_gui) gui_snap_screen_start();
        break;
      case eng_chord_state_snap:
        app_print_request.store(0, std::memory_order_release);
        snap_state_request = 1;
        if (disp_has_gui) gui_snap_state_start();
        break;
      case eng_chord_start_export:
        app_print_request.store(0, std::memory_order_release);
        eng_video_export = 1;
        eng_video_frames = 0;
        break;
      case eng_chord_toggle_fps25:
        app_print_request.store(0, std::memory_order_release);
        eng_fps25 = eng_fps25 ? 0 : 1;
        clock_time_rebase();
        break;
      case eng_chord_none:
        break;
    }
  }
  // 7.
  mix_input_reset();
  // 8. Replay range loop.
  // The seek moves the fixed step's time too, so the loop jumps back in every clock mode. The
  // frame's walk left what lies at or after the end for the clock, which never reaches it.
  if (rec_range_loop.on && eng_time_ms >= rec_range_loop.end) {
    rec_seek_back(rec_range_loop.start, eng_time_ms, rec_range_loop.end);
    clock_seek(rec_range_loop.start);
  }
  // The timeline's own loop (at its end the cues are posted again from the loop start), and
  // the cues from where any other seek of this frame left the clock.
  gui_timeline_loop_check();
  // A replay that ended or jumped lets go of the mouse buttons its lines hold.
  evt_line_buttons_check();
  // 9. Screenshot and state requests of this frame.
  serve_snapshots();
}

void eng_row_step() {
  std::memset(mix_state.mix_row_rendered, 0, sizeof mix_state.mix_row_rendered);
  for (int r = 0; r < 4; ++r) mix_channel_swap(r);
  for (int k = 0; k < 4; ++k) {
    int n = 0;
    for (int r = 0; r < 4; ++r) n += mix_state.mix_input_requests[r][k] ? 1 : 0;
    mix_state.mix_input_wanted[k] = static_cast<uint8_t>(n);
  }
  if (eng_render_mode == 2 || eng_render_mode == 4) eng_render_rows();
}

void eng_frame_pass() {
  const uint32_t began = plat_ms_now();
  // 1.-4. Input.
  if (eng_ui_attached) {
    app_win_events_replay();
    app_key_drain();
    if (!app_deactivated) app_mouse_frame();
  }
  // 5.-6.
  clock_update();
  snd_spectrum_update();
  eng_run_spectrum_fill();
  // 7. Rows (render modes 2 and 4); in mode 0 the mixer frame renders them.
  eng_row_step();
  // 8. The GL pass on a source row's buffer, once the row step has drawn it (render modes 2
  // and 4); in mode 0 the mixer frame runs it after the row's render.
  if (glout_on && eng_render_mode != 0 && glout_state.mix_point >= 5 && glout_state.mix_point <= 7)
    glout_pass(glout_state.mix_point, eng_time_ms, mix_row_buffer(glout_state.mix_point - 4), 0);
  // 9.-11.
  mix_swap_xfade_values();
  eng_frame_update();
  eng_fps_sum += eng_fps_now;
  eng_frame_count += 1;
  // The GUI composes into its own surface; the output step shows it.
  app_gui_pass();
  // 12. Output, then the exported frame.
  if (eng_ui_attached) disp_present_outputs();
  eng_video_frame();
  // The wall clock, not the engine's timer (which tests set): a stall is real time. The limiter's
  // wait is not a stall.
  if (!long_frame_first_pass && !eng_video_export)
    eng_long_frame_note(began, plat_ms_now(), eng_time_ms);
  long_frame_first_pass = false;
  // 13.
  eng_limiter();
}
