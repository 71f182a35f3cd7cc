// Radial brightness displacement: the frame in polar form (512 rays of 512 samples from the
// centre), each sample pushed outwards by its brightness, every pixel taking the first sample
// of its ray that reaches it. The tables are built once for the frame size of start-up.
#pragma once
#include <cstdint>

extern int32_t* pe_sphere_angle_map;  // W x H: ray 0..511 of each pixel
extern int32_t* pe_sphere_dist_map;   // W x H: distance from the centre, truncated
extern int32_t* pe_sphere_rays;       // 512 x 512: pixel index of (ray, radius), -1 outside
extern int32_t* pe_sphere_ray_len;    // 512: first radius outside the frame (512 when none)
extern int32_t* pe_sphere_radius[4];  // per stage 512 x 512: displaced radii of the last call

// Builds every table for screen_width x screen_height (rows split over a few threads); true when
// all of them exist. A second call rebuilds.
bool pe_sphere_tables_init();
void pe_sphere_tables_free();
bool pe_sphere_tables_ready();

// Renders the displaced frame into the stage's work frame and exchanges it with *frame.
// size 1..255; type 0 bright parts rise, any other dark parts. Pixels no sample reaches take
// the input's pixel. Does nothing without the tables.
void pe_sphere_displace(uint32_t** frame, int32_t stage, int32_t size, uint8_t type);
// src -> dst with the given radius table (512 x 512). The _ref form divides per sample and
// searches per pixel; the fast form multiplies by reciprocals and finds every (ray, distance)
// answer in one sweep per ray.
void pe_sphere_displace_ref(const uint32_t* src, uint32_t* dst, int32_t* radius, int32_t size, uint8_t type);
void pe_sphere_displace_run(const uint32_t* src, uint32_t* dst, int32_t* radius, int32_t size, uint8_t type);

// Names the chain's start-up and effect text use for the same kernels.
inline bool pe_sphere3d_tables_init() { return pe_sphere_tables_init(); }
inline void pe_3dsphere_kernel(uint32_t** frame, int32_t stage, int32_t size, uint8_t type) {
  pe_sphere_displace(frame, stage, size, type);
}
