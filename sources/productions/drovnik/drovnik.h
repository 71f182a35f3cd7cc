// The "drovnik" source: 2,048 nodes, 400 spiked faces and 256 particles over five timed scenes,
// turned, projected, sorted by depth and drawn back to front. The scene store is built once at
// init and shared by every row; each row's block keeps its own settings and its own pose of the
// records (positions, view and screen fields, normals, particle hits). Scene 0's wave height
// is one value for the program: it starts at 0 and no reset clears it.
#pragma once
#include <cmath>
#include <cstdint>

#include "gfx/image.h"
#include "sources/host/source_host.h"

constexpr int32_t drovnik_nodes = 2048;
constexpr int32_t drovnik_faces = 400;
constexpr int32_t drovnik_particles = 256;
constexpr int32_t drovnik_sorted = drovnik_nodes + drovnik_faces + drovnik_particles;  // 2704
constexpr int32_t drovnik_scenes = 5;

struct drovnik_item {
  float depth;
  int32_t index;
  int32_t kind;  // 0 node, 1 face, 2 particle, 3 overlay
};

// What a row's tick and frame move, kept in the row's block so that two rows in different
// scenes never draw each other's positions, normals or hits.
struct drovnik_node_pose {
  float x, y, z;  // current position
  float view_x, view_y, view_z;
  float screen_x, screen_y;
};

struct drovnik_face_pose {
  float cx, cy, cz;  // centroid of the current scene's corners
  float view_x, view_y, view_z;
  float screen_x, screen_y;
  float ball_radius;
  float nx, ny, nz;
  float view_nx, view_ny, view_nz;
};

struct drovnik_particle_pose {
  float x, y, z;
  float view_x, view_y, view_z;
  float screen_x, screen_y;
  int32_t state;  // 0 waiting, 1 struck at state_ms, 2 gone
  int32_t state_ms;
};

struct drovnik_block {
  int32_t scene;
  int32_t start_ms;
  int32_t faces_on;
  int32_t node_mode;
  int32_t light_level;
  int32_t particles_on;
  float rot_x, rot_y, rot_z;
  float shift_x, shift_y;
  float cam_z;
  float focal;
  float depth_max;
  float speed;
  int32_t crash_on;
  int32_t crash_ms;
  int32_t type;
  drovnik_item items[drovnik_sorted + 1];
  int32_t fade_time;
  int32_t overlay_frames;
  drovnik_node_pose nodes[drovnik_nodes];
  drovnik_face_pose faces[drovnik_faces];
  drovnik_particle_pose particles[drovnik_particles];
};

// The scene store, built once at init and shared by every row: one slot per scene.
struct drovnik_node {
  float base_x[5], base_y[5], base_z[5];
  int32_t phase_a[5], phase_b[5];
  int32_t links[6][5];
  float link_dist[6][5];
};

struct drovnik_face {
  float stem_len;   // 1000..1249: the drawn stem
  float spike_len;  // 2500 - stem_len: the depth-key term
  int32_t corners[5][3];
};

struct drovnik_particle {
  float base_x[5], base_y[5], base_z[5];
  float pivot_x[5], pivot_y[5], pivot_z[5];
};

// Other names the same records and fields go by: drovnik_params = drovnik_block,
// drovnik_vertex = drovnik_node; fields depth_list = items, shift_z = cam_z, show_particles =
// particles_on, divider = the overlay item (kind 3), scene_x/y/z = base_x/y/z, near_idx =
// links, near_dist = link_dist, tri = corners, dir_xy = phase_a, dir_yz = phase_b, hit_ms =
// state_ms; a record's moving fields (pos_x/y/z = x/y/z, view_*, scr_x/y = screen_x/y,
// ctr_x/y/z = cx/cy/cz, the normals, ball_radius, state) are the row's pose of it. The drawn
// stem (1000..1249) is stem_len, elsewhere called spike_len; the depth-key term (2500 minus
// it) is spike_len, elsewhere spike_rest.
using drovnik_params = drovnik_block;
using drovnik_vertex = drovnik_node;

extern drovnik_block drovnik_live;
// Scene 0's wave height: 0 at start, set by scene 0's tick past 4500 ms, kept across resets and
// runs (engine thread: ticks run there).
extern float drovnik_wave_amp;
extern drovnik_node drovnik_node_store[drovnik_nodes];
extern drovnik_face drovnik_face_store[drovnik_faces];
extern drovnik_particle drovnik_particle_store[drovnik_particles];
extern image drovnik_picture;
extern int32_t drovnik_fill_toggle;

int drovnik_proc(int32_t msg, source_ctx* ctx);

// Scene builders (init); the picture builder falls back to the rectangle scene's placement
// when the picture is not a usable one (logged).
void drovnik_build_disc_scene(int32_t s);
void drovnik_build_sphere_scene(int32_t s);
void drovnik_build_rect_scene(int32_t s);
void drovnik_build_picture_scene(int32_t s);
// Loads the picture and runs the five builders.
void drovnik_init();
// True when the picture can place scene 3: 8-bit, 1920 x 1080 or more, 2,048 zero bytes or more.
bool drovnik_picture_usable(const image* pic);

void drovnik_reset();
void drovnik_load_line(source_ctx* ctx);
void drovnik_tick(drovnik_block* b, int32_t step);
// The frame: its first stage, then the item pass into a list that row bands draw (idle threads
// of a render pass take bands); with no thread to share it, straight into the frame.
// drovnik_frame_ref draws the same items one by one straight into the frame through the row's
// edge tables: the plain form the other two must match bit for bit.
void drovnik_frame(source_ctx* ctx);
void drovnik_frame_ref(source_ctx* ctx);
// Sorts n entries farthest first.
void drovnik_sort_items(drovnik_item* items, int32_t n);

// 1 when a is nearer than b, -1 when farther, 0 equal; a NaN depth sorts below everything.
int drovnik_depth_compare(const void* a, const void* b);
inline int drovnik_cmp_depth(const void* a, const void* b) { return drovnik_depth_compare(a, b); }

// Saturating float-to-int conversion (NaN gives 0). Inline: the frame converts every point of
// every curve.
inline int32_t drovnik_to_int(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(v);
}
// Curve through a walk of nodes: calls seg(x0, y0, z0, x1, y1, z1) per drawn segment. Control
// points follow the scene-4 rule for `count` path nodes (count < 4 draws nothing).
struct drovnik_vec { float x, y, z; };
// The fast form works out each piece's sample points together; the plain form one by one.
void drovnik_curve(const drovnik_vec* path, int32_t count, void (*seg)(float, float, float, float, float, float, void*), void* user);
void drovnik_curve_ref(const drovnik_vec* path, int32_t count,
                       void (*seg)(float, float, float, float, float, float, void*), void* user);

// The curve's segments on the screen: each drawn segment's ends projected at `focal` (as
// gfx_project_point does) and made whole with drovnik_to_int, then line(ax, ay, bx, by, level)
// with the segment's depth level: the low byte of 255 - (z0 + z1) x 120 / depth_max (255 when
// depth_max is not above 0). The plain form works out each segment on its own; the fast one
// projects every sample point once.
using drovnik_line_fn = void (*)(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t level, void* user);
void drovnik_curve_lines(const drovnik_vec* path, int32_t count, float focal, float depth_max, drovnik_line_fn line,
                         void* user);
void drovnik_curve_lines_ref(const drovnik_vec* path, int32_t count, float focal, float depth_max,
                             drovnik_line_fn line, void* user);

// Centroids and unit normals of every face of scene s from the row's current node positions.
void drovnik_face_update(drovnik_block* b, int32_t s);
// Scene 4's growth at t ms after the reset (0.5 up to 1.5 at 3000 ms).
float drovnik_scene4_scale(int32_t t);
