// Each frame: the latched Launchpad message, the latched note-on, then the controller queue.
#include <cstring>
#include <mutex>

#include "control/control.h"
#include "control/lp_grid.h"
#include "core/midi_controls.h"
#include "control/midi_in.h"
#include "core/clock.h"
#include "core/input.h"
#include "core/mem.h"
#include "core/globals.h"
#include "control/timeline.h"
#include "posteffects/combo/combo.h"
#include "control/mix_control.h"
#include "sources/host/source_host.h"

void lp_handle_message(int32_t status, int32_t data1, int32_t data2) {
  // Whole status bytes: only channel 1 counts.
  if (status == 176) {
    // Top buttons: press and release both select the page.
    if (data1 >= 104 && data1 <= 111) {
      {
        std::lock_guard<std::mutex> g(lp_grid_mutex());
        lp_grid.lp_page = static_cast<uint8_t>(data1 - 104);
      }
      lp_redraw_request = 1;
    }
    return;
  }
  if (status != 144 || data2 != 127) return;
  if ((data1 & 15) == 8 && data1 >= 8 && data1 <= 120) {
    // The right-hand column picks the current page's sub-bank.
    {
      std::lock_guard<std::mutex> g(lp_grid_mutex());
      lp_grid.lp_sub_bank[lp_grid.lp_page & 7] = static_cast<uint8_t>(data1 >> 4);
    }
    lp_redraw_request = 1;
    return;
  }
  const int32_t column = data1 & 15, row = data1 >> 4;
  if (column > 7 || row > 7) return;
  const int32_t p = row * 8 + column;
  int32_t page, s;
  {
    std::lock_guard<std::mutex> g(lp_grid_mutex());
    page = lp_grid.lp_page & 7;
    s = lp_grid.lp_sub_bank[page] & 7;
  }
  switch (page) {
    case 0: {  // sources: the sub-bank's low bit picks the half, the rest the row
      const char* t;
      {
        std::lock_guard<std::mutex> g(lp_grid_mutex());
        t = lp_grid.lp_target[lp_pad_index(s & 1, 0, p)];
      }
      if (!t) return;
      lp_select_pad(column, row);
      std::lock_guard<std::mutex> g(lp_grid_mutex());
      lp_pending_launch = {t, s >> 1};
      return;
    }
    case 1: {  // combos: pad n is the n-th used combo, pad 0 the stage's defaults
      const int32_t n = (s & 1) * 64 + p;
      if (n > combo_count) return;
      lp_select_pad(column, row);
      if (n == 0) {
        // The reset fills the live block; the stage itself takes the defaults from it.
        src_pfx_stage_reset(s >> 1);
        return;
      }
      int32_t used = 0;
      for (int32_t slot = 0; slot < combo_rows; ++slot) {
        if (!combo_table[slot].used || ++used < n) continue;
        std::lock_guard<std::mutex> g(lp_grid_mutex());
        lp_pending_combo = {s >> 1, slot};
        return;
      }
      return;
    }
    case 3: {  // samples: a toggle pad flips the byte its target points to
      if (p >= lp_grid.lp_toggle_count) return;
      lp_select_pad(column, row);
      std::lock_guard<std::mutex> g(lp_grid_mutex());
      if (char* t = lp_grid.lp_target[lp_pad_index(page, row, column)]) *t = *t ? 0 : 1;
      return;
    }
    case 4:
    case 5:
    case 6: {  // record targets: sub-bank 0 launches, any other flips the pad's switch
      const int32_t i = lp_pad_index(page, row, column);
      const char* target;
      const char* name;
      {
        std::lock_guard<std::mutex> g(lp_grid_mutex());
        target = lp_grid.lp_target[i];
        name = lp_grid.lp_target_name[i];
        if (target && s != 0) lp_grid.lp_enabled[i] ^= 1;
      }
      if (!target) return;
      lp_select_pad(column, row);
      if (frame_target)
        std::memset(frame_target, 0, static_cast<size_t>(screen_width) * screen_height * 4);
      if (s != 0) return;
      {
        std::lock_guard<std::mutex> g(lp_grid_mutex());
        lp_pending_record = target;
      }
      if (name) gui_timeline_add_cue(name);
      return;
    }
    default: return;  // pages 2 and 7
  }
}

void midi_frame_input() {
  app_midi_frame();
  int32_t status, data1, data2;
  if (lp_latch_take(&lp_latch, &status, &data1, &data2)) lp_handle_message(status, data1, data2);
  if (lp_latch_take(&midi_note_latch, &status, &data1, &data2)) {
    const uint8_t note = static_cast<uint8_t>(data1);
    app_input.midi_note = note;
    // The record speaks of the note from here on; the frame's input reset clears it.
    app_input.kind = 5;
    mix_launch_preset(note);
    for (int32_t row = 0; row < 4; ++row) {
      source_ctx ctx{};
      ctx.input = &app_input;
      src_row_send(row, SRC_MSG_INPUT, &ctx);
    }
  }
  // Lines recorded here came from MIDI (inserts they make later are confined).
  const uint8_t outer = rec_insert_origin;
  rec_insert_origin = rec_origin_midi;
  midi_queue_entry e;
  char text[64];
  while (app_midi_queue_take(&e)) {
    midi_line_text(text, sizeof text, e.controller, e.value);
    // What the message records as it is dispatched, its line makes again when it plays again
    // (a seek back, a take).
    rec_event* line = rec_insert_event(eng_time_ms, "midi", text, 1);
    const rec_insert_marks_t outer_marks = rec_insert_marks;
    if (line) rec_insert_marks = {0, 0, 0, 0, 1, line->time, nullptr, line};
    midi_dispatch_cc(e.controller, e.value);
    rec_insert_marks = outer_marks;
  }
  rec_insert_origin = outer;
}
