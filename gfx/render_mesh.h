// Finishing a culled mesh: faces crossing the view volume are copied and clipped in camera
// space, every drawable face is sorted far to near and handed to the slot's face drawer. There is
// no depth buffer; the renderer never touches pixels itself.
#pragma once
#include <cstdint>
#include <vector>

#include "gfx/model.h"
#include "gfx/render_slot.h"

// A clip list: each node owns its face copy and that copy's three corner records.
struct clip_node {
  face* f;
  clip_node* next;
};

// Installs the drawer of slot 0..3 (null removes it); other slots are ignored.
void r3d_set_face_drawer(int32_t slot, face_drawer drawer);

// Draws a mesh culled by r3d_cull_mesh, transformed and projected. mode 0 draws every gathered
// face; mode 1 the farthest trunc(amount x total / 10000) (amount clamped to 0..10000); other
// modes nothing. Faces with a corner at or behind the eye are left out.
void r3d_render_mesh(uint32_t* dst, int32_t slot, mesh* m, int32_t mode, int32_t amount);
// What the slot's drawer draws of face f in rows y0 .. y1 - 1 only, touching nothing but those
// pixels: bands of rows drawn one after another give the face drawn whole.
using face_band_drawer = void (*)(uint32_t* dst, int32_t slot, face* f, int32_t y0, int32_t y1);
// r3d_render_mesh whose faces, when other threads of a rows' pass are free to help
// (row_bands_shared), are drawn band by band of rows through `band`, every band taking the
// faces in the same order. `covered`: the faces are textured ones whose texels overwrite, drawn
// nearest first under a cover (r3d_cover_rows_open) in every band, and in one band of the whole
// frame when no thread helps. The frame is the same either way; a null `band` draws as
// r3d_render_mesh does.
void r3d_render_mesh_bands(uint32_t* dst, int32_t slot, mesh* m, int32_t mode, int32_t amount,
                           face_band_drawer band, bool covered = false);

// A mesh's faces gathered, clipped and sorted as r3d_render_mesh does, once for several passes
// that move nothing in between: the entries sit in the slot's sort buffer (until the next
// r3d_render_mesh or sort on the slot), the clip list belongs to this record.
struct r3d_sorted {
  int32_t slot;
  clip_node* list;
  int32_t total;
};
// 1 sorted (*out to be released); 0 when r3d_render_mesh would draw nothing at all (a bad slot or
// mesh, no sort buffer).
int r3d_sort_mesh(int32_t slot, mesh* m, r3d_sorted* out);
// One pass of r3d_render_mesh_bands over faces sorted before, through the slot's drawer.
void r3d_draw_sorted_mesh(uint32_t* dst, const r3d_sorted* s, int32_t mode, int32_t amount,
                          face_band_drawer band, bool covered = false);
void r3d_sorted_release(r3d_sorted* s);
// Draws the state-1 faces of a mesh culled by r3d_flag_visible_faces and projected whole,
// keeping faces whose corners lie within -8W..8W-1 x -8H..8H-1.
void r3d_draw_visible_faces(uint32_t* dst, int32_t slot, mesh* m);
// Those faces in the order it draws them (also setting their depths); their count.
int32_t r3d_sort_visible_faces(int32_t slot, mesh* m, std::vector<sort_entry>* out);
// Calls the slot's drawer for the first n entries in array order.
void r3d_draw_sorted(uint32_t* dst, int32_t slot, const sort_entry* entries, int32_t n);
// qsort comparator: -1 when a is deeper than b, 0 equal, 1 otherwise (also for NaN).
int r3d_compare_depth(const void* a, const void* b);

// Replaces *head by a list of copies of the mesh's state-2 faces (face order). 1 done; 0 when
// memory ran out (the list then holds the copies made so far).
int r3d_collect_clip_faces(const mesh* m, clip_node** head);
// Clips every face of the list against one camera-space plane; may empty the list.
void r3d_clip_list(clip_node** head, const frustum_plane& plane);
// Clips the list against the slot's six camera-space planes (stored in the slot) and projects
// every remaining corner.
void r3d_clip_project_list(int32_t slot, clip_node** head);
// Releases every node with its face and corners; *head becomes null.
void r3d_free_clip_list(clip_node** head);
