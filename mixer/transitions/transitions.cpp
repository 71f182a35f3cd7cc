// The transition table, the request paths and the two hooks of the mixer frame.
#include "mixer/transitions/transitions.h"

#include <cctype>
#include <climits>
#include <cstring>

#include "core/bands.h"
#include "core/script_define.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/mem.h"
#include "mixer/transitions/trans_buffers.h"

// The order must match the rows of preset_transitions, because entries are picked by position.
const char gui_presets_transitions[] = "cross|adds|blow|stripe_shift|block_move|motion|adds_blur";

// Row order must match the trans_kind values, which are used directly as indexes. motion takes no
// snapshot because it records live frames itself.
const preset_transition preset_transitions[preset_transition_count + 1] = {
    {"cross", nullptr, 1, mix_trans_cross, nullptr},
    {"adds", nullptr, 1, mix_trans_adds, nullptr},
    {"blow", mix_trans_blow_init, 1, mix_trans_blow, nullptr},
    {"stripe_shift", mix_trans_stripe_shift_init, 1, mix_trans_stripe_shift,
     mix_trans_stripe_shift_param},
    {"block_move", mix_trans_block_move_init, 1, mix_trans_block_move, nullptr},
    {"motion", mix_trans_motion_init, 0, mix_trans_motion, nullptr},
    {"adds_blur", nullptr, 1, mix_trans_adds_blur, nullptr},
    {nullptr, nullptr, 0, nullptr, nullptr},
};

uint8_t mix_transition_state = 0;
uint8_t mix_transition_index = 0;
int32_t mix_transition_param = 0;
int32_t mix_transition_duration = 0;
int32_t mix_transition_start = 0;

namespace {

const char* skip_space(const char* s) {
  while (*s && std::isspace(static_cast<unsigned char>(*s))) ++s;
  return s;
}

// Leading decimal integer with an optional sign, saturated to 32 bits; 0 without digits.
int32_t leading_int(const char* s) {
  s = skip_space(s);
  bool neg = false;
  if (*s == '+' || *s == '-') neg = *s++ == '-';
  int64_t v = 0;
  while (*s >= '0' && *s <= '9') {
    v = v * 10 + (*s++ - '0');
    // Capping inside the loop keeps a long run of digits from overflowing 64 bits. The cap is one
    // above INT32_MAX so that a negated value can still reach INT32_MIN.
    if (v > int64_t{INT32_MAX} + 1) v = int64_t{INT32_MAX} + 1;
  }
  if (neg) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  return static_cast<int32_t>(v);
}

// One comma-separated field, trimmed, into out (cut to its size).
const char* take_field(const char* s, char* out, size_t size) {
  // " 2000 , blow" yields "2000" and returns the text after the comma. At the end of the text the
  // returned pointer stays on the terminator, so further calls give empty fields.
  s = skip_space(s);
  const char* end = std::strchr(s, ',');
  const char* stop = end ? end : s + std::strlen(s);
  const char* last = stop;
  while (last > s && std::isspace(static_cast<unsigned char>(last[-1]))) --last;
  size_t n = static_cast<size_t>(last - s);
  if (n >= size) n = size - 1;
  std::memcpy(out, s, n);
  out[n] = 0;
  return end ? end + 1 : stop;
}

bool kind_ok(int32_t kind) { return kind >= 0 && kind < preset_transition_count; }

}  // namespace

int32_t mix_transition_level(int64_t elapsed, int64_t duration) {
  if (duration <= 0) return 0;
  // Not clamped: the step calls render only with elapsed below duration, which keeps the level
  // within 0..254.
  return static_cast<int32_t>(elapsed * 255 / duration);
}

int32_t mix_transition_find(const char* name) {
  if (!name) return -1;
  for (int32_t i = 0; preset_transitions[i].name; ++i)
    if (std::strcmp(preset_transitions[i].name, name) == 0) return i;
  return -1;
}

int mix_transition_request(int32_t kind, int32_t duration, int32_t param, uint8_t state) {
  // Checked before anything is written, so a refused request leaves a running transition
  // untouched. An accepted one replaces it, and the next frame's hooks start it.
  if (!kind_ok(kind) || (state != 1 && state != 3)) return 0;
  if (duration > mix_transition_duration_max) duration = mix_transition_duration_max;
  mix_transition_index = static_cast<uint8_t>(kind);
  mix_transition_duration = duration;
  mix_transition_param = param;
  mix_transition_state = state;
  return 1;
}

int32_t mix_transition_duration_text(const char* text) {
  if (!text) return 0;
  return script_define_value(skip_space(text), INT32_MIN, INT32_MAX);
}

int mix_event_scene_fade(const char* value) {
  if (!value) return 0;
  char duration[64], name[64], param[64];
  const char* s = take_field(value, duration, sizeof duration);
  s = take_field(s, name, sizeof name);
  take_field(s, param, sizeof param);
  const int32_t kind = mix_transition_find(name);
  if (kind < 0) return 0;
  const preset_transition& row = preset_transitions[kind];
  // A kind with its own parser gets the text, the others a plain number: "1500, stripe_shift, hor"
  // gives 0, "1500, block_move, 40" gives 40.
  const int32_t p = row.param ? row.param(param) : leading_int(param);
  return mix_transition_request(kind, mix_transition_duration_text(duration), p, 1);
}

void mix_transition_snapshot() {
  // The clean copy counts for one frame only. If the step did not run since the last snapshot
  // hook, the flag is down and frame_output is used instead.
  const bool fresh = trans_clean_valid;
  trans_clean_valid = 0;
  mix_motion_tempo_release();
  const uint8_t st = mix_transition_state;
  if (st != 1 && st != 3) return;
  // The index is a global that can be written without the request function, so it is checked again
  // before it selects a row.
  if (!kind_ok(mix_transition_index)) {
    mix_transition_state = 0;
    return;
  }
  if (!preset_transitions[mix_transition_index].takes_snapshot) return;
  // The last output went through the output finishing already; the copy taken before it keeps
  // the snapshot from being finished a second time when the step's frames are finished.
  const uint32_t* from = fresh && trans_clean_fits() ? trans_clean : frame_output;
  if (frame_snapshot && from && frame_snapshot != from)
    bands_copy_pixels(frame_snapshot, from, trans_frame_pixels());
  // For kinds with a snapshot, a request in state 3 becomes 1 here, the value the step starts
  // from.
  mix_transition_state = 1;
}

void mix_transition_step() {
  if (mix_transition_state == 1) {
    if (!kind_ok(mix_transition_index)) {
      mix_transition_state = 0;
    } else {
      const preset_transition& row = preset_transitions[mix_transition_index];
      // Set before the block below, so the first frame is drawn in the same call, right after init
      // and normally at elapsed 0.
      mix_transition_state = 2;
      mix_transition_start = eng_time_ms;
      if (row.takes_snapshot && !frame_snapshot) {
        log_msg("> mixer < transition: no snapshot frame, transition skipped");
        mix_transition_state = 0;
      } else if (row.init) {
        row.init(frame_snapshot);
      }
    }
  }
  if (mix_transition_state == 2) {
    // 64 bits: engine times far apart must not wrap; a clock moved back restarts at 0.
    int64_t elapsed = int64_t{eng_time_ms} - mix_transition_start;
    if (elapsed < 0) {
      mix_transition_start = eng_time_ms;
      elapsed = 0;
    }
    // Capped again because the duration is a global too; elapsed stays below it and so fits the
    // 32-bit cast.
    const int32_t duration = mix_transition_duration < mix_transition_duration_max
                                 ? mix_transition_duration
                                 : mix_transition_duration_max;
    // A finished transition draws nothing, which leaves the live mix in frame_output. A duration
    // of 0 or less ends here as well, so render functions called from here divide by a positive
    // number.
    if (elapsed >= duration || !kind_ok(mix_transition_index)) {
      mix_transition_state = 0;
    } else if (!frame_transition || !frame_output) {
      mix_transition_state = 0;
    } else {
      const preset_transition& row = preset_transitions[mix_transition_index];
      // Render reads the live mix from frame_output while writing to frame_transition, so the two
      // must be different buffers. The swap then makes the result the output without a copy.
      row.render(frame_transition, frame_snapshot, frame_output, static_cast<int32_t>(elapsed),
                 duration, mix_transition_param);
      mem_swap_ptr(frame_transition, frame_output);
    }
  }
  // Called after the state may have dropped to 0, so a motion that ends in this frame gives its
  // tempo back at once.
  mix_motion_tempo_release();
  // The picture as it leaves this step, before overlays and output finishing touch it.
  if (trans_clean_fits() && frame_output) {
    // Must follow the swap to catch the finished picture. It is made on idle frames too, so a
    // later request finds a recent one.
    bands_copy_pixels(trans_clean, frame_output, trans_frame_pixels());
    trans_clean_valid = 1;
  }
}
