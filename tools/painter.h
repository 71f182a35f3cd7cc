// The painter: a soft brush painting into a mixer row's frame, a canvas kept from frame to
// frame, and the fader maps taken into the canvas, put back from it and saved. The same
// procedure serves the tool row and the source row; each mixer row keeps its own canvas and
// its own brush, so rows rendered on different threads never share a picture.
#pragma once
#include <cstdint>

#include "gfx/image.h"

struct source_ctx;
struct gui_window;

struct painter_params {
  int32_t last_x, last_y;
  int32_t x, y;
  int32_t b, g, r;
  int32_t size;  // brush ramp length in grey levels
  int32_t alfa;  // strength of a dab
  int32_t shown_map;
  uint8_t mode;  // 0 PAINT, 1 ERASE
  uint8_t alpha_brush;
  uint8_t clear;
  uint8_t keep;
  uint8_t kept;
  uint8_t pad0[3];
  int32_t map;
  uint8_t get, put, add, save;
  uint8_t live;
  uint8_t pad1[7];
};
static_assert(sizeof(painter_params) == 64);

constexpr int32_t painter_blob_side = 512;
constexpr const char* painter_blob_name = "sormandelix/tools/paintblob.tga";

extern painter_params painter_live;
// The brush picture: 512 x 512 one-byte palette indices; pixel (256, 256) sits on the brush
// position. `painter_blob_ok` is 0 when it is missing or misshapen: then no dab paints.
extern image painter_blob;
extern uint8_t painter_blob_ok;

int painter_proc(int32_t msg, source_ctx* ctx);
// Message 0's work: loads and checks the brush picture.
void painter_init();
// Algorithm of a render on row `row`'s parameter copy and frame (screen size).
void painter_render(painter_params* p, uint32_t* frame, int32_t row);
// Message 3's work on a row's parameter copy.
struct input_record;
void painter_input(painter_params* p, const input_record* in);
// Frees every row's canvas, scratch frame and brush, and the brush picture.
void painter_release();

// ---- the brush (painter_brush.cpp) ----
// The 256-entry palette of one dab for the block's size, colour, mode and strength.
void painter_palette(const painter_params* p, uint32_t* palette);
// Every blob byte v becomes palette[v] | orv (n bytes). The reference and the fast form give
// identical pixels.
void painter_brush_build_ref(uint32_t* brush, const uint8_t* blob, const uint32_t* palette,
                             uint32_t orv, int32_t n);
void painter_brush_build(uint32_t* brush, const uint8_t* blob, const uint32_t* palette,
                         uint32_t orv, int32_t n);
// One dab at (p->x, p->y) into frame with the brush picture `brush` (512 x 512, 32-bit).
void painter_dab(const painter_params* p, uint32_t* frame, image* brush);
// The brush picture's bytes as the data generator writes it: 255 at the centre falling by one
// level a pixel of distance (512 x 512).
void painter_blob_make(uint8_t* out);

// ---- the panel (painter_panel.cpp) ----
gui_window* painter_build_panel(int32_t n);
void painter_clear_button();
void painter_map_buttons(int32_t index);
// The "live" switch: on, the tool row renders at the next frame whichever view is shown, and
// keeps rendering while it stays on.
void painter_live_set(int32_t on);
