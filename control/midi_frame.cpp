// Each frame: the latched Launchpad message, the latched note-on, then the controller queue.
#include <cstring>

#include "control/control.h"
#include "control/control_standins.h"
#include "control/midi_controls.h"
#include "control/midi_in.h"
#include "core/clock.h"
#include "core/input.h"
#include "mixer/mix_control.h"
#include "sources/host/source_host.h"

void lp_handle_message(int32_t status, int32_t data1, int32_t data2) {
  // Whole status bytes: only channel 1 counts.
  if (status == 176) {
    // Top buttons: press and release both select the page.
    if (data1 >= 104 && data1 <= 111) {
      lp_page = data1 - 104;
      lp_redraw_request = 1;
    }
    return;
  }
  if (status != 144 || data2 != 127) return;
  if ((data1 & 15) == 8 && data1 >= 8 && data1 <= 120) {
    // The right-hand column picks the current page's sub-bank.
    lp_sub_bank[lp_page & 7] = data1 >> 4;
    lp_redraw_request = 1;
    return;
  }
  const int32_t column = data1 & 15, row = data1 >> 4;
  if (column > 7 || row > 7) return;
  lp_pad_press(column, row);
}

void midi_frame_input() {
  app_midi_frame();
  if (lp_latch.pending) {
    lp_latch.pending = 0;
    lp_handle_message(lp_latch.status, lp_latch.data1, lp_latch.data2);
  }
  if (midi_note_latch.pending) {
    const uint8_t note = static_cast<uint8_t>(midi_note_latch.note);
    const int32_t kind = app_input.kind;
    app_input.midi_note = note;
    app_input.kind = 5;
    mix_launch_preset(note);
    for (int32_t row = 0; row < 4; ++row) {
      source_ctx ctx{};
      ctx.input = &app_input;
      src_row_send(row, SRC_MSG_INPUT, &ctx);
    }
    // The frame's own event is routed later; the note stays as the last one taken.
    app_input.kind = kind;
    midi_note_latch.pending = 0;
  }
  // Lines recorded here came from MIDI (inserts they make later are confined).
  const uint8_t outer = rec_insert_origin;
  rec_insert_origin = rec_origin_midi;
  midi_queue_entry e;
  char text[64];
  while (app_midi_queue_take(&e)) {
    midi_line_text(text, sizeof text, e.controller, e.value);
    rec_insert(eng_time_ms, "midi", text, 1);
    midi_dispatch_cc(e.controller, e.value);
  }
  rec_insert_origin = outer;
}
