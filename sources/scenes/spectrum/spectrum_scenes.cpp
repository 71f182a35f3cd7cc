// The spectrum source's scenes. The pixel passes address a 640 x 480 area at the frame's start,
// confined to the frame; lines and the 3D renderer use the whole frame.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/bands.h"
#include "core/mem.h"
#include "core/rng.h"
#include "gfx/line_kernels.h"
#include "gfx/lines.h"
#include "gfx/matrix.h"
#include "gfx/pe_kernels.h"
#include "gfx/project.h"
#include "gfx/raster.h"
#include "gfx/render_mesh.h"
#include "gfx/render_slot.h"
#include "sources/scenes/spectrum/spectrum.h"

namespace {
const uint8_t kWhite[3] = {255, 255, 255};
constexpr int32_t kLayoutW = 640, kLayoutH = 480;
constexpr int32_t kLastBin = spectrum_history * spectrum_bins - 1;
int32_t outline_alpha_of_slot[r3d_drawer_slots];

// Truncation toward zero, held within the int range the line clipper takes (NaN gives 0).
int32_t trunc_i(float v) {
  if (!(v == v)) return 0;
  return static_cast<int32_t>(std::clamp(v, -1.0e8f, 1.0e8f));
}
float bin(const float* w, int64_t k) { return w[std::clamp<int64_t>(k, 0, kLastBin)]; }

// A lit pixel lights its right neighbour; right to left, so the light does not run on. Rows
// y0 .. y1 - 1 of the layout area.
void finish_rows(uint32_t* f, int32_t y0, int32_t y1) {
  const int32_t w = std::min(kLayoutW, screen_width), h = std::min({kLayoutH, screen_height, y1});
  for (int32_t y = std::max(y0, 0); y < h; ++y) {
    uint32_t* row = f + static_cast<int64_t>(y) * screen_width;
    for (int32_t k = w - 2; k >= 0; --k)
      if (row[k] != 0) row[k + 1] = 0x00FFFFFFu;
  }
}

void spectrum_face_outline(uint32_t* dst, int32_t slot, face* f) {
  gfx_face_outline_aa_alpha(dst, f, kWhite, outline_alpha_of_slot[slot >= 0 && slot < r3d_drawer_slots ? slot : 0]);
}

// The line patterns of `bits`, in their order: put(x0, y0, x1, y1) for each line.
template <typename Put>
void shape_lines(const spectrum_params* p, const float* w, uint8_t bits, Put put) {
  const float cx = static_cast<float>(p->center_x), cy = static_cast<float>(p->center_y);
  const float gain = static_cast<float>(p->line_gain);
  auto v_of = [&](int i) { return std::sqrt(w[16 + i]) * gain; };
  auto u_of = [&](int i) { return std::sqrt(w[i]) * gain; };
  if (bits & 1)
    for (int i = 0; i < 640; ++i) {
      const float v = v_of(i), fi = static_cast<float>(i);
      put(cx + fi, cy - 1, cx + fi, cy - 1 - v);
      put(cx + fi, cy, cx + fi, cy + v);
      put(cx - 1 - fi, cy - 1, cx - 1 - fi, cy - 1 - v);
      put(cx - 1 - fi, cy, cx - 1 - fi, cy + v);
    }
  if (bits & 2)
    for (int i = 0; i < 480; ++i) {
      const float v = v_of(i), fi = static_cast<float>(i);
      put(cx, cy - 1 - fi, cx + v, cy - 1 - fi);
      put(cx, cy - 1 - fi, cx - v, cy - 1 - fi);
      put(cx, cy + fi, cx + v, cy + fi);
      put(cx, cy + fi, cx - v, cy + fi);
    }
  if (bits & 4)
    for (int i = 0; i < 640; ++i) {
      const float v = v_of(i), fi = static_cast<float>(i);
      const float b1x = cx + fi, b1y = cy + fi, b2x = cx - 1 - fi, b2y = cy - 1 - fi;
      put(b1x, b1y, b1x + v, b1y - v);
      put(b1x, b1y, b1x - v, b1y + v);
      put(b2x, b2y, b2x + v, b2y - v);
      put(b2x, b2y, b2x - v, b2y + v);
    }
  if (bits & 8)
    for (int i = 0; i < 640; ++i) {
      const float v = v_of(i), u = u_of(i), fi = static_cast<float>(i);
      const float b1x = cx + fi, b1y = cy - fi, b2x = cx - fi, b2y = cy + fi;
      put(b1x, b1y, b1x + u, b1y + v);
      put(b1x, b1y, b1x - u, b1y - v);
      put(b2x, b2y, b2x + u, b2y + v);
      put(b2x, b2y, b2x - u, b2y - v);
    }
  if (bits & 16)
    for (int i = 0; i < 640; ++i) {
      const float v = v_of(i), fi = static_cast<float>(i);
      const float b1x = cx + fi, b1y = cy - fi, b2x = cx - 1 - fi, b2y = cy + 1 + fi;
      put(b1x, b1y, b1x + v, b1y + v);
      put(b1x, b1y, b1x - v, b1y - v);
      put(b2x, b2y, b1x + v, b1y + v);
      put(b2x, b2y, b1x - v, b1y - v);
    }
  if (bits & 32) {
    const float s = pe_sinf(p->line_angle), c = pe_cosf(p->line_angle);
    for (int i = 0; i < 640; ++i) {
      const float l = static_cast<float>(trunc_i(v_of(i))), fi = static_cast<float>(i);
      const float p1x = cx + fi * s, p1y = cy + fi * c, p2x = cx - fi * s, p2y = cy - fi * c;
      put(p1x, p1y, p1x + l * -c, p1y + l * s);
      put(p1x, p1y, p1x + l * c, p1y + l * -s);
      put(p2x, p2y, p2x + l * -c, p2y + l * s);
      put(p2x, p2y, p2x + l * c, p2y + l * -s);
    }
  }
  if (bits & 64) {
    const float a = static_cast<float>(1.5707963265 - static_cast<double>(p->line_angle));
    const float s = pe_sinf(a), c = pe_cosf(a);
    for (int i = 0; i < 640; ++i) {
      const float l = static_cast<float>(trunc_i(v_of(i))), fi = static_cast<float>(i);
      const float q1x = cx - fi * s, q1y = cy + fi * c, q2x = cx + fi * s, q2y = cy - fi * c;
      put(q1x, q1y, q1x + l * c, q1y + l * s);
      put(q1x, q1y, q1x - l * c, q1y - l * s);
      put(q2x, q2y, q2x + l * c, q2y + l * s);
      put(q2x, q2y, q2x - l * c, q2y - l * s);
    }
  }
}

// A line as the anti-aliased walk takes it: its ends cut to the frame and lowered, and the rows
// its pairs reach, lo .. hi - 1.
struct cut_line {
  int32_t x0, y0, x1, y1, lo, hi;
};

// A frame of line patterns: the lines cut once, then drawn band by band.
struct shape_job {
  const std::vector<cut_line>* lines;
  bool clear;
  uint32_t* f;
};

// Rows y0 .. y1 - 1 of the frame: cleared, the pixels of the lines that reach them, in the
// lines' order, then the light of their lit pixels, which stays in its row.
void shape_band(void* ctx, int32_t y0, int32_t y1) {
  const shape_job& j = *static_cast<const shape_job*>(ctx);
  const size_t W = static_cast<size_t>(screen_width);
  if (j.clear) std::memset(j.f + static_cast<size_t>(y0) * W, 0, static_cast<size_t>(y1 - y0) * W * 4);
  line_aa_job walk{};
  walk.frame = j.f;
  walk.width = screen_width;
  walk.step = 1;
  walk.bgr[0] = kWhite[2], walk.bgr[1] = kWhite[1], walk.bgr[2] = kWhite[0];
  walk.keep = 0;  // opaque
  walk.row_lo = y0, walk.row_hi = y1;
  for (const cut_line& l : *j.lines) {
    if (l.hi <= y0 || l.lo >= y1) continue;
    walk.x0 = l.x0, walk.y0 = l.y0, walk.x1 = l.x1, walk.y1 = l.y1;
    line_aa_walk(walk);
  }
  finish_rows(j.f, y0, y1);
}
}  // namespace

// The random patterns are drawn first, once a frame, so the frame and the sequence do not
// depend on the bands. With threads of the rows' pass idle, the lines are cut to the frame
// once and each band of rows walks those that reach it.
void spectrum_draw_shape(spectrum_params* p, const float* w, uint32_t* f) {
  if (p->shape_random) {
    const int32_t r = eng_rand();
    p->shape_bits = static_cast<uint8_t>(p->clear_frame ? 1 << (r % 8) : r % 128);
  }
  const uint8_t bits = p->shape_bits;
  if (!row_bands_shared()) {
    if (p->clear_frame) gfx_clear(f);
    shape_lines(p, w, bits, [f](float x0, float y0, float x1, float y1) {
      gfx_line_aa(f, trunc_i(x0), trunc_i(y0), trunc_i(x1), trunc_i(y1), kWhite, 255, 0);
    });
    finish_rows(f, 0, screen_height);
    return;
  }
  thread_local std::vector<cut_line> lines;
  lines.clear();
  shape_lines(p, w, bits, [](float x0, float y0, float x1, float y1) {
    cut_line l{trunc_i(x0), trunc_i(y0), trunc_i(x1), trunc_i(y1), 0, 0};
    if (!gfx_line_aa_ends(&l.x0, &l.y0, &l.x1, &l.y1)) return;
    l.lo = std::min(l.y0, l.y1);
    l.hi = std::max(l.y0, l.y1) + 2;  // the far pixel of a pair along x sits one row lower
    lines.push_back(l);
  });
  shape_job job{&lines, p->clear_frame != 0, f};
  row_bands_run(screen_height, shape_band, &job);
}

void spectrum_scene_bars(const spectrum_params* p, const float* w, uint32_t* f) {
  if (p->clear_frame) gfx_clear(f);
  const int32_t lw = std::min(kLayoutW, screen_width), lh = std::min(kLayoutH, screen_height);
  auto value = [&](int64_t k) -> uint8_t {
    if (k < 0) return 0;
    const float v = 2000.0f * std::sqrt(bin(w, k));
    return static_cast<uint8_t>(v >= 255.0f ? 255 : v > 0 ? static_cast<int32_t>(v) : 0);
  };
  auto put = [&](int32_t x, int32_t y, uint8_t v) {
    auto* px = reinterpret_cast<uint8_t*>(f + static_cast<int64_t>(y) * screen_width + x);
    if (p->bar_blue) px[0] = v;
    if (p->bar_green) px[1] = v;
    if (p->bar_red) px[2] = v;
  };
  const int64_t cx = p->center_x, cy = p->center_y;
  if ((p->bar_lines & 1) && cx >= 0 && cx < lw)
    for (int32_t r = 0; r < lh; ++r) put(static_cast<int32_t>(cx), r, value(std::abs(r - cy) - 1));
  if ((p->bar_lines & 2) && cy >= 0 && cy < lh)
    for (int32_t c = 0; c < lw; ++c) put(c, static_cast<int32_t>(cy), value(std::abs(c - cx) - 1));
}

void spectrum_scene_shape(const spectrum_params* p, const float* w, int32_t slot, uint32_t* f) {
  if (p->clear_frame) gfx_clear(f);
  float lo = w[0], hi = w[0];
  for (int32_t k = 1; k < spectrum_bins; ++k) {
    lo = std::min(lo, w[k]);
    hi = std::max(hi, w[k]);
  }
  lo = std::min(1.0f, lo) * 1000.0f;
  hi = std::max(0.0f, hi) * 1000.0f;
  const float range = hi - lo;
  const int32_t shape = p->use_pyramid ? 2 : p->use_geosphere ? 1 : 0;
  model& rest = spectrum_shared.rest[shape];
  model& work = spectrum_shared.work[slot][shape];
  if (rest.mesh_count < 1 || work.mesh_count < 1) return;
  const mesh& a = rest.meshes[0];
  mesh& d = work.meshes[0];
  if (range != 0 && d.vertex_count > 0) {
    for (int32_t k = 0; k < d.vertex_count && k < a.vertex_count; ++k) {
      const float h = d.vertices[k].y;
      int64_t b = p->height_abs ? trunc_i(std::fabs(h) * 4) : trunc_i(h * 4 + 410);
      if (p->height_flip) b = (p->height_abs ? 410 : 820) - b;
      // The five bins stay inside the spectrum rows.
      b = std::clamp<int64_t>(b, -20, kLastBin - 44);
      const float avg = (w[b + 40] + w[b + 41] + w[b + 42] + w[b + 43] + w[b + 44]) / 5;
      const float fa = (avg * 1000 - lo) * p->shape_amplitude / range;
      const vertex& av = a.vertices[k];
      vertex& dv = d.vertices[k];
      if (!p->shape_twist) {
        dv.x = av.x * fa;
        dv.z = av.z * fa;
      } else {
        const float c = std::cos(fa), s = std::sin(fa);
        dv.x = av.x * c - av.z * s;
        dv.z = av.z * c + av.x * s;
      }
    }
  }
  mat_identity(&d.matrix);
  mat_translate(&d.matrix, 0, 0, -175);
  const double cx = p->center_x, cy = p->center_y;
  if (p->tilt_z) mat_rotate_z(&d.matrix, static_cast<float>((cx - 320) * (-1.5707963265) / 320));
  if (p->tilt_x) mat_rotate_x(&d.matrix, static_cast<float>((cy - 240) * 3.141592653 / 240));
  const int64_t near_d = p->depth_from_y ? int64_t{p->center_y} + 10 : 50;
  const int64_t far_d = p->depth_from_y ? 2 * int64_t{p->center_y} + 50 : 500;
  r3d_set_near(slot, static_cast<int32_t>(std::clamp<int64_t>(near_d, INT32_MIN, INT32_MAX)));
  r3d_set_far(slot, static_cast<int32_t>(std::clamp<int64_t>(far_d, INT32_MIN, INT32_MAX)));
  if (slot >= 0 && slot < r3d_drawer_slots) outline_alpha_of_slot[slot] = p->outline_alpha;
  r3d_set_face_drawer(slot, spectrum_face_outline);
  r3d_cull_mesh(slot, &d, &spectrum_shared.camera);
  r3d_transform_visible(&d, &spectrum_shared.camera);
  r3d_project_visible(&d);
  r3d_render_mesh(f, slot, &d, 0, 0);
}
