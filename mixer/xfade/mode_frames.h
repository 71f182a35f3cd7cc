// Frames the mode procedures share beyond their two inputs: the mixer's work frame, the
// result frame a mode leaves its picture in, and the outline colour of the running fader.
#pragma once
#include <cstdint>

// The mixer's scratch frame `frame_work` (a pool frame no row or source keeps anything in).
uint32_t*& xfade_work_frame();
// The pointer variable that holds the result frame `a` (frame_target, or frame_output while
// fader 3 runs after the master stage); null when `a` is neither.
uint32_t** xfade_result_var(const uint32_t* a);
// Makes the work frame the result: exchanges the pointers when the result's variable is
// known, else copies the work frame over `a`.
void xfade_take_work(uint32_t* a);
// Shows B whole in the result frame (xfade_result) when only input B was fetched.
void xfade_show_b(const uint32_t* b);
// Render of a mode that draws B into A in place: nothing at the two ends, nothing without
// both inputs, else the body over the screen with the fader's outline switch and colour.
using xfade_in_place_body = void (*)(uint32_t* a, const uint32_t* b, int32_t w, int32_t h,
                                     int32_t p, int32_t outline, uint32_t colour);
void xfade_render_in_place(int32_t position, xfade_in_place_body body);
// Render of a push mode: the body writes the work frame from both inputs at every position,
// then the work frame becomes the result.
using xfade_push_body = void (*)(uint32_t* work, const uint32_t* a, const uint32_t* b, int32_t w,
                                 int32_t h, int32_t p);
void xfade_render_push(int32_t position, xfade_push_body body);
// The 8-bit plane of the running fader's map: fader map `fader_map` (an index beyond the
// loaded maps takes the nearest one), or with `fader_map_3rd` the luma of `source3` written into
// the work frame. Null when there is no map to read.
const uint8_t* xfade_map_plane(const uint32_t* source3);
// r << 16 | g << 8 | b of the running fader's outline colour, fourth byte 0.
uint32_t xfade_outline_word();

// Render of the two map-alpha modes (saw, or mirrored triangle when `mirrored`): the opacity
// table of the context's fader slot, then B blended over A by the map level of each pixel.
// Source 3 as map reads row 2 of this frame, rendering it only when no one has yet.
extern uint8_t xfade_alpha_table[3][256];  // by fader_slot; entry 0 unused
int xfade_mapalfa_render(struct xfade_ctx* ctx, int mirrored);

// Whether the flash mode shows B on its next render, by fader_slot (1: faders 1 and 2,
// 2: fader 3; entry 0 unused).
extern int32_t xfade_flash_toggle[3];
