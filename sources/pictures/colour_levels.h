// Three colour levels steered the way the black source does it: the key block QWERT / ASDFG /
// ZXCVB, the row's first three relative knobs (x8, x16 with left Ctrl, not clamped), and the
// lines "red_level", "green_level", "blue_level" (older names "red", "green", "blue").
#pragma once
#include <cstdint>

#include "sources/host/source_host.h"

struct input_record;

// levels[0..2]: red, green, blue.
void colour_levels_input(int32_t* levels, const input_record* in, int32_t row);
void colour_levels_save(const int32_t* levels, src_line_writer write);
void colour_levels_load(int32_t* levels, const char* text);
