// The 3D viewer's layer geometry: twist and pulse, the sound-driven distortion on a grid with a
// known spectrum, and the order in which a layer's steps write its working copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/clock.h"
#include "sources/scenes/zq3d/zq3d.h"
#include "tests/scenes/zq3d_fixture.h"

namespace {
class Zq3dGeometry : public Zq3dTest {
 protected:
  float saved[sound_spectrum_size];
  void SetUp() override {
    Zq3dTest::SetUp();
    std::memcpy(saved, sound_spectrum, sizeof saved);
    std::memset(sound_spectrum, 0, sizeof saved);
    // Grids a..d: rows of four vertices at y = 0, scale / 2 and scale.
    write_models("a.3d,is,1000\nb.3d,if\nc.3d\nd.3d\n");
    reset();
  }
  void TearDown() override {
    std::memcpy(sound_spectrum, saved, sizeof saved);
    Zq3dTest::TearDown();
  }
  mesh& base(int m, int layer = 0) { return (layer == 0 ? zq3d_base1 : zq3d_base2)[m][0].meshes[0]; }
  mesh& work(int m) { return zq3d_working[m][0].meshes[0]; }
  // The angle a vertex was turned by about y (x' = cos x + sin z, z' = cos z - sin x).
  static double turned(const vertex& from, const vertex& to) {
    return std::atan2(from.x * to.z - from.z * to.x, from.x * to.x + from.z * to.z) * -1.0;
  }
};

// Vertex 0 is the bottom left corner (y 0), vertex 8 the top left one (y = scale).
constexpr int bottom = 1, top = 9;
}  // namespace

TEST_F(Zq3dGeometry, TwistTurnsByHeightAndSwings) {
  zq3d_params& p = params[0];
  p.d1.obj_morph_type = 0;
  p.d1.obj_morph_stamp = 0;
  mesh& src = base(2);
  mesh& dst = work(2);
  struct twist_case {
    int32_t level, speed, t;
    double bottom_angle, top_extra;
  };
  const double A = 100 * 6.283185306 / 1000;
  const twist_case cases[] = {
      {0, 2000, 300, 0.0, 0.0},          {100, 2000, 0, -A / 2, 0.0},
      {100, 2000, 500, -A / 2, A * 0.5}, {100, 8000, 2000, -A / 2, A * 2},
      {-100, 2000, 500, A / 2, -A * 0.5}, {100, 2000, 1500, -A / 2, -A * 0.5},
  };
  for (const twist_case& c : cases) {
    p.d1.obj_morph_level = c.level;
    p.d1.obj_morph_speed = c.speed;
    eng_time_ms = c.t;
    zq3d_object_morph(&p, 0, &src, &dst);
    const double b = turned(src.vertices[bottom], dst.vertices[bottom]);
    const double t = turned(src.vertices[top], dst.vertices[top]);
    EXPECT_NEAR(b, c.bottom_angle, 1e-5) << c.level << " " << c.speed << " " << c.t;
    EXPECT_NEAR(t - b, c.top_extra, 1e-4) << c.level << " " << c.speed << " " << c.t;
    EXPECT_EQ(dst.vertices[top].y, src.vertices[top].y);
  }
  p.d1.obj_morph_level = 0;
  zq3d_object_morph(&p, 0, &src, &dst);
  EXPECT_EQ(dst.vertices[5].x, src.vertices[5].x);
  EXPECT_EQ(dst.vertices[5].z, src.vertices[5].z);
}

TEST_F(Zq3dGeometry, TwistTurnsEveryVertexByItsOwnHeightBitForBit) {
  // Heights that repeat in runs and out of order, so vertices sharing a height follow others
  // of another; each turned vertex must be the rule's own value, bit for bit.
  std::vector<vertex> from(61), to(61);
  for (size_t k = 0; k < from.size(); ++k) {
    from[k].y = static_cast<float>((k / 4) % 5) * 12.5f - (k % 9 == 0 ? 30.0f : 0.0f);
    from[k].x = static_cast<float>(k) * 3.25f - 90.0f;
    from[k].z = 40.0f - static_cast<float>(k * k % 17) * 5.5f;
  }
  mesh src{}, dst{};
  src.vertex_count = dst.vertex_count = static_cast<int32_t>(from.size());
  src.vertices = from.data();
  dst.vertices = to.data();
  zq3d_params& p = params[0];
  p.d1.obj_morph_type = 0;
  p.d1.obj_morph_stamp = 0;
  struct twist_case {
    int32_t level, speed, t;
  };
  for (const twist_case& c : {twist_case{100, 2000, 500}, twist_case{-73, 3000, 2600}, twist_case{0, 2000, 700},
                              twist_case{128, 100, 37}}) {
    p.d1.obj_morph_level = c.level;
    p.d1.obj_morph_speed = c.speed;
    eng_time_ms = c.t;
    zq3d_object_morph(&p, 0, &src, &dst);
    float lo = from[0].y, hi = from[0].y;
    for (const vertex& v : from) lo = std::min(lo, v.y), hi = std::max(hi, v.y);
    const float A = static_cast<float>(c.level * 6.283185306 / 1000);
    const int32_t ph = c.t % c.speed, half = c.speed / 2;
    const int32_t p0 = ph > half ? ph - half : ph;
    const float sign = ph > half ? -1.0f : 1.0f;
    const int32_t ramp = p0 > c.speed / 4 ? half - p0 : p0;
    for (size_t k = 0; k < from.size(); ++k) {
      const vertex& v = from[k];
      const float angle = (v.y - lo) * (sign * A) / (hi - lo) * (static_cast<float>(ramp) / 1000.0f) - 0.5f * A;
      const double cs = std::cos(static_cast<double>(angle)), sn = std::sin(static_cast<double>(angle));
      const float x = static_cast<float>(cs * v.x + sn * v.z), z = static_cast<float>(cs * v.z - sn * v.x);
      EXPECT_EQ(std::memcmp(&to[k].x, &x, 4), 0) << c.level << " " << k;
      EXPECT_EQ(std::memcmp(&to[k].z, &z, 4), 0) << c.level << " " << k;
      EXPECT_EQ(to[k].y, v.y);
    }
  }
}

TEST_F(Zq3dGeometry, PulseScalesAboutTheOrigin) {
  zq3d_params& p = params[0];
  p.d2.obj_morph_type = 1;
  p.d2.obj_morph_speed = 2000;
  p.d2.obj_morph_stamp = 100;
  mesh& src = base(3, 1);
  mesh& dst = work(3);
  struct pulse_case {
    int32_t t;
    float factor;
  };
  for (const pulse_case& c : {pulse_case{100, 1.0f}, pulse_case{2100, 1.0f}, pulse_case{1100, 1.5f},
                              pulse_case{1101, 0.9995f}, pulse_case{600, 1.25f}}) {
    eng_time_ms = c.t;
    zq3d_object_morph(&p, 1, &src, &dst);
    for (int k : {5, top})
      EXPECT_NEAR(dst.vertices[k].y, src.vertices[k].y * c.factor, 1e-3) << c.t;
  }
  // Speed 1 has no half: the vertices stay.
  p.d2.obj_morph_speed = 1;
  zq3d_object_morph(&p, 1, &src, &dst);
  EXPECT_EQ(dst.vertices[top].y, src.vertices[top].y);
}

TEST_F(Zq3dGeometry, DistortionByThresholdTypeAndAxes) {
  zq3d_params& p = params[0];
  for (int i = 0; i < sound_spectrum_size; ++i) sound_spectrum[i] = 0.5f;
  sound_spectrum[0] = 0.0f;  // the minimum
  sound_spectrum[1] = 1.0f;  // the maximum
  p.fft_bins = 2;            // bottom row bin 0, middle bin 1, top bin 2
  p.fft_gain = 64;
  p.d1.level = 2;            // Q = 2
  p.d1.component = 2;        // y only
  p.d1.dir = 2;              // +y
  struct distort_case {
    int32_t floor, type;
    float middle_y;  // model y of the middle row is scale / 2 = 15 (entry 2: scale 30)
  };
  const distort_case cases[] = {
      {256, 0, 15.0f},            {256, 1, 15.0f},        {256, 2, 0.0f}, {256, 3, 0.0f},
      {0, 0, 15.0f + 15.0f * 2},  {0, 1, 15.0f + 4.0f},   {0, 2, 30.0f},  {0, 3, 4.0f},
  };
  for (const distort_case& c : cases) {
    p.fft_floor = c.floor;
    p.d1.type = c.type;
    zq3d_fft_distort(&p, 0, 2, 0, false);
    EXPECT_FLOAT_EQ(work(2).vertices[5].y, c.middle_y) << c.floor << " " << c.type;
    // x is not selected: copied.
    EXPECT_EQ(work(2).vertices[5].x, base(2).vertices[5].x);
  }
  // dir 0 pushes down; component 0 copies the source.
  p.d1.type = 1;
  p.d1.dir = 0;
  zq3d_fft_distort(&p, 0, 2, 0, false);
  EXPECT_FLOAT_EQ(work(2).vertices[5].y, 15.0f - 4.0f);
  p.d1.component = 0;
  zq3d_fft_distort(&p, 0, 2, 0, false);
  EXPECT_EQ(work(2).vertices[5].y, 15.0f);
  // A bin exactly at the threshold is silent: with floor 128 the threshold is 0.5.
  p.d1.component = 2;
  p.fft_floor = 128;
  sound_spectrum[1] = 0.5f;
  sound_spectrum[2] = 1.0f;
  zq3d_fft_distort(&p, 0, 2, 0, false);
  EXPECT_EQ(work(2).vertices[5].y, 15.0f);
}

TEST_F(Zq3dGeometry, DistortionMatchesThePlainLoopBitForBit) {
  // Random vertices and spectra through every type, style, axis mask and direction, from the
  // row copy and in place: the vertices the plain loop writes, bit for bit.
  zq3d_params& p = params[0];
  uint32_t seed = 23;
  auto next = [&seed](int32_t n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(n));
  };
  mesh& from = base(2);
  mesh& to = work(2);
  ASSERT_GT(from.vertex_count, 8);
  std::vector<vertex> start(static_cast<size_t>(to.vertex_count));
  for (int trial = 0; trial < 400; ++trial) {
    for (int32_t k = 0; k < from.vertex_count; ++k) {
      vertex& v = from.vertices[k];
      v.x = static_cast<float>(next(20001) - 10000) / 37.0f;
      v.y = trial % 7 == 0 ? 5.0f : static_cast<float>(next(20001) - 10000) / 53.0f;  // one height
      v.z = static_cast<float>(next(20001) - 10000) / 41.0f;
      v.index = next(1000);
      start[static_cast<size_t>(k)] = to.vertices[k] = v;
    }
    for (int i = 0; i < sound_spectrum_size; ++i)
      sound_spectrum[i] = trial % 11 == 0 ? 0.25f : static_cast<float>(next(1000)) / 999.0f;  // flat ones too
    p.fft_bins = next(300) - 5;
    p.fft_gain = next(200);
    p.fft_floor = next(257);
    p.d1.level = next(130) - 2;
    p.d1.type = next(5);  // 4: no type, nothing written
    p.d1.style = next(6);
    p.d1.component = next(8);
    p.d1.dir = next(8);
    eng_time_ms = next(100000);
    const bool in_place = next(2) == 1;
    std::vector<vertex> got[2];
    for (int plain = 0; plain < 2; ++plain) {
      for (int32_t k = 0; k < to.vertex_count; ++k) to.vertices[k] = start[static_cast<size_t>(k)];
      zq3d_distort_plain = plain == 1;
      zq3d_fft_distort(&p, 0, 2, 0, in_place);
      got[plain].assign(to.vertices, to.vertices + to.vertex_count);
    }
    zq3d_distort_plain = false;
    for (size_t k = 0; k < got[0].size(); ++k) {
      const float a[3] = {got[0][k].x, got[0][k].y, got[0][k].z};
      const float b[3] = {got[1][k].x, got[1][k].y, got[1][k].z};
      ASSERT_EQ(std::memcmp(a, b, sizeof a), 0) << "trial " << trial << " vertex " << k;
    }
  }
}

TEST_F(Zq3dGeometry, DistortionBinsByStyle) {
  zq3d_params& p = params[0];
  p.fft_floor = 0;
  p.fft_gain = 64;
  p.d1.level = 1;
  p.d1.type = 1;
  p.d1.component = 2;
  p.d1.dir = 2;
  p.fft_bins = 4;  // bottom bin 0, middle 2, top 4
  auto moved = [&](int k) { return work(2).vertices[k].y != base(2).vertices[k].y; };
  struct style_case {
    int32_t style, hot, t;
    bool bottom_moves, middle_moves, top_moves;
  };
  const style_case cases[] = {
      {0, 4, 0, false, false, true},   {1, 0, 0, true, false, true},  {1, 2, 0, false, true, false},
      {2, 3, 2, false, true, false},   {2, 3, 6, true, false, true},  {2, 0, 8000, true, false, true},
      {2, 0, 8002, false, false, false},
      {3, 1, 2, true, false, true},    {9, 4, 0, false, false, true},
  };
  for (const style_case& c : cases) {
    std::memset(sound_spectrum, 0, sizeof(float) * sound_spectrum_size);
    sound_spectrum[c.hot] = 1.0f;
    p.d1.style = c.style;
    eng_time_ms = c.t;
    zq3d_fft_distort(&p, 0, 2, 0, false);
    EXPECT_EQ(moved(bottom), c.bottom_moves) << c.style << " " << c.hot << " " << c.t;
    EXPECT_EQ(moved(5), c.middle_moves) << c.style << " " << c.hot << " " << c.t;
    EXPECT_EQ(moved(top), c.top_moves) << c.style << " " << c.hot << " " << c.t;
  }
  // 1024 bins read the top vertex's bin 1024 as the last one (ASan watches the read).
  p.fft_bins = 1024;
  p.d1.style = 0;
  std::memset(sound_spectrum, 0, sizeof(float) * sound_spectrum_size);
  sound_spectrum[1023] = 1.0f;
  zq3d_fft_distort(&p, 0, 2, 0, false);
  EXPECT_TRUE(moved(top));
}

TEST_F(Zq3dGeometry, StepsWriteTheWorkingCopyInOrder) {
  zq3d_params& p = params[0];
  for (int i = 0; i < sound_spectrum_size; ++i) sound_spectrum[i] = i == 3 ? 1.0f : 0.0f;
  p.fft_floor = 0;
  p.fft_bins = 4;
  p.d1.type = 1;
  p.d1.component = 4;  // x
  p.d1.dir = 4;
  p.d1.obj_morph_type = 1;  // pulse, 1.5 at the half
  p.d1.obj_morph_speed = 2000;
  p.d1.obj_morph_stamp = 0;
  eng_time_ms = 1000;
  // A plain model: distorted (x + 2 where the bin is hot), then pulsed (x 1.5).
  p.l1.model = 2;
  p.d1.level = 128;
  p.d1.fft_distort = 1;
  p.d1.obj_morph = 1;
  const int k = 5;  // middle row: bin 2 of 4 ... hot bin 3 is none of them
  mesh* m = zq3d_layer_geometry(&p, 0, 0);
  EXPECT_EQ(m, &work(2));
  EXPECT_FLOAT_EQ(m->vertices[k].x, base(2).vertices[k].x * 1.5f);
  sound_spectrum[2] = 1.0f;  // now the middle row's bin is hot: Q = 128, push Q x Q / R
  m = zq3d_layer_geometry(&p, 0, 0);
  EXPECT_FLOAT_EQ(m->vertices[k].x, (base(2).vertices[k].x + 128.0f * 128.0f) * 1.5f);
  // Off again: the base copy at once.
  p.d1.fft_distort = 0;
  p.d1.obj_morph = 0;
  EXPECT_EQ(zq3d_layer_geometry(&p, 0, 0), &base(2));
  // Type 2 changes nothing: the working copy as the last step left it.
  p.d1.obj_morph = 1;
  p.d1.obj_morph_type = 2;
  EXPECT_EQ(zq3d_layer_geometry(&p, 0, 0), &work(2));
  EXPECT_FLOAT_EQ(work(2).vertices[k].x, (base(2).vertices[k].x + 128.0f * 128.0f) * 1.5f);
  // A sequence model: morphed, then pulsed, then distorted.
  p.l1.model = 0;
  p.d1.obj_morph_type = 1;
  p.d1.fft_distort = 1;
  zq3d_sequence_step(0, 0, 1000);  // starts the sequence at 1000: entry a exactly
  m = zq3d_layer_geometry(&p, 0, 0);
  EXPECT_EQ(m, &work(0));
  EXPECT_FLOAT_EQ(m->vertices[k].x, base(0).vertices[k].x * 1.5f + 128.0f * 128.0f);
}

TEST_F(Zq3dGeometry, FramesMoveWithTheSpectrum) {
  for (const char* l : {"model,0", "pos_z,20000", "hor_e,100000", "rot_yadd,3000", "fft_distort,1",
                        "distort_type,1", "fft_floor,0", "obj_morph,1", "model2,0", "pos_z2,25000",
                        "hor_e2,100000", "model2_on,1", "fft2_distort,1", "merge_on,1", "merge_dots,1"})
    load(l);
  auto run = [&](bool moving) {
    std::vector<std::vector<uint32_t>> frames;
    zq3d_sequences[0].start_ms = -1;
    for (int i = 0; i < 30; ++i) {
      for (int b = 0; b < sound_spectrum_size; ++b)
        sound_spectrum[b] = moving ? 0.5f + 0.5f * std::sin(0.1f * b + 0.7f * i) : 0.0f;
      eng_time_ms = 40 * i;
      send(SRC_MSG_RENDER, 0);
      frames.emplace_back(frame.begin(), frame.begin() + 64 * 48);
    }
    return frames;
  };
  const auto moving = run(true), silent = run(false);
  int changed = 0, differs = 0;
  for (int i = 0; i < 30; ++i) {
    EXPECT_TRUE(std::any_of(moving[i].begin(), moving[i].end(), [](uint32_t x) { return (x & 0xFFFFFF) != 0; })) << i;
    if (i > 0 && moving[i] != moving[i - 1]) ++changed;
    if (moving[i] != silent[i]) ++differs;
  }
  EXPECT_GE(changed, 25);
  EXPECT_GE(differs, 25);
}
