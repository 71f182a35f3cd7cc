// The drovnik source: the scene store after init, the parameter lines, the scene timelines,
// the depth comparator and the curve chains.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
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
        if (k > 0) { ASSERT_LE(n.link_dist[k - 1][s], n.link_dist[k][s]); }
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
  EXPECT_NEAR(drovnik_wave_amp, 1.0 / 24.9975, 1e-6);
  b.start_ms = eng_time_ms - 12500;
  drovnik_tick(&b, 0);
  EXPECT_EQ(drovnik_wave_amp, 1600.0f);
  b.start_ms = eng_time_ms - 4500;
  drovnik_tick(&b, 0);
  EXPECT_EQ(drovnik_wave_amp, 1600.0f);  // kept until past 4500 ms
  EXPECT_EQ(drovnik_scene4_scale(0), 0.5f);
  EXPECT_EQ(drovnik_scene4_scale(3000), 1.5f);
  EXPECT_EQ(drovnik_scene4_scale(9000), 1.5f);
}

// One node's position after a tick of each scene, its scene columns set to (1000, -2000, 3000)
// with direction codes 100 and -50; the values are worked out from the written rules by an
// independent program (drovnik_reference.py tick). Scene 1 at 1000 ms still wobbles at scale 1
// without shaking; at 9200 ms it has grown to scale 2 and shakes by (t - 7000) / 50. Scene 4
// breathes at scale 1 (1500 ms) and 1.5 (4000 ms). Scene 2 settles from 1.3 (300 ms, type 0) and
// grows after its fade time. Scene 0 waves with height 1600 at the engine clock 20000 from the
// node's last view position (700, -600). Scene 3 swirls by 10000 x (bin 0 - lowest) and rises
// by the bin its new radius picks. Each tick steps 20 ms, which moves shift_z in scenes 0 and 3.
TEST(DrovnikTick, OneNodeInEverySceneAtChosenTimes) {
  built_store();
  struct Case {
    int32_t scene, t, fade;  // fade: the fade time (scene 2) or the bin raised (scene 3)
    float x, y, z, shift_z;
  };
  const Case cases[] = {
      {1, 1000, 0, 1043.712890625f, -2087.42578125f, 3131.138671875f, -14000.0f},
      {1, 9200, 0, 2311.26220703125f, -4695.02685546875f, 6983.5283203125f, -23838.69921875f},
      {4, 1500, 0, 924.8701782226562f, -1849.7403564453125f, 2774.610595703125f, -14000.0f},
      {4, 4000, 0, 1354.193603515625f, -2708.38720703125f, 4062.580810546875f, -14000.0f},
      {2, 300, 7777777, 1150.0f, -2300.0f, 3000.0f, -520.0f},
      {2, 1500, 1000, 1250.0f, -2500.0f, 3000.0f, -520.0f},
      {0, 12500, 0, 1000.0f, -2000.0f, 234.2698211669922f, -2056.0f},
      {3, 0, 69, 999.1331787109375f, -1998.9869384765625f, 51.20000076293945f, -1021.7999877929688f},
  };

  const drovnik_node kept = drovnik_node_store[0];
  const int32_t clock = eng_time_ms;
  std::vector<float> spectrum(sound_spectrum, sound_spectrum + sound_spectrum_size);
  for (const Case& c : cases) {
    drovnik_node& n = drovnik_node_store[0];
    n.base_x[c.scene] = 1000.0f;
    n.base_y[c.scene] = -2000.0f;
    n.base_z[c.scene] = 3000.0f;
    n.phase_a[c.scene] = 100;
    n.phase_b[c.scene] = -50;
    std::fill(sound_spectrum, sound_spectrum + sound_spectrum_size, 0.25f);
    sound_spectrum[0] = 0.5f;
    sound_spectrum[1] = 1.0f;
    if (c.scene == 3) sound_spectrum[c.fade] = 0.75f;
    eng_time_ms = 20000;
    drovnik_block b = fresh_block();
    send(&b, ("scene," + std::to_string(c.scene)).c_str());
    if (c.scene == 2) b.fade_time = c.fade;
    b.start_ms = eng_time_ms - c.t;
    b.nodes[0].view_x = 700.0f;
    b.nodes[0].view_y = -600.0f;
    drovnik_tick(&b, 20);
    EXPECT_NEAR(b.nodes[0].x, c.x, 0.01f) << "scene " << c.scene << " at " << c.t;
    EXPECT_NEAR(b.nodes[0].y, c.y, 0.01f) << "scene " << c.scene << " at " << c.t;
    EXPECT_NEAR(b.nodes[0].z, c.z, 0.01f) << "scene " << c.scene << " at " << c.t;
    EXPECT_NEAR(b.cam_z, c.shift_z, 0.01f) << "scene " << c.scene << " at " << c.t;
  }
  drovnik_node_store[0] = kept;
  eng_time_ms = clock;
  std::copy(spectrum.begin(), spectrum.end(), sound_spectrum);
}

// Scene 2 at nodes across the store, node i's column set to (1000 + i, -2000 - i, 3000): the
// index enters the factor as a float (i / 30 of node 29 is not 0, node 45's not 1), so nodes
// within one thirty settle and grow apart. Cases either side of the clamp at 1 (580 ms: nodes
// 0..45 still above it, 1000 and 2047 clamped), of the fade time (999 and 1000 ms with a fade
// time of 1000) and of type 0. Values from drovnik_reference.py nodes.
TEST(DrovnikTick, RectangleFactorAtSeveralNodes) {
  built_store();
  struct Case {
    int32_t t, fade, type, node;
    float x, y;
  };
  const Case cases[] = {
      {300, 7777777, 0, 0, 1150.0f, -2300.0f},
      {300, 7777777, 0, 29, 1182.8526611328125f, -2332.369384765625f},
      {300, 7777777, 0, 31, 1185.1173095703125f, -2334.6005859375f},
      {300, 7777777, 0, 45, 1200.96630859375f, -2350.21630859375f},
      {300, 7777777, 0, 1000, 2266.666748046875f, -3400.0f},
      {300, 7777777, 0, 2047, 3400.0966796875f, -4515.97998046875f},
      {580, 7777777, 0, 0, 1010.0f, -2020.0f},
      {580, 7777777, 0, 29, 1038.792724609375f, -2048.309326171875f},
      {580, 7777777, 0, 45, 1054.666259765625f, -2063.916259765625f},
      {580, 7777777, 0, 1000, 2000.0f, -3000.0f},
      {580, 7777777, 0, 2047, 3047.0f, -4047.0f},
      {300, 7777777, 5, 45, 1045.0f, -2045.0f},
      {300, 7777777, 5, 2047, 3047.0f, -4047.0f},
      {999, 1000, 0, 45, 1045.0f, -2045.0f},
      {999, 1000, 0, 2047, 3047.0f, -4047.0f},
      {1000, 1000, 7, 0, 1000.0f, -2000.0f},
      {1000, 1000, 7, 29, 1029.497314453125f, -2029.9805908203125f},
      {1000, 1000, 7, 31, 1031.53271484375f, -2032.04931640625f},
      {1000, 1000, 7, 45, 1045.78369140625f, -2046.53369140625f},
      {1000, 1000, 7, 2047, 3150.953369140625f, -4185.06982421875f},
      {1500, 1000, 0, 0, 1250.0f, -2500.0f},
      {1500, 1000, 0, 29, 1286.747314453125f, -2537.23046875f},
      {1500, 1000, 0, 31, 1289.28271484375f, -2539.79931640625f},
      {1500, 1000, 0, 45, 1307.0338134765625f, -2557.783935546875f},
      {1500, 1000, 0, 1000, 2533.333251953125f, -3800.0f},
      {1500, 1000, 0, 2047, 3912.703369140625f, -5196.81982421875f},
  };
  const int32_t nodes[] = {0, 29, 31, 45, 1000, 2047};
  drovnik_node kept[std::size(nodes)];
  for (size_t k = 0; k < std::size(nodes); ++k) {
    drovnik_node& n = drovnik_node_store[nodes[k]];
    kept[k] = n;
    n.base_x[2] = 1000.0f + static_cast<float>(nodes[k]);
    n.base_y[2] = -2000.0f - static_cast<float>(nodes[k]);
    n.base_z[2] = 3000.0f;
  }
  const int32_t clock = eng_time_ms;
  eng_time_ms = 20000;
  for (const Case& c : cases) {
    drovnik_block b = fresh_block();
    send(&b, "scene,2");
    b.type = c.type;
    b.fade_time = c.fade;
    b.start_ms = eng_time_ms - c.t;
    drovnik_tick(&b, 20);
    const drovnik_node_pose& p = b.nodes[c.node];
    EXPECT_NEAR(p.x, c.x, 0.01f) << "node " << c.node << " at " << c.t << " type " << c.type;
    EXPECT_NEAR(p.y, c.y, 0.01f) << "node " << c.node << " at " << c.t << " type " << c.type;
    EXPECT_EQ(p.z, 3000.0f) << "node " << c.node;
  }
  for (size_t k = 0; k < std::size(nodes); ++k) drovnik_node_store[nodes[k]] = kept[k];
  eng_time_ms = clock;
}

// Scene 1's rise from its start state (shift_y -30000, speed 8), ticks of 20 ms: each tick sums
// shift_y in single precision, so after 200 ticks it sits on the float sum, one step of 0.001
// from the sum taken in double. Values from drovnik_reference.py nodes.
TEST(DrovnikTick, RiseSumsInSinglePrecision) {
  built_store();
  const struct {
    int32_t ticks;
    float shift_y, speed;
  } marks[] = {
      {1, -29840.0f, 7.978000164031982f},
      {100, -16177.984375f, 5.800016403198242f},
      {200, -6755.93701171875f, 3.6000282764434814f},
      {300, -1733.88720703125f, 1.400024175643921f},
      {400, -828.8955078125f, 0.0f},
  };
  const int32_t clock = eng_time_ms;
  eng_time_ms = 0;
  drovnik_block b = fresh_block();
  send(&b, "scene,1");
  b.start_ms = 0;
  int32_t done = 0;
  for (const auto& m : marks) {
    for (; done < m.ticks; ++done) {
      eng_time_ms += 20;
      drovnik_tick(&b, 20);
    }
    EXPECT_EQ(b.shift_y, m.shift_y) << m.ticks << " ticks";
    EXPECT_EQ(b.speed, m.speed) << m.ticks << " ticks";
  }
  eng_time_ms = clock;
}

// The wave height outlives a reset: scene 0 right after one still waves with the height the
// last run reached. Node 0 after a reset has view (0, 0), so at T = 16000 its three phases are
// 1000 of 4000, 5000 and 8000: z = 1600 (1 + sin 72 deg + sin 45 deg), in three f32 steps.
TEST(DrovnikTick, WaveHeightOutlivesReset) {
  built_store();
  const int32_t old_time = eng_time_ms;
  eng_time_ms = 16000;
  drovnik_block b = fresh_block();
  send(&b, "scene,0");
  b.start_ms = eng_time_ms - 12500;
  drovnik_tick(&b, 0);
  ASSERT_EQ(drovnik_wave_amp, 1600.0f);
  b = fresh_block();
  send(&b, "scene,0");
  b.start_ms = eng_time_ms - 100;
  drovnik_tick(&b, 0);
  EXPECT_EQ(drovnik_wave_amp, 1600.0f);
  EXPECT_FLOAT_EQ(b.nodes[0].z, 4253.0615234375f);
  eng_time_ms = old_time;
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

// A curve's lines on the screen and their depth levels against the plain form that works out
// every segment on its own: paths that stay in front, dip behind the near limit (the next line then starts
// where no line ended), run deep (longer steps) or come through the eye, on two screens.
struct ScreenLine {
  int32_t ax, ay, bx, by, level;
  bool operator==(const ScreenLine&) const = default;
};
void keep_line(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t level, void* user) {
  static_cast<std::vector<ScreenLine>*>(user)->push_back({ax, ay, bx, by, level});
}

TEST(DrovnikCurve, ScreenLinesMatchTheirPlainForm) {
  const struct {
    const char* name;
    float (*z)(int i);
  } paths[] = {
      {"in front", [](int i) { return 400.0f + 37.0f * i; }},
      {"dips behind", [](int i) { return i % 5 == 2 ? -400.0f : 300.0f + 11.0f * i; }},
      {"deep", [](int i) { return 6000.0f + 500.0f * (i % 4); }},
      {"through the eye", [](int i) { return 900.0f - 130.0f * i; }},
  };
  const int32_t keep_w = screen_width, keep_h = screen_height;
  for (const auto& screen : {std::pair{1280, 720}, std::pair{97, 61}}) {
    screen_width = screen.first;
    screen_height = screen.second;
    for (const auto& p : paths)
      for (const float focal : {256.0f, 700.0f}) {
        std::vector<drovnik_vec> path(16);
        for (int i = 0; i < 16; ++i)
          path[size_t(i)] = {static_cast<float>(i * 53 % 200) - 90.0f, static_cast<float>(i * 29 % 120) - 55.5f, p.z(i)};
        std::vector<ScreenLine> want, got;
        // No depth limit (full level), then one the levels wrap under.
        const float depth_max = focal < 300.0f ? 0.0f : 2500.0f;
        drovnik_curve_lines_ref(path.data(), 16, focal, depth_max, keep_line, &want);
        drovnik_curve_lines(path.data(), 16, focal, depth_max, keep_line, &got);
        EXPECT_EQ(got, want) << p.name << " focal " << focal << " on " << screen.first;
        // The segments themselves, every piece's samples, for shorter walks too.
        for (const int32_t count : {16, 9, 4}) {
          Segments plain, fast;
          drovnik_curve_ref(path.data(), count, record, &plain);
          drovnik_curve(path.data(), count, record, &fast);
          EXPECT_EQ(fast.seen, plain.seen) << p.name << " " << count;
        }
        int32_t breaks = 0;
        for (size_t i = 1; i < want.size(); ++i) breaks += want[i].ax != want[i - 1].bx || want[i].ay != want[i - 1].by;
        if (std::string(p.name) == "dips behind") { EXPECT_GT(breaks, 0); }
        EXPECT_GT(want.size(), 10u) << p.name;
      }
  }
  screen_width = keep_w;
  screen_height = keep_h;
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

// The frame's view transform, projection, face depth key and strike test against values worked
// out from the written rules by an independent program (drovnik_reference.py frame): turns
// about y, then x, then z in single precision; centre (W / 2, H / 2) halved as integers; node
// screen places cut toward zero, face and particle places kept whole.
namespace {
struct FrameRig {
  int32_t keep_w = screen_width, keep_h = screen_height;
  std::vector<uint32_t> px;
  FrameRig() {
    screen_width = 33;
    screen_height = 17;
    px.assign(33 * 18, 0);
    if (!coltab) gfx_init();
  }
  ~FrameRig() {
    screen_width = keep_w;
    screen_height = keep_h;
  }
  FrameRig(const FrameRig&) = delete;
  FrameRig& operator=(const FrameRig&) = delete;
  void run(drovnik_block* b) {
    uint32_t* f = px.data();
    source_ctx c{};
    c.params = b;
    c.frame = &f;
    drovnik_frame(&c);
  }
};

struct Turn {
  float rot_y, rot_x, rot_z, shift_x, shift_y, cam_z;
};

void set_view(drovnik_block* b, const Turn& t) {
  b->rot_y = t.rot_y;
  b->rot_x = t.rot_x;
  b->rot_z = t.rot_z;
  b->shift_x = t.shift_x;
  b->shift_y = t.shift_y;
  b->cam_z = t.cam_z;
}

TEST(DrovnikFrame, NodesTurnYThenXThenZAndProjectCutTowardZero) {
  built_store();
  FrameRig rig;
  struct Case {
    Turn turn;
    float focal, x, y, z;
    float view_x, view_y, view_z, screen_x, screen_y, depth_max;
  };
  const Case cases[] = {
      {{0.699999988079071f, 0.0f, 0.0f, 0.0f, 0.0f, -1000.0f}, 512.0f, 100.0f, 50.0f, 300.0f,
       -116.78108215332031f, 50.0f, 1293.87451171875f, -30.0f, -11.0f, 1293.87451171875f},
      {{0.0f, 0.699999988079071f, 0.0f, 0.0f, 0.0f, -1000.0f}, 512.0f, 100.0f, 50.0f, 300.0f,
       100.0f, 231.50741577148438f, 1197.2418212890625f, 58.0f, -91.0f, 1197.2418212890625f},
      {{0.0f, 0.0f, 0.699999988079071f, 0.0f, 0.0f, -1000.0f}, 512.0f, 100.0f, 50.0f, 300.0f,
       108.69510650634766f, -26.179656982421875f, 1300.0f, 58.0f, 18.0f, 1300.0f},
      {{0.30000001192092896f, -1.100000023841858f, 2.5f, 10.5f, -20.25f, -3000.0f}, 512.0f, -1234.5f, 678.25f,
       90.125f, 1309.456298828125f, 256.0304260253906f, 3478.03515625f, 208.0f, -29.0f, 3478.03515625f},
      // Behind the viewer: mirrored, and no depth_max.
      {{-2.9000000953674316f, 0.44999998807907104f, -0.800000011920929f, 0.0f, 0.0f, 0.0f}, 300.0f, 4000.0f,
       -2500.0f, 1500.0f, -87.957275390625f, -4828.39501953125f, -1085.755859375f, 40.0f, -1326.0f, 0.0f},
      // A depth of exactly 0 becomes 0.0001 and counts for depth_max.
      {{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, 512.0f, 5.0f, 5.0f, 0.0f, 5.0f, 5.0f, 9.999999747378752e-05f,
       25600016.0f, -25599992.0f, 9.999999747378752e-05f},
      {{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, 512.0f, 300.0f, -200.0f, -500.0f, 300.0f, -200.0f, -500.0f, -291.0f,
       -196.0f, 0.0f},
  };
  for (const Case& c : cases) {
    drovnik_block b = fresh_block();
    send(&b, "scene,2");
    set_view(&b, c.turn);
    b.focal = c.focal;
    for (drovnik_node_pose& n : b.nodes) n = {c.x, c.y, c.z, 0, 0, 0, 0, 0};
    rig.run(&b);
    for (const int i : {0, drovnik_nodes - 1}) {
      const drovnik_node_pose& n = b.nodes[i];
      EXPECT_EQ(n.view_x, c.view_x) << c.x << " " << c.turn.rot_y << " " << c.turn.rot_x;
      EXPECT_EQ(n.view_y, c.view_y) << c.x << " " << c.turn.rot_y << " " << c.turn.rot_x;
      EXPECT_EQ(n.view_z, c.view_z) << c.x << " " << c.turn.rot_y << " " << c.turn.rot_x;
      EXPECT_EQ(n.screen_x, c.screen_x) << c.x << " " << c.turn.rot_y << " " << c.turn.rot_x;
      EXPECT_EQ(n.screen_y, c.screen_y) << c.x << " " << c.turn.rot_y << " " << c.turn.rot_x;
    }
    EXPECT_EQ(b.depth_max, c.depth_max) << c.x;
  }
}

TEST(DrovnikFrame, ParticlesSpinAboutTheirPivotsInSceneOne) {
  built_store();
  FrameRig rig;
  struct Case {
    int scene, index;
    Turn turn;
    float x, y, z, pivot_x, pivot_y, pivot_z;
    float view_x, view_y, view_z, screen_x, screen_y;
  };
  const Case cases[] = {
      {1, 5, {0.20000000298023224f, -0.4000000059604645f, 1.2999999523162842f, 0.0f, 0.0f, 0.0f}, 1500.0f, -700.0f,
       9000.0f, 1200.0f, -300.0f, 8000.0f, 331.9814453125f, -393.85546875f, 8698.3798828125f, 35.54093933105469f,
       31.182937622070312f},
      {1, 200, {0.20000000298023224f, -0.4000000059604645f, 1.2999999523162842f, 0.0f, 0.0f, 0.0f}, 1500.0f, -700.0f,
       9000.0f, 1200.0f, -300.0f, 8000.0f, 1510.7806396484375f, 698.8173217773438f, 7605.31103515625f,
       117.70783233642578f, -39.04534149169922f},
      // Outside scene 1: no spin, no pivot; shift and camera as for the nodes.
      {0, 5, {0.20000000298023224f, -0.4000000059604645f, 1.2999999523162842f, 30.0f, -40.0f, -2048.0f}, 1500.0f,
       -700.0f, 9000.0f, 1200.0f, -300.0f, 8000.0f, -4097.83984375f, -856.005126953125f, 10174.197265625f,
       -190.21714782714844f, 51.07707214355469f},
  };
  for (const Case& c : cases) {
    drovnik_particle& store = drovnik_particle_store[c.index];
    const drovnik_particle keep = store;
    store.pivot_x[1] = c.pivot_x;
    store.pivot_y[1] = c.pivot_y;
    store.pivot_z[1] = c.pivot_z;
    drovnik_block b = fresh_block();
    b.scene = c.scene;
    b.particles_on = 1;
    set_view(&b, c.turn);
    b.particles[c.index].x = c.x;
    b.particles[c.index].y = c.y;
    b.particles[c.index].z = c.z;
    rig.run(&b);
    store = keep;
    const drovnik_particle_pose& q = b.particles[c.index];
    EXPECT_EQ(q.view_x, c.view_x) << "scene " << c.scene << " particle " << c.index;
    EXPECT_EQ(q.view_y, c.view_y) << "scene " << c.scene << " particle " << c.index;
    EXPECT_EQ(q.view_z, c.view_z) << "scene " << c.scene << " particle " << c.index;
    EXPECT_EQ(q.screen_x, c.screen_x) << "scene " << c.scene << " particle " << c.index;
    EXPECT_EQ(q.screen_y, c.screen_y) << "scene " << c.scene << " particle " << c.index;
  }
}

// Face 0 of scene 2: its key is its centre's depth plus the previous frame's turned normal z
// times its spike length (0.25 before the first frame here), so a turn shows in the key a
// frame late.
TEST(DrovnikFrame, FaceDepthKeyTakesTheLastFramesNormal) {
  built_store();
  FrameRig rig;
  drovnik_face& shape = drovnik_face_store[0];
  const float keep_spike = shape.spike_len;
  shape.spike_len = 1300.5f;
  const int32_t* k = shape.corners[2];
  ASSERT_TRUE(k[0] != k[1] && k[1] != k[2] && k[0] != k[2]);
  drovnik_block b = fresh_block();
  send(&b, "scene,2");
  b.faces_on = 1;
  set_view(&b, {0.3499999940395355f, 0.0f, -0.6000000238418579f, 12.0f, -7.5f, -2500.0f});
  for (drovnik_node_pose& n : b.nodes) n = {};
  b.nodes[k[0]] = {120.5f, -80.25f, 40.0f, 0, 0, 0, 0, 0};
  b.nodes[k[1]] = {900.0f, 310.75f, -260.5f, 0, 0, 0, 0, 0};
  b.nodes[k[2]] = {-330.0f, 620.0f, 150.125f, 0, 0, 0, 0, 0};
  b.faces[0].view_nz = 0.25f;
  struct Frame {
    float rot_x;
    float view_x, view_y, view_z, screen_x, screen_y, view_nx, view_ny, view_nz, key;
  };
  const Frame frames[] = {
      {0.800000011920929f, 62.51814270019531f, 315.8226318359375f, 2336.263427734375f, 29.701061248779297f,
       -61.213592529296875f, -0.43975934386253357f, 0.6209614872932434f, 0.648859441280365f, 2661.388427734375f},
      {-0.30000001192092896f, 53.65240478515625f, 328.7816162109375f, 2638.126708984375f, 26.412704467773438f,
       -55.80898666381836f, 0.12148228287696838f, -0.19940318167209625f, 0.972358226776123f, 3481.96826171875f},
  };
  for (const Frame& fr : frames) {
    b.rot_x = fr.rot_x;
    rig.run(&b);
    const drovnik_face_pose& f = b.faces[0];
    EXPECT_EQ(f.view_x, fr.view_x) << fr.rot_x;
    EXPECT_EQ(f.view_y, fr.view_y) << fr.rot_x;
    EXPECT_EQ(f.view_z, fr.view_z) << fr.rot_x;
    EXPECT_EQ(f.screen_x, fr.screen_x) << fr.rot_x;
    EXPECT_EQ(f.screen_y, fr.screen_y) << fr.rot_x;
    EXPECT_EQ(f.view_nx, fr.view_nx) << fr.rot_x;
    EXPECT_EQ(f.view_ny, fr.view_ny) << fr.rot_x;
    EXPECT_EQ(f.view_nz, fr.view_nz) << fr.rot_x;
    EXPECT_EQ(f.ball_radius, 100.0f);
    int found = 0;
    for (int32_t p = 0; p < drovnik_nodes + drovnik_faces; ++p)
      if (b.items[p].kind == 1 && b.items[p].index == 0) {
        ++found;
        EXPECT_EQ(b.items[p].depth, fr.key) << fr.rot_x;
      }
    EXPECT_EQ(found, 1);
  }
  shape.spike_len = keep_spike;
}

// Scene 1's strike test against one node at (0, 0, 1) in view space: the sum
// (|dx| + |dy|) + |dz| in single precision, strictly below 2000.
TEST(DrovnikFrame, ParticlesStrikeWithinTwoThousandInSceneOneOnly) {
  built_store();
  FrameRig rig;
  struct Case {
    float x, y, z;
    bool struck;
  };
  const Case cases[] = {
      {1999.0f, 0.0f, 1.0f, true},
      {2000.0f, 0.0f, 1.0f, false},
      {700.0f, -800.5f, 500.25f, true},
      {-1000.0f, 999.9998779296875f, 1.0f, true},
      {1999.9998779296875f, 5.999999848427251e-05f, 1.000059962272644f, true},
      {5.999999848427251e-05f, 1999.9998779296875f, 1.000059962272644f, true},
      {5.999999848427251e-05f, 5.999999848427251e-05f, 2000.9998779296875f, false},
      {2500.0f, 0.0f, 1.0f, false},
  };
  constexpr int n = sizeof cases / sizeof cases[0];
  for (const int scene : {1, 0, 2}) {
    drovnik_block b = fresh_block();
    b.scene = scene;
    b.particles_on = 0;
    set_view(&b, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    for (drovnik_node_pose& p : b.nodes) p = {0.0f, 0.0f, 1.0f, 0, 0, 0, 0, 0};
    for (drovnik_particle_pose& q : b.particles) q = {0, 0, 0, 1e6f, 1e6f, 1e6f, 0, 0, 0, -5};
    for (int i = 0; i < n; ++i) {
      b.particles[i].view_x = cases[i].x;
      b.particles[i].view_y = cases[i].y;
      b.particles[i].view_z = cases[i].z;
    }
    // Struck or gone particles are not tested again.
    b.particles[n] = {0, 0, 0, 0.0f, 0.0f, 1.0f, 0, 0, 1, 17};
    b.particles[n + 1] = {0, 0, 0, 0.0f, 0.0f, 1.0f, 0, 0, 2, 17};
    eng_time_ms = 123456;
    rig.run(&b);
    for (int i = 0; i < n; ++i) {
      const bool struck = scene == 1 && cases[i].struck;
      EXPECT_EQ(b.particles[i].state, struck ? 1 : 0) << "scene " << scene << " case " << i;
      EXPECT_EQ(b.particles[i].state_ms, struck ? 123456 : -5) << "scene " << scene << " case " << i;
    }
    EXPECT_EQ(b.particles[n].state, 1);
    EXPECT_EQ(b.particles[n].state_ms, 17);
    EXPECT_EQ(b.particles[n + 1].state, 2);
    for (int i = n + 2; i < drovnik_particles; ++i) ASSERT_EQ(b.particles[i].state, 0) << i;
  }
}
}  // namespace
