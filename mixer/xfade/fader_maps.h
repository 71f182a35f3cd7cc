// Fader maps: greyscale pictures of the screen size that shape the map-driven cross-fade
// modes, the time distort and some post-effects, loaded once at start-up from the list
// "sormandelix/fadermaps/list.txt" (or the file the "fader_list" key names in that folder),
// each with a key character and a 32 x 24 thumbnail. The start-up also allocates the mixer's
// nine input buffers and gives the rows' luma-key slots their tables.
#pragma once
#include <atomic>
#include <cstdint>

#include "gfx/image.h"

constexpr int fader_maps_max = 64;
constexpr int fader_list_line_max = 127;  // longer list lines are read as several

struct fader_map_entry {
  uint8_t key;              // first character of the line's first field, upper-cased
  image picture;            // 8-bit plane, screen_width wide, at least screen_height rows
  image thumb;              // 8-bit plane, 32 x 24
  char path[160];           // "sormandelix/fadermaps/" + name
  char name[fader_list_line_max + 1];  // as the list wrote it; events and states select by it
};

extern fader_map_entry fader_maps[fader_maps_max];
extern int32_t fader_map_count;
// Advanced whenever a thumbnail is drawn anew (a load, a snap into the map): panels that keep
// copies of thumbnails copy again when it moves.
extern std::atomic<uint32_t> fader_thumb_serial;
// Draws the entry's thumbnail anew from its picture and advances fader_thumb_serial, so the
// panels showing the map copy it again. Nothing without both pictures.
void fader_map_thumb_redraw(fader_map_entry& e);

// Entry `index` when it is loaded, else null. Map numbers reach 0..255 from parameters and
// events: every user goes through here (or the clamping form) and never reads fader_maps
// past fader_map_count.
const fader_map_entry* fader_map_get(int32_t index);
// The nearest loaded entry (index clamped into 0..fader_map_count - 1); null with no maps.
const fader_map_entry* fader_map_get_clamped(int32_t index);
// The map's screen_width x screen_height levels, or null as fader_map_get.
uint8_t* fader_map_plane(int32_t index);
// First entry with that name / key character (exact); -1 when none.
int32_t fader_map_find_name(const char* name);
int32_t fader_map_find_key(int32_t key);

// Nine frames of frame_bytes() (screen_width x (screen_height + 1) pixels): 0..3 the rows'
// buffers, 4..7 their previous frames (the engine loop exchanges k with 4 + k), 8 a spare.
constexpr int mix_input_buffer_count = 9;
extern uint32_t* mix_input_buffers[mix_input_buffer_count];

// The list text: calls fn(ctx, key, name) for each usable line (not empty, not starting with
// '#' or ';') until fn returns false. Fields are cut at blanks and trimmed; name may be empty.
using fader_list_fn = bool (*)(void* ctx, uint8_t key, const char* name);
void fader_list_parse(const char* text, int32_t size, fader_list_fn fn, void* ctx);

// Loads the maps of a list (a data name) into an emptied table. Returns false when the list
// cannot be read: then "faders: load error" is logged and the one black map "missing-fader"
// (key 'q') is the table.
bool fader_maps_load(const char* list_name);
void fader_maps_release();

// Start-up (once, after the graphics library, before mix_init): maps, input buffers, luma-key
// slots 0..3. The release frees what it allocated (also on a second start-up).
void faders_init();
void faders_release();
