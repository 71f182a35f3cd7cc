// Solid and blended triangle fills through per-slot row-extent tables. The edges are walked
// unclipped; only frame rows are recorded and each row run is clamped to the frame width, so a
// triangle across any border is cut to the frame and filled solid.
#pragma once
#include <cstdint>

struct face;

constexpr int32_t gfx_render_slots = 10;
constexpr int32_t gfx_edge_empty_min = 777777;
constexpr int32_t gfx_edge_empty_max = -777777;

// One render slot's row extents. Sized from the real frame height on demand; every row outside
// [dirty_lo, dirty_hi] holds the empty markers, so clearing and the row pass touch only the rows
// the last walks reached.
struct gfx_edge_table {
  int32_t* min_x;
  int32_t* max_x;
  int32_t rows;      // entries in each table
  int32_t dirty_lo;  // rows written since the last clear; lo > hi when none
  int32_t dirty_hi;
};
extern gfx_edge_table gfx_edge_tables[gfx_render_slots];

// Pixel operation of a filler: `run` points at pixel (x, y) of the frame, n pixels follow.
using gfx_span_fn = void (*)(uint32_t* run, int32_t x, int32_t y, int32_t n, void* ctx);

// Empties the slot's rows 0..screen_height - 1 (growing its tables to the screen height).
// A slot outside 0..9 is ignored by every operation here.
void gfx_edge_clear(int32_t slot);
// Walks the edge (x0, y0) -> (x1, y1) and widens the extents of the frame rows it touches.
void gfx_edge_add(int32_t slot, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// Hands each row's run, clamped to the frame width, to `op`, rows in increasing order.
void gfx_edge_spans(int32_t slot, uint32_t* frame, gfx_span_fn op, void* ctx);
// Clears the slot, applies the acceptance window (every corner within -kW..kW-1, -kH..kH-1,
// k = `window`, 2 for the colour fillers) and walks a->b, a->c, b->c. 1 when the face is to be
// drawn. The common body of every filler of the family.
int32_t gfx_edge_face(int32_t slot, const face* f, int32_t window = 2);

// Rows y0 .. y1 - 1 of what gfx_edge_face then gfx_edge_spans hand to `op`, in the same order,
// without the slot's tables (scratch of the calling thread's own): bands of rows run one after
// another, on any threads, hand over every run the whole face does.
void gfx_face_spans_rows(uint32_t* frame, const face* f, int32_t window, int32_t y0, int32_t y1,
                         gfx_span_fn op, void* ctx);

// Fills the face with r, g, b (colour points at r, g, b); the fourth byte becomes 0.
void gfx_fill_face(uint32_t* frame, int32_t slot, const face* f, const uint8_t* colour);
// Its rows y0 .. y1 - 1 only.
void gfx_fill_face_rows(uint32_t* frame, const face* f, const uint8_t* colour, int32_t y0, int32_t y1);
// Rows y0 .. y1 - 1 of what gfx_fill_face draws of a face with screen corners (sx[k], sy[k]),
// without a slot: the many small leaves of a subdivided face. A plain form beside the fast one.
void gfx_fill_tri_ref(uint32_t* frame, const int32_t* sx, const int32_t* sy, const uint8_t* colour, int32_t y0,
                      int32_t y1);
void gfx_fill_tri(uint32_t* frame, const int32_t* sx, const int32_t* sy, const uint8_t* colour, int32_t y0,
                  int32_t y1);
// Blends the colour at level (opacity & 255) / 2 through coltab; the fourth byte becomes 255.
void gfx_fill_face_alpha(uint32_t* frame, int32_t slot, const face* f, const uint8_t* colour,
                         int32_t opacity);

// Releases the tables (tests and shutdown); they grow again on the next use.
void gfx_edge_tables_free();
