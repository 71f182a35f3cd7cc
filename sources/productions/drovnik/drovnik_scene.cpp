// The drovnik scene store: five builders fill one slot each of every node, face and particle.
// The layouts follow from the engine generator's sequence, so the builders draw in a fixed
// order and every sort breaks distance ties by index.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/log.h"
#include "core/rng.h"
#include "core/str.h"
#include "gfx/geometry.h"
#include "gfx/picture.h"
#include "sources/productions/drovnik/drovnik.h"

drovnik_node drovnik_node_store[drovnik_nodes];
drovnik_face drovnik_face_store[drovnik_faces];
drovnik_particle drovnik_particle_store[drovnik_particles];
image drovnik_picture{};

namespace {
constexpr int32_t candidates = 33;
constexpr int32_t face_tries = 17;
constexpr char picture_name[] = "demos/drovnik/test_2.tga";

struct sort_entry {
  int32_t index;
  float dist;
};
sort_entry work[drovnik_nodes];
// Placed positions of the slot being built, laid out for the distance loops.
float px_[drovnik_nodes], py_[drovnik_nodes], pz_[drovnik_nodes];

bool nearer(const sort_entry& a, const sort_entry& b) {
  return a.dist < b.dist || (a.dist == b.dist && a.index < b.index);
}

float angle_of(int32_t r) { return static_cast<float>((r % 65536) * 0.00019174759844970703); }

float dist3(float ax, float ay, float az, float bx, float by, float bz) {
  const float dx = ax - bx, dy = ay - by, dz = az - bz;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// A candidate's score: its distance to the nearest of the first n placed nodes, cut to a whole
// number, at most 7777777. The root of the least square is the least root, so one root serves;
// the cap applies to the distance, not to its square.
float nearest_placed(float x, float y, float z, int32_t n) {
  float m = std::numeric_limits<float>::infinity();
  for (int32_t j = 0; j < n; ++j) {
    const float dx = x - px_[j], dy = y - py_[j], dz = z - pz_[j];
    m = std::min(m, dx * dx + dy * dy + dz * dz);
  }
  return std::min(7777777.0f, std::trunc(std::sqrt(m)));
}

void place(int32_t s, int32_t v, float x, float y, float z) {
  px_[v] = x;
  py_[v] = y;
  pz_[v] = z;
  drovnik_node_store[v].base_x[s] = x;
  drovnik_node_store[v].base_y[s] = y;
  drovnik_node_store[v].base_z[s] = z;
}

// Best of 33 candidates on the nearest distance; `make` draws one candidate.
template <typename Make> void place_farthest(int32_t s, Make make) {
  for (int32_t v = 0; v < drovnik_nodes; ++v) {
    float best = -1.0f, kx = 0, ky = 0, kz = 0;
    for (int32_t c = 0; c < candidates; ++c) {
      float x, y, z;
      make(&x, &y, &z);
      const float score = nearest_placed(x, y, z, v);
      if (score > best) {
        best = score;
        kx = x;
        ky = y;
        kz = z;
      }
    }
    place(s, v, kx, ky, kz);
  }
}

// Node 0 at the rectangle's corner, the rest best of 33 on the mean distance.
void place_rect(int32_t s) {
  place(s, 0, -960.0f, -540.0f, 0.0f);
  for (int32_t v = 1; v < drovnik_nodes; ++v) {
    float best = -1.0f, kx = 0, ky = 0;
    for (int32_t c = 0; c < candidates; ++c) {
      const float x = static_cast<float>(eng_rand() % 1920 - 960);
      const float y = static_cast<float>(eng_rand() % 1080 - 540);
      int64_t sum = 0;
      for (int32_t j = 0; j < v; ++j)
        sum = static_cast<int64_t>(static_cast<double>(sum) + dist3(x, y, 0.0f, px_[j], py_[j], pz_[j]));
      const float score = static_cast<float>(sum / v);
      if (score > best) {
        best = score;
        kx = x;
        ky = y;
      }
    }
    place(s, v, kx, ky, 0.0f);
  }
}

// Sorts the first `keep` entries of the distance list from a point.
void sort_by_point(float x, float y, float z, int32_t keep) {
  for (int32_t j = 0; j < drovnik_nodes; ++j) work[j] = {j, dist3(x, y, z, px_[j], py_[j], pz_[j])};
  std::partial_sort(work, work + keep, work + drovnik_nodes, nearer);
}

void find_links(int32_t s) {
  for (int32_t v = 0; v < drovnik_nodes; ++v) {
    sort_by_point(px_[v], py_[v], pz_[v], 7);
    for (int32_t k = 0; k < 6; ++k) {
      drovnik_node_store[v].links[k][s] = work[k + 1].index;
      drovnik_node_store[v].link_dist[k][s] = work[k + 1].dist;
    }
  }
}

void disc_point(float* x, float* y) {
  const int32_t r1 = eng_rand(), r2 = eng_rand(), r3 = eng_rand();
  const float sum = static_cast<float>(r2 % 256 + r3 % 256);
  const float rho = sum * sum, th = angle_of(r1);
  *x = rho * std::sin(th);
  *y = rho * std::cos(th);
}

// Faces from points: the three nearest nodes when the nearest lies beyond 50; a face whose
// 17 points all fail keeps its corners.
template <typename Point> void faces_from_points(int32_t s, Point point) {
  for (int32_t f = 0; f < drovnik_faces; ++f)
    for (int32_t t = 0; t < face_tries; ++t) {
      float x, y, z;
      point(&x, &y, &z);
      sort_by_point(x, y, z, 3);
      if (work[0].dist > 50.0f) {
        for (int32_t k = 0; k < 3; ++k) drovnik_face_store[f].corners[s][k] = work[k].index;
        break;
      }
    }
}

void orient_faces(int32_t s, bool outward) {
  for (drovnik_face& f : drovnik_face_store) {
    int32_t* c = f.corners[s];
    const float ax = px_[c[0]], ay = py_[c[0]], az = pz_[c[0]];
    const float ux = px_[c[1]] - ax, uy = py_[c[1]] - ay, uz = pz_[c[1]] - az;
    const float vx = px_[c[2]] - ax, vy = py_[c[2]] - ay, vz = pz_[c[2]] - az;
    const float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    bool swap;
    if (outward) {
      const float mx = 100.0f * nx, my = 100.0f * ny, mz = 100.0f * nz;
      const float out = (ax - mx) * (ax - mx) + (ay - my) * (ay - my) + (az - mz) * (az - mz);
      const float in = (ax + mx) * (ax + mx) + (ay + my) * (ay + my) + (az + mz) * (az + mz);
      swap = out > in;
    } else {
      swap = nz > 0.0f;
    }
    if (swap) std::swap(c[1], c[2]);
    const float sum = static_cast<float>(static_cast<float>(eng_rand() % 256) / 1280.0f + 0.8);
    f.stem_len = sum * 1250.0f;
    f.spike_len = 2500.0f - f.stem_len;
  }
}

void pivots(drovnik_particle& p, int32_t s) {
  p.pivot_x[s] = p.base_x[s] - 2560 + static_cast<float>(eng_rand() % 5120);
  p.pivot_y[s] = p.base_y[s] - 2560 + static_cast<float>(eng_rand() % 5120);
  p.pivot_z[s] = p.base_z[s] - 2560 + static_cast<float>(eng_rand() % 5120);
}

// Scene 3 from the picture's zero bytes, the rows read top to bottom.
void place_from_picture(int32_t s) {
  const uint8_t* px = drovnik_picture.pixels;
  const int32_t stride = drovnik_picture.width;
  place_farthest(s, [&](float* x, float* y, float* z) {
    for (;;) {
      const int32_t c = eng_rand() % 1920, r = eng_rand() % 1080;
      if (px[static_cast<int64_t>(r) * stride + c] == 0) {
        *x = static_cast<float>(c - 960);
        *y = static_cast<float>(540 - r);
        *z = 0.0f;
        return;
      }
    }
  });
}
}  // namespace

bool drovnik_picture_usable(const image* pic) {
  if (!pic || pic->kind != 1 || !pic->pixels || pic->width < 1920 || pic->height < 1080) return false;
  int64_t zeros = 0;
  for (int32_t r = 0; r < 1080 && zeros < 2048; ++r)
    for (int32_t c = 0; c < 1920; ++c) zeros += pic->pixels[static_cast<int64_t>(r) * pic->width + c] == 0;
  return zeros >= 2048;
}

void drovnik_build_disc_scene(int32_t s) {
  eng_srand(3735928559u);
  place_farthest(s, [](float* x, float* y, float* z) {
    disc_point(x, y);
    *z = 0.0f;
  });
  find_links(s);
  for (drovnik_particle& p : drovnik_particle_store) {
    p.base_x[s] = static_cast<float>((eng_rand() % 60000 - 15000) * 5);
    p.base_y[s] = static_cast<float>(2 * (eng_rand() % 21000 + 3000));
    p.base_z[s] = static_cast<float>(-2 * (eng_rand() % 3000 + 2500));
    pivots(p, s);
  }
  for (drovnik_face& f : drovnik_face_store) {
    for (int32_t t = 0; t < face_tries; ++t) {
      float x, y;
      disc_point(&x, &y);
      sort_by_point(x, y, 0.0f, 400);
      const int32_t a = work[0].index;
      f.corners[s][0] = a;
      int32_t bi = 399;
      for (int32_t e = 1; e < 400; ++e)
        if (dist3(px_[work[e].index], py_[work[e].index], 0, px_[a], py_[a], 0) > 100.0f) {
          bi = e;
          break;
        }
      const int32_t b = work[bi].index;
      f.corners[s][1] = b;
      const double slope = static_cast<double>((px_[b] - px_[a]) / (py_[b] - py_[a]));
      const bool b_far = dist3(px_[b], py_[b], 0, px_[a], py_[a], 0) > 100.0f;
      int32_t found = -1;
      for (int32_t e = 1; e < 400 && b_far && found < 0; ++e) {
        if (e == bi) continue;
        const int32_t c = work[e].index;
        if (dist3(px_[c], py_[c], 0, px_[a], py_[a], 0) <= 100.0f) continue;
        const double sc = static_cast<double>((px_[c] - px_[b]) / (py_[c] - py_[b]));
        if (sc > slope + 0.5 || sc < slope - 0.5) found = c;
      }
      f.corners[s][2] = found >= 0 ? found : work[399].index;
      if (found >= 0) break;
    }
  }
  orient_faces(s, false);
}

void drovnik_build_sphere_scene(int32_t s) {
  place_farthest(s, [](float* x, float* y, float* z) {
    const int32_t r1 = eng_rand(), r2 = eng_rand(), r3 = eng_rand(), r4 = eng_rand();
    gfx_rotate3d(x, y, z, static_cast<float>(10240 + r1 % 120), 0.0f, 0.0f, angle_of(r2), angle_of(r3),
                 angle_of(r4));
  });
  find_links(s);
  eng_srand(61888);
  for (drovnik_particle& p : drovnik_particle_store) {
    p.base_x[s] = static_cast<float>(2 * (eng_rand() % 18600 - 9300));
    p.base_y[s] = static_cast<float>(2 * (eng_rand() % 18600 - 9300));
    p.base_z[s] = static_cast<float>(2 * (eng_rand() % 20960));
    pivots(p, s);
  }
  faces_from_points(s, [](float* x, float* y, float* z) {
    const int32_t r1 = eng_rand(), r2 = eng_rand(), r3 = eng_rand();
    gfx_rotate3d(x, y, z, 10240.0f, 0.0f, 0.0f, angle_of(r1), angle_of(r2), angle_of(r3));
  });
  orient_faces(s, true);
  for (drovnik_node& n : drovnik_node_store) {
    const int32_t x = drovnik_to_int(n.base_x[s]), y = drovnik_to_int(n.base_y[s]);
    const int32_t z = drovnik_to_int(n.base_z[s]);
    n.phase_a[s] = eng_angle512(0, 0, x, y);
    n.phase_b[s] = eng_angle512(0, 0, y, z);
  }
}

void drovnik_build_rect_scene(int32_t s) {
  eng_srand(957900356u);
  place_rect(s);
  find_links(s);
  faces_from_points(s, [](float* x, float* y, float* z) {
    disc_point(x, y);
    *z = 0.0f;
  });
  orient_faces(s, false);
}

void drovnik_build_picture_scene(int32_t s) {
  if (drovnik_picture_usable(&drovnik_picture)) {
    place_from_picture(s);
  } else {
    // Without black pixels to draw on, the scene takes the rectangle's placement.
    log_fmt("Picture unusable, scene 3 placed on the rectangle: %s", picture_name);
    place_rect(s);
  }
  find_links(s);
  faces_from_points(s, [](float* x, float* y, float* z) {
    disc_point(x, y);
    *z = 0.0f;
  });
  orient_faces(s, false);
}

void drovnik_init() {
  // A run starts from the store of a fresh program (a face none of whose points qualifies
  // keeps corners 0, 0, 0).
  std::memset(drovnik_node_store, 0, sizeof drovnik_node_store);
  std::memset(drovnik_face_store, 0, sizeof drovnik_face_store);
  std::memset(drovnik_particle_store, 0, sizeof drovnik_particle_store);
  img_free(&drovnik_picture);
  img_load(picture_name, &drovnik_picture, -1, -1);
  drovnik_build_disc_scene(0);
  drovnik_build_sphere_scene(1);
  drovnik_build_rect_scene(2);
  drovnik_build_picture_scene(3);
  drovnik_build_sphere_scene(4);
}
