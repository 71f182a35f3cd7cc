// zq-3d's layer geometry: which copy of a model a layer draws, the object morphs (twist and
// pulse) and the sound-driven distortion that write the row's working copy.
#include <bit>
#include <cmath>

#include "core/bands.h"
#include "core/clock.h"
#include "sources/scenes/zq3d/zq3d.h"

namespace {
constexpr double full_turn = 6.283185306;

// Runs f(first, end) over vertices 0 .. n - 1: in bands when other threads of the pass are
// free. Each vertex is written from its own source alone, so the bands give the same vertices.
template <typename F>
void over_vertices(int32_t n, F& f) {
  if (n <= 0) return;
  if (!row_bands_shared()) {
    f(0, n);
    return;
  }
  row_bands_run(n, [](void* c, int32_t first, int32_t end) { (*static_cast<F*>(c))(first, end); }, &f);
}

mesh* first_mesh(model& m) { return m.mesh_count > 0 && m.meshes ? &m.meshes[0] : nullptr; }

void y_range(const mesh* m, float* ymin, float* ymax) {
  *ymin = 1e9f;
  *ymax = -1e9f;
  for (int32_t k = 0; k < m->vertex_count; ++k) {
    const float y = m->vertices[k].y;
    if (y < *ymin) *ymin = y;
    if (y > *ymax) *ymax = y;
  }
}
// One axis of the distortion: moved or not, its sign and the sign times the gain.
struct distort_axis {
  bool on;
  float s, sQ;
};

// The distortion's move of one coordinate: the plain loop's terms, in its order, with the type
// and the axes settled outside the vertex loop.
template <int Type>
inline float moved(float c, const distort_axis& x, float Q, float a, float R) {
  if (!x.on) return c;
  // A flat spectrum moves nothing: its terms are 0, not divided.
  if (Type == 0) return c + (R > 0.0f ? c * Q * a * x.s / R : 0.0f);
  if (Type == 1) return c + (R > 0.0f ? Q * a * x.sQ / R : 0.0f);
  if (Type == 2) return R > 0.0f ? c * Q * a * x.s / R : 0.0f;
  return R > 0.0f ? Q * a * x.sQ / R : 0.0f;
}

template <int Type, typename Amp>
void distort_range(const mesh* src, mesh* dst, int32_t first, int32_t end, const distort_axis* ax, float Q,
                   float R, Amp& amplitude) {
  for (int32_t k = first; k < end; ++k) {
    const vertex& v = src->vertices[k];
    const float a = amplitude(v);
    const float x = moved<Type>(v.x, ax[0], Q, a, R);
    const float y = moved<Type>(v.y, ax[1], Q, a, R);
    const float z = moved<Type>(v.z, ax[2], Q, a, R);
    vertex& o = dst->vertices[k];  // may be v itself
    o.x = x;
    o.y = y;
    o.z = z;
  }
}
}  // namespace

bool zq3d_distort_plain = false;

void zq3d_object_morph(const zq3d_params* p, int32_t layer, const mesh* src, mesh* dst) {
  if (!p || !src || !dst) return;
  const zq3d_distort& d = layer == 0 ? p->d1 : p->d2;
  const int32_t n = src->vertex_count < dst->vertex_count ? src->vertex_count : dst->vertex_count;
  const int32_t speed = d.obj_morph_speed > 0 ? d.obj_morph_speed : 1;
  const int32_t ph = static_cast<int32_t>((int64_t{eng_time_ms} - d.obj_morph_stamp) % speed);
  const int32_t half = speed / 2, quarter = speed / 4;
  if (d.obj_morph_type == 0) {
    float ymin, ymax;
    y_range(src, &ymin, &ymax);
    const float H = ymax - ymin;
    const float A = static_cast<float>(d.obj_morph_level * full_turn / 1000);
    int32_t p0 = ph, s = 1;
    if (ph > half) {
      p0 = ph - half;
      s = -1;
    }
    const int32_t ramp = p0 > quarter ? half - p0 : p0;
    auto twist = [&](int32_t first, int32_t end) {
      bool known = false;
      uint32_t last_bits = 0;
      double c = 0.0, sn = 0.0;
      for (int32_t k = first; k < end; ++k) {
        const vertex& v = src->vertices[k];
        vertex& o = dst->vertices[k];
        // A model of one height has no height to twist along: it turns by -A/2 alike.
        const float rise = H > 0.0f ? (v.y - ymin) * (static_cast<float>(s) * A) / H *
                                          (static_cast<float>(ramp) / 1000.0f)
                                    : 0.0f;
        const float angle = rise - 0.5f * A;
        // The vertices of one height share an angle: its sine and cosine are taken once.
        if (!known || std::bit_cast<uint32_t>(angle) != last_bits) {
          known = true;
          last_bits = std::bit_cast<uint32_t>(angle);
          c = std::cos(static_cast<double>(angle));
          sn = std::sin(static_cast<double>(angle));
        }
        const double x = v.x, z = v.z;
        o.x = static_cast<float>(c * x + sn * z);
        o.z = static_cast<float>(c * z - sn * x);
        o.y = v.y;
      }
    };
    over_vertices(n, twist);
  } else if (d.obj_morph_type == 1) {
    const int32_t tri = ph <= half ? ph : half - ph;
    const float k = 0.5f * static_cast<float>(tri), h = static_cast<float>(half);
    for (int32_t i = 0; i < n; ++i) {
      const vertex& v = src->vertices[i];
      vertex& o = dst->vertices[i];
      // A period of 1 has no half to scale by: the vertices stay as they are.
      if (half == 0) {
        o.x = v.x;
        o.y = v.y;
        o.z = v.z;
        continue;
      }
      o.y = v.y + k * v.y / h;
      o.x = v.x + k * v.x / h;
      o.z = v.z + k * v.z / h;
    }
  }
}

void zq3d_fft_distort(const zq3d_params* p, int32_t layer, int32_t m, int32_t row, bool in_place) {
  if (!p || m < 0 || m >= zq3d_model_count || row < 0 || row > 3) return;
  mesh* dst = first_mesh(zq3d_working[m][row]);
  mesh* src = in_place ? dst : first_mesh(layer == 0 ? zq3d_base1[m][row] : zq3d_base2[m][row]);
  if (!src || !dst) return;
  const zq3d_distort& d = layer == 0 ? p->d1 : p->d2;
  if (d.type < 0 || d.type > 3) return;
  const int32_t n = src->vertex_count < dst->vertex_count ? src->vertex_count : dst->vertex_count;
  if (n <= 0) return;
  float ymin, ymax;
  y_range(src, &ymin, &ymax);
  const float H = ymax - ymin;
  const float* spectrum = eng_spectrum();
  float smin = 1e9f, smax = -1e9f;
  for (int32_t i = 0; i < sound_spectrum_size; ++i) {
    if (spectrum[i] < smin) smin = spectrum[i];
    if (spectrum[i] > smax) smax = spectrum[i];
  }
  const float R = smax - smin;
  const float T = static_cast<double>(R) < 0.005 ? smax
                                                  : smin + (static_cast<float>(p->fft_floor) * 0.00390625f) * R;
  const float Q = static_cast<float>(static_cast<int64_t>(p->fft_gain) * d.level / 64);
  const int32_t bins = p->fft_bins > 0 ? p->fft_bins : 1;
  const int32_t S = (eng_time_ms / 2) % 4000;
  const int32_t style = d.style >= 0 && d.style <= 4 ? d.style : 0;
  const uint8_t axes[3] = {4, 2, 1};
  // The bin a vertex reads, and its amplitude there.
  auto amplitude = [&](const vertex& v) {
    // One height: every vertex reads bin 0.
    int32_t h = H > 0.0f ? static_cast<int32_t>((v.y - ymin) * static_cast<float>(bins) / H) : 0;
    const int32_t mirrored = h > bins / 2 ? bins - h : h;
    int32_t b = h;
    switch (style) {
      case 1: b = mirrored; break;
      case 2: b = (h + S) % bins; break;
      case 3: b = (mirrored + S) % bins; break;
      case 4: b = v.index % bins; break;
      default: break;
    }
    // The bins stay inside the spectrum.
    b = b < 0 ? 0 : b > sound_spectrum_size - 1 ? sound_spectrum_size - 1 : b;
    return spectrum[b] > T ? spectrum[b] - smin : 0.0f;
  };
  if (zq3d_distort_plain) {
    auto distort = [&](int32_t first, int32_t end) {
      for (int32_t k = first; k < end; ++k) {
        const vertex& v = src->vertices[k];
        const float a = amplitude(v);
        float c[3] = {v.x, v.y, v.z};
        for (int i = 0; i < 3; ++i) {
          if (!(d.component & axes[i])) continue;
          const int32_t s = (d.dir & axes[i]) ? 1 : -1;
          const float sQ = static_cast<float>(s) * Q;
          // A flat spectrum moves nothing: its terms are 0, not divided.
          switch (d.type) {
            case 0: c[i] = c[i] + (R > 0.0f ? c[i] * Q * a * static_cast<float>(s) / R : 0.0f); break;
            case 1: c[i] = c[i] + (R > 0.0f ? Q * a * sQ / R : 0.0f); break;
            case 2: c[i] = R > 0.0f ? c[i] * Q * a * static_cast<float>(s) / R : 0.0f; break;
            default: c[i] = R > 0.0f ? Q * a * sQ / R : 0.0f; break;
          }
        }
        vertex& o = dst->vertices[k];
        o.x = c[0];
        o.y = c[1];
        o.z = c[2];
      }
    };
    over_vertices(n, distort);
    return;
  }
  distort_axis ax[3];
  for (int i = 0; i < 3; ++i) {
    const float s = (d.dir & axes[i]) ? 1.0f : -1.0f;
    ax[i] = {(d.component & axes[i]) != 0, s, s * Q};
  }
  auto distort = [&](int32_t first, int32_t end) {
    switch (d.type) {
      case 0: distort_range<0>(src, dst, first, end, ax, Q, R, amplitude); break;
      case 1: distort_range<1>(src, dst, first, end, ax, Q, R, amplitude); break;
      case 2: distort_range<2>(src, dst, first, end, ax, Q, R, amplitude); break;
      default: distort_range<3>(src, dst, first, end, ax, Q, R, amplitude); break;
    }
  };
  over_vertices(n, distort);
}

mesh* zq3d_layer_geometry(const zq3d_params* p, int32_t layer, int32_t row) {
  const int32_t m = layer == 0 ? p->l1.model : p->l2.model;
  if (m < 0 || m >= zq3d_model_count || row < 0 || row > 3) return nullptr;
  const zq3d_distort& d = layer == 0 ? p->d1 : p->d2;
  mesh* work = first_mesh(zq3d_working[m][row]);
  if (zq3d_sequence_step(row, m, eng_time_ms)) {
    if (d.obj_morph) zq3d_object_morph(p, layer, work, work);
    if (d.fft_distort) zq3d_fft_distort(p, layer, m, row, true);
    return work;
  }
  if (!d.fft_distort && !d.obj_morph)
    return first_mesh(layer == 0 ? zq3d_base1[m][row] : zq3d_base2[m][row]);
  if (d.fft_distort) zq3d_fft_distort(p, layer, m, row, false);
  if (d.obj_morph)
    zq3d_object_morph(p, layer, d.fft_distort ? work : first_mesh(zq3d_base2[m][row]), work);
  return work;
}
