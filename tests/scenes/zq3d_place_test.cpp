// zq-3d's placement of a layer (matrix, near and far, projected corners) and the two face
// effects that move corners, the fold of the outlines and the scatter of the textured faces,
// against values worked out from their rules apart from the code (tests/worked_values.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/clock.h"
#include "core/mem.h"
#include "gfx/coltab.h"
#include "gfx/image.h"
#include "gfx/model.h"
#include "gfx/render_slot.h"
#include "sources/scenes/zq3d/zq3d.h"

namespace {
class Zq3dPlace : public ::testing::Test {
 protected:
  int32_t keep_w = screen_width, keep_h = screen_height, keep_t = eng_time_ms;
  zq3d_transform keep_store[2] = {zq3d_master_store[1][0], zq3d_master_store[1][1]};
  void SetUp() override {
    if (!coltab) gfx_init();
    screen_width = 320;
    screen_height = 240;
  }
  void TearDown() override {
    zq3d_master_store[1][0] = keep_store[0];
    zq3d_master_store[1][1] = keep_store[1];
    screen_width = keep_w;
    screen_height = keep_h;
    eng_time_ms = keep_t;
  }
};

// Four vertices placed by the layer's position, size, angles, oscillations, spins, drift and
// the master terms and morph, seen from the identity camera on a 320 x 240 screen; corners
// outside the view volume keep their screen place (here 0, 0) and are marked outside.
TEST_F(Zq3dPlace, LayerPlacementTable) {
  struct place_case {
    const char* name;
    int32_t layer, t;
    void (*edit)(zq3d_params& p, zq3d_transform& store);
    float matrix[16];
    int32_t near_dist, far_dist;
    int32_t screen[4][2];  // -1, -1: outside
  } cases[] = {
      {"reset values", 0, 5000, [](zq3d_params& p, zq3d_transform& s) { (void)p; (void)s; }, {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}, 0, 1000, {{160, 120}, {-1, -1}, {-1, -1}, {-1, -1}}},
      {"position, size 4096, a quarter turn about x", 0, 5000, [](zq3d_params& p, zq3d_transform& s) { p.t1.scale = 4096; p.t1.hor_s = 100; p.t1.hor_e = 9000; p.t1.pos_x = 234; p.t1.pos_y = -160; p.t1.pos_z = 30000; p.t1.rot_x = 256; (void)s; }, {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, -4.37113883e-08f, 1.0f, 0.0f, 0.0f, -1.0f, -4.37113883e-08f, 0.0f, 46.7999992f, -32.0f, 6000.0f, 2.0f}, 100, 9000, {{191, 145}, {197, 141}, {191, 141}, {189, 148}}},
      {"oscillations", 0, 12345, [](zq3d_params& p, zq3d_transform& s) { p.t1.scale_time = 2000; p.t1.scale_amp = 1024; p.t1.hor_e = 5000; p.t1.pos_xs = 3000; p.t1.pos_xa = 40; p.t1.pos_ys = -900; p.t1.pos_ya = 7; p.t1.pos_z = 20000; p.t1.rot_ys = 700; p.t1.rot_ya = 300; p.t1.rot_zs = 5000; p.t1.rot_za = -900; (void)s; }, {0.9616763f, -0.169292569f, 0.215682104f, 0.0f, 0.165189013f, 0.985565841f, 0.037048135f, 0.0f, -0.218840882f, 0.0f, 0.975760579f, 0.0f, 38.1413689f, 9.87261963f, 2883.76562f, 1.44188285f}, 0, 5000, {{212, 106}, {225, 107}, {215, 98}, {204, 109}}},
      {"spins and the drift", 0, 12345, [](zq3d_params& p, zq3d_transform& s) { p.t1.hor_e = 3000; p.t1.pos_z = 15000; p.t1.rot_xadd = 7000; p.t1.rot_zadd = -4000; p.pos_x_add = 500; p.pos_z_add = -250; p.pos_x_add_stamp = 2000; p.pos_z_add_stamp = 10000; (void)s; }, {0.856717527f, -0.043928735f, 0.513911784f, 0.0f, 0.515785873f, 0.072965391f, -0.853604674f, 0.0f, 0.0f, 0.99636656f, 0.0851685479f, 0.0f, 20.6900005f, 0.0f, 1490.62f, 1.0f}, 0, 3000, {{216, 106}, {235, 120}, {224, 118}, {203, 92}}},
      {"master terms of layer 1", 0, 777, [](zq3d_params& p, zq3d_transform& s) { p.t1.hor_s = 100; p.t1.hor_e = 4000; p.t1.pos_z = 9000; p.t1.rot_y = 100; p.master_hor_s = 150; p.master_pos_x = 5; p.master_pos_y = -3; p.master_pos_z = 700; p.master_scale = 1024; p.master_rot_x = 2048; p.master_rot_z = -700; (void)s; }, {0.70255208f, 0.494793087f, -0.511468828f, 0.0f, 0.418169141f, 0.294507921f, 0.859301805f, 0.0f, 0.575808227f, -0.817584813f, -3.57377665e-08f, 0.0f, 7.5f, -4.5f, 2400.0f, 1.5f}, 150, 4000, {{177, 134}, {182, 120}, {176, 125}, {175, 146}}},
      {"master morph half way", 0, 11000, [](zq3d_params& p, zq3d_transform& s) { p.t1.scale = 3000; p.t1.hor_s = 60; p.t1.hor_e = 8000; p.t1.pos_x = 400; p.t1.pos_y = 100; p.t1.pos_z = 30000; p.t1.rot_x = 100; p.t1.rot_y = -200; p.t1.rot_z = 50; p.master_morph_stamp = 10000; p.master_morph_time = 4000; s.scale = 1000; s.hor_s = 20; s.hor_e = 2000; s.pos_x = -600; s.pos_y = 100; s.pos_z = 10000; s.rot_x = 500; s.rot_z = -50; }, {0.942111909f, -0.0712269843f, -0.327645957f, 0.0f, 0.145662487f, -0.793208003f, 0.591272891f, 0.0f, -0.302005947f, -0.604770899f, -0.736915529f, 0.0f, -25.6347656f, 7.32421875f, 1098.63281f, 0.732421875f}, 30, 3500, {{58, 103}, {92, 94}, {67, 107}, {36, 105}}},
      {"master morph ended", 0, 14000, [](zq3d_params& p, zq3d_transform& s) { p.t1.scale = 3000; p.t1.hor_e = 8000; p.t1.pos_x = 400; p.t1.pos_z = 30000; p.master_morph_stamp = 10000; p.master_morph_time = 4000; s.scale = 1000; s.hor_e = 2000; s.pos_x = -600; s.pos_z = 10000; }, {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 58.59375f, 0.0f, 4394.53125f, 1.46484375f}, 0, 8000, {{214, 120}, {222, 120}, {214, 115}, {210, 122}}},
      {"layer 2: its own master switch, no drift", 1, 6000, [](zq3d_params& p, zq3d_transform& s) { p.t2.hor_s = 10; p.t2.hor_e = 6000; p.t2.pos_x = -300; p.t2.pos_z = 25000; p.t2.rot_yadd = 9000; p.t2.rot_z = 300; p.master_obj2_on = 0; p.master_hor_s = 500; p.master_pos_x = 50; p.master_scale = 2048; p.pos_x_add = 100; (void)s; }, {0.133356333f, 0.963776052f, -0.230980009f, 0.0f, 0.481887937f, -0.266712725f, -0.83465457f, 0.0f, -0.866025448f, 0.0f, -0.499999911f, 0.0f, -30.0f, 0.0f, 2500.0f, 1.0f}, 10, 6000, {{103, 120}, {112, 107}, {114, 122}, {93, 125}}},
      {"layer 2 with the master", 1, 6000, [](zq3d_params& p, zq3d_transform& s) { p.t2.hor_s = 10; p.t2.hor_e = 6000; p.t2.pos_x = -300; p.t2.pos_z = 25000; p.master_obj1_on = 0; p.master_hor_s = 500; p.master_pos_x = 50; p.master_scale = -1024; p.master_rot_y = 1000; (void)s; }, {0.720002472f, 0.0f, -0.693971455f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.693971455f, 0.0f, 0.720002472f, 0.0f, 10.0f, 0.0f, 1250.0f, 0.5f}, 500, 6000, {{204, 120}, {211, 120}, {192, 103}, {205, 129}}}
  };
  const float corners[4][3] = {{0, 0, 5}, {8, 0, 0}, {0, 5, 0}, {-4, -3, 10}};
  for (const place_case& c : cases) {
    zq3d_params p{};
    zq3d_reset_block(&p);
    zq3d_transform& store = zq3d_master_store[1][c.layer];
    store = zq3d_transform{};
    c.edit(p, store);
    eng_time_ms = c.t;
    mesh m{};
    ASSERT_EQ(mdl_mesh_alloc(&m, 4, 0), 1);
    for (int k = 0; k < 4; ++k) {
      m.vertices[k].x = corners[k][0];
      m.vertices[k].y = corners[k][1];
      m.vertices[k].z = corners[k][2];
    }
    zq3d_place(c.layer, 1, &m, &p);
    for (int i = 0; i < 16; ++i)
      EXPECT_NEAR(m.matrix.m[i], c.matrix[i], 2e-6f * std::max(1.0f, std::fabs(c.matrix[i]))) << c.name << " m" << i;
    EXPECT_EQ(r3d_slots[1].near_dist, c.near_dist) << c.name;
    EXPECT_EQ(r3d_slots[1].far_dist, c.far_dist) << c.name;
    for (int k = 0; k < 4; ++k) {
      const bool out = c.screen[k][0] == -1;
      EXPECT_EQ(m.vertices[k].outside, out ? 1 : 0) << c.name << " corner " << k;
      EXPECT_EQ(m.vertices[k].sx, out ? 0 : c.screen[k][0]) << c.name << " corner " << k;
      EXPECT_EQ(m.vertices[k].sy, out ? 0 : c.screen[k][1]) << c.name << " corner " << k;
    }
    mdl_mesh_free(&m);
  }
}

// A face of three corners.
struct tri {
  vertex v[3]{};
  face f{};
  tri(const int32_t xy[6], int32_t index = 0) {
    for (int k = 0; k < 3; ++k) v[k].sx = xy[2 * k], v[k].sy = xy[2 * k + 1];
    f.a = &v[0], f.b = &v[1], f.c = &v[2];
    f.index = index;
  }
};

// Effect 3 folds the outlines' corners about (1000, 500) in the mesh's own vertices: corner a
// by x > x / 50 + 1000 or within 150 (x) and y > y / 100 + 500 or within 100 (y), corner b by
// x > 968 or within 50 and y > 468 or within 100 (its y from its new x), corner c by x > 936 and
// y > 436 or within 100. A corner two faces share is folded by each.
TEST_F(Zq3dPlace, FoldMovesTheOutlineCorners) {
  struct fold_case {
    int32_t level;
    int32_t before[6], after[6];
  } cases[] = {
      {1, {1100, 500, 10, 20, 30, 700}, {900, 500, 10, 20, 30, 300}},
      {4, {2000, 900, 980, 480, 1000, 520}, {750, 400, 900, 295, 1000, 495}},
      {2, {600, 200, 1010, 505, 950, 440}, {600, 200, 737, 126, 1025, 530}},
      {3, {-100, -60, 969, 100, 937, 437}, {-100, -60, 997, 100, 1021, 521}},
      {5, {1049, 520, 1000, 560, 1030, 480}, {990, 496, 888, 262, 994, 504}}
  };
  static const uint8_t white[3] = {255, 255, 255};
  std::vector<uint32_t> frame(size_t(320) * 241, 0);
  for (const fold_case& c : cases) {
    tri t(c.before);
    zq3d_draw[1] = zq3d_draw_state{};
    zq3d_draw[1].opacity = 255;
    zq3d_draw[1].line_step = 1;
    zq3d_draw[1].colour = white;
    zq3d_draw[1].effect = 3;
    zq3d_draw[1].effect_level = c.level;
    zq3d_face_lines(frame.data(), 1, &t.f);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(t.v[k].sx, c.after[2 * k]) << "level " << c.level << " corner " << k;
      EXPECT_EQ(t.v[k].sy, c.after[2 * k + 1]) << "level " << c.level << " corner " << k;
    }
  }
  // (1000, 520) as corner c of two faces: (1000, 495), then (1000, 501).
  const int32_t first[6] = {1000, 520, 400, 100, 500, 120};
  tri one(first);
  zq3d_draw[1].effect_level = 4;
  zq3d_face_lines(frame.data(), 1, &one.f);
  face other{};
  vertex a{}, b{};
  a.sx = 300, a.sy = 300, b.sx = 350, b.sy = 320;
  other.a = &a, other.b = &b, other.c = &one.v[0];
  EXPECT_EQ(one.v[0].sy, 495);
  zq3d_face_lines(frame.data(), 1, &other);
  EXPECT_EQ(one.v[0].sx, 1000);
  EXPECT_EQ(one.v[0].sy, 501);
  // Other effects, and the fold at level 0, leave the corners.
  for (int32_t effect : {0, 4, 3}) {
    tri t(first);
    zq3d_draw[1].effect = effect;
    zq3d_draw[1].effect_level = effect == 3 ? 0 : 7;
    zq3d_face_lines(frame.data(), 1, &t.f);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(k % 2 ? t.v[k / 2].sy : t.v[k / 2].sx, first[k]) << effect;
  }
}

// Effect 4 draws a moved copy of a textured face: every corner shifted by
// D = sin(5E / (i + 2)) x (E + i / 128) across and raised by E / 8 + (ax + iE) / 512, then the
// three turned about their centre by iE / 204800 (E = level / 10, i the face's index, ax
// corner a's x); the face itself is not moved.
TEST_F(Zq3dPlace, ScatterMovesACopyOfTheTexturedFace) {
  struct scatter_case {
    int32_t level, index;
    int32_t before[6], after[6];
  } cases[] = {
      {0, 3, {1024, 40, 1060, 70, 1000, 90}, {1024, 38, 1060, 68, 1000, 88}},
      {90, 5, {100, 50, 140, 60, 120, 90}, {101, 47, 141, 58, 120, 87}},
      {250, 300, {400, 300, 430, 320, 390, 350}, {410, 280, 440, 301, 399, 330}},
      {1000, 77, {-20, 10, 30, -5, 12, 44}, {-14, -17, 34, -31, 14, 16}},
      {300, 200, {150, 60, 190, 70, 160, 110}, {170, 43, 210, 54, 179, 93}}
  };
  for (const scatter_case& c : cases) {
    tri t(c.before, c.index);
    int32_t out[6] = {};
    zq3d_scatter_corners(&t.f, c.level, out);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(out[k], c.after[k]) << "level " << c.level << " value " << k;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(t.v[k].sx, c.before[2 * k]);
  }
  // The drawer draws that copy: the same pixels as the plain drawer gives a face standing at the
  // moved corners of the second case.
  image tex{};
  ASSERT_EQ(img_alloc32(&tex, 16, 16), 1);
  auto* texels = reinterpret_cast<uint32_t*>(tex.pixels);
  for (int i = 0; i < 256; ++i) texels[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x010203);
  auto textured = [&](const int32_t xy[6], int32_t effect) {
    tri t(xy, cases[1].index);
    const float uv[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    for (int k = 0; k < 3; ++k) t.v[k].u = uv[k][0], t.v[k].v = uv[k][1], t.v[k].tz = 100.0f;
    t.f.texture = &tex;
    zq3d_draw[1] = zq3d_draw_state{};
    zq3d_draw[1].effect = effect;
    zq3d_draw[1].effect_level = cases[1].level;
    std::vector<uint32_t> frame(size_t(320) * 241, 0);
    zq3d_face_texture(frame.data(), 1, &t.f);
    return frame;
  };
  const std::vector<uint32_t> moved = textured(cases[1].before, 4);
  EXPECT_EQ(moved, textured(cases[1].after, 0));
  EXPECT_NE(moved, textured(cases[1].before, 0));
  img_free(&tex);
}
}  // namespace
