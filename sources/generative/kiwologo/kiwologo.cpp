/*
 * Packs a picture into coloured discs, gives them depth and draws them as a moving cloud.
 * kiwologo_proc is the entry: the init message builds kiwologo_state, the reset message stamps the
 * clock into kiwologo_params, and each render turns the time since the start into a step, looks up
 * the motion for it and paints the discs from far to near. Init has to come before a render can
 * show discs; without it the frame is plain white. Rendering only reads the shared cloud and
 * writes turned and projected positions into its row's scratch, where kiwologo_nearest_particle
 * finds them afterwards.
 */
#include "sources/generative/kiwologo/kiwologo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/clock.h"
#include "core/log.h"
#include "core/mem.h"
#include "gfx/curves.h"
#include "gfx/geometry.h"
#include "gfx/load3ds.h"
#include "gfx/picture.h"
#include "gfx/project.h"
#include "gfx/rings.h"
#include "gui/gui_window.h"

kiwologo_data kiwologo_state{};
kiwologo_disc kiwologo_discs[kiwologo_disc_capacity];
int32_t kiwologo_params[kiwologo_block_words];

namespace kiwologo_src {
gui_window panel{};
const gui_layout_row panel_rows[] = {{-1, 0, 0, nullptr}};

int64_t particle_bytes(int32_t n) { return static_cast<int64_t>(n) * sizeof(kiwologo_particle); }

// A picture the packing can read as a frame: 32-bit and exactly the frame's size.
bool frame_sized(const image& img) {
  return img.pixels && img.kind == 2 && img.width == screen_width && img.height == screen_height;
}

// Six x,y pairs: the first three hold y0 and the last three y3, so the values leave y0 gently and
// settle gently at y3. out receives x,y pairs, with y at the odd positions.
void curve(double* out, int32_t points, double y0, double x2, double x3, double y3) {
  const double ctrl[12] = {0, y0, 0, y0, x2, y0, x3, y3, 1, y3, 0.8, y3};
  gfx_bezier_points(6, ctrl, points, out);
}
}  // namespace kiwologo_src
using namespace kiwologo_src;

int64_t kiwologo_mesh_walks(int32_t* out, int64_t capacity, const mesh* m, int32_t face_step,
                            int32_t corner_step, int32_t length) {
  return mdl_mesh_walks(out, capacity, m, face_step, corner_step, length, mdl_walk_avoid::first_face);
}

// Block sizes are worked out again from disc_count and path_count, so neither may change while the
// blocks exist. Clearing the state at the end lets a repeated call find null pointers and zero
// counts.
void kiwologo_release() {
  kiwologo_data& s = kiwologo_state;
  for (image* img : {&s.img_logo, &s.img_update, &s.img_colors, &s.img_android, &s.img_mask}) {
    img_free(img);
    *img = image{};
  }
  for (model* m : {&s.mdl_logo, &s.mdl_neuron, &s.mdl_claim}) {
    mdl_free(m);
    *m = model{};
  }
  if (s.particles) mem_free(s.particles, particle_bytes(s.disc_count));
  if (s.depth_order) mem_free(s.depth_order, int64_t{4} * s.disc_count);
  for (kiwologo_row_scratch& r : s.rows)
    if (r.particles) mem_free(r.particles, particle_bytes(s.disc_count));
  if (s.paths) mem_free(s.paths, int64_t{256} * s.path_count);
  s = kiwologo_data{};
}

void kiwologo_prepare() {
  // Frees an earlier run's blocks while their counts are still known, so init can be repeated.
  kiwologo_release();
  kiwologo_data& s = kiwologo_state;
  img_load32("kiwologo/kiwologo_sm.tga", &s.img_logo);
  img_load32("kiwologo/kiwologo_sm_updateex.tga", &s.img_update);
  img_load32("kiwologo/colors.tga", &s.img_colors);
  img_load32("kiwologo/android.tga", &s.img_android);
  img_load32("kiwologo/kiwologo_bw_sm.tga", &s.img_mask);
  mdl_load_3ds("kiwologo/kiwologo2.3ds", &s.mdl_logo);
  mdl_load_3ds("kiwologo/kiwoneuron2.3ds", &s.mdl_neuron);
  mdl_load_3ds("kiwologo/kiwo_claim.3ds", &s.mdl_claim);

  // The packing reads both pictures as whole frames: anything else gets no discs.
  if (frame_sized(s.img_mask) && frame_sized(s.img_update)) {
    kiwologo_pack_discs(reinterpret_cast<const uint32_t*>(s.img_mask.pixels),
                        reinterpret_cast<const uint32_t*>(s.img_update.pixels), kiwologo_discs,
                        &s.disc_count, kiwologo_disc_capacity);
  } else {
    log_msg("kiwologo: logo mask or colour picture missing or not %dx%d, no discs", screen_width,
            screen_height);
    s.disc_count = 0;
  }

  const int32_t n = s.disc_count;
  if (n > 0 && mem_alloc(&s.particles, particle_bytes(n), 1) &&
      mem_alloc(&s.depth_order, int64_t{4} * n, 1)) {
    kiwologo_discs_to_cloud(s.particles, kiwologo_discs, n);
    // The painting order is by place depth only, which never changes: sort once.
    for (int32_t i = 0; i < n; ++i) s.depth_order[i] = i;
    // Largest z first, so nearer discs paint over farther ones; the stable sort keeps equal depths
    // in index order.
    std::stable_sort(s.depth_order, s.depth_order + n,
                     [&](int32_t a, int32_t b) { return s.particles[a].z > s.particles[b].z; });
    // A row whose allocation fails still draws, it just leaves no positions behind.
    for (kiwologo_row_scratch& r : s.rows)
      if (!mem_alloc(&r.particles, particle_bytes(n), 1)) r.particles = nullptr;
  } else {
    // Reached with no discs or after a failed allocation; the zero disc_count then makes drawing
    // and searching return early.
    if (s.particles) mem_free(s.particles, particle_bytes(n));
    s.particles = nullptr;
    s.disc_count = 0;
  }

  const mesh* logo = s.mdl_logo.mesh_count > 0 ? &s.mdl_logo.meshes[0] : nullptr;
  const int32_t faces = logo ? logo->face_count : 0;
  // Every fourth face gives 3 corners of 64 indices, 192 in all: 10 faces give 384 indices, or 6
  // paths. With fewer than four faces there is still room for one path.
  const int64_t room = std::max<int64_t>(int64_t{faces / 4} * 192, 64);
  s.path_count = static_cast<int32_t>(room / 64);
  if (mem_alloc(&s.paths, room * 4, 1)) {
    if (logo) kiwologo_mesh_walks(s.paths, room, logo, 4, 3, 64);
  } else {
    s.paths = nullptr;
  }

  mat_identity(&s.view);
  mat_translate(&s.view, 0, 0, -70);
  curve(s.curve_a, 1024, 770, 0.77, 0.35, 1650);
  // 1025 points, because steps run from 0 to 1024 inclusive.
  curve(s.curve_b, 1025, 512, 0.17, 0.15, 1024);
  curve(s.curve_c, 1025, 1.5707963265, 0.77, 0.35, 0);
  curve(s.curve_d, 1025, -512, 0.77, 0.35, 0);
}

void kiwologo_reset(int32_t* block) {
  std::memset(block, 0, sizeof(int32_t) * kiwologo_block_words);
  block[0] = 1;
  block[2] = eng_time_ms;
  block[17] = 1;
}

// One step lasts five milliseconds: 1234 ms gives 246.8, cut to 246.
int32_t kiwologo_step(int32_t elapsed_ms) {
  const float e = static_cast<float>(elapsed_ms) / 5.0f;
  // Before the reset (time sought back) the flight stands at its start.
  if (!(e > 0.0f)) return 0;
  if (e >= 1024.0f) return 1024;
  return static_cast<int32_t>(e);
}

// Step 0 gives depth -1024, shift 16 and turn about 0.098; at step 1024 all three reach 0, so the
// cloud stands unturned. In between, near adds k * (1 - k / 1024), which is 256 at step 512.
kiwologo_motion kiwologo_motion_at(int32_t k) {
  k = std::clamp(k, 0, 1024);
  const kiwologo_data& s = kiwologo_state;
  const float f = static_cast<float>(k) * 0.0009765625f;
  const float near = static_cast<float>(k) * (1.0f - f);
  const double sum = static_cast<double>(near) + static_cast<double>(f) * s.curve_b[2 * k + 1];
  kiwologo_motion m;
  m.depth = -1024.0f + static_cast<float>(sum);
  m.shift = static_cast<float>(-s.curve_d[2 * k + 1] * 0.03125);
  m.turn = static_cast<float>(s.curve_c[2 * k + 1] * 0.0625);
  return m;
}

void kiwologo_draw(uint32_t* frame, int32_t elapsed_ms, kiwologo_row_scratch* scratch) {
  if (!frame) return;
  // Filled before the early return below, so a missing cloud still gives a white frame.
  std::memset(frame, 255, static_cast<size_t>(screen_width) * screen_height * 4);
  const kiwologo_data& s = kiwologo_state;
  if (scratch) scratch->elapsed_ms = static_cast<float>(elapsed_ms);
  if (!s.particles || !s.depth_order || s.disc_count <= 0) return;
  const kiwologo_motion m = kiwologo_motion_at(kiwologo_step(elapsed_ms));
  kiwologo_particle* out = scratch ? scratch->particles : nullptr;
  for (int32_t n = 0; n < s.disc_count; ++n) {
    // Paints in depth order but stores under the cloud index, so kiwologo_nearest_particle returns
    // indices into s.particles.
    const int32_t i = s.depth_order[n];
    const kiwologo_particle& p = s.particles[i];
    float tx, ty, tz;
    gfx_rotate3d_offset(&tx, &ty, &tz, p.x, p.y, p.z, m.shift, 0.0f, m.depth, 0.0f, m.turn, 0.0f);
    if (out) out[i].tx = tx, out[i].ty = ty, out[i].tz = tz;
    // Discs level with or behind the viewer are dropped before the division by depth.
    if (!(tz > 0.0f)) continue;
    float px = tx, py = ty, pz = tz;
    gfx_project_point(&px, &py, &pz, 4096.0f);
    if (out) out[i].sx = px, out[i].sy = py;
    // The drawn radius shrinks with depth: size 4 at depth 2048 gives 8.
    const float r = p.size * 4096.0f / tz;
    if (!(r < 256.0f)) continue;
    // Discs close to the viewer fade out: radius 128 gives 254, 200 gives 110, and just under 256
    // gives 0.
    const int32_t opacity = r < 128.0f ? 255 : 2 * static_cast<int32_t>(255.0f - r);
    const uint8_t colour[3] = {p.r, p.g, p.b};
    const int32_t cx = static_cast<int32_t>(px), cy = static_cast<int32_t>(py);
    const int32_t radius = static_cast<int32_t>(r);
    gfx_disc_aa(frame, cx, cy, radius, colour, opacity);
    gfx_ring_aa(frame, cx, cy, radius, colour, opacity);
  }
}

// Searches the positions stored by kiwologo_draw, so that must have run with the same scratch.
// Both distance limits are exclusive, and of equally near particles the lowest index wins.
int32_t kiwologo_nearest_particle(const kiwologo_row_scratch* scratch, int32_t skip, float px,
                                  float py, int32_t dmin, int32_t dmax) {
  const kiwologo_data& s = kiwologo_state;
  if (!scratch || !scratch->particles || s.disc_count <= 0) return -1;
  float best = 9999999.0f;
  int32_t result = -1;
  for (int32_t i = 0; i < s.disc_count; ++i) {
    if (i == skip) continue;
    const float dx = scratch->particles[i].sx - px, dy = scratch->particles[i].sy - py;
    const float d = std::sqrt(dx * dx + dy * dy);
    if (d < best && d > static_cast<float>(dmin) && d < static_cast<float>(dmax)) {
      best = d;
      result = i;
    }
  }
  return result;
}

int kiwologo_proc(int32_t msg, source_ctx* ctx) {
  switch (msg & 255) {
    case SRC_MSG_INIT: kiwologo_prepare(); break;
    case SRC_MSG_RESET: kiwologo_reset(kiwologo_params); break;
    // A later run in the same process prepares afresh.
    case SRC_MSG_SHUTDOWN: kiwologo_release(); break;
    case SRC_MSG_RENDER:
      if (ctx->params && ctx->frame && *ctx->frame) {
        const int32_t start = static_cast<const int32_t*>(ctx->params)[2];
        // Unsigned subtraction stays defined when the millisecond clock wraps past the int32
        // limit, where a signed one would overflow.
        const int32_t elapsed = static_cast<int32_t>(static_cast<uint32_t>(eng_time_ms) -
                                                     static_cast<uint32_t>(start));
        // Rows beyond the scratch slots still draw, but store no positions.
        kiwologo_row_scratch* scratch =
            ctx->row < kiwologo_rows ? &kiwologo_state.rows[ctx->row] : nullptr;
        kiwologo_draw(*ctx->frame, elapsed, scratch);
      }
      break;
    // One empty panel: nothing to set, so the second column shows that there is none.
    case SRC_MSG_BUILD_PANEL:
      src_panel_answer(ctx, &kiwologo_src::panel, nullptr, "EXTRA3D", kiwologo_src::panel_rows);
      break;
    default: break;
  }
  // Set after every message, so the host gets the block's address and size whatever it asked.
  ctx->live_block = kiwologo_params;
  ctx->block_size = static_cast<int32_t>(sizeof kiwologo_params);
  return 0;
}
