// The drovnik source: the scene store after init, the parameter lines, the scene timelines,
// the depth comparator and the curve chains.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "core/clock.h"
#include "core/pack.h"
#include "core/mem.h"
#include "gfx/coltab.h"
#include "sources/productions/drovnik/drovnik.h"

namespace {
// One init per process, on first use: it evaluates some 69 million distances a scene.
void built_store() {
  static const bool built = [] {
    pack_open(SORM_BUILD_DIR "/sormandelix.dat");
    drovnik_init();
    pack_close();
    return true;
  }();
  (void)built;
}

uint64_t store_hash() {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  for (const drovnik_node& n : drovnik_node_store) {
    mix(n.base_x, sizeof n.base_x);
    mix(n.base_y, sizeof n.base_y);
    mix(n.base_z, sizeof n.base_z);
    mix(n.links, sizeof n.links);
    mix(n.phase_a, sizeof n.phase_a);
    mix(n.phase_b, sizeof n.phase_b);
  }
  for (const drovnik_face& f : drovnik_face_store) {
    mix(f.corners, sizeof f.corners);
    mix(&f.stem_len, sizeof f.stem_len);
  }
  for (const drovnik_particle& p : drovnik_particle_store) {
    mix(p.base_x, sizeof p.base_x);
    mix(p.pivot_z, sizeof p.pivot_z);
  }
  return h;
}

drovnik_block fresh_block() {
  drovnik_reset();
  return drovnik_live;
}

void send(drovnik_block* b, const char* line) {
  source_ctx c{};
  c.line = line;
  c.params = b;
  drovnik_proc(SRC_MSG_LOAD_LINE, &c);
}

TEST(DrovnikStore, IndicesDistancesAndSpikes) {
  built_store();
  for (const drovnik_node& n : drovnik_node_store)
    for (int s = 0; s < 5; ++s)
      for (int k = 0; k < 6; ++k) {
        ASSERT_GE(n.links[k][s], 0);
        ASSERT_LT(n.links[k][s], drovnik_nodes);
        if (k > 0) ASSERT_LE(n.link_dist[k - 1][s], n.link_dist[k][s]);
      }
  for (const drovnik_face& f : drovnik_face_store) {
    for (int s = 0; s < 5; ++s)
      for (int k = 0; k < 3; ++k) {
        ASSERT_GE(f.corners[s][k], 0);
        ASSERT_LT(f.corners[s][k], drovnik_nodes);
      }
    EXPECT_EQ(f.stem_len + f.spike_len, 2500.0f);
    EXPECT_GE(f.stem_len, 1000.0f);
    EXPECT_LT(f.stem_len, 1250.0f);
  }
}

// Nodes placed from the written rules by an independent program
// (tests/productions/drovnik_reference.py): each node is the candidate farthest from the
// nodes before it, the distance capped at 7777777. Scene 1's nodes follow the generator
// where the whole scene-0 build (faces included) left it.
TEST(DrovnikStore, FirstNodesOfTheDiscAndSphereScenes) {
  built_store();
  struct Node {
    float x, y, z;
  };
  const Node disc[9] = {
      {-1691.4193115234375f, -4303.54248046875f, 0.0f},  {-106295.4921875f, 172358.6875f, 0.0f},
      {197266.46875f, 79064.0234375f, 0.0f},            {-21929.251953125f, -222651.6875f, 0.0f},
      {-187487.765625f, -683.025390625f, 0.0f},          {129799.28125f, -26595.787109375f, 0.0f},
      {-97629.9140625f, 66871.5859375f, 0.0f},           {57008.81640625f, 147789.796875f, 0.0f},
      {-110608.2265625f, -76856.6640625f, 0.0f},
  };
  const Node sphere[8] = {
      {6588.6708984375f, -1743.5003662109375f, 7770.619140625f},
      {-4959.7607421875f, 1203.97216796875f, -8967.29296875f},
      {-2799.37744140625f, 9705.7216796875f, 2264.14599609375f},
      {-7449.892578125f, -6977.78369140625f, 1132.4901123046875f},
      {8411.3759765625f, -2962.286865234375f, -5095.78857421875f},
      {5316.390625f, 8063.19482421875f, -3582.10498046875f},
      {2842.983642578125f, -9901.3134765625f, 232.0460968017578f},
      {-9961.767578125f, 2422.572998046875f, 1081.5732421875f},
  };
  for (int k = 0; k < 9; ++k) {
    const int v = k < 8 ? k : drovnik_nodes - 1;
    const drovnik_node& n = drovnik_node_store[v];
    EXPECT_EQ(n.base_x[0], disc[k].x) << "scene 0 node " << v;
    EXPECT_EQ(n.base_y[0], disc[k].y) << "scene 0 node " << v;
    EXPECT_EQ(n.base_z[0], disc[k].z) << "scene 0 node " << v;
  }
  for (int v = 0; v < 8; ++v) {
    const drovnik_node& n = drovnik_node_store[v];
    EXPECT_EQ(n.base_x[1], sphere[v].x) << "scene 1 node " << v;
    EXPECT_EQ(n.base_y[1], sphere[v].y) << "scene 1 node " << v;
    EXPECT_EQ(n.base_z[1], sphere[v].z) << "scene 1 node " << v;
  }
}

TEST(DrovnikStore, FlatScenesFaceTheViewerAndFiguresFaceOut) {
  built_store();
  for (int s : {0, 2, 3}) {
    for (const drovnik_node& n : drovnik_node_store) ASSERT_EQ(n.base_z[s], 0.0f) << "scene " << s;
    for (const drovnik_face& f : drovnik_face_store) {
      const drovnik_node& a = drovnik_node_store[f.corners[s][0]];
      const drovnik_node& b = drovnik_node_store[f.corners[s][1]];
      const drovnik_node& c = drovnik_node_store[f.corners[s][2]];
      const float nz = (b.base_x[s] - a.base_x[s]) * (c.base_y[s] - a.base_y[s]) -
                       (b.base_y[s] - a.base_y[s]) * (c.base_x[s] - a.base_x[s]);
      ASSERT_LE(nz, 0.0f) << "scene " << s;
    }
  }
  for (int s : {1, 4}) {
    for (const drovnik_node& n : drovnik_node_store) {
      const double r = std::sqrt(double{n.base_x[s]} * n.base_x[s] + double{n.base_y[s]} * n.base_y[s] +
                                 double{n.base_z[s]} * n.base_z[s]);
      ASSERT_GE(r, 10239.5);
      ASSERT_LE(r, 10359.5);
    }
    for (const drovnik_face& f : drovnik_face_store) {
      const drovnik_node& a = drovnik_node_store[f.corners[s][0]];
      const drovnik_node& b = drovnik_node_store[f.corners[s][1]];
      const drovnik_node& c = drovnik_node_store[f.corners[s][2]];
      const double ux = b.base_x[s] - a.base_x[s], uy = b.base_y[s] - a.base_y[s], uz = b.base_z[s] - a.base_z[s];
      const double vx = c.base_x[s] - a.base_x[s], vy = c.base_y[s] - a.base_y[s], vz = c.base_z[s] - a.base_z[s];
      const double dot = a.base_x[s] * (uy * vz - uz * vy) + a.base_y[s] * (uz * vx - ux * vz) +
                         a.base_z[s] * (ux * vy - uy * vx);
      ASSERT_GE(dot, 0.0) << "scene " << s;
    }
  }
  for (const drovnik_particle& p : drovnik_particle_store) {
    EXPECT_EQ(p.base_x[1], p.base_x[4]);
    EXPECT_EQ(p.base_y[1], p.base_y[4]);
    EXPECT_EQ(p.base_z[1], p.base_z[4]);
    EXPECT_EQ(p.pivot_x[1], p.pivot_x[4]);
    EXPECT_EQ(p.pivot_z[1], p.pivot_z[4]);
  }
}

TEST(DrovnikStore, SceneThreeSitsOnThePicturesBlackPixels) {
  built_store();
  ASSERT_TRUE(drovnik_picture_usable(&drovnik_picture));
  for (const drovnik_node& n : drovnik_node_store) {
    const int col = static_cast<int>(n.base_x[3]) + 960, row = 540 - static_cast<int>(n.base_y[3]);
    ASSERT_EQ(drovnik_picture.pixels[static_cast<size_t>(row) * drovnik_picture.width + col], 0);
  }
}

TEST(DrovnikStore, RebuildGivesTheSameStore) {
  built_store();
  const uint64_t first = store_hash();
  pack_open(SORM_BUILD_DIR "/sormandelix.dat");
  drovnik_init();
  pack_close();
  EXPECT_EQ(store_hash(), first);
}

TEST(DrovnikLines, ScenePresetsAndClamps) {
  built_store();
  drovnik_block b = fresh_block();
  EXPECT_EQ(b.scene, 1);
  EXPECT_EQ(b.fade_time, 7777777);
  send(&b, "scene,0");
  for (drovnik_particle_pose& p : b.particles) p.state = 2;
  drovnik_block before = b;
  send(&b, "scene,7");
  for (drovnik_particle_pose& p : before.particles) p.state = 0;
  EXPECT_EQ(std::memcmp(&before, &b, sizeof b), 0);
  for (const drovnik_particle_pose& p : b.particles) ASSERT_EQ(p.state, 0);

  struct Case {
    const char* first;
    const char* second;
    int32_t type;
  };
  for (const Case& c : {Case{"type,1", "scene,2", 0}, Case{"scene,2", "type,1", 1}}) {
    b = fresh_block();
    send(&b, c.first);
    send(&b, c.second);
    EXPECT_EQ(b.type, c.type) << c.first << " then " << c.second;
  }
  struct Fade {
    const char* line;
    int32_t value;
  };
  for (const Fade& f : {Fade{"fade_time,999999", 777777}, Fade{"fade_time,-5", 0}, Fade{"fade_time,1234", 1234}}) {
    b = fresh_block();
    send(&b, f.line);
    EXPECT_EQ(b.fade_time, f.value) << f.line;
  }
  b = fresh_block();
  send(&b, "SCENE,3");
  EXPECT_EQ(b.scene, 3);
  EXPECT_EQ(b.node_mode, 2);
  EXPECT_EQ(b.cam_z, -1024.0f);
  b = fresh_block();
  eng_time_ms = 4321;
  send(&b, "crash,0");
  EXPECT_EQ(b.crash_on, 1);
  EXPECT_EQ(b.crash_ms, 4321);
  send(&b, "scene,4");
  EXPECT_EQ(b.faces_on, 1);
  EXPECT_EQ(b.cam_z, -14000.0f);
  EXPECT_EQ(b.overlay_frames, 0);
}

TEST(DrovnikTick, SceneTimelines) {
  built_store();
  drovnik_block b = fresh_block();
  send(&b, "scene,1");
  b.start_ms = eng_time_ms - 9200;
  drovnik_tick(&b, 20);
  EXPECT_EQ(b.light_level, 220);
  EXPECT_NEAR(b.cam_z, -23838.7f, 1.0f);
  // Scale 2 with the breathing: node positions grow on average by about twice.
  b = fresh_block();
  send(&b, "scene,0");
  b.start_ms = eng_time_ms - 4501;
  drovnik_tick(&b, 0);
  EXPECT_NEAR(b.wave_amp, 1.0 / 24.9975, 1e-6);
  b.start_ms = eng_time_ms - 12500;
  drovnik_tick(&b, 0);
  EXPECT_EQ(b.wave_amp, 1600.0f);
  b.start_ms = eng_time_ms - 4500;
  drovnik_tick(&b, 0);
  EXPECT_EQ(b.wave_amp, 1600.0f);  // kept until past 4500 ms
  EXPECT_EQ(drovnik_scene4_scale(0), 0.5f);
  EXPECT_EQ(drovnik_scene4_scale(3000), 1.5f);
  EXPECT_EQ(drovnik_scene4_scale(9000), 1.5f);
}

TEST(DrovnikTick, SilenceAndStepZero) {
  built_store();
  drovnik_block b = fresh_block();
  send(&b, "scene,3");
  float* spec = eng_spectrum();
  for (int i = 0; i < 256; ++i) spec[i] = 0.0f;
  const float cam = b.cam_z;
  drovnik_tick(&b, 0);
  EXPECT_EQ(b.cam_z, cam);
  for (int32_t i = 0; i < drovnik_nodes; ++i) {
    ASSERT_EQ(b.nodes[i].x, drovnik_node_store[i].base_x[3]);
    ASSERT_EQ(b.nodes[i].z, 0.0f);
  }
  for (const drovnik_face_pose& f : b.faces) {
    ASSERT_FALSE(std::isnan(f.nx) || std::isnan(f.ny) || std::isnan(f.nz));
  }
}

TEST(DrovnikSort, ComparatorIsAStrictWeakOrder) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  auto cmp = [](float a, float b) {
    drovnik_item x{a, 0, 0}, y{b, 0, 0};
    return drovnik_depth_compare(&x, &y);
  };
  EXPECT_EQ(cmp(5, 3), -1);
  EXPECT_EQ(cmp(3, 5), 1);
  EXPECT_EQ(cmp(4, 4), 0);
  EXPECT_EQ(cmp(nan, -1e30f), 1);
  EXPECT_EQ(cmp(-1e30f, nan), -1);
  EXPECT_EQ(cmp(nan, nan), 0);
  std::vector<drovnik_item> items = {{1, 0, 0}, {nan, 1, 0}, {7, 2, 0}, {-3, 3, 0}, {7, 4, 1}};
  drovnik_sort_items(items.data(), static_cast<int32_t>(items.size()));
  EXPECT_EQ(items[0].depth, 7.0f);
  EXPECT_EQ(items[1].depth, 7.0f);
  EXPECT_EQ(items[2].depth, 1.0f);
  EXPECT_EQ(items[3].depth, -3.0f);
  EXPECT_TRUE(std::isnan(items[4].depth));
}

struct Segments {
  std::vector<std::vector<float>> seen;
};
void record(float x0, float y0, float z0, float x1, float y1, float z1, void* user) {
  static_cast<Segments*>(user)->seen.push_back({x0, y0, z0, x1, y1, z1});
}

TEST(DrovnikCurve, ChainLengths) {
  std::vector<drovnik_vec> chain(40);
  for (int i = 0; i < 40; ++i) chain[i] = {static_cast<float>(i * 10), static_cast<float>((i % 3) * 7), 500.0f};
  auto draw = [&](int n) {
    Segments s;
    drovnik_curve(chain.data(), n, record, &s);
    return s.seen;
  };
  EXPECT_TRUE(draw(3).empty());
  const auto one = draw(4);
  // One piece at step 0.05: 20 samples, the first draws nothing.
  ASSERT_EQ(one.size(), 19u);
  EXPECT_EQ(one.front()[0], 0.0f);
  EXPECT_EQ(draw(40), draw(17));
  EXPECT_NE(draw(16), draw(17));
}
}  // namespace

namespace {
TEST(DrovnikPicture, OnlyALargeGreyPictureWithBlackPixelsPlacesSceneThree) {
  struct Case {
    uint8_t kind;
    int32_t w, h, zeros;
    bool usable;
  };
  const Case cases[] = {
      {1, 1920, 1080, 2048, true},  {1, 1920, 1080, 2047, false}, {1, 1920, 1080, 0, false},
      {1, 1919, 1080, 5000, false}, {1, 1920, 1079, 5000, false}, {2, 1920, 1080, 5000, false},
      {1, 2000, 1100, 2048, true},
  };
  for (const Case& c : cases) {
    const size_t bytes = static_cast<size_t>(c.w) * c.h * (c.kind == 1 ? 1 : 4);
    std::vector<uint8_t> px(bytes, 255);
    // Black pixels spread over the rows the builder reads.
    for (int32_t i = 0; i < c.zeros; ++i) px[static_cast<size_t>(i % 1000) * c.w + static_cast<size_t>(i / 1000) * 7] = 0;
    image pic{};
    pic.kind = c.kind;
    pic.width = c.w;
    pic.height = c.h;
    pic.pixels = px.data();
    EXPECT_EQ(drovnik_picture_usable(&pic), c.usable) << c.kind << " " << c.w << "x" << c.h << " " << c.zeros;
  }
  EXPECT_FALSE(drovnik_picture_usable(nullptr));
  image empty{};
  EXPECT_FALSE(drovnik_picture_usable(&empty));
}

TEST(DrovnikPicture, WithoutThePictureSceneThreeTakesTheRectangle) {
  built_store();
  image keep = drovnik_picture;
  drovnik_picture = image{};
  drovnik_build_picture_scene(3);
  for (const drovnik_node& n : drovnik_node_store) {
    ASSERT_GE(n.base_x[3], -960.0f);
    ASSERT_LT(n.base_x[3], 960.0f);
    ASSERT_GE(n.base_y[3], -540.0f);
    ASSERT_LT(n.base_y[3], 540.0f);
    ASSERT_EQ(n.base_z[3], 0.0f);
  }
  for (const drovnik_face& f : drovnik_face_store)
    for (int k = 0; k < 3; ++k) ASSERT_LT(f.corners[3][k], drovnik_nodes);
  drovnik_picture = keep;
  // Later tests of this process see the store as init left it.
  pack_open(SORM_BUILD_DIR "/sormandelix.dat");
  drovnik_init();
  pack_close();
}
}  // namespace

namespace {
TEST(DrovnikDraw, CrashFlashLevels) {
  built_store();
  if (!coltab) gfx_init();
  const int32_t keep_w = screen_width, keep_h = screen_height;
  screen_width = 320;
  screen_height = 180;
  std::vector<uint32_t> frame(320 * 181);
  eng_time_ms = 50000;
  drovnik_block b = fresh_block();
  send(&b, "scene,0");
  // The view of a 1280 x 720 frame at the reset's focal 512; two seconds in, the plane's
  // triangles fill it.
  b.focal = 128.0f;
  for (int k = 0; k < 100; ++k) {
    eng_time_ms += 20;
    drovnik_tick(&b, 20);
    uint32_t* f = frame.data();
    source_ctx ctx{};
    ctx.params = &b;
    ctx.frame = &f;
    drovnik_proc(SRC_MSG_RENDER, &ctx);
  }
  struct Case {
    int32_t dt;
    uint32_t level;
    int32_t crash_on;
  };
  for (const Case c : {Case{0, 255, 1}, Case{150, 128, 1}, Case{299, 1, 1}, Case{300, 1, 0}}) {
    b.crash_on = 1;
    b.crash_ms = eng_time_ms - c.dt;
    drovnik_tick(&b, 20);
    uint32_t* f = frame.data();
    source_ctx ctx{};
    ctx.params = &b;
    ctx.frame = &f;
    drovnik_proc(SRC_MSG_RENDER, &ctx);
    int64_t n = 0;
    for (int i = 0; i < 320 * 180; ++i) n += (frame[i] & 0xFFFFFF) == c.level * 0x010101u;
    if (c.crash_on) EXPECT_GT(n, 20) << "dt " << c.dt;
    else EXPECT_EQ(n, 0) << "dt " << c.dt;
    EXPECT_EQ(b.crash_on, c.crash_on) << "dt " << c.dt;
  }
  screen_width = keep_w;
  screen_height = keep_h;
}
}  // namespace
