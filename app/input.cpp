#include "app/input.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/disp.h"
#include "app/engine.h"
#include "app/entry.h"
#include "app/launcher_run.h"
#include "control/control.h"
#include "control/requests.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/mem.h"
#include "gui/gui.h"
#include "console/gui_main.h"
#include "mixer/mix_routing.h"
#include "mixer/mixer.h"
#include "sources/generative/generative.h"
#include "sources/host/source_host.h"


namespace {
// Scan code, character, character with Shift (US layout).
const char shift_scans[] = "\x29\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x1a\x1b\x2b\x27\x28\x33\x34\x35";
const char shift_plain[] = "`1234567890-=[]\\;',./";
const char shift_upper[] = "~!@#$%^&*()_+{}|:\"<>?";
const int shift_count = static_cast<int>(sizeof shift_plain - 1);

// Mouse step state kept between frames.
struct mouse_state {
  int32_t px, py;
  int32_t prev_x, prev_y, prev_l, prev_r, prev_m;
  int32_t preview_h, preview_t;
  bool sized;
  bool on_frame;  // the pointer lies on a window that shows frame_output (frame pixels)
} ms{};

// The picture a window shows: 1 the GUI surface, 2 frame_output, 0 left out (an output
// window while a GUI runs). A window the shell does not know keeps the GUI's road.
int window_shows(int32_t window) {
  if (window == 0) return 1;
  const bool gui_win = window == gui_window_handle.load();
  bool output_win = false, gui_display = false;
  int index = 0;
  for (disp_device* d = disp_devices.head; d; d = d->next, ++index) {
    if (d->window != window || gui_win) continue;
    const int32_t role = index == 0 ? disp_primary_role : index == 1 ? disp_secondary_role : -1;
    (role == 1 ? gui_display : output_win) = true;
  }
  if (gui_display) return gui_present ? 1 : 2;
  if (gui_present) return gui_win ? 1 : output_win ? 0 : 1;
  return gui_win || output_win ? 2 : 1;
}

void clear_modifiers() {
  app_input.mask = 0;
  app_input.ctrl = app_input.left_ctrl = app_input.right_ctrl = 0;
  app_input.alt = app_input.left_alt = app_input.right_alt = 0;
  app_input.shift = 0;
}

void activation_step() {
  clear_modifiers();
  if (app_deactivated) {
    app_deactivated = 0;
    gui_full_redraw = 1;
  }
}

// True when the buttons in `wparam` take back a change of app_raw_mouse that the mouse step
// has not seen yet.
bool reverts_unstepped(uint32_t wparam) {
  const int32_t held[3] = {int32_t(wparam & 1), int32_t((wparam >> 1) & 1), int32_t((wparam >> 4) & 1)};
  const int32_t raw[3] = {app_raw_mouse.left, app_raw_mouse.right, app_raw_mouse.middle};
  const int32_t seen[3] = {ms.prev_l, ms.prev_r, ms.prev_m};
  for (int b = 0; b < 3; ++b)
    if (raw[b] != seen[b] && held[b] != raw[b]) return true;
  return false;
}

int16_t lo16(uint32_t v) { return static_cast<int16_t>(v & 0xFFFFu); }
int16_t hi16(uint32_t v) { return static_cast<int16_t>(v >> 16); }

void modifier_step(const key_event& k) {
  input_record& r = app_input;
  const bool dn = k.down != 0, right = (k.flags & 1) != 0;
  switch (k.key) {
    case 0xA2:
    case 0xA3: {
      const bool is_right = k.key == 0xA3 || right;
      if (dn) {
        (is_right ? r.right_ctrl : r.left_ctrl) = 1;
        r.ctrl = 1;
        r.mask |= is_right ? 0x0A : 0x06;
      } else {
        (is_right ? r.right_ctrl : r.left_ctrl) = 0;
        r.ctrl = 0;
        r.mask = (r.left_ctrl || r.right_ctrl) ? 0x02 : 0;
      }
      break;
    }
    case 0xA4:
    case 0xA5: {
      const bool is_right = k.key == 0xA5 || right;
      if (dn) {
        r.alt = 1;
        (is_right ? r.right_alt : r.left_alt) = 1;
        r.mask |= is_right ? 0x50 : 0x30;
      } else {
        r.alt = 0;
        (is_right ? r.right_alt : r.left_alt) = 0;
        r.mask = (r.left_alt || r.right_alt) ? 0x10 : 0;
      }
      break;
    }
    case 0x5B:
      r.win = dn;
      r.mask = dn ? (r.mask | 0x80) : 0;
      break;
    case 0xA0:
    case 0xA1:
      r.shift = dn;
      r.mask = dn ? (r.mask | 0x01) : 0;
      break;
    case 0x0D:
      r.enter = dn;
      break;
    default:
      break;
  }
}
}  // namespace

void app_input_record_reset(int32_t cx, int32_t cy) {
  std::memset(&app_input, 0, sizeof app_input);
  app_input.mouse_x = cx;
  app_input.mouse_y = cy;
  for (int v = 0; v < 8; ++v) {
    app_input.view_x[v] = cx;
    app_input.view_y[v] = cy;
  }
  std::memset(&app_raw_mouse, 0, sizeof app_raw_mouse);
  ms = mouse_state{};
  ms.px = cx;
  ms.py = cy;
  app_drag_view = -1;
  app_mouse_area = 0;
}

int app_handle_window_event(int32_t window, uint32_t message, uint32_t wparam, uint32_t lparam) {
  if ((message >= 0x200 && message <= 0x209) || message == wm_mousewheel) {
    // While a GUI runs, pointers over the output windows are left out.
    const int shows = window_shows(window);
    if (shows == 0) return 0;
    // A button that changes back before the frame's mouse step has seen its change (a click
    // shorter than a slow frame) would leave no trace: its change is stepped first.
    if (message <= 0x209 && reverts_unstepped(wparam) && !app_deactivated) app_mouse_frame();
    ms.on_frame = shows == 2;
  }
  if (message >= 0x200 && message <= 0x209) {
    app_raw_mouse.x = lo16(lparam);
    app_raw_mouse.y = hi16(lparam);
    // A window of another size than the frame (a full-screen output) is scaled to frame pixels.
    int32_t ww = 0, wh = 0;
    if (ms.on_frame && app_ui_frame_back(window, &ww, &wh) && ww > 0 && wh > 0 &&
        (ww != screen_width || wh != screen_height)) {
      app_raw_mouse.x = app_raw_mouse.x * screen_width / ww;
      app_raw_mouse.y = app_raw_mouse.y * screen_height / wh;
    }
    app_raw_mouse.left = wparam & 1;
    app_raw_mouse.right = (wparam >> 1) & 1;
    app_raw_mouse.middle = (wparam >> 4) & 1;
  } else if (message == wm_mousewheel) {
    // Notches add up until the frame's mouse step takes them: two in one frame are two.
    app_raw_mouse.wheel += hi16(wparam) / 120;
  } else if (message == wm_dropfiles) {
    std::string path;
    if (app_take_drop_path(&path)) state_preset_drop(path.c_str());
  } else if (message == wm_appcommand) {
    if (disp_has_gui) {
      gui_input.kind = 3;
      gui_input.app_command = static_cast<uint16_t>(lparam >> 16);
      gui_dispatch_input();
    }
  } else if (message == wm_killfocus) {
    if (eng_time_ms - app_restore_time >= 500 && !app_deactivated && wparam == 0 && lparam == 0) {
      log_msg("d release");
      if (!gui_windowed_on && !disp_gui_only) {
        if (disp_primary_role == 1) disp_device_release(disp_device_get(&disp_devices, 0));
        if (disp_secondary_role == 1) disp_device_release(disp_device_get(&disp_devices, 1));
      }
      app_deactivated = 1;
    }
  } else if (message == wm_syscommand && wparam == sc_restore) {
    if (app_deactivated) {
      app_restore_time = eng_time_ms;
      disp_recreate();
    }
  } else if (message == wm_activate) {
    if (wparam == 1 && app_deactivated) {
      disp_recreate();  // logs "d recreate" and runs the activation step
      if (gui_dirty_mode) disp_recreate_output();
    } else {
      activation_step();
    }
    app_restore_time = eng_time_ms;
  }
  return 0;
}

void app_win_events_replay() {
  // Taken under the lock, replayed after leaving it: replayed events may wait on the UI thread.
  static win_event taken[win_event_max];
  const int n = app_take_win_events(taken, win_event_max);
  for (int i = 0; i < n; ++i)
    app_handle_window_event(taken[i].window, taken[i].message, taken[i].wparam, taken[i].lparam);
}

void app_replay_window_events() { app_win_events_replay(); }

int app_key_char(uint8_t key, int32_t scan, int shift) {
  if (key >= 0x41 && key <= 0x5A) return shift ? key : key + 0x20;
  if (key >= 0x61 && key <= 0x7A) return key;
  for (int i = 0; i < shift_count; ++i)
    if (static_cast<uint8_t>(shift_scans[i]) == static_cast<uint32_t>(scan))
      return static_cast<uint8_t>(shift ? shift_upper[i] : shift_plain[i]);
  return key;
}

namespace {
// A key press as the emulated keyboard takes it: a character for the typing keys, else the
// scan code; key releases and the modifier keys themselves are not presses.
void msdos_key_translate(const key_event& k) {
  if (!k.down) return;
  if (k.key == 0x10 || (k.key >= 0xA0 && k.key <= 0xA5) || k.key == 0x11 || k.key == 0x12) return;
  const uint8_t ctrl = app_input.ctrl ? 1 : 0, alt = app_input.alt ? 1 : 0;
  const int32_t scan = k.scan;
  if ((scan < 0x36 && scan != 0x1D) || scan == 0x39 || scan == 0x4A || scan == 0x4E)
    msdos_key_queue(static_cast<uint8_t>(app_key_char(k.key, k.scan, app_input.shift)), 0, ctrl, alt);
  else
    msdos_key_queue(0, static_cast<uint8_t>(scan), ctrl, alt);
}
}  // namespace

void app_key_drain() {
  static key_event taken[key_event_max];
  const int n = app_take_key_events(taken, key_event_max);
  bool gui_char_sent = false;
  for (int i = 0; i < n; ++i) {
    key_event k = taken[i];
    if (eng_mac_keyb) {
      if (k.key == 0x0D && (k.flags & 1)) k.key = 0xA3;
      if (k.key == 0x5C) {
        k.key = 0xA5;
        k.scan = 0;
        k.flags = 1;
      }
    }
    const int32_t state_before = eng_state.load();
    app_input.key = k.key;
    app_input.scan = k.scan;
    app_input.kind = k.down ? 2 : 1;
    if (k.key == 0x14 && k.down) {
      app_input.caps = !app_input.caps;
      key_trigger_mode = app_input.caps;
    }
    modifier_step(k);
    // While a row holds the emulated PC, every key press goes to its keyboard and nowhere else.
    if (msdos_key_hold.load()) {
      msdos_key_translate(k);
      continue;
    }
    // Characters to a GUI text field holding the keyboard and to the line-entry callback.
    if (k.down && eng_state.load() == 0 && (gui_key_grab || key_char_receiver)) {
      const int ch = app_key_char(k.key, k.scan, app_input.shift);
      const bool deliverable = ch == 8 || ch == 0x0D || ch == 0x1B || (ch >= 0x20 && ch <= 0x7F);
      if (deliverable && eng_interactive && !key_trigger_mode) {
        if (key_char_receiver) key_char_receiver(ch);
        if (disp_has_gui) {
          gui_input.kind = 4;
          gui_input.character = static_cast<uint8_t>(ch);
          gui_input.key_code = static_cast<uint8_t>(k.scan);
          gui_dispatch_input();
          gui_char_sent = true;
        }
      }
    }
    // The quit key and the question it asks; an ESC a text field takes asks nothing.
    if (k.key == 0x1B && k.down && !gui_key_grab) eng_state.store(cfg_has("fastquit") ? 2 : 1);
    if ((state_before == 1 || eng_state.load() == 1) && k.key != 0x1B) {
      if (k.key == 0x59) eng_state.store(2);
      if (k.key == 0x4E) eng_state.store(0);
    }
    if (!eng_interactive || key_trigger_mode) {
      trig_fire(k.down ? 3 : 4, trig_test);  // key_down triggers on presses, key_up on releases
      // A source that holds the controls takes the key with the engine's own record.
      source_ctx c{};
      c.input = &app_input;
      src_overcontrol_send(SRC_MSG_INPUT, &c);
      app_input.kind = -1;
    } else if (eng_state.load() == 0) {
      if (!gui_key_grab && !app_setup_running) {  // the launcher has no engine to steer
        if (k.down)
          evt_key_down();
        else
          evt_key_up();
      }
      if (disp_has_gui && !gui_char_sent) {
        gui_input.alt = app_input.alt;
        gui_input.ctrl = app_input.ctrl;
        gui_input.shift = app_input.shift;
        if (k.down) {
          gui_input.kind = 1;
          gui_input.key_char = k.key;
          gui_input.key_code = static_cast<uint8_t>(k.scan);
          gui_dispatch_input();
        }
      }
    }
  }
  if (msdos_key_hold.load()) msdos_key_hand_over();
}

void app_mouse_frame() {
  input_record& r = app_input;
  const bool on_frame = ms.on_frame && !gui_present;
  const int32_t gw = gui_display_width > 0 && !on_frame ? gui_display_width : screen_width;
  const int32_t gh = gui_display_height > 0 && !on_frame ? gui_display_height : screen_height;
  if (!ms.sized && screen_height > 0 && screen_width > 0) {
    const float aspect = static_cast<float>(screen_width) / static_cast<float>(screen_height);
    ms.preview_h = static_cast<int32_t>(640.0f / aspect);
    ms.preview_t = (480 - ms.preview_h) >> 1;
    ms.sized = true;
  }
  const int32_t L = app_raw_mouse.left, R = app_raw_mouse.right, M = app_raw_mouse.middle;
  const int32_t W = app_raw_mouse.wheel;
  int32_t x = app_raw_mouse.x, y = app_raw_mouse.y;
  if (x < 0) x += gw;
  if (y < 0) y += gh;
  if (on_frame) {
    x = std::clamp(x, 0, std::max(0, gw - 1));
    y = std::clamp(y, 0, std::max(0, gh - 1));
  } else {
    x = std::clamp(x, 0, std::max(0, gw - 4));
    y = std::clamp(y, 0, std::max(0, gh - 5));
  }
  const bool same = app_raw_mouse.x == ms.prev_x && app_raw_mouse.y == ms.prev_y && W == 0 &&
                    L == ms.prev_l && R == ms.prev_r && M == ms.prev_m;
  const bool none_held = !L && !R && !M;
  const bool changed = L != ms.prev_l || R != ms.prev_r || M != ms.prev_m;
  if (!same) {
    ms.px = x;
    ms.py = y;
    if (disp_has_gui && !on_frame) {
      gui_set_pointer(x, y);
      gui_input.kind = 0;
      gui_input.x = x;
      gui_input.y = y;
      gui_input.left_held = L;
      gui_input.right_held = R;
      gui_input.third_held = M;
      gui_input.wheel = W;
      gui_input.left_pressed = L && !ms.prev_l;
      gui_input.right_pressed = R && !ms.prev_r;
      gui_dispatch_input();
      gui_input.left_pressed = gui_input.right_pressed = gui_input.wheel = gui_input.third_held = 0;
    }
    const int32_t h = ms.preview_h, t = ms.preview_t;
    // The preview lies 160 x gui_preview_col pixels in; a page over it takes the pointer.
    const int32_t px0 = 160 * gui_preview_col;
    const bool page = gui_menu_open || gui_structure_open;
    if (on_frame && !app_setup_running) {
      // The window shows the output frame: its pixels are the current view's mouse.
      app_mouse_area = 1;
      int v = app_view_input_index();
      if (v < 0) v = 0;
      if (!(app_drag_view != -1 && app_drag_view != v)) {
        app_drag_view = v;
        input_line_pointer_release(r);
        r.view_x[v] = x;
        r.view_y[v] = y;
        if (W != 0) r.view_wheel[v] = W;
        r.view_left[v] = L;
        r.view_right[v] = static_cast<uint8_t>(R);
        if (M != r.view_middle[v]) rec_insert(eng_time_ms, "mouse_wheel_button", M ? "1" : "0", 1);
        r.view_middle[v] = static_cast<uint8_t>(M);
        r.kind = 3;
        app_ctx_set_mouse(&r, v);
        mix_input_to_row(v);
        fader_mode_input(v);
        r.view_wheel[v] = 0;
      }
    } else if (x >= px0 && x < px0 + 640 && y >= 0 && y < 480 && h > 0 && !page && !app_setup_running) {
      x -= px0;
      app_mouse_area = 1;
      gui_preview_mouse_mode = 1;
      int v = app_view_input_index();
      bool skip = app_drag_view != -1 && app_drag_view != v;
      if (!skip) {
        app_drag_view = v;
        input_line_pointer_release(r);
        int32_t lx = x, ly = y;
        bool outside = false;
        if (v == -1) {
          const bool rgt = x > 319, bot = y > 239;
          v = !bot ? (rgt ? 5 : 4) : (!rgt ? 3 : (r.right_ctrl ? 2 : (r.right_alt ? 1 : 0)));
          lx = x % 320;
          ly = y % 240;
          if (ly >= t / 2 && ly <= t / 2 + h / 2 && !(disp_has_gui && none_held && !changed)) {
            r.view_x[v] = lx * screen_width / 320;
            r.view_y[v] = (ly - t / 2) * screen_height / (h / 2 > 0 ? h / 2 : 1);
          } else if (!(ly >= t / 2 && ly <= t / 2 + h / 2)) {
            outside = true;
          }
        } else if (!(disp_has_gui && none_held && !changed)) {
          if (y >= t && y <= t + h) {
            r.view_x[v] = x * screen_width / 640;
            r.view_y[v] = (y - t) * screen_height / h;
          } else {
            outside = true;
          }
        }
        if (W != 0) r.view_wheel[v] = W;
        r.view_left[v] = L;
        r.view_right[v] = static_cast<uint8_t>(R);
        if (M != r.view_middle[v]) rec_insert(eng_time_ms, "mouse_wheel_button", M ? "1" : "0", 1);
        r.view_middle[v] = static_cast<uint8_t>(M);
        if (!outside) {
          r.kind = 3;
          app_ctx_set_mouse(&r, v);
          mix_input_to_row(v);
          fader_mode_input(v);
        }
        r.view_wheel[v] = 0;
        gui_preview_mouse_target = v;
      }
    } else {
      app_mouse_area = 0;
      gui_preview_mouse_mode = 0;
      if (app_drag_view == -1) gui_preview_mouse_target = -1;
    }
  }
  if (app_drag_view != -1 && none_held) app_drag_view = -1;
  ms.prev_l = L;
  ms.prev_r = R;
  ms.prev_m = M;
  ms.prev_x = app_raw_mouse.x;
  ms.prev_y = app_raw_mouse.y;
  app_raw_mouse.wheel = 0;
}
