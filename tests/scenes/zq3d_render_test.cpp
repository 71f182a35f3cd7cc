// The 3D viewer's frame at 64 x 48: levels and the kept background, the face drawers' shading,
// show effects, live-row textures and the dots' corner index.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "gfx/model.h"
#include "gfx/rings.h"
#include "gfx/render_mesh.h"
#include "mixer/mixer_state.h"
#include "sources/scenes/scene_colours.h"
#include "sources/scenes/zq3d/zq3d.h"
#include "tests/scenes/zq3d_fixture.h"

namespace {
// Drives the viewer through its message procedure and checks the pixels it leaves in the fixture's
// frame, and also calls the face and primitive drawers directly on hand-made input. The fixture
// puts one cube in row 0, so a test only loads the parameter lines it varies, sets the clock
// through render and reads the frame, the stage frames or the input requests. Tests that call the
// drawers fill the global draw state and primitive lists themselves, and compare a fast form with
// a plain one.
class Zq3dRender : public Zq3dTest {
 protected:
  void SetUp() override {
    Zq3dTest::SetUp();
    write_models("cube.3d\n");
    reset();
    // The cube 20000 units ahead (the size doubles the distance), inside the far distance:
    // about 20 pixels wide.
    for (const char* l : {"pos_z,100000", "scale,4096", "hor_e,100000", "model_on,0"}) load(l);
  }
  // The clock is set before the message goes out, because effects and sequences read the time from
  // this global.
  void render(int32_t t, uint8_t row = 0) {
    eng_time_ms = t;
    send(SRC_MSG_RENDER, row);
  }
  // The buffer holds 49 rows, so the count stops at the 48 visible ones. The fourth byte is masked
  // off since a frame may carry either 00 or FF there.
  int lit() const {
    return static_cast<int>(std::count_if(frame.begin(), frame.begin() + 64 * 48,
                                          [](uint32_t p) { return (p & 0xFFFFFF) != 0; }));
  }
};
}  // namespace

// At 128 each channel is halved: 80, 40, 20 hex become 40, 20, 10 and the fourth byte goes to 0.
// At 255 the pixel must stay bit for bit as it was; a plain multiply would turn 80 into 7F. The
// last visible pixel is checked too, so that the end of the loop is covered.
TEST_F(Zq3dRender, LevelsTintTheFrameAndClearTheFourthByte) {
  load("master_on,0");
  load("clear_bg,0");
  struct level_case {
    const char* line;
    uint32_t pixel;
  };
  for (const level_case& c : {level_case{"levels,128", 0x00402010u}, level_case{"levels,255", 0xFF804020u}}) {
    std::fill(frame.begin(), frame.end(), 0xFF804020u);
    load(c.line);
    render(0);
    EXPECT_EQ(frame[100], c.pixel) << c.line;
    EXPECT_EQ(frame[64 * 48 - 1], c.pixel) << c.line;
  }
}

TEST_F(Zq3dRender, KeptBackgroundDarkensEachFrame) {
  load("master_on,0");
  load("keep_bg,1");
  load("clear_bg,0");
  load("levels,200");
  // The grey goes into the stage frame and not into the output, so the first result of 78 proves
  // that the kept picture is read from there. The second frame starts from the 78 written back,
  // not from 100.
  std::fill(stage[0].begin(), stage[0].end(), 0x00646464u);
  render(0);
  EXPECT_EQ(frame[5], 0x004E4E4Eu);  // 100 x 200 / 256
  render(20);
  EXPECT_EQ(frame[5], 0x003C3C3Cu);  // 78 x 200 / 256
  EXPECT_EQ(stage[0][5], 0x003C3C3Cu);
}

TEST_F(Zq3dRender, FilledCubeAtLevelZeroHasTheFlatColour) {
  for (const char* l : {"model_flat,1", "model_flat_level,0", "col4_r,200", "col4_g,100", "col4_b,50"})
    load(l);
  render(0);
  // Without a minimum of lit pixels the loop below would pass on an empty frame.
  ASSERT_GT(lit(), 100);
  // Each channel comes out as colour x 255 >> 8: 200, 100, 50 give 199, 99, 49, or C7 63 31. At
  // flat level 0 the face's normal has no say, so one colour must hold for all sides of the cube.
  for (int i = 0; i < 64 * 48; ++i)
    if (frame[i] & 0xFFFFFF) { ASSERT_EQ(frame[i] & 0xFFFFFF, 0xC76331u) << i; }
}

TEST(Zq3dFaces, ShadingByFlatLevelAndNormal) {
  const int32_t old_w = screen_width, old_h = screen_height;
  screen_width = 64;
  screen_height = 48;
  struct shade_case {
    int32_t level;
    float nx;
    uint32_t pixel;
  };
  // Level 0 ignores the normal, so 0.3 still gives FE. At level 255 a normal of 1 gives black and
  // a normal of 0 nearly full white; level 128 with a normal of 1 lands halfway, at 7E.
  const shade_case cases[] = {{0, 0.3f, 0x00FEFEFEu}, {255, 1.0f, 0x00000000u}, {255, 0.0f, 0x00FDFDFDu},
                              {128, 1.0f, 0x007E7E7Eu}};
  // Static, because zq3d_draw[1] still points at these bytes after the test has returned.
  static const uint8_t white[3] = {255, 255, 255};
  for (const shade_case& c : cases) {
    // The ground colour differs from each expected pixel, black included, so a triangle that was
    // not drawn cannot pass.
    std::vector<uint32_t> f(64 * 49, 0x00123456u);
    vertex v[4]{};
    v[0].sx = 10, v[0].sy = 10;
    v[1].sx = 50, v[1].sy = 10;
    v[2].sx = 10, v[2].sy = 40;
    v[3].tx = c.nx;
    face fc{};
    fc.a = &v[0];
    fc.b = &v[1];
    fc.c = &v[2];
    fc.normal = &v[3];
    zq3d_draw[1].flat_level = c.level;
    zq3d_draw[1].colour = white;
    zq3d_face_flat(f.data(), 1, &fc);
    // Pixel (15, 20) is inside the triangle: at row 20 it spans x from 10 to about 36.
    EXPECT_EQ(f[20 * 64 + 15], c.pixel) << c.level << " " << c.nx;
  }
  screen_width = old_w;
  screen_height = old_h;
}

TEST_F(Zq3dRender, ShowEffectsRevealOrHideTheFaces) {
  load("model_flat,1");
  load("model_flat_level,0");
  load("show_effect_obj1_time,4000");
  // The effect counts from the clock at the moment its line is loaded, so the clock is set first:
  // 1000 + 4000 ends it at 5000.
  eng_time_ms = 1000;
  load("show_effect_obj1,1");
  int before = 0;
  // Effect 1 may only add lit pixels from frame to frame, and the parameter stays 1 up to the last
  // sample at 4500.
  for (int32_t t = 1000; t < 5000; t += 500) {
    render(t);
    EXPECT_GE(lit(), before) << t;
    before = lit();
    EXPECT_EQ(params[0].show_effect_obj1, 1);
  }
  render(5000);
  EXPECT_EQ(params[0].show_effect_obj1, 0);
  const int all = lit();
  EXPECT_GE(all, before);
  load("show_effect_obj1_time,1000");
  eng_time_ms = 6000;
  load("show_effect_obj1,2");
  // Halfway through effect 2 nothing is shown; at 6000 + 1000 the parameter falls back to 0 and
  // the whole cube returns with the same pixel count as before.
  render(6500);
  EXPECT_EQ(lit(), 0);
  render(7000);
  EXPECT_EQ(params[0].show_effect_obj1, 0);
  EXPECT_EQ(lit(), all);
}

TEST_F(Zq3dRender, LiveRowTextureRaisesTheRequest) {
  reset(2);
  // The cube's lines were loaded into row 0 only, so row 2 takes over that whole block before its
  // own lines are added.
  params[2] = params[0];
  load("model_tmap,1", 2);
  load("model_txt,-1", 2);
  render(0, 2);
  // A texture number of -1 - k means live row k: -1 asks for row 0, -4 for row 3, and -3 is row 2
  // itself.
  EXPECT_EQ(mix_state.mix_input_requests[2][0], 1);
  EXPECT_EQ(mix_state.mix_input_requests[2][1], 0);
  // Past the rows, or past the list: no texture and nothing asked.
  load("model_txt,-9", 2);
  render(0, 2);
  // The row's own frame comes from its stage frame, without a request.
  load("model_txt,-3", 2);
  render(0, 2);
  EXPECT_EQ(mix_state.mix_input_requests[2][2], 0);
  load("model_txt,-4", 2);
  render(0, 2);
  EXPECT_EQ(mix_state.mix_input_requests[2][3], 1);
}

TEST_F(Zq3dRender, DottedCubeHasOneSpritePerCornerWithOrWithoutTheIndex) {
  load("rot_y,100");
  load("rot_x,60");
  render(0);  // places and projects the cube
  mesh* m = &zq3d_base1[0][0].meshes[0];
  const dot_set_t d = dot_set[0];
  const int32_t values[10] = {d.col, d.size, d.size_wrap, d.sin, d.amp, d.mul, d.zsub,
                              d.size_sin, d.size_amp, d.size_mul};
  // Copied as raw integers, so the order of the ten values above must follow the layout of dot.
  std::memcpy(zq3d_draw[0].dot, values, sizeof values);
  zq3d_draw[0].opacity = 16;
  std::vector<zq3d_prim> lists[2];
  for (int use = 0; use < 2; ++use) {
    zq3d_dots_use_index = use == 1;
    zq3d_dots_index_clear(0);
    for (int32_t i = 0; i < m->face_count; ++i) zq3d_face_dots(frame.data(), 0, &m->faces[i]);
    // The entries are copied out because the next pass writes to the same list.
    lists[use].assign(zq3d_prim_lists[0], zq3d_prim_lists[0] + zq3d_prim_counts[0]);
  }
  // The switch is global, so it is put back for the tests that follow.
  zq3d_dots_use_index = true;
  // Turned, the cube's eight corners lie apart on screen.
  std::set<std::pair<int32_t, int32_t>> corners;
  for (int32_t i = 0; i < m->face_count; ++i)
    for (const vertex* v : {m->faces[i].a, m->faces[i].b, m->faces[i].c}) corners.insert({v->sx, v->sy});
  EXPECT_EQ(corners.size(), 8u);
  ASSERT_EQ(lists[0].size(), corners.size());
  ASSERT_EQ(lists[1].size(), lists[0].size());
  for (size_t i = 0; i < lists[0].size(); ++i) {
    EXPECT_EQ(lists[1][i].x1, lists[0][i].x1);
    EXPECT_EQ(lists[1][i].y1, lists[0][i].y1);
    EXPECT_EQ(lists[1][i].colour, lists[0][i].colour);
    EXPECT_EQ(lists[1][i].size, lists[0][i].size);
  }
  zq3d_dots_index_clear(0);
}

TEST_F(Zq3dRender, DotsOnRandomListsMatchThePlainScan) {
  // Faces of random corners with colours and sizes that repeat often.
  uint32_t seed = 7;
  // A fixed seed makes the same faces on every run. The result is taken from the high bits, as the
  // low bits of such a generator repeat after short periods.
  auto next = [&seed](int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int32_t>((seed >> 16) % static_cast<uint32_t>(n));
  };
  std::vector<vertex> v(3000);
  std::vector<face> f(1000);
  // With 3000 corners on 20 x 20 positions, many must coincide.
  for (auto& x : v) {
    x.sx = next(20);
    x.sy = next(20);
    x.tz = static_cast<float>(next(3000));
  }
  // Each face has three vertices of its own, so a repeated corner can be recognised by its values
  // only, not by its address.
  for (size_t i = 0; i < f.size(); ++i) {
    f[i].a = &v[i * 3];
    f[i].b = &v[i * 3 + 1];
    f[i].c = &v[i * 3 + 2];
    f[i].index = next(50);
  }
  const int32_t values[10] = {3, 8, 0, 700, 10, 90, 2000, 900, 12, 33};
  std::memcpy(zq3d_draw[1].dot, values, sizeof values);
  std::vector<zq3d_prim> lists[2];
  for (int use = 0; use < 2; ++use) {
    zq3d_dots_use_index = use == 1;
    zq3d_dots_index_clear(1);
    for (face& x : f) zq3d_face_dots(frame.data(), 1, &x);
    lists[use].assign(zq3d_prim_lists[1], zq3d_prim_lists[1] + zq3d_prim_counts[1]);
  }
  zq3d_dots_use_index = true;
  ASSERT_GT(lists[0].size(), 100u);
  ASSERT_EQ(lists[0].size(), lists[1].size());
  // Comparing bytes covers the order of the entries and their whole records, beyond the four
  // fields checked for the cube.
  EXPECT_EQ(std::memcmp(lists[0].data(), lists[1].data(), lists[0].size() * sizeof(zq3d_prim)), 0);
  zq3d_dots_index_clear(1);
}

TEST_F(Zq3dRender, PrimitivesInBandsMatchTheListDrawnWhole) {
  // Lines, stepped lines, sprites and discs over the whole frame and past its edges, at the
  // show's size and at small odd ones, drawn whole, in bands of rows and by the plain form.
  const int32_t keep_w = screen_width, keep_h = screen_height;
  // Checked before the screen size is touched, since a failed ASSERT leaves the test at once.
  ASSERT_NE(zq3d_prim_lists[3], nullptr);
  zq3d_params& p = params[3];
  p.col[3][0] = 200, p.col[3][1] = 90, p.col[3][2] = 30;
  struct size_case {
    int32_t w, h;
    int32_t count;
  };
  const size_case sizes[] = {{1280, 720, 3000}, {63, 37, 300}, {5, 3, 40}};
  for (const size_case& c : sizes) {
    screen_width = c.w;
    screen_height = c.h;
    uint32_t seed = 11u + static_cast<uint32_t>(c.w);
    // Both ends are included: next(0, 9) < 6 holds for six of ten values.
    auto next = [&seed](int32_t lo, int32_t hi) {
      seed = seed * 1103515245u + 12345u;
      return lo + static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(hi - lo + 1));
    };
    std::vector<zq3d_prim> list(static_cast<size_t>(c.count));
    for (zq3d_prim& e : list) {
      // Kind 2 gets about 70 % of the entries (0.6 + 0.4 / 4) and the other three 10 % each. The
      // kind must be set before the size, whose range depends on it.
      e.kind = static_cast<uint8_t>(next(0, 9) < 6 ? 2 : next(0, 3));
      e.x1 = next(-30, c.w + 30);
      e.y1 = next(-30, c.h + 30);
      e.x2 = next(-30, c.w + 30);
      e.y2 = next(-30, c.h + 30);
      e.colour = static_cast<uint8_t>(next(0, 33));  // 32 and 33 have no sprite
      e.size = static_cast<uint8_t>(e.kind == 3 ? next(0, 20) : next(0, 41));
      e.opacity = static_cast<uint8_t>(next(0, 255));
      e.r = static_cast<uint8_t>(next(0, 255));
      e.g = static_cast<uint8_t>(next(0, 255));
      e.b = static_cast<uint8_t>(next(0, 255));
    }
    const size_t n = static_cast<size_t>(c.w) * c.h;
    std::vector<uint32_t> ground(n);
    for (size_t i = 0; i < n; ++i) ground[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFF7F7F7Fu;
    // Drawing the whole list empties it, so it is filled again before each form.
    auto fill = [&] {
      std::copy(list.begin(), list.end(), zq3d_prim_lists[3]);
      zq3d_prim_counts[3] = c.count;
    };
    std::vector<uint32_t> want = ground, whole = ground;
    fill();
    zq3d_draw_prims_ref(want.data(), 3, &p);
    EXPECT_EQ(zq3d_prim_counts[3], 0);
    fill();
    zq3d_draw_prims(whole.data(), 3, &p);
    EXPECT_EQ(zq3d_prim_counts[3], 0);
    EXPECT_TRUE(whole == want) << c.w << "x" << c.h;
    // Guards against both forms agreeing merely because neither drew anything.
    EXPECT_FALSE(want == ground) << c.w << "x" << c.h;
    for (int32_t bands : {2, 3, 7}) {
      std::vector<uint32_t> got = ground;
      fill();
      // Neighbouring bands share a limit, so no row is missed or drawn twice: 37 rows in 3 bands
      // split at 12 and 24. With 3 rows in 7 bands four bands are empty, which must be harmless.
      // The bands all read one filled list.
      for (int32_t k = 0; k < bands; ++k)
        zq3d_draw_prims_band(got.data(), 3, &p, c.h * k / bands, c.h * (k + 1) / bands);
      EXPECT_TRUE(got == want) << c.w << "x" << c.h << " in " << bands;
    }
    zq3d_dots_index_clear(3);
  }
  screen_width = keep_w;
  screen_height = keep_h;
}

// A disc fades within 64 pixels of each edge: f = 4 x the distance below 64 from the left or
// top, 4 x (side - x) above side - 64, else 255, the smaller of the two; its opacity becomes
// (opacity x f) >> 8. Cases either side of each of the four limits on a 200 x 160 frame, and a
// corner where both fade.
TEST_F(Zq3dRender, DiscsFadeWithin64PixelsOfEachEdge) {
  const int32_t keep_w = screen_width, keep_h = screen_height;
  screen_width = 200;
  screen_height = 160;
  ASSERT_NE(zq3d_prim_lists[3], nullptr);
  zq3d_params& p = params[3];
  p.col[3][0] = 200, p.col[3][1] = 90, p.col[3][2] = 30;
  // At x = 63, f = 4 x 63 = 252 and 200 x 252 >> 8 = 196; at 64, f = 255 gives 199. In the corner
  // both distances are 10, so f = 40 and the opacity is 31.
  struct Case {
    int32_t x, y;
    int32_t opacity;  // 200 x f >> 8
  } cases[] = {
      {63, 80, 196},  {64, 80, 199},  {136, 80, 199}, {137, 80, 196},  // left, right (200 - 64)
      {100, 63, 196}, {100, 64, 199}, {100, 96, 199}, {100, 97, 196},  // top, bottom (160 - 64)
      {10, 150, 31},                                                   // f = min(40, 40)
  };
  const size_t n = size_t(200) * 160;
  for (const Case& c : cases) {
    zq3d_prim e{};
    e.kind = 3;
    e.x1 = c.x;
    e.y1 = c.y;
    e.size = 6;
    e.opacity = 200;
    zq3d_prim_lists[3][0] = e;
    zq3d_prim_counts[3] = 1;
    std::vector<uint32_t> got(n + 200, 0x00404040u), want(n + 200, 0x00404040u);
    zq3d_draw_prims(got.data(), 3, &p);
    // The expected disc is drawn directly with the faded opacity. Its colour is the parameters'
    // fourth one, while the entry's own r, g and b stay 0.
    gfx_disc_aa(want.data(), c.x, c.y, 6, p.col[3], c.opacity);
    EXPECT_TRUE(got == want) << c.x << "," << c.y << " opacity " << c.opacity;
  }
  screen_width = keep_w;
  screen_height = keep_h;
}
