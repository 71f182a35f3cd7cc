/*
 * Connects named controls to the controller bytes of the current message. A name is looked up in a
 * hash index over the control table, its row gives a controller number, and that number selects
 * the changed flag and value byte in `app_input`. The read and toggle functions share this one
 * path and differ only in how they scale and store the byte; they leave the changed flag set, so
 * repeated queries during one dispatch agree. The touch-pad functions bypass the table and work on
 * atomic state that other threads may read.
 */
#include "core/midi_controls.h"

#include <cstring>

#include "core/input.h"

// A row added or removed needs `midi_control_count` changed with it: the index hashes exactly that
// many names, and a row left empty would hand it a null name. The null row at the end stops the
// pointer walks further down. Names must keep their five-character "midi_" prefix, which one
// look-up skips by length.
midi_control midi_controls[midi_control_count + 1] = {
    {"midi_mixer_xfade", 0, 0},
    {"midi_mixer_xfade2", 0, 0},
    {"midi_mixer_xfade3", 0, 0},
    {"midi_mixer_contrast", 0, 0},
    {"midi_mixer_brightness", 0, 0},
    {"midi_mixer_colorize", 0, 0},
    {"midi_mixer_colorize_color", 0, 0},
    {"midi_mixer_blur", 0, 0},
    {"midi_mixer_tdistort", 0, 0},
    {"midi_mixer_master_level", 0, 0},
    {"midi_snap_screen", 0, 0},
    {"midi_snap_state", 0, 0},
    {"midi_save_avi", 0, 0},
    {"midi_mixer_tdistort_map", 0, 0},
    {"midi_monoscope", 0, 0},
    {"midi_timeline_play", 0, 0},
    {"midi_mixer_fader_fmap_3rd", 0, 0},
    {"midi_mixer_key_down", 0, 0},
    {"midi_mixer_key_up", 0, 0},
    {"midi_mixer_key_color", 0, 0},
    {"midi_mixer_row_size", 0, 0},
    {"midi_mixer_row_pos", 0, 0},
    {"midi_mixer_row_start", 0, 0},
    {"midi_mixer_fader_fmap", 0, 0},
    {"midi_mixer_fader_key_level", 0, 0},
    {"midi_mixer_fader_outline", 0, 0},
    {"midi_mixer_fader_outline_r", 0, 0},
    {"midi_mixer_fader_outline_g", 0, 0},
    {"midi_mixer_fader_outline_b", 0, 0},
    {"midi_mixer_fader_rotate", 0, 0},
    {"midi_mixer_fader_rotate_add", 0, 0},
    {"midi_mixer_fader_rotate_dir", 0, 0},
    {"midi_mixer_fader_seq", 0, 0},
    {"midi_mixer_fader_seq_delay", 0, 0},
    {"midi_mixer_fader2_fmap", 0, 0},
    {"midi_mixer_fader2_key_level", 0, 0},
    {"midi_mixer_fader2_outline", 0, 0},
    {"midi_mixer_fader2_outline_r", 0, 0},
    {"midi_mixer_fader2_outline_g", 0, 0},
    {"midi_mixer_fader2_outline_b", 0, 0},
    {"midi_mixer_fader2_rotate", 0, 0},
    {"midi_mixer_fader2_rotate_add", 0, 0},
    {"midi_mixer_fader2_rotate_dir", 0, 0},
    {"midi_mixer_fader2_seq", 0, 0},
    {"midi_mixer_fader2_seq_delay", 0, 0},
    {"midi_mixer_fader3_fmap", 0, 0},
    {"midi_mixer_fader3_key_level", 0, 0},
    {"midi_mixer_fader3_outline", 0, 0},
    {"midi_mixer_fader3_outline_r", 0, 0},
    {"midi_mixer_fader3_outline_g", 0, 0},
    {"midi_mixer_fader3_outline_b", 0, 0},
    {"midi_mixer_fader3_rotate", 0, 0},
    {"midi_mixer_fader3_rotate_add", 0, 0},
    {"midi_mixer_fader3_rotate_dir", 0, 0},
    {"midi_mixer_fader3_seq", 0, 0},
    {"midi_mixer_fader3_seq_delay", 0, 0},
    {"midi_mixer_fader_gen_rnd", 0, 0},
    {"midi_mixer_fader_gen_sin", 0, 0},
    {"midi_mixer_fader_gen_frq", 0, 0},
    {"midi_mixer_fader_gen_dly", 0, 0},
    {"midi_mixer_fader2_gen_rnd", 0, 0},
    {"midi_mixer_fader2_gen_sin", 0, 0},
    {"midi_mixer_fader2_gen_frq", 0, 0},
    {"midi_mixer_fader2_gen_dly", 0, 0},
    {"midi_mixer_fader3_gen_rnd", 0, 0},
    {"midi_mixer_fader3_gen_sin", 0, 0},
    {"midi_mixer_fader3_gen_frq", 0, 0},
    {"midi_mixer_fader3_gen_dly", 0, 0},
    {"midi_mixer_mouse_gen_rnd", 0, 0},
    {"midi_mixer_mouse_gen_sin", 0, 0},
    {"midi_mixer_mouse_gen_frq", 0, 0},
    {"midi_mixer_mouse_gen_dly", 0, 0},
    {"midi_posteffects_vid3d", 0, 0},
    {"midi_posteffects_vid3dsphere", 0, 0},
    {"midi_posteffects_luma_pixel", 0, 0},
    {"midi_posteffects_luma_blur", 0, 0},
    {"midi_posteffects_emboss_blur", 0, 0},
    {"midi_posteffects_pixelate_int", 0, 0},
    {"midi_posteffects_logz_sigma", 0, 0},
    {"midi_posteffects_outline", 0, 0},
    {"midi_presets_autochange", 0, 0},
    {"midi_presets_autochange_time", 0, 0},
    {"midi_presets_autochange_xfade", 0, 0},
    {"midi_presets_autochange_xfade_time", 0, 0},
    {"midi_generators_master_level", 0, 0},
    {"midi_bpm_tap", 0, 0},
    {"midi_bpm_sync", 0, 0},
    {"midi_mixer_master_volume", 0, 0},
    {"midi_touchpad_x", 0, 0},
    {"midi_touchpad_y", 0, 0},
    {"midi_touchpad_onoff", 0, 0},
    {"midi_touchpad_but1", 0, 0},
    {"midi_touchpad_but2", 0, 0},
    {"midi_touchpad_but3", 0, 0},
    {"midi_touchpad_but4", 0, 0},
    {"midi_touchpad_but5", 0, 0},
    {"midi_touchpad_but6", 0, 0},
    {"midi_touchpad_but7", 0, 0},
    {"midi_touchpad_but8", 0, 0},
    {"midi_touchpad_but9", 0, 0},
    {"midi_touchpad_but10", 0, 0},
    {"midi_touchpad_but11", 0, 0},
    {"midi_touchpad_but12", 0, 0},
    {"midi_relative_source1", 0, 0},
    {"midi_relative_source2", 0, 0},
    {"midi_relative_source3", 0, 0},
    {"midi_relative_master", 0, 0},
    {nullptr, 0, 0},
};

midi_touchpad_t midi_touchpad;
midi_relative_bank_t midi_relative_bank[4] = {};

namespace {
// The names never change, so one hash index built on first use replaces the scan (the mixer
// alone asks about 90 names per message). Names are unique, so the first row still wins.
constexpr uint32_t kSlots = 256;  // a power of two above twice the row count
// 32-bit FNV-1a over the bytes of the name; the cast keeps the result the same whether char is
// signed or not, and unsigned overflow simply wraps.
uint32_t name_hash(const char* s) {
  uint32_t h = 2166136261u;
  for (; *s; ++s) h = (h ^ static_cast<uint8_t>(*s)) * 16777619u;
  return h;
}
// Open addressing with linear probing: a slot holds a table row number, or -1 when empty. Only row
// numbers are stored, so binding or unbinding controllers never requires a rebuild.
struct name_index {
  int16_t row[kSlots];
  name_index() {
    for (int16_t& r : row) r = -1;
    for (int16_t i = 0; i < midi_control_count; ++i) {
      // The mask replaces a modulo, which works only because the slot count is a power of two; it
      // also wraps a probe from slot 255 to slot 0.
      uint32_t h = name_hash(midi_controls[i].name) & (kSlots - 1);
      while (row[h] >= 0) h = (h + 1) & (kSlots - 1);
      row[h] = i;
    }
  }
};
}  // namespace

midi_control* midi_control_find(const char* name) {
  if (!name) return nullptr;
  // Built by the first call, and C++ makes other threads arriving meanwhile wait until it is
  // complete.
  static const name_index index;
  // The loop needs no bound: 107 rows in 256 slots leave empty ones, so a probe for an unknown
  // name reaches one and ends.
  for (uint32_t h = name_hash(name) & (kSlots - 1);; h = (h + 1) & (kSlots - 1)) {
    const int16_t r = index.row[h];
    if (r < 0) return nullptr;
    // Different names can share a slot or sit in each other's probe path, so only the full
    // comparison decides.
    if (std::strcmp(midi_controls[r].name, name) == 0) return &midi_controls[r];
  }
}

namespace {
// The changed control's value byte, -1 when not changed.
int32_t changed_value(const char* name) {
  // The enabled test matters because unassigned rows hold controller 0; without it they would all
  // react to that controller.
  const midi_control* c = midi_control_find(name);
  if (!c || !c->enabled || !app_input.midi_cc_changed[c->cc]) return -1;
  return app_input.midi_cc_value[c->cc];
}
// Doubling alone would stop at 254, so the top value is mapped separately: 64 gives 128, 126 gives
// 252 and 127 gives 255.
int32_t scale_255(int32_t v) { return v == 127 ? 255 : 2 * v; }
// Multiplies before dividing to keep precision: 64 in 10..20 gives 10 + 640 / 127 = 15. A reversed
// range works too: 64 in 100..0 gives 100 - 50 = 50. The span times v must fit in int32.
int32_t in_range(int32_t v, int32_t lo, int32_t hi) { return lo + ((hi - lo) * v) / 127; }
}  // namespace

// Compares with zero inclusively because 0 is a valid controller value; only -1 means unchanged.
int32_t midi_control_changed(const char* name) { return changed_value(name) >= 0 ? 1 : 0; }
int32_t midi_control_value(const char* name) { return changed_value(name); }

void midi_control_read(const char* name, int32_t* target) {
  const int32_t v = changed_value(name);
  if (v >= 0 && target) *target = v;
}
void midi_control_read_byte(const char* name, uint8_t* target) {
  const int32_t v = changed_value(name);
  if (v >= 0 && target) *target = static_cast<uint8_t>(v);
}
void midi_control_read_255(const char* name, int32_t* target) {
  const int32_t v = changed_value(name);
  if (v >= 0 && target) *target = scale_255(v);
}
void midi_control_read_255_byte(const char* name, uint8_t* target) {
  const int32_t v = changed_value(name);
  if (v >= 0 && target) *target = static_cast<uint8_t>(scale_255(v));
}
void midi_control_read_range(const char* name, int32_t* target, int32_t lo, int32_t hi) {
  const int32_t v = changed_value(name);
  if (v >= 0 && target) *target = in_range(v, lo, hi);
}
// The cast keeps the low 8 bits, so both ends of the range should lie within 0..255; a result of
// 300 would be stored as 44.
void midi_control_read_range_byte(const char* name, uint8_t* target, int32_t lo, int32_t hi) {
  const int32_t v = changed_value(name);
  if (v >= 0 && target) *target = static_cast<uint8_t>(in_range(v, lo, hi));
}
// The value byte plays no part, so a changed control flips the flag even at 0. Only the lowest bit
// flips, so the flag should hold 0 or 1, and a second call in the same dispatch flips it back.
void midi_control_toggle(const char* name, int32_t* flag) {
  if (changed_value(name) >= 0 && flag) *flag ^= 1;
}
void midi_control_toggle_byte(const char* name, uint8_t* flag) {
  if (changed_value(name) >= 0 && flag) *flag ^= 1;
}

int32_t midi_control_assigned(const char* name) {
  const midi_control* c = midi_control_find(name);
  return c && c->enabled ? 1 : 0;
}

// A result of 0 may be a real binding or an unassigned row; `midi_control_assigned` tells them
// apart.
int32_t midi_control_cc(const char* name) {
  const midi_control* c = midi_control_find(name);
  return c ? c->cc : -1;
}

// Scans the table, since the index is keyed by name. The result points into the row's string
// literal, so it stays valid and must not be freed.
const char* midi_control_name_by_cc(int32_t cc) {
  for (const midi_control* c = midi_controls; c->name; ++c)
    if (c->enabled && c->cc == cc) return c->name + 5;
  return nullptr;
}

// Names stay in place, which keeps the index and pointers to rows valid.
void midi_controls_unbind() {
  for (midi_control* c = midi_controls; c->name; ++c) c->cc = c->enabled = 0;
}

// Pass a real row: -1 would match the value that stands for no target.
int32_t midi_touchpad_targets(int32_t row) {
  return midi_touchpad.active.load(std::memory_order_relaxed) &&
                 midi_touchpad.mouse_target.load(std::memory_order_relaxed) == row
             ? 1
             : 0;
}

// The return value says only that the code is a pad code, not that anything was stored; the target
// keeps its value when the pad is inactive or steers another stage.
int32_t midi_touchpad_param(int32_t stage, int32_t* target, int32_t code, int32_t lo, int32_t hi) {
  if (code != 76 && code != 77) return 0;
  // Each field read once: a dispatch on the engine thread may change them meanwhile.
  const uint8_t active = midi_touchpad.active.load(std::memory_order_relaxed);
  // Relaxed loads prevent a data race but impose no order between fields, so the values may come
  // from before and after an update.
  const int32_t steered = midi_touchpad.param_target.load(std::memory_order_relaxed);
  if (target && active && steered == stage) {
    const int32_t axis = code == 76 ? midi_touchpad.x.load(std::memory_order_relaxed)
                                    : midi_touchpad.y.load(std::memory_order_relaxed);
    *target = in_range(axis, lo, hi);
  }
  return 1;
}

// Cleared field by field because a struct with atomic members can't be assigned as a whole. The
// targets return to -1, as 0 would name a real row or stage.
void midi_touchpad_reset() {
  midi_touchpad.configured = 0;
  midi_touchpad.active = 0;
  midi_touchpad.pending_button = 0;
  midi_touchpad.mode = 0;
  midi_touchpad.x = 0;
  midi_touchpad.y = 0;
  midi_touchpad.mouse_target = -1;
  midi_touchpad.param_target = -1;
  for (midi_relative_bank_t& b : midi_relative_bank) b = {};
}
