// The MIDI mapper: binding the named controls from the configuration, dispatching controller
// messages to the mixer, the rows and their chains, the per-frame input step and the Launchpad's
// routing.
#pragma once
#include <cstdint>

#include "core/midi_controls.h"

// One "%s %d %d" line per row (name, controller, enabled), 8 pixels apart, font 0.
void midi_controls_draw(uint32_t* frame);

// One controller message through the relative banks, the touch-pad, the mixer's MIDI step and
// input message 3 to the sources and post-effect chains of rows 0..3. The controller counts as
// changed only during this call; the frame's own key or mouse event is kept aside meanwhile.
void midi_dispatch_cc(uint8_t controller, uint8_t value);
// The value text of a "midi" line for a message: control name or number, the held modifier
// words, "-" when any is held, the value. `out` holds at least 64 bytes.
void midi_line_text(char* out, int32_t size, uint8_t controller, uint8_t value);

// Once per frame on the engine thread: the latched Launchpad message, the latched note-on,
// then every waiting controller message, each recorded as a played "midi" line and dispatched.
void midi_frame_input();
// The routing of one Launchpad message (page buttons, sub-bank buttons, pads).
void lp_handle_message(int32_t status, int32_t data1, int32_t data2);

// Binds the controls from the configuration, empties the controller queue, sets the touch-pad
// and the relative banks, and starts the Launchpad when one is open.
void midi_mapper_init();
// Closes every MIDI input and opens the configured ones again.
extern int32_t midi_reopen_count;
void midi_input_reopen();
