// The transaction river: the table of "btcriver/data.csv" played in a loop at real-time pace,
// each entering transaction a white flash at its place whose two amounts drift apart as discs
// and rings for five seconds; in mixer row 2 the transactions play notes, in row 1 a logo
// flashes with a cymbal. Its three colour levels are kept, saved and steered but not drawn.
#pragma once
#include <cstdint>

#include "gfx/image.h"
#include "sources/host/source_host.h"
#include "sources/scenes/btcriver/btcriver_notes.h"

constexpr int32_t btcriver_trail_slots = 64;

struct btcriver_params {
  int32_t red, green, blue;
  int32_t next_record;
  int32_t start_time;
  int32_t base_time;
  int32_t trail[btcriver_trail_slots];        // record index, -1 free
  int32_t trail_entry[btcriver_trail_slots];  // eng_time_ms at which the slot's record entered
  int32_t logo_due;
  btcriver_notes notes;
};

extern btcriver_params btcriver_live;
extern image btcriver_logo;

int btcriver_proc(int32_t msg, source_ctx* ctx);
void btcriver_reset(btcriver_params* p);
void btcriver_render(btcriver_params* p, int32_t row, uint32_t* frame);
// Loads "btcriver/logo.tga" at its stored size (message 0); a missing picture stays empty.
void btcriver_logo_load();
// Opens the river's MIDI output from "btcriver_midi_out" (message 0) and closes it (message 9).
void btcriver_midi_open();
void btcriver_midi_close();
