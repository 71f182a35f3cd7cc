// Perspective-correct textured triangles (u/z, v/z and 1/z interpolated over the screen and
// divided back per pixel, texels copied whole) and faces shrunk toward their centres.
#pragma once
#include <cstdint>
#include <vector>

#include "gfx/model.h"

constexpr int32_t r3d_texture_rows_max = 4096;

// Row pointers of one texture. Textures taller than 4096 rows use their first 4096; entries
// past the last used row repeat it. width and rows bound every texel index.
struct r3d_texture_rows {
  const uint32_t* row[r3d_texture_rows_max];
  int32_t width;
  int32_t rows;
  const uint8_t* source;  // pixels the table was built from (refilled when it changes)
  int32_t source_height;
};

// Points `t` at the texture's rows; 0 (table emptied) when the texture is not a usable 32-bit
// picture.
int32_t r3d_texture_rows_fill(r3d_texture_rows* t, const image* texture);
// The render slot's table (slots 0..9), null for any other slot.
r3d_texture_rows* r3d_slot_texture_rows(int32_t slot);

// Fills the projected face (corner sx, sy, tz, u, v) with its texture through the slot's row
// table. skip non-zero does all the work but writes no pixel. Faces without a 32-bit texture,
// or with a corner depth that is not a finite value above 0, draw nothing.
void r3d_draw_face_textured(uint32_t* dst, int32_t slot, const face* f, uint8_t skip);
// Faces that overlap drawn last first: every span a face writes is opaque, so a pixel shows the
// last face over it. The cover keeps, row by row, the columns faces drawn so far have written;
// r3d_draw_face_textured_under draws only the rest (each pixel with the texel it would get if
// drawn whole) and adds its own spans. Drawn last first, the faces give the frame of drawing
// them in order, each pixel textured once.
constexpr int32_t r3d_cover_faces_max = 64;
struct r3d_cover {
  int32_t rows = 0, per_row = 0, drawn = 0;
  std::vector<int32_t> count;  // intervals in each row
  std::vector<int32_t> ends;   // per row, per_row pairs [x0, x1), sorted, apart
};
// Empties the cover for `rows` rows (the frame's) and up to `faces` faces (1..64).
void r3d_cover_reset(r3d_cover* c, int32_t rows, int32_t faces);
// Draws nothing once the cover has taken its faces, or when it was set for other rows.
void r3d_draw_face_textured_under(uint32_t* dst, int32_t slot, const face* f, r3d_cover* c);
// Rows y0 .. y1 - 1 of what r3d_draw_face_textured draws (skip 0), through a row table of the
// calling thread's own: bands drawn one after another, on any threads, give the whole face.
void r3d_draw_face_textured_rows(uint32_t* dst, const face* f, int32_t y0, int32_t y1);
// A cover of rows y0 .. y1 - 1 on the calling thread, one mark a pixel: while it is open, the
// textured faces drawn on the thread (without an r3d_cover of their own) write only the pixels
// of those rows that no face drawn since the opening has written, and mark them. Drawn nearest
// first under it, faces give the frame drawn farthest first without one, and the covered texels
// are never worked out. 0 when out of memory (then nothing is open).
int32_t r3d_cover_rows_open(int32_t y0, int32_t y1);
void r3d_cover_rows_close();
// The same with skip 0, in the shape of a render slot's face drawer.
void r3d_textured_face_drawer(uint32_t* dst, int32_t slot, face* f);

// One row between the ends xa and xb (either order) carrying U = u (Wt - 1) / z, V = v (Ht - 1) / z
// and w = 1 / z; row_start is y x screen_width. Texel columns are clamped to the table's width
// and rows to its 4096 entries, so no input reads outside the texture.
void r3d_span_textured(uint32_t* dst, const r3d_texture_rows* rows, double xa, double xb,
                       double ua, double ub, double va, double vb, double wa, double wb,
                       int64_t row_start, uint8_t skip);

// A face moved toward its centre: its own corners, so the original is never touched.
struct r3d_shrunk_face {
  face f;
  vertex v[3];
};

// Copies the face into `out` and moves the three screen corners toward the centroid:
// sx = trunc((sx - cx) factor + cx), likewise sy. 0 when the face has no corners.
int32_t r3d_shrink_face_into(r3d_shrunk_face* out, const face* f, float factor);
// The same into the render slot's scratch face, which is returned (null for a bad slot or face).
// Threads drawing in different slots shrink at the same time.
face* r3d_shrink_face(int32_t slot, const face* f, float factor);
