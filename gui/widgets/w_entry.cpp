#include <cstdio>
#include <cstring>

#include "core/mem.h"
#include "gui/gui_prims.h"
#include "gui/gui_surface.h"
#include "gui/gui_text.h"
#include "gui/gui_widgets.h"

uint8_t gui_end_edit = 0;

namespace {
int32_t text_len(const gui_w_entry* d) { return static_cast<int32_t>(std::strlen(d->text)); }
int32_t min32(int32_t a, int32_t b) { return a < b ? a : b; }

void paint(gui_w_entry* d) {
  const char c = (d->flags & 1) ? '2' : '0';
  const int32_t n = text_len(d);
  const int32_t w = d->view_w;
  // Five bytes a filler glyph code: the view width is capped to what the buffer holds.
  char s[4096];
  if (n < w) {
    int32_t at = std::snprintf(s, sizeof s, "%s#%cc#", d->text, c);
    for (int32_t i = n; i < w && at >= 0 && at + 6 < int32_t(sizeof s); ++i) at += std::snprintf(s + at, sizeof s - at, "~207~");
  } else {
    std::snprintf(s, sizeof s, "%s", d->text + (n - w));
  }
  gui_print(d->label_w, 0, "#%cc#%s#%c0#%s#%cc#~209~", c, n > w ? "~203~" : "~208~", c, s, c);
  if (gui_capture.held) gui_cursor_at(d->label_w + 1 + min32(n, w), 0);
  d->redraw = 0;
}

// The backup holds max_len + 1 bytes; a longer text (set by its owner) keeps its head.
void save_backup(gui_w_entry* d) {
  if (!d->backup) return;
  const int32_t n = min32(text_len(d), d->max_len);
  std::memcpy(d->backup, d->text, size_t(n));
  d->backup[n] = 0;
}

void end_edit() {
  gui_capture.held = 0;
  gui_cursor_hide();
  gui_end_edit = 1;
}

void typed(gui_w_entry* d) {
  const uint8_t ch = gui_input.character;
  const int32_t n = text_len(d);
  if (ch >= 0x20 && ch <= 0x7F && gui_input.key_code >= 2 && gui_input.key_code <= 58) {
    // The text screen's code characters would turn the text into codes.
    if (n < d->max_len && !std::strchr("#^%~", ch)) {
      d->text[n] = static_cast<char>(ch);
      d->text[n + 1] = 0;
      d->redraw = 1;
    }
  } else if (ch == 8) {
    if (n > 0) {
      d->text[n - 1] = 0;
      d->redraw = 1;
    }
  } else if (ch == 13) {
    end_edit();
  } else if (ch == 27) {
    if (d->backup) std::memcpy(d->text, d->backup, std::strlen(d->backup) + 1);
    d->redraw = 1;
    end_edit();
  }
}
}  // namespace

// A labelled line of text: a click takes the keyboard, typed characters append, Backspace
// removes the last one, Enter keeps the edit and Escape puts the old text back.
void gui_entry_msg(int32_t msg, void* p) {
  auto* d = static_cast<gui_w_entry*>(p);
  if (!d->text || d->max_len < 0) return;
  if (d->view_w > 700) d->view_w = 700;
  if (d->view_w < 0) d->view_w = 0;
  switch (msg) {
    case GUI_MSG_DRAW:
      d->label_w = static_cast<uint8_t>(gui_text_len(d->label));
      if (d->label) gui_print_text(0, 0, d->label);
      if (!d->backup && mem_alloc(&d->backup, int64_t{d->max_len} + 1, 1)) save_backup(d);
      d->redraw = 1;
      break;
    case GUI_MSG_UPDATE:
      if (d->redraw) paint(d);
      if (gui_end_edit) {
        gui_end_edit = 0;
        gui_key_grab = 0;
        if (d->done) d->done();
      }
      break;
    case GUI_MSG_INPUT:
      if (!gui_capture.held) {
        const int32_t n = text_len(d);
        if (gui_input.kind == 0 && gui_input.left_pressed &&
            gui_mouse_in(0, 0, 8 * (gui_text_len(d->label) + d->view_w) + 31, 7)) {
          save_backup(d);
          gui_cursor_at(d->label_w + 1 + min32(n, d->view_w), 0);
          gui_cursor_show();
          gui_capture.held = 1;
          gui_key_grab = 1;
        }
      } else if (gui_input.kind == 4) {
        typed(d);
      }
      break;
    case GUI_MSG_DESTROY:
      // The backup goes with the widget's pictures; a later draw makes it again.
      if (d->backup) mem_free(d->backup, int64_t{d->max_len} + 1);
      d->backup = nullptr;
      break;
    default: break;
  }
}
