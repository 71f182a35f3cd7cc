// The "izocube" source: parameter lines and their bounds, the box drawn at its place on a small
// frame and its outline, a field of boxes waving by their index (worked out in
// tests/worked_values_sources.py), frames that depend on the row's block and the clock alone,
// and far clock values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/clock.h"
#include "gfx/random.h"
#include "sources/generative/izocube.h"
#include "tests/generative/gen_test_frame.h"

namespace {
using gentest::SmallScreen;

izocube_block reset_block(SmallScreen& sc) {
  const source_ctx c = sc.send(izocube_proc, SRC_MSG_RESET, nullptr);
  izocube_block b;
  std::memcpy(&b, c.live_block, sizeof b);
  return b;
}

std::vector<std::string> save(SmallScreen& sc, izocube_block* b) {
  gentest::saved_lines().clear();
  sc.send(izocube_proc, SRC_MSG_SAVE, b);
  return gentest::saved_lines();
}

TEST(Izocube, LinesSaveLoadAndBounds) {
  SmallScreen sc(16, 16);
  izocube_block b = reset_block(sc);
  EXPECT_EQ(save(sc, &b), (std::vector<std::string>{
                              "num,999", "size,16", "mov,4,0", "col1,0,0,0", "col2,0,0,0",
                              "col3,0,0,0", "col4,0,0,0", "sizeA,2000,32,1,128", "sizeX,2000,32,1,0",
                              "sizeY,2000,32,1,0", "sizeZ,2000,32,1,0", "moveX,2000,0,1,0",
                              "moveY,2000,0,1,0"}));
  for (const char* l : {"num,12", "size,40", "mov,-3,9", "col1,1,2,3", "col2,4,5,6", "col3,7,8,9",
                        "col4,10,11,12", "sizeA,100,2,3,4", "sizex,200,5,6,7", "SIZEY,300,8,9,10",
                        "sizeZ,400,11,12,13", "movex,500,14,15,16", "moveY,600,17,18,19"})
    sc.send(izocube_proc, SRC_MSG_LOAD_LINE, &b, 0, l);
  const std::vector<std::string> first = save(sc, &b);
  izocube_block fresh{};
  for (const std::string& l : first) sc.send(izocube_proc, SRC_MSG_LOAD_LINE, &fresh, 0, l.c_str());
  EXPECT_EQ(save(sc, &fresh), first);
  EXPECT_EQ(first[5], "col3,7,8,9");
  EXPECT_EQ(fresh.col[2][2], 7);
  EXPECT_EQ(fresh.col[2][0], 9);

  struct Row {
    const char* line;
    int index;          // saved line it changes
    const char* saved;
  };
  const Row rows[] = {
      {"col1,300,-5,7", 3, "col1,255,0,7"},
      {"sizea,0,5000,9999,1", 7, "sizeA,1,1000,512,1"},
      {"num,5000", 0, "num,1024"},
      {"num,-1", 0, "num,0"},
      {"size,0", 1, "size,16"},
      {"mov,99,-99", 2, "mov,64,-64"},
      {"movey,-1,-1,-1,99999", 12, "moveY,1,0,0,1024"},
      {"sizez", 10, "sizeZ,1,0,0,0"},
  };
  for (const Row& r : rows) {
    izocube_block c = fresh;
    sc.send(izocube_proc, SRC_MSG_LOAD_LINE, &c, 0, r.line);
    std::vector<std::string> want = first;
    want[r.index] = r.saved;
    EXPECT_EQ(save(sc, &c), want) << r.line;
  }
  for (const char* l : {"col5,1,2,3", "nums,3", "sizeab,1,2,3,4", "",
                        "num_and_a_key_far_too_long_to_be_any_key,5"}) {
    izocube_block c = fresh;
    sc.send(izocube_proc, SRC_MSG_LOAD_LINE, &c, 0, l);
    EXPECT_EQ(std::memcmp(&c, &fresh, sizeof c), 0) << l;
  }
}

TEST(Izocube, NoBoxesShowTheBackgroundOnly) {
  SmallScreen sc(16, 12);
  izocube_block b = reset_block(sc);
  sc.send(izocube_proc, SRC_MSG_LOAD_LINE, &b, 0, "col4,1,2,3");
  sc.send(izocube_proc, SRC_MSG_LOAD_LINE, &b, 0, "col1,200,0,0");
  sc.send(izocube_proc, SRC_MSG_LOAD_LINE, &b, 0, "num,0");
  sc.send(izocube_proc, SRC_MSG_RENDER, &b);
  for (int i = 0; i < 16 * 12; ++i) ASSERT_EQ(sc.frame[i], 0x010203u) << i;
  EXPECT_EQ(sc.frame[16 * 12], 0xDEADBEEFu);
}

TEST(Izocube, OneBoxAtItsPlace) {
  SmallScreen sc(64, 48);
  izocube_block b = reset_block(sc);
  for (const char* l : {"num,1", "size,16", "sizea,2000,32,1,0", "mov,64,64", "col1,200,0,0",
                        "col2,0,200,0", "col3,0,0,200", "col4,9,9,9"})
    sc.send(izocube_proc, SRC_MSG_LOAD_LINE, &b, 0, l);
  // The first two draws after seeding with 4919 place the box; pick a time that puts its
  // front-bottom corner at x 24..40, y 30..40.
  gfx_srand(4919);
  const int32_t r1 = gfx_rand(), r2 = gfx_rand();
  int32_t t = 0, x = 0, y = 0;
  for (t = 0; t < 576 * 560; ++t) {
    x = -256 + (r1 + t) % 576;
    y = -256 + (r2 + t) % 560;
    if (x >= 24 && x <= 40 && y >= 30 && y <= 40) break;
  }
  ASSERT_LT(t, 576 * 560);
  const int32_t keep_t = eng_time_ms;
  eng_time_ms = t;
  sc.send(izocube_proc, SRC_MSG_RENDER, &b);
  // Extents 16: right axis (13, -8), left axis (-13, -8), height 16.
  EXPECT_EQ(sc.at(x + 6, y - 8), 0xC80000u);
  EXPECT_EQ(sc.at(x - 6, y - 8), 0x00C800u);
  EXPECT_EQ(sc.at(x, y - 24), 0x0000C8u);
  EXPECT_EQ(sc.at(x + 10, y - 12), 0xC80000u);
  EXPECT_EQ(sc.at(x + 20, y - 8), 0x090909u);
  EXPECT_EQ(sc.at(x, y + 3), 0x090909u);
  // The same time gives the same frame whatever else drew random numbers meanwhile.
  const std::vector<uint32_t> first = sc.frame;
  for (int i = 0; i < 1000; ++i) gfx_rand();
  sc.send(izocube_proc, SRC_MSG_RENDER, &b);
  EXPECT_EQ(sc.frame, first);
  eng_time_ms = keep_t;
}

// A field of 60 boxes of extents 16 on a 160 x 120 frame, placed as tests/worked_values_sources.py
// (izocube_boxes) works out: box i's draws r1, r2 after seeding with 4919, scrolled by mov x T / 64
// and mov y T / 64 through the band 512 wider and higher than the frame, and moved by moveX and
// moveY, whose waves run i x 100 and i x 60 ms ahead with phase steps 7 and 3 per box. Each probe
// lies inside the right (1), left (2) or top (3) face of a box whole on the frame that no later
// box covers.
TEST(Izocube, FieldOfBoxesWavesByTheirIndex) {
  struct probe {
    int x, y, face;
  };
  struct field_case {
    int32_t t;
    std::vector<probe> probes;
  };
  // Boxes in view at 12345: 6 (135, 102), 8 (69, 116), 29 (64, 80), 30 (87, 92), 51 (104, 64),
  // 56 (20, 81); at 777, among others 4 (47, 84), 16 (66, 40), 25 (53, 38), 43 (11, 113), 44
  // (103, 26).
  const field_case cases[] = {
      {12345, {{141, 94, 1}, {129, 94, 2}, {135, 78, 3}, {70, 72, 1}, {58, 72, 2}, {64, 56, 3},
               {93, 84, 1},  {81, 84, 2},  {87, 68, 3},  {110, 56, 1}, {98, 56, 2}, {104, 40, 3},
               {26, 73, 1},  {14, 73, 2},  {20, 57, 3}}},
      {777, {{53, 76, 1}, {41, 76, 2}, {47, 60, 3}, {72, 32, 1}, {59, 30, 1}, {47, 30, 2}, {53, 14, 3}}},
  };
  const uint32_t colour[4] = {0x090909u, 0xC80000u, 0x00C800u, 0x0000C8u};
  SmallScreen sc(160, 120);
  izocube_block b = reset_block(sc);
  for (const char* l : {"num,60", "size,16", "mov,5,-3", "sizea,2000,32,1,0", "sizex,2000,32,1,0",
                        "sizey,2000,32,1,0", "sizez,2000,32,1,0", "movex,3000,7,100,40", "movey,2000,3,60,30",
                        "col1,200,0,0", "col2,0,200,0", "col3,0,0,200", "col4,9,9,9"})
    sc.send(izocube_proc, SRC_MSG_LOAD_LINE, &b, 0, l);
  const int32_t keep_t = eng_time_ms;
  for (const field_case& c : cases) {
    eng_time_ms = c.t;
    sc.send(izocube_proc, SRC_MSG_RENDER, &b);
    for (const probe& p : c.probes)
      EXPECT_EQ(sc.at(p.x, p.y), colour[p.face]) << p.x << "," << p.y << " t " << c.t;
    EXPECT_EQ(sc.at(0, 0), colour[0]) << c.t;
  }
  eng_time_ms = keep_t;
}

TEST(Izocube, FarClockAndFullSpeed) {
  SmallScreen sc(64, 48);
  izocube_block b = reset_block(sc);
  for (const char* l : {"mov,64,-64", "col1,200,0,0", "col2,0,200,0", "col3,0,0,200", "movex,40000,1000,512,1024",
                        "movey,1,1000,512,1024", "sizea,1,1000,512,1024", "num,1024"})
    sc.send(izocube_proc, SRC_MSG_LOAD_LINE, &b, 0, l);
  const int32_t keep_t = eng_time_ms;
  for (int32_t t : {36000000, 2147483000}) {
    eng_time_ms = t;
    sc.send(izocube_proc, SRC_MSG_RENDER, &b);
    EXPECT_GT(sc.lit(), 0);
  }
  eng_time_ms = keep_t;
}

// The outline of one box on a 40 x 32 frame, worked out apart from the code
// (tests/worked_values.py): its top corner 22 - 7.6 cut to 14 first, then the three faces'
// twelve edges as opaque anti-aliased lines in one colour over the background, nothing filled.
TEST(Izocube, OutlineDrawsTheEdgesFromTheCutCorner) {
  SmallScreen sc(40, 32);
  std::fill(sc.frame.begin(), sc.frame.begin() + 40 * 32, 0x10203040u);
  const uint8_t rgb[3] = {200, 100, 50};
  izocube_draw_cube_outline(sc.frame.data(), 20, 22, 6.7f, 5.2f, 7.6f, rgb);
  uint64_t h = 1469598103934665603ull;
  for (int i = 0; i < 40 * 32; ++i) h = (h ^ sc.frame[i]) * 1099511628211ull;
  EXPECT_EQ(h, 0xECD925C0B213B042ull);
  struct Px {
    int32_t x, y;
    uint32_t v;
  };
  // The right face's far edge ends on row 18 (from the cut corner), not 19; inside stays clear.
  for (const Px& p : {Px{21, 9, 0x10C76331u}, Px{20, 10, 0x10844F37u}, Px{16, 12, 0x10C76331u},
                      Px{23, 15, 0x10203040u}, Px{25, 18, 0x10C76331u}, Px{24, 18, 0x10624339u},
                      Px{25, 19, 0x101F2F3Fu}, Px{20, 21, 0x10C76331u}, Px{20, 22, 0x101E2E3Eu},
                      Px{21, 16, 0x101E2E3Eu}})
    EXPECT_EQ(sc.at(p.x, p.y), p.v) << p.x << ", " << p.y;
  EXPECT_EQ(sc.frame[40 * 32], 0xDEADBEEFu);
}

TEST(Izocube, InputKeepsLevelsAndPointer) {
  SmallScreen sc(64, 48);
  izocube_block b = reset_block(sc);
  input_record in{};
  in.kind = 2;
  in.key = 'E';
  source_ctx c{};
  c.input = &in;
  c.params = &b;
  izocube_proc(SRC_MSG_INPUT, &c);
  const auto* live = static_cast<const izocube_block*>(c.live_block);
  EXPECT_EQ(live->level[0], 128);
  // The three key rows Q..T, A..G and Z..B set their level to 0, 64, 128, 192 or 255 from the
  // left; both ends of every row, each from another value.
  const struct {
    uint8_t key;
    int32_t levels[3];
  } keys[] = {{'T', {255, 128, 128}}, {'Q', {0, 128, 128}}, {'G', {0, 255, 128}}, {'A', {0, 0, 128}},
              {'B', {0, 0, 255}},     {'Z', {0, 0, 0}},     {'V', {0, 0, 192}},   {'X', {0, 0, 64}},
              {'Y', {0, 0, 64}},      {'N', {0, 0, 64}}};
  for (const uint8_t k : {'D', 'C'}) {
    in.key = k;
    izocube_proc(SRC_MSG_INPUT, &c);
  }
  for (const auto& k : keys) {
    in.key = k.key;
    izocube_proc(SRC_MSG_INPUT, &c);
    for (int l = 0; l < 3; ++l) EXPECT_EQ(live->level[l], k.levels[l]) << k.key << " level " << l;
  }
  in = {};
  in.kind = 3;
  in.left = 1;
  in.mouse_x = 40;
  in.mouse_y = 4;
  izocube_proc(SRC_MSG_INPUT, &c);
  EXPECT_EQ(b.pointer[0], 32);
  EXPECT_EQ(b.pointer[1], -80);
}
}  // namespace

namespace {
// The render that walks the boxes back to front and draws only what shows, against the one
// that draws every box over the whole background.
void expect_same_as_box_by_box(int32_t w, int32_t h, const std::vector<const char*>& lines, int32_t t) {
  SmallScreen sc(w, h);
  izocube_block b = reset_block(sc);
  for (const char* l : {"col1,200,10,0", "col2,0,200,30", "col3,40,0,200", "col4,9,8,7"})
    sc.send(izocube_proc, SRC_MSG_LOAD_LINE, &b, 0, l);
  for (const char* l : lines) sc.send(izocube_proc, SRC_MSG_LOAD_LINE, &b, 0, l);
  std::vector<uint32_t> ref(sc.frame.size(), 0xDEADBEEFu);
  izocube_render_ref(&b, t, ref.data());
  izocube_render(&b, t, sc.frame.data());
  ASSERT_EQ(sc.frame, ref) << w << "x" << h << " at " << t << " " << (lines.empty() ? "" : lines[0]);
}
}  // namespace

TEST(Izocube, DrawingOnlyWhatShowsMatchesEveryBoxDrawn) {
  const std::vector<std::vector<const char*>> settings = {
      {"num,1024", "size,512"},
      {"num,1024", "size,16"},
      {"num,1024", "size,128", "mov,-64,37"},
      {"num,300", "size,64", "sizex,700,900,300,1024", "sizey,333,17,512,900", "sizez,40000,1000,0,1024"},
      {"num,700", "size,200", "movex,1500,3,7,1024", "movey,900,5,2,700", "sizea,1,0,0,1024"},
      {"num,5", "size,40"},
  };
  for (const auto& s : settings)
    for (const int32_t t : {0, 12345, 2000000001}) {
      for (const int32_t w : {1, 3, 37, 67})
        for (const int32_t h : {1, 2, 29, 45}) expect_same_as_box_by_box(w, h, s, t);
      if (t == 12345) expect_same_as_box_by_box(1280, 720, s, t);
    }
}
