/*
 * Ties text events to integer fields of mix_state through one table of names, ranges and optional
 * text hooks. An incoming event goes from mix_event_apply to mix_event_value, which splits it,
 * then through mix_param_find to mix_param_set_text, which writes the field. The way out is
 * mix_params_record_changes, which compares each field with its row's `last` and turns the
 * differences into event lines. Both directions update `last`, so a value that arrived as an event
 * is not emitted again. mix_params_mark_start has to run before the first recording walk.
 */
#include "mixer/mix_params.h"

#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "core/str.h"
#include "mixer/mixer_state.h"
#include "mixer/transitions/transitions.h"
#include "mixer/xfade/fader_maps.h"

namespace {

// Takes 64 bits so that the comparison comes before the narrowing to int32_t.
int32_t clampi(int64_t v, int32_t lo, int32_t hi) {
  return static_cast<int32_t>(v < lo ? lo : v > hi ? hi : v);
}

// Copies `s` cut of blanks at both ends, keeping its case (map names compare exactly).
void trim_copy(char* out, size_t size, const char* s, const char* e) {
  while (s < e && (*s == ' ' || *s == '\t')) ++s;
  while (e > s && (e[-1] == ' ' || e[-1] == '\t' || e[-1] == '\r' || e[-1] == '\n')) --e;
  // An all-blank range leaves n = 0 and gives an empty string. Longer text is cut to size - 1
  // characters to leave room for the end byte, so size must be at least 1.
  size_t n = static_cast<size_t>(e - s);
  if (n >= size) n = size - 1;
  std::memcpy(out, s, n);
  out[n] = 0;
}

// Sets the float accumulator and the integer position together so that they agree after a jump.
// The value is also returned because mix_param_set_text stores a hook's result in the row's field.
int32_t rotate_pos_set(int f, const char* text, int32_t lo, int32_t hi) {
  int32_t v = str_atoi_clamped(text, lo, hi);
  fader_refs r = mix_fader(f);
  *r.rotate_accum = static_cast<float>(v);
  *r.rotate_pos = v;
  return v;
}

// A direction's -1 is written "down", which every reader of states and records takes as -1;
// 0 and 1 are written as numbers.
void dir_to_text(int32_t v, char* buf, int buf_size) {
  if (!buf || buf_size <= 0) return;
  if (v == -1) std::snprintf(buf, static_cast<size_t>(buf_size), "down");
  else std::snprintf(buf, static_cast<size_t>(buf_size), "%d", v);
}

// Both hooks are null, so such a row is read by its range and written as a decimal number.
#define P(name, field, lo, hi) {name, &mix_state.field, -1, lo, hi, nullptr, nullptr}
// The range -1..1 is what sends these rows to the direction branch of mix_param_set_text.
#define PDIR(name, field) {name, &mix_state.field, -1, -1, 1, nullptr, dir_to_text}
#define PMAP(name, field) {name, &mix_state.field, -1, 0, 255, fadermap_from_text, fadermap_to_text}
// The generator's on switch is not among these rows; the fader generators have a separate row for
// it. freqmax is a parameter because those generators go to 128 and the others to 127.
#define GEN(prefix, g, freqmax)                                                        \
  P(prefix "_wave", g.wave, 0, 7), P(prefix "_rand", g.rand, 0, 127),                  \
      P(prefix "_sin", g.sin, 0, 127), P(prefix "_freq", g.freq, 0, freqmax),          \
      P(prefix "_off", g.off, 0, 127), P(prefix "_len", g.len, 0, 127),                \
      P(prefix "_hold", g.hold, 0, 127)
// `pre` makes both the row name and the field name: fader2 gives "fader2_mix" and
// mix_state.fader2_mix. Only the rotate position needs a setter, since it has an accumulator to
// keep in step.
#define FADER(pre, setter)                                                             \
  P(#pre "_mix", pre##_mix, 0, 1), P(#pre "_invert", pre##_invert, 0, 1),                \
      P(#pre "_outline", pre##_outline, 0, 1),                                          \
      P(#pre "_outline_fade", pre##_outline_fade, 0, 1),                                \
      PDIR(#pre "_outline_fade_dir", pre##_outline_fade_dir),                       \
      P(#pre "_rotate", pre##_rotate, 0, 1), P(#pre "_rotate_gen", pre##_rotate_gen, 0, 1), \
      P(#pre "_rotate_add", pre##_rotate_add, 0, 127),                                  \
      PDIR(#pre "_rotate_dir", pre##_rotate_dir),                                   \
      {#pre "_rotate_pos", &mix_state.pre##_rotate_pos, -1, 0, 255, setter, nullptr},            \
      P(#pre "_seq_play", pre##_seq_play, 0, 1), P(#pre "_seq_delay", pre##_seq_delay, 0, 127)

}  // namespace

// The null name in the last row stops every walk over the table, so it must stay last. A row's
// range also decides how its text is parsed: narrowing one to 0..1 turns it into a switch.
mixer_param mixer_params[] = {
    P("cross_fade", cross_fade, 0, 255),
    P("cross_fade2", cross_fade2, 0, 255),
    P("cross_fade3", cross_fade3, 0, 255),
    PMAP("fader_map", fader_map),
    P("fader_map_3rd", fader_map_3rd, 0, 1),
    PMAP("fader2_map", fader2_map),
    PMAP("fader3_map", fader3_map),
    P("blur", blur, 0, 127),
    P("contrast", contrast, 0, 127),
    P("brightness", brightness, 0, 127),
    P("colorize", colorize, 0, 127),
    P("colorize_color", colorize_color, 0, 255),
    P("key_down", key_down, 0, 255),
    P("key_up", key_up, 0, 255),
    P("key_color", key_color, 0, 255),
    P("blur_gen", blur_gen, 0, 1),
    P("time_distort_gen", time_distort_gen, 0, 1),
    P("contrast_gen", contrast_gen, 0, 1),
    P("brightness_gen", brightness_gen, 0, 1),
    P("colorize_gen", colorize_gen, 0, 1),
    P("colorize_color_gen", colorize_color_gen, 0, 1),
    P("cross_fade_gen", cross_fade_gen.on, 0, 1),
    GEN("cross_fade_gen", cross_fade_gen, 128),
    P("cross_fade2_gen", cross_fade2_gen.on, 0, 1),
    GEN("cross_fade2_gen", cross_fade2_gen, 128),
    P("cross_fade3_gen", cross_fade3_gen.on, 0, 1),
    GEN("cross_fade3_gen", cross_fade3_gen, 128),
    GEN("mouse_gen", mouse_gen, 127),
    GEN("gen", mix_gen, 127),
    P("time_distort", time_distort, 0, 255),
    PMAP("time_distort_map", time_distort_map),
    FADER(fader, fader_rotate_pos_set),
    FADER(fader2, fader2_rotate_pos_set),
    FADER(fader3, fader3_rotate_pos_set),
    P("fader_key_level", fader_key_level, 0, 127),
    P("fader2_key_level", fader2_key_level, 0, 127),
    P("fader3_key_level", fader3_key_level, 0, 127),
    P("blur_seq_play", blur_seq_play, 0, 1),
    P("fader_outline_r", fader_outline_r, 0, 255),
    P("fader_outline_g", fader_outline_g, 0, 255),
    P("fader_outline_b", fader_outline_b, 0, 255),
    P("fader2_outline_r", fader2_outline_r, 0, 255),
    P("fader2_outline_g", fader2_outline_g, 0, 255),
    P("fader2_outline_b", fader2_outline_b, 0, 255),
    P("fader3_outline_r", fader3_outline_r, 0, 255),
    P("fader3_outline_g", fader3_outline_g, 0, 255),
    P("fader3_outline_b", fader3_outline_b, 0, 255),
    P("time_distort_type", time_distort_type, 0, 3),
    P("gray", gray, 0, 1),
    P("key_level_clear", key_level_clear, 0, 1),
    P("effect_row_start", effect_row_start, 0, 255),
    P("effect_row_start_add", effect_row_start_add, 0, 255),
    P("effect_row_start_add_rand", effect_row_start_add_rand, 0, 255),
    P("effect_row_pos", effect_row_pos, 0, 255),
    P("effect_row_pos_add", effect_row_pos_add, 0, 255),
    P("effect_row_pos_add_rand", effect_row_pos_add_rand, 0, 255),
    P("effect_row_size", effect_row_size, 0, 255),
    P("effect_row_size_rand", effect_row_size_rand, 0, 255),
    P("midi_note", midi_note, 0, 255),
    {nullptr, nullptr, -1, 0, 0, nullptr, nullptr},
};

#undef P
#undef PMAP
#undef PDIR
#undef GEN
#undef FADER

static_assert(sizeof mixer_params / sizeof mixer_params[0] == mixer_param_count + 1,
              "the parameter table has 122 rows and its end row");

// Names match exactly, including case. The null for an unknown name can go straight into
// mix_param_set_text, which ignores it.
mixer_param* mix_param_find(const char* name) {
  if (!name) return nullptr;
  for (mixer_param* p = mixer_params; p->name; ++p)
    if (std::strcmp(p->name, name) == 0) return p;
  return nullptr;
}

void mix_param_set_text(mixer_param* row, const char* text) {
  if (!row || !row->value) return;
  if (!text) text = "";
  int32_t& v = *row->value;
  // The range is tested before the hook, so a from_text on a 0..1 row would not be called. A
  // switch given any other word keeps its value.
  if (row->min == 0 && row->max == 1) {
    if (!std::strcmp(text, "0") || !std::strcmp(text, "off")) v = 0;
    else if (!std::strcmp(text, "1") || !std::strcmp(text, "on")) v = 1;
  } else if (row->min == -1 && row->max == 1) {
    // A direction: "down" or a number (-1 down, 0 still, 1 up; larger ones clamped); any
    // other word turns it up.
    if (!std::strcmp(text, "down")) v = -1;
    else if (str_is_int(text)) v = str_atoi_clamped(text, -1, 1);
    else v = 1;
  } else if (row->value == &mix_state.time_distort_type) {
    // This row is recognised by its field's address because its words need no hook of their own.
    // Numbers still work: "7" is clamped to 3.
    if (!std::strcmp(text, "norm")) v = 1;
    else if (!std::strcmp(text, "fast")) v = 2;
    else if (!std::strcmp(text, "framemap")) v = 3;
    else v = str_atoi_clamped(text, 0, 3);
  } else if (row->from_text) {
    // The result is stored as it comes, so the hook itself must keep it in range.
    v = row->from_text(text, row->min, row->max);
  } else {
    v = str_atoi_clamped(text, row->min, row->max);
  }
  // Marks the value as already recorded, so the next mix_params_record_changes does not emit it
  // again.
  row->last = v;
}

void mix_param_text(const mixer_param* row, char* buf, int buf_size) {
  if (!buf || buf_size <= 0) return;
  buf[0] = 0;
  if (!row || !row->value) return;
  if (row->to_text) row->to_text(*row->value, buf, buf_size);
  else std::snprintf(buf, static_cast<size_t>(buf_size), "%d", *row->value);
}

int32_t fadermap_from_text(const char* text, int32_t, int32_t) {
  if (!text) text = "";
  const int32_t count = fader_map_count;
  // Numbers are tried before names. With 5 maps loaded, "200" gives 4; with none loaded, a number
  // gives 0. The limits passed in are ignored because the loaded count is the real bound.
  if (str_is_int(text)) return count > 0 ? clampi(str_atoi(text), 0, count - 1) : 0;
  for (int32_t i = 0; i < count; ++i)
    if (std::strcmp(fader_maps[i].name, text) == 0) return i;
  log_msg("fadermap %s not found", text);
  return 0;
}

void fadermap_to_text(int32_t index, char* buf, int buf_size) {
  if (!buf || buf_size <= 0) return;
  // An index the text setter never makes (the GUI slider reaches 255) keeps its number, so a
  // saved state gives it back clamped to the maps loaded then.
  if (index >= 0 && index < fader_map_count)
    std::snprintf(buf, static_cast<size_t>(buf_size), "%s", fader_maps[index].name);
  else
    std::snprintf(buf, static_cast<size_t>(buf_size), "%d", index);
}

// The from_text hook is not told which row it serves, so each fader has its own function carrying
// its index.
int32_t fader_rotate_pos_set(const char* text, int32_t lo, int32_t hi) {
  return rotate_pos_set(0, text, lo, hi);
}
int32_t fader2_rotate_pos_set(const char* text, int32_t lo, int32_t hi) {
  return rotate_pos_set(1, text, lo, hi);
}
int32_t fader3_rotate_pos_set(const char* text, int32_t lo, int32_t hi) {
  return rotate_pos_set(2, text, lo, hi);
}

// Only the first two comma-separated parts count: "blur , 64 ,x" sets blur to 64. Without a comma
// the whole string is the name and the text is empty.
void mix_event_value(const char* value) {
  if (!value) return;
  const char* comma = std::strchr(value, ',');
  const char* end = value + std::strlen(value);
  // Table names are far shorter than 63 characters, so a name cut to fit here cannot match a row
  // by accident.
  char name[64];
  char text[mix_param_text_size];
  trim_copy(name, sizeof name, value, comma ? comma : end);
  if (comma) {
    const char* next = std::strchr(comma + 1, ',');
    trim_copy(text, sizeof text, comma + 1, next ? next : end);
  } else {
    text[0] = 0;
  }
  mix_param_set_text(mix_param_find(name), text);
}

// The result tells whether the event kind was handled, not whether a field changed: "mixer" with
// an unknown parameter still returns 1.
int mix_event_apply(const char* name, const char* value) {
  if (name && std::strcmp(name, "fx_scene_fade") == 0) {
    mix_event_scene_fade(value);
    return 1;
  }
  if (!name || (std::strcmp(name, "mixer") != 0 && std::strcmp(name, "value") != 0)) return 0;
  mix_event_value(value);
  return 1;
}

// Without this, the -1 that `last` starts with would make the first recording walk emit every row
// whose value is not -1.
void mix_params_mark_start() {
  for (mixer_param* p = mixer_params; p->name; ++p) p->last = *p->value;
}

void mix_params_record_changes(mix_param_emit emit) {
  for (mixer_param* p = mixer_params; p->name; ++p) {
    // Only the values at the time of the walk are compared, so a change undone between two walks
    // leaves no event.
    if (*p->value == p->last) continue;
    if (emit) {
      char text[mix_param_text_size];
      // The extra 64 bytes hold the name, the comma and the end byte. The buffer is local to this
      // pass, so emit must copy the line if it keeps it.
      char line[mix_param_text_size + 64];
      mix_param_text(p, text, sizeof text);
      std::snprintf(line, sizeof line, "%s,%s", p->name, text);
      emit(line);
    }
    // Done without an emitter too, which lets a caller drop pending changes.
    p->last = *p->value;
  }
}
