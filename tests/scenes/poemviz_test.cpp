// The poem visualiser: words split from UTF-16 texts, layouts, drift, keys, parameter lines,
// and the renderer's projection, sizes, opacities, lines and depth window; its panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/log.h"
#include "gfx/blitters.h"
#include "gfx/resample.h"
#include "gfx/rings.h"
#include "gui/gui_widgets.h"
#include "gui/gui_pickers.h"
#include "tests/gui/gui_fixture.h"
#include "tests/scenes/text_fixture.h"

namespace {
class Poemviz : public TextScene {
 protected:
  poemviz_params p{};
  void start(const std::string& list) {
    testsup::write_file("dat/poemviz/list.txt", list);
    send(poemviz_proc, SRC_MSG_INIT, &p);
    send(poemviz_proc, SRC_MSG_RESET, &p);
    p = poemviz_live;
  }
  void press(uint8_t k, uint8_t ctrl = 0) {
    input_record in = key(k, ctrl);
    send(poemviz_proc, SRC_MSG_INPUT, &p, nullptr, &in);
  }
  std::vector<poem_word*> words(int32_t entry) {
    std::vector<poem_word*> v;
    for (poem_word* w = poem_entries[entry].words; w; w = w->next) v.push_back(w);
    return v;
  }
  static std::string word_text(const poem_word* w) {
    std::string s;
    for (const uint16_t* c = w->text; *c; ++c) s += static_cast<char>(*c);
    return s;
  }
};

TEST_F(Poemviz, WordsOfAText) {
  testsup::write_file("dat/poemviz/a.txt", utf16("Hello, world. Bye"));
  testsup::write_file("dat/poemviz/long.txt", utf16("x " + std::string(1500, 'w') + "!y"));
  testsup::write_file("dat/poemviz/short.txt", "\xFF");
  testsup::write_file("dat/poemviz/odd.txt", utf16("ab") + "c");
  start("a a.txt font=default.ttf unicode\nl long.txt font=default.ttf\ns short.txt\no odd.txt\n");
  ASSERT_EQ(poem_count, 4);
  std::vector<poem_word*> a = words(0);
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(word_text(a[0]), "Hello");
  EXPECT_EQ(word_text(a[1]), "world");
  EXPECT_EQ(word_text(a[2]), "Bye");
  EXPECT_EQ(a[0]->end, 0);
  EXPECT_EQ(a[1]->end, 1);
  EXPECT_EQ(a[2]->end, 0);
  EXPECT_EQ(a[0]->length, 10);
  EXPECT_NE(a[0]->picture.pixels, nullptr);
  for (poem_word* w : a) {
    EXPECT_GE(w->x, -512.0f);
    EXPECT_LE(w->z, 512.0f);
  }
  std::vector<poem_word*> l = words(1);
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[1]->length, 2048);  // 1024 letters kept
  EXPECT_EQ(l[1]->end, 1);
  EXPECT_EQ(word_text(l[2]), "y");
  EXPECT_EQ(poem_entries[2].t.loaded, 1);  // shorter than its BOM: loaded, no words
  EXPECT_EQ(poem_entries[2].words, nullptr);
  EXPECT_EQ(words(3).size(), 1u);  // the odd last byte is no character
}

// A font the text service refuses is asked for, and reported, once an entry, not once a word;
// the words keep empty pictures.
TEST_F(Poemviz, AFontThatDoesNotLoadIsAskedForOnceAnEntry) {
  testsup::write_file("dat/poemviz/b.txt", utf16("one two three four"));
  testsup::write_file("dat/fonts/broken.ttf", "not a font");
  const int mark = log_count();
  start("b b.txt font=broken.ttf unicode\n");
  ASSERT_EQ(poem_count, 1);
  const std::vector<poem_word*> b = words(0);
  ASSERT_EQ(b.size(), 4u);
  for (const poem_word* w : b) EXPECT_EQ(w->picture.pixels, nullptr);
  const auto lines = testsup::log_lines_since(mark);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("!! freetype: can't load") != std::string::npos; }),
            1);
}

TEST_F(Poemviz, LayoutsAndDrift) {
  std::string text;
  for (int i = 0; i < 20; ++i) text += "w ";
  testsup::write_file("dat/poemviz/a.txt", utf16(text + "end. after"));
  start("a a.txt font=default.ttf\n");
  p.banner = 0;
  press('3');
  EXPECT_EQ(p.layout, 2);
  std::vector<poem_word*> w = words(0);
  const struct {
    int index;
    float x, y, z;
  } grid[] = {{0, -512, -512, -512}, {1, -512, -504, -448}, {16, -512, -384, 512}, {17, -448, -512, -512}};
  for (const auto& g : grid) {
    SCOPED_TRACE(g.index);
    EXPECT_EQ(w[g.index]->x, g.x);
    EXPECT_EQ(w[g.index]->y, g.y);
    EXPECT_EQ(w[g.index]->z, g.z);
  }
  // A negative walk step (a divisor of 0) steps by 1; every layout keeps the words in place.
  send(poemviz_proc, SRC_MSG_LOAD_LINE, &p, "param1,-1");
  for (uint8_t k : {'1', '2', '3'}) {
    press(k);
    for (poem_word* x : w) {
      EXPECT_GE(x->x, -512.0f);
      EXPECT_LE(x->x, 512.0f);
    }
  }
  press('4');
  EXPECT_EQ(p.layout, 3);
  for (poem_word* x : w) EXPECT_LE(x->x, -1024.0f);
  send(poemviz_proc, SRC_MSG_TICK, &p, nullptr, nullptr, 0, 20);
  for (poem_word* x : w) EXPECT_GE(x->x, -512.0f);
  // shift_x 512: 10 units a 20-ms step, and 505 wraps to -509.
  p.shift_x = 512;
  w[0]->x = 505.0f;
  w[1]->x = 0.0f;
  w[2]->x = 502.0f;
  send(poemviz_proc, SRC_MSG_TICK, &p, nullptr, nullptr, 0, 20);
  EXPECT_EQ(w[0]->x, -509.0f);
  EXPECT_EQ(w[1]->x, 10.0f);
  EXPECT_EQ(w[2]->x, 512.0f);
  p.banner = -1;
  press('2');
  EXPECT_EQ(p.layout, 1);
}

TEST_F(Poemviz, KeysAndLines) {
  testsup::write_file("dat/poemviz/a.txt", utf16("a"));
  start("a a.txt name=one\nb a.txt name=two\nc gone.txt name=three\n\n");
  ASSERT_EQ(poem_count, 4);
  send(poemviz_proc, SRC_MSG_LOAD_LINE, &p, "banner,");  // what a save with nothing shown writes
  EXPECT_EQ(p.banner, -1);
  press('W');
  EXPECT_EQ(p.banner, 0);
  p.banner = 3;
  press('W');  // from count - 1 to none
  EXPECT_EQ(p.banner, -1);
  press('Q');  // from none to count - 1
  EXPECT_EQ(p.banner, 3);
  p.banner = 0;
  press('Q');
  EXPECT_EQ(p.banner, -1);
  press('B');  // without Ctrl: no choice
  EXPECT_EQ(p.banner, -1);
  press('B', 1);
  EXPECT_EQ(p.banner, 1);
  EXPECT_EQ(p.show, 1);
  press('C', 1);  // not loaded
  EXPECT_EQ(p.banner, 1);
  input_record m{};
  m.kind = 3;
  m.left = 1;
  m.mouse_x = 17;
  m.mouse_y = 9;
  send(poemviz_proc, SRC_MSG_INPUT, &p, nullptr, &m);
  EXPECT_EQ(p.mid_x, 17);
  EXPECT_EQ(p.mid_y, 9);

  const char* lines[] = {"col1,255,0,300", "banner,two", "grad_type,259", "pos_xs,0", "scale,-7",
                         "time_show,12345678", "nothing,3", "rot_zadd,-100"};
  for (const char* l : lines) send(poemviz_proc, SRC_MSG_LOAD_LINE, &p, l);
  EXPECT_EQ(p.col1.r, 255);
  EXPECT_EQ(p.col1.g, 0);
  EXPECT_EQ(p.col1.b, 44);
  EXPECT_EQ(p.banner, 1);
  EXPECT_EQ(p.x, -1);
  EXPECT_EQ(p.grad_type, 3);
  EXPECT_EQ(p.pos_xs, 0);
  EXPECT_EQ(p.scale, -7);
  EXPECT_EQ(p.time_show, 9999999);
  EXPECT_EQ(p.rot_zadd, -100);
  send(poemviz_proc, SRC_MSG_SAVE, &p);
  ASSERT_EQ(saved.size(), 73u);
  EXPECT_EQ(saved.front(), "banner,two");
  EXPECT_EQ(saved[1], "time_show,9999999");
  EXPECT_EQ(saved[68], "col1,255,0,44");
  EXPECT_EQ(saved.back(), "show");
  poemviz_params back{};
  std::vector<std::string> lines_saved = saved;
  for (const std::string& l : lines_saved) send(poemviz_proc, SRC_MSG_LOAD_LINE, &back, l.c_str());
  saved.clear();
  send(poemviz_proc, SRC_MSG_SAVE, &back);
  EXPECT_EQ(saved, lines_saved);
}

class PoemvizRender : public Poemviz {
 protected:
  void one_word_at(float x, float y, float z) {
    testsup::write_file("dat/poemviz/a.txt", utf16("I"));
    start("a a.txt font=default.ttf size=8\n");
    p.banner = 0;
    poem_entries[0].words->x = x;
    poem_entries[0].words->y = y;
    poem_entries[0].words->z = z;
  }
};

TEST_F(PoemvizRender, ProjectsRotatedWords) {
  one_word_at(100, 50, 256);
  p.mid_x = 20;
  p.mid_y = 30;
  send(poemviz_proc, SRC_MSG_RENDER, &p);
  const poem_word_frame* f = poemviz_row_frames(0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->sx, 20 + 200);
  EXPECT_EQ(f->sy, 30 - 100);
  EXPECT_EQ(f->depth, 256.0f);
  EXPECT_EQ(f->rx, 100.0f);
  // A depth of exactly 0 is projected at 0.001; a zero period stands still.
  poem_entries[0].words->z = 0;
  poem_entries[0].words->x = 0;
  p.pos_xs = 0;
  p.pos_xa = 100;
  p.rot_ys = 0;
  p.rot_ya = 300;
  eng_time_ms = 1234;
  send(poemviz_proc, SRC_MSG_RENDER, &p, nullptr, nullptr, 1);
  EXPECT_EQ(poemviz_row_frames(1)->depth, 0.001f);
  EXPECT_EQ(p.offset[0], 0.0f);
  EXPECT_EQ(p.angle[1], 0.0f);
}

TEST_F(PoemvizRender, SizesAndOpacitiesByDepth) {
  poemviz_reset(&p);
  p.font_scale = 64;
  p.alfa_max = 255;
  const float R = 1025.0f;
  EXPECT_EQ(poemviz_opacity(&p, 0.0f, R, 0), 255);
  EXPECT_FLOAT_EQ(poemviz_size_factor(&p, 0.0f, R, 0), 0.75f);
  EXPECT_EQ(poemviz_opacity(&p, 1024.0f, R, 0), 1);
  EXPECT_FLOAT_EQ(poemviz_size_factor(&p, 1024.0f, R, 0), (3.0f - 1024.0f / 512.5f) * 0.25f);
  p.alfa_inv = 1;
  EXPECT_EQ(poemviz_opacity(&p, 0.0f, R, 0), 0);
  p.alfa_mid = 1;
  EXPECT_EQ(poemviz_opacity(&p, 512.5f, R, 0), 255);
  p.alfa_max = 100000;  // outside the panel's range: still an opacity
  EXPECT_EQ(poemviz_opacity(&p, 512.5f, R, 0), 255);
  int32_t e[4];
  poemviz_line_ends(128, 10, 20, 50, 60, e);
  EXPECT_EQ(e[0], 30);
  EXPECT_EQ(e[1], 40);
  EXPECT_EQ(e[2], 30);
  EXPECT_EQ(e[3], 40);
  poemviz_line_ends(0, 10, 20, 50, 60, e);
  EXPECT_EQ(std::vector<int>(e, e + 4), (std::vector<int>{10, 20, 50, 60}));
  poemviz_line_ends(-128, 10, 20, 50, 60, e);
  EXPECT_EQ(std::vector<int>(e, e + 4), (std::vector<int>{50, 60, 90, 100}));
}

// The circle's place and size worked out by hand: the word at (-8, 4, 256) with scale 512 and
// middle (32, 24) projects to (32 - 16, 24 - 8) = (16, 16); alone in its depth range it has
// dz = 0, so k = (3 - 0) x 64 / 256 = 0.75 and w = trunc(picture width x 0.75); circ_scale 256
// makes the radius ((256 + 256) x (w >> 1)) >> 8 = 2 (w >> 1); the centre is lifted by
// 8 x 0.75 = 6 to (16, 10).
TEST_F(PoemvizRender, CircleSitsAboveTheWordByItsScale) {
  one_word_at(-8, 4, 256);
  p.mid_x = 32;
  p.mid_y = 24;
  p.scale = 512;
  p.scale_time = 0;
  p.mid_x_freq = p.mid_y_freq = 0;
  p.global_z = 0;
  p.font_scale = 64;
  p.font_scale_freq = 0;
  p.alfa_max = 0;  // the circle alone
  p.line = 0;
  p.circ = p.circ_full = 1;
  p.circ_alfa = 255;
  p.circ_alfa_glob = 0;
  p.circ_scale = 256;
  p.col4 = poem_rgb{255, 255, 255};
  send(poemviz_proc, SRC_MSG_RENDER, &p);
  const poem_word_frame* f = poemviz_row_frames(0);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->sx, 16.0f);
  ASSERT_EQ(f->sy, 16.0f);
  const int32_t w = static_cast<int32_t>(static_cast<float>(poem_entries[0].words->picture.width) * 0.75f);
  ASSERT_GT(w >> 1, 0);
  std::vector<uint32_t> want(frame.size(), 0);
  const uint8_t white[3] = {255, 255, 255};
  gfx_disc_aa(want.data(), 16, 10, 2 * (w >> 1), white, 255);
  EXPECT_EQ(frame, want);
}

// Worked by hand (float sines): rot_y 128 turns by 6.283185306 x 128 / 1024 = 0.78539816 about
// y, so the word at (100, 50, 256) gets rx = 100 cos - 256 sin = -110.3087, ry = 50 and depth
// 100 sin + 256 cos = 251.73, and lands at (trunc(20 + 512 x -110.3087 / 251.73),
// trunc(30 - 50 x 512 / 251.73)) = (-204, -71). With a gradient by opacity (255, the word alone
// at full alfa) each channel of the tint is c1 + (((c2 - c1) x 255) >> 8): from (10, 200, 0) to
// (250, 40, 128) that is (10 + 239, 200 - 160, 0 + 127) = (249, 40, 127).
TEST_F(PoemvizRender, TurnedWordAndGradientTint) {
  testsup::write_file("dat/poemviz/a.txt", utf16("W"));
  start("a a.txt font=default.ttf size=24\n");
  p.banner = 0;
  poem_entries[0].words->x = 100;
  poem_entries[0].words->y = 50;
  poem_entries[0].words->z = 256;
  p.mid_x = 20;
  p.mid_y = 30;
  p.rot_y = 128;
  send(poemviz_proc, SRC_MSG_RENDER, &p);
  const poem_word_frame* f = poemviz_row_frames(0);
  ASSERT_NE(f, nullptr);
  EXPECT_NEAR(f->rx, -110.308655f, 1e-3f);
  EXPECT_NEAR(f->depth, 251.73001f, 1e-3f);
  EXPECT_EQ(f->sx, -204.0f);
  EXPECT_EQ(f->sy, -71.0f);
  poem_entries[0].words->x = -8;
  poem_entries[0].words->y = 4;
  poem_entries[0].words->z = 256;
  p.rot_y = 0;
  p.mid_x = 32;
  p.mid_y = 24;
  p.global_z = 0;
  p.font_scale = 64;
  p.font_scale_freq = 0;
  p.alfa_max = 255;
  p.alfa_freq = 0;
  p.alfa_mid = p.alfa_inv = 0;
  p.line = p.circ = 0;
  p.col_grad = 1;
  p.grad_type = 0;
  p.grad_swap = 0;
  p.col1 = poem_rgb{10, 200, 0};
  p.col2 = poem_rgb{250, 40, 128};
  send(poemviz_proc, SRC_MSG_RENDER, &p);
  ASSERT_EQ(poemviz_row_frames(0)->sx, 16.0f);
  ASSERT_EQ(poemviz_row_frames(0)->sy, 16.0f);
  const image& pic = poem_entries[0].words->picture;
  // The row's scratch picture is 2 x 64 by 48 / 2: a larger size is held one below it.
  int32_t w = static_cast<int32_t>(static_cast<float>(pic.width) * 0.75f);
  int32_t h = static_cast<int32_t>(static_cast<float>(pic.height) * 0.75f);
  if (w > 128) w = 127;
  if (h > 24) h = 23;
  ASSERT_GT(w, 0);
  ASSERT_GT(h, 0);
  std::vector<uint8_t> scaled_px(static_cast<size_t>(w) * h);
  img_downscale_box4_8(scaled_px.data(), w, h, pic.pixels, pic.width, pic.height, 0);
  image scaled{};
  scaled.kind = 1;
  scaled.width = w;
  scaled.height = h;
  scaled.pixels = scaled_px.data();
  std::vector<uint32_t> want(frame.size(), 0);
  const uint8_t tint[3] = {249, 40, 127};
  gfx_blit_add_mask8(want.data(), 16 - (w >> 1), 16 - (h >> 1), w, h, &scaled, 0, 0, 255, tint);
  EXPECT_GT(std::count_if(want.begin(), want.end(), [](uint32_t v) { return v != 0; }), 20);
  EXPECT_EQ(frame, want);
}

// A word turned about all three axes, from the fixed turn, a swing and a steady spin (the
// spin's period negative too), at show times past an hour, with offsets: the angles, the turned
// place and the screen point as "python3 scenes_reference.py" works them out from the rules.
TEST_F(PoemvizRender, WordsTurnedAboutEveryAxis) {
  struct turn_case {
    float x, y, z;
    int32_t rot[3][4];  // rot, period, amplitude, spin period of x, y, z
    int32_t pos[3], scale, mid_x, mid_y, t;
    float a, b, c, rx, ry, depth;
    int32_t sx, sy;
  };
  const turn_case cases[] = {
      {100, 50, 256, {{0, 1, 0, 0}, {0, 1, 0, 0}, {200, 1, 0, 0}}, {0, 0, 0}, 512, 320, 240, 0,
       0.000000f, 0.000000f, 1.227185f, 80.7662f, -77.3099f, 256.0000f, 481, 394},
      {-40, 70, 300, {{50, 1, 0, 0}, {300, 1, 0, 0}, {700, 1, 0, 0}}, {123, -45, 5000}, 512, 320, 240, 0,
       0.306796f, 1.840777f, 4.295146f, 96.8741f, -271.6065f, 365.8310f, 455, 620},
      {30, -20, 400, {{0, 1, 0, 0}, {0, 1, 0, 0}, {10, 3000, 100, 5000}}, {0, 0, 0}, 400, 100, 80, 3725431,
       0.000000f, 0.000000f, 0.512247f, 16.3466f, -32.1370f, 400.0000f, 116, 112},
      {60, 10, 500, {{-20, 7000, 40, -7000}, {0, 1, 0, 0}, {300, 1, 0, -9000}}, {0, 0, 0}, 256, 160, 120, 3999999,
       -2.797634f, 0.000000f, -0.951052f, 179.7646f, -54.5586f, -467.3415f, 61, 90},
  };
  one_word_at(0, 0, 0);
  for (const turn_case& k : cases) {
    SCOPED_TRACE(testing::Message() << "word " << k.x << "," << k.y << "," << k.z);
    poem_word* w = poem_entries[0].words;
    w->x = k.x;
    w->y = k.y;
    w->z = k.z;
    int32_t* rot[3][4] = {{&p.rot_x, &p.rot_xs, &p.rot_xa, &p.rot_xadd},
                          {&p.rot_y, &p.rot_ys, &p.rot_ya, &p.rot_yadd},
                          {&p.rot_z, &p.rot_zs, &p.rot_za, &p.rot_zadd}};
    for (int32_t i = 0; i < 3; ++i)
      for (int32_t j = 0; j < 4; ++j) *rot[i][j] = k.rot[i][j];
    p.pos_x = k.pos[0];
    p.pos_y = k.pos[1];
    p.pos_z = k.pos[2];
    p.pos_xa = p.pos_ya = p.pos_za = 0;
    p.scale = k.scale;
    p.scale_amp = 0;
    p.mid_x = k.mid_x;
    p.mid_y = k.mid_y;
    p.mid_x_amp = p.mid_y_amp = 0;
    eng_time_ms = k.t;
    send(poemviz_proc, SRC_MSG_RENDER, &p);
    const poem_word_frame* f = poemviz_row_frames(0);
    ASSERT_NE(f, nullptr);
    EXPECT_NEAR(p.angle[0], k.a, 1e-5f);
    EXPECT_NEAR(p.angle[1], k.b, 1e-5f);
    EXPECT_NEAR(p.angle[2], k.c, 1e-5f);
    EXPECT_NEAR(f->rx, k.rx, 1e-3f);
    EXPECT_NEAR(f->ry, k.ry, 1e-3f);
    EXPECT_NEAR(f->depth, k.depth, 1e-3f);
    EXPECT_EQ(f->sx, static_cast<float>(k.sx));
    EXPECT_EQ(f->sy, static_cast<float>(k.sy));
  }
  eng_time_ms = 0;
}

TEST_F(PoemvizRender, DrawsInsideTheWindowOnly) {
  one_word_at(0, 0, 256);
  send(poemviz_proc, SRC_MSG_RENDER, &p);
  EXPECT_FALSE(black());
  const std::vector<int> box = lit_box();
  EXPECT_LE(box[0], kW / 2);
  EXPECT_GE(box[2], kW / 2 - 1);
  // Outside the depth window: black.
  p.hor_s = 300;
  send(poemviz_proc, SRC_MSG_RENDER, &p);
  EXPECT_TRUE(black());
  // A gradient type above 2 colours with col1.
  p.hor_s = 0;
  p.col_grad = 1;
  p.grad_type = 7;
  p.col1 = poem_rgb{255, 0, 0};
  p.col2 = poem_rgb{0, 0, 255};
  send(poemviz_proc, SRC_MSG_RENDER, &p);
  bool red = false;
  for (uint32_t c : frame) {
    EXPECT_EQ(c & 0xFFFFu, 0u);
    red |= (c & 0xFF0000u) != 0;
  }
  EXPECT_TRUE(red);
  // Lines and circles with every word: nothing breaks at the frame's edges.
  p.line = p.circ = 1;
  p.line_n = 3;
  p.circ_scale = 1024;
  p.scale = 4096;
  send(poemviz_proc, SRC_MSG_RENDER, &p);
}

// Line and circle opacities past 0..255 (a loaded line keeps them) hold at the ends: 300
// draws as 255, a negative value as 0.
TEST_F(PoemvizRender, LineAndCircleOpacitiesHoldAtTheirEnds) {
  testsup::write_file("dat/poemviz/a.txt", utf16("I I"));
  start("a a.txt font=default.ttf size=8\n");
  p.banner = 0;
  std::vector<poem_word*> w = words(0);
  ASSERT_EQ(w.size(), 2u);
  ASSERT_EQ(w[0]->end, 0);
  w[0]->x = -40, w[0]->y = 0, w[0]->z = 256;
  w[1]->x = 40, w[1]->y = 10, w[1]->z = 256;
  p.alfa_max = 0;  // only the line and the circles draw
  p.line_alfa_glob = p.circ_alfa_glob = 0;
  p.col3 = p.col4 = poem_rgb{255, 255, 255};
  p.circ_scale = 2048;
  const struct {
    bool circle;
    int32_t value, drawn_as;
  } cases[] = {{false, 300, 255}, {false, 256, 255}, {false, -44, 0}, {true, 300, 255}, {true, -1, 0}};
  for (const auto& c : cases) {
    auto draw = [&](int32_t alfa) {
      p.line = c.circle ? 0 : 1;
      p.circ = c.circle ? 1 : 0;
      (c.circle ? p.circ_alfa : p.line_alfa) = alfa;
      std::fill(frame.begin(), frame.end(), 0u);
      send(poemviz_proc, SRC_MSG_RENDER, &p);
      return frame;
    };
    const std::vector<uint32_t> want = draw(c.drawn_as);
    EXPECT_NE(draw(255), draw(0)) << (c.circle ? "circle" : "line");
    EXPECT_EQ(draw(c.value), want) << (c.circle ? "circle " : "line ") << c.value;
  }
}

using PoemvizPanel = GuiSurfaceTest;

TEST_F(PoemvizPanel, NamesRangesAndResets) {
  testsup::ScratchDir dir;
  const int32_t ow = screen_width, oh = screen_height;
  screen_width = 64;
  screen_height = 48;
  pack_close();
  testsup::write_file("dat/poemviz/a.txt", "\xFF\xFE");
  testsup::write_file("dat/poemviz/list.txt", "a a.txt name=" + std::string(25, 'n') + "\nb a.txt\nc a.txt\nd a.txt\ne a.txt\n");
  source_ctx ctx{};
  poemviz_proc(SRC_MSG_INIT, &ctx);
  ASSERT_EQ(poem_count, 5);
  poemviz_proc(SRC_MSG_RESET, &ctx);
  poemviz_proc(SRC_MSG_BUILD_PANEL, &ctx);
  ASSERT_NE(ctx.panel1, nullptr);
  ASSERT_NE(ctx.panel2, nullptr);
  gui_w_number* number = nullptr;
  gui_w_textfn* name = nullptr;
  gui_w_button* pos = nullptr;
  for (gui_widget* w = ctx.panel1->widgets; w; w = w->next) {
    if (w->type == GUI_W_NUMBER && w->col == 22 && w->row == 9)
      number = static_cast<gui_w_number*>(w->private_copy ? w->private_copy : w->descriptor);
    if (w->type == GUI_W_TEXTFN) name = static_cast<gui_w_textfn*>(w->descriptor);
    if (w->type == GUI_W_BUTTON && w->col == 31 && w->row == 9) pos = static_cast<gui_w_button*>(w->descriptor);
  }
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(number->minimum, -1);
  EXPECT_EQ(number->maximum, 4);
  ASSERT_NE(name, nullptr);
  uint8_t force = 0;
  EXPECT_EQ(std::string(name->get(0, &force)), "~181~no text" + std::string(13, ' '));
  poemviz_live.banner = 0;
  EXPECT_EQ(std::string(name->get(0, &force)), "~181~" + std::string(20, 'n'));
  ASSERT_NE(pos, nullptr);
  poemviz_live.scale_time = 777;
  poemviz_live.rot_xadd = 5;
  pos->click();
  std::vector<std::string> lines;
  static std::vector<std::string>* sink;
  sink = &lines;
  ctx.params = &poemviz_live;
  ctx.write_line = [](const char* l) { sink->emplace_back(l); };
  poemviz_proc(SRC_MSG_SAVE, &ctx);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "hor_e,512"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "scale_time,0"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "rot_xadd,5"), lines.end());
  poemviz_entries_free();
  screen_width = ow;
  screen_height = oh;
}
}  // namespace
