// Process procedures and predicates of the retro display, channel split, modulo and histogram
// effects (one file each), and the frame-size gate their start-up check sets.
#pragma once
#include "posteffects/chain/pe_chain.h"

void pe_raster_process(source_ctx* ctx);
bool pe_raster_active(const pe_settings* b);
void pe_gapper_process(source_ctx* ctx);
bool pe_gapper_active(const pe_settings* b);
void pe_copper_process(source_ctx* ctx);
bool pe_copper_active(const pe_settings* b);
void pe_crt_process(source_ctx* ctx);
bool pe_crt_active(const pe_settings* b);
void pe_hologram_process(source_ctx* ctx);
bool pe_hologram_active(const pe_settings* b);
void pe_anaglyph_process(source_ctx* ctx);
bool pe_anaglyph_active(const pe_settings* b);
void pe_rgb_split_process(source_ctx* ctx);
bool pe_rgb_split_active(const pe_settings* b);
void pe_modulo_process(source_ctx* ctx);
bool pe_modulo_active(const pe_settings* b);
void pe_histo_dist_process(source_ctx* ctx);
bool pe_histo_dist_active(const pe_settings* b);

// RASTER's permutation for a type: output cell k takes input cell perm[k]; types 6 and 7 draw
// a fresh one from the engine's random numbers. Returns the block side (2, 4 or 8), 0 for a
// type above 7.
int32_t pe_raster_perm(int32_t type, uint8_t* perm);

// Effects that need a frame size: hologram H <= W, HISTO DIST at least 160 x 120, MODULO 4 to
// 4096 each way. Set at chain start-up (which logs each effect left inactive).
extern uint8_t pe_fits_hologram, pe_fits_histo_dist, pe_fits_modulo;
void pe_retro_size_check();
