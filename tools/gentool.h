// The generators tool: one panel with the inversion and negation switches of the mixer's five
// parameter generators and of the six generators of the post-effect chain the editor shows,
// and the level that scales every generator's outputs. It renders nothing.
#pragma once
#include <cstdint>

struct source_ctx;
struct gui_window;

int generators_proc(int32_t msg, source_ctx* ctx);
// The post-effect title as the panel shows it ("POSTEFFECTS <1..4> generators").
const char* generators_title();
