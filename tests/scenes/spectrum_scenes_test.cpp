// The spectrum source's scenes 0 and 4 against values worked out from their rules apart from the
// code (tests/worked_values.py): the seven line patterns and the finishing pass on a 96 x 64
// frame, and the shape deformed by the spectrum, placed and outlined on a 96 x 72 frame.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/rng.h"
#include "data/gen/gen_models3d.h"
#include "gfx/render_slot.h"
#include "sources/scenes/spectrum/spectrum.h"
#include "tests/pictures/pic_fixture.h"
#include "tests/pixels_fnv.h"

namespace {
// Calls the spectrum source's drawing functions directly on a hand-filled spectrum and compares
// the finished frame with stored probes, lit counts and hashes. Both tests write bins into the
// shared buffer w, fill a fresh spectrum_params for every case and draw into the frame of the
// Pictures base. The line patterns need no message first. The shape test must write its model
// files and then send SRC_MSG_INIT, because the drawing works on copies of the meshes loaded
// there. Teardown releases the source before the base cleans up, so no loaded state reaches the
// next test.
class SpectrumScenes : public pictest::Pictures {
 protected:
  // Holds the whole history, spectrum_history rows of spectrum_bins floats, as the drawing
  // functions get only a pointer and no length. It starts at zero, so the bins a test leaves alone
  // are silent.
  std::vector<float> w = std::vector<float>(size_t(spectrum_history) * spectrum_bins, 0.0f);
  void TearDown() override {
    spectrum_release();
    pictest::Pictures::TearDown();
  }
};

// Lines of bins 2, 18 and 21 (lengths 10, 15 and 20 at gain 500) around (40, 30), angle 0.3:
// each pattern alone and all seven, on a cleared frame; the random choice of one pattern (the
// shift 7 drawing none) and of a set of patterns over what the frame held.
TEST_F(SpectrumScenes, LinePatternsAndTheFinishingPass) {
  // The lengths follow gain times the square root of the bin: for 0.0004 the root is 0.02, and 500
  // x 0.02 = 10; 0.0009 gives 15 and 0.0016 gives 20.
  screen(96, 64);
  w[2] = 0.0004f;
  w[18] = 0.0009f;
  w[21] = 0.0016f;
  struct probe {
    int32_t x, y;
    uint32_t px;
  };
  // With random 0, bits is the input and must come back unchanged; with random 1 it is the mask
  // that the seed must produce. Seed 77 yields mask 4, so that row repeats the hash and probes of
  // the fixed mask 4 row. Mask 128 is 1 shifted by 7, which selects none of the seven patterns,
  // hence 0 lit pixels. Mask 54 is 2 + 4 + 16 + 32, four patterns in one picture.
  struct pattern_case {
    uint8_t random;
    uint32_t seed;
    uint8_t clear, bits;
    uint64_t hash;
    int32_t lit;
    probe probes[6];
  } cases[] = {
      {0, 0, 1, 1, 0xB50C65FF1287E03Full, 472, {{34, 9, 0x00FEFEFEu}, {37, 23, 0x00FEFEFEu}, {48, 29, 0x00FFFFFFu}, {46, 30, 0x00FFFFFFu}, {42, 36, 0x00FEFEFEu}, {46, 50, 0x00FFFFFFu}}},
      {0, 0, 1, 2, 0x4AF18DC73EE98184ull, 266, {{40, 0, 0x00FEFEFEu}, {25, 24, 0x00FFFFFFu}, {37, 27, 0x00FFFFFFu}, {50, 32, 0x00FFFFFFu}, {40, 36, 0x00FEFEFEu}, {41, 62, 0x00FFFFFFu}}},
      {0, 0, 1, 4, 0xD88252280A3CD791ull, 407, {{10, 0, 0x00FEFEFEu}, {58, 17, 0x00FFFFFFu}, {32, 26, 0x00FEFEFEu}, {41, 34, 0x00FFFFFFu}, {52, 42, 0x00FEFEFEu}, {74, 62, 0x00FFFFFFu}}},
      {0, 0, 1, 8, 0x5B72DBFEF980F36Cull, 538, {{70, 0, 0x00FEFEFEu}, {74, 12, 0x00FFFFFFu}, {39, 24, 0x00AAAAAAu}, {47, 36, 0x00AAAAAAu}, {10, 48, 0x00FFFFFFu}, {9, 62, 0x00FFFFFFu}}},
      {0, 0, 1, 16, 0x0E1D1C86A0DF2C13ull, 842, {{69, 0, 0x00F6F6F6u}, {71, 15, 0x00FFFFFFu}, {58, 25, 0x00FFFFFFu}, {33, 36, 0x00FDFDFDu}, {61, 43, 0x00FFFFFFu}, {9, 62, 0x00FFFFFFu}}},
      {0, 0, 1, 32, 0xDF73B021244E90C7ull, 414, {{30, 0, 0x00FEFEFEu}, {52, 23, 0x00FFFFFFu}, {51, 28, 0x00FFFFFFu}, {39, 31, 0x00FFFFFFu}, {35, 36, 0x00FFFFFFu}, {51, 62, 0x00FFFFFFu}}},
      {0, 0, 1, 64, 0x13628347FB6763FFull, 513, {{38, 9, 0x00FEFEFEu}, {39, 19, 0x00FFFFFFu}, {53, 25, 0x00FEFEFEu}, {45, 32, 0x00BBBBBBu}, {11, 39, 0x00FFFFFFu}, {42, 50, 0x00FFFFFFu}}},
      {0, 0, 1, 127, 0xC0A02F02516B7DA3ull, 1943, {{10, 0, 0x00FEFEFEu}, {40, 15, 0x00FFFFFFu}, {38, 26, 0x00FFFFFFu}, {44, 34, 0x00FFFFFFu}, {61, 44, 0x00FFFFFFu}, {74, 62, 0x00FFFFFFu}}},
      {1, 77, 1, 4, 0xD88252280A3CD791ull, 407, {{10, 0, 0x00FEFEFEu}, {58, 17, 0x00FFFFFFu}, {32, 26, 0x00FEFEFEu}, {41, 34, 0x00FFFFFFu}, {52, 42, 0x00FEFEFEu}, {74, 62, 0x00FFFFFFu}}},
      {1, 4321, 1, 32, 0xDF73B021244E90C7ull, 414, {{30, 0, 0x00FEFEFEu}, {52, 23, 0x00FFFFFFu}, {51, 28, 0x00FFFFFFu}, {39, 31, 0x00FFFFFFu}, {35, 36, 0x00FFFFFFu}, {51, 62, 0x00FFFFFFu}}},
      {1, 10, 1, 128, 0x26C8BA1E58B62383ull, 0, {}},
      {1, 5, 0, 54, 0x9A4FD4A706429CE9ull, 1454, {{10, 0, 0x00FEFEFEu}, {54, 15, 0x00FFFFFFu}, {50, 25, 0x00FFFFFFu}, {30, 35, 0x00FFFFFFu}, {64, 44, 0x00FFFFFFu}, {74, 62, 0x00FFFFFFu}}}
  };
  for (const pattern_case& c : cases) {
    // Every pixel starts lit, so a missed clear would show at once as a count of 6144 lit pixels.
    std::fill(frame.begin(), frame.end(), 0x00A0B0C0u);
    // Without clearing, the frame starts black except for two marks, at (90, 60) and (5, 5). The
    // hash then also covers what drawing over an old picture makes of them.
    if (!c.clear) {
      std::fill(frame.begin(), frame.end(), 0u);
      frame[60 * 96 + 90] = 0x00010203u;
      frame[5 * 96 + 5] = 0x00400000u;
    }
    spectrum_params p{};
    p.center_x = 40;
    p.center_y = 30;
    p.line_gain = 500;
    p.line_angle = 0.3f;
    p.clear_frame = c.clear;
    p.shape_random = c.random;
    // Random cases start from mask 0, so the mask checked after the call must have been written by
    // the draw itself.
    p.shape_bits = c.random ? 0 : c.bits;
    // Seeding inside the loop makes each case independent of how many random numbers the cases
    // before it used.
    eng_srand(c.seed);
    spectrum_draw_shape(&p, w.data(), frame.data());
    EXPECT_EQ(p.shape_bits, c.bits) << "seed " << c.seed;
    int32_t lit = 0;
    for (int32_t i = 0; i < 96 * 64; ++i) lit += frame[size_t(i)] != 0;
    EXPECT_EQ(lit, c.lit) << "bits " << int(c.bits);
    EXPECT_EQ(testsup::pixels_fnv(frame.data(), 96 * 64), c.hash) << "bits " << int(c.bits);
    // The hash alone tells only that something differs; the probes name a pixel and its value. The
    // case with nothing lit has no probes of its own, only zero-filled ones, so it is left out.
    for (const probe& q : c.probes) {
      if (c.lit) {
        EXPECT_EQ(frame[size_t(q.y) * 96 + q.x], q.px) << "bits " << int(c.bits) << " at " << q.x << "," << q.y;
      }
    }
  }
}

// A one-face shape of five vertices (two of them in no face, at heights -200 and 25) stands in
// for the three shapes. Per case: the working copy's x and z of the five vertices, the planes
// of the row's slot, the projected corners and the outline in the row's opacity.
TEST_F(SpectrumScenes, ShapeDeformedPlacedAndOutlined) {
  // Coordinates come in threes, one vertex after another, and abc holds the vertex indices of the
  // single face.
  gen_3ds_mesh shape;
  shape.xyz = {-0.8f, 0.0f, 0.3f, 0.9f, 0.5f, -0.2f, 0.1f, -0.6f, 0.7f, 0.5f, -200.0f, 0.5f, 0.3f, 25.0f, -0.4f};
  shape.abc = {0, 1, 2};
  const std::vector<uint8_t> bytes = gen_3d({shape});
  // All three names get the same bytes, so a case that picks the geosphere or pyramid differs by
  // its flags and spectrum, not by its model. The files must exist before SRC_MSG_INIT, which
  // loads them.
  for (const char* name : {"dat/spectrum/sphere.3d", "dat/spectrum/geosph.3d", "dat/spectrum/pyramid.3d"})
    testsup::write_file(name, std::string(bytes.begin(), bytes.end()));
  screen(96, 72);
  source_ctx init{};
  spectrum_proc(SRC_MSG_INIT, &init);
  // Stops the test if the model did not load, since the loop below reads meshes[0]
  // unconditionally.
  ASSERT_EQ(spectrum_shared.rest[0].mesh_count, 1);
  enum spectrum_kind { kRamp, kSilent, kOneLoud };
  // In the first case vertex 0 goes from x -0.8, z 0.3 to -0.472, 0.177: both are scaled by 0.59.
  // The silent case expects the same numbers because it runs on row 0 again and silence leaves the
  // previous deformation in place, so these two cases must stay in this order. In the last case
  // all x and z become 0: the outline shrinks to column 48, rows 19 to 55, which is 37 lit pixels.
  struct shape_case {
    spectrum_kind spectrum;
    uint8_t height_abs, height_flip, shape_twist, tilt_z, tilt_x, depth_from_y, use_geosphere, use_pyramid;
    float amplitude;
    int32_t cx, cy, alpha, row;
    float xz[10];
    int32_t near_dist, far_dist;
    int32_t corners[6];
    uint64_t hash;
    int32_t lit;
  } cases[] = {
      {kRamp, 0, 0, 0, 0, 0, 0, 0, 0, 1.0f, 320, 240, 200, 0, {-0.471999973f, 0.177000001f, 0.469800055f, -0.104400016f, 0.0490000024f, 0.342999995f, 0.232000008f, 0.232000008f, 0.187200025f, -0.249600038f}, 50, 500, {32, 36, 63, 19, 49, 55}, 0xF3192A9DDABFB710ull, 166},
      {kSilent, 0, 0, 0, 0, 0, 0, 0, 0, 1.0f, 320, 240, 200, 0, {-0.471999973f, 0.177000001f, 0.469800055f, -0.104400016f, 0.0490000024f, 0.342999995f, 0.232000008f, 0.232000008f, 0.187200025f, -0.249600038f}, 50, 500, {32, 36, 63, 19, 49, 55}, 0xF3192A9DDABFB710ull, 166},
      {kRamp, 1, 1, 0, 0, 0, 0, 1, 0, 0.7f, 320, 240, 255, 1, {-0.33039996f, 0.123899989f, 0.287279993f, -0.0638400018f, 0.0319200009f, 0.223440006f, 0.162400007f, 0.162400007f, 0.116760008f, -0.155680001f}, 50, 500, {37, 36, 57, 19, 49, 55}, 0x093BBF40EA35E657ull, 142},
      {kRamp, 0, 0, 1, 1, 1, 1, 0, 1, 2.5f, 400, 100, 128, 2, {-0.375144392f, -0.767637134f, 0.429386497f, 0.815859795f, -0.624669492f, 0.331342757f, -0.258731842f, 0.65807128f, 0.403215468f, 0.295664132f}, 110, 250, {27, 53, 69, 21, 35, 13}, 0x642575313CBC63F8ull, 218},
      {kRamp, 1, 0, 0, 0, 0, 0, 0, 0, 1.5f, 200, 300, 90, 3, {-0.467999995f, 0.175500005f, 0.707399964f, -0.157200009f, 0.0786000043f, 0.550199986f, 0.345000058f, 0.345000058f, 0.190800026f, -0.254400015f}, 50, 500, {32, 36, 71, 19, 50, 55}, 0x00C36EBD7661E029ull, 181},
      {kRamp, 0, 1, 1, 0, 0, 0, 0, 0, -1.2f, 320, 240, 255, 1, {-0.412636489f, 0.748151839f, 0.664526522f, -0.639065266f, 0.470227689f, 0.528096437f, 0.687539876f, 0.165193677f, -0.0118483752f, -0.499859571f}, 50, 500, {34, 36, 69, 19, 63, 55}, 0x0C2A1BD4C4426A5Aull, 190},
      {kOneLoud, 0, 0, 0, 0, 0, 0, 0, 0, 1.0f, 320, 240, 255, 2, {-0.0f, 0.0f, 0.0f, -0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -0.0f}, 50, 500, {48, 36, 48, 19, 48, 55}, 0x61935DF0F9CC797Dull, 37}
  };
  for (const shape_case& c : cases) {
    // The ramp is a repeating pattern from 0 to 100/202, about 0.495; bin 1 gets 37/202 and bin 3
    // gets 10/202, as 111 wraps at 101. The loud case lifts only bin 900 of the first row above an
    // even 0.25.
    for (size_t k = 0; k < w.size(); ++k)
      w[k] = c.spectrum == kRamp ? static_cast<float>(((k * 37) % 101) / 202.0)
                                 : c.spectrum == kOneLoud ? (k == 900 ? 0.75f : 0.25f) : 0.0f;
    spectrum_params p{};
    p.scene_no = 4;
    p.clear_frame = 1;
    p.height_abs = c.height_abs, p.height_flip = c.height_flip, p.shape_twist = c.shape_twist;
    p.tilt_z = c.tilt_z, p.tilt_x = c.tilt_x, p.depth_from_y = c.depth_from_y;
    p.use_geosphere = c.use_geosphere, p.use_pyramid = c.use_pyramid;
    p.shape_amplitude = c.amplitude;
    p.center_x = c.cx, p.center_y = c.cy;
    p.outline_alpha = c.alpha;
    std::fill(frame.begin(), frame.end(), 0x00112233u);
    spectrum_scene_shape(&p, w.data(), c.row, frame.data());
    const int shape = c.use_pyramid ? 2 : c.use_geosphere ? 1 : 0;
    // Each row has its own working copy of each shape, and the index must follow the flags given
    // above, or the test would read a mesh this call did not touch.
    const mesh& d = spectrum_shared.work[c.row][shape].meshes[0];
    for (int k = 0; k < 5; ++k) {
      // The comparison allows a few units in the last place and treats -0 and 0 as equal, which
      // the collapsed last case relies on.
      EXPECT_FLOAT_EQ(d.vertices[k].x, c.xz[2 * k]) << "case " << &c - cases << " vertex " << k;
      EXPECT_FLOAT_EQ(d.vertices[k].z, c.xz[2 * k + 1]) << "case " << &c - cases << " vertex " << k;
    }
    // The planes are 50 and 500 unless depth_from_y is set; the case with center_y 100 then
    // expects 110 and 250.
    EXPECT_EQ(r3d_slots[c.row].near_dist, c.near_dist);
    EXPECT_EQ(r3d_slots[c.row].far_dist, c.far_dist);
    // Only the face's three corners are compared on screen; vertices 3 and 4 belong to no face and
    // are checked in x and z alone.
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(d.vertices[k].sx, c.corners[2 * k]) << "case " << &c - cases << " corner " << k;
      EXPECT_EQ(d.vertices[k].sy, c.corners[2 * k + 1]) << "case " << &c - cases << " corner " << k;
    }
    int32_t lit = 0;
    for (int32_t i = 0; i < 96 * 72; ++i) lit += frame[size_t(i)] != 0;
    EXPECT_EQ(lit, c.lit) << "case " << &c - cases;
    EXPECT_EQ(testsup::pixels_fnv(frame.data(), 96 * 72), c.hash) << "case " << &c - cases;
  }
}
}  // namespace
