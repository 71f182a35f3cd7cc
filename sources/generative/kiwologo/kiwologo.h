// The "kiwologo" source: the client's logo packed into coloured discs, lifted into a 3D cloud
// that flies past the viewer and settles into the flat logo on white 5,120 ms after a reset.
#pragma once
#include <cstdint>

#include "gfx/image.h"
#include "gfx/matrix.h"
#include "gfx/model.h"
#include "sources/host/source_host.h"

constexpr int32_t kiwologo_disc_capacity = 131072;
constexpr int32_t kiwologo_curve_room = 1056;
constexpr int32_t kiwologo_block_words = 19;
constexpr int32_t kiwologo_rows = 6;  // mixer rows that can show the source at once

struct kiwologo_disc {
  int32_t x, y;
  int32_t radius;  // 2..15
  uint8_t r, g, b;
};

struct kiwologo_particle {
  float x, y, z;  // view space: x right, y up, z depth in front of the viewer
  float size;
  float tx, ty, tz;  // after the frame's movement and turn
  float sx, sy;      // projected
  uint8_t r, g, b;
};

// What one row's render leaves behind: its own turned and screen positions, so rows drawn on
// different threads never share them.
struct kiwologo_row_scratch {
  kiwologo_particle* particles;  // per-frame fields only; place and colour stay in the shared cloud
  float elapsed_ms;
};

// Module state built once by the preparation; render messages only read it.
struct kiwologo_data {
  image img_logo, img_update, img_colors, img_android, img_mask;
  model mdl_logo, mdl_neuron, mdl_claim;
  int32_t disc_count;
  kiwologo_particle* particles;  // disc_count records
  int32_t* depth_order;          // particle indices, largest z first
  int32_t* paths;                // 64 indices a path
  int32_t path_count;
  mat4 view;
  double curve_a[kiwologo_curve_room * 2], curve_b[kiwologo_curve_room * 2];
  double curve_c[kiwologo_curve_room * 2], curve_d[kiwologo_curve_room * 2];
  kiwologo_row_scratch rows[kiwologo_rows];
};

extern kiwologo_data kiwologo_state;
extern kiwologo_disc kiwologo_discs[kiwologo_disc_capacity];
extern int32_t kiwologo_params[kiwologo_block_words];  // word 2 is start_ms

int kiwologo_proc(int32_t msg, source_ctx* ctx);

// Packing: mask pixels inside the logo are exactly 0xFF000000; both blocks are frame-sized
// (screen_width x screen_height). Seeds the generator with 13623.
void kiwologo_pack_discs(const uint32_t* mask, const uint32_t* colours, kiwologo_disc* discs,
                         int32_t* count_out, int32_t capacity);
int kiwologo_disc_fits(const uint32_t* mask, int32_t x, int32_t y, int32_t radius,
                       const kiwologo_disc* discs, int32_t count);
int kiwologo_disc_collides(int32_t x, int32_t y, int32_t radius, const kiwologo_disc* discs,
                           int32_t count);
// Seeds the generator with 201527 and places each disc at a random depth so that the unturned
// cloud projects onto the packed discs.
void kiwologo_discs_to_cloud(kiwologo_particle* particles, const kiwologo_disc* discs, int32_t count);
// Walks of `length` indices from corners 0, corner_step, ... of faces 0, face_step, ...; every
// first step avoids face 0. Returns the indices written (whole walks within capacity).
int64_t kiwologo_mesh_walks(int32_t* out, int64_t capacity, const mesh* m, int32_t face_step,
                            int32_t corner_step, int32_t length);

// Releases an earlier preparation, then loads, packs, builds the cloud, paths and curves.
void kiwologo_prepare();
void kiwologo_release();
void kiwologo_reset(int32_t* block);

// The motion at step k (0..1024; outside values are clamped).
struct kiwologo_motion {
  float depth, shift, turn;
};
kiwologo_motion kiwologo_motion_at(int32_t k);
// Step of an elapsed time: trunc(elapsed / 5), 0..1024.
int32_t kiwologo_step(int32_t elapsed_ms);
// One frame of the flight at elapsed ms into `frame`, using the row's scratch (may be null).
void kiwologo_draw(uint32_t* frame, int32_t elapsed_ms, kiwologo_row_scratch* scratch);
// Not called by any message: path `path` (length vertex indices into the transformed mesh) as
// a swelling, wobbling blue line at phase n; returns the curve pieces drawn. And the logo
// picture assembled from 30 x 17 tiles of 64 pixels, whole from progress 511.
int32_t kiwologo_draw_path(uint32_t* frame, int32_t n, const mesh* m, const int32_t* path,
                           int32_t length, int32_t opacity);
void kiwologo_draw_tiles(uint32_t* frame, int32_t progress);
// Not called by any message: a ribbon along a window of the path (position 0..1, length in
// curve pieces), painted in colour row ((index mod 11) + 11) mod 11 and, from 1,200 ms of the
// caller's elapsed time, quad by quad the logo picture. Returns the samples taken (< 2: nothing
// drawn).
int32_t kiwologo_draw_ribbon(uint32_t* frame, int32_t colour_index, int32_t slot, const mesh* m,
                             const int32_t* path, int32_t count, float spread, float position,
                             float length, float elapsed_ms);
// Index of the particle nearest (px, py) on the row's last frame with dmin < d < dmax, skipping
// `skip`; -1 when none.
int32_t kiwologo_nearest_particle(const kiwologo_row_scratch* scratch, int32_t skip, float px,
                                  float py, int32_t dmin, int32_t dmax);
