// State files: the whole live setting as event lines (".crs") with a 40 x 40 thumbnail
// (".tga" of the same name). Feeding the lines to the interpreter restores the setting.
#pragma once
#include <cstdint>

constexpr int32_t state_thumb_size = 40;

// Save mode (path null): a new pair "<state_dir>/vexa-<timestamp>.crs" / ".tga". Update mode:
// rewrites the file at path and its thumbnail. Both files are written beside their targets and
// renamed over them only when every write succeeded, so a failure keeps the old pair; then
// "ERROR (state_snap) >> can't create %s file" is logged and nothing is handed on. After a good
// write the file goes to the Launchpad grid and the launcher, and the presets grid is asked
// to redraw (`presets_redraw_hook`). `frame` holds screen_width x screen_height pixels.
// 0 written, 1 failed. `written` (may be null) gets the state file's name.
int state_write(const uint32_t* frame, const char* path, char* written = nullptr, int written_size = 0);

// The thumbnail: the centred square of the frame (of its shorter side) scaled to 40 x 40,
// every alpha byte 255.
void state_thumbnail(const uint32_t* frame, int32_t width, int32_t height, uint32_t* out40);

// -1, or the launcher slot (bank x 64 + slot) whose file the next state request rewrites (the
// presets panel's "update"); the serving sets it back to -1.
extern int32_t state_snap_slot;
// End of the frame update: a state request writes the output frame (update mode for
// `state_snap_slot`).
void state_snap_serve(const uint32_t* frame);
