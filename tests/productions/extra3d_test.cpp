// The extra3d source: its parameter lines, ticks and answers, the scene store's surface paths
// on every model, the shared drawing rules, the face curve and the subdivision fill, the
// scenes' placement of their models, and the renders that draw nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/mem.h"
#include "gfx/coltab.h"
#include "core/pack.h"
#include "gfx/model.h"
#include "gfx/pe_kernels.h"
#include "gfx/render_slot.h"
#include "glout/glout.h"
#include "posteffects/chain/pe_chain.h"
#include "sources/productions/extra3d.h"
#include "sources/productions/extra3d_draw.h"
#include "tests/test_support.h"

namespace {
// The drawing tables (weights, colour table) the kernels read.
struct GfxTables : ::testing::Environment {
  // The tables are built only when missing, so a set that already exists in this process is kept.
  void SetUp() override {
    if (!coltab) gfx_init();
  }
};
// The call runs during static initialisation, before any test starts, and googletest takes over
// the pointer and deletes it. The variable is there only to make the call happen.
const auto* const gfx_tables = ::testing::AddGlobalTestEnvironment(new GfxTables);

// A small screen: sets the frame size and holds a frame with one spare row.
class SmallScreen {
 public:
  // The member initialisers run before the body, so old_w_ and old_h_ hold the sizes from before
  // the two globals are overwritten.
  SmallScreen(int32_t w, int32_t h) : old_w_(screen_width), old_h_(screen_height) {
    screen_width = w;
    screen_height = h;
    // The extra row gives 64 x 48 a buffer of 64 x 49 = 3136 pixels. Writes that run into the row
    // below the picture stay inside the vector.
    frame.assign(static_cast<size_t>(w) * (h + 1), 0);
  }
  // The size is global to the whole program, so tests that run later depend on it being put back
  // here.
  ~SmallScreen() {
    screen_width = old_w_;
    screen_height = old_h_;
  }
  // The row stride is the current screen_width, so a read is right only while this object's size
  // is in force. There is no bounds check: x and y must lie in the picture or the spare row.
  uint32_t at(int32_t x, int32_t y) const { return frame[static_cast<size_t>(y) * screen_width + x]; }
  int32_t lit() const {
    int32_t n = 0;
    // The spare row is not counted, and the mask drops the top byte, so a pixel with only those
    // bits set counts as black.
    for (int64_t i = 0; i < int64_t{screen_width} * screen_height; ++i) n += (frame[i] & 0xFFFFFF) != 0;
    return n;
  }
  std::vector<uint32_t> frame;

 private:
  int32_t old_w_, old_h_;
};

// A scene store of bare meshes with given face counts (no vertices needed by the lines and
// ticks), put back on destruction.
class FakeStore {
 public:
  // Every global is copied before the first one is replaced, so the destructor can put back the
  // exact store that was there.
  FakeStore(int32_t head, int32_t human, int32_t head2) {
    keep_head_ = extra3d_head;
    keep_head2_ = extra3d_head2;
    for (int i = 0; i < 4; ++i) keep_humans_[i] = extra3d_humans[i];
    for (int i = 0; i < 7; ++i) keep_hits_[i] = extra3d_hit_times[i];
    keep_max_ = extra3d_max_faces;
    // The vector gets its final size before any address is taken. Growing it afterwards could move
    // the meshes and leave the models pointing at freed memory.
    meshes_.resize(6);
    set(&extra3d_head, &meshes_[0], head);
    // The figures get different counts, human to human + 3 (40, 41, 42, 43 for 40), so a band
    // computed from the wrong figure's count shows up in the expected values.
    for (int i = 0; i < 4; ++i) set(&extra3d_humans[i], &meshes_[1 + i], human + i);
    set(&extra3d_head2, &meshes_[5], head2);
    extra3d_max_faces = std::max(head, std::max(human + 3, head2));
    // Each table has one entry for every face of the largest model, 700 for FakeStore(700, 40,
    // 100). The globals point into these vectors, so tests may change entries but must not resize
    // them.
    hits_.assign(7, std::vector<int32_t>(static_cast<size_t>(extra3d_max_faces), 0));
    for (int i = 0; i < 7; ++i) extra3d_hit_times[i] = hits_[i].data();
  }
  // A destructor body runs before the members are destroyed, so the globals stop pointing into
  // meshes_ and hits_ while both still exist.
  ~FakeStore() {
    extra3d_head = keep_head_;
    extra3d_head2 = keep_head2_;
    for (int i = 0; i < 4; ++i) extra3d_humans[i] = keep_humans_[i];
    for (int i = 0; i < 7; ++i) extra3d_hit_times[i] = keep_hits_[i];
    extra3d_max_faces = keep_max_;
  }
  std::vector<std::vector<int32_t>> hits_;

 private:
  static void set(model* m, mesh* me, int32_t faces) {
    *me = mesh{};
    // Only the face count is filled in, so these models suit code that reads counts, not code that
    // follows faces or vertices.
    me->face_count = faces;
    *m = model{};
    m->mesh_count = 1;
    m->meshes = me;
  }
  std::vector<mesh> meshes_;
  model keep_head_, keep_head2_, keep_humans_[4];
  int32_t* keep_hits_[7];
  int32_t keep_max_;
};

// The line goes through the source's message entry, as a row would send it, but acts on the
// caller's own block instead of extra3d_live.
void line(extra3d_params* p, const char* text) {
  source_ctx c{};
  c.params = p;
  c.line = text;
  extra3d_proc(SRC_MSG_LOAD_LINE, &c);
}

// The step is passed in time_step, so a test moves the display by an exact amount without touching
// the engine clock.
void tick(extra3d_params* p, int32_t dt) {
  source_ctx c{};
  c.params = p;
  c.time_step = dt;
  extra3d_proc(SRC_MSG_TICK, &c);
}

TEST(Extra3dLines, KeysValuesAndBounds) {
  // A type line reads face counts and clears hit times, so even a pure parsing test needs a store
  // behind the globals.
  FakeStore store(700, 40, 100);
  const struct {
    const char* text;
    int32_t type, phase;
  } cases[] = {
      {" TYPE , 3 ", 3, 0},  {"type,300", 255, 0}, {"type,-4", 0, 0},      {"type", 0, 0},
      {"type,abc", 0, 0},    {"phase,2", 7, 2},    {"phase,999", 7, 255},   {"speed,3", 7, 0},
      {"typex,3", 7, 0},     {"type,8", 8, 0},
      // A key longer than its 31-character field is no key.
      {"typeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee,3", 7, 0},
  };
  for (const auto& c : cases) {
    // The block is rebuilt for each case with type 7, a value that differs from the 0 a missing or
    // non-numeric value gives. A result of 7 therefore means the line left the type alone.
    extra3d_params p{};
    p.type = 7;
    line(&p, c.text);
    EXPECT_EQ(p.type, c.type) << c.text;
    EXPECT_EQ(p.phase, c.phase) << c.text;
  }
}

TEST(Extra3dLines, TypeLinesSetTheirDisplayUp) {
  {
    // Type 4 spreads seven bands over the head's faces at i x F / 7, which for 700 faces is every
    // 100.
    FakeStore store(700, 40, 100);
    extra3d_params p{};
    store.hits_[6][3] = 99;
    line(&p, "type,4");
    const float want[7] = {0, 100, 200, 300, 400, 500, 600};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(p.band_pos[i], want[i]) << i;
    EXPECT_EQ(store.hits_[6][3], 0);
  }
  {
    // Ten faces do not divide by seven, which shows the integer division: 3 x 10 / 7 = 4 and 6 x
    // 10 / 7 = 8, with the fractions dropped.
    FakeStore store(10, 40, 100);
    extra3d_params p{};
    line(&p, "type,4");
    const float want[7] = {0, 1, 2, 4, 5, 7, 8};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(p.band_pos[i], want[i]) << i;
  }
  {
    FakeStore store(10, 40, 100);
    extra3d_params p{};
    p.start_ms = 1234;
    p.frames = 9;
    p.phase = 3;
    // The second pass sends the same type again after disturbing a position and a hit time:
    // repeating a line restarts the display and is not skipped as no change.
    for (int twice = 0; twice < 2; ++twice) {
      store.hits_[2][5] = 77;
      p.figure_z[0] = 5.0f;
      line(&p, "type,2");
      const float z[4] = {-75, -375, -675, -975};
      for (int i = 0; i < 4; ++i) EXPECT_EQ(p.figure_z[i], z[i]);
      // Figures 0..3 have 40..43 faces: band i starts at i x F / 4.
      const float band[4] = {0, 10, 21, 32};
      for (int i = 0; i < 4; ++i) EXPECT_EQ(p.band_pos[i], band[i]);
      EXPECT_EQ(store.hits_[2][5], 0);
    }
    // These three were set before the first type line and must come through it untouched; only the
    // positions and hit times start over.
    EXPECT_EQ(p.start_ms, 1234);
    EXPECT_EQ(p.frames, 9);
    EXPECT_EQ(p.phase, 3);
    line(&p, "type,5");
    EXPECT_EQ(p.swing, -100.0f);
    EXPECT_EQ(p.swing_down, 0);
    // Type 3 has a single band, so a moved band 0 and a stale entry in table 0 are enough to show
    // its restart.
    p.band_pos[0] = 5;
    store.hits_[0][1] = 3;
    line(&p, "type,3");
    EXPECT_EQ(p.band_pos[0], 0.0f);
    EXPECT_EQ(store.hits_[0][1], 0);
  }
}

TEST(Extra3dTick, BandsWrapOnceAboveTheFaceCount) {
  FakeStore store(10, 40, 100);
  // Type 3 runs over the 100 faces of the second head at 2 faces per unit of time. 99.5 + 2 =
  // 101.5 is above 100 and wraps to 1.5, while 98 + 2 = 100 is not above it and stays. 90 + 20 =
  // 110 wraps to 10.
  const struct {
    float from;
    int32_t dt;
    float to;
  } cases[] = {{99.5f, 1, 1.5f}, {98.0f, 1, 100.0f}, {0.0f, 0, 0.0f}, {90.0f, 10, 10.0f}};
  for (const auto& c : cases) {
    extra3d_params p{};
    p.type = 3;
    p.band_pos[0] = c.from;
    tick(&p, c.dt);
    EXPECT_FLOAT_EQ(p.band_pos[0], c.to) << c.from << " + 2 x " << c.dt;
  }
  // With type 2 the rates differ: 20 units of time move figure 0 by 2, from -75 to -73, and band 1
  // by 10, from its start at 10 to 20, still below that figure's 41 faces.
  extra3d_params p{};
  line(&p, "type,2");
  tick(&p, 20);
  EXPECT_FLOAT_EQ(p.figure_z[0], -73.0f);
  EXPECT_FLOAT_EQ(p.band_pos[1], 20.0f);
}

TEST(Extra3dTick, SwingTurnsAtFiftyOne) {
  FakeStore store(10, 40, 100);
  extra3d_params p{};
  line(&p, "type,5");
  // A step of zero must neither move the swing nor turn it round.
  tick(&p, 0);
  EXPECT_EQ(p.swing, -100.0f);
  int n = 0;
  // Each tick of 20 moves the swing by about 1, so it takes 151 ticks from -100 to 51. The bound
  // on n ends the loop with a failed count if the swing never turns.
  while (p.swing_down == 0 && n < 1000) {
    tick(&p, 20);
    ++n;
  }
  EXPECT_EQ(n, 151);
  EXPECT_NEAR(p.swing, 51.0f, 1e-3);
  int m = 0;
  // The way back covers 102 units, from 51 to -51. Only the first pass is longer, because a type
  // line starts the swing at -100, outside the range it then keeps to.
  while (p.swing_down == 1 && m < 1000) {
    tick(&p, 20);
    ++m;
  }
  EXPECT_EQ(m, 102);
  EXPECT_NEAR(p.swing, -51.0f, 1e-3);
}

TEST(Extra3dProc, ResetAndAnswers) {
  FakeStore store(10, 40, 100);
  const int32_t keep_time = eng_time_ms;
  eng_time_ms = 4321;
  // The block is filled with a non-zero pattern first, so the zeros checked below must have been
  // written by the reset.
  std::memset(&extra3d_live, 0x5A, sizeof extra3d_live);
  store.hits_[1][2] = 8;
  // The reset comes first and the state is checked only after the loop, so the other messages must
  // also leave the freshly reset block as it is.
  for (int32_t msg : {SRC_MSG_RESET, SRC_MSG_SAVE, SRC_MSG_CLOSE, 17, 200}) {
    source_ctx c{};
    // The context has no params here, so the reset reaches extra3d_live by itself. The callback
    // fails the test if any message, saving included, writes a line.
    c.write_line = [](const char*) { FAIL() << "extra3d writes no lines"; };
    extra3d_proc(msg, &c);
    EXPECT_EQ(c.live_block, &extra3d_live) << msg;
    EXPECT_EQ(c.block_size, 68) << msg;
    EXPECT_EQ(c.init_error + c.close_request + c.solo_request + c.tool_flag + c.wants_ticks, 0);
  }
  EXPECT_EQ(extra3d_live.start_ms, 4321);
  EXPECT_EQ(extra3d_live.type + extra3d_live.phase + extra3d_live.frames + extra3d_live.swing_down, 0);
  for (float z : extra3d_live.figure_z) EXPECT_EQ(z, 0.0f);
  // A reset leaves the hit times alone; it is the type lines that clear them.
  EXPECT_EQ(store.hits_[1][2], 8);
  eng_time_ms = keep_time;
}

TEST(Extra3dDrawRules, LightOpacityAndFlight) {
  EXPECT_EQ(extra3d_side_light(0.0f), 254);
  EXPECT_EQ((255 * extra3d_side_light(0.0f)) >> 8, 253);
  EXPECT_EQ(extra3d_side_light(1.0f), 0);
  EXPECT_EQ(extra3d_side_light(-1.0f), 0);
  // Normals longer than 1 are clamped rather than overflowing the light.
  EXPECT_EQ(extra3d_side_light(1.7f), 0);
  EXPECT_EQ(extra3d_side_light(-3.0f), 0);
  // Map fill colour at n_x = 0: 253, 250, 244.
  const int32_t l = extra3d_side_light(0.0f);
  EXPECT_EQ((255 * l) >> 8, 253);
  EXPECT_EQ(((255 * l) >> 7) & 255, 250);
  EXPECT_EQ(((255 * l) >> 6) & 255, 244);
  const struct {
    float nz;
    // The opacity is (1 - nz) x 255 cut to an integer, with nz held to -1..1. For -0.5 that is
    // 382, and its low byte is 382 - 256 = 126, so opacities above 255 wrap when only a byte is
    // kept.
    int32_t o, byte;
  } op[] = {{-0.5f, 382, 126}, {0.0f, 255, 255}, {1.0f, 0, 0}, {-1.0f, 510, 254}, {-2.0f, 510, 254}};
  for (const auto& c : op) {
    EXPECT_EQ(extra3d_curve_opacity(c.nz), c.o) << c.nz;
    EXPECT_EQ(extra3d_curve_opacity(c.nz) & 255, c.byte) << c.nz;
  }
  // The first value is 1000 ms of flight over a divisor of 200. The start time also enters the
  // divisor: moving both times by 1 ms keeps the 1000 ms but lowers the divisor to 197.
  EXPECT_FLOAT_EQ(extra3d_flight(8000, 7000, 200), 5.0f);
  EXPECT_FLOAT_EQ(extra3d_flight(8001, 7001, 200), 1000.0f / 197.0f);
  EXPECT_FLOAT_EQ(extra3d_flight(7000 + 2100, 7000, 60), 35.0f);
  // A divisor that would be 0 or negative acts as 1.
  EXPECT_FLOAT_EQ(extra3d_flight(100, 6, 18), 94.0f);
}

TEST(Extra3dFaceCurve, ClosesOnItsFirstSample) {
  // The size must be set before the points are computed, since the projection is centred on half
  // the width and height.
  SmallScreen sc(320, 180);
  const float a[3] = {-2.0f, -1.0f, 60.0f}, b[3] = {2.5f, -0.5f, 65.0f}, c[3] = {0.0f, 2.0f, 62.0f};
  // The curve has 31 points stored as x, y pairs, so the last one is at indices 60 and 61.
  float xy[62];
  extra3d_face_curve_points(a, b, c, xy);
  EXPECT_NEAR(xy[60], xy[0], 0.01f);
  EXPECT_NEAR(xy[61], xy[1], 0.01f);
  // The first sample is the midpoint of B and C projected.
  const float mx = (b[0] + c[0]) * 0.5f, my = (b[1] + c[1]) * 0.5f, mz = (b[2] + c[2]) * 0.5f;
  // The midpoint is (1.25, 0.75, 63.5), which lands near x = 160 + 80.6 = 240.6 and y = 90 - 48.4
  // = 41.6. The y term is subtracted because rows count downwards.
  EXPECT_NEAR(xy[0], 160 + mx * 4096 / mz, 0.01f);
  EXPECT_NEAR(xy[1], 90 - my * 4096 / mz, 0.01f);
  extra3d_face_curve(sc.frame.data(), a, b, c, 255);
  EXPECT_GT(sc.lit(), 100);
}

TEST(Extra3dSubdivide, LeavesPerMaximumDepth) {
  SmallScreen sc(64, 48);
  const float a[2] = {2, 2}, b[2] = {60, 5}, c[2] = {30, 45};
  const uint8_t white[3] = {255, 255, 255};
  // Each pair is a maximum depth and the number of leaves drawn. Depth 0 draws none, 1 and 2 draw
  // the whole triangle, and from 3 on each level doubles the count up to 64 at depth 8. Depth 9
  // still gives 64, so the depth is capped.
  const int32_t want[][2] = {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {4, 4}, {5, 8}, {6, 16}, {7, 32}, {8, 64}, {9, 64}};
  for (const auto& w : want)
    EXPECT_EQ(extra3d_subdivide_fill(sc.frame.data(), 0, a, 255, b, 255, c, 255, white, 1, w[0]), w[1]) << w[0];
  // A leaf takes its first corner's level: level 0 everywhere fills black.
  std::fill(sc.frame.begin(), sc.frame.end(), 0x00FFFFFFu);
  // The frame was made white first because a black fill on a black frame would prove nothing. The
  // pixel read below, (30, 20), lies well inside the triangle.
  extra3d_subdivide_fill(sc.frame.data(), 0, a, 0, b, 0, c, 0, white, 1, 8);
  EXPECT_EQ(sc.at(30, 20) & 0xFFFFFF, 0u);
}

TEST(Extra3dRender, TypesBeyondSevenLeaveTheFrame) {
  SmallScreen sc(64, 48);
  const std::vector<uint32_t> before = sc.frame;
  // A type line accepts values up to 255, so a row can really hold these types when it is
  // rendered.
  for (int32_t type : {8, 9, 255}) {
    extra3d_params p{};
    p.type = type;
    // The source receives the address of the frame pointer and could swap the buffer, so both the
    // pixels and the pointer are compared afterwards.
    uint32_t* var = sc.frame.data();
    source_ctx c{};
    c.params = &p;
    c.frame = &var;
    extra3d_proc(SRC_MSG_RENDER, &c);
    EXPECT_EQ(sc.frame, before) << type;
    EXPECT_EQ(var, sc.frame.data());
  }
}

// The model matrices each scene builds, the near and far distances it leaves in the row's slot
// and the draw context it writes, against values worked out from the placement table of the
// rules apart from the code (tests/worked_values.py), on the data pack's models.
TEST(Extra3dRender, SceneGeometryTable) {
  testsup::ScratchDir dir;
  ASSERT_EQ(pack_open(SORM_BUILD_DIR "/sormandelix.dat"), 0);
  ASSERT_TRUE(extra3d_scene_init());
  SmallScreen sc(64, 48);
  // The work frames of row 1 are replaced by buffers of the test screen's size, again with one
  // spare row. The old pointers are put back before these vectors go away.
  std::vector<uint32_t> work1(64 * 49), work2(64 * 49);
  uint32_t* keep1 = pe_work_frame(1);
  uint32_t* keep2 = pe_work_frame2(1);
  pe_work_frame(1) = work1.data();
  pe_work_frame2(1) = work2.data();
  enum model_id { kHead, kHead2, kTitles, kHuman0, kHuman1, kHuman2, kHuman3 };
  model* models[] = {&extra3d_head, &extra3d_head2, &extra3d_titles, &extra3d_humans[0],
                     &extra3d_humans[1], &extra3d_humans[2], &extra3d_humans[3]};
  constexpr float kNone = -999.0f;  // not written by the scene
  // The translation is in m[12] to m[14] and m[15] is 1 in a real entry. Array entries a case
  // leaves out are zero-filled, which the loop uses to skip them.
  struct placed {
    model_id model;
    float m[16];
  };
  // The inputs come first, then what the scene must leave behind. Two examples from type 2: a
  // figure is placed at its figure_z - 75, so 875 gives 800 and -20 gives -95, and band 42.6
  // becomes face 42. Type 4 leaves the start of its last band, 17 from 17.8.
  struct scene_case {
    int32_t type, t, start, phase;
    float figure_z[4], band0, band6, swing;
    int32_t near_dist, far_dist;
    float flare;
    int32_t band_start, band_width, fade_ms, shrink;
    float sweep, reveal;
    placed matrices[4];
  } cases[] = {
      {0, 5000, 1234, 0, {0.0f, 0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, 0, 1000, kNone, -1, -1, -1, -1, kNone, 18.8299999f, {{kHead, {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.732914627f, -0.680320621f, 0.0f, 0.0f, 0.680320621f, 0.732914627f, 0.0f, 0.0f, -0.5f, 0.0f, 1.0f}}}},
      {1, 7777, 0, 0, {0.0f, 0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, 0, 1000, kNone, -1, -1, -1, -1, kNone, kNone, {{kHead, {0.217185199f, 0.0f, -0.976130426f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.976130426f, 0.0f, 0.217185199f, 0.0f, 0.0f, -2.0f, -30.0f, 1.0f}}}},
      {4, 12345, 100, 0, {0.0f, 0.0f, 0.0f, 0.0f}, 3.0f, 17.8f, 0.0f, 0, 1000, 0.25f, 17, 5, 200, 1, kNone, kNone, {{kHead, {0.901879728f, 0.0f, 0.431987166f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, -0.431987166f, 0.0f, 0.901879728f, 0.0f, 0.0f, -2.0f, -30.0f, 1.0f}}}},
      {2, 3000, 1000, 0, {875.0f, 625.0f, 300.0f, -20.0f}, 42.6f, 0.0f, 0.0f, 100, 1000, 5.2888546f, 42, 15, 60, 0, kNone, kNone, {{kHuman3, {-0.98149091f, -0.19150871f, 8.58046576e-08f, 0.0f, -0.19150871f, 0.98149091f, 1.67422236e-08f, 0.0f, -8.74227766e-08f, 0.0f, -1.0f, 0.0f, 0.0f, -0.5f, -95.0f, 1.0f}}, {kHuman2, {-0.98149091f, -0.19150871f, 8.58046576e-08f, 0.0f, -0.19150871f, 0.98149091f, 1.67422236e-08f, 0.0f, -8.74227766e-08f, 0.0f, -1.0f, 0.0f, 0.0f, -0.5f, 225.0f, 1.0f}}, {kHuman1, {-0.98149091f, -0.19150871f, 8.58046576e-08f, 0.0f, -0.19150871f, 0.98149091f, 1.67422236e-08f, 0.0f, -8.74227766e-08f, 0.0f, -1.0f, 0.0f, 0.0f, -0.5f, 550.0f, 1.0f}}, {kHuman0, {-0.98149091f, -0.19150871f, 8.58046576e-08f, 0.0f, -0.19150871f, 0.98149091f, 1.67422236e-08f, 0.0f, -8.74227766e-08f, 0.0f, -1.0f, 0.0f, 0.0f, -0.5f, 800.0f, 1.0f}}}},
      {3, 9000, 2000, 0, {0.0f, 0.0f, 0.0f, 0.0f}, 9.9f, 0.0f, 0.0f, 0, 1000, 0.699999988f, 9, 15, 800, 0, kNone, kNone, {{kHead2, {0.996308506f, 0.0f, -0.0858448222f, 0.0f, 0.0122811776f, 0.989713669f, 0.14253442f, 0.0f, 0.0849617943f, -0.143062532f, 0.986060143f, 0.0f, 0.0f, -0.25f, 13.333334f, 1.0f}}}},
      {5, 4321, 4000, 2, {0.0f, 0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 33.5f, 0, 1000, 16.0499992f, -1, -1, -1, -1, 33.5f, kNone, {{kHead, {0.0402453467f, -0.0334824212f, -0.998628736f, 0.0f, 0.0f, 0.999438405f, -0.0335095674f, 0.0f, 0.999189854f, 0.00134860422f, 0.0402227454f, 0.0f, 3.0f, -0.5f, 10.0f, 1.0f}}}},
      {5, 9999, 1000, 1, {0.0f, 0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, -12.25f, 0, 1000, 20.0f, -1, -1, -1, -1, -12.25f, kNone, {{kHead, {0.038641084f, 0.0176184755f, 0.999097824f, 0.0f, 0.0f, 0.999844551f, -0.0176316444f, 0.0f, -0.999253154f, 0.000681305828f, 0.0386350788f, 0.0f, -3.0f, -0.5f, 10.0f, 1.0f}}}},
      {5, 2500, 2000, 3, {0.0f, 0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, 0, 1000, 20.0f, -1, -1, -1, -1, 0.0f, kNone, {{kHead, {-0.999992073f, 0.000119380464f, -0.00398661941f, 0.0f, 0.0f, 0.999551952f, 0.0299318694f, 0.0f, 0.00398840662f, 0.0299316328f, -0.999544024f, 0.0f, 0.0f, -0.5f, 10.0f, 1.0f}}}},
      {6, 1000, 0, 0, {0.0f, 0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, 0, 10000, 0.0f, -1, -1, -1, -1, kNone, kNone, {{kTitles, {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, -5.0f, -125.0f, 1000.0f, 1.0f}}}},
      {7, 4096, 0, 0, {0.0f, 0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, 0, 10000, 1.25f, 1, 5, -1, -1, -34.0400009f, kNone, {{kTitles, {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 155.0f, 1.0f}}}}
  };
  const int32_t keep_t = eng_time_ms;
  for (const scene_case& c : cases) {
    extra3d_params p{};
    p.type = c.type, p.phase = c.phase, p.start_ms = c.start, p.swing = c.swing;
    for (int j = 0; j < 4; ++j) p.figure_z[j] = c.figure_z[j];
    p.band_pos[0] = c.band0, p.band_pos[6] = c.band6;
    // The draw context is global and survives from case to case. Marking it before each render
    // tells a value this scene wrote from one left by the scene before.
    extra3d_band_start = extra3d_band_width = extra3d_fade_ms = extra3d_shrink = -1;
    extra3d_sweep = extra3d_reveal = extra3d_slot_flare[1] = kNone;
    eng_time_ms = c.t;
    uint32_t* var = sc.frame.data();
    source_ctx ctx{};
    ctx.params = &p;
    ctx.frame = &var;
    // The row picks the slot, which is why the distances, the flare and the work frames are all
    // taken at index 1.
    ctx.row = 1;
    extra3d_proc(SRC_MSG_RENDER, &ctx);
    for (const placed& q : c.matrices) {
      if (q.m[15] == 0.0f) continue;  // an unused entry
      const mesh* m = extra3d_mesh(models[q.model]);
      ASSERT_NE(m, nullptr);
      // The tolerance grows with the value above 1, since float spacing does: 2e-6 near 0 but
      // 0.0016 for a translation of 800.
      for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m->matrix.m[i], q.m[i], 2e-6f * std::max(1.0f, std::fabs(q.m[i])))
            << "type " << c.type << " model " << q.model << " m" << i;
    }
    EXPECT_EQ(r3d_slots[1].near_dist, c.near_dist) << c.type;
    EXPECT_EQ(r3d_slots[1].far_dist, c.far_dist) << c.type;
    EXPECT_FLOAT_EQ(extra3d_slot_flare[1], c.flare) << c.type;
    EXPECT_EQ(extra3d_band_start, c.band_start) << c.type;
    EXPECT_EQ(extra3d_band_width, c.band_width) << c.type;
    EXPECT_EQ(extra3d_fade_ms, c.fade_ms) << c.type;
    EXPECT_EQ(extra3d_shrink, c.shrink) << c.type;
    EXPECT_FLOAT_EQ(extra3d_sweep, c.sweep) << c.type;
    EXPECT_FLOAT_EQ(extra3d_reveal, c.reveal) << c.type;
  }
  // The seven heads of scenes 1 and 4, instance by instance.
  struct instance_case {
    // Instance k stands at x = 9k, y = 4.5|k| - 2 and z = 30|k| - 30, so k = 3 gives 27, 11.5, 60.
    // At time 0 it is turned by k x 45 degrees about the vertical axis, and time adds the same
    // turn to all of them.
    int32_t k, t;
    float m[16];
  } instances[] = {
      {-3, 0, {-0.707106769f, 0.0f, 0.707106769f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, -0.707106769f, 0.0f, -0.707106769f, 0.0f, -27.0f, 11.5f, 60.0f, 1.0f}},
      {-2, 0, {-4.37113883e-08f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, -1.0f, 0.0f, -4.37113883e-08f, 0.0f, -18.0f, 7.0f, 30.0f, 1.0f}},
      {-1, 0, {0.707106769f, 0.0f, 0.707106769f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, -0.707106769f, 0.0f, 0.707106769f, 0.0f, -9.0f, 2.5f, 0.0f, 1.0f}},
      {0, 0, {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, -2.0f, -30.0f, 1.0f}},
      {1, 0, {0.707106769f, 0.0f, -0.707106769f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.707106769f, 0.0f, 0.707106769f, 0.0f, 9.0f, 2.5f, 0.0f, 1.0f}},
      {2, 0, {-4.37113883e-08f, 0.0f, -1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, -4.37113883e-08f, 0.0f, 18.0f, 7.0f, 30.0f, 1.0f}},
      {3, 0, {-0.707106769f, 0.0f, -0.707106769f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.707106769f, 0.0f, -0.707106769f, 0.0f, 27.0f, 11.5f, 60.0f, 1.0f}},
      {-3, 7777, {0.766240716f, 0.0f, -0.642553627f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.642553627f, 0.0f, 0.766240716f, 0.0f, -27.0f, 11.5f, 60.0f, 1.0f}},
      {-2, 7777, {-0.62562567f, 0.0f, -0.780123413f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.780123413f, 0.0f, -0.62562567f, 0.0f, -18.0f, 7.0f, 30.0f, 1.0f}},
      {-1, 7777, {-0.396547109f, 0.0f, 0.918014407f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, -0.918014407f, 0.0f, -0.396547109f, 0.0f, -9.0f, 2.5f, 0.0f, 1.0f}},
      {0, 7777, {0.217185199f, 0.0f, -0.976130426f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.976130426f, 0.0f, 0.217185199f, 0.0f, 0.0f, -2.0f, -30.0f, 1.0f}},
      {1, 7777, {0.918014467f, 0.0f, 0.39654696f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, -0.39654696f, 0.0f, 0.918014467f, 0.0f, 9.0f, 2.5f, 0.0f, 1.0f}},
      {2, 7777, {0.62562573f, 0.0f, 0.780123353f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, -0.780123353f, 0.0f, 0.62562573f, 0.0f, 18.0f, 7.0f, 30.0f, 1.0f}},
      {3, 7777, {0.642553687f, 0.0f, 0.766240656f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, -0.766240656f, 0.0f, 0.642553687f, 0.0f, 27.0f, 11.5f, 60.0f, 1.0f}}
  };
  // All seven instances share this one mesh, and each call overwrites its matrix. The values must
  // be checked before the next instance is placed.
  mesh* head = extra3d_mesh(&extra3d_head);
  for (const instance_case& c : instances) {
    extra3d_head_instance(head, c.k, c.t);
    for (int i = 0; i < 16; ++i)
      EXPECT_NEAR(head->matrix.m[i], c.m[i], 2e-6f * std::max(1.0f, std::fabs(c.m[i]))) << "k " << c.k << " t " << c.t << " m" << i;
  }
  eng_time_ms = keep_t;
  pe_work_frame(1) = keep1;
  pe_work_frame2(1) = keep2;
  extra3d_scene_release();
  pack_close();
}

// The store built from the data pack: every model's paths follow its faces.
TEST(Extra3dScene, PathsWalkNeighbouringCorners) {
  testsup::ScratchDir dir;
  // The total is taken before the pack opens and compared after it closes, so memory kept by
  // either the store or the pack makes the last check fail.
  const int64_t before = mem_total.load();
  ASSERT_EQ(pack_open(SORM_BUILD_DIR "/sormandelix.dat"), 0);
  ASSERT_TRUE(extra3d_scene_init());
  model* models[7] = {&extra3d_head,      &extra3d_humans[0], &extra3d_humans[1], &extra3d_humans[2],
                      &extra3d_humans[3], &extra3d_head2,     &extra3d_titles};
  // The tables are listed in the same order as the models above, since index k pairs them. The
  // titles come last because the loop leaves them out of the expected maximum.
  int32_t* tables[7] = {extra3d_head_paths,     extra3d_human_paths[0], extra3d_human_paths[1],
                        extra3d_human_paths[2], extra3d_human_paths[3], extra3d_head2_paths,
                        extra3d_titles_paths};
  int32_t most = 0;
  for (int k = 0; k < 7; ++k) {
    mesh* m = extra3d_mesh(models[k]);
    ASSERT_NE(m, nullptr) << k;
    ASSERT_GT(m->face_count, 0) << k;
    if (k < 6) most = std::max(most, m->face_count);
    // Which faces each corner vertex belongs to.
    std::vector<std::set<int32_t>> faces_of(static_cast<size_t>(m->vertex_count));
    // Vertices are keyed by their index, so two of them are neighbours when their sets have a face
    // in common. Any two corners of a triangle are joined by an edge, so this is enough for a step
    // along the surface.
    for (int32_t f = 0; f < m->face_count; ++f)
      for (const vertex* v : {m->faces[f].a, m->faces[f].b, m->faces[f].c}) faces_of[v->index].insert(f);
    const int32_t* t = tables[k];
    for (int32_t f = 0; f < m->face_count; ++f) {
      const vertex* corner[3] = {m->faces[f].a, m->faces[f].b, m->faces[f].c};
      for (int c = 0; c < 3; ++c) {
        // Each face owns 96 entries, 32 for each corner: the path of face 2, corner 1 starts at
        // 192 + 32 = 224.
        const int32_t* path = t + f * 96 + c * 32;
        ASSERT_EQ(path[0], corner[c]->index) << k << " face " << f;
        for (int s = 0; s < 32; ++s) {
          // The range is asserted before the entry is used as an index, and a failed ASSERT leaves
          // the test, so the lookups that follow stay in bounds.
          ASSERT_GE(path[s], 0);
          ASSERT_LT(path[s], m->vertex_count);
          ASSERT_EQ(m->vertices[path[s]].kind, 0) << "a face-normal vertex in a path";
          ASSERT_FALSE(faces_of[path[s]].empty()) << "not a corner";
          if (s == 0) continue;
          // A path may come back to a vertex later, but two equal entries in a row would be a step
          // of no length.
          ASSERT_NE(path[s], path[s - 1]) << k << " face " << f << " step " << s;
          bool shared = false;
          for (int32_t g : faces_of[path[s]]) shared = shared || faces_of[path[s - 1]].count(g);
          ASSERT_TRUE(shared) << k << " face " << f << " step " << s;
        }
      }
    }
  }
  EXPECT_EQ(extra3d_max_faces, most);
  for (int i = 0; i < 7; ++i) ASSERT_NE(extra3d_hit_times[i], nullptr);
  // The view is the identity with a shift of -70 along z, so models are moved but not turned by
  // it.
  const float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -70, 1};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(extra3d_view.m[i], view[i]) << i;
  extra3d_scene_release();
  pack_close();
  EXPECT_EQ(mem_total.load(), before);
}

TEST(Extra3dScene, AMissingModelIsAnInitError) {
  testsup::ScratchDir dir;  // no pack and no dat/
  const int64_t before = mem_total.load();
  source_ctx c{};
  // Loading fails here, yet the init still answers with its live block. The checks below ask that
  // the failed load leaves no model, no path table and no memory behind.
  extra3d_proc(SRC_MSG_INIT, &c);
  EXPECT_EQ(c.init_error, 1);
  EXPECT_EQ(c.live_block, &extra3d_live);
  EXPECT_EQ(extra3d_mesh(&extra3d_head), nullptr);
  EXPECT_EQ(extra3d_head_paths, nullptr);
  EXPECT_EQ(mem_total.load(), before);
}
}  // namespace
