/*
 * Takes a mesh's vertices from model space through camera space to whole screen pixels, and turns
 * random walks over its faces into smooth curves. The transforms write tx, ty, tz from the model
 * position and leave that position alone; the projections and the path functions read those camera
 * values, so a transform has to run first. mdl_mesh_walks produces vertex indices, mdl_path_gather
 * makes control points of them, mdl_path_points spreads these out, and mdl_path_curve projects and
 * draws them. The drawn curve and its callback form share curve_samples, which hands out screen
 * samples block by block.
 */
#include "gfx/project.h"
#include "gfx/random.h"

#include <cmath>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "core/log.h"
#include "core/mem.h"
#include "gfx/curves.h"
#include "gfx/geometry.h"
#include "gfx/lines.h"

namespace {
// M = inverse(camera) x mesh matrix; 0 when the camera cannot be inverted.
int camera_matrix(const mesh* m, const mat4* camera, mat4* out) {
  // m is dereferenced without a test, so the callers check it first. On failure out stays unset
  // and must not be read.
  mat4 inv;
  if (!camera || !mat_invert_affine(camera, &inv)) return 0;
  mat_multiply(&inv, &m->matrix, out);
  return 1;
}

// The matrix is column-major, with the translation in a[12] to a[14]. The position comes in as
// arguments rather than from v, so a deformed copy can be transformed while v keeps its model
// position.
inline void move_point(const mat4& M, float x, float y, float z, vertex* v) {
  const float* a = M.m;
  v->tx = a[0] * x + a[4] * y + a[8] * z + a[12];
  v->ty = a[1] * x + a[5] * y + a[9] * z + a[13];
  v->tz = a[2] * x + a[6] * y + a[10] * z + a[14];
}

// Leaves out a[12] to a[14], because a direction does not shift. The length is not restored, so
// any scaling in M shows in the result.
inline void turn_point(const mat4& M, vertex* v) {
  const float* a = M.m;
  const float x = v->x, y = v->y, z = v->z;
  v->tx = a[0] * x + a[4] * y + a[8] * z;
  v->ty = a[1] * x + a[5] * y + a[9] * z;
  v->tz = a[2] * x + a[6] * y + a[10] * z;
}

// Keeps the loops over the work lists within their capacity whatever the count says: n = 120 with
// cap 100 gives 100, and n = -1 gives 0.
int32_t list_count(int32_t n, int32_t cap) { return n < 0 ? 0 : n > cap ? cap : n; }

// Truncation to an integer that always fits; NaN lands far off screen.
int32_t to_screen(float v) {
  // NaN fails every comparison, so the negated test sends it to the low limit. Casting a float
  // outside the int32_t range is undefined, which is why both limits are tested before the cast.
  constexpr float lim = 1073741824.0f;
  if (!(v > -lim)) return -1073741824;
  if (v > lim) return 1073741824;
  return static_cast<int32_t>(v);
}

inline void project(vertex* v, float cx, float cy) {
  // Depth is replaced in a local copy only, so tz keeps its true value for later readers. A point
  // with tx = 10 and tz = 2048 lands 10 x 4096 / 2048 = 20 pixels right of cx.
  float z = v->tz;
  // Never divide by a depth at or behind the eye.
  if (!(static_cast<double>(z) > 0.0001)) z = 0.00001f;
  v->sx = to_screen((v->tx * r3d_focal) / z + cx);
  v->sy = to_screen(cy - (v->ty * r3d_focal) / z);
}

int32_t walk_rand() { return gfx_rand(); }

// Compares addresses, so two separate vertices at the same position do not count as one.
bool uses(const face* f, const vertex* v) { return f->a == v || f->b == v || f->c == v; }

bool valid_mesh(const mesh* m) {
  // A null array is accepted only with a count of zero. The corners of the faces are not looked
  // at, so code that follows a, b or c has to test them itself.
  return m && m->vertex_count >= 0 && m->face_count >= 0 && (m->vertex_count == 0 || m->vertices) &&
         (m->face_count == 0 || m->faces);
}
}  // namespace

void r3d_transform_visible(mesh* m, const mat4* camera) {
  mat4 M;
  if (!m || !camera_matrix(m, camera, &M)) return;
  // Null entries are passed over. The results go to fields other than the inputs, so running this
  // again each frame does not accumulate anything.
  if (m->work_vertices)
    for (int32_t i = 0, n = list_count(m->work_vertex_count, m->work_vertex_capacity); i < n; ++i)
      if (vertex* v = m->work_vertices[i]) move_point(M, v->x, v->y, v->z, v);
  if (m->work_normals)
    for (int32_t i = 0, n = list_count(m->work_normal_count, m->work_normal_capacity); i < n; ++i)
      if (vertex* v = m->work_normals[i]) turn_point(M, v);
}

void r3d_transform_all_deform(mesh* m, const mat4* camera, r3d_deform_fn fn) {
  mat4 M;
  if (!valid_mesh(m) || !camera_matrix(m, camera, &M)) return;
  for (int32_t i = 0; i < m->vertex_count; ++i) {
    vertex* v = &m->vertices[i];
    if (v->kind != 0 || v->outside) continue;
    // The callback gets these copies by reference and the model values by value. Its changes reach
    // only tx, ty, tz, so a deformation does not pile up from one call to the next.
    float x = v->x, y = v->y, z = v->z;
    if (fn) fn(v->index, x, y, z, v->x, v->y, v->z);
    move_point(M, x, y, z, v);
  }
  // Normals are turned without the callback. A vertex whose kind is neither 0 nor 1 keeps its old
  // tx, ty, tz.
  for (int32_t i = 0; i < m->vertex_count; ++i) {
    vertex* v = &m->vertices[i];
    if (v->kind == 1 && !v->outside) turn_point(M, v);
  }
}

void r3d_project_visible(mesh* m) {
  if (!m || !m->work_vertices) return;
  const float cx = static_cast<float>(screen_width) * 0.5f;
  const float cy = static_cast<float>(screen_height) * 0.5f;
  for (int32_t i = 0, n = list_count(m->work_vertex_count, m->work_vertex_capacity); i < n; ++i)
    if (vertex* v = m->work_vertices[i]) project(v, cx, cy);
}

void r3d_project_all(mesh* m) {
  if (!valid_mesh(m)) return;
  const float cx = static_cast<float>(screen_width) * 0.5f;
  const float cy = static_cast<float>(screen_height) * 0.5f;
  // No vertex is left out, so one that the transform skipped is projected from whatever tx, ty, tz
  // it last held.
  for (int32_t i = 0; i < m->vertex_count; ++i) project(&m->vertices[i], cx, cy);
}

void mdl_set_color(mesh* m, const uint8_t* colour) {
  if (!valid_mesh(m) || !colour) return;
  for (int32_t i = 0; i < m->face_count; ++i) m->faces[i].color = face_color{colour[0], colour[1], colour[2]};
}

void mdl_set_tag(mesh* m, uint32_t tag) {
  if (!valid_mesh(m)) return;
  for (int32_t i = 0; i < m->face_count; ++i) m->faces[i].tag = tag;
}

void mdl_set_texture(mesh* m, image* texture) {
  if (!valid_mesh(m)) return;
  for (int32_t i = 0; i < m->face_count; ++i) m->faces[i].texture = texture;
}

void mdl_log_stats(const mesh* m) {
  if (!valid_mesh(m)) return;
  int32_t clipped = 0;
  for (int32_t i = 0; i < m->face_count; ++i) clipped += m->faces[i].state == 2;
  log_msg("face_num: %d vertex_num: %d", m->face_count, m->vertex_count);
  log_msg("face_paint: %d face_clip: %d vertex_rot: %d", m->work_face_count, clipped,
          m->work_vertex_count + m->work_normal_count);
}

void mdl_build_face_lists(mesh* m) {
  if (!valid_mesh(m)) return;
  // Nodes of an earlier run are released, so rebuilding every frame does not leak.
  for (int32_t i = 0; i < m->vertex_count; ++i) {
    vertex* v = &m->vertices[i];
    for (vertex_face_node* n = v->face_list; n;) {
      // The link has to be read before its node is freed. face_list must be null or a chain built
      // by this function, since whatever it points to is walked and freed.
      vertex_face_node* next = n->next;
      mem_free(n, sizeof(vertex_face_node));
      n = next;
    }
    v->face_list = nullptr;
    v->face_list_count = 0;
  }
  for (int32_t i = 0; i < m->face_count; ++i) {
    face* f = &m->faces[i];
    vertex* corners[3] = {f->a, f->b, f->c};
    for (vertex* v : corners) {
      if (!v) continue;
      vertex_face_node* node = nullptr;
      // A failed allocation drops this one corner and goes on. The count rises only once a node is
      // linked, so it stays equal to the length of the list.
      if (!mem_alloc(&node, sizeof(vertex_face_node), 1)) continue;
      node->face = f;
      node->next = nullptr;
      // Appending at the tail is what keeps the faces in index order. A face with a == b puts two
      // nodes on that vertex.
      vertex_face_node** tail = &v->face_list;
      while (*tail) tail = &(*tail)->next;
      *tail = node;
      ++v->face_list_count;
    }
  }
}

int64_t mdl_mesh_walks(int32_t* out, int64_t capacity, const mesh* m, int32_t face_step,
                       int32_t corner_step, int32_t length, mdl_walk_avoid first) {
  if (!out || !valid_mesh(m) || m->face_count == 0) return 0;
  const int32_t run = length > 1 ? length : 1;
  const int32_t fstep = face_step > 1 ? face_step : 1;
  const int32_t cstep = corner_step > 1 ? corner_step : 1;
  int64_t pos = 0;
  // The counter is 64 bits wide so that adding a large step cannot overflow before the test ends
  // the loop.
  for (int64_t fi = 0; fi < m->face_count; fi += fstep) {
    const face* start = &m->faces[fi];
    const vertex* corners[3] = {start->a, start->b, start->c};
    for (int32_t ci = 0; ci < 3; ci += cstep) {
      const vertex* corner = corners[ci];
      // A walk starts only if all of it fits: two faces at steps of 1 with run 5 ask for 6 walks,
      // or 30 indices, and a capacity of 28 stops after 5 walks, or 25 indices. A null corner ends
      // the whole call, not just its own walk.
      if (!corner || pos + run > capacity) return pos;
      // The vertex's own index field is written, while mdl_path_gather reads a path entry as a
      // position in m->vertices. The two must agree for a walk to be drawn.
      out[pos++] = corner->index;
      const vertex* cur = corner;
      const face* last = first == mdl_walk_avoid::start_face ? start
                         : first == mdl_walk_avoid::first_face ? &m->faces[0]
                                                               : nullptr;
      const face* fallback = start;
      for (int32_t step = 1; step < run; ++step) {
        const face* cand[8];
        int32_t nc = 0;
        for (int32_t k = 0; k < m->face_count && nc < 8; ++k)
          if (uses(&m->faces[k], cur)) cand[nc++] = &m->faces[k];
        // cur is a corner of some face of this mesh, so the scan finds at least that face; the
        // fallback keeps the modulo below from ever seeing zero.
        if (nc == 0) cand[nc++] = fallback;
        const face* taken = cand[walk_rand() % nc];
        // At a vertex held by a single face all seven re-draws return that face, and the walk then
        // goes on with it. Each re-draw uses up a random number, so changing the limit changes
        // every later walk too.
        if (last)
          for (int tries = 0; taken == last && tries < 7; ++tries) taken = cand[walk_rand() % nc];
        const vertex* tc[3] = {taken->a, taken->b, taken->c};
        // A face whose corners all are the current vertex offers no next one: stay there. Any other
        // face is drawn from until a different corner comes, so neighbours never repeat.
        const vertex* next = cur;
        const vertex* other = nullptr;
        for (const vertex* v : tc)
          if (v && v != cur && !other) other = v;
        if (other) {
          next = other;  // only reached if the generator never yields it, which it does
          for (int32_t tries = 0; tries < (1 << 20); ++tries) {
            const vertex* v = tc[walk_rand() % 3];
            if (v && v != cur) {
              next = v;
              break;
            }
          }
        }
        out[pos++] = next->index;
        cur = next;
        // From the second step on the face just used is avoided in every mode; the `first`
        // argument matters for step 1 alone.
        last = taken;
        fallback = taken;
      }
    }
  }
  return pos;
}

void mdl_random_paths(int32_t* out, int32_t capacity, const mesh* m, int32_t length) {
  mdl_mesh_walks(out, capacity, m, 1, 1, length, mdl_walk_avoid::start_face);
}

int64_t mesh_walks_32(int32_t* out, int64_t capacity, const mesh* m) {
  return mdl_mesh_walks(out, capacity, m, 1, 1, 32, mdl_walk_avoid::none);
}

int32_t mdl_path_gather(const mesh* m, const int32_t* path, int32_t path_length, int32_t room,
                        float (*pts)[3], float* depth) {
  if (!valid_mesh(m) || !path || !pts || path_length < 1 || room < 1) return 0;
  auto vert = [&](int32_t i) -> const vertex* {
    const int32_t idx = path[i];
    return idx >= 0 && idx < m->vertex_count ? &m->vertices[idx] : nullptr;
  };
  int32_t n = 0;
  const vertex* v0 = vert(0);
  if (!v0) return 0;
  pts[n][0] = v0->tx, pts[n][1] = v0->ty, pts[n][2] = v0->tz, ++n;
  // Each round adds a vertex and the midpoint to its successor, so the count stays odd: a path of
  // 4 gives v0, v1, mid(v1, v2), v2, mid(v2, v3), five points in all. The last vertex of the path
  // shows only in that final midpoint.
  for (int32_t i = 1; i <= path_length - 2 && n + 2 <= room; ++i) {
    const vertex* v = vert(i);
    const vertex* w = vert(i + 1);
    // Checked before anything is written, so a bad index or a vertex out of view ends the curve at
    // the last complete pair.
    if (!v || !w || v->outside) break;
    pts[n][0] = v->tx, pts[n][1] = v->ty, pts[n][2] = v->tz, ++n;
    pts[n][0] = (v->tx + w->tx) * 0.5f, pts[n][1] = (v->ty + w->ty) * 0.5f;
    pts[n][2] = (v->tz + w->tz) * 0.5f, ++n;
  }
  float zsum = 0.0f;
  for (int32_t k = 0; k < n; ++k) zsum += pts[k][2];
  // Dividing by n + 1 gives less than the mean for positive depths: three points at 1200 give 3600
  // / 4 = 900, which makes curve_step choose its finest step.
  if (depth) *depth = zsum / static_cast<float>(n + 1);
  return n;
}

namespace {
constexpr int32_t curve_block = 128;

// Screen samples of a path curve's pieces from t on, in steps of dt while t < end: at most
// `room` of them, their (x, y) into xy and whether they lie past depth 40 into front. Taken
// apart from the drawing, four at a time: the same operations lane by lane (float products,
// the double sums, the divisions) give the bits the plain loop gives.
int32_t curve_samples(const float (*pts)[3], float end, float dt, float& t, int32_t room, int32_t* xy,
                      uint8_t* front) {
  int32_t k = 0;
#if defined(__x86_64__)
  // Whole halves, unlike the projections of the mesh, which keep the half pixel: a width of 641
  // gives 320 here and 320.5 there.
  const float half_w = static_cast<float>(screen_width >> 1), half_h = static_cast<float>(screen_height >> 1);
  const __m128 focal = _mm_set1_ps(r3d_focal), lim = _mm_set1_ps(1073741824.0f), neg_lim = _mm_set1_ps(-1073741824.0f);
  float tt = t;
  while (k + 4 <= room) {
    // The sample times run on one by one, as the plain loop adds them; lanes past the end take
    // the first segment at 0 and are dropped.
    const float t0 = tt, t1 = t0 + dt, t2 = t1 + dt, t3 = t2 + dt;
    const __m128 tv = _mm_setr_ps(t0, t1, t2, t3);
    // The times only grow, so the lanes before the end are the first `got`.
    const __m128 live = _mm_cmplt_ps(tv, _mm_set1_ps(end));
    const int live_bits = _mm_movemask_ps(live);
    // Lanes are live from the front only, so these four masks are the possible ones besides none.
    const int32_t got = live_bits == 15 ? 4 : live_bits == 7 ? 3 : live_bits == 3 ? 2 : live_bits == 1 ? 1 : 0;
    // tt moves to the first time not yet sampled, by the same repeated additions as the plain
    // loop. Computing it as t0 + 4 x dt would round differently and shift later samples.
    tt = got == 4 ? t3 + dt : got == 3 ? t3 : got == 2 ? t2 : got == 1 ? t1 : t0;
    // A live time is below `end`, so its segment lies within the points. A time past the end could
    // index beyond them, hence the 0 for dropped lanes.
    const int32_t seg[4] = {got > 0 ? 2 * static_cast<int32_t>(t0) : 0, got > 1 ? 2 * static_cast<int32_t>(t1) : 0,
                            got > 2 ? 2 * static_cast<int32_t>(t2) : 0, got > 3 ? 2 * static_cast<int32_t>(t3) : 0};
    // The fractions in lanes straight from the times: four narrow stores read back as one
    // wide load would stall.
    const __m128 tu = _mm_and_ps(live, _mm_sub_ps(tv, _mm_cvtepi32_ps(_mm_cvttps_epi32(tv))));
    const __m128 uu = _mm_sub_ps(_mm_set1_ps(1.0f), tu);
    // The middle weight is a float product while the outer two are squared in double; changing
    // either precision changes the last bits. At a fraction of 0.25 the weights are 0.5625, 0.375
    // and 0.0625.
    const __m128 two_ut = _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(2.0f), uu), tu);
    const __m128d du_lo = _mm_cvtps_pd(uu), du_hi = _mm_cvtps_pd(_mm_movehl_ps(uu, uu));
    const __m128d dt_lo = _mm_cvtps_pd(tu), dt_hi = _mm_cvtps_pd(_mm_movehl_ps(tu, tu));
    const __m128d uu2_lo = _mm_mul_pd(du_lo, du_lo), uu2_hi = _mm_mul_pd(du_hi, du_hi);
    const __m128d tt2_lo = _mm_mul_pd(dt_lo, dt_lo), tt2_hi = _mm_mul_pd(dt_hi, dt_hi);
    // Two lanes at a time, since a register holds only two doubles. The result sits in the low
    // half, and the callers join two of them with movelh.
    const auto half = [](__m128d uu2, __m128d tt2, __m128d a2, __m128d e2, __m128 m4) {
      return _mm_cvtpd_ps(_mm_add_pd(_mm_add_pd(_mm_mul_pd(uu2, a2), _mm_mul_pd(tt2, e2)), _mm_cvtps_pd(m4)));
    };
    __m128 q[3];
    if (seg[0] == seg[1] && seg[1] == seg[2] && seg[2] == seg[3]) {
      // Most blocks lie in one segment (a segment takes 5 to 20 samples): its points in every lane.
      const float* p0 = pts[seg[0]];
      const float* p1 = pts[seg[0] + 1];
      const float* p2 = pts[seg[0] + 2];
      for (int c = 0; c < 3; ++c) {
        const __m128d a = _mm_set1_pd(static_cast<double>(p0[c])), e = _mm_set1_pd(static_cast<double>(p2[c]));
        const __m128 mid = _mm_mul_ps(two_ut, _mm_set1_ps(p1[c]));
        q[c] = _mm_movelh_ps(half(uu2_lo, tt2_lo, a, e, mid), half(uu2_hi, tt2_hi, a, e, _mm_movehl_ps(mid, mid)));
      }
    } else {
      for (int c = 0; c < 3; ++c) {
        const auto lanes = [&](int32_t off) {
          return _mm_setr_ps(pts[seg[0] + off][c], pts[seg[1] + off][c], pts[seg[2] + off][c], pts[seg[3] + off][c]);
        };
        const __m128 a = lanes(0), e = lanes(2);
        const __m128 mid = _mm_mul_ps(two_ut, lanes(1));
        const __m128 lo = half(uu2_lo, tt2_lo, _mm_cvtps_pd(a), _mm_cvtps_pd(e), mid);
        const __m128 hi = half(uu2_hi, tt2_hi, _mm_cvtps_pd(_mm_movehl_ps(a, a)), _mm_cvtps_pd(_mm_movehl_ps(e, e)),
                               _mm_movehl_ps(mid, mid));
        q[c] = _mm_movelh_ps(lo, hi);
      }
    }
    // Never a depth at or behind the eye (NaN included): the test in double, as the plain one.
    const __m128d eye = _mm_set1_pd(0.0001);
    // Each double comparison yields a 64-bit mask; the shuffle takes the low 32 bits of each to
    // form one mask per float lane.
    const __m128 ahead = _mm_shuffle_ps(_mm_castpd_ps(_mm_cmpgt_pd(_mm_cvtps_pd(q[2]), eye)),
                                        _mm_castpd_ps(_mm_cmpgt_pd(_mm_cvtps_pd(_mm_movehl_ps(q[2], q[2])), eye)),
                                        _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 d = _mm_or_ps(_mm_and_ps(ahead, q[2]), _mm_andnot_ps(ahead, _mm_set1_ps(0.00001f)));
    const __m128 x = _mm_add_ps(_mm_set1_ps(half_w), _mm_div_ps(_mm_mul_ps(q[0], focal), d));
    const __m128 y = _mm_sub_ps(_mm_set1_ps(half_h), _mm_div_ps(_mm_mul_ps(focal, q[1]), d));
    // Into -2^30 .. 2^30, NaN to the low end, then truncated.
    const __m128i sx = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(x, neg_lim), lim));
    const __m128i sy = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(y, neg_lim), lim));
    const int in_front = _mm_movemask_ps(_mm_cmpgt_ps(d, _mm_set1_ps(40.0f)));
    if (got == 4) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(xy + 2 * k), _mm_unpacklo_epi32(sx, sy));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(xy + 2 * k + 4), _mm_unpackhi_epi32(sx, sy));
    } else {
      alignas(16) int32_t out[8];
      _mm_store_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi32(sx, sy));
      _mm_store_si128(reinterpret_cast<__m128i*>(out + 4), _mm_unpackhi_epi32(sx, sy));
      for (int32_t g = 0; g < 2 * got; ++g) xy[2 * k + g] = out[g];
    }
    for (int32_t g = 0; g < got; ++g) front[k + g] = static_cast<uint8_t>((in_front >> g) & 1);
    k += got;
    if (got < 4) break;
  }
  t = tt;
#endif
  // On x86-64 this handles only the samples left when fewer than four slots of room remain; once
  // the end is reached above, t is no longer below it. Elsewhere it does all the work.
  for (; k < room && t < end; ++k, t += dt) {
    const int32_t i = static_cast<int32_t>(t);
    const float u = t - static_cast<float>(i);
    float q[3];
    for (int c = 0; c < 3; ++c) q[c] = gfx_bezier2(pts[2 * i][c], pts[2 * i + 1][c], pts[2 * i + 2][c], u);
    gfx_project_point(&q[0], &q[1], &q[2], r3d_focal);
    xy[2 * k] = to_screen(q[0]);
    xy[2 * k + 1] = to_screen(q[1]);
    front[k] = q[2] > 40.0f;
  }
  return k;
}

// Near curves get about 20 samples a piece, middle ones 10 and far ones 5. A NaN depth fails both
// tests and takes the coarsest step.
float curve_step(float depth) { return depth < 1000.0f ? 0.05f : depth < 5000.0f ? 0.1f : 0.2f; }
// Three points give 0 and draw nothing, five give 1, seven give 2. Piece i reads points 2i to 2i +
// 2, so seven points are read up to index 4.
int32_t curve_segments(int32_t n) { return (n - 2) >= 0 ? (n - 2) / 2 : -1; }
}  // namespace

int32_t mdl_path_curve_lines_ref(const float (*pts)[3], int32_t n, float depth, mdl_line_fn line, void* ctx) {
  const int32_t segments = curve_segments(n);
  if (!pts || !line || segments <= 0) return 0;
  const float dt = curve_step(depth);
  // The depth of -1 counts as not in front, so the first sample draws no line and only becomes the
  // start of the next.
  float prev[3] = {0.0f, 0.0f, -1.0f};
  for (float t = 0.0f; t < static_cast<float>(segments); t += dt) {
    const int32_t i = static_cast<int32_t>(t);
    const float u = t - static_cast<float>(i);
    float q[3];
    for (int c = 0; c < 3; ++c) q[c] = gfx_bezier2(pts[2 * i][c], pts[2 * i + 1][c], pts[2 * i + 2][c], u);
    gfx_project_point(&q[0], &q[1], &q[2], r3d_focal);
    if (q[2] > 40.0f && prev[2] > 40.0f)
      line(ctx, to_screen(prev[0]), to_screen(prev[1]), to_screen(q[0]), to_screen(q[1]));
    prev[0] = q[0], prev[1] = q[1], prev[2] = q[2];
  }
  return segments;
}

int32_t mdl_path_curve_lines(const float (*pts)[3], int32_t n, float depth, mdl_line_fn line, void* ctx) {
  const int32_t segments = curve_segments(n);
  if (!pts || !line || segments <= 0) return 0;
  const float dt = curve_step(depth), end = static_cast<float>(segments);
  int32_t xy[2 * curve_block];
  uint8_t front[curve_block];
  // Kept outside the block loop, so the line from the last sample of one block to the first of the
  // next is not lost.
  int32_t px = 0, py = 0;
  bool prev_front = false;
  for (float t = 0.0f;;) {
    const int32_t k = curve_samples(pts, end, dt, t, curve_block, xy, front);
    if (k == 0) break;
    for (int32_t s = 0; s < k; ++s) {
      if (front[s] && prev_front) line(ctx, px, py, xy[2 * s], xy[2 * s + 1]);
      px = xy[2 * s], py = xy[2 * s + 1], prev_front = front[s];
    }
  }
  return segments;
}

int32_t mdl_path_curve(uint32_t* frame, const float (*pts)[3], int32_t n, float depth,
                       const uint8_t* colour, int32_t opacity) {
  if (!frame || !colour) return 0;
  const int32_t segments = curve_segments(n);
  if (!pts || segments <= 0) return 0;
  const float dt = curve_step(depth), end = static_cast<float>(segments);
  // The first pixel of each line is its predecessor's last: never covered twice. Entry 0 holds
  // the last sample of the block before.
  int32_t xy[2 * (curve_block + 1)];
  uint8_t front[curve_block + 1];
  // Marks entry 0 as not in front for the first block, when its xy is still unset and must not be
  // read.
  front[0] = 0;
  for (float t = 0.0f;;) {
    const int32_t k = curve_samples(pts, end, dt, t, curve_block, xy + 2, front + 1);
    if (k == 0) break;
    // Each run of samples in front is one chain of lines.
    for (int32_t s = 0; s <= k;) {
      if (!front[s]) {
        ++s;
        continue;
      }
      int32_t e = s;
      while (e < k && front[e + 1]) ++e;
      // A lone sample makes no line. With front = 0, 1, 1, 0, 1 and k = 4, entries 1 and 2 form a
      // chain of two points, while entry 4 is carried over and may start a chain in the next
      // block.
      if (e > s) gfx_line_aa_chain(frame, xy + 2 * s, e - s + 1, colour, opacity);
      s = e + 1;
    }
    xy[0] = xy[2 * k], xy[1] = xy[2 * k + 1], front[0] = front[k];
  }
  return segments;
}

int32_t mdl_path_points(const mesh* m, const int32_t* path, int32_t path_length, float spread,
                        int32_t maximum, float (*pts)[3], float* depth) {
  if (!valid_mesh(m) || !path || path_length < 1) return 0;
  // A maximum of 255 is the largest accepted and asks for room for 511 points, within the 512 of
  // mdl_draw_path. Doubling in 64 bits keeps a huge value from wrapping past the test.
  if (int64_t{2} * maximum >= 512) return 0;
  const int32_t n = mdl_path_gather(m, path, path_length, maximum > 0 ? 2 * maximum + 1 : 1, pts, depth);
  // Later points move outwards from the first as the spread grows.
  float g = 1.0f;
  for (int32_t k = 0; k < n; ++k) {
    for (int c = 0; c < 3; ++c) pts[k][c] = pts[0][c] + (pts[k][c] - pts[0][c]) * g;
    // k / 8 is an integer division, and g is used before it grows, so points 0 to 8 stay in place.
    // With spread 10, g gains 0.01 at each of k = 8 to 15, so point 16 is scaled by 1.08.
    g = static_cast<float>(g + static_cast<double>(k / 8) * spread * 0.001);
    g = static_cast<float>(g + static_cast<double>(k / 16) * spread * 0.005);
  }
  return n;
}

void mdl_draw_path(uint32_t* frame, const mesh* m, const int32_t* path, int32_t path_length,
                   int32_t doubled_opacity, float spread, int32_t maximum) {
  if (!frame) return;
  float pts[512][3];
  float depth = 0.0f;
  const int32_t n = mdl_path_points(m, path, path_length, spread, maximum, pts, &depth);
  if (n < 1) return;
  static const uint8_t white[3] = {255, 255, 255};
  // Opacity arrives at twice its scale: 510 gives 255 and 200 gives 100. The mask wraps larger
  // values, so 512 gives 0.
  mdl_path_curve(frame, pts, n, depth, white, (doubled_opacity / 2) & 255);
}
