/*
 * Starts and ends a run's recording side and routes key events. Startup seeds the random numbers,
 * allocates the frames, loads a replay, opens a take, and settles folders, export settings and the
 * clock, in an order where later steps build on earlier ones. Keys in app_input are remapped
 * first, then go either to the mixer's commands or to the row that has the focus. Keys for the
 * focus rows and mixer changes are written to the record with the engine time.
 */
#include "control/control.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/midi_controls.h"
#include "control/launcher.h"
#include "control/mix_control.h"
#include "control/rec_take.h"
#include "control/midi_in.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "core/input.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/rng.h"
#include "core/str.h"
#include "mixer/mix_frame.h"
#include "mixer/mixer.h"
#include "sources/host/source_host.h"

rec_range_loop_t rec_range_loop{};
uint8_t rec_recording_off = 0;
char rec_snap_dir[256] = "snap";
char rec_state_dir[256] = "state";
// Kept with a slash at its end, unlike the two folders above; rec_startup adds one to a configured
// name.
char rec_avi_dir[256] = "avi/";
export_settings_t export_settings{};

namespace {
// Taking the array by reference fixes its size at 256, so str_copy gets the real array and not a
// bare pointer. Backslashes become slashes after the copy, for the fallback as well.
void folder_from(char (&out)[256], const char* key, const char* fallback) {
  // An empty value means the default folder (appending "/" to it would name the root).
  if (cfg_has(key) && !cfg_has_value(key))
    log_msg("! %s is empty - using \"%s\" !", key, fallback);
  str_copy(out, cfg_has_value(key) ? cfg_get(key) : fallback);
  for (char* p = out; *p; ++p)
    if (*p == '\\') *p = '/';
}
}  // namespace

void rec_startup() {
  // Exported runs draw the same numbers every time, so they export the same bytes.
  eng_run_seed = cfg_has("saveavi") ? 1u : clock_timer();
  // Seeded before the frames, the replay and the take are set up, so numbers drawn there come from
  // this run's seed too.
  eng_srand(eng_run_seed);
  frame_alloc_all();
  rec_recording_off = cfg_has("norecord") ? 1 : 0;
  if (cfg_has_value("replay")) replay_start(cfg_get("replay"));
  // The take starts with what the replay defined.
  if (!rec_recording_off && cfg_has_value("record")) rec_take_begin(cfg_get("record"));
  folder_from(rec_snap_dir, "snap_dir", "snap");
  folder_from(rec_state_dir, "state_dir", "state");
  folder_from(rec_avi_dir, "avi_dir", "avi");
  size_t n = std::strlen(rec_avi_dir);
  if (n == 0 || rec_avi_dir[n - 1] != '/') {
    // One place is for the slash and one for the closing zero, so names of up to 254 characters
    // get it.
    if (n + 1 < sizeof rec_avi_dir) {
      rec_avi_dir[n] = '/';
      rec_avi_dir[n + 1] = 0;
    }
  }
  export_settings = export_settings_from_config(screen_width, screen_height);
  // "saveavi" starts the run with frame export on (the clock then takes fixed steps).
  eng_video_export = export_settings.export_mode;
  frame_target = frame_pool.frame_main;
  clock_start_tick = clock_timer();
  clock_beat_restart();
}

export_settings_t export_settings_from_config(int32_t width, int32_t height) {
  export_settings_t e{};
  e.export_mode = cfg_has("saveavi") ? 1 : 0;
  e.no_split = cfg_has("saveavi_nosplit") ? 1 : 0;
  e.pal = cfg_has("saveavi_pal") ? 1 : 0;
  e.wide = cfg_has("saveavi_16:9") ? 1 : 0;
  if (cfg_has("saveavi_pal_x")) e.pal_offset += cfg_get_int_clamped("saveavi_pal_x", 0, 79);
  if (cfg_has("saveavi_pal_y")) e.pal_offset += cfg_get_int_clamped("saveavi_pal_y", 0, 95) * 720;
  // The offset counts pixels in rows of 720, and 0 counts as not set: the default is column 40 of
  // row 48, or 34600. Asking for 0, 0 gives this default as well.
  if (e.pal_offset == 0) e.pal_offset = 40 + 48 * 720;
  // Sizes below 1 are raised so that the ranges 0 to w - 1 and 1 to w below are never empty.
  const int32_t w = width < 1 ? 1 : width, h = height < 1 ? 1 : height;
  e.width = w;
  e.height = h;
  if (cfg_has("saveavi_x")) e.x = cfg_get_int_clamped("saveavi_x", 0, w - 1);
  if (cfg_has("saveavi_y")) e.y = cfg_get_int_clamped("saveavi_y", 0, h - 1);
  if (cfg_has("saveavi_wid")) e.width = cfg_get_int_clamped("saveavi_wid", 1, w);
  if (cfg_has("saveavi_hei")) e.height = cfg_get_int_clamped("saveavi_hei", 1, h);
  // The position wins over the size: in a width of 640, x = 600 with a width of 100 leaves 40. As
  // x is at most w - 1, at least one pixel remains.
  if (e.x + e.width > w) e.width = w - e.x;
  if (e.y + e.height > h) e.height = h - e.y;
  if (e.x != 0 || e.y != 0 || e.width != w || e.height != h) e.pixel_offset = e.y * w + e.x;
  // Paths here have no drive letters: the root stands in for one.
  e.drive = '/';
  return e;
}

void replay_start(const char* file) {
  log_fmt("> REPLAY < %s", file);
  rec_load(file);
  // -1 is taken as "no start event": the clock offset then becomes 0, while the engine time keeps
  // the -1.
  const int32_t t = rec_find_time("start");
  eng_time_ms = t;
  eng_time_d = t;
  clock_offset_ms = t != -1 ? t : 0;
  clock_base_tick = ~0u;
  if (cfg_has("restart")) {
    if (cfg_has("restart_time")) {
      clock_offset_ms = cfg_get_int("restart_time");
      rec_insert(clock_offset_ms, "restart", nullptr, 1);
      log_msg(">> RESTART = %d", clock_offset_ms);
    } else {
      log_msg("!! NO_RESTART_TIME !!");
    }
  }
  // The replay begins with the events at its start (or restart) time.
  if (clock_offset_ms > 0) rec_skip_until(clock_offset_ms - 1);
}

void rec_shutdown() {
  // The take goes to a new file (never over an earlier take).
  rec_take_end();
  lp_free_banks();
}

namespace {
// Keys the focus rows take as their own input; the rest are the mixer's commands.
bool key_for_rows(const input_record& in) {
  // Letters count as capitals only. 43 and 45 are plus and minus, which remap_key may have put
  // there just before.
  const uint8_t k = in.key;
  return (k >= 'A' && k <= 'Z') || (k >= '0' && k <= '9') || k == 8 || k == 32 || k == 13 ||
         k == 43 || k == 45 || in.scan == 52;
}

bool focus_on_rows() { return (input_focus >= 0 && input_focus <= 4) || input_focus == 8; }

// "down,lctrl-5": the focus word, the held modifiers and the key.
void key_event_value(const input_record& in, char* out, size_t size) {
  // Indexed by input_focus without a check, so the focus must be 0 to 4. key_to_rows sees to that
  // by leaving out 8, the one other value focus_on_rows lets through.
  static const char* const words[5] = {"down", "up", "right", "master", "downup"};
  const bool mods = in.ctrl || in.alt || in.shift;
  char key[8];
  if (in.key == 13) std::snprintf(key, sizeof key, "enter");
  else if (in.key == 32) std::snprintf(key, sizeof key, "space");
  else std::snprintf(key, sizeof key, "%c", static_cast<char>(in.key));
  // Modifiers are joined without a separator: left control and shift with A in row 0 give
  // "down,lctrlshift-A". Shift has no left or right.
  std::snprintf(out, size, "%s,%s%s%s%s%s%s%s", words[input_focus], in.left_ctrl ? "lctrl" : "",
                in.right_ctrl ? "rctrl" : "", in.left_alt ? "lalt" : "", in.right_alt ? "ralt" : "",
                in.shift ? "shift" : "", mods ? "-" : "", key);
}

void key_to_rows(const char* event) {
  input_record& in = app_input;
  // With focus 8 the key is passed on but not recorded. For the rows the event is recorded before
  // it takes effect.
  if (input_focus != 8) {
    char value[64];
    key_event_value(in, value, sizeof value);
    rec_insert(eng_time_ms, event, value, 1);
  }
  mix_input_to_focus();
}

// Must run before key_for_rows, which tests the key code. It changes app_input itself, so the
// mixer and the tempo keys see the new code too.
void remap_key(input_record& in) {
  if (in.scan == 12) in.key = 45;
  else if (in.scan == 13) in.key = 43;
}
}  // namespace

// Each row answers to two exact names: "up" and "s2" both give 1. Null or an unknown word gives
// -1, which callers must check before using it as an index.
int32_t row_by_word(const char* text) {
  static const char* const words[4][2] = {{"down", "s1"}, {"up", "s2"}, {"right", "s3"}, {"master", "mst"}};
  if (!text) return -1;
  for (int32_t r = 0; r < 4; ++r)
    for (const char* w : words[r])
      if (std::strcmp(text, w) == 0) return r;
  return -1;
}

void evt_key_down() {
  input_record& in = app_input;
  remap_key(in);
  if (!focus_on_rows() || !key_for_rows(in)) {
    mix_key_input();
    clock_bpm_key(in.key, in.win);
    return;
  }
  key_to_rows("key_down");
  // Tempo keys work alongside the focus rows, but with focus 8 the key goes to the focus alone.
  if (input_focus != 8) clock_bpm_key(in.key, in.win);
}

void evt_key_up() {
  input_record& in = app_input;
  remap_key(in);
  // Releases matter to the focus rows only; for the mixer's commands the press is enough.
  if (focus_on_rows() && key_for_rows(in)) key_to_rows("key_up");
}

void evt_record_mixer_changes() {
  // The lambda captures nothing, and each changed line becomes an event of its own.
  mix_params_record_changes([](const char* line) { rec_insert(eng_time_ms, "mixer", line, 1); });
}

