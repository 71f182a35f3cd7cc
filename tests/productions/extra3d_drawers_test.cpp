// The extra3d face drawers' choices, one table: which faces each drawer draws (band ends, the
// streaks' side, the flying faces' normal, the blink phase, the front and parity tests) and the
// values it hands on, worked out apart from the code from the drawers' rules (the spikes and the
// tumbling light by tests/worked_values.py). Each row's expected frame is drawn with the shared
// routines (face curve, path curve, subdivision fill, face fill, line) at those values.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/mem.h"
#include "gfx/coltab.h"
#include "gfx/lines.h"
#include "gfx/model.h"
#include "gfx/trifill.h"
#include "sources/productions/extra3d.h"
#include "sources/productions/extra3d_draw.h"

namespace extra3d_drawers {
constexpr int32_t W = 96, H = 64, faces = 400;
const uint8_t white[3] = {255, 255, 255};

using drawer = void (*)(uint32_t*, int32_t, face*);

// The drawers' world: a 96 x 64 frame, slot 0's path mesh (every face's corner c walks 32
// vertices of its own third of the screen, 4096 deep so that camera x, y land on pixel
// 48 + x, 32 - y) with its path table, hit times for 400 faces, and one face to hand over.
class Extra3dDrawers : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!coltab) gfx_init();
    keep_w_ = screen_width, keep_h_ = screen_height, keep_time_ = eng_time_ms;
    keep_max_ = extra3d_max_faces, keep_hits_ = extra3d_cur_hits;
    keep_mesh_ = extra3d_slot_mesh[0], keep_paths_ = extra3d_slot_paths[0], keep_flare_ = extra3d_slot_flare[0];
    keep_band_[0] = extra3d_band_start, keep_band_[1] = extra3d_band_width, keep_band_[2] = extra3d_fade_ms;
    keep_band_[3] = extra3d_shrink, keep_reveal_ = extra3d_reveal, keep_sweep_ = extra3d_sweep;
    screen_width = W, screen_height = H;
    ASSERT_EQ(mdl_mesh_alloc(&paths_mesh_, 96, faces), 1);
    for (int c = 0; c < 3; ++c)
      for (int j = 0; j < 32; ++j) {
        vertex& v = paths_mesh_.vertices[32 * c + j];
        v.tx = static_cast<float>(-44 + 32 * c + (j % 4) * 6);
        v.ty = static_cast<float>(22 - j * 1.25);
        v.tz = 4096.0f;
        v.index = 32 * c + j;
      }
    table_.resize(static_cast<size_t>(faces) * extra3d_face_entries);
    for (size_t i = 0; i < table_.size(); ++i) table_[i] = static_cast<int32_t>(i % extra3d_face_entries);
    hits_.assign(faces, 0);
    extra3d_max_faces = faces;
    extra3d_cur_hits = hits_.data();
    extra3d_slot_mesh[0] = &paths_mesh_;
    extra3d_slot_paths[0] = table_.data();
  }
  void TearDown() override {
    mdl_mesh_free(&paths_mesh_);
    screen_width = keep_w_, screen_height = keep_h_, eng_time_ms = keep_time_;
    extra3d_max_faces = keep_max_, extra3d_cur_hits = keep_hits_;
    extra3d_slot_mesh[0] = keep_mesh_, extra3d_slot_paths[0] = keep_paths_, extra3d_slot_flare[0] = keep_flare_;
    extra3d_band_start = keep_band_[0], extra3d_band_width = keep_band_[1], extra3d_fade_ms = keep_band_[2];
    extra3d_shrink = keep_band_[3], extra3d_reveal = keep_reveal_, extra3d_sweep = keep_sweep_;
  }
  // Corner c's path (every face has the same three).
  void path(uint32_t* f, int corner, int32_t n, int32_t alpha, float flare) {
    extra3d_draw_path(f, &paths_mesh_, table_.data() + corner * extra3d_path_len, n, alpha, flare);
  }

  mesh paths_mesh_{};
  std::vector<int32_t> table_, hits_;

 private:
  int32_t keep_w_ = 0, keep_h_ = 0, keep_time_ = 0, keep_max_ = 0, keep_band_[4] = {};
  float keep_reveal_ = 0.0f, keep_sweep_ = 0.0f;
  int32_t* keep_hits_ = nullptr;
  mesh* keep_mesh_ = nullptr;
  const int32_t* keep_paths_ = nullptr;
  float keep_flare_ = 0.0f;
};

// A camera point, and a face's corner: camera point and screen point.
struct cam {
  float x, y, z;
};
struct corner {
  float x, y, z;
  int32_t sx, sy;
};
struct face_setup {
  corner a, b, c;
  float nx, ny, nz;           // camera normal
  float mx = 0, my = 0, mz = 0;  // model normal (the tumbling light's)
};
// The usual face: 40 pixels wide around the middle, 4096 deep.
constexpr face_setup flat = {{-20, 10, 4096, 28, 22}, {20, 12, 4096, 68, 20}, {0, -14, 4096, 48, 46}, 0, 0, -0.5f};

face_setup with_normal(face_setup s, float nx, float ny, float nz) {
  s.nx = nx, s.ny = ny, s.nz = nz;
  return s;
}
face_setup with_depth(face_setup s, float z) {
  s.a.z = s.b.z = s.c.z = z;
  return s;
}
face_setup with_screen(face_setup s, int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy) {
  s.a.sx = ax, s.a.sy = ay, s.b.sx = bx, s.b.sy = by, s.c.sx = cx, s.c.sy = cy;
  return s;
}
face_setup with_camera(face_setup s, cam a, cam b, cam c) {
  s.a = {a.x, a.y, a.z, s.a.sx, s.a.sy}, s.b = {b.x, b.y, b.z, s.b.sx, s.b.sy}, s.c = {c.x, c.y, c.z, s.c.sx, s.c.sy};
  return s;
}

// The context a row sets before its drawer runs (the rest stays at these).
struct context {
  int32_t time = 7600, band_start = 5, band_width = 3, fade = 60;
  float reveal = 0, sweep = 0, flare = 0;
  int32_t hit_index = -1, hit = 0;  // one face's hit time before the call
};

struct row {
  const char* name;
  drawer draw;
  int32_t index;
  face_setup face;
  context ctx;
  // Draws what the drawer should draw (nothing: leave the frame black).
  std::function<void(uint32_t*)> want;
  int32_t hit_after = 0;  // the hit time of the row's face (or hit_index) after the call
};

void curve(uint32_t* f, cam a, cam b, cam c, int32_t byte) {
  const float pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z}, pc[3] = {c.x, c.y, c.z};
  extra3d_face_curve(f, pa, pb, pc, byte);
}
void line(uint32_t* f, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t opacity = 255) {
  gfx_line_aa(f, x0, y0, x1, y1, white, opacity, 0);
}
// The flat face's screen triangle filled in one colour.
void screen_face(uint32_t* f, uint8_t r, uint8_t g, uint8_t b) {
  face fc{};
  vertex v[3]{};
  v[0].sx = 28, v[0].sy = 22, v[1].sx = 68, v[1].sy = 20, v[2].sx = 48, v[2].sy = 46;
  fc.a = &v[0], fc.b = &v[1], fc.c = &v[2];
  const uint8_t colour[3] = {r, g, b};
  gfx_fill_face(f, 0, &fc, colour);
}

// The subdivision of a face with screen corners A, B, C into (A, B, M) and (M, B, C), M the
// middle of A and C.
void halves(uint32_t* f, const face_setup& s, int32_t la, int32_t lb, int32_t lm, int32_t lc, uint8_t grey, int32_t depth) {
  const float A[2] = {static_cast<float>(s.a.sx), static_cast<float>(s.a.sy)};
  const float B[2] = {static_cast<float>(s.b.sx), static_cast<float>(s.b.sy)};
  const float C[2] = {static_cast<float>(s.c.sx), static_cast<float>(s.c.sy)};
  const float M[2] = {(A[0] + C[0]) / 2, (A[1] + C[1]) / 2};
  const uint8_t colour[3] = {grey, grey, grey};
  extra3d_subdivide_fill(f, 0, A, la, B, lb, M, lm, colour, 1, depth);
  extra3d_subdivide_fill(f, 0, M, lm, B, lb, C, lc, colour, 1, depth);
}

TEST_F(Extra3dDrawers, EachDrawerDrawsTheFacesItsRulesChoose) {
  // Flying faces: hit at 7000 (7000 mod 7 = 0), fade 60: at 7600 they have flown 10.
  const cam a1{-20, 10, 4096}, b1{20, 12, 4096}, c1{0, -14, 4096};
  const face_setup fly = with_normal(flat, 0.5f, 0.5f, -0.5f);
  context hit10;
  hit10.hit = 7000;
  context hit50 = hit10, hit51 = hit10, hit_odd = hit10;
  hit50.time = 10000, hit51.time = 10060;
  hit_odd.hit = 7001, hit_odd.time = 7001 + 10 * 57;  // 7001 mod 7 = 1: divisor 57
  // Streaks of faces deeper than nothing (z-bar = -31) at reveal -9.5: length 15 - |cy - 32|.
  context streak;
  streak.reveal = -9.5f;
  const face_setup near = with_depth(flat, 0);
  // The reveal fill of a face 100 deep (z-bar 69) lit by n_x = 0.6 (grey 100).
  const face_setup lit = with_normal(with_depth(flat, 100), 0.6f, 0, -0.5f);
  auto reveal = [](float r) {
    context c;
    c.reveal = r;
    return c;
  };
  // Band 5..8, slot flare 0.5.
  context band;
  band.flare = 0.5f;
  context band_hit = band;
  band_hit.hit = 1234;
  context sweep = band;
  sweep.sweep = -10;  // a.x = -20: alpha 255 - 7 x 10
  context sweep10 = sweep;
  sweep10.sweep = 10;  // alpha 255 - 7 x 30
  auto at = [](int32_t t, float flare = 0) {
    context c;
    c.time = t;
    c.flare = flare;
    return c;
  };
  // Spikes of a face centred at (0, 0, 500) with normal (0.5, -0.5, 0.5).
  const face_setup spike = with_normal(with_camera(flat, {-3, -3, 500}, {3, -3, 500}, {0, 6, 500}), 0.5f, -0.5f, 0.5f);
  context spike12 = hit10, spike100 = hit10, spike101 = hit10;
  spike12.time = 7720, spike100.time = 13000, spike101.time = 13060;
  auto spike_lines = [](int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t px, int32_t py) {
    return [=](uint32_t* f) {
      line(f, x1, y1, px, py, 232);
      line(f, x2, y2, px, py, 232);
    };
  };
  // The tumbling light of the model normal (0.5, -0.25, 0.75); the fill's levels at sweep -10:
  // a 255 - 5 x 10, b 5 x 30, c 255 - 5 x 4, M their mean of a and c.
  face_setup tumble = with_normal(flat, 0, 0, 0);
  tumble.mx = 0.5f, tumble.my = -0.25f, tumble.mz = 0.75f;
  context tumble0 = at(0), tumble1000 = at(1000);
  tumble0.sweep = tumble1000.sweep = -10;
  context paths0 = at(0, 0.25f), paths1000 = at(1000, 0.25f);

  const row rows[] = {
      // Streaks: every fourth face, from its centre away from the vertical middle.
      {"streak left of the middle", extra3d_draw_streaks, 4, with_screen(near, 30, 28, 36, 30, 33, 32), streak,
       [](uint32_t* f) { line(f, 33, 30, 20, 31); line(f, 33, 32, 20, 31); }},
      {"streak on the middle runs left", extra3d_draw_streaks, 8, with_screen(near, 46, 34, 48, 36, 50, 38), streak,
       [](uint32_t* f) { line(f, 48, 36, 37, 37); line(f, 48, 38, 37, 37); }},
      {"streak right of the middle", extra3d_draw_streaks, 12, with_screen(near, 47, 28, 49, 30, 51, 32), streak,
       [](uint32_t* f) { line(f, 49, 30, 62, 31); line(f, 49, 32, 62, 31); }},
      {"streak of a face not fourth", extra3d_draw_streaks, 6, with_screen(near, 30, 28, 36, 30, 33, 32), streak,
       nullptr},
      {"streak at the reveal depth", extra3d_draw_streaks, 4, with_screen(with_depth(flat, 21.5f), 30, 28, 36, 30, 33, 32),
       streak, [](uint32_t* f) { line(f, 33, 30, 20, 31); line(f, 33, 32, 20, 31); }},
      {"streak past the reveal", extra3d_draw_streaks, 4, with_screen(with_depth(flat, 22), 30, 28, 36, 30, 33, 32),
       streak, nullptr},
      // Reveal fill: flat at an eighth below depth 2, finer as the reveal passes the face.
      {"reveal 0.2 past: flat", extra3d_draw_reveal_fill, 0, lit, reveal(69.2f),
       [](uint32_t* f) { screen_face(f, 12, 12, 12); }},
      {"reveal 0.5 past: depth 4", extra3d_draw_reveal_fill, 0, lit, reveal(69.5f),
       [lit](uint32_t* f) { halves(f, lit, 32, 128, 143, 255, 100, 4); }},
      {"reveal 1 past: depth 8", extra3d_draw_reveal_fill, 0, lit, reveal(70.0f),
       [lit](uint32_t* f) { halves(f, lit, 32, 128, 143, 255, 100, 8); }},
      {"reveal short of the face", extra3d_draw_reveal_fill, 0, lit, reveal(68.9f), nullptr},
      // Face curve and map fill.
      {"face curve at n_z -0.5", extra3d_draw_face_curve, 3, flat, context{},
       [&](uint32_t* f) { curve(f, a1, b1, c1, 126); }},
      {"map fill facing right", extra3d_draw_map_fill, 3, with_normal(flat, 0.01f, 0, 0), context{}, nullptr},
      {"map fill at n_x 0", extra3d_draw_map_fill, 3, with_normal(flat, 0, 0, 0), context{},
       [](uint32_t* f) { screen_face(f, 253, 250, 244); }},
      {"map fill at n_x -0.5", extra3d_draw_map_fill, 3, with_normal(flat, -0.5f, 0, 0), context{},
       [](uint32_t* f) { screen_face(f, 126, 253, 250); }},
      // Flying curves: the normal turned away from the viewing axis by corner a's side.
      {"flying, not hit", extra3d_draw_flying_curve, 3, fly, context{}, [&](uint32_t* f) { curve(f, a1, b1, c1, 126); }},
      {"flying, a left and above: n_x negated", extra3d_draw_flying_curve, 3, fly, hit10,
       [](uint32_t* f) { curve(f, {-25, 15, 4091}, {15, 17, 4091}, {-5, -9, 4091}, 126); }, 7000},
      {"flying, a right and below: n_x kept positive, n_y negated", extra3d_draw_flying_curve, 3,
       with_normal(with_camera(flat, {20, -10, 4096}, {-20, -12, 4096}, {0, 14, 4096}), -0.5f, 0.5f, -0.5f), hit10,
       [](uint32_t* f) { curve(f, {25, -15, 4091}, {-15, -17, 4091}, {5, 9, 4091}, 126); }, 7000},
      {"flying, a on both axes: normal kept", extra3d_draw_flying_curve, 3,
       with_normal(with_camera(flat, {0, 0, 4096}, {20, 12, 4096}, {-20, -14, 4096}), -0.5f, 0.5f, -0.5f), hit10,
       [](uint32_t* f) { curve(f, {-5, 5, 4091}, {15, 17, 4091}, {-25, -9, 4091}, 126); }, 7000},
      {"flying, a left and below, normal that way: kept", extra3d_draw_flying_curve, 3,
       with_normal(with_camera(flat, {-20, -10, 4096}, {20, -12, 4096}, {0, 14, 4096}), -0.5f, -0.5f, -0.5f), hit10,
       [](uint32_t* f) { curve(f, {-25, -15, 4091}, {15, -17, 4091}, {-5, 9, 4091}, 126); }, 7000},
      {"flying, flight 50", extra3d_draw_flying_curve, 3, fly, hit50,
       [](uint32_t* f) { curve(f, {-45, 35, 4071}, {-5, 37, 4071}, {-25, 11, 4071}, 126); }, 7000},
      {"flying, flight past 50", extra3d_draw_flying_curve, 3, fly, hit51, nullptr, 7000},
      {"flying, hit at 7001: divisor 57", extra3d_draw_flying_curve, 3, fly, hit_odd,
       [](uint32_t* f) { curve(f, {-25, 15, 4091}, {15, 17, 4091}, {-5, -9, 4091}, 126); }, 7001},
      {"flying front, facing away", extra3d_draw_flying_curve_front, 3, fly, hit10, nullptr, 7000},
      {"flying front, edge on", extra3d_draw_flying_curve_front, 3, with_normal(flat, 0.5f, 0.5f, 0), hit10,
       [](uint32_t* f) { curve(f, {-25, 15, 4096}, {15, 17, 4096}, {-5, -9, 4096}, 255); }, 7000},
      // Band paths: faces 5..8, ends included; the first visit stamps the hit time.
      {"band: face before it", extra3d_draw_band_paths, 4, flat, band, nullptr, 0},
      {"band: first face", extra3d_draw_band_paths, 5, flat, band,
       [this](uint32_t* f) { path(f, 0, 32, 255, 0.5f); path(f, 1, 32, 255, 0.5f); path(f, 2, 32, 255, 0.5f); }, 7600},
      {"band: last face", extra3d_draw_band_paths, 8, flat, band,
       [this](uint32_t* f) { path(f, 0, 32, 255, 0.5f); path(f, 1, 32, 255, 0.5f); path(f, 2, 32, 255, 0.5f); }, 7600},
      {"band: face after it", extra3d_draw_band_paths, 9, flat, band, nullptr, 0},
      {"band: face hit before", extra3d_draw_band_paths, 6, flat, band_hit,
       [this](uint32_t* f) { path(f, 0, 32, 255, 0.5f); path(f, 1, 32, 255, 0.5f); path(f, 2, 32, 255, 0.5f); }, 1234},
      // Sweep paths: the band over the index's low byte; alpha from corner a's distance.
      {"sweep: face 261 is 5", extra3d_draw_sweep_paths, 261, flat, sweep,
       [this](uint32_t* f) { path(f, 0, 32, 185, 0.5f); path(f, 1, 32, 185, 0.5f); path(f, 2, 32, 185, 0.5f); }},
      {"sweep: face 264 is 8", extra3d_draw_sweep_paths, 264, flat, sweep10,
       [this](uint32_t* f) { path(f, 0, 32, 45, 0.5f); path(f, 1, 32, 45, 0.5f); path(f, 2, 32, 45, 0.5f); }},
      {"sweep: face 9", extra3d_draw_sweep_paths, 9, flat, sweep, nullptr},
      {"sweep: face 4", extra3d_draw_sweep_paths, 260, flat, sweep, nullptr},
      // Blink: corner a's path when the index's low four bits equal (time >> 6) mod 15.
      {"blink 63 ms, face 0", extra3d_draw_blink_path, 0, flat, at(63, 0.5f),
       [this](uint32_t* f) { path(f, 0, 32, 96, 0.5f); }},
      {"blink 64 ms, face 0", extra3d_draw_blink_path, 0, flat, at(64, 0.5f), nullptr},
      {"blink 64 ms, face 17", extra3d_draw_blink_path, 17, flat, at(64, 0.5f),
       [this](uint32_t* f) { path(f, 0, 32, 96, 0.5f); }},
      {"blink 896 ms, face 30", extra3d_draw_blink_path, 30, flat, at(896, 0.5f),
       [this](uint32_t* f) { path(f, 0, 32, 96, 0.5f); }},
      {"blink 960 ms, face 15", extra3d_draw_blink_path, 15, flat, at(960, 0.5f), nullptr},
      {"blink 960 ms, face 32", extra3d_draw_blink_path, 32, flat, at(960, 0.5f),
       [this](uint32_t* f) { path(f, 0, 32, 96, 0.5f); }},
      // Spikes: even hit faces facing the viewer, 1/k of the flight, k = ((i >> 6) & 5) + 2.
      {"spike face 0, k 2", extra3d_draw_spikes, 0, spike, spike12, spike_lines(48, 31, 47, 32, 23, 7), 7000},
      {"spike face 64, k 3", extra3d_draw_spikes, 64, spike, spike12, spike_lines(48, 31, 47, 32, 31, 15), 7000},
      {"spike face 128, k 2", extra3d_draw_spikes, 128, spike, spike12, spike_lines(48, 31, 47, 32, 23, 7), 7000},
      {"spike face 256, k 6", extra3d_draw_spikes, 256, spike, spike12, spike_lines(48, 31, 47, 32, 39, 23), 7000},
      {"spike face 320, k 7", extra3d_draw_spikes, 320, spike, spike12, spike_lines(48, 31, 47, 32, 40, 24), 7000},
      {"spike at flight 100", extra3d_draw_spikes, 0, spike, spike100, spike_lines(54, 25, 41, 38, -167, -183), 7000},
      {"spike past flight 100", extra3d_draw_spikes, 0, spike, spike101, nullptr, 7000},
      {"spike of an odd face", extra3d_draw_spikes, 65, spike, spike12, nullptr, 7000},
      {"spike facing away", extra3d_draw_spikes, 0, with_normal(spike, 0.5f, -0.5f, -0.5f), spike12, nullptr, 7000},
      {"spike not hit", extra3d_draw_spikes, 2, spike, at(7720), nullptr},
      // The tumbling light: the model normal turned by time / 400, / 555, / 333.
      {"tumble fill at 0 ms", extra3d_draw_tumble_fill, 3, tumble, tumble0,
       [tumble](uint32_t* f) { halves(f, tumble, 205, 150, 220, 235, 62, 8); }},
      {"tumble fill at 1000 ms", extra3d_draw_tumble_fill, 3, tumble, tumble1000,
       [tumble](uint32_t* f) { halves(f, tumble, 205, 150, 220, 235, 227, 8); }},
      {"tumble fill facing away", extra3d_draw_tumble_fill, 3, with_normal(tumble, 0, 0, -0.01f), tumble0, nullptr},
      {"tumble paths at 0 ms", extra3d_draw_tumble_paths, 25, tumble, paths0,
       [this](uint32_t* f) { path(f, 0, 16, 48, 0.75f); path(f, 1, 16, 96, 0.75f); path(f, 2, 16, 48, 0.75f); }},
      {"tumble paths at 1000 ms", extra3d_draw_tumble_paths, 25, tumble, paths1000,
       [this](uint32_t* f) { path(f, 0, 16, 211, 0.75f); path(f, 1, 16, 170, 0.75f); path(f, 2, 16, 51, 0.75f); }},
      {"tumble paths facing away", extra3d_draw_tumble_paths, 25, with_normal(tumble, 0, 0, -0.01f), paths0, nullptr},
  };

  for (const row& r : rows) {
    const context& c = r.ctx;
    eng_time_ms = c.time;
    extra3d_band_start = c.band_start, extra3d_band_width = c.band_width, extra3d_fade_ms = c.fade;
    extra3d_shrink = 0, extra3d_reveal = c.reveal, extra3d_sweep = c.sweep, extra3d_slot_flare[0] = c.flare;
    std::fill(hits_.begin(), hits_.end(), 0);
    hits_[static_cast<size_t>(r.index)] = c.hit;
    const face_setup& s = r.face;
    vertex v[4]{};
    const corner* k[3] = {&s.a, &s.b, &s.c};
    for (int i = 0; i < 3; ++i) v[i].tx = k[i]->x, v[i].ty = k[i]->y, v[i].tz = k[i]->z, v[i].sx = k[i]->sx, v[i].sy = k[i]->sy;
    v[3].tx = s.nx, v[3].ty = s.ny, v[3].tz = s.nz, v[3].x = s.mx, v[3].y = s.my, v[3].z = s.mz, v[3].kind = 1;
    face fc{};
    fc.a = &v[0], fc.b = &v[1], fc.c = &v[2], fc.normal = &v[3], fc.index = r.index;

    std::vector<uint32_t> got(static_cast<size_t>(W) * (H + 1), 0), want(got);
    r.draw(got.data(), 0, &fc);
    if (r.want) {
      r.want(want.data());
      EXPECT_TRUE(std::any_of(want.begin(), want.end(), [](uint32_t p) { return (p & 0xFFFFFF) != 0; })) << r.name;
    }
    int32_t differ = 0;
    for (size_t i = 0; i < got.size(); ++i) differ += got[i] != want[i];
    EXPECT_EQ(differ, 0) << r.name;
    EXPECT_EQ(hits_[static_cast<size_t>(r.index)], r.hit_after) << r.name;
    EXPECT_EQ(std::count(hits_.begin(), hits_.end(), 0), faces - (r.hit_after != 0)) << r.name;
  }
}
}  // namespace extra3d_drawers
