// The river's notes: drum strikes on channel 10 and one melodic voice on channel 1 for every
// transaction entering in mixer row 2 and every logo flash in row 1, sent through the river's
// own MIDI output (output 1 of the platform layer). Each row keeps its own note state.
#pragma once
#include <cstdint>

struct btcriver_tx;

constexpr int32_t btcriver_drum_slots = 11;
constexpr int btcriver_midi_output = 1;
extern const uint8_t btcriver_drum_notes[btcriver_drum_slots];

struct btcriver_notes {
  int32_t drum_time[btcriver_drum_slots];  // eng_time_ms of the note-on holding it, or -1
  int32_t melodic_time;                    // -1: no melodic note sounds
  int32_t melodic_note;
};

// Frees every slot without note-offs; the melodic note number stays.
void btcriver_notes_reset(btcriver_notes* n);
// Note-offs of drums held over 600 ms and of the melodic note held over 50 ms.
void btcriver_notes_expire(btcriver_notes* n);
void btcriver_note_play(btcriver_notes* n, int32_t first_slot, int32_t value);
void btcriver_sonify(btcriver_notes* n, const btcriver_tx* record);
void btcriver_logo_hit(btcriver_notes* n);
// One short message to the river's output, data bytes held within 0..127.
void btcriver_midi_send(uint8_t status, int32_t data1, int32_t data2);
