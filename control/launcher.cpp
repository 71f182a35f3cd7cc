/*
 * Keeps banks of launchable preset scripts and plays at most one pending script at a time. A
 * preset file is read into a slot with its name, thumbnail and MIDI note; a launch by place or
 * name copies the slot's text and a due time into the pending state, and lp_run_pending inserts
 * that text as events once the engine clock reaches the time. Slots own their texts and pictures,
 * so storing, replacing and freeing must agree on who releases what. The public slot calls count
 * banks from the first one with key letter 0, while the keyed searches give plain indexes into
 * lp_banks.
 */
#include "control/launcher.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "control/control.h"
#include "control/rec_line.h"
#include "core/clock.h"
#include "core/file.h"
#include "core/log.h"
#include "core/str.h"
#include "gfx/picture.h"

lp_bank lp_banks[lp_bank_count];
// Points into pending_text, so it must be set again after each assignment to that string; null
// means nothing is pending.
const char* lp_pending_script = nullptr;
int32_t lp_pending_time = 0;

namespace {
// Takes a length, so the source needs no terminator. The copy comes from malloc because
// release_slot gives it back with free.
char* dup_text(const char* t, size_t n) {
  char* c = static_cast<char*>(std::malloc(n + 1));
  if (!c) return nullptr;
  std::memcpy(c, t, n);
  c[n] = 0;
  return c;
}

bool valid(int32_t bank, int32_t slot) {
  return bank >= 0 && bank < lp_bank_count && slot >= 0 && slot < lp_slots_per_bank;
}

// Turns a caller's bank number into an index: if the first bank with key letter 0 is 2, bank 1
// means lp_banks[3]. The range check comes after the shift, and null stands for a place outside
// the table.
lp_slot* at(int32_t bank, int32_t slot) {
  const int32_t b = lp_bank_of_key(0, 0) + bank;
  return valid(b, slot) ? &lp_banks[b].slots[slot] : nullptr;
}

// Visits bank numbers 0.. and slots 0..63 until `match` holds; 0 and the place when it does.
template <typename F>
int search(F match, int32_t* bank, int32_t* slot) {
  const int32_t first = lp_bank_of_key(0, 0);
  for (int32_t b = first; b < lp_bank_count; ++b)
    for (int32_t s = 0; s < lp_slots_per_bank; ++s) {
      const lp_slot& p = lp_banks[b].slots[s];
      if (!p.used || !match(p)) continue;
      // Handed out relative to the first key-0 bank, so the result fits at() and lp_launch_slot
      // directly.
      if (bank) *bank = b - first;
      if (slot) *slot = s;
      return 0;
    }
  return 1;
}

void release_slot(lp_slot& s) {
  std::free(s.name);
  std::free(s.script);
  img_free(&s.thumbnail);
  s = lp_slot{};
}

// The pending launch's own copy of its text, taken at the launch, so a slot replaced or
// freed before the launch is due is harmless.
std::string pending_text;
// Whether a line launched it (the "preset" event): that line launches it again when a seek
// replays it, so the lines it inserts are made again by the line's time. A launch from the
// operator (a pad, a key, a dropped state) is live input, made once.
rec_insert_marks_t pending_marks{};
}  // namespace

// Zeroes the slots without releasing what they own, so filled banks have to go through
// lp_free_banks. The key letters become 0 as well, and the hold on the pending launch's maker is
// dropped before its marks are wiped.
void lp_clear_banks() {
  std::memset(lp_banks, 0, sizeof lp_banks);
  pending_text.clear();
  lp_pending_script = nullptr;
  lp_pending_time = 0;
  rec_maker_drop(pending_marks.made_by);
  pending_marks = {};
}

void lp_free_banks() {
  for (lp_bank& b : lp_banks)
    for (lp_slot& s : b.slots) release_slot(s);
  lp_clear_banks();
}

// The sum is not checked against lp_bank_count, so callers test it before indexing. An unknown key
// gives 0 whatever n is.
int32_t lp_bank_of_key(uint8_t key, int32_t n) {
  for (int32_t b = 0; b < lp_bank_count; ++b)
    if (lp_banks[b].key_letter == key) return b + n;
  return 0;
}

// Gives an index into lp_banks, not a number counted from the key-0 bank. A full bank passes the
// search on to the next one with the same key; -1 in both means no room.
void lp_first_free_slot(uint8_t key, int32_t* bank, int32_t* slot) {
  *bank = *slot = -1;
  for (int32_t b = 0; b < lp_bank_count; ++b) {
    if (lp_banks[b].key_letter != key) continue;
    for (int32_t s = 0; s < lp_slots_per_bank; ++s)
      if (!lp_banks[b].slots[s].used) {
        *bank = b;
        *slot = s;
        return;
      }
  }
}

void lp_find_keyed_by_name(uint8_t key, const char* name, int32_t* bank, int32_t* slot) {
  *bank = *slot = -1;
  if (!name) return;
  for (int32_t b = 0; b < lp_bank_count; ++b) {
    if (lp_banks[b].key_letter != key) continue;
    for (int32_t s = 0; s < lp_slots_per_bank; ++s) {
      const lp_slot& p = lp_banks[b].slots[s];
      if (p.used && p.name && std::strcmp(p.name, name) == 0) {
        *bank = b;
        *slot = s;
        return;
      }
    }
  }
}

// On 0 the slot owns name, script and the picture's pixels, and the first two must come from
// malloc. On 1 nothing was taken and the caller still owns them all.
int lp_store_slot(uint8_t key, char* name, char* script, const image* picture, uint8_t note) {
  int32_t b = -1, s = -1;
  lp_first_free_slot(key, &b, &s);
  if (b < 0) return 1;
  lp_slot& p = lp_banks[b].slots[s];
  p.used = 1;
  p.name = name;
  p.script = script;
  p.thumbnail = picture ? *picture : image{};
  p.midi_note = note;
  return 0;
}

// The name only finds the slot, which keeps its own copy and its auto_play flag. The old script
// and thumbnail are freed only after a match, so a failed call changes nothing.
int lp_replace_slot(uint8_t key, const char* name, char* script, const image* picture,
                    uint8_t note) {
  int32_t b = -1, s = -1;
  lp_find_keyed_by_name(key, name, &b, &s);
  if (b < 0) return 1;
  lp_slot& p = lp_banks[b].slots[s];
  std::free(p.script);
  img_free(&p.thumbnail);
  p.script = script;
  p.thumbnail = picture ? *picture : image{};
  p.midi_note = note;
  return 0;
}

int lp_add_preset(const char* path, int replace) {
  if (!path) return 1;
  uint8_t* buf = nullptr;
  const int32_t size = file_load_max(path, &buf, 1, file_max_text);
  if (size < 0) {
    log_fmt("launcher add preset: error loading %s", path);
    return 1;
  }
  char* script = dup_text(reinterpret_cast<const char*>(buf), static_cast<size_t>(size));
  file_free(buf, size);
  char* name = dup_text(path, std::strlen(path));
  if (!script || !name) {
    std::free(script);
    std::free(name);
    log_msg("ALLOC_MEM ERROR [size:%d]", size + 1);
    return 1;
  }
  // The thumbnail sits beside the file, its extension ".tga"; a "." at the very start of the
  // path is not an extension.
  std::string thumb = path;
  const size_t dot = thumb.rfind('.');
  // "sets/a.crs" becomes "sets/a.tga"; a path without a dot is tried as it stands.
  if (dot != std::string::npos && dot >= 1) thumb.replace(dot, std::string::npos, ".tga");
  image picture{};
  const bool has_picture = img_load_tga_file(thumb.c_str(), 0, &picture) == 0 && picture.pixels;
  if (!has_picture) picture = image{};
  uint8_t note = lp_no_note;
  char line[rec_line_max + 1];
  if (script_find_line(script, "midi_note", line, sizeof line, nullptr, nullptr)) {
    char field[32];
    str_field(line, field, 2, ',', 1);
    // The third field is held to what a byte can carry, so 300 is stored as 255.
    note = static_cast<uint8_t>(str_atoi_clamped(field, 0, 255));
  }
  const int r = replace ? lp_replace_slot(0, path, script, has_picture ? &picture : nullptr, note)
                        : lp_store_slot(0, name, script, has_picture ? &picture : nullptr, note);
  // Whatever the banks did not take is released here.
  if (r != 0) {
    std::free(script);
    img_free(&picture);
  }
  // A replaced slot keeps the name it had, so this copy is surplus even on success; after a
  // successful store it belongs to the slot.
  if (r != 0 || replace) std::free(name);
  return r;
}

int lp_find_by_name(const char* name, int32_t* bank, int32_t* slot) {
  if (!name) return 1;
  return search([name](const lp_slot& p) { return p.name && std::strcmp(p.name, name) == 0; },
                bank, slot);
}

int lp_find_by_note(uint8_t note, int32_t* bank, int32_t* slot) {
  return search([note](const lp_slot& p) { return p.midi_note == note; }, bank, slot);
}

int32_t lp_count_selected() {
  int32_t n = 0;
  for (const lp_bank& b : lp_banks)
    for (const lp_slot& s : b.slots)
      if (s.used && s.auto_play) ++n;
  return n;
}

int lp_nth_selected(int32_t n, int32_t* bank, int32_t* slot) {
  if (n < 0) return 1;
  int32_t seen = 0;
  // The counter moves only on selected slots, because && stops at the others. With n = 1 the first
  // selected slot compares 0 and the second compares 1 and matches.
  return search([&seen, n](const lp_slot& p) { return p.auto_play && seen++ == n; }, bank, slot);
}

const char* lp_slot_name(int32_t bank, int32_t slot) {
  const lp_slot* p = at(bank, slot);
  return p && p->used ? p->name : nullptr;
}

uint8_t lp_slot_used(int32_t bank, int32_t slot) {
  const lp_slot* p = at(bank, slot);
  return p ? p->used : 0;
}

image* lp_slot_picture(int32_t bank, int32_t slot) {
  lp_slot* p = at(bank, slot);
  return p ? &p->thumbnail : nullptr;
}

const char* lp_slot_name_unchecked(int32_t bank, int32_t slot) {
  const lp_slot* p = at(bank, slot);
  return p ? p->name : nullptr;
}

uint8_t lp_slot_selected(int32_t bank, int32_t slot) {
  const lp_slot* p = at(bank, slot);
  return p ? p->auto_play : 0;
}

void lp_set_slot_selected(int32_t bank, int32_t slot, uint8_t flag) {
  if (lp_slot* p = at(bank, slot)) p->auto_play = flag;
}

void lp_launch_slot(int32_t bank, int32_t slot, int32_t delay_ms) {
  const lp_slot* p = at(bank, slot);
  if (!p || !p->used) return;
  lp_set_pending_script(p->script);
  // Added in 64 bits so that a long delay saturates instead of wrapping into the past.
  const int64_t due = int64_t{eng_time_ms} + delay_ms;
  lp_pending_time = due > INT32_MAX ? INT32_MAX : due < INT32_MIN ? INT32_MIN : static_cast<int32_t>(due);
}

void lp_launch_by_name(const char* name) {
  int32_t b = 0, s = 0;
  if (lp_find_by_name(name, &b, &s) != 0) return;
  lp_launch_slot(b, s, 0);
}

// Replaces any launch still waiting and drops its maker hold. The due time is not touched here;
// lp_launch_slot sets it after this call.
void lp_set_pending_script(const char* text) {
  if (!text) {
    lp_pending_script = nullptr;
    rec_maker_drop(pending_marks.made_by);
    pending_marks = {};
    return;
  }
  pending_text.assign(text);
  lp_pending_script = pending_text.c_str();
  rec_maker_drop(pending_marks.made_by);
  pending_marks = {};
  // Launched by a line: that line launches it again when it plays again.
  if (rec_walk_active && rec_insert_marks.remade) {
    pending_marks.remade = 1;
    pending_marks.maker = rec_insert_marks.maker;
    pending_marks.made_by = rec_maker_hold(rec_insert_maker());
  }
}

void lp_run_pending() {
  lp_grid_run_pending();
  if (!lp_pending_script || eng_time_ms < lp_pending_time) return;
  // The lines may launch again (a "preset" line): the text being inserted is moved out first.
  const std::string text = std::move(pending_text);
  const rec_insert_marks_t marks = pending_marks;
  // Cleared before the insert, so a launch made by the inserted lines cannot drop the hold that
  // `marks` still uses; it is released at the end.
  pending_marks = {};
  pending_text.clear();
  lp_pending_script = nullptr;
  const uint8_t outer = rec_insert_origin;
  const rec_insert_marks_t outer_marks = rec_insert_marks;
  rec_insert_origin = rec_origin_launcher;
  rec_insert_marks = marks;
  script_insert_text(text.c_str(), nullptr, nullptr);
  // Restored so that lines inserted later do not carry the launcher's origin or this launch's
  // marks.
  rec_insert_origin = outer;
  rec_insert_marks = outer_marks;
  rec_maker_drop(marks.made_by);
}
