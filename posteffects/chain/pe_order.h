// The chain's order as the PIPELINE page draws it: every effect label has a position, and the
// chains run the effects sorted by the labels' heights.
#pragma once
#include <cstdint>

struct pe_settings;

// Diagram size: a label stays within x 0..pipe_w - w, y 0..pipe_bottom.
constexpr int32_t gui_pfx_pipe_w = 360;
constexpr int32_t gui_pfx_pipe_bottom = 353;

// Label width of effect e: its display label's width in font 0 plus 3 (0 outside 0..59).
int32_t gui_pfx_label_width(int32_t e);
// Sorts the block's order by each effect's y, ties by effect number (a total order, so every
// render thread gets the same chain). Allocates nothing: safe on render threads.
void gui_pfx_sort_order(int32_t stage, pe_settings* block);
// The default positions of the sixty labels (a zig-zag over five columns) into the block.
void gui_pfx_layout_labels(pe_settings* block);
// A block whose sixty positions are all 0, 0 (laid out while no GUI was up) gets the default
// layout and its order sorted; others are left as they are. 1 when it laid out.
int gui_pfx_layout_if_unset(pe_settings* block);

// Set when positions change outside the page (settings lines, moved stage blocks): the page
// redraws its diagram at its next update and clears it.
extern uint8_t gui_pfx_pipeline_dirty;
