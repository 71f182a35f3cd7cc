// Input routing: the one current input event goes to the row shown in a view or to the rows
// holding the input focus (source first, then its post-effect chain), and ends once per frame.
#include "app/input.h"
#include "mixer/mix_frame.h"
#include "mixer/mixer.h"

namespace {
// A fresh context per receiver, so one receiver's answers never reach the next.
void send_source(int32_t row) {
  source_ctx c{};
  c.input = &app_input;
  src_row_send(row, SRC_MSG_INPUT, &c);
}

void send_chain(int32_t stage) {
  source_ctx c{};
  c.input = &app_input;
  c.chain_next = -1;
  src_row_pfx_send(stage, SRC_MSG_INPUT, &c);
}
}  // namespace

void mix_input_reset() {
  app_input.kind = -1;
  app_input.key = 0;
  app_input.scan = 0;
  app_input.wheel = 0;
  app_input.enter = 0;
}

void mix_input_to_row(int32_t view) {
  if (view < 3 || view > 7) return;
  const int32_t row = view - 3;
  send_source(row);
  if (row <= 3) send_chain(row);
}

void mix_input_to_focus() {
  app_ctx_set_mouse(&app_input, -1);
  const int32_t f = input_focus;
  if (f >= 0 && f <= 3) {
    send_source(f);
    send_chain(f);
  } else if (f == 4) {
    send_source(0);
    send_chain(0);
    send_source(1);
    send_chain(1);
  } else if (f == 8) {
    send_source(4);
  }
}
