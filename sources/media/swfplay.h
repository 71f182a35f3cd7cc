// The Flash replay source ("swfplay"): movies from a list, chosen by bank and key, one per
// mixer row 0..3, through the Flash control host. A movie file is checked before the player
// gets it; one that fails its check leaves the row black. List lines: bank, key, file (in
// double quotes when it holds blanks), and optionally "bgcolor=RRGGBB", the background shown
// where the movie draws nothing (without it, the movie's own). A row's parameter lines (a
// state) hold its bank, its movie by name ("file", "<none>" for none), zoom and pan, so
// inserting the state plays that movie again.
#pragma once
#include <cstdint>

#include "sources/host/source_host.h"

struct swfplay_movie {
  char file[260];  // after init: the address handed to the control
  uint8_t bank;
  char key;
  int32_t bgcolor;  // 0xRRGGBB, or -1: the movie's own background
};
constexpr int32_t swfplay_max_movies = 260;
extern swfplay_movie swfplay_movies[swfplay_max_movies];
extern int32_t swfplay_movie_count;

struct swfplay_params {
  int32_t movie;
  int32_t mouse_x, mouse_y;
  int32_t mouse_buttons;
  int32_t zoom;
  int32_t zoom_applied;
  int32_t pan_x, pan_y;
  int32_t pan_x_applied, pan_y_applied;
  uint8_t bank;
};
extern swfplay_params swfplay_live;

int swfplay_proc(int32_t msg, source_ctx* ctx);
// One list line in the hand-written form: bank, key, file, then "bgcolor=RRGGBB" fields.
void swfplay_parse_line(const char* line);
// The start folder the file addresses are formed from (the working folder by default).
void swfplay_set_start_dir(const char* dir);
