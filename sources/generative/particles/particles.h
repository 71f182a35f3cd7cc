// The "particles" source: a timed anniversary animation on a canvas twice the frame's size.
// Three emitters throw 19,800 confetti pieces, white flakes dissolve the intro logo, small
// pieces stick to the anniversary picture in its colours, the picture is revealed level by
// level of its mask, the near confetti fades, and the canvas is reduced 2 x 2 into the frame.
#pragma once
#include <cstdint>

#include "gfx/image.h"
#include "gfx/polyfill.h"
#include "sources/host/source_host.h"

constexpr int32_t particles_count = 19800;
constexpr int32_t particles_per_emitter = 6600;
constexpr int32_t particles_flakes = 10240;

struct particles_piece {
  float x, y, z;
  float vx, vy, vz;
  float ax, ay, az;  // launch impulse, decaying by 0.9 a step
  float age_rate, age;
  float angle_a, turn_a, pull_a;
  float angle_b, turn_b, pull_b;
  float wobble, spare_angle;
  int32_t delay_ms;  // elapsed time at which the piece starts to move
  int32_t stick_ms;  // eng_time_ms when it stuck; 0 until then
  uint8_t target_r, target_g, target_b;
  uint8_t stuck;
  uint8_t countdown;  // drawn frames over the picture before it sticks
};

struct particles_block {
  int32_t red, green, blue;  // panel sliders; nothing reads them
  int32_t start_ms;
};

// Pieces, white flakes and the canvas: one set for all rows.
extern particles_piece particles_pieces[particles_count];
extern particles_piece particles_backdrop[particles_count];
extern particles_block particles_live;

struct particles_pictures {
  image palette, hit, shown, mask, intro;
};
extern particles_pictures particles_img;
// A 32-bit palette is loaded; piece p's colour: palette pixel p modulo the width, scaled by
// 220 / 255 (black without the palette).
bool particles_palette_ok();
void particles_piece_colour(int32_t p, uint8_t* rgb);

int particles_proc(int32_t msg, source_ctx* ctx);

// Seeds the generator with 13623, spawns all pieces and the flakes, sets start_ms.
void particles_reset(particles_block* live);
void particles_spawn(int32_t index, float x, float y, float dir_x, float dir_y, int32_t delay_ms);
// `steps` integration steps (one a millisecond) for every moving piece at `elapsed` ms.
void particles_tick(int32_t steps, int32_t elapsed);
void particles_step(int32_t index, int32_t steps, int32_t elapsed);

// Shapes on a canvas of cw x ch pixels. The flake returns 1 when all five of its test points
// lie on the hit picture (then the target takes the picture's colour), else 0.
struct particles_canvas_ref {
  uint32_t* px;
  int32_t w, h;
};
int particles_draw_flake(const particles_canvas_ref& c, const uint8_t* colour, int32_t variant,
                         float x, float y, float size, int32_t stick_ms, uint8_t* target,
                         float spin, float tilt, float roll, uint8_t opacity, const image* hit);
void particles_draw_streamer(const particles_canvas_ref& c, const uint8_t* colour, int32_t index,
                             float x, float y, float size, float spin, float tilt, float roll,
                             uint8_t opacity);
// The parts of the flake above: its four corners, its colour (turning to the target over the
// 2000 ms after it stuck), and its hit test on a canvas of cw x ch pixels.
void particles_flake_points_ref(int32_t variant, float x, float y, float size, float spin, float tilt,
                                float roll, poly_point* pts);
// The same corners bit for bit, the seven sines four at a time by the short sine; a flake with
// a rounding too near a float's edge to prove is taken the plain way.
void particles_flake_points(int32_t variant, float x, float y, float size, float spin, float tilt,
                            float roll, poly_point* pts);
void particles_flake_colour(const uint8_t* colour, int32_t stick_ms, const uint8_t* target, uint8_t* rgb);
int particles_flake_hit(const poly_point* pts, float size, int32_t cw, int32_t ch, uint8_t* target,
                        const image* hit);
// The streamer's 64 corners: the ring of 32 (R sin, R cos of its angles), then its turns.
void particles_streamer_points_ref(int32_t index, float x, float y, float size, float spin, float tilt,
                                   float roll, poly_point* pts);
void particles_streamer_from_ring(int32_t index, float x, float y, float spin, float tilt, float roll,
                                  const float* ring_x, const float* ring_y, poly_point* pts);
// The same corners bit for bit, the ring's sines four at a time by the short sine.
void particles_streamer_points(int32_t index, float x, float y, float size, float spin, float tilt,
                               float roll, poly_point* pts);
// The tumble of a shape point into a screen offset.
void particles_tumble(float X, float Y, float Z, float spin, float tilt, float roll, float* ox,
                      float* oy);

// One frame at `elapsed` ms on the canvas (cw x ch = 2W x 2H), reduced into frame (W x H).
// The plain form draws shape after shape over the whole canvas. The other records the frame's
// shapes first (the sticking rule in drawing order), then draws bands of rows, each every
// shape cut to its rows in the same order, and reduces each band: the same canvas, frame and
// pieces, whichever threads took the bands.
void particles_compose_ref(const particles_canvas_ref& c, int32_t elapsed, uint32_t* frame);
void particles_compose(const particles_canvas_ref& c, int32_t elapsed, uint32_t* frame);
// Piece indices by greatest z first, equal z in index order (a stable sort by z, greatest
// first); the plain form is the library's stable sort.
void particles_depth_order_ref(const particles_piece* pieces, int32_t n, int32_t* order);
void particles_depth_order(const particles_piece* pieces, int32_t n, int32_t* order);
// The timing of the composition: intro opacity (0 after 5000 ms), white flakes drawn, the
// reveal's table from mask level to alpha, and the fade of the piece drawn at a position.
int32_t particles_intro_opacity(int32_t elapsed);
int32_t particles_flake_count(int32_t elapsed);
void particles_reveal_table(int32_t elapsed, uint8_t* table);
int32_t particles_fade_opacity(int32_t elapsed, int32_t drawn_position);
// The picture is revealed at `elapsed`: past 13000 ms, with a 32-bit picture and an 8-bit mask
// of at least its pixels.
bool particles_reveal_ready(int32_t elapsed);
// The canvas, (re)made for the current frame size; null when it cannot be had. Making it fits
// the anniversary picture, its mask and the intro logo to its size.
particles_canvas_ref particles_canvas();
// Scales a picture to fit cw x ch keeping its shape, centred on `pad` (an 8-bit picture takes
// its low byte) over the rest; a picture of that size or without pixels is left alone. False,
// the picture unchanged, when the memory cannot be had.
bool particles_fit_picture(image* img, int32_t cw, int32_t ch, uint32_t pad);
void particles_release();
