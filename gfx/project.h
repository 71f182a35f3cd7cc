// Per-mesh steps of the software 3D pipeline between loading and filling: transform into camera
// space (looking along +z), projection with focal length 4096, face setters, statistics, and
// vertex adjacency, random surface walks and a path drawer.
#pragma once
#include <cstdint>

#include "gfx/matrix.h"
#include "gfx/model.h"

constexpr float r3d_focal = 4096.0f;

// Deformation callback: (vertex index, x, y, z to change, unchanged x, y, z).
using r3d_deform_fn = void (*)(int32_t index, float& x, float& y, float& z, float ox, float oy,
                               float oz);

// M = inverse(camera) x mesh matrix applied to the vertices of work_vertices (with translation)
// and work_normals (rotation only). A singular camera leaves every vertex as it was.
void r3d_transform_visible(mesh* m, const mat4* camera);
// The same for every vertex that is not outside: model vertices through the callback (if any)
// with translation, face-normal vertices rotation only.
void r3d_transform_all_deform(mesh* m, const mat4* camera, r3d_deform_fn fn);
// sx = tx 4096 / tz + W / 2, sy = H / 2 - ty 4096 / tz, truncated. A depth at or behind the eye
// projects as 0.00001; positions are kept within +-2^30 so they stay integers.
void r3d_project_visible(mesh* m);
void r3d_project_all(mesh* m);

void mdl_set_color(mesh* m, const uint8_t* colour);
void mdl_set_tag(mesh* m, uint32_t tag);
void mdl_set_texture(mesh* m, image* texture);
void mdl_log_stats(const mesh* m);

// Rebuilds every vertex's list of the faces that use it (face order, once per corner).
void mdl_build_face_lists(mesh* m);
// Which face the first step of every walk avoids re-picking (seven re-draws at most).
enum class mdl_walk_avoid : uint8_t { start_face, first_face, none };
// Random walks of max(length, 1) vertex indices over faces sharing the current vertex: from
// corners 0, corner_step, ... (< 3) of faces 0, face_step, ... in order, all from gfx_rand.
// Each step takes the first eight faces holding the vertex, re-draws up to seven times while the
// pick is the face last used, then draws corners until one differs from the current vertex (a
// face with all corners on it repeats the vertex). Whole walks only, up to `capacity` entries;
// returns the number of indices written.
int64_t mdl_mesh_walks(int32_t* out, int64_t capacity, const mesh* m, int32_t face_step,
                       int32_t corner_step, int32_t length, mdl_walk_avoid first);
// Every face and corner, first steps avoiding the start face.
void mdl_random_paths(int32_t* out, int32_t capacity, const mesh* m, int32_t length);
// Every face and corner, 32 indices a walk (96 x face_count in all when they fit); no first step
// avoids a face, the first walk's included.
int64_t mesh_walks_32(int32_t* out, int64_t capacity, const mesh* m);
// Control points of a path curve: the first vertex, then each further vertex in view with the
// midpoint to its successor, while a pair fits in `room`; `depth` gets their depth sum / (n + 1).
// Returns the number of points (0 for an unusable path).
int32_t mdl_path_gather(const mesh* m, const int32_t* path, int32_t path_length, int32_t room,
                        float (*pts)[3], float* depth);
// Quadratic pieces through the points' midpoints, projected and drawn as anti-aliased lines;
// returns the number of pieces.
int32_t mdl_path_curve(uint32_t* frame, const float (*pts)[3], int32_t n, float depth,
                       const uint8_t* colour, int32_t opacity);
// A line of a path curve between two screen points.
using mdl_line_fn = void (*)(void* ctx, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// The pieces of mdl_path_curve handed to `line` in its order instead of drawn.
int32_t mdl_path_curve_lines(const float (*pts)[3], int32_t n, float depth, mdl_line_fn line, void* ctx);
// The same pieces by the plain loop, sample by sample.
int32_t mdl_path_curve_lines_ref(const float (*pts)[3], int32_t n, float depth, mdl_line_fn line, void* ctx);
// The control points mdl_draw_path curves through (room for 512), spread out; their count.
int32_t mdl_path_points(const mesh* m, const int32_t* path, int32_t path_length, float spread,
                        int32_t maximum, float (*pts)[3], float* depth);
// Draws the walk `path` (indices into the mesh's vertices) as a white anti-aliased curve.
void mdl_draw_path(uint32_t* frame, const mesh* m, const int32_t* path, int32_t path_length,
                   int32_t doubled_opacity, float spread, int32_t maximum);
