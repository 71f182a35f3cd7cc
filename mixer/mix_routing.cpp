// Input routing: the one current input event goes to the row shown in a view or to the rows
// holding the input focus (source first, then its post-effect chain), and ends once per frame.
#include "mixer/mix_routing.h"

#include <algorithm>
#include <cstring>

#include "core/mem.h"
#include "gui/gui.h"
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

// Set while a record goes out with its own pointer: the senders' copies keep it. Per thread,
// so it speaks only of the sends made here, never of a render worker's.
thread_local bool own_pointer = false;

void send_to_focus() {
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
}  // namespace

int app_view_input_index() {
  static const int32_t views[9] = {0, 3, 4, 5, 6, 1, 2, -1, 7};
  if (gui_view_mode < 0 || gui_view_mode > 8) return 1;
  return views[gui_view_mode];
}

void app_ctx_set_mouse(input_record* rec, int view) {
  if (!rec || own_pointer) return;
  if (view == -1) view = app_view_input_index();
  if (view < 0 || view > 7) return;  // the split panel has no single view
  if (rec->line_left || rec->line_right || rec->line_middle) {
    // A button a replayed line holds down: the lines' pointer, as the line's own frame had it.
    rec->mouse_x = rec->line_x;
    rec->mouse_y = rec->line_y;
    rec->wheel = rec->view_wheel[view];
    rec->left = rec->line_left;
    rec->right = rec->line_right;
    rec->middle = rec->line_middle;
    return;
  }
  // The mouse generator's outputs move the pointer every source and mode sees.
  const int64_t x = int64_t{rec->view_x[view]} + mix_state.mouse_gen.out1;
  const int64_t y = int64_t{rec->view_y[view]} + mix_state.mouse_gen.out2;
  rec->mouse_x = static_cast<int32_t>(std::clamp<int64_t>(x, 0, std::max(0, screen_width - 1)));
  rec->mouse_y = static_cast<int32_t>(std::clamp<int64_t>(y, 0, std::max(0, screen_height - 1)));
  rec->wheel = rec->view_wheel[view];
  rec->left = static_cast<uint8_t>(rec->view_left[view]);
  rec->right = rec->view_right[view];
  rec->middle = rec->view_middle[view];
}

void mix_input_reset() {
  app_input.kind = -1;
  app_input.key = 0;
  app_input.scan = 0;
  app_input.wheel = 0;
  app_input.enter = 0;
  // A joystick button's edge lasts the frame of its poll; the previous bits stay for the next.
  std::memset(app_input.joy_button_state, 0, sizeof app_input.joy_button_state);
}

void mix_input_to_row(int32_t view) {
  if (view < 3 || view > 7) return;
  const int32_t row = view - 3;
  send_source(row);
  if (row <= 3) send_chain(row);
}

void mix_input_to_focus() {
  app_ctx_set_mouse(&app_input, -1);
  send_to_focus();
}

void mix_input_to_focus_own_pointer() {
  own_pointer = true;
  send_to_focus();
  own_pointer = false;
}
