// Process procedures and predicates of the geometric effects (one file each), and the frame
// sizes they need.
#pragma once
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
// A switch's combo transition (1 going off, 2 coming on): F moves toward the kept copy B by
// delux_percent (or 255 - it) / 256. Shared by the flips and mirrors.
void pe_delux_keep(const source_ctx* ctx, uint8_t delux);
void pe_delux_blend(const source_ctx* ctx, uint8_t delux);
