// The on-screen information overlay: the engine's diagnostic panel drawn over a finished frame
// (rows, faders, loop, focus, modifiers, MIDI monitor, clock, frame-rate graph, records, log,
// the command prompt). It only reads, except its own frame-rate history.
#pragma once
#include <cstdint>

#include "core/eng_settings.h"
#include "gfx/image.h"

// One state (aliases): the toggle is the mixer keys' flag, the configured one "info_show".
extern uint8_t& osd_show_cfg;
extern uint8_t& osd_cursor;
extern image osd_icons[12];
extern uint8_t osd_fps_history[128];

void osd_draw(uint32_t* frame);
void osd_draw_info(uint32_t* frame);
void osd_draw_records(uint32_t* frame);
void osd_draw_log(uint32_t* frame);
void osd_draw_volume();
// Test hook: while set, the frame update leaves the overlay out.
extern uint8_t osd_step_disabled;
