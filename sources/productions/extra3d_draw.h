// The face drawers of the extra3d source and the draw context the renderer fills before each
// pass. The context is shared by every row; rows showing the source render one at a time.
#pragma once
#include <cstdint>

#include "gfx/model.h"
#include "sources/productions/extra3d_list.h"

extern mesh* extra3d_slot_mesh[4];
extern const int32_t* extra3d_slot_paths[4];
extern float extra3d_slot_flare[4];
extern int32_t* extra3d_cur_hits;
extern int32_t extra3d_band_start;
extern int32_t extra3d_band_width;
extern int32_t extra3d_fade_ms;
extern int32_t extra3d_shrink;
extern float extra3d_reveal;
extern float extra3d_sweep;

// Side light of a normal component: ((|trunc(255 m)| xor 255) x 255) >> 8, m clamped to -1..1.
int32_t extra3d_side_light(float m);
// Curve opacity trunc((1 - n_z) x 255), n_z clamped to -1..1; negative means not drawn.
int32_t extra3d_curve_opacity(float nz);
// Flight of a face hit at h: (now - h) / (fade - 3 (h mod 7)).
float extra3d_flight(int32_t now, int32_t h, int32_t fade_ms);

// A rounded triangle through the edge midpoints of camera points a, b, c: 31 samples joined by
// 30 anti-aliased white lines at the opacity byte.
void extra3d_face_curve(uint32_t* target, const float* a, const float* b, const float* c,
                        int32_t opacity);
// The samples themselves (projected), for tests: 31 (x, y) pairs.
void extra3d_face_curve_points(const float* a, const float* b, const float* c, float* xy);
// Fills the screen triangle a, b, c (x, y) with levels la, lb, lc as flat leaves; returns the
// number of leaves filled.
int32_t extra3d_subdivide_fill(uint32_t* target, int32_t slot, const float* a, int32_t la,
                               const float* b, int32_t lb, const float* c, int32_t lc,
                               const uint8_t* colour, int32_t depth, int32_t max_depth);
// One surface path of the mesh as a curve (n entries, alpha 0..255, flare).
void extra3d_draw_path(uint32_t* target, const mesh* m, const int32_t* path, int32_t n,
                       int32_t alpha, float flare);

void extra3d_draw_streaks(uint32_t* t, int32_t slot, face* f);
void extra3d_draw_reveal_fill(uint32_t* t, int32_t slot, face* f);
void extra3d_draw_face_curve(uint32_t* t, int32_t slot, face* f);
void extra3d_draw_map_fill(uint32_t* t, int32_t slot, face* f);
void extra3d_draw_black_fill(uint32_t* t, int32_t slot, face* f);
void extra3d_draw_flying_curve(uint32_t* t, int32_t slot, face* f);
void extra3d_draw_flying_curve_front(uint32_t* t, int32_t slot, face* f);
void extra3d_draw_band_paths(uint32_t* t, int32_t slot, face* f);
void extra3d_draw_spikes(uint32_t* t, int32_t slot, face* f);
void extra3d_draw_tumble_fill(uint32_t* t, int32_t slot, face* f);
void extra3d_draw_tumble_paths(uint32_t* t, int32_t slot, face* f);
// What the two tumble drawers draw of the face, recorded into the list (any thread).
void extra3d_list_tumble_fill(extra3d_list* l, int32_t slot, face* f);
void extra3d_list_tumble_paths(extra3d_list* l, int32_t slot, face* f);
void extra3d_draw_blink_path(uint32_t* t, int32_t slot, face* f);
void extra3d_draw_sweep_paths(uint32_t* t, int32_t slot, face* f);
