// The presets' settings and the selection of a preset: the launcher's slot with its scene fade,
// and the automatic change the frame runs. The PRESETS panel edits these settings, the MIDI
// controls write them too.
#include "control/presets.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "control/control.h"
#include "control/launcher.h"
#include "core/clock.h"
#include "core/rng.h"
#include "gfx/image.h"
#include "mixer/transitions/transitions.h"

presets_state_t presets_state{};
presets_name_fn presets_name_hook = nullptr;
presets_redraw_fn presets_redraw_hook = nullptr;

namespace {
constexpr int32_t motion = 5;

// Field `index` of the transition list; "" past its end.
void transition_name(int32_t index, char* out, size_t size) {
  out[0] = 0;
  const char* p = gui_presets_transitions;
  for (int32_t i = 0; p && i < index; ++i) {
    p = std::strchr(p, '|');
    if (p) ++p;
  }
  if (!p || index < 0) return;
  size_t n = std::strcspn(p, "|");
  if (n >= size) n = size - 1;
  std::memcpy(out, p, n);
  out[n] = 0;
}
}  // namespace

void gui_presets_set_autochange_time(int32_t ms) { presets_state.autochange_time = ms < 1 ? 1 : ms; }

void gui_presets_reset() {
  img_free(&presets_state.name_picture);
  presets_state = presets_state_t{};
}

void gui_presets_select(int32_t bank, int32_t slot) {
  if (bank < 0 || bank >= lp_bank_count || slot < 0 || slot >= lp_slots_per_bank) return;
  presets_state_t& p = presets_state;
  lp_launch_slot(bank, slot, p.xfade_type == motion ? p.xfade_time >> 1 : 0);
  const char* name = lp_slot_name(bank, slot);
  // A copy: the slot's text goes when the slot is replaced.
  std::snprintf(p.last_name, sizeof p.last_name, "%s", name ? name : "");
  p.last_bank = static_cast<uint8_t>(bank);
  p.last_slot = static_cast<uint8_t>(slot);
  if (presets_name_hook) presets_name_hook(p.last_name);
  if (!p.xfade) return;
  char type[32];
  transition_name(p.xfade_type, type, sizeof type);
  char value[96];
  std::snprintf(value, sizeof value, "%d,%s,%d", p.xfade_time, type, p.param);
  rec_insert(eng_time_ms, "fx_scene_fade", value, 0);
}

void gui_presets_select_note(int32_t note) {
  if (note < 0 || note > 127) return;
  int32_t bank = 0, slot = 0;
  if (lp_find_by_note(static_cast<uint8_t>(note), &bank, &slot) != 0) return;
  gui_presets_select(bank, slot);
}

void gui_presets_autochange(int32_t ms) {
  presets_state_t& p = presets_state;
  if (!p.autochange) return;
  if (ms > 0) p.autochange_timer = ms > INT32_MAX - p.autochange_timer ? INT32_MAX : p.autochange_timer + ms;
  const int32_t n = lp_count_selected();
  if (n <= 0) return;
  // A time of 0 (a MIDI controller at 0, or before the builder ran) would divide by zero.
  const int64_t step = p.autochange_time < 1 ? 1 : p.autochange_time;
  const int64_t period = step * (p.autochange_mode == 2 ? 2 * n - 1 : n);
  if (p.autochange_timer >= period) p.autochange_timer = 0;
  const int32_t k = static_cast<int32_t>(p.autochange_timer / step);
  if (k == p.autochange_last_step) return;
  p.autochange_last_step = k;
  int32_t nth = k;
  switch (p.autochange_mode) {
    case 1: nth = n - 1 - k; break;
    case 2: nth = k < n ? k : 2 * n - 1 - k; break;
    case 3: nth = eng_rand() % n; break;
    default: break;
  }
  int32_t bank = 0, slot = 0;
  if (lp_nth_selected(nth, &bank, &slot) == 0) gui_presets_select(bank, slot);
}
