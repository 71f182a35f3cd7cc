/*
 * Turns the amounts of a transaction and the flashes of the logo into MIDI drum strikes and one
 * melodic voice. A slot's time in the state is both its busy mark and its age: playing a note
 * takes a free slot and stamps it, and only the expiry step or a reset frees it. Expiry therefore
 * has to run regularly, or strikes soon find their slots full and fall back to the bass drum. A
 * new state needs a reset first, since a zeroed time counts as busy.
 */
#include "sources/scenes/btcriver/btcriver_notes.h"

#include <algorithm>

#include "core/clock.h"
#include "platform/plat_midi.h"
#include "sources/scenes/btcriver/btcriver_data.h"

const uint8_t btcriver_drum_notes[btcriver_drum_slots] = {36, 38, 43, 47, 50, 37, 39, 42, 46, 49, 51};

namespace {
constexpr uint8_t kDrumOn = 0x99, kDrumOff = 0x89, kMelodicOn = 0x90, kMelodicOff = 0x80;

uint8_t data_byte(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 127)); }

// Every slot busy: the bass drum is struck again.
void restrike() {
  btcriver_midi_send(kDrumOff, btcriver_drum_notes[0], 80);
  btcriver_midi_send(kDrumOn, btcriver_drum_notes[0], 80);
}

void melodic(btcriver_notes* n, int32_t note, int32_t velocity) {
  // The old note has to end before its number is overwritten, because the note-off needs that
  // number.
  if (n->melodic_time != -1) btcriver_midi_send(kMelodicOff, n->melodic_note, 0);
  n->melodic_note = note;
  btcriver_midi_send(kMelodicOn, note, velocity);
  n->melodic_time = eng_time_ms;
}
}  // namespace

void btcriver_midi_send(uint8_t status, int32_t data1, int32_t data2) {
  plat_midi_out_send(plat_midi_msg{status, data_byte(data1), data_byte(data2)}, btcriver_midi_output);
}

void btcriver_notes_reset(btcriver_notes* n) {
  std::fill(n->drum_time, n->drum_time + btcriver_drum_slots, -1);
  n->melodic_time = -1;
}

void btcriver_notes_expire(btcriver_notes* n) {
  const int64_t now = eng_time_ms;
  for (int32_t k = 0; k < btcriver_drum_slots; ++k)
    if (n->drum_time[k] != -1 && now - n->drum_time[k] > 600) {
      n->drum_time[k] = -1;
      btcriver_midi_send(kDrumOff, btcriver_drum_notes[k], 80);
    }
  if (n->melodic_time != -1 && now - n->melodic_time > 50) {
    btcriver_midi_send(kMelodicOff, n->melodic_note, 0);
    n->melodic_time = -1;
  }
}

void btcriver_note_play(btcriver_notes* n, int32_t first_slot, int32_t v) {
  int32_t k = std::max(first_slot, 0);
  while (k < btcriver_drum_slots && n->drum_time[k] != -1) ++k;
  if (k >= btcriver_drum_slots) {
    restrike();
    return;
  }
  n->drum_time[k] = eng_time_ms;
  // A value of 50 scales to 63 and strikes at 40 + 31 = 71; the cap of 127 holds the velocity to
  // 103.
  const int64_t scaled = std::min<int64_t>(int64_t{v} * 127 / 100, 127);
  btcriver_midi_send(kDrumOn, btcriver_drum_notes[k], static_cast<int32_t>(40 + scaled / 2));
  melodic(n, 60 + (v & 15), static_cast<int32_t>(std::min<int64_t>(int64_t{v} * 127 / 200, 127)));
}

void btcriver_sonify(btcriver_notes* n, const btcriver_tx* r) {
  // An amount of 250000000 gives whole part 2 and hundredths 50: value 8 from slot 0 on, then 50
  // from slot 2 on.
  const int32_t whole_a = r->amount_a / 100000000, hund_a = (r->amount_a % 100000000) / 1000000;
  const int32_t whole_b = r->amount_b / 100000000;
  if (whole_a != 0) btcriver_note_play(n, 0, 4 * whole_a);
  if (hund_a != 0) btcriver_note_play(n, 2, hund_a);
  if (whole_b != 0) {
    btcriver_note_play(n, 0, whole_b);
    btcriver_note_play(n, 5, hund_a);
  }
}

void btcriver_logo_hit(btcriver_notes* n) {
  int32_t k = n->drum_time[9] == -1 ? 9 : n->drum_time[10] == -1 ? 10 : -1;
  if (k < 0) {
    restrike();
    return;
  }
  n->drum_time[k] = eng_time_ms;
  btcriver_midi_send(kDrumOn, btcriver_drum_notes[k], 103);
  melodic(n, 68, 127);
}
