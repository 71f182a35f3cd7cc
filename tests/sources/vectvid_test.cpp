// The vector-video replay source: its two clips and model from the demo data, the clock, keys
// and lines that restart clips, rendering that moves over half a minute, a model of our own lit
// and turned and a clip of our own sliding onto it, a missing clip, and two rows of it on the
// render workers.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/eng_run.h"
#include "app/engine.h"
#include "app/input.h"
#include "core/clock.h"
#include "core/file.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/pack.h"
#include "gfx/coltab.h"
#include "mixer/mixer.h"
#include "sources/media/vectvid.h"
#include "tests/test_support.h"

namespace {
// A ".3d" file of one object: corners as the file stores them (the loader swaps y and z), and
// faces of three corner numbers.
std::string model_file(const std::vector<std::array<float, 3>>& corners,
                       const std::vector<std::array<uint16_t, 3>>& faces) {
  std::string out;
  auto put = [&out](const void* p, size_t n) { out.append(static_cast<const char*>(p), n); };
  auto u32 = [&put](uint32_t v) { put(&v, 4); };
  auto f32 = [&put](float v) { put(&v, 4); };
  auto u16 = [&put](uint16_t v) { put(&v, 2); };
  u32(1);
  u32(static_cast<uint32_t>(corners.size()));
  u32(static_cast<uint32_t>(faces.size()));
  for (const auto& c : corners) {
    f32(c[0]);
    f32(c[1]);
    f32(c[2]);
    f32(0.0f);
    f32(0.0f);
  }
  for (const auto& f : faces) {
    u16(f[0]);
    u16(f[1]);
    u16(f[2]);
    u16(0);
  }
  return out;
}

struct spot {
  double x, y;
};

// Where a model point lands on the 320 x 240 screen t ms after a restart, worked from the rules
// apart from the renderer: the file's (x, y, z) is (right, down, away) once the loader swaps y
// and z and the quarter turn about x tips the model to face the camera; the turn of t / 5000
// radians about the model's y axis is then a turn in the screen's plane; the model sits
// 10 + e / 500 units out (e = 0 before 7.5 s, else t) and the camera 70 units back; the focal
// length is 4096 about the centre (160, 120), with y up.
spot screen_of(const std::array<float, 3>& p, int32_t t) {
  const double a = t / 5000.0;
  const int32_t e = t < 7500 ? 0 : t;
  const double depth = p[2] + 10 + e / 500 + 70;
  const double cx = std::cos(a) * p[0] + std::sin(a) * p[1];
  const double cy = std::sin(a) * p[0] - std::cos(a) * p[1];
  return {160 + 4096 * cx / depth, 120 - 4096 * cy / depth};
}

// The point a fraction f of the way from a to b (f < 0 goes beyond a, away from b).
spot toward(spot a, spot b, double f) { return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f}; }
// The point d pixels from a in the direction of b.
spot step_to(spot a, spot b, double d) {
  const double l = std::hypot(b.x - a.x, b.y - a.y);
  return {a.x + (b.x - a.x) * d / l, a.y + (b.y - a.y) * d / l};
}
}  // namespace

namespace {
class Vectvid : public ::testing::Test {
 protected:
  testsup::ScratchDir dir;
  int32_t old_w = screen_width, old_h = screen_height, old_time = eng_time_ms;
  std::vector<uint32_t> frame;
  vectvid_params params{};

  void SetUp() override {
    screen_width = 320;
    screen_height = 240;
    if (!coltab) gfx_init();
    frame.assign(320 * 240, 0);
    pack_close();
    const std::string pack = "\"" + testsup::build_dir() + "/sormandelix.dat\"";
    ASSERT_EQ(pack_open(pack.c_str()), 0);
    eng_time_ms = 0;
    send(SRC_MSG_INIT);
    send(SRC_MSG_RESET);
    params = *static_cast<vectvid_params*>(last_live);
  }
  void TearDown() override {
    pack_close();
    screen_width = old_w;
    screen_height = old_h;
    eng_time_ms = old_time;
  }
  void* last_live = nullptr;
  void send(int32_t msg, int32_t step = 0, const char* line = nullptr, input_record* in = nullptr) {
    source_ctx ctx{};
    ctx.row = 0;
    ctx.params = &params;
    ctx.time_step = step;
    ctx.line = line;
    ctx.input = in;
    uint32_t* f = frame.data();
    ctx.frame = &f;
    vectvid_proc(msg, &ctx);
    EXPECT_EQ(ctx.block_size, 16);
    last_live = ctx.live_block;
  }
  uint64_t hash() const {
    uint64_t h = 1469598103934665603ull;
    for (uint32_t p : frame) h = (h ^ (p & 0xFFFFFFu)) * 1099511628211ull;
    return h;
  }
  // A file of the open data pack, as bytes.
  static std::string packed(const std::string& name) {
    uint8_t* data = nullptr;
    const int32_t n = file_load_max(name.c_str(), &data, 0, file_max_vector);
    if (n < 0) return {};
    std::string out(reinterpret_cast<char*>(data), static_cast<size_t>(n));
    file_free(data, n);
    return out;
  }
  bool black() const {
    for (uint32_t p : frame)
      if (p & 0xFFFFFFu) return false;
    return true;
  }
};

TEST_F(Vectvid, DemoClipsSplitIntoTheirFrames) {
  EXPECT_EQ(vectvid_clip_frames(0), 240);
  EXPECT_EQ(vectvid_clip_frames(1), 180);
  EXPECT_EQ(params.clip, 0);
  EXPECT_EQ(params.frame, 0);
}

TEST_F(Vectvid, ClockAdvancesByClipSpeedAndWraps) {
  // 20-ms steps at speed 100: clip 0 one frame a step, clip 1 0.7.
  for (int i = 0; i < 10; ++i) send(SRC_MSG_TICK, 20);
  EXPECT_EQ(params.frame, 10);
  params.position = 239.5f;
  send(SRC_MSG_TICK, 20);
  EXPECT_EQ(params.frame, 0);
  input_record in{};
  in.kind = 2;
  in.key = '2';
  send(SRC_MSG_INPUT, 0, nullptr, &in);
  EXPECT_EQ(params.clip, 1);
  for (int i = 0; i < 10; ++i) send(SRC_MSG_TICK, 20);
  EXPECT_NEAR(params.position, 7.0f, 1e-4f);
  EXPECT_EQ(params.frame, static_cast<int32_t>(params.position));
}

TEST_F(Vectvid, KeysAndLinesRestartClips) {
  eng_time_ms = 5000;
  input_record in{};
  in.kind = 2;
  in.key = '1';
  in.ctrl = 1;  // Ctrl held: nothing
  params.frame = 9;
  send(SRC_MSG_INPUT, 0, nullptr, &in);
  EXPECT_EQ(params.frame, 9);
  in.kind = 1;  // a release: nothing
  in.ctrl = 0;
  send(SRC_MSG_INPUT, 0, nullptr, &in);
  EXPECT_EQ(params.frame, 9);
  send(SRC_MSG_LOAD_LINE, 0, "vid,1");
  EXPECT_EQ(params.clip, 1);
  EXPECT_EQ(params.frame, 0);
  EXPECT_EQ(params.start, 5000);
  send(SRC_MSG_LOAD_LINE, 0, "vid,0");
  EXPECT_EQ(params.clip, 0);
  // Only two clips exist: a higher number plays the last one.
  send(SRC_MSG_LOAD_LINE, 0, "vid,255");
  EXPECT_EQ(params.clip, 1);
  send(SRC_MSG_LOAD_LINE, 0, "other,0");
  EXPECT_EQ(params.clip, 1);
}

// The procedure reads a message number from the low 8 bits alone: bits above them, which a
// sender may set, change nothing.
TEST_F(Vectvid, MessagesAreTheirLowEightBits) {
  for (const int32_t high : {0x100, 0x4200, 0x7FFFFF00}) {
    eng_time_ms = 3000;
    params = vectvid_params{};
    params.frame = 9;
    send(SRC_MSG_LOAD_LINE | high, 0, "vid,1");
    EXPECT_EQ(params.clip, 1) << high;
    EXPECT_EQ(params.frame, 0) << high;
    EXPECT_EQ(params.start, 3000) << high;
    send(SRC_MSG_TICK | high, 20);
    EXPECT_NEAR(params.position, 0.7f, 1e-4f) << high;
    input_record in{};
    in.kind = 2;
    in.key = '1';
    send(SRC_MSG_INPUT | high, 0, nullptr, &in);
    EXPECT_EQ(params.clip, 0) << high;
    EXPECT_EQ(params.position, 0.0f) << high;
  }
}

TEST_F(Vectvid, RendersMovingFramesOverHalfAMinute) {
  uint64_t last = 0;
  int changes = 0;
  for (int i = 0; i < 60; ++i) {
    eng_time_ms = i * 500;
    send(SRC_MSG_TICK, 500);
    send(SRC_MSG_RENDER);
    ASSERT_FALSE(black()) << "at " << eng_time_ms << " ms";
    const uint64_t h = hash();
    if (i && h != last) ++changes;
    last = h;
  }
  EXPECT_GE(changes, 55);
}

TEST_F(Vectvid, MissingClipLogsAndDrawsTheModelAlone) {
  const std::string model = packed("demos/drovnik/lotus.3d");
  ASSERT_FALSE(model.empty());
  pack_close();
  testsup::write_file("dat/demos/drovnik/lotus.3d", model);
  const int mark = log_count();
  send(SRC_MSG_INIT);
  EXPECT_TRUE(testsup::log_has_since(mark, "error loading vector video"));
  EXPECT_EQ(vectvid_clip_frames(0), 0);
  for (int i = 0; i < 5; ++i) send(SRC_MSG_TICK, 20);
  EXPECT_EQ(params.frame, 0);
  eng_time_ms = 1000;
  send(SRC_MSG_RENDER);
  EXPECT_FALSE(black());  // the model
}

// Clips of our own, without the model: one triangle a frame on black. Worked by hand at
// 320 x 240: the corner bytes (51, 25), (51, 230), (204, 127) become (51 x 320 / 255,
// 25 x 240 / 255) = (64, 23), (64, 216) and (256, 119); clip 0 fills it in its shade 100, clip 1
// in trunc(sqrt(2.5 x 100 x 100)) = 158. Its left edge is the column x = 64.
TEST_F(Vectvid, OwnClipsTrianglesInTheirGreys) {
  pack_close();
  // The frame end with an empty thumbnail (0 x 0): one frame whether or not a reader skips one.
  const std::string frame_end = std::string(7, '\xFF') + std::string(2, '\0');
  const std::string tri = {51, 25, 51, static_cast<char>(230), static_cast<char>(204), 127, 100};
  testsup::write_file("dat/demos/drovnik/aviplay.vec", tri + frame_end);
  testsup::write_file("dat/demos/drovnik/aviplay3.vec", tri + frame_end);
  send(SRC_MSG_INIT);
  ASSERT_EQ(vectvid_clip_frames(0), 1);
  const struct {
    const char* line;
    uint32_t grey;
  } cases[] = {{"vid,0", 100}, {"vid,1", 158}};
  for (const auto& c : cases) {
    eng_time_ms = 1000;
    send(SRC_MSG_LOAD_LINE, 0, c.line);
    send(SRC_MSG_RENDER);
    auto at = [&](int x, int y) { return frame[size_t(y) * 320 + x] & 0xFFFFFFu; };
    EXPECT_EQ(at(150, 119), c.grey * 0x010101u) << c.line;
    EXPECT_EQ(at(66, 119), c.grey * 0x010101u) << c.line;
    EXPECT_EQ(at(250, 119), c.grey * 0x010101u) << c.line;
    EXPECT_EQ(at(61, 119), 0u) << c.line;
    EXPECT_EQ(at(150, 15), 0u) << c.line;
    EXPECT_EQ(at(262, 119), 0u) << c.line;
  }
}

// Our own model of three faces, a third of a turn apart around the centre, each tilted by its
// own slope, over clips of one empty frame. A face's light is 40 + 150 x |cos| of the angle
// between its normal and the line of sight (the spin about that line leaves it alone), in the
// colour (v, v x 9 / 10, v x 7 / 10). Worked by hand: flat, cos 1: v = 190 -> (190, 171, 133);
// depth rising 1 per unit across: cos = 1 / sqrt 2, 150 x 0.70711 = 106.07, v = 146 ->
// (146, 131, 102); depth rising 2 per unit down: cos = 1 / sqrt 5, 150 x 0.44721 = 67.08,
// v = 107 -> (107, 96, 74). Each face must sit where the spin of t / 5000 radians puts it.
TEST_F(Vectvid, ModelFacesLitBySlopeAndTurningAtTheirPace) {
  pack_close();
  const std::string frame_end = std::string(7, '\xFF') + std::string(2, '\0');
  testsup::write_file("dat/demos/drovnik/aviplay.vec", frame_end);
  testsup::write_file("dat/demos/drovnik/aviplay3.vec", frame_end);
  const double pi = std::acos(-1.0);
  const struct {
    double across, down;  // depth rise per unit of x and of y
    uint32_t colour;
  } faces[] = {{0, 0, 190u << 16 | 171u << 8 | 133u},
               {1, 0, 146u << 16 | 131u << 8 | 102u},
               {0, 2, 107u << 16 | 96u << 8 | 74u}};
  std::vector<std::array<float, 3>> corners;
  std::vector<std::array<uint16_t, 3>> tris;
  for (int i = 0; i < 3; ++i) {
    const double cx = 1.3 * std::cos(2 * pi * i / 3), cy = 1.3 * std::sin(2 * pi * i / 3);
    for (int k = 0; k < 3; ++k) {
      const double a = 2 * pi * k / 3 - pi / 2;
      const double dx = 0.6 * std::cos(a), dy = 0.6 * std::sin(a);
      corners.push_back({static_cast<float>(cx + dx), static_cast<float>(cy + dy),
                         static_cast<float>(faces[i].across * dx + faces[i].down * dy)});
    }
    const auto first = static_cast<uint16_t>(i * 3);
    tris.push_back({first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2)});
  }
  testsup::write_file("dat/demos/drovnik/lotus.3d", model_file(corners, tris));
  send(SRC_MSG_INIT);
  ASSERT_EQ(vectvid_clip_frames(0), 1);
  auto at = [&](spot p) { return frame[size_t(p.y) * 320 + size_t(p.x)] & 0xFFFFFFu; };
  for (int32_t t : {0, 3000, 6000, 10000, 17000}) {
    params.start = 0;
    params.frame = 0;
    eng_time_ms = t;
    send(SRC_MSG_RENDER);
    for (int i = 0; i < 3; ++i) {
      spot s[3];
      std::array<float, 3> mid{0, 0, 0};
      for (int k = 0; k < 3; ++k) {
        s[k] = screen_of(corners[size_t(i * 3 + k)], t);
        for (int j = 0; j < 3; ++j) mid[size_t(j)] += corners[size_t(i * 3 + k)][size_t(j)] / 3;
      }
      const spot m = screen_of(mid, t);
      EXPECT_EQ(at(m), faces[i].colour) << "face " << i << " at " << t << " ms";
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(at(toward(s[k], m, 0.2)), faces[i].colour)
            << "face " << i << " corner " << k << " at " << t;
        EXPECT_EQ(at(toward(s[k], m, -0.2)), 0u) << "face " << i << " corner " << k << " at " << t;
      }
    }
    // Every lit pixel is a face's light in its fixed proportions.
    int lit = 0;
    for (uint32_t p : frame) {
      const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      if (!(p & 0xFFFFFFu)) continue;
      ++lit;
      ASSERT_TRUE(r >= 40 && r <= 190 && g == r * 9 / 10 && b == r * 7 / 10)
          << std::hex << p << " at " << std::dec << t << " ms";
    }
    EXPECT_GT(lit, 1000) << t;
  }
}

// One triangle of our own clip, bytes (48, 16), (80, 90), (16, 90) -> pixels (60, 15),
// (100, 84), (20, 84) in shade 200, over a model of one flat face of circumradius 2 around the
// centre. After 5.5 s each corner moves toward the screen point of its face corner by
// g = (t - 5500) / 17500, at most 0.95: none at 3 s, 0.2 at 9 s, half at 14.25 s, 0.829 at
// 20 s, 0.95 from 22.125 s on.
TEST_F(Vectvid, ClipTrianglesSlideOntoTheModelFace) {
  pack_close();
  const std::string frame_end = std::string(7, '\xFF') + std::string(2, '\0');
  const std::string tri = {48, 16, static_cast<char>(80), static_cast<char>(90), 16,
                           static_cast<char>(90), static_cast<char>(200)};
  testsup::write_file("dat/demos/drovnik/aviplay.vec", tri + frame_end);
  testsup::write_file("dat/demos/drovnik/aviplay3.vec", tri + frame_end);
  const double pi = std::acos(-1.0);
  std::vector<std::array<float, 3>> corners;
  for (int k = 0; k < 3; ++k)
    corners.push_back({static_cast<float>(2 * std::cos(2 * pi * k / 3 - pi / 2)),
                       static_cast<float>(2 * std::sin(2 * pi * k / 3 - pi / 2)), 0.0f});
  testsup::write_file("dat/demos/drovnik/lotus.3d", model_file(corners, {{0, 1, 2}}));
  send(SRC_MSG_INIT);
  ASSERT_EQ(vectvid_clip_frames(0), 1);
  const spot clip_corner[3] = {{60, 15}, {100, 84}, {20, 84}};
  const struct {
    int32_t t;
    double g;
  } cases[] = {{3000, 0}, {9000, 0.2}, {14250, 0.5},
               {20000, 14500 / 17500.0}, {22000, 0.95}, {40000, 0.95}};
  const uint32_t grey = 200 * 0x010101u;
  auto at = [&](spot p) { return frame[size_t(p.y) * 320 + size_t(p.x)] & 0xFFFFFFu; };
  for (const auto& c : cases) {
    params.start = 0;
    params.frame = 0;
    eng_time_ms = c.t;
    send(SRC_MSG_RENDER);
    spot s[3];
    spot m{0, 0};
    for (int k = 0; k < 3; ++k) {
      const spot v = screen_of(corners[size_t(k)], c.t);
      const double vx = std::trunc(v.x), vy = std::trunc(v.y);
      s[k] = {std::trunc(clip_corner[k].x + (vx - clip_corner[k].x) * c.g),
              std::trunc(clip_corner[k].y + (vy - clip_corner[k].y) * c.g)};
      m = {m.x + s[k].x / 3, m.y + s[k].y / 3};
    }
    EXPECT_EQ(at(m), grey) << c.t << " ms";
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(at(step_to(s[k], m, 5)), grey) << "corner " << k << " at " << c.t << " ms";
      EXPECT_NE(at(step_to(s[k], m, -4)), grey) << "corner " << k << " at " << c.t << " ms";
    }
  }
}

TEST_F(Vectvid, NoModelStillRendersTheTriangles) {
  const std::string clip0 = packed("demos/drovnik/aviplay.vec");
  const std::string clip1 = packed("demos/drovnik/aviplay3.vec");
  pack_close();
  testsup::write_file("dat/demos/drovnik/aviplay.vec", clip0);
  testsup::write_file("dat/demos/drovnik/aviplay3.vec", clip1);
  send(SRC_MSG_INIT);
  EXPECT_EQ(vectvid_clip_frames(0), 240);
  eng_time_ms = 20000;  // deep into the melt: no faces to melt into
  send(SRC_MSG_RENDER);
  EXPECT_FALSE(black());
}
}  // namespace

// Two rows of the source rendered by the render workers at once, each with its own model.
TEST(VectvidThreads, TwoRowsInRenderModeFour) {
  testsup::ScratchDir dir;
  std::filesystem::create_symlink(testsup::build_dir() + "/sormandelix.dat", "sormandelix.dat");
  testsup::write_file("sormandelix.ini", "nosound\ntimeline_play\nfps25\nres_x=160\nres_y=120\n"
                                         "render_mth=4\nsource_vectvid\n");
  ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1);
  ASSERT_EQ(eng_render_mode, 4);
  const int32_t idx = src_registry_find("vectvid");
  ASSERT_GE(idx, 0);
  ASSERT_EQ(src_row_load(0, idx), 1);
  ASSERT_EQ(src_row_load(1, idx), 1);
  EXPECT_EQ(eng_run_frames(40), 40);
  eng_shutdown();
}
