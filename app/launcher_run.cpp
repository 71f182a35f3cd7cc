/*
 * Drives the setup screen on one thread: app_setup_run starts it, repeats passes with a short
 * sleep until eng_state is 2, then relaunches the program or tears down. app_setup_start keeps the
 * shell globals it overrides in saved and app_setup_stop writes them back. A pass takes window
 * events, keys and the mouse in that order, lets the GUI draw into surface, and copies that to the
 * window only when something changed.
 */
#include "app/launcher_run.h"

#include <chrono>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/entry.h"
#include "app/input.h"
#include "app/ui.h"
#include "control/midi_in.h"
#include "console/gui_main.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "core/eng_settings.h"
#include "core/file.h"
#include "core/globals.h"
#include "core/input.h"
#include "core/log.h"
#include "core/str.h"
#include "gui/gui.h"
#include "console/setup/setup.h"
#include "platform/plat_file.h"
#include "platform/plat_process.h"
#include "platform/plat_video.h"

uint8_t app_setup_running = 0;
int32_t app_setup_window = 0;
char app_setup_title[96] = "";

namespace {
int exec_program(const char* path, const char* args, std::string* error) {
  return plat_exec(path, args, nullptr, error);
}
uint32_t clock_ms() { return plat_ms_now(); }

// Holds the full 960 x 640 pixels while the launcher runs, even when the window shows only the top
// 296 rows, so growing the window needs no new buffer.
std::vector<uint32_t> surface;
int32_t client_h = app_setup_main_h;
bool grow_asked = false;

// The shell's state the launcher changes, put back by the teardown.
struct saved_shell {
  // app_setup_start fills these by position, so a field added or moved here must change in that
  // initialiser too.
  int32_t primary, secondary;
  uint8_t has_gui, interactive, dirty_mode, windowed;
  int32_t gw, gh;
};
saved_shell saved{};

// The screen edits what the operator saved; a first start edits the new configuration.
void fill_store(uint8_t* new_config) {
  cfg_reset();
  std::string text;
  // An unreadable file counts as a first start and raises the caller's flag, even if it came in as
  // 0.
  if (!file_read_disk(cfg_file_name[0] ? cfg_file_name : "sormandelix.ini", 0, file_max_text, &text)) {
    *new_config = 1;
    cfg_setup_defaults();
    return;
  }
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    cfg_add_line(line.c_str());
  }
}

// Only leaves a note: a request made while gui_frame draws is met one pass later, not in
// mid-frame.
void grow() { grow_asked = true; }

void present() {
  int32_t w = 0, h = 0;
  uint32_t* back = app_ui_frame_back(app_setup_window, &w, &h);
  // The copy below is one block without a pitch, so the widths must be equal. A lower window gets
  // the top rows: 960 x 296 x 4 = 1136640 bytes before growth.
  if (!back || w != app_setup_screen_w || h > app_setup_screen_h) return;
  std::memcpy(back, surface.data(), size_t(w) * size_t(h) * 4);
  app_ui_frame_flip(app_setup_window);
}
}  // namespace

int (*app_setup_exec)(const char*, const char*, std::string*) = exec_program;
uint32_t (*app_setup_clock_ms)() = clock_ms;

int app_setup_start(uint8_t new_config) {
  // Must come before the assignments below, or the teardown would put back the launcher's own
  // values.
  saved = saved_shell{disp_primary_role, disp_secondary_role, disp_has_gui, eng_interactive,
                      gui_dirty_mode, gui_windowed_on, gui_display_width, gui_display_height};
  fill_store(&new_config);
  app_new_config = new_config;
  disp_primary_role = 1;
  disp_secondary_role = -1;
  eng_interactive = 1;
  disp_has_gui = 1;
  gui_dirty_mode = 1;
  gui_windowed_on = 1;
  eng_state.store(0);
  app_esc_count.store(0);
  app_deactivated = 0;
  app_video_init();
  std::snprintf(app_setup_title, sizeof app_setup_title, "%s", app_title);
  app_setup_window = app_ui_window_open(app_setup_title, -1, app_setup_screen_w, app_setup_main_h, 0,
                                        app_setup_screen_w, app_setup_main_h);
  if (!app_setup_window) return 0;
  app_setup_running = 1;
  app_ui_events_always.store(1);
  client_h = app_setup_main_h;
  grow_asked = false;
  surface.assign(size_t(app_setup_screen_w) * app_setup_screen_h, 0);
  log_msg("> gui windowed <");
  gui_display_width = app_setup_screen_w;
  gui_display_height = app_setup_screen_h;
  gui_setup_page_shown = grow;
  gui_setup_midi_is_open = [] { return midi_in_open.load() ? 1 : 0; };
  eng_time_ms = int32_t(app_setup_clock_ms());
  gui_setup_init(app_new_config);
  gui_full_redraw = 1;
  app_input_record_reset(0, 0);
  // The title, then the file the screen saves to; cut to the caption's room.
  const size_t n = std::strlen(app_setup_title);
  std::snprintf(app_setup_title + n, sizeof app_setup_title - n, " %.94s", cfg_file_name);
  const int32_t id = app_setup_window;
  const std::string caption = app_setup_title;
  app_ui_call([id, caption] { plat_window_set_title(id, caption.c_str()); });
  // Controller messages reach the learn fields and the monitor.
  if (!cfg_has("interactive")) cfg_add_line("interactive");
  app_midi_reset(app_setup_clock_ms());
  app_midi_in_open_all();
  return 1;
}

int app_setup_pass() {
  if (eng_state.load() == 2) return 0;
  eng_time_ms = int32_t(app_setup_clock_ms());
  app_ui_pump_once();
  // Pointer events only: focus and activation would release and re-create displays, and the
  // launcher has none.
  static win_event taken[win_event_max];
  // Comes before the mouse step, which works on the app_raw_mouse state these events fill.
  const int n = app_take_win_events(taken, win_event_max);
  for (int i = 0; i < n; ++i)
    if (taken[i].message != wm_activate && taken[i].message != wm_killfocus && taken[i].message != wm_syscommand)
      app_handle_window_event(taken[i].window, taken[i].message, taken[i].wparam, taken[i].lparam);
  // ESC and Y can set eng_state to 2 here; the pass still finishes, and its return value ends the
  // loop.
  app_key_drain();
  if (!app_deactivated) app_mouse_frame();
  app_midi_frame();
  // client_h changes only when the resize succeeds, from 296 to 640. After a failure the request
  // is dropped, and a later call of grow must ask again.
  if (grow_asked && client_h != app_setup_screen_h) {
    if (app_ui_window_resize(app_setup_window, app_setup_screen_w, app_setup_screen_h)) client_h = app_setup_screen_h;
    gui_full_redraw = 1;
  }
  grow_asked = false;
  // Cleared before drawing, so the test after gui_frame sees only what this frame marked.
  dirty_count = 0;
  gui_frame(reinterpret_cast<uint8_t*>(surface.data()), 0, app_setup_screen_w * 4);
  if (gui_full_redraw.load() || dirty_count > 0) {
    present();
    gui_full_redraw = 0;
  }
  // Nothing drives the engine's controls here.
  while (app_midi_queue_take(nullptr)) {
  }
  return eng_state.load() == 2 ? 0 : 1;
}

int app_setup_after_loop() {
  if (!gui_setup_pending_launch[0]) return 1;
  std::string tokens = gui_setup_pending_launch;
  // Cleared before the attempt, so a failed relaunch is not repeated when the loop next ends.
  gui_setup_pending_launch[0] = 0;
  // Given up first so that the new program can take the lock; a failure takes it back below.
  plat_instance_unlock();
  std::string error;
  if (app_setup_exec(app_exe_path, tokens.c_str(), &error) == 0) return 1;
  log_msg("!! relaunch %s %s failed: %s !!", app_exe_path, tokens.c_str(), error.c_str());
  plat_instance_lock("sormandelix");
  // app_setup_pass returns 0 at once while eng_state is 2, so the loop could not go on without
  // this.
  eng_state.store(0);
  return 0;
}

void app_setup_stop() {
  app_midi_in_close_all();
  if (app_setup_window) app_ui_window_close(app_setup_window);
  app_setup_window = 0;
  app_setup_running = 0;
  app_ui_events_always.store(0);
  gui_setup_page_shown = nullptr;
  gui_setup_midi_is_open = nullptr;
  gui_setup_release();
  gui_windows_reset();
  gui_surface.pixels = nullptr;
  surface.clear();
  disp_primary_role = saved.primary;
  disp_secondary_role = saved.secondary;
  disp_has_gui = saved.has_gui;
  eng_interactive = saved.interactive;
  gui_dirty_mode = saved.dirty_mode;
  gui_windowed_on = saved.windowed;
  gui_display_width = saved.gw;
  gui_display_height = saved.gh;
}

int app_setup_run(uint8_t new_config) {
  if (!app_setup_start(new_config)) return 0;
  for (;;) {
    while (app_setup_pass()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // On 0 the window and GUI are still up, so the passes simply resume.
    if (app_setup_after_loop()) break;
  }
  app_setup_stop();
  return 0;
}
