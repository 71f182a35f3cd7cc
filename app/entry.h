// The process entry: command line, single instance, pack, configuration, output size, and
// the road to the UI thread (or the setup screen).
#pragma once
#include <cstdint>

#include "core/eng_settings.h"

extern const char* const app_title;
extern char app_exe_path[2048];
extern uint8_t app_setup_mode;     // 1 while no display token was seen
extern uint8_t app_new_config;
extern int32_t app_desktop_width;
extern int32_t app_desktop_height;
extern uint8_t gui_windowed_on;

// Reads the blank-separated tokens (a quoted token may hold blanks) until the first empty one.
void app_parse_tokens(const char* args);
// Output size and its class from "resolution", else "resolution_x"/"res_x" and
// "resolution_y"/"res_y".
void app_set_output_size();
// The whole entry; returns the process's exit status.
int app_entry(int argc, char** argv);
