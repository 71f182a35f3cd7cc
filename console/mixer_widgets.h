// Pieces the mixer windows share: mixer values by parameter name, two-state switches over an
// engine int (the cycle widgets' getters and setters take no argument, so each switch gets a
// slot of its own), descriptor makers and the cross-fade generator block.
#pragma once
#include <cstdint>

#include "gui/gui_widgets.h"
#include "gui/gui_widgets_pic.h"

struct param_gen;

// The mixer value of that parameter name, with its range; a name the table lacks binds a
// spare int (and logs), so a window is never built over a null pointer.
struct gui_mixer_value {
  int32_t* value;
  int32_t min, max;
};
gui_mixer_value gui_mixer_param(const char* name);

// How a switch reads and writes its int.
enum gui_switch_kind : uint8_t {
  GUI_SWITCH_ON_OFF = 0,        // state 1 while not 0; stores 1 / 0
  GUI_SWITCH_DIR_NEGATIVE,      // state 1 while negative; stores 1 / -1
  GUI_SWITCH_DIR_NOT_POSITIVE,  // state 1 while 0 or less; stores 1 / -1
};
// Forgets every switch (a new build); the panel has room for 64.
void gui_mixer_switches_reset();
// A two-state cycle over `value` with the off and on labels; null when the slots are used up.
gui_w_cycle* gui_mixer_switch(int32_t* value, gui_switch_kind kind, const char* off, const char* on);
// Labels "#03#<word>~166~#05#~160~~161~" (off) and "#03#<word>~166~#01#~162~~163~" (on) kept
// for the panel's life; word is at most 15 characters.
gui_w_cycle* gui_mixer_word_switch(int32_t* value, const char* word);

gui_w_slider gui_mixer_bar(uint8_t flags, const char* label, uint8_t w, uint8_t h, gui_mixer_value v);
gui_w_number gui_mixer_number(const char* label, gui_mixer_value v);

// The cross-fade generator block: bars, numbers, wave name and scope of one generator, its
// rand/len and freq/off pairs chosen by the generator's panel switches (flipped by a click on
// the pair's label). `prefix` names the generator's parameters ("cross_fade_gen", "gen" ...).
struct gui_gen_block {
  gui_w_slider rand, len, sin, freq, off, hold;
  gui_w_sliderpair rand_len, freq_off;
  gui_w_label label;
  gui_w_number n_rand, n_len, n_sin, n_freq, n_off, n_hold;
  gui_w_numberpair n_rand_len, n_freq_off;
  gui_w_textfn wave;
  gui_w_scope scope;
};
void gui_gen_block_add(gui_window* w, gui_gen_block* b, param_gen* g, const char* prefix,
                       const char* label, int32_t row);
