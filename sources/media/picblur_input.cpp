// Keys and the mouse of "picblur": letter commands, pictures by key letter, banks by digit,
// folder browsing, the left button placing the picture, and the row's relative MIDI knobs and
// the touch pad.
#include "core/midi_controls.h"
#include "core/input.h"
#include "core/mem.h"
#include "core/rng.h"
#include "sources/media/picblur.h"

namespace {
// Turns one input record into changes of the row's parameters, split by its kind: 4 for knobs and
// touch pad, 3 for the mouse, 2 for keys. Plain letters mostly edit parameters directly, while
// picture changes go through the select, bank and browse helpers. The key checks are not
// exclusive, so one key press with a modifier can pass through several of them. Position changes
// from letters and the touch pad are also copied to the shared pointer state.
void store_pointer(int32_t row, const picblur_params* p) {
  // The row's slot is row + 3 in arrays used up to index 7, so rows 0 to 4 pass.
  if (row < 0 || row + 3 >= 8) return;
  app_input.view_x[row + 3] = static_cast<int32_t>(static_cast<float>(screen_width - 1) * p->pos_x);
  app_input.view_y[row + 3] = static_cast<int32_t>(static_cast<float>(screen_height - 1) * p->pos_y);
}

void toggle(uint8_t& b) { b = b ? 0 : 1; }

void letter(picblur_params* p, int32_t row, uint8_t key) {
  switch (key) {
    // Steps of 2 both ways bring an even value exactly to 0, where the test stops it.
    case 'A': if (p->rand_size != 0) p->rand_size -= 2; break;
    case 'B': p->color_cut_type = (p->color_cut_type + 1) % 3; break;
    case 'C': toggle(p->blur_flash); break;
    case 'D': if (p->rot_size != 0) p->rot_size -= 2; break;
    case 'E': toggle(p->fire); break;
    case 'F': p->rot_size += 2; break;
    case 'G': if (p->shift_size != 0) p->shift_size -= 1; break;
    case 'H': p->shift_size += 1; break;
    case 'I': toggle(p->flash); break;
    case 'J': toggle(p->red); break;
    case 'K': toggle(p->green); break;
    case 'L': toggle(p->blue); break;
    // 7 is the last index of the cut level table.
    case 'M': if (p->color_cut < 7) ++p->color_cut; break;
    case 'N': if (p->color_cut != 0) --p->color_cut; break;
    case 'Q': picblur_bank_step(p, row, -1); break;
    case 'R':
      // For a non-negative draw this lands between 0.1 and about 0.9, away from the edges; a draw
      // of 128 gives 0.5.
      p->pos_x = static_cast<float>(eng_rand() % 256) / 320.0f + 0.1f;
      p->pos_y = static_cast<float>(eng_rand() % 256) / 320.0f + 0.1f;
      store_pointer(row, p);
      break;
    case 'S': p->rand_size += 2; break;
    case 'T':
      p->rand_size = p->rot_size = p->shift_size = 0;
      p->pos_x = p->pos_y = 0.5f;
      store_pointer(row, p);
      break;
    case 'V': toggle(p->color_cut_rand); break;
    case 'W': picblur_bank_step(p, row, 1); break;
    // X can reach 126 at most, from 122, and Z goes no lower than 1, from 5; a value of 4 stays.
    case 'X': if (p->blur < 123) p->blur += 4; break;
    case 'Z': if (p->blur > 4) p->blur -= 4; break;
    default: break;
  }
}
void controller_input(picblur_params* p, const input_record* in, int32_t row) {
  if (row < 0 || row > 3) return;
  if (in->knob_changed[row][0]) {
    const int32_t d = in->knob_delta[row][0];
    const int32_t dir = d > 0 ? 1 : -1;
    // Stop at the bank's end: further steps would only search the table again.
    for (int32_t n = d > 0 ? d : -d; n > 0; --n) {
      const int32_t before = p->index;
      picblur_bank_step(p, row, dir);
      if (p->index == before) break;
    }
  }
  if (in->knob_changed[row][2]) {
    // Left ctrl makes the steps four times coarser. The sum is clamped to 0 to 255, so 250 with a
    // delta of 3 ends at 255, the value at which the render skips zooming.
    const int64_t v = int64_t{p->scale} + int64_t{in->knob_delta[row][2]} * (in->left_ctrl ? 16 : 4);
    p->scale = static_cast<int32_t>(v < 0 ? 0 : v > 255 ? 255 : v);
  }
  if (!midi_touchpad_targets(row)) return;
  bool moved = false;
  if (midi_control_changed("midi_touchpad_x")) {
    p->pos_x = static_cast<float>(midi_control_value("midi_touchpad_x")) / 127.0f;
    moved = true;
  }
  if (midi_control_changed("midi_touchpad_y")) {
    // The pad's y axis is flipped: 127 gives 0, the top of the screen.
    p->pos_y = 1.0f - static_cast<float>(midi_control_value("midi_touchpad_y")) / 127.0f;
    moved = true;
  }
  if (moved) store_pointer(row, p);
}
}  // namespace

void picblur_input(source_ctx* ctx) {
  auto* p = static_cast<picblur_params*>(ctx->params);
  const input_record* in = ctx->input;
  if (!in) return;
  // A row outside the table becomes -1, which the controller code and store_pointer turn away.
  const int32_t row = ctx->row < picblur_rows ? ctx->row : -1;
  if (in->kind == 4) {
    controller_input(p, in, row);
    return;
  }
  if (in->kind == 3) {
    // The size test keeps the divisions below from dividing by zero.
    if (in->left && screen_width > 0 && screen_height > 0) {
      p->pos_x = static_cast<float>(in->mouse_x) / static_cast<float>(screen_width);
      p->pos_y = static_cast<float>(in->mouse_y) / static_cast<float>(screen_height);
    }
    return;
  }
  if (in->kind != 2 || in->right_ctrl || in->right_alt) return;
  const uint8_t key = in->key;
  // Picks the first picture with this key in the current bank.
  if (in->left_ctrl && picblur_count > 0) {
    for (int32_t i = 0; i < picblur_count; ++i)
      if (static_cast<uint8_t>(picblur_pics[i].key) == key && picblur_pics[i].bank == p->bank) {
        picblur_pic_select(p, row, i);
        break;
      }
  }
  // Left alt with W or Q steps through the folder, and only for a browse entry.
  if (in->left_alt && p->index >= 0 && p->index < picblur_count && picblur_pics[p->index].browse) {
    if (key == 'W') picblur_browse_step(p, row, 1);
    if (key == 'Q') picblur_browse_step(p, row, -1);
  }
  if (!in->ctrl && !in->alt && !in->left_ctrl && !in->left_alt) letter(p, row, key);
  if (key >= '0' && key <= '9') {
    // Left ctrl adds 10 and left alt 20, so digit 3 reaches banks 3, 13, 23 and, with both, 33.
    const int32_t b = (key - '0') + (in->left_ctrl ? 10 : 0) + (in->left_alt ? 20 : 0);
    // The bank changes only if some picture belongs to it; an empty bank leaves everything as it
    // was.
    for (int32_t i = 0; i < picblur_count; ++i)
      if (picblur_pics[i].bank == b) {
        p->bank = static_cast<uint8_t>(b);
        picblur_pic_select(p, row, i);
        break;
      }
  }
}
