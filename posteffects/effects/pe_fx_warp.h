// Process procedures and predicates of the warp effects (one file each), their per-stage map
// state and the start-up work that builds their maps and tables.
#pragma once
#include "posteffects/chain/pe_chain.h"

void pe_lens_twirl_process(source_ctx* ctx);
bool pe_lens_twirl_active(const pe_settings* b);
void pe_offset_process(source_ctx* ctx);
bool pe_offset_active(const pe_settings* b);
void pe_sphere3d_process(source_ctx* ctx);
bool pe_sphere3d_active(const pe_settings* b);
void pe_plane3d_process(source_ctx* ctx);
bool pe_plane3d_active(const pe_settings* b);

// The shared level each stage's lens and twirl map was last built for.
extern int32_t pe_lens_built[4];
extern int32_t pe_twirl_built[4];
// Rebuild a stage's map for a shared level (s = 4 x level / 255; k = 4 x (1 - level / 128)).
void pe_lens_map_build(int32_t stage, double s);
void pe_twirl_map_build(int32_t stage, double k);

// LENS/TWIRL needs W x (H + 1) >= 440 x 440 (its square lives in the work frames); 3D PLANE
// needs H <= W (a positive depth for every corner).
extern uint8_t pe_fits_lens, pe_fits_plane3d;
// Start-up: size gates (logged once), the stages' lens and twirl maps, the offset entries'
// full-level maps and the sphere tables, the independent builds on their own threads.
void pe_warp_startup();
void pe_warp_release();
