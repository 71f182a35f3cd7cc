// The colours tool: a panel over five shared colours that source panels copy with their
// "col" buttons, and the three dot-sprite groups the 3D viewer draws its points with.
#pragma once
#include <cstdint>

#include "sources/scenes/scene_colours.h"

struct source_ctx;
struct gui_window;

int colors_proc(int32_t msg, source_ctx* ctx);
// Builds panel n (0 or 1) and returns it.
gui_window* colors_build_panel(int32_t n);
