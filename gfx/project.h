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
// Per face and corner a random walk of max(length, 1) vertex indices over adjacent faces;
// `out` holds `capacity` entries (3 x face_count x max(length, 1) are written when they fit).
void mdl_random_paths(int32_t* out, int32_t capacity, const mesh* m, int32_t length);
// Draws the walk `path` (indices into the mesh's vertices) as a white anti-aliased curve.
void mdl_draw_path(uint32_t* frame, const mesh* m, const int32_t* path, int32_t path_length,
                   int32_t doubled_opacity, float spread, int32_t maximum);
