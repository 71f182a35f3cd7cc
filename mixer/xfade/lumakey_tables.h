// Luma-key slots: per slot, brightness-to-level tables indexed by R + G + B + 6 x position
// (each level stored three times, so the sum needs no division) and by one channel value
// + 2 x position. Slots 0..3 are the rows' (always level 0), 5 and 6 the faders'.
#pragma once
#include <cstdint>

constexpr int mix_lumakey_slots = 7;
constexpr int mix_lumakey_entries = 2304;  // 768 levels, each stored three times

// Per slot: brightness table (7-bit level x 256, a coltab row offset), 8-bit table
// (L | L << 16) and channel table (7-bit level x 256, once per level).
struct mix_lumakey_slot {
  int32_t bright[mix_lumakey_entries];
  uint32_t level8[mix_lumakey_entries];
  int32_t channel[768];
};
extern mix_lumakey_slot mix_lumakey_tables[mix_lumakey_slots];

// Builds slot 0..6 for key level -256..512 (rows pass 0; other slots and levels are ignored or
// clamped). Slots 0..3 hold level 0 from program start. A slot already built for the level is
// not written again, so render threads may ask for their rows' slots while others read them;
// a slot whose level changes belongs to one thread (the faders' to the engine thread).
void mix_lumakey_table_build(int32_t slot, int32_t level);
// Writes a caller's own tables for the level, as a slot is built.
void mix_lumakey_fill(mix_lumakey_slot* tables, int32_t level);
