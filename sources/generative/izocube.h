// The "izocube" source: a field of isometric boxes over a background colour; sizes, extents and
// places swing on sine generators whose phase runs through the field, which scrolls and wraps.
#pragma once
#include <cstdint>

#include "sources/host/source_host.h"

struct izocube_gen {
  int32_t period;  // ms, 1..40000
  int32_t mul;     // phase step per box, 0..1000
  int32_t offset;  // ms per box, 0..512
  int32_t amp;     // pixels, 0..1024
};

struct izocube_block {
  int32_t num;        // boxes, 0..1024
  int32_t size;       // base size, 16..512
  int32_t level[3];   // kept from keys and knobs, drawn by nothing
  int32_t pointer[2]; // kept from the mouse, drawn by nothing
  int32_t col[4][4];  // blue, green, red, spare: right, left, top faces, background
  izocube_gen size_a, size_x, size_y, size_z, spare1, move_x, move_y, spare2;
  int32_t mov_x, mov_y;  // scroll in 1/64 pixel per ms, -64..64
};
static_assert(sizeof(izocube_block) == 57 * 4);

constexpr int32_t izocube_max_boxes = 1024;

int izocube_proc(int32_t msg, source_ctx* ctx);

// The frame at clock t: the boxes walked back to front first, so that only what shows is drawn.
void izocube_render(const izocube_block* b, int32_t t, uint32_t* frame);
// The same frame drawn box after box over the whole background.
void izocube_render_ref(const izocube_block* b, int32_t t, uint32_t* frame);
// One box: front-bottom corner (x, y), extents a (right), b (left), c (height).
void izocube_draw_cube(uint32_t* frame, const izocube_block* b, int32_t x, int32_t y, float a,
                       float bb, float c);
// The same box's three faces as edges only, all in one colour (r, g, b), with its top corner
// cut to whole pixels first; nothing is filled. No message draws it.
void izocube_draw_cube_outline(uint32_t* frame, int32_t x, int32_t y, float a, float bb, float c,
                               const uint8_t* rgb);
