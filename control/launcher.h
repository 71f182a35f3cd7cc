// The launcher: saved states kept as presets (script text, thumbnail, MIDI note) in 8 banks
// of 64 slots, and the one pending launch that a runner carries out on the engine thread.
// Results: 0 found or done, 1 not (out-arguments untouched on 1).
#pragma once
#include <cstdint>

#include "gfx/image.h"

constexpr int lp_bank_count = 8;
constexpr int lp_slots_per_bank = 64;
constexpr uint8_t lp_no_note = 255;

struct lp_slot {
  uint8_t used;
  uint8_t auto_play;
  char* name;       // the preset file's path as added
  char* script;     // the file's whole text
  image thumbnail;  // all zero when the preset has no picture
  uint8_t midi_note;
};
struct lp_bank {
  uint8_t key_letter;  // 0: unnamed
  lp_slot slots[lp_slots_per_bank];
};
extern lp_bank lp_banks[lp_bank_count];

// The pending launch: the launcher's own copy of a script, taken when it was launched, due at
// an engine time; null when none. Set it through lp_set_pending_script or lp_launch_slot.
extern const char* lp_pending_script;
extern int32_t lp_pending_time;

// Zeroes the banks without releasing (start of a run).
void lp_clear_banks();
// Releases every slot's texts and pictures, then clears (end of a run, tests).
void lp_free_banks();
int lp_add_preset(const char* path, int replace);
int lp_find_by_name(const char* name, int32_t* bank, int32_t* slot);
int lp_find_by_note(uint8_t note, int32_t* bank, int32_t* slot);
int32_t lp_count_selected();
int lp_nth_selected(int32_t n, int32_t* bank, int32_t* slot);
const char* lp_slot_name(int32_t bank, int32_t slot);
uint8_t lp_slot_used(int32_t bank, int32_t slot);
image* lp_slot_picture(int32_t bank, int32_t slot);
const char* lp_slot_name_unchecked(int32_t bank, int32_t slot);
uint8_t lp_slot_selected(int32_t bank, int32_t slot);
void lp_set_slot_selected(int32_t bank, int32_t slot, uint8_t flag);
void lp_launch_slot(int32_t bank, int32_t slot, int32_t delay_ms);
void lp_launch_by_name(const char* name);
// A copy of `text` becomes the pending launch (null: none), so its owner may free it at once.
void lp_set_pending_script(const char* text);

// Banks by key letter.
int32_t lp_bank_of_key(uint8_t key, int32_t n);
void lp_first_free_slot(uint8_t key, int32_t* bank, int32_t* slot);
void lp_find_keyed_by_name(uint8_t key, const char* name, int32_t* bank, int32_t* slot);
// Take ownership of name and script (and the picture's pixels) only when they return 0.
int lp_store_slot(uint8_t key, char* name, char* script, const image* picture, uint8_t note);
int lp_replace_slot(uint8_t key, const char* name, char* script, const image* picture,
                    uint8_t note);

// Once a frame on the engine thread: a pending launch whose time has come is inserted as
// events at the engine time and cleared.
void lp_run_pending();
