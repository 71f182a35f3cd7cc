// The strings source's band history, string paths, warped grid and string drawing.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/clock.h"
#include "core/eng_settings.h"
#include "core/mem.h"
#include "gfx/curves.h"
#include "gfx/geometry.h"
#include "gfx/lines.h"
#include "gfx/model.h"
#include "gfx/random.h"
#include "gfx/raster.h"
#include "gfx/rings.h"
#include "gfx/trifill.h"
#include "glout/glout.h"
#include "sources/generative/strings.h"

namespace {
constexpr double pi = 3.141592653;
constexpr double turn = 6.283185306;
const uint8_t white[3] = {255, 255, 255};
const uint8_t black[3] = {0, 0, 0};

// Screen coordinates toward zero; points projected from beside the eye land far away, and the
// primitives clip whatever stays in range.
int32_t to_int(float v) {
  // The negated test also catches NaN, which becomes 0. Values beyond 1e8 either way are pinned
  // there, because casting a float that int32_t cannot hold is undefined.
  if (!(v > -1.0e8f)) return v != v ? 0 : -100000000;
  if (v > 1.0e8f) return 100000000;
  return static_cast<int32_t>(v);
}

struct screen_point {
  float x, y, z;
};

// The coordinates arrive as copies, so projecting them in place leaves the caller's 3D point
// intact; the ring radius still needs its original depth.
screen_point project(float x, float y, float z, float focal) {
  gfx_project_point(&x, &y, &z, focal);
  return {x, y, z};
}

// A string's depth never comes near the eye; a ring wider than any frame would only be walked
// point by point off it.
int32_t ring_radius(float z) {
  // Depth 10 gives a radius of 153 and depth 60 gives 25, while anything deeper than 1536 gives 0.
  const int32_t r = to_int(1536.0f / z);
  return r < 0 ? 0 : r > 8192 ? 8192 : r;
}

// Darker towards the top of a 1080-line frame.
int32_t ring_opacity(float y) { return (to_int(y * 255.0f / 1080.0f) & 255) / 2; }

float step_down(float t, double step) { return static_cast<float>(t - step); }

// Starting 0.01 short of the end keeps t inside the last piece: 95 segments start at 94.99. At
// exactly 95 the sampler would return the start of that piece instead of its end.
float walk_start(const strings_path* p) { return static_cast<float>(p->segments - 0.01); }

int64_t mod64(int64_t v, int64_t m) { return v % m; }

// One node of the grid at lattice place (x, y): its depth in `gz`, its projection in (sx, sy).
void grid_node(float x, float y, bool columns, float* sx, float* sy, float* gz) {
  const int32_t w = screen_width, h = screen_height;
  const float cx = static_cast<float>(w / 2), cy = static_cast<float>(h / 2);
  const int64_t t = eng_time_ms;
  const double s1 = std::sin(static_cast<double>(y) / 100.0);
  // The lattice place shifts the phase of the engine time, so node (32, 64) runs 97 ms ahead of
  // the clock. Reducing the 64-bit sum by the wave's period keeps each sine argument within one
  // turn.
  const int64_t k1 = static_cast<int64_t>(y + (1.0f + x)) + t;
  const double s2 = std::sin(turn * static_cast<double>(mod64(k1, 16000)) / 16000.0);
  const int64_t k2 = static_cast<int64_t>((1.0f + x) + x + 3.0f * y) + t;
  const double s3 = std::sin(turn * static_cast<double>(mod64(k2, 8000)) / 8000.0);
  const double c1 = std::cos(static_cast<double>(x) / 1000.0);
  const double s4 = std::sin(turn * static_cast<double>(mod64(k1, 15000)) / 15000.0);
  const float tx = static_cast<float>(static_cast<double>(x) / 2.5 - cx + x);
  const float gx = static_cast<float>(64.0 * (s1 + s3) + 32.0 * s2 + tx);
  const float ty = y - 100.0f - cy - (static_cast<float>(w) - x) / 10.0f + 0.5f * y;
  const float gy = static_cast<float>(8.0 * c1 + 32.0 * s4 + ty);
  const double dx = static_cast<double>(x) - cx, dy = static_cast<double>(y) - cy;
  const float r = static_cast<float>(std::sqrt(dx * dx + dy * dy));
  // Columns are deepest at the frame centre, rows towards the bottom right. In a 1920 x 1080 frame
  // node (0, 0) lies about 1101 pixels from the centre: its column depth is about -501, which
  // grid_line drops, its row depth about 22.
  float z = columns ? 600.0f - r : r / 50.0f + (x + y) / 7.0f;
  *gz = z;
  float px = gx, py = gy;
  gfx_project_point(&px, &py, &z, 256.0f);
  *sx = px;
  *sy = py;
}

// One polyline of the grid; nodes at depth 10 or less break it.
template <typename Node, typename Emit>
void grid_line(int32_t count, Node node, Emit emit) {
  bool have = false;
  float px = 0, py = 0;
  for (int32_t i = 0; i < count; ++i) {
    float x, y, gz;
    node(i, &x, &y, &gz);
    // Written as a negation so that a NaN depth breaks the line too. The next usable node then
    // only starts a new piece and draws nothing itself.
    if (!(gz > 10.0f)) {
      have = false;
      continue;
    }
    if (have) {
      // The piece takes its opacity from the depth of its far node in walking order, not from both
      // ends: depth 235 gives 155.
      const int32_t opacity = to_int(255.0f - gz / 2.35f) & 255;
      emit(strings_grid_line{to_int(px), to_int(py), to_int(x), to_int(y), opacity});
    }
    px = x;
    py = y;
    have = true;
  }
}

// Both passes of the grid, columns first, each line in drawing order.
template <typename Emit>
void grid_walk(Emit emit) {
  const float w = static_cast<float>(screen_width), h = static_cast<float>(screen_height);
  // Nodes sit 32 pixels apart from 0 up to, but not including, the frame size: 1920 x 1080 gives
  // 60 columns and 34 rows. An empty frame gives no nodes and so no lines.
  int32_t nx = 0, ny = 0;
  for (float x = 0.0f; x < w; x += 32.0f) ++nx;
  for (float y = 0.0f; y < h; y += 32.0f) ++ny;
  for (int32_t i = 0; i < nx; ++i)
    grid_line(
        ny, [&](int32_t j, float* sx, float* sy, float* gz) { grid_node(32.0f * i, 32.0f * j, true, sx, sy, gz); },
        emit);
  for (int32_t j = 0; j < ny; ++j)
    grid_line(
        nx, [&](int32_t i, float* sx, float* sy, float* gz) { grid_node(32.0f * i, 32.0f * j, false, sx, sy, gz); },
        emit);
}
}  // namespace

// Displaces 97 evenly spaced nodes by the sine of the history values, then fits quadratic pieces
// through them. Values 0 and 1 leave a node in place and 0.5 moves it furthest, by 100 times c.
// Since newer values come first in h, a sound travels from the near end to the far end.
void strings_path_build(strings_path* p, float a, float b, const float* h, float c, bool single) {
  const double d = static_cast<double>(c) * 100.0;
  float q[97][3];
  for (int32_t i = 0; i < 97; ++i) {
    const double sx = d * std::sin(pi * h[i / 2]);
    const double sy = d * std::sin(pi * h[i]);
    if (single) {
      q[i][0] = static_cast<float>(a + 5.0 * i + sx);
      q[i][1] = static_cast<float>(b + static_cast<double>(i) + sy);
      q[i][2] = static_cast<float>(10 + 3 * i);
    } else {
      q[i][0] = static_cast<float>(a + sx);
      q[i][1] = static_cast<float>(-100.0 + 10.0 * i + sy);
      q[i][2] = static_cast<float>(60 + 16 * i);
    }
  }
  std::memcpy(p->points[0], q[0], sizeof q[0]);
  // The inner nodes become control points and the midpoints between them the joints, so
  // neighbouring pieces meet without a kink. The last round, j = 94, uses nodes 95 and 96 and
  // fills points 189 and 190.
  for (int32_t j = 0; j < 95; ++j) {
    std::memcpy(p->points[2 * j + 1], q[j + 1], sizeof q[0]);
    for (int k = 0; k < 3; ++k) p->points[2 * j + 2][k] = (q[j + 1][k] + q[j + 2][k]) * 0.5f;
  }
  p->segments = 95.0f;
}

// Must run once per frame, since each call moves the history on by one step. The shifts overlap
// their source, hence memmove.
void strings_update(strings_block* b, const float* spectrum) {
  float* h = b->history;
  if (b->type != 0) {
    std::memmove(h + 8, h, 31 * 8 * sizeof(float));
    // After the shift h[8 + k] holds the previous frame's value, so this smooths over time: 0.5
    // followed by a new 1.0 gives 0.65.
    for (int32_t k = 0; k < 8; ++k)
      h[k] = static_cast<float>(0.3 * spectrum[k] + 0.7 * static_cast<double>(h[8 + k]));
    strings_path_build(&b->paths[0], -30.0f, -7.0f, h, 0.2f, true);
    return;
  }
  // Each string owns 64 frames of four bins, unsmoothed: string 0 takes bins 0 to 3, string 4
  // takes 16 to 19. Later strings also swing wider, from 30 units up to 270.
  for (int32_t e = 0; e < 5; ++e) {
    float* g = h + 256 * e;
    std::memmove(g + 4, g, 63 * 4 * sizeof(float));
    for (int32_t k = 0; k < 4; ++k) g[k] = spectrum[4 * e + k];
    strings_path_build(&b->paths[e], static_cast<float>(-100 + 50 * e), 0.0f, g,
                       static_cast<float>(0.3 + 0.6 * e), false);
  }
}

void strings_sample(const strings_path* p, float t, float out[3]) {
  // The whole part of t picks the piece and the fraction the place on it: 94.99 reads points 188
  // to 190 at about 0.99.
  int32_t k = t > 0.0f ? static_cast<int32_t>(t) : 0;
  if (k > 94) k = 94;
  const float u = t - std::floor(t);
  const float* a = p->points[2 * k];
  const float* c = p->points[2 * k + 1];
  const float* e = p->points[2 * k + 2];
  for (int i = 0; i < 3; ++i) out[i] = gfx_bezier2(a[i], c[i], e[i], u);
}

void strings_grid_draw(uint32_t* frame) {
  grid_walk([&](const strings_grid_line& l) {
    gfx_line_aa_step(frame, l.x0, l.y0, l.x1, l.y1, 2, white, l.opacity, 1);
  });
}

// Counting goes on past `room`, and a null `out` only counts, so a caller can size its buffer with
// a first call. The count holds only while frame size and engine time stay the same.
int32_t strings_grid_lines(strings_grid_line* out, int32_t room) {
  int32_t n = 0;
  grid_walk([&](const strings_grid_line& l) {
    if (out && n < room) out[n] = l;
    ++n;
  });
  return n;
}

void strings_five_draw(uint32_t* frame, const strings_block* b) {
  for (const strings_path& p : b->paths) {
    if (!(p.segments > 0.0f)) continue;
    bool have = false;
    screen_point prev{};
    // t falls, so the string is painted from its far end to its near end and nearer rings cover
    // farther ones. The first sample only sets `prev`.
    for (float t = walk_start(&p); t >= 0.0f; t = step_down(t, 0.01)) {
      float s[3];
      strings_sample(&p, t, s);
      const screen_point q = project(s[0], s[1], s[2], strings_focal);
      if (have) {
        gfx_line_aa(frame, to_int(prev.x), to_int(prev.y), to_int(q.x), to_int(q.y), white, 255, 0);
        gfx_ring_alpha(frame, to_int(q.x), to_int(q.y), ring_radius(s[2]), white, ring_opacity(q.y));
      }
      prev = q;
      have = true;
    }
  }
  glout_shader_select(app_fast_gpu ? 2 : 4);
}

// Paints in two passes from far to near: a black tube first, then the thin string with its blades
// and rings. A path that was not built yet returns empty statistics.
strings_blade_stats strings_single_draw(uint32_t* frame, const strings_block* b, int32_t row) {
  strings_blade_stats st;
  const strings_path& p = b->paths[0];
  if (!(p.segments > 0.0f)) return st;
  // Reseeding every frame replays the same random sequence, without which the blades would change
  // angle from frame to frame.
  gfx_srand(291);
  const int64_t dt = static_cast<int64_t>(eng_time_ms) - b->start_ms;
  const bool wipe = b->fade == 0;
  // Growing blades reach the wipe's fixed length of 5 after 800 ms and keep growing. The wipe edge
  // starts at -100 and moves 3 pixels per ms.
  const float length = wipe ? 5.0f : static_cast<float>(dt) / 160.0f;
  const float wipe_x = static_cast<float>(3 * dt - 100);
  // The tube hides the grid along the string.
  bool have = false;
  for (float t = walk_start(&p); t >= 0.0f; t = step_down(t, 0.005)) {
    float s[3];
    strings_sample(&p, t, s);
    const screen_point q = project(s[0], s[1], s[2], strings_focal);
    if (have) gfx_ring_alpha(frame, to_int(q.x), to_int(q.y), ring_radius(s[2]), black, 255);
    have = true;
  }
  have = false;
  float prev3[3] = {};
  screen_point prev{};
  vertex v[3] = {};
  face f{};
  f.a = &v[0];
  f.b = &v[1];
  f.c = &v[2];
  for (float t = walk_start(&p); t >= 0.0f; t = step_down(t, 0.01)) {
    float s[3];
    strings_sample(&p, t, s);
    const screen_point q = project(s[0], s[1], s[2], strings_focal);
    if (!have) {
      std::memcpy(prev3, s, sizeof prev3);
      prev = q;
      have = true;
      continue;
    }
    gfx_line_aa(frame, to_int(prev.x), to_int(prev.y), to_int(q.x), to_int(q.y), white, 64, 0);
    // Drawn for every sample whether or not its blade shows, so each blade keeps its angle.
    const float a = static_cast<float>(gfx_rand() * 0.001);
    const float dx = s[0] - prev3[0], dy = s[1] - prev3[1], dz = s[2] - prev3[2];
    const float rx = static_cast<float>(1.5 * std::sin(static_cast<double>(a)));
    const float ry = static_cast<float>(1.5 * std::cos(static_cast<double>(a)));
    float nx, ny, nz;
    // The normal is perpendicular to the string's local direction, and the random vector decides
    // which way round the string it points. It vanishes when the two are parallel or the string
    // did not move.
    gfx_plane_normal(&nx, &ny, &nz, 0.0f, 0.0f, 0.0f, dx, dy, dz, rx, ry, 0.0f);
    if (nx == 0.0f && ny == 0.0f && nz == 0.0f) {
      // No plane, no direction: this sample has no blade.
      ++st.flat;
    } else {
      const float p1[3] = {s[0] + 1.5f * nx, s[1] + 1.5f * ny, s[2] + 1.5f * nz};
      const float p2[3] = {p1[0] + length * nx, p1[1] + length * ny, p1[2] + length * nz};
      float q1x, q1y, q2x, q2y;
      // The turns change x and y only, so both corners are projected at the base's depth p1[2].
      gfx_rotate2d(&q1x, &q1y, p1[0], p1[1], p2[0], p2[1], 0.03f);
      gfx_rotate2d(&q2x, &q2y, p1[0], p1[1], p2[0], p2[1], -0.03f);
      const screen_point sp1 = project(p1[0], p1[1], p1[2], strings_focal);
      const screen_point sp2 = project(p2[0], p2[1], p2[2], strings_focal);
      const screen_point sq1 = project(q1x, q1y, p1[2], strings_focal);
      const screen_point sq2 = project(q2x, q2y, p1[2], strings_focal);
      // A base at x = 500 is still hidden at 200 ms, when the edge is exactly 500, and appears at
      // 201 ms.
      if (!wipe || wipe_x > sp1.x) {
        ++st.drawn;
        if (sp1.x > st.drawn_max_x) st.drawn_max_x = sp1.x;
        v[0].sx = to_int(sq1.x);
        v[0].sy = to_int(sq1.y);
        v[1].sx = to_int(sq2.x);
        v[1].sy = to_int(sq2.y);
        v[2].sx = to_int(sp2.x);
        v[2].sy = to_int(sp2.y);
        // The black fill comes before the white edges, so a blade covers what lies behind it and
        // keeps its own outline.
        gfx_fill_face(frame, row, &f, black);
        const int32_t opacity = to_int(255.0f - sq1.x / 12.0f) & 255;
        gfx_line_aa(frame, v[0].sx, v[0].sy, v[2].sx, v[2].sy, white, opacity, 0);
        gfx_line_aa(frame, v[1].sx, v[1].sy, v[2].sx, v[2].sy, white, opacity, 0);
      } else {
        ++st.hidden;
        if (sp1.x < st.hidden_min_x) st.hidden_min_x = sp1.x;
      }
    }
    gfx_ring_alpha(frame, to_int(q.x), to_int(q.y), ring_radius(s[2]), white, ring_opacity(q.y));
    // Updated for hidden and flat samples too, so the direction always spans exactly one step.
    std::memcpy(prev3, s, sizeof prev3);
    prev = q;
  }
  return st;
}

void strings_render(strings_block* b, uint32_t* frame, int32_t row) {
  strings_update(b, eng_spectrum());
  gfx_clear(frame);
  if (b->type == 0) {
    strings_five_draw(frame, b);
  } else {
    // The grid has to come first, as the string's black tube is painted over it.
    strings_grid_draw(frame);
    strings_single_draw(frame, b, row);
  }
}
