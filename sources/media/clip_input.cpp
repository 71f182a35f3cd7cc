// Clip player input: banks by digit and modifiers, clips by letter, transport and loop keys.
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "core/midi_controls.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/rng.h"
#include "gui/src_panel.h"
#include "platform/plat_file.h"
#include "sources/media/aviplay.h"
#include "sources/media/aviplay_panel.h"
#include "sources/media/vec_file.h"

namespace {
bool is_digit(uint8_t k) { return k >= '0' && k <= '9'; }

// Runs through the whole list without stopping, so every clip of the current bank with this key is
// selected in turn, unlike start_midi, which stops at the first.
void start_letter(aviplay_params* p, uint8_t key) {
  for (int32_t i = 0; i < avi_clip_count; ++i) {
    const avi_clip& c = avi_clips[i];
    if (c.open_failed || c.bank != static_cast<uint8_t>(p->bank) ||
        static_cast<uint8_t>(c.key) != key)
      continue;
    // A clip picked by hand ends a running group timer.
    p->group_timer = 0;
    avi_clip_select(p, i);
  }
}

// A note or a full controller starts the first clip that names it, whatever the bank.
void start_midi(aviplay_params* p, bool note, int32_t number) {
  for (int32_t i = 0; i < avi_clip_count; ++i) {
    const avi_clip& c = avi_clips[i];
    if ((note ? c.midi_note : c.midi_cc) != number) continue;
    p->group_timer = 0;
    avi_clip_select(p, i);
    return;
  }
}

// Controller events: clips by controller, knob 1 the speed, knob 3 the group interval, and
// the touch pad's rewind and frame offset.
void controller_input(const input_record* in, int32_t row, aviplay_params* p) {
  // Comes before the row check, so a controller can start a clip even when the row is outside 0 to
  // 3.
  if (in->midi_value == 127) start_midi(p, false, in->midi_cc);
  if (row < 0 || row > 3) return;
  if (in->knob_changed[row][0]) {
    int32_t v = p->fps_scale + in->knob_delta[row][0];
    p->fps_scale = v < -128 ? -128 : v > 128 ? 128 : v;
  }
  if (in->knob_changed[row][2]) {
    const int64_t step = in->left_ctrl ? 1000 : 100;
    // Worked out in 64 bits, so a large interval plus a large step cannot overflow before it is
    // limited.
    int64_t v = int64_t{p->group_interval} + in->knob_delta[row][2] * step;
    // Going below zero lands on 100, not 0: an interval of 300 with a delta of -4 gives -100 and
    // becomes 100.
    if (v < 0) v = 100;
    if (v > INT32_MAX) v = INT32_MAX;
    p->group_interval = static_cast<int32_t>(v);
    // A shortened interval also shortens the wait already running.
    if (p->group_timer > p->group_interval) p->group_timer = p->group_interval;
  }
  if (!midi_touchpad_targets(row)) return;
  if (midi_control_changed("midi_touchpad_x")) {
    const int32_t v = midi_control_value("midi_touchpad_x");
    if (v >= 64) {
      // Each half of the pad clears the other direction, so the two rewinds are not both set from
      // here.
      p->rewind_backward = 0;
      // 64 to 67 is a dead zone; from there the value rises from 3 at 68 to 180 at 127.
      p->rewind_forward = v >= 68 ? 3 * v - 201 : 0;
    } else {
      p->rewind_forward = 0;
      // The mirror of the right half: 60 to 63 gives 0, 59 gives 3 and 0 gives 180.
      p->rewind_backward = v <= 59 ? 180 - 3 * v : 0;
    }
  }
  if (midi_control_changed("midi_touchpad_y")) {
    const int32_t v = midi_control_value("midi_touchpad_y");
    p->touch_offset = 0;
    if (v <= 48) p->touch_offset = v - 47;
    if (v >= 80) p->touch_offset = v - 79;
  }
}

// Indexes avi_clips without a check, so the caller must have tested p->clip against the clip
// count.
void playback_key(aviplay_params* p, uint8_t key) {
  avi_clip* c = &avi_clips[p->clip];
  int32_t lo, hi;
  avi_loop_range(p, &lo, &hi);
  const int32_t now = eng_time_ms;
  const int32_t here = c->deinterlace ? (p->frame >> 1) : p->frame;
  switch (key) {
    case 'A': p->xfade = !p->xfade; break;
    case 'E': p->keep_frame = !p->keep_frame; break;
    case 'R': {
      const int64_t w = static_cast<int64_t>(hi) - lo + 1;
      // Both ends can be drawn, hence the + 1. An empty range falls back to lo, which also avoids
      // a remainder by zero.
      p->ref_frame = p->frame = w >= 1 ? static_cast<int32_t>(lo + eng_rand() % w) : lo;
      p->ref_time = now;
      break;
    }
    case 'W': p->rewind_forward = 250; break;
    case 'Q': p->rewind_backward = 500; break;
    case 'T': p->rand_frame = 1; break;
    case 'P': c->pingpong = !c->pingpong; break;
    case 'L': c->loop = !c->loop; break;
    case 'X': p->mouse_pos = 1; break;
    case 'G':
      if (!c->group[0]) break;
      // G works as a switch: a running timer is stopped, otherwise a full interval starts and the
      // clip's group name is copied, so later clip changes leave the name alone.
      if (p->group_timer != 0) {
        p->group_timer = 0;
      } else {
        p->group_timer = p->group_interval;
        for (int i = 0; i < 32; ++i) p->group_name[i] = c->group[i];
      }
      break;
    case 'V':
      p->vector_save = !p->vector_save;
      // Only switching the save off closes the file, and only when one is open.
      if (!p->vector_save && avi_vec_file.load() >= 0) aviplay_vec_close();
      log_msg("vector save: %d", p->vector_save);
      break;
    case 'S':
      // Collects the operator's picks as free-slot list lines; silently nothing when the file
      // can't be written.
      if (const int fd = plat_open_append("avi_list.txt"); fd >= 0) {
        const std::string line = std::string("_ _ ") + c->path + "\n";
        plat_write(fd, line.data(), static_cast<int64_t>(line.size()));
        plat_close(fd);
      }
      break;
    case 'D': {
      {
        // The buffer is freed and both pointers cleared in one hold of the lock, so another holder
        // cannot find a pointer to freed memory.
        std::lock_guard<std::mutex> hold(avi_clip_lock);
        delete[] c->scale_buffer;
        c->scale_buffer = nullptr;
        c->field_buffer = nullptr;
      }
      c->deinterlace = !c->deinterlace;
      c->fps = c->deinterlace ? c->fps * 2 : c->fps / 2;
      // Comes after the flag is flipped, so the map is built for the new mode.
      avi_scale_map_build(p->clip);
      break;
    }
    case 'F': c->first_field = !c->first_field; break;
    case 'I':
      // The start must stay at least two frames before the end: with frame_end 100, 98 is accepted
      // and 99 refused. O applies the same distance from the other side.
      if (static_cast<int64_t>(p->frame_end) - here > 1) p->frame_start = here;
      break;
    case 'O':
      if (static_cast<int64_t>(here) - p->frame_start > 1) p->frame_end = here;
      break;
    case 'Y': p->frame_start = 0; break;
    case 'U': p->frame_end = p->clip_length - 1; break;
    default: break;
  }
}
// Scratching holds the frame under the hand; leaving it plays on from that frame.
// A jog lights the step button of its direction on each panel place that shows the row.
void light_step_button(int32_t row, int32_t button) {
  for (int32_t place = 0; place < 2; ++place)
    if (gui_srcpanel_row_of(place) == row) aviplay_panel_state[place].flash[button] = 4;
}

void toggle_scratch(aviplay_params* p) {
  if (!p->scratch) {
    p->scratch = 1;
    p->manual_frame = p->frame;
  } else {
    p->scratch = 0;
    // Time and frame are set together, so playback counts on from the held frame and not from
    // where it would have been by now.
    p->ref_time = eng_time_ms;
    p->ref_frame = p->frame;
  }
}
}  // namespace

// Handles one input record by its kind. Digits choose a bank by modifier: none 0 to 9, left Ctrl
// 10 to 19, left Alt 20 to 29, both 30 to 39, Shift 40 to 49, and all three 50 to 59.
void avi_input(source_ctx* ctx, aviplay_params* p) {
  const input_record* in = ctx->input;
  if (!in) return;
  const bool lctrl_only = in->left_ctrl && !in->left_alt && !in->shift;
  const bool lalt_only = in->left_alt && !in->left_ctrl && !in->shift;
  const uint8_t k = in->key;
  if (in->kind == 2) {
    if (!in->ctrl && !in->left_alt && !in->shift) {
      if (is_digit(k)) {
        p->bank = k - '0';
        return;
      }
      // No return here: space, plus and minus pass through the letter search and are then handled
      // below as well.
      start_letter(p, k);
    }
    // Needs a clip, since both branches work from the current frame.
    if (k == ' ' && !in->ctrl && p->clip != -1) {
      if (!in->alt) {
        p->direction = !p->direction;
        p->ref_time = eng_time_ms;
        p->ref_frame = p->frame;
      } else {
        toggle_scratch(p);
      }
    }
    if (k == '-' || k == '+') {
      // Banks wrap within 0 to 99: ten down from 5 gives 95, ten up from 95 gives 5.
      if (lctrl_only)
        p->bank = k == '-' ? (p->bank - 10 < 0 ? p->bank + 90 : p->bank - 10)
                           : (p->bank + 10 >= 100 ? p->bank - 90 : p->bank + 10);
      else
        p->bank = k == '-' ? (p->bank - 1 < 0 ? 99 : p->bank - 1) : (p->bank + 1) % 100;
    }
    if (lctrl_only) {
      if (is_digit(k)) {
        p->bank = 10 + k - '0';
        return;
      }
      // The clip can be -1 when none is selected, and playback_key would then index before the
      // array.
      if (p->clip >= 0 && p->clip < avi_clip_count) playback_key(p, k);
    }
    if (lalt_only) {
      if (k == 'G') p->vector_mode = !p->vector_mode;
      if (is_digit(k)) {
        p->bank = 20 + k - '0';
        return;
      }
    }
    if (in->left_alt && in->left_ctrl && is_digit(k)) {
      p->bank = (in->shift ? 50 : 30) + k - '0';
      return;
    }
    if (in->left_alt && in->left_ctrl && in->shift && k == 'T' && p->clip >= 0 &&
        p->clip < avi_clip_count)
      avi_thumb_make(p->clip, p->frame);
    if (in->shift && !in->left_ctrl && !in->left_alt && is_digit(k)) p->bank = 40 + k - '0';
    return;
  }
  if (in->kind == 3) {
    // The record carries the button's state: every move while it is held repeats it.
    if (in->middle && !p->wheel_button_held) toggle_scratch(p);
    // Keeps the last button state, so the toggle above fires once per press.
    p->wheel_button_held = in->middle ? 1 : 0;
    if (p->scratch) {
      // The factors multiply: one wheel step with left Ctrl and Shift gives a jog of 100.
      p->jog = in->wheel * (in->left_ctrl ? 4 : 1) * (in->shift ? 25 : 1);
      if (eng_gui_shown && p->jog) light_step_button(ctx->row, p->jog < 0 ? 0 : 1);
    }
    return;
  }
  if (in->kind == 5) {
    start_midi(p, true, in->midi_note);
    return;
  }
  if (in->kind == 4) {
    controller_input(in, ctx->row, p);
    return;
  }
  if (in->kind == 1 && in->left_ctrl) {
    // Clears what playback_key set for the same four keys; its other keys are switches or single
    // actions and need no ending.
    if (k == 'W') p->rewind_forward = 0;
    if (k == 'Q') p->rewind_backward = 0;
    if (k == 'T') p->rand_frame = 0;
    if (k == 'X') p->mouse_pos = 0;
  }
}
