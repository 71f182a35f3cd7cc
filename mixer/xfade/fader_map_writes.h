// Writes into the fader maps from a row's render (the fader snap of a post-effect stage, the
// painter's map). While the rows' pass is open, other rows on other threads may read the same
// map (a gradient map, the copper's time distort, the painter's get), so a writer then fills a
// plane of its own and the engine thread puts it in place once every row is done, before the
// chained passes and the mixer frame read the maps. Outside a pass (render mode 0, the chained
// passes, the master chain, the tool row) the engine thread is alone and writes the map itself.
#pragma once
#include <cstdint>

// One slot per writer that a pass may run: rows 0..4 (their sources), then stages 0..3. Each
// slot belongs to the thread that renders its row; the kept planes go in in slot order. Any
// other row or stage has no slot (-1) and writes nothing.
constexpr int fader_map_slot_count = 9;
constexpr int fader_map_slot_row(int32_t row) { return row >= 0 && row <= 4 ? row : -1; }
constexpr int fader_map_slot_stage(int32_t stage) { return stage >= 0 && stage <= 3 ? 5 + stage : -1; }

// The screen_width x screen_height plane through which `slot` writes map `index`: the map's own
// outside a pass, the slot's inside one. Null when the map does not cover the screen (or the
// slot is out of range); then no write follows.
uint8_t* fader_map_write_begin(int slot, int32_t index);
// The slot's write is whole: the map takes it (and redraws its thumbnail when `thumb`) now, or
// when the pass closes.
void fader_map_write_end(int slot, bool thumb);
// The plane `slot` reads map `index` through: its own write kept in this pass, else the map's.
// Null as fader_map_write_begin.
const uint8_t* fader_map_read_plane(int slot, int32_t index);

// The engine thread around the rows' pass: 1 before it releases the render workers, 0 once
// every row is done, which puts the kept writes in place.
void fader_map_writes_hold(int on);
// Drops kept writes and frees the slots' planes (engine stop).
void fader_map_writes_release();
