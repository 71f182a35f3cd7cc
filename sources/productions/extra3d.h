// The "extra3d" source: seven 3DS heads, walking figures and titles of another production,
// drawn in eight display types with surface curves, flying faces and displacement over mixer
// input 1. The scene store (models, surface paths, hit times, camera) is built once at init
// and shared by every row; each row keeps its own parameter block.
#pragma once
#include <cstdint>

#include "gfx/matrix.h"
#include "gfx/model.h"
#include "sources/host/source_host.h"

struct extra3d_params {
  int32_t type;         // display type 0..7 drawn; 8..255 draw nothing
  int32_t phase;        // placement of the head in type 5
  int32_t start_ms;     // engine time at the last reset
  float figure_z[4];    // depth of the four walking figures (type 2)
  float band_pos[7];    // per instance, the face where its band starts (types 2, 3, 4)
  float swing;          // type 5
  int32_t swing_down;   // 0 rising, 1 falling
  int32_t frames;       // frames drawn in types 1 and 3
};
static_assert(sizeof(extra3d_params) == 68);

extern extra3d_params extra3d_live;

// The scene store.
constexpr int32_t extra3d_path_len = 32;
constexpr int32_t extra3d_face_entries = 3 * extra3d_path_len;  // 96 entries a face
extern model extra3d_head;
extern model extra3d_humans[4];
extern model extra3d_head2;
extern model extra3d_titles;
extern int32_t* extra3d_head_paths;
extern int32_t* extra3d_human_paths[4];
extern int32_t* extra3d_head2_paths;
extern int32_t* extra3d_titles_paths;
extern int32_t* extra3d_hit_times[7];
extern int32_t extra3d_max_faces;
extern mat4 extra3d_view;

int extra3d_proc(int32_t msg, source_ctx* ctx);

// Loads the seven models and builds the store; false (nothing kept) when a model has no mesh
// or a block could not be allocated.
bool extra3d_scene_init();
// Releases the store (end of a run).
void extra3d_scene_release();
// Fills `table` (96 x face count entries) with three 32-step surface walks per face.
void extra3d_build_paths(mesh* m, int32_t* table);
// The first mesh of a model (null without one) and its face count (0 without one).
mesh* extra3d_mesh(model* m);
int32_t extra3d_faces(const model* m);

void extra3d_reset();
void extra3d_load_line(source_ctx* ctx);
void extra3d_tick(source_ctx* ctx);
void extra3d_render(source_ctx* ctx);
// The model matrix of head instance k (-3..3) of scenes 1 and 4 at engine time t.
void extra3d_head_instance(mesh* m, int32_t k, int32_t t);
