// Row, source and input events: the source of each mixer row, parameter and settings lines
// for sources and post-effect chains, combo commands, and replayed keys and mouse input.
#include <algorithm>
#include <cstring>

#include "control/evt_apply.h"
#include "core/globals.h"
#include "core/input.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/str.h"
#include "gui/gui.h"
#include "gui/gui_text.h"
#include "mixer/mix_frame.h"
#include "posteffects/combo/combo.h"
#include "sources/host/source_host.h"

namespace {
// The post-effect panels show the chains' settings: a shown GUI draws them again.
void pfx_panels_refresh() {
  if (gui_present) gui_full_redraw = static_cast<uint8_t>(redraw_count);
}

// The key code of a key text: the recorder's words for space and Enter, else its last
// character with letters as their upper-case codes.
uint8_t key_code_of(const char* text) {
  const size_t n = std::strlen(text);
  auto ends_with = [&](const char* w) {
    const size_t m = std::strlen(w);
    return n >= m && std::strcmp(text + n - m, w) == 0;
  };
  if (ends_with("space")) return 32;
  if (ends_with("enter")) return 13;
  char c = text[n - 1];
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return static_cast<uint8_t>(c);
}

// A row word that names no mixer row: the line says so, with the words that do.
void log_no_row(const char* word, const char* name) {
  const mixer_row* r = source_rows;
  log_msg("Records: no row named %s for source %s "
          "(row words: %.15s, %.15s, %.15s, %.15s or %.15s, %.15s, %.15s, %.15s)",
          word, name, r[0].word, r[1].word, r[2].word, r[3].word, r[0].short_word, r[1].short_word,
          r[2].short_word, r[3].short_word);
}
}  // namespace

void evt_source(rec_event* ev) {
  char word[evt_field_size], name[evt_field_size];
  evt_field(ev->value, 0, word);
  evt_field(ev->value, 1, name);
  const int row = evt_row_word(word);
  if (row < 0) {
    log_no_row(word, name);
    return;
  }
  if (std::strcmp(name, "<none>") == 0) {
    src_row_close(row);
    return;
  }
  // The table has empty rows between its entries: the walk goes to its end row.
  for (int32_t i = 0; i < src_registry_count; ++i) {
    const source_entry& e = source_registry[i];
    if (!e.name || e.load_state != 1 || std::strcmp(e.name, name) != 0) continue;
    src_row_close(row);
    source_rows[row].source = i;
    src_row_reset(row);
    return;
  }
  src_row_close(row);
  log_fmt("Records: can't find source %s", name);
}

void evt_state(rec_event* ev) {
  char word[evt_field_size];
  evt_field(ev->value, 0, word);
  const char* line = evt_rest(ev->value);
  if (!line) return;  // no parameter line to pass on
  const int target = evt_target_word(word);
  const int first = target == 32 ? 0 : target;
  const int last = target == 32 ? 3 : target;
  if (target < 0 || target == 4) return;
  for (int r = first; r <= last; ++r) {
    source_ctx ctx{};
    ctx.line = line;
    src_row_send(r, SRC_MSG_LOAD_LINE, &ctx);
  }
}

void evt_posteffect(rec_event* ev) {
  char word[evt_field_size];
  evt_field(ev->value, 0, word);
  const char* line = evt_rest(ev->value);
  const int stage = evt_stage_word(word);
  if (stage >= 0 && line) {
    source_ctx ctx{};
    ctx.line = line;
    src_row_pfx_send(stage, SRC_MSG_LOAD_LINE, &ctx);
  }
  pfx_panels_refresh();
}

void evt_combo(rec_event* ev) {
  char word[evt_field_size];
  evt_field(ev->value, 0, word);
  const char* line = evt_rest(ev->value);
  const int stage = evt_stage_word(word);
  if (stage >= 0 && line) {
    source_ctx ctx{};
    ctx.row = static_cast<uint8_t>(stage);
    ctx.line = line;
    combo_command(&ctx);
  }
  pfx_panels_refresh();
}

void evt_key_event(rec_event* ev) {
  char word[evt_field_size], text[evt_field_size];
  evt_field(ev->value, 0, word);
  evt_field(ev->value, 1, text);
  if (!text[0]) return;  // no key to deliver
  const int32_t keep_focus = input_focus;
  const int target = evt_target_word(word);
  if (target >= 0) input_focus = target;
  input_record& in = app_input;
  in.key = key_code_of(text);
  in.scan = -1;
  const evt_modifiers_saved saved = evt_modifiers_hold(text);
  in.kind = std::strcmp(ev->name, "key_down") == 0 ? 2 : 1;
  mix_input_to_focus();
  evt_modifiers_restore(saved);
  input_focus = keep_focus;
}

namespace {
// Who holds the lines' buttons down: the origin of the line that pressed the last one, and where
// the playback stood then (rec_list.jumps), so a seek or a new list since lets them go.
struct line_hold_t {
  uint8_t origin;
  uint32_t jumps;
} line_hold{};

void note_press(const rec_event* ev) {
  const input_record& in = app_input;
  if (in.line_left || in.line_right || in.line_middle) line_hold = {ev->origin, rec_list.jumps};
}

// A mouse line goes to the focus rows with the lines' own pointer: the last position a line
// gave (the pointer's place until one did) and the buttons lines hold. A button stays down
// until a line lets it go, so a scripted drag paints a stroke over the frames between lines.
void send_line_pointer() {
  input_record& in = app_input;
  if (!in.line_placed) {
    in.line_x = in.mouse_x;
    in.line_y = in.mouse_y;
    in.line_placed = 1;
  }
  in.mouse_x = in.line_x;
  in.mouse_y = in.line_y;
  in.left = in.line_left;
  in.right = in.line_right;
  in.middle = in.line_middle;
  in.kind = 3;
  mix_input_to_focus_own_pointer();
}
}  // namespace

// The mouse lines reach the focus rows with their own numbers: a recorded scratch replays.
// The position is kept inside the frame, as the live mouse is.
void evt_mouse_position(rec_event* ev) {
  char x[evt_field_size], y[evt_field_size];
  evt_field(ev->value, 0, x);
  evt_field(ev->value, 1, y);
  app_input.line_x = std::clamp(str_atoi(x), 0, std::max(0, screen_width - 1));
  app_input.line_y = std::clamp(str_atoi(y), 0, std::max(0, screen_height - 1));
  app_input.line_placed = 1;
  send_line_pointer();
}

void evt_mouse_buttons(rec_event* ev) {
  char l[evt_field_size], r[evt_field_size];
  evt_field(ev->value, 0, l);
  evt_field(ev->value, 1, r);
  app_input.line_left = static_cast<uint8_t>(str_atoi(l));
  app_input.line_right = static_cast<uint8_t>(str_atoi(r));
  note_press(ev);
  send_line_pointer();
}

void evt_mouse_wheel(rec_event* ev) {
  app_input.wheel = str_atoi(ev->value);
  send_line_pointer();
}

void evt_mouse_wheel_button(rec_event* ev) {
  app_input.line_middle = static_cast<uint8_t>(str_atoi(ev->value));
  note_press(ev);
  send_line_pointer();
}

void evt_line_buttons_check() {
  input_record& in = app_input;
  if (!(in.line_left || in.line_right || in.line_middle) || rec_origin_is_live(line_hold.origin))
    return;
  if (line_hold.jumps == rec_list.jumps && rec_origin_waiting(line_hold.origin)) return;
  in.line_left = in.line_right = in.line_middle = 0;
}
