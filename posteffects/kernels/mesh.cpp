// Colour-split Delaunay mesh. Floats throughout, in the order the formulas are written; the
// build never allocates.
#include "posteffects/kernels/mesh.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/mem.h"
#include "core/rng.h"

// Turns a frame into a mesh of coloured triangles in three steps: take points, triangulate them,
// then cut the triangles whose corners sample different colours. Setup fills one shared point pool
// and one set of arrays per stage. Builds only read the pool and write only their own stage's
// arrays and cursor. A build copies the pool window at the cursor, sorts it by y, triangulates it
// inside a large enclosing triangle, drops what touches that triangle and then splits by colour.
// Full arrays end a step early and set a flag, leaving a usable partial mesh.
pe_mesh_pool pe_mesh_shared_pool{};
pe_mesh_state pe_mesh_states[pe_mesh_stages]{};

namespace {
constexpr int32_t pool_points = 2048;
constexpr int32_t window_max = 1024;

// The byte count is rebuilt from n, so n must be the element count used at allocation. Null is
// skipped, which makes a second release harmless.
template <typename T>
void release(T*& p, int64_t n) {
  if (p) mem_free(p, n * static_cast<int64_t>(sizeof(T)));
  p = nullptr;
}

// The sides just touch the rectangle grown by one pixel, so every pool point lies strictly inside.
// For 0..99 both ways, m is 101 and the corners are (-152.5, -51.5), (49.5, 150.5) and (251.5,
// -51.5); at y = 100 the left side passes x = -1.
void super_triangle(pe_mesh_point* s, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const float cx = (static_cast<float>(x0 - 1) + static_cast<float>(x1 + 1)) * 0.5f;
  const float cy = (static_cast<float>(y0 - 1) + static_cast<float>(y1 + 1)) * 0.5f;
  const float m = static_cast<float>(std::max((x1 + 1) - (x0 - 1), (y1 + 1) - (y0 - 1)));
  s[0] = {static_cast<float>(static_cast<double>(cx) - 2.0 * m), cy - m};
  s[1] = {cx, cy + m};
  s[2] = {static_cast<float>(static_cast<double>(cx) + 2.0 * m), cy - m};
}

// 2 x the signed area term of the circle formula; 0 for collinear or coincident corners.
inline float circle_g(const pe_mesh_point& A, const pe_mesh_point& B, const pe_mesh_point& C) {
  return 2.0f * ((C.y - B.y) * (B.x - A.x) - (C.x - B.x) * (B.y - A.y));
}

// false when the corners give no circle (G = 0).
bool circle(pe_mesh_triangle* t, const pe_mesh_point* pts) {
  const pe_mesh_point& A = pts[t->a];
  const pe_mesh_point& B = pts[t->b];
  const pe_mesh_point& C = pts[t->c];
  // D and E are the differences of squared distance from the origin, B against A and C against A,
  // in factored form. For A (0,0), B (4,0), C (0,2) they are 16 and 4, G is 16, the centre is
  // (2,1) and r2 is 5.
  const float D = (A.x + B.x) * (B.x - A.x) + (A.y + B.y) * (B.y - A.y);
  const float E = (A.x + C.x) * (C.x - A.x) + (A.y + C.y) * (C.y - A.y);
  const float G = circle_g(A, B, C);
  if (G == 0.0f) return false;
  t->cx = ((C.y - A.y) * D - (B.y - A.y) * E) / G;
  t->cy = (E * (B.x - A.x) - D * (C.x - A.x)) / G;
  const float dx = A.x - t->cx, dy = A.y - t->cy;
  t->r2 = dx * dx + dy * dy;
  return true;
}

// Fills the gap with the last triangle, so order is not kept and index t now holds one that may
// not have been visited. Loops must look at t again instead of advancing.
inline void remove_at(pe_mesh_state* s, int32_t t, int32_t* tc) {
  --*tc;
  s->tris[t] = s->tris[*tc];
  s->complete[t] = s->complete[*tc];
}

inline pe_mesh_point mid(const pe_mesh_point& u, const pe_mesh_point& v) {
  return {(u.x + v.x) * 0.5f, (u.y + v.y) * 0.5f};
}

// The negative r2 makes triangulate work out the circle when the next point first meets the
// triangle.
inline pe_mesh_triangle tri(int32_t a, int32_t b, int32_t c, uint32_t colour) {
  return {a, b, c, 0.0f, 0.0f, -1.0f, colour};
}

// Truncates to a whole pixel without a bounds check. Only pool points may be passed, and the
// pixels must cover the rectangle the pool was built for.
inline uint32_t sample(const uint32_t* px, int32_t stride, const pe_mesh_point& p) {
  return px[static_cast<int64_t>(static_cast<int32_t>(p.y)) * stride + static_cast<int32_t>(p.x)];
}

// Inserts points 0..n-1; false when an array filled up (the mesh so far is kept).
bool triangulate(pe_mesh_state* s, int32_t n, int32_t* tc_out) {
  // Expects points 0..n-1 in ascending y and the enclosing corners at n..n+2.
  pe_mesh_point* pts = s->points;
  int32_t tc = 0;
  s->tris[tc] = tri(n, n + 1, n + 2, 0);
  s->complete[tc++] = 0;
  for (int32_t i = 0; i < n; ++i) {
    const pe_mesh_point p = pts[i];
    int32_t ne = 0;
    bool full = false;
    for (int32_t t = 0; t < tc;) {
      if (s->complete[t]) {
        ++t;
        continue;
      }
      pe_mesh_triangle& T = s->tris[t];
      if (T.r2 < 0.0f && !circle(&T, pts)) {
        remove_at(s, t, &tc);  // flat: it covers nothing
        continue;
      }
      const float dy = T.cy - p.y;
      // The circle passes through a corner whose y is no greater than p's, so a miss in y means
      // the circle ends before p. Later points have an equal or larger y and cannot fall in it
      // either, so the triangle is skipped from now on. Unsorted points would break this.
      if (dy * dy > T.r2) {
        s->complete[t] = 1;
        ++t;
        continue;
      }
      const float dx = p.x - T.cx;
      // Strictly inside only: with centre (2,1) and r2 5, the point (4,2) lies on the circle and
      // the triangle stays.
      if (dx * dx + dy * dy < T.r2) {
        if (ne + 3 > s->edge_cap) {
          // Triangles already removed for this point are still replaced from their collected edges
          // below, before the function returns.
          full = true;
          break;
        }
        s->edges[ne++] = {T.a, T.b};
        s->edges[ne++] = {T.b, T.c};
        s->edges[ne++] = {T.c, T.a};
        remove_at(s, t, &tc);
        continue;
      }
      ++t;
    }
    for (int32_t j = 0; j < ne; ++j)
      for (int32_t k = j + 1; k < ne; ++k)
        if (s->edges[j].from == s->edges[k].to && s->edges[j].to == s->edges[k].from) {
          // Triangles share one winding, so an edge between two removed ones appears once in each
          // direction. Removing (0,1,2) and (2,1,3) cancels 1-2 and leaves the outline 0-1, 1-3,
          // 3-2, 2-0, which is then joined to the new point.
          s->edges[j] = s->edges[k] = {-1, -1};
        }
    for (int32_t j = 0; j < ne; ++j) {
      if (s->edges[j].from < 0) continue;
      if (tc >= s->tri_cap) {
        full = true;
        break;
      }
      s->tris[tc] = tri(s->edges[j].from, s->edges[j].to, i, 0);
      s->complete[tc++] = 0;
    }
    if (full) {
      *tc_out = tc;
      return false;
    }
  }
  *tc_out = tc;
  return true;
}

// Splits triangles whose corners sample different colours; false when an array filled up
// (the rest then keep their first corner's colour).
bool colour_split(pe_mesh_state* s, const uint32_t* px, int32_t stride, int32_t* pc_io, int32_t* tc_io) {
  pe_mesh_point* pts = s->points;
  int32_t pc = *pc_io, tc = *tc_io;
  // Fixed before any piece is appended, so pieces are not split again.
  const int32_t T = tc;
  bool ok = true;
  for (int32_t t = 0; t < T; ++t) {
    // The first piece overwrites this slot, hence the copies of its corners and their positions
    // below.
    pe_mesh_triangle& tr = s->tris[t];
    const int32_t a = tr.a, b = tr.b, c = tr.c;
    const pe_mesh_point A = pts[a], B = pts[b], C = pts[c];
    const uint32_t ca = sample(px, stride, A), cb = sample(px, stride, B), cc = sample(px, stride, C);
    if (ca == cb && cb == cc) {
      tr.colour = ca;
      continue;
    }
    const bool three = ca != cb && ca != cc && cb != cc;
    // The first piece reuses the slot, so a split into six needs five more triangles and a split
    // into three needs two. After one refusal all later mixed triangles stay whole, even if a
    // smaller split would fit.
    if (!ok || pc + (three ? 4 : 2) > s->point_cap || tc + (three ? 5 : 2) > s->tri_cap) {
      ok = false;
      tr.colour = ca;
      continue;
    }
    const int32_t P = pc;
    // Each corner gets the four-sided area between itself, its two edge midpoints and the
    // centroid, as two triangles. Pieces may be wound either way, and midpoints are not shared
    // with neighbouring triangles.
    if (three) {
      pts[P] = mid(A, B);
      pts[P + 1] = mid(A, C);
      pts[P + 2] = mid(B, C);
      pts[P + 3] = {((A.x + B.x) + C.x) / 3.0f, ((A.y + B.y) + C.y) / 3.0f};
      pc += 4;
      tr = tri(a, P, P + 1, ca);
      s->tris[tc++] = tri(P + 3, P, P + 1, ca);
      s->tris[tc++] = tri(b, P + 2, P, cb);
      s->tris[tc++] = tri(P + 3, P + 2, P, cb);
      s->tris[tc++] = tri(c, P + 1, P + 2, cc);
      s->tris[tc++] = tri(P + 3, P + 1, P + 2, cc);
      continue;
    }
    // The corner with the odd colour is cut off at the midpoints of its two edges; the four-sided
    // rest becomes two triangles of the shared colour.
    if (ca == cb) {
      pts[P] = mid(A, C);
      pts[P + 1] = mid(B, C);
      tr = tri(a, b, P, ca);
      s->tris[tc++] = tri(P + 1, b, P, ca);
      s->tris[tc++] = tri(P + 1, c, P, cc);
    } else if (ca == cc) {
      pts[P] = mid(A, B);
      pts[P + 1] = mid(B, C);
      tr = tri(a, c, P, ca);
      s->tris[tc++] = tri(P + 1, c, P, ca);
      s->tris[tc++] = tri(P + 1, b, P, cb);
    } else {
      pts[P] = mid(A, B);
      pts[P + 1] = mid(A, C);
      tr = tri(b, c, P, cb);
      s->tris[tc++] = tri(P + 1, c, P, cb);
      s->tris[tc++] = tri(P + 1, a, P, ca);
    }
    pc += 2;
  }
  *pc_io = pc;
  *tc_io = tc;
  return ok;
}
}  // namespace

// Overwrites the old pointers without releasing them, so a state in use must be freed first.
bool pe_mesh_state_alloc(pe_mesh_state* s, int32_t limit) {
  *s = pe_mesh_state{};
  if (limit < 1) return false;
  s->limit = limit;
  // The 3 extra slots hold the enclosing corners. The rest is limit points plus four for each of
  // the 18 * limit triangles, so splitting runs out of triangles before points.
  s->point_cap = 73 * limit + 3;
  s->tri_cap = 18 * limit;
  s->edge_cap = 3 * limit;
  const bool ok = mem_alloc(&s->points, int64_t{s->point_cap} * sizeof(pe_mesh_point), 1) &&
                  mem_alloc(&s->edges, int64_t{s->edge_cap} * sizeof(pe_mesh_edge), 1) &&
                  mem_alloc(&s->complete, int64_t{s->tri_cap}, 1) &&
                  mem_alloc(&s->tris, int64_t{s->tri_cap} * sizeof(pe_mesh_triangle), 1);
  if (!ok) pe_mesh_state_free(s);
  return ok;
}

// The capacities give the sizes to release, so they are cleared only afterwards.
void pe_mesh_state_free(pe_mesh_state* s) {
  release(s->points, s->point_cap);
  release(s->edges, s->edge_cap);
  release(s->complete, s->tri_cap);
  release(s->tris, s->tri_cap);
  *s = pe_mesh_state{};
}

bool pe_mesh_pool_build(pe_mesh_pool* pool, int32_t limit, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  *pool = pe_mesh_pool{};
  if (x1 < x0 || y1 < y0) return false;
  if (!mem_alloc(&pool->points, int64_t{pool_points + window_max} * sizeof(pe_mesh_point), 1)) return false;
  pool->limit = limit;
  super_triangle(pool->super, x0, y0, x1, y1);
  // Repeats are looked for after clamping: two pool points on one pixel would give the mesh
  // flat triangles. A frame with fewer pixels than the pool gets a shorter pool.
  const int32_t w = x1 - x0 + 1, h = y1 - y0 + 1;
  std::vector<uint8_t> taken(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  const int64_t spots = int64_t{w} * h;
  int32_t n = 0;
  int64_t tries = 0;
  const int64_t max_tries = int64_t{pool_points} * 256;
  // Stops when the pool is full, every pixel is taken or 524288 draws are spent; a 10 x 10 area
  // ends at 100 points at most.
  while (n < pool_points && n < spots && tries < max_tries) {
    ++tries;
    // Draws reach 40 pixels past each side and are clamped back, which puts many points on the
    // border. For 0..99 a non-negative draw gives -40..138, and 41 of those 179 values land on 0.
    int32_t x = x0 + eng_rand() % (x1 - x0 + 80) - 40;
    int32_t y = y0 + eng_rand() % (y1 - y0 + 80) - 40;
    x = std::clamp(x, x0, x1);
    y = std::clamp(y, y0, y1);
    uint8_t& t = taken[static_cast<size_t>(y - y0) * static_cast<size_t>(w) + static_cast<size_t>(x - x0)];
    if (t) continue;
    t = 1;
    pool->points[n++] = {static_cast<float>(x), static_cast<float>(y)};
  }
  pool->count = n;
  // With 2048 points, a window of 100 from cursor 2000 reads on to 2099, where 2048..2099 repeat
  // points 0..51.
  for (int32_t i = 0; i < std::min(n, window_max); ++i) pool->points[n + i] = pool->points[i];
  return n > 0;
}

void pe_mesh_pool_free(pe_mesh_pool* pool) {
  release(pool->points, pool_points + window_max);
  *pool = pe_mesh_pool{};
}

void pe_mesh_build(pe_mesh_state* s, const pe_mesh_pool* pool, const uint32_t* pixels, int32_t stride,
                   int32_t count, pe_mesh_triangle** tris, int32_t* tri_count, pe_mesh_point** points,
                   int32_t* point_count) {
  *tris = s ? s->tris : nullptr;
  *points = s ? s->points : nullptr;
  *tri_count = *point_count = 0;
  if (!s || !s->points || !pool || !pool->points || pool->count < 1 || !pixels) return;
  // Staying within the pool's count also keeps a point from appearing twice in one window.
  const int32_t n = std::clamp(count, 0, std::min({s->limit, pool->count, window_max}));
  s->full = 0;
  s->cursor %= pool->count;
  std::memcpy(s->points, pool->points + s->cursor, static_cast<size_t>(n) * sizeof(pe_mesh_point));
  // Pool points are distinct, so ordering ties on x makes the order fixed.
  std::sort(s->points, s->points + n, [](const pe_mesh_point& p, const pe_mesh_point& q) {
    return p.y < q.y || (p.y == q.y && p.x < q.x);
  });
  // Successive builds share about seven eighths of their points: 800 points move on by 100. Below
  // 8 points the window stands still.
  s->cursor += n / 8;
  for (int32_t k = 0; k < 3; ++k) s->points[n + k] = pool->super[k];
  int32_t tc = 0;
  if (!triangulate(s, n, &tc)) s->full = 1;
  // Triangles on a super-triangle corner go; so do flat ones the walk never measured.
  for (int32_t t = 0; t < tc;) {
    const pe_mesh_triangle& T = s->tris[t];
    // This must precede the colour split, because the enclosing corners lie outside the frame and
    // would be sampled there.
    if (T.a >= n || T.b >= n || T.c >= n ||
        circle_g(s->points[T.a], s->points[T.b], s->points[T.c]) == 0.0f) {
      remove_at(s, t, &tc);
      continue;
    }
    ++t;
  }
  // New points start at n, over the enclosing corners, which nothing refers to any more.
  int32_t pc = n;
  if (!colour_split(s, pixels, stride, &pc, &tc)) s->full = 1;
  *tri_count = tc;
  *point_count = pc;
}

int32_t pe_vectorize_mesh_init(int32_t limit, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  // The builders below overwrite pointers, so arrays from an earlier init are released first.
  pe_vectorize_mesh_free();
  bool ok = pe_mesh_pool_build(&pe_mesh_shared_pool, limit, x0, y0, x1, y1);
  for (int32_t s = 0; ok && s < pe_mesh_stages; ++s) ok = pe_mesh_state_alloc(&pe_mesh_states[s], limit);
  if (!ok) pe_vectorize_mesh_free();
  return ok ? 1 : 0;
}

void pe_vectorize_mesh(int32_t stage, const uint32_t* pixels, int32_t stride, pe_mesh_triangle** tris,
                       int32_t* tri_count, pe_mesh_point** points, int32_t* point_count, int32_t count) {
  // A stage out of range becomes a null state, for which the build returns null arrays and zero
  // counts.
  pe_mesh_state* s = stage >= 0 && stage < pe_mesh_stages ? &pe_mesh_states[stage] : nullptr;
  pe_mesh_build(s, &pe_mesh_shared_pool, pixels, stride, count, tris, tri_count, points, point_count);
}

void pe_vectorize_mesh_free() {
  for (auto& s : pe_mesh_states) pe_mesh_state_free(&s);
  pe_mesh_pool_free(&pe_mesh_shared_pool);
}

// Checking the first stage is enough, since init either fills every stage or frees them all.
bool pe_vectorize_mesh_ready() { return pe_mesh_shared_pool.points && pe_mesh_states[0].points; }
