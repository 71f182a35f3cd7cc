// The mixer keyboard: one key of app_input runs through the command steps in a fixed order;
// a step that changes the focus changes it for the steps after it.
#include <cstdio>
#include <cstring>

#include "control/control.h"
#include "control/requests.h"
#include "core/midi_controls.h"
#include "control/rec_line.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "core/eng_settings.h"
#include "core/file.h"
#include "core/input.h"
#include "core/log.h"
#include "gui/gui.h"
#include "gui/gui.h"
#include "gui/gui_text.h"
#include "mixer/master/master.h"
#include "control/mix_control.h"
#include "mixer/mix_frame.h"
#include "mixer/mixer.h"
#include "mixer/xfade/fader_maps.h"
#include "mixer/xfade/xfade.h"
#include "sources/host/source_host.h"

int32_t state_browser_index = 0;
int32_t focus_press_time = 0;
uint8_t line_entry_on = 0;
char line_entry_text[line_entry_max + 1] = {};

namespace {

enum : uint8_t {
  vk_tab = 9, vk_enter = 13, vk_pause = 19, vk_end = 35, vk_home = 36, vk_left = 37, vk_up = 38,
  vk_right = 39, vk_down = 40, vk_insert = 45, vk_delete = 46, vk_f1 = 112, vk_f10 = 121,
};
constexpr int32_t src_msg_restart = 7;
constexpr int32_t double_press_ms = 200;

bool mix_focus(int32_t f) { return f >= 5 && f <= 7; }
void flip(int32_t& v) { v = v ? 0 : 1; }
void flip(uint8_t& v) { v = v ? 0 : 1; }
void toggle_distort(int32_t type) {
  mix_state.time_distort_type = mix_state.time_distort_type == type ? 0 : type;
}

void row_restart(int32_t row) {
  source_ctx c{};
  src_row_send(row, src_msg_restart, &c);
  src_row_reset(row);
}

// Slot 0 of the pending row operation; its with-post-effects setting stays.
void row_op_request(uint8_t op, uint8_t from, uint8_t to) {
  eng_row_op_t& s = eng_row_ops[0];
  s.op = op;
  s.from_row = from;
  s.to_row = to;
  eng_row_op_slot = 0;
}

void fader_mode_input_for_focus(int32_t focus) {
  if (focus == 5) fader1_mode_input();
  else if (focus == 6) fader2_mode_input();
  else if (focus == 7) fader3_mode_input();
}

void right_ctrl_key(const input_record& in) {
  if (in.right_alt) {
    if (in.key == 'S') snap_extra_request = 1;
    return;
  }
  switch (in.key) {
    case '1':
      if (eng_displays_recreate_hook) eng_displays_recreate_hook();
      gui_full_redraw = static_cast<uint8_t>(redraw_count);
      break;
    case '4':
      flip(gui_f12_flag);
      if (!gui_f12_flag) gui_full_redraw = 1;
      break;
    case 'A':
      for (int32_t r = 0; r < 4; ++r) {
        src_pfx_stage_reset(r);
        src_row_close(r);
        source_rows[r].source = -1;
      }
      mix_reset_all_keys();
      break;
    case 'B': flip(mix_monoscope); break;
    case 'C': flip(mix_state.key_level_clear); break;
    case 'F': gui_full_redraw = static_cast<uint8_t>(redraw_count); break;
    case 'G': flip(mix_state.gray); break;
    case 'I': flip(overlay_info_on); break;
    case 'L': flip(overlay_on); break;
    case 'P': flip(osd_mouse_cursor); break;
    case 'Q': mix_state_browse(-1); break;
    case 'R': mix_reset_all_keys(); break;
    case 'S':
      snap_state_request = 1;
      if (disp_has_gui) gui_snap_state_start();
      break;
    case 'T': toggle_distort(1); break;
    case 'U': toggle_distort(3); break;
    case 'W': mix_state_browse(1); break;
    case 'Y': toggle_distort(2); break;
    case 'Z': flip(mix_state.mix_scanline_blank); break;
    default: break;
  }
}

void arrow_key(input_record& in) {
  const uint8_t k = in.key;
  if (k == vk_down || k == vk_up) {
    const int32_t row = k == vk_down ? 0 : 1;
    if (!in.ctrl) input_focus = row;
    if (in.left_ctrl) row_restart(row);
    // Copy the other row into this one, when it holds a source.
    if (in.right_ctrl && source_rows[1 - row].source >= 0)
      row_op_request(1, static_cast<uint8_t>(1 - row), static_cast<uint8_t>(row));
  } else if (k == vk_right) {
    if (!in.ctrl) input_focus = 2;
    if (in.right_ctrl) {
      const int64_t since = static_cast<int64_t>(eng_time_ms) - focus_press_time;
      if (since >= double_press_ms) {
        input_focus = 3;
        focus_press_time = eng_time_ms;
      } else {
        input_focus = in.right_alt ? 8 : 7;
        focus_press_time = 0;
      }
    }
    if (in.left_ctrl) row_restart(2);
  } else if (k == vk_left) {
    if (!in.ctrl) input_focus = 5;
    else if (in.right_ctrl) input_focus = 6;
  }
}

// Home, Insert, Delete and Pause: fader 2 for focus 6, fader 1 for every other focus.
void rotation_key(const input_record& in) {
  const fader_refs f = mix_fader(input_focus == 6 ? 1 : 0);
  switch (in.key) {
    case vk_home:
      *f.invert = 1;
      if (!in.shift) *f.rotate_dir = *f.rotate_dir > 0 ? -1 : 1;
      break;
    case vk_insert:
      if (!in.shift) flip(*f.rotate);
      else if (*f.rotate_add > 0) --*f.rotate_add;
      break;
    case vk_delete:
      if (!in.shift) {
        *f.rotate = 0;
        *f.rotate_accum = 0.0f;
        *f.rotate_pos = 0;
        *f.rotate_add = 1;
        *f.rotate_dir = 1;
      } else if (*f.rotate_add < 255) {
        ++*f.rotate_add;
      }
      break;
    case vk_pause:
      if (!in.alt) {
        flip(in.shift ? *f.outline_fade : *f.outline);
      } else {
        if (in.shift) flip(*f.outline_fade);
        *f.outline_fade_dir = -*f.outline_fade_dir;
      }
      break;
    default: break;
  }
}

void blur_key(const input_record& in) {
  if (in.key == 'M') flip(mix_state.blur_seq_play);
  if (in.shift || in.ctrl || in.alt) return;
  for (const mix_blur_method* m = mix_blur_methods; m->proc; ++m) {
    if (static_cast<uint8_t>(m->key) != in.key) continue;
    std::snprintf(mix_state.blur_method, sizeof mix_state.blur_method, "%s", m->name);
    int32_t& pos = mix_state.blur_method_history_pos;
    pos = ((pos % mix_history_len) + mix_history_len) % mix_history_len;
    std::snprintf(mix_state.blur_method_history[pos], mix_text_len, "%s", m->name);
    pos = (pos + 1) % mix_history_len;
    rec_insert(eng_time_ms, "blur", mix_state.blur_method, 1);
    return;
  }
}

// F keys: the configured source goes into the focus rows' pending names; Enter then loads it.
void fkey(input_record& in) {
  if (in.alt || in.shift) return;
  const int n = in.key - vk_f1 + 1;
  const char* name = in.ctrl ? mix_ctrl_fkey_sources[n] : mix_fkey_sources[n];
  if (!name[0]) return;
  // No source table name is longer than a pending name holds; a cut name could match another.
  if (std::strlen(name) >= sizeof source_rows[0].pending) return;
  const int32_t first = input_focus == 4 ? 0 : input_focus;
  const int32_t last = input_focus == 4 ? 1 : input_focus;
  for (int32_t r = first; r <= last; ++r)
    std::snprintf(source_rows[r].pending, sizeof source_rows[r].pending, "%s", name);
  in.enter = 1;
}

void load_pending_sources() {
  for (int32_t r = 0; r < 4; ++r) {
    mixer_row& row = source_rows[r];
    if (!row.pending[0]) continue;
    for (int32_t i = 0; i < src_registry_count; ++i) {
      const source_entry& e = source_registry[i];
      if (e.load_state != 1 || !e.name || std::strcmp(e.name, row.pending) != 0) continue;
      char value[64];
      // Each field read to its own size: gcc takes their length from the whole row table.
      std::snprintf(value, sizeof value, "%.*s,%.*s", static_cast<int>(sizeof row.word - 1), row.word,
                    static_cast<int>(sizeof row.pending - 1), row.pending);
      rec_insert(eng_time_ms, "source", value, 1);
      src_row_close(r);
      row.source = i;
      src_row_reset(r);
      break;
    }
    row.pending[0] = 0;
  }
}

}  // namespace

void mix_line_entry_char(int32_t ch) {
  const size_t n = std::strlen(line_entry_text);
  if (ch == 8) {
    if (n) line_entry_text[n - 1] = 0;
    return;
  }
  if (ch == 13 || ch <= 0 || ch > 255) return;
  if (n >= static_cast<size_t>(line_entry_max)) return;
  line_entry_text[n] = static_cast<char>(ch);
  line_entry_text[n + 1] = 0;
}

void mix_reset_all_keys() {
  mix_reset();
  overlay_info_on = 0;
  state_browser_index = 0;
  osd_mouse_cursor = 0;
  mix_monoscope = 0;
}

void mix_state_browse(int dir) {
  // A folder the configuration names lies under the loose-file folder. Without one the browser
  // walks the folder Right Ctrl + S and "state_snap" save into, so it finds what they saved.
  const int own = cfg_has_value("browse_states_dir");
  char folder[260];
  std::snprintf(folder, sizeof folder, "%s", own ? cfg_get("browse_states_dir") : rec_state_dir);
  for (char* p = folder; *p; ++p)
    if (*p == '\\') *p = '/';
  size_t len = std::strlen(folder);
  while (len > 1 && folder[len - 1] == '/') folder[--len] = 0;
  const char* slash = len && folder[len - 1] != '/' ? "/" : "";
  char pattern[280];
  std::snprintf(pattern, sizeof pattern, "%s%s*.crs", folder, slash);
  const int on_disk = own ? 0 : 1;
  const int n = file_count(pattern, on_disk);
  if (n <= 0) return;
  int32_t& i = state_browser_index;
  if (dir > 0) i = i >= n - 1 ? 0 : i + 1;
  else i = (i <= 0 || i >= n) ? n - 1 : i - 1;
  const char* name = file_find_nth(pattern, i, on_disk, nullptr);
  if (!name) return;
  char path[540];
  std::snprintf(path, sizeof path, "%s%s%s", folder, slash, name);
  log_msg("%s", path);
  rec_insert(eng_time_ms, "insert", path, 0);
}

void mix_key_input() {
  input_record& in = app_input;
  const uint8_t key = in.key;
  // 1. Event-line entry.
  const bool entry = mix_focus(input_focus) && in.enter && overlay_info_on;
  if (entry && !line_entry_on) {
    line_entry_on = 1;
    line_entry_text[0] = 0;
    key_char_receiver = mix_line_entry_char;
    return;
  }
  if (entry) {
    char line[line_entry_max + 1];
    std::memcpy(line, line_entry_text, sizeof line);
    int32_t t = eng_time_ms;
    rec_parse_line(&t, line, 0);
    line_entry_on = 0;
    key_char_receiver = nullptr;
  } else if (line_entry_on) {
    return;
  }
  // 2. MIDI input re-open.
  if (in.win && key == 'M' && mix_focus(input_focus)) midi_input_reopen();
  // 3. Right Ctrl commands.
  if (mix_focus(input_focus) && in.right_ctrl) right_ctrl_key(in);
  // 4. Left Ctrl: the key is input for the fader's mode.
  if (mix_focus(input_focus) && in.left_ctrl) fader_mode_input_for_focus(input_focus);
  // 5. F keys load configured sources into the focus rows.
  if (key >= vk_f1 && key <= vk_f10 && input_focus >= 0 && input_focus <= 4) fkey(in);
  // 6. Fader maps by key; left Ctrl + 3 switches fader 1's map to the third input.
  if (mix_focus(input_focus) && in.shift) {
    const int32_t m = fader_map_find_key(key);
    if (m >= 0) *mix_fader(input_focus - 5).map = m;
  }
  if (input_focus == 5 && in.left_ctrl && key == '3') flip(mix_state.fader_map_3rd);
  // 7. Time-distortion map by key.
  if (mix_focus(input_focus) && in.alt) {
    const int32_t m = fader_map_find_key(key);
    if (m >= 0) mix_state.time_distort_map = m;
  }
  // 8. Arrows: focus, row restarts, row copies.
  if (key >= vk_left && key <= vk_down) arrow_key(in);
  // 9. Cross-fade mode keys.
  if (mix_focus(input_focus) && !in.ctrl && !in.alt && !in.shift)
    fader_mode_key(input_focus - 4, key);
  // 10. The fader's mode sequencer.
  if (key == '0' && mix_focus(input_focus) && !in.shift && !in.alt)
    flip(*mix_fader(input_focus - 5).seq_play);
  // 11. End stops a running export.
  if (key == vk_end && eng_video_export != 0) eng_video_export = 2;
  // 12. Rotation, inversion and outline keys.
  if (key == vk_home || key == vk_insert || key == vk_delete || key == vk_pause) rotation_key(in);
  // 13. Blur methods.
  if (mix_focus(input_focus)) blur_key(in);
  // 14. Tab swaps rows 0 and 1.
  if (key == vk_tab && !in.ctrl && !in.alt) row_op_request(2, 0, 1);
  // 15. Pending sources load on Enter.
  if (in.enter) load_pending_sources();
}
