// Process procedures and predicates of the geometric effects (one file each), and the frame
// sizes they need.
#pragma once
#include "gfx/image.h"
#include "posteffects/chain/pe_chain.h"

void pe_rotate90_process(source_ctx* ctx);
bool pe_rotate90_active(const pe_settings* b);
void pe_flip_process(source_ctx* ctx);
bool pe_flip_active(const pe_settings* b);
void pe_mirror_process(source_ctx* ctx);
bool pe_mirror_active(const pe_settings* b);
void pe_mirror_smooth_process(source_ctx* ctx);
bool pe_mirror_smooth_active(const pe_settings* b);
void pe_zoom2x_process(source_ctx* ctx);
bool pe_zoom2x_active(const pe_settings* b);
void pe_zoom_process(source_ctx* ctx);
bool pe_zoom_active(const pe_settings* b);
void pe_tile_process(source_ctx* ctx);
bool pe_tile_active(const pe_settings* b);
void pe_shift_process(source_ctx* ctx);
bool pe_shift_active(const pe_settings* b);
void pe_stretch_process(source_ctx* ctx);
bool pe_stretch_active(const pe_settings* b);
void pe_kaleido_process(source_ctx* ctx);
bool pe_kaleido_active(const pe_settings* b);

// Frame sizes the effects can work at (below them they stay inactive).
bool pe_rotate90_fits(int32_t w, int32_t h, bool stretch);
bool pe_mirror_smooth_fits(int32_t w, int32_t h);
bool pe_kaleido_fits(int32_t w, int32_t h);
// Logs once per start-up ". posteffects: %s inactive at %dx%d" for each effect above that
// cannot run at the current frame size.
void pe_geom_size_report();

// The exchange of the stage frame with the stage's work frame.
void pe_exchange(source_ctx* ctx);
// One switch of FLIP, MIRROR or MIRROR SMOOTH: with a combo transition running (delux 1 going
// off, 2 coming on) the received frame is kept in the second work frame, the pass runs when the
// switch is on, and the frame then moves toward the kept copy by delux_percent (or 255 - it)
// / 256.
using pe_frame_pass = void (*)(uint32_t* frame, int32_t w, int32_t h);
void pe_switch_pass(const source_ctx* ctx, uint8_t on, uint8_t delux, pe_frame_pass pass);
// The stage's work frame as a kind-2 picture of the frame size (for the face drawer).
image pe_work_image(int32_t stage);
