// Catmull-Rom evaluation, measuring, smoothing, resampling and the point files.
#include "scene/toolkit/scene_spline.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <utility>

#include "platform/plat_file.h"

namespace {
// Turns a list of control points into a curve and works on both. A lookup takes two steps: locate
// maps the parameter t to four neighbouring indices and a fraction, held in a segment, and eval_on
// blends the four points with them. Measuring and resampling reach the curve through
// scene_spline_eval, while smoothing, the inside test and the point files use the control points
// directly. Assigning, loading and a completed resampling set length to 0, so scene_spline_measure
// has to run after them before length is read.
struct segment {
  int32_t i0, i1, i2, i3;
  float f;
};

// The remainder takes the sign of i, so a negative one is lifted by n: with n = 5, -1 gives 4 and
// 6 gives 1.
int32_t wrap(int64_t i, int32_t n) {
  const int64_t r = i % n;
  return static_cast<int32_t>(r < 0 ? r + n : r);
}

int32_t clamp_index(int64_t i, int32_t n) { return static_cast<int32_t>(std::clamp<int64_t>(i, 0, n - 1)); }

// A whole-number part as an index; NaN and values past any list read as 0 or the far end.
int64_t whole(float v) {
  // NaN fails every comparison, so the negated test catches it too; casting it, or a float beyond
  // int64_t, to an integer would be undefined.
  if (!(std::fabs(v) < 4e18f)) return std::isnan(v) ? 0 : (v < 0 ? INT64_MIN / 2 : INT64_MAX / 2);
  return static_cast<int64_t>(std::trunc(v));
}

// Index and fraction of t on n points (n >= 1).
segment locate(float t, int32_t n, bool closed) {
  int64_t i;
  float f;
  // Here i - 1 to i + 2 all lie on the list, so closed and open agree: n = 10, t = 7.5 uses points
  // 6 to 9.
  if (t > 2.0f && t < static_cast<float>(n - 2)) {
    i = static_cast<int64_t>(t);
    f = t - static_cast<float>(i);
  } else if (closed) {
    // Shifted so parameters down to -10000 n wrap into [0, n); the sum is a float.
    const float s = t + static_cast<float>(int64_t{10000} * n);
    // With n = 4 and t = -0.5, s is 39999.5: index 39999 % 4 = 3, fraction 0.5, halfway from the
    // last point to the first.
    i = wrap(whole(s), n);
    f = s - std::trunc(s);
  } else {
    // Beyond the ends the fraction is pinned as well as the index, so the blend lands on the first
    // or last point.
    f = t < 0 ? 0.0f : t > static_cast<float>(n) ? 1.0f : t - std::trunc(t);
    i = clamp_index(whole(t), n);
  }
  if (closed) return {wrap(i - 1, n), static_cast<int32_t>(i), wrap(i + 1, n), wrap(i + 2, n), f};
  return {clamp_index(i - 1, n), static_cast<int32_t>(i), clamp_index(i + 1, n), clamp_index(i + 2, n), f};
}

// Hermite cubic from p1 (f = 0) to p2 (f = 1). The slope at each end is half the difference of its
// two neighbours, so adjoining pieces meet with equal slopes. Values 0, 0, 1, 1 at f = 0.5 give
// 0.25 + 0.375 - 0.125 = 0.5.
float catmull_rom(float p0, float p1, float p2, float p3, float f) {
  const float m1 = 0.5f * (p2 - p0);
  const float m2 = 0.5f * (p3 - p1);
  return p1 + f * m1 + f * f * (-3 * p1 + 3 * p2 - 2 * m1 - m2) + f * f * f * (2 * p1 - 2 * p2 + m1 + m2);
}

// Leaves out.state alone. The indices must already fit p, as they are not checked here.
void eval_on(const std::vector<scene_vec3>& p, const segment& g, scene_vec3& out) {
  const scene_vec3 &a = p[static_cast<size_t>(g.i0)], &b = p[static_cast<size_t>(g.i1)];
  const scene_vec3 &c = p[static_cast<size_t>(g.i2)], &d = p[static_cast<size_t>(g.i3)];
  out.x = catmull_rom(a.x, b.x, c.x, d.x, g.f);
  out.y = catmull_rom(a.y, b.y, c.y, d.y, g.f);
  out.z = catmull_rom(a.z, b.z, c.z, d.z, g.f);
}

// The count the operations index by: never more than the list holds.
int32_t usable(const scene_spline* s) {
  return static_cast<int32_t>(std::min<int64_t>(std::max(s->count, 0), static_cast<int64_t>(s->points.size())));
}

float distance(const scene_vec3& a, const scene_vec3& b) {
  scene_vec3 d;
  scene_vec3_sub(b, a, d);
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// closed is kept, so loading or resampling does not turn a loop into an open path.
void empty(scene_spline* s) {
  s->extra.clear();
  s->profile.clear();
  s->points.clear();
  s->count = 0;
  s->length = 0;
  s->mode = 3;
}

// An unsigned decimal count, saturated so a huge one cannot wrap.
bool read_count(FILE* f, uint64_t* out) {
  int c;
  do c = std::fgetc(f);
  while (c != EOF && std::isspace(c));
  if (c == '+') c = std::fgetc(f);
  if (c == EOF || !std::isdigit(c)) return false;
  uint64_t v = 0;
  // Capping after each digit keeps the next product far below the 64-bit limit.
  for (; c != EOF && std::isdigit(c); c = std::fgetc(f)) v = std::min<uint64_t>(v * 10 + static_cast<uint64_t>(c - '0'), 1u << 31);
  // The character that ended the count belongs to the coordinates: "3.5" is count 3, then .5 as
  // the first x.
  if (c != EOF) std::ungetc(c, f);
  *out = v;
  return true;
}
}  // namespace

void scene_spline_init(scene_spline* s) {
  empty(s);
  s->closed = 1;
}

// count keeps its value; usable brings it to 0 against the emptied points.
void scene_spline_free(scene_spline* s) {
  s->extra = {};
  s->profile = {};
  s->points = {};
}

void scene_spline_eval(const scene_spline* s, float t, scene_vec3& out) {
  const int32_t n = usable(s);
  if (n == 0) return;
  eval_on(s->points, locate(t, n, s->closed != 0), out);
  if (!s->closed) {
    if (t > static_cast<float>(n)) out = s->points[static_cast<size_t>(n - 1)];
    if (t < 0) out = s->points[0];
  }
}

void scene_spline_sample(const scene_spline* s, float t, scene_vec3& position, scene_vec3& profile_out,
                         scene_vec3& extra_out) {
  if (s->points.empty()) {
    position = profile_out = extra_out = scene_vec3{1, 100, 0, 0};
    return;
  }
  const int32_t n = usable(s);
  if (n < 2) return;
  const segment g = locate(t, n, true);
  eval_on(s->points, g, position);
  // A list shorter than the points is not read past its end: that output stays as it was.
  if (s->mode > 2 && s->extra.size() >= static_cast<size_t>(n)) eval_on(s->extra, g, extra_out);
  if (s->mode > 1 && s->profile.size() >= static_cast<size_t>(n)) eval_on(s->profile, g, profile_out);
}

void scene_spline_measure(scene_spline* s) {
  const int32_t n = usable(s);
  if (n == 0) {
    s->length = 0;
    return;
  }
  scene_vec3 prev{1, 0, 0, 0}, cur{1, 0, 0, 0};
  scene_spline_eval(s, 0, prev);
  double sum = 0;
  // At whole t the fraction is 0, so these are control points, and the first step adds 0. Points
  // (0,0,0), (3,4,0), (3,4,2) give 0 + 5 + 2 = 7.
  for (int32_t i = 0; i < n; ++i) {
    scene_spline_eval(s, static_cast<float>(i), cur);
    sum += distance(prev, cur);
    prev = cur;
  }
  s->length = sum;
}

// Counts the polygon edges met going from each point towards larger x; an even count means outside
// and settles the result. In the square (0,0), (4,0), (4,4), (0,4), point (1,1) meets the edge at
// x = 4 but not the one at x = 0: one crossing, inside.
int32_t scene_spline_inside(const scene_spline* s, const scene_spline* polygon) {
  const int32_t n = usable(s), m = usable(polygon);
  if (n <= 0 || m <= 1) return 0;
  for (int32_t p = 0; p < n; ++p) {
    const scene_vec3& pt = s->points[static_cast<size_t>(p)];
    int32_t crossings = 0;
    for (int32_t j = 0; j < m; ++j) {
      const scene_vec3& a = polygon->points[static_cast<size_t>(j)];
      const scene_vec3& b = polygon->points[static_cast<size_t>((j + 1) % m)];
      scene_vec3 e;
      scene_vec3_sub(b, a, e);
      // Level edges are skipped, as the division below would be by almost zero.
      if (std::fabs(static_cast<double>(e.y)) <= 1e-7) continue;
      const double t = static_cast<double>(pt.y - a.y) / static_cast<double>(e.y);
      if (t >= 0 && t <= 1 && static_cast<double>(a.x) + t * static_cast<double>(e.x) >= static_cast<double>(pt.x))
        ++crossings;
    }
    if (crossings % 2 == 0) return 0;
  }
  return 1;
}

scene_spline& scene_spline_assign(scene_spline* s, const scene_spline& other) {
  // Without this, assigning a spline to itself would drop its measured length.
  if (s == &other) return *s;
  s->points = other.points;
  s->profile = other.profile;
  s->extra = other.extra;
  s->mode = other.mode;
  s->closed = other.closed;
  s->count = other.count;
  s->length = 0;
  return *s;
}

void scene_spline_load(scene_spline* s, const char* path) {
  // Regular files only: a FIFO at the name would hold the caller in the open.
  FILE* f = path ? plat_fopen_regular(path, "r") : nullptr;
  // Done before the open is checked, so a failed load also discards the old points.
  empty(s);
  if (!f) return;
  uint64_t wanted = 0;
  if (read_count(f, &wanted)) {
    if (wanted > static_cast<uint64_t>(scene_spline_max_points)) {
      std::printf("File \"%s\": more than %d points counted, the first %d read.\n", path,
                  scene_spline_max_points, scene_spline_max_points);
      wanted = scene_spline_max_points;
    }
    // The text "2 1 2 x" gives the points (1, 2, 0) and (0, 0, 0).
    bool readable = true;
    s->points.reserve(static_cast<size_t>(wanted));
    for (uint64_t k = 0; k < wanted; ++k) {
      float v[3];
      // Once a number is missing, it and everything after it read as 0.
      for (float& c : v)
        if (!readable || std::fscanf(f, "%f", &c) != 1) {
          readable = false;
          c = 0;
        }
      s->points.push_back(scene_vec3{1, v[0], v[1], v[2]});
      ++s->count;
    }
  }
  std::fclose(f);
}

void scene_spline_save(const scene_spline* s, const char* path) {
  FILE* f = path ? plat_fopen_regular(path, "w") : nullptr;
  if (!f) return;
  const int32_t n = usable(s);
  // Line ends are written out: a Linux text stream does not turn "\n" into "\r\n".
  std::fprintf(f, "%d\r\n", n);
  for (int32_t i = 0; i < n; ++i) {
    const scene_vec3& p = s->points[static_cast<size_t>(i)];
    std::fprintf(f, "%g %g %g\r\n", static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z));
  }
  std::fclose(f);
}

void scene_spline_smooth(scene_spline* s) {
  const size_t k = s->points.size();
  if (k < 3) return;
  for (int pass = 0; pass < 10; ++pass)
    for (size_t j = 1; j + 1 < k; ++j) {
      float& y = s->points[j].y;
      // Works in place, so y[j - 1] already has this pass's value: 0, 10, 0, 0 becomes 0, 8, 0.8,
      // 0 after one pass.
      y = static_cast<float>(0.8 * static_cast<double>(y) +
                             0.1 * (static_cast<double>(s->points[j - 1].y) + static_cast<double>(s->points[j + 1].y)));
    }
}

void scene_spline_resample(scene_spline* s, int32_t new_count, int32_t steps) {
  const int32_t n = usable(s);
  if (s->points.size() < 4 || n < 4 || steps < 1) return;
  const int64_t cells = static_cast<int64_t>(steps) * n;
  // A table past 64 MiB is a mistaken step count, not a finer path.
  if (cells > (int64_t{1} << 24)) return;
  new_count = std::min(new_count, scene_spline_max_points);
  // Running length at each cell boundary, starting from 0, hence one entry more than cells.
  std::vector<float> table(static_cast<size_t>(cells) + 1, 0.0f);
  float total = 0;
  const float fsteps = static_cast<float>(steps);
  scene_vec3 a{1, 0, 0, 0}, b{1, 0, 0, 0};
  for (int64_t k = 0; k < cells; ++k) {
    if (steps == 1) {
      a = s->points[static_cast<size_t>(k)];
      b = s->points[static_cast<size_t>((k + 1) % n)];
    } else {
      scene_spline_eval(s, static_cast<float>(k) / fsteps, a);
      scene_spline_eval(s, static_cast<float>(k + 1) / fsteps, b);
    }
    total += distance(a, b);
    table[static_cast<size_t>(k) + 1] = total;
  }
  std::vector<scene_vec3> fresh;
  fresh.reserve(static_cast<size_t>(std::max(new_count, 0)));
  // Targets only grow, so j carries on from the previous point instead of restarting.
  int64_t j = 0;
  for (int32_t i = 0; i < new_count; ++i) {
    const float target = static_cast<float>(i) / static_cast<float>(new_count) * total;
    // The last cell is the furthest the index goes: its end entry must exist.
    while (j < cells - 1 && !(table[static_cast<size_t>(j)] <= target && target <= table[static_cast<size_t>(j) + 1])) ++j;
    const float lo = table[static_cast<size_t>(j)], hi = table[static_cast<size_t>(j) + 1];
    scene_vec3 p{1, 0, 0, 0};
    // Turns the length back into a parameter: lo = 5, hi = 7, target = 6 is half a cell, so j = 25
    // with 10 steps gives t = 2.55. The 0.001 floor avoids dividing by zero where points coincide.
    scene_spline_eval(s, (static_cast<float>(j) + (target - lo) / std::max(0.001f, hi - lo)) / fsteps, p);
    p.state = 1;
    fresh.push_back(p);
  }
  // Must follow the loop, which still evaluates the old points. Profile and extra are dropped, and
  // a new_count of 0 or less leaves no points.
  empty(s);
  s->points = std::move(fresh);
  s->count = static_cast<int32_t>(s->points.size());
}
