/*
 * Binds GUI widgets to the mixer's integers. gui_mixer_param turns a parameter name into a pointer
 * with its range, and the bar and number makers wrap that into descriptors the caller stores.
 * Two-state switches live in a fixed table instead: each takes the next slot, whose own getter and
 * setter, generated at compile time, find the integer again. gui_gen_block_add combines these
 * pieces into the controls of one generator. A rebuild must drop the old windows, reset the table
 * and only then ask for new switches, since handed-out cycles point into it.
 */
#include "console/mixer_widgets.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/log.h"
#include "console/mixer_panel.h"
#include "mixer/mix_params.h"
#include "mixer/param_gen.h"

namespace {
// Shared by every name that is not found, so widgets bound to unknown names show and change the
// same integer.
int32_t spare_value = 0;

constexpr int kSwitches = 64;
struct switch_slot {
  int32_t* value;
  gui_switch_kind kind;
  gui_cycle_entry entries[2];
  char off[40], on[40];
  gui_w_cycle cycle;
};
// Must not move or be copied: a slot's cycle points to its own entries, and these point to its own
// label buffers.
switch_slot slots[kSwitches];
int32_t slot_count = 0;

int32_t slot_get(const switch_slot& s) {
  if (!s.value) return 0;
  switch (s.kind) {
    case GUI_SWITCH_DIR_NEGATIVE: return *s.value < 0 ? 1 : 0;
    case GUI_SWITCH_DIR_NOT_POSITIVE: return *s.value <= 0 ? 1 : 0;
    default: return *s.value != 0 ? 1 : 0;
  }
}
// Direction kinds store -1 for state 1 and 1 for state 0. An integer that starts at 0 can be read
// as either state, but it never gets 0 back from here.
void slot_set(const switch_slot& s, int32_t state) {
  if (!s.value) return;
  if (s.kind == GUI_SWITCH_ON_OFF)
    *s.value = state ? 1 : 0;
  else
    *s.value = state ? -1 : 1;
}

template <int S>
int32_t get_slot() {
  return slot_get(slots[S]);
}
template <int S>
void set_slot(int32_t v) {
  slot_set(slots[S], v);
}
template <size_t... I>
constexpr std::array<gui_int_getter, kSwitches> make_getters(std::index_sequence<I...>) {
  return {get_slot<I>...};
}
template <size_t... I>
constexpr std::array<gui_int_setter, kSwitches> make_setters(std::index_sequence<I...>) {
  return {set_slot<I>...};
}
// Entry i of both tables works on slots[i]. The tables are generated from kSwitches, so a larger
// limit needs no further change here.
constexpr auto getters = make_getters(std::make_index_sequence<kSwitches>{});
constexpr auto setters = make_setters(std::make_index_sequence<kSwitches>{});

const char* cat(char* out, size_t n, const char* a, const char* b) {
  std::snprintf(out, n, "%s%s", a, b);
  return out;
}
}  // namespace

gui_mixer_value gui_mixer_param(const char* name) {
  const mixer_param* p = mix_param_find(name);
  // An entry that exists but has no value pointer is treated like an unknown name. The range 0 to
  // 0 goes with the spare integer.
  if (!p || !p->value) {
    log_msg("> gui < mixer value %s unknown", name ? name : "(null)");
    return {&spare_value, 0, 0};
  }
  return {p->value, p->min, p->max};
}

// Blanks the cycles handed out so far, labels included, so no window may still be using them.
void gui_mixer_switches_reset() {
  std::memset(static_cast<void*>(slots), 0, sizeof slots);
  slot_count = 0;
}

gui_w_cycle* gui_mixer_switch(int32_t* value, gui_switch_kind kind, const char* off, const char* on) {
  if (slot_count >= kSwitches) {
    log_msg("> gui < mixer switches full");
    return nullptr;
  }
  const int32_t i = slot_count++;
  switch_slot& s = slots[i];
  s.value = value;
  s.kind = kind;
  // The labels are copied because callers may pass temporary buffers, as gui_mixer_word_switch
  // does. Each holds 39 characters; longer ones are cut.
  std::snprintf(s.off, sizeof s.off, "%s", off ? off : "");
  std::snprintf(s.on, sizeof s.on, "%s", on ? on : "");
  s.entries[0] = {s.off, "^HELP^"};
  s.entries[1] = {s.on, "^HELP^"};
  s.cycle = gui_w_cycle{2, -1, getters[size_t(i)], setters[size_t(i)], s.entries};
  return &s.cycle;
}

gui_w_cycle* gui_mixer_word_switch(int32_t* value, const char* word) {
  char off[40], on[40];
  // A word of 15 characters makes 4 + 15 + 5 + 4 + 10 = 38 characters, which just fits the 40-byte
  // buffers here and in the slot. Cutting the word keeps the codes behind it whole.
  std::snprintf(off, sizeof off, "#03#%.15s~166~#05#~160~~161~", word);
  std::snprintf(on, sizeof on, "#03#%.15s~166~#01#~162~~163~", word);
  return gui_mixer_switch(value, GUI_SWITCH_ON_OFF, off, on);
}

gui_w_slider gui_mixer_bar(uint8_t flags, const char* label, uint8_t w, uint8_t h, gui_mixer_value v) {
  return gui_slider_bar(flags, label, w, h, v.min, v.max, v.value, "^HELP^");
}

gui_w_number gui_mixer_number(const char* label, gui_mixer_value v) {
  return gui_w_number{label, v.min, v.max, v.value, -1, "^HELP^", -1};
}

// The window and the pairs get pointers into `b`, so the block has to stay at its address for as
// long as the window is used, and `g` must live as long.
void gui_gen_block_add(gui_window* w, gui_gen_block* b, param_gen* g, const char* prefix,
                       const char* label, int32_t r) {
  char name[64];
  auto range = [&](const char* field, int32_t* value) {
    gui_mixer_value v = gui_mixer_param(cat(name, sizeof name, prefix, field));
    v.value = value;  // the generator's own field, whatever the table says
    return v;
  };
  const gui_mixer_value rand = range("_rand", &g->rand), len = range("_len", &g->len);
  const gui_mixer_value sin = range("_sin", &g->sin), freq = range("_freq", &g->freq);
  const gui_mixer_value off = range("_off", &g->off), hold = range("_hold", &g->hold);
  // Each bar and the matching number below are made from the same value, so they edit one field of
  // the generator within one range.
  b->rand = gui_mixer_bar(0, "#02#r", 1, 4, rand);
  b->len = gui_mixer_bar(0, "#02#l", 1, 4, len);
  b->sin = gui_mixer_bar(0, "#02#s", 1, 4, sin);
  b->freq = gui_mixer_bar(0, "#02#f", 1, 4, freq);
  b->off = gui_mixer_bar(0, "#02#o", 1, 4, off);
  b->hold = gui_mixer_bar(0, "#02#h", 1, 4, hold);
  // The first panel switch chooses freq/off, the second rand/len.
  b->rand_len = gui_w_sliderpair{&b->rand, &b->len, &g->panel[1], -1};
  b->freq_off = gui_w_sliderpair{&b->freq, &b->off, &g->panel[0], -1};
  b->label = gui_w_label{label};
  b->n_rand = gui_mixer_number("#02#~169~rnd", rand);
  b->n_len = gui_mixer_number("#02#~169~len", len);
  b->n_sin = gui_mixer_number("#02#~169~", sin);
  b->n_freq = gui_mixer_number("#02#~169~frq", freq);
  b->n_off = gui_mixer_number("#02#~169~off", off);
  b->n_hold = gui_mixer_number("#02#~169~s&h", hold);
  // Uses the same switch as the bar pair above, so the bar and the number always change over
  // together.
  b->n_rand_len = gui_w_numberpair{&b->n_rand, &b->n_len, &g->panel[1], -1};
  b->n_freq_off = gui_w_numberpair{&b->n_freq, &b->n_off, &g->panel[0], -1};
  b->wave = gui_w_textfn{};
  b->wave.get = gui_gen_wave_text;
  // The generator travels as an integer in `arg` and is cast back in gui_gen_wave_text and
  // gui_gen_wave_next.
  b->wave.arg = reinterpret_cast<uintptr_t>(g);
  b->wave.click = gui_gen_wave_next;
  b->wave.help = "^HELP^";
  b->scope = gui_w_scope{2, 5, &g->out1, &g->offset, 10, "^HELP^", image{}};
  gui_window_add(w, 1, r, &b->rand_len, GUI_W_SLIDERPAIR);
  gui_window_add(w, 3, r, &b->sin, GUI_W_SLIDER);
  gui_window_add(w, 5, r, &b->freq_off, GUI_W_SLIDERPAIR);
  gui_window_add(w, 7, r, &b->hold, GUI_W_SLIDER);
  gui_window_add(w, 9, r, &b->label, GUI_W_LABEL);
  gui_window_add(w, 9, r + 1, &b->n_rand_len, GUI_W_NUMBERPAIR);
  gui_window_add(w, 9, r + 2, &b->n_sin, GUI_W_NUMBER);
  gui_window_add(w, 13, r + 2, &b->wave, GUI_W_TEXTFN);
  gui_window_add(w, 9, r + 3, &b->n_freq_off, GUI_W_NUMBERPAIR);
  gui_window_add(w, 9, r + 4, &b->n_hold, GUI_W_NUMBER);
  gui_window_add(w, 17, r, &b->scope, GUI_W_SCOPE);
}

const char* gui_gen_wave_text(uintptr_t gen, uint8_t*) {
  const auto* g = reinterpret_cast<const param_gen*>(gen);
  if (!g) return "";
  // Values other than 0, 1 and 2 show as "trg", negative ones included.
  switch (g->wave) {
    case 0: return "#02#sin";
    case 1: return "#02#saw";
    case 2: return "#02#sqr";
    default: return "#02#trg";
  }
}

void gui_gen_wave_next(uintptr_t gen) {
  auto* g = reinterpret_cast<param_gen*>(gen);
  if (!g || !gui_input.left_pressed) return;
  // Steps 0, 1, 2, 3 and back to 0. A negative wave counts as 0, so the click moves it to 1.
  const int32_t w = g->wave < 0 ? 0 : g->wave;
  g->wave = (w + 1) % 4;
}
