// The crypto source driven through its procedure: lines, keys and knobs, the word puzzle, the
// puzzle picture at 1280 x 720, the SVG documents, the key walk and its solver, links by
// distance and the checksum; one engine run plays it in a row.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/pack.h"
#include "gfx/rings.h"
#include "sources/scenes/crypto/crypto.h"
#include "tests/pictures/pic_fixture.h"
#include "tests/source_fixture.h"

namespace {
using pictest::Row;

constexpr int kCw = 1280, kCh = 720;

// The key's hexadecimal text (as a key dump would write it) and its 16 lines of bits.
std::vector<std::string> crypto_key_texts(const uint8_t* key_bits) {
  std::vector<std::string> t;
  std::string hex;
  for (int k = 0; k < 32; ++k) {
    int v = 0;
    for (int b = 255 - 8 * k; b >= 248 - 8 * k; --b) v = v << 1 | key_bits[b];
    char two[3];
    std::snprintf(two, sizeof two, "%02x", v);
    hex += two;
  }
  t.push_back(hex);
  t.push_back(hex.substr(0, 16));
  for (int l = 0; l < 16; ++l) {
    std::string bits;
    for (int i = 0; i < 16; ++i) bits += char('0' + key_bits[16 * l + i]);
    t.push_back(bits);
  }
  return t;
}

class Crypto : public pictest::Pictures {
 protected:
  int log_mark = 0;
  void SetUp() override {
    Pictures::SetUp();
    const std::string pack = "\"" + testsup::build_dir() + "/sormandelix.dat\"";
    ASSERT_EQ(pack_open(pack.c_str()), 0);
    screen(kCw, kCh);
    log_mark = log_count();
  }
  void TearDown() override {
    // No log line of any test holds the key in any written form.
    const image* key = crypto_picture(4);
    if (key && key->pixels && img_bytes(key) >= 256) {
      uint8_t bits[256];
      for (int i = 0; i < 256; ++i) bits[i] = key->pixels[i] != 0;
      std::string all;
      for (const std::string& l : testsup::log_lines_since(log_mark)) all += l + "\n";
      for (const std::string& t : crypto_key_texts(bits)) EXPECT_EQ(all.find(t), std::string::npos) << t;
    }
    source_ctx c{};
    crypto_proc(SRC_MSG_SHUTDOWN, &c);
    pack_close();
    Pictures::TearDown();
  }
  Row ready() {
    Row m(crypto_proc, "crypto", &frame);
    m.send(SRC_MSG_INIT);
    m.reset();
    return m;
  }
  // The board built on the live block, which then becomes the row's copy.
  static void board(Row& m) {
    crypto_build_board();
    const auto* live = reinterpret_cast<const uint8_t*>(&crypto_live);
    m.params.assign(live, live + sizeof crypto_live);
  }
  static void key(Row& m, uint8_t k, int times = 1) {
    for (int i = 0; i < times; ++i) m.key(k);
  }
  static int count(const std::string& text, const std::string& needle) {
    int n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
  }
  static std::string head(int w, int h) {
    char line[128];
    std::snprintf(line, sizeof line, "<svg width=\"%d\" height=\"%d\" version=\"1.1\"", w, h);
    return line;
  }
};

// A step's line is shifted off the nodes by an offset of its position p: the angle
// 3.141592653 - (p mod 128) x 0.049087385203125 at radius 32 below position 128 and 16 from
// it, x by the sine and y by the cosine. Worked by hand: p = 127 gives the angle
// -3.0925052678 and (-1.5701656, -31.9614546); p = 128 the angle 3.141592653 and (0, -16);
// p = 200 the angle -0.392699081625 and (-6.1229349, 14.7820725).
TEST_F(Crypto, WalkLinesSitOffTheirNodesByThePositionsAngle) {
  Row m = ready();
  board(m);
  auto& s = m.as<crypto_state>();
  const struct {
    int32_t pos;
    float ox, oy;
  } cases[] = {{127, -1.5701656f, -31.9614546f}, {128, 0.0f, -16.0f}, {200, -6.1229349f, 14.7820725f}};
  for (const auto& c : cases) {
    crypto_walk_start(&s, c.pos);
    for (int step = 0; step < 4; ++step) {
      const crypto_node a = s.nodes[s.cur_node];
      const size_t before = std::strlen(s.svg_walk);
      crypto_walk_step(&s);
      const crypto_node& b = s.nodes[s.cur_node];
      float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
      const bool line = std::sscanf(s.svg_walk + before, "<line x1=\"%f\" y1=\"%f\" x2=\"%f\" y2=\"%f\"", &x1, &y1,
                                    &x2, &y2) == 4;
      ASSERT_EQ(line, step >= 2) << c.pos << " step " << step;
      if (!line) continue;
      EXPECT_NEAR(x1, float(a.x) + c.ox, 0.002f) << c.pos;
      EXPECT_NEAR(y1, float(a.y) + c.oy, 0.002f) << c.pos;
      EXPECT_NEAR(x2, float(b.x) + c.ox, 0.002f) << c.pos;
      EXPECT_NEAR(y2, float(b.y) + c.oy, 0.002f) << c.pos;
    }
  }
}

TEST_F(Crypto, LinesKeysKnobsAndBlock) {
  Row m = ready();
  auto& s = m.as<crypto_state>();
  EXPECT_EQ(s.ang, 107);
  EXPECT_EQ(s.pos, 23);
  // The five pictures of the data folder, the signs sheet 5 x 5 cells of 64 pixels.
  for (int i = 0; i < 5; ++i) EXPECT_NE(crypto_picture(i)->pixels, nullptr) << i;
  EXPECT_EQ(crypto_picture(2)->width, 320);
  EXPECT_EQ(crypto_picture(2)->height, 320);
  // Polar tables: the centre pixel is radius 0 at angle 0; a pixel straight left of it lies at
  // radius 640 on the row the twist gives.
  const int32_t* ta = crypto_polar_table(0);
  const int32_t* tb = crypto_polar_table(1);
  ASSERT_NE(ta, nullptr);
  ASSERT_NE(tb, nullptr);
  EXPECT_EQ(ta[360 * kCw + 640], 0);
  EXPECT_EQ(tb[360 * kCw + 640], 0);
  EXPECT_EQ(ta[360 * kCw], 4 * ((539 + 160) * kCw + 640));
  EXPECT_EQ(tb[360 * kCw], 4 * ((539 - 160) * kCw + 640));
  const struct {
    const char* line;
    int32_t red, green, blue;
  } cases[] = {{"green,300", 0, 255, 0},      {"red_level,-5", 0, 255, 0}, {"blue_level,77", 0, 255, 77},
               {"red,12", 12, 255, 77},       {"  GREEN , 4", 12, 4, 77}, {"grey,9", 12, 4, 77},
               {"red_levels,200", 12, 4, 77}, {"ang,5", 12, 4, 77},     {"red_level_with_a_key_longer_than_31,1", 12, 4, 77}};
  for (const auto& c : cases) {
    m.load(c.line);
    EXPECT_EQ(s.red_level, c.red) << c.line;
    EXPECT_EQ(s.green_level, c.green) << c.line;
    EXPECT_EQ(s.blue_level, c.blue) << c.line;
  }
  EXPECT_EQ(s.ang, 107);
  EXPECT_EQ(m.save(), (std::vector<std::string>{"red_level,12", "green_level,4", "blue_level,77"}));
  for (int32_t msg : {12, 13, 16, 200, 0x1234}) {
    source_ctx c = m.send(msg);
    EXPECT_EQ(c.live_block, &crypto_live) << msg;
    EXPECT_EQ(c.block_size, int32_t(sizeof(crypto_state))) << msg;
  }
  // Knobs 0..2 of the row's bank move the live levels, x8, x16 with left Ctrl, unclamped.
  crypto_live.red_level = crypto_live.green_level = crypto_live.blue_level = 0;
  input_record in{};
  in.kind = 4;
  in.knob_delta[0][0] = 3;
  in.knob_changed[0][0] = 1;
  in.knob_delta[0][1] = -40;
  in.knob_changed[0][1] = 1;
  in.knob_delta[0][2] = 9;  // not changed
  in.knob_delta[1][0] = 5;
  in.knob_changed[1][0] = 1;
  m.send(SRC_MSG_INPUT, nullptr, &in);
  EXPECT_EQ(crypto_live.red_level, 24);
  EXPECT_EQ(crypto_live.green_level, -320);
  EXPECT_EQ(crypto_live.blue_level, 0);
  in.left_ctrl = 1;
  m.send(SRC_MSG_INPUT, nullptr, &in);
  EXPECT_EQ(crypto_live.red_level, 72);
  // Ctrl blocks keys, Shift does not.
  board(m);
  auto& b = m.as<crypto_state>();
  m.key(' ', 1);
  EXPECT_EQ(b.steps_left, 4);
  input_record shift{};
  shift.kind = 2;
  shift.key = ' ';
  shift.shift = 1;
  shift.mask = 1;
  m.send(SRC_MSG_INPUT, nullptr, &shift);
  EXPECT_EQ(b.steps_left, 3);
  // Panels: two windows over one layout.
  source_ctx p = m.send(SRC_MSG_BUILD_PANEL);
  EXPECT_NE(p.panel1, nullptr);
  EXPECT_NE(p.panel2, nullptr);
  crypto_snap_click(1);
  EXPECT_EQ(crypto_live.snap, 0);
  crypto_snap_click(0);
  EXPECT_EQ(crypto_live.snap, 1);
}

TEST_F(Crypto, PuzzleIsTheSameAfterEveryReset) {
  const int mark = log_count();
  Row m = ready();
  const crypto_state first = m.as<crypto_state>();
  m.reset();
  const auto& s = m.as<crypto_state>();
  EXPECT_EQ(std::memcmp(first.groups, s.groups, sizeof s.groups), 0);
  EXPECT_EQ(std::memcmp(first.sequence, s.sequence, sizeof s.sequence), 0);
  EXPECT_EQ(s.word_count, 1626);
  EXPECT_GE(s.sequence_length, 96);
  EXPECT_LE(s.sequence_length, 136);
  EXPECT_TRUE(testsup::log_has_since(mark, "dist size: 1626"));
  EXPECT_TRUE(testsup::log_has_since(mark, "seed size: " + std::to_string(s.sequence_length)));
  int start = 0, total = 0;
  for (int j = 0; j < crypto_groups; ++j) {
    const crypto_group& g = s.groups[j];
    ASSERT_GE(g.count, 3);
    ASSERT_LE(g.count, 7);
    ASSERT_LT(g.word, 1626) << j;
    EXPECT_EQ(s.sequence[start + g.position], g.word) << j;
    for (int m2 = 0; m2 < g.count; ++m2) {
      const int32_t v = s.sequence[start + m2];
      EXPECT_LT(v, 1626);
      if (j >= 23 && m2 != g.position) {
        EXPECT_NE(std::find(s.sequence, s.sequence + start + m2 - 1, v), s.sequence + start + m2 - 1) << j;
      }
    }
    start += g.count;
    total += g.count;
  }
  EXPECT_EQ(total, s.sequence_length);
  EXPECT_EQ(crypto_word_index(crypto_word_list[s.groups[3].word]), s.groups[3].word);
  EXPECT_EQ(crypto_word_index("no such word here"), 1626);
  for (int i = 0; i < 1626; ++i) {
    const std::string w = crypto_word_list[i];
    ASSERT_GE(w.size(), 3u);
    ASSERT_TRUE(std::all_of(w.begin(), w.end(), [](char c) { return c >= 'a' && c <= 'z'; })) << w;
  }
  EXPECT_EQ(crypto_word_list[1626], nullptr);
}

TEST_F(Crypto, PictureColumnsRasterAndBars) {
  Row m = ready();
  m.render();
  const std::vector<uint32_t> once(frame.begin(), frame.begin() + kCw * kCh);
  m.reset();
  m.render();
  EXPECT_TRUE(std::equal(once.begin(), once.end(), frame.begin()));
  const auto& s = m.as<crypto_state>();
  auto px = [&](int x, int y) { return frame[size_t(y) * kCw + x] & 0xFFFFFF; };
  // Lit by an anti-aliased drawer: nearly full white.
  auto lit = [&](int x, int y) { return (px(x, y) & 0xFF) >= 0xF0; };
  for (int i = 0; i < crypto_groups; ++i) {
    const int n = s.groups[i].count, x = 178 + 40 * i;
    EXPECT_TRUE(lit(x, 600 - 20 * n + 40 * s.groups[i].position)) << i;
    // The ring's rim straight above each centre, the stack centred on y = 580.
    for (int k = 0; k < n; ++k) EXPECT_TRUE(lit(x, 600 - 20 * n + 40 * k - 10)) << i << " " << k;
    EXPECT_EQ(600 - 20 * n + 40 * (n - 1) / 2 + 20 * ((n - 1) % 2), 580 + 20 * ((n - 1) % 2));
  }
  // The first sequence entry's 11 bits on the first used spots of the top row.
  int x = 8, bit = 0;
  for (; bit < 11; x += 16) {
    ASSERT_TRUE(crypto_spot_used(float(x), 16.0f));
    if (s.sequence[0] >> bit & 1) {
      EXPECT_TRUE(lit(x, 16)) << bit;
    } else {
      EXPECT_EQ(px(x, 16), 0u) << bit;
      EXPECT_TRUE(lit(x, 12)) << bit;
    }
    ++bit;
  }
  // An empty sequence draws only the columns, the outlines and the six strokes.
  auto& e = m.as<crypto_state>();
  e.sequence_length = 0;
  m.render();
  std::vector<uint32_t> want(frame.size(), 0u);
  const uint8_t white[3] = {255, 255, 255};
  for (int i = 0; i < crypto_groups; ++i)
    for (int k = 0; k < e.groups[i].count; ++k) {
      const int cx = 178 + 40 * i, cy = 600 - 20 * e.groups[i].count + 40 * k;
      gfx_ring_alpha(want.data(), cx, cy, 10, white, 255);
      if (k == e.groups[i].position) gfx_disc_aa(want.data(), cx, cy, 5, white, 255);
    }
  crypto_draw_outlines(want.data(), -2, -16, 192);
  const int strokes[6][4] = {{0, 3, -1, -8}, {3, 4, -1, -278}, {7, 5, -203, -210},
                             {12, 6, 201, -210}, {18, 4, -1, -278}, {22, 3, -1, -8}};
  for (int k = 0; k < 6; ++k)
    crypto_draw_stroke_bars(want.data(), &e, k, strokes[k][0], strokes[k][1], strokes[k][2], strokes[k][3], 192);
  EXPECT_TRUE(std::equal(want.begin(), want.begin() + kCw * kCh, frame.begin()));
  EXPECT_FALSE(std::equal(once.begin(), once.end(), frame.begin()));
}

TEST_F(Crypto, SpotsAndFullBar) {
  // Strokes 0 and 5 lie on y = 464 at 1280 x 720: 50.0 away stays empty, 50.001 is used.
  EXPECT_FLOAT_EQ(crypto_midline_distance(100.0f, 414.0f, 0, -16, 192), 50.0f);
  EXPECT_FALSE(crypto_spot_used(100.0f, 414.0f));
  EXPECT_TRUE(crypto_spot_used(100.0f, 413.999f));
  EXPECT_FALSE(crypto_spot_used(499.0f, 300.0f));
  Row m = ready();
  auto& s = m.as<crypto_state>();
  // Group 0's cell on stroke 0 (dx -1, dy -8): from x 393 to 428 on y 472, filled whole by 6.
  s.groups[0].position = 6;
  std::fill(frame.begin(), frame.end(), 0u);
  crypto_draw_stroke_bars(frame.data(), &s, 0, 0, 3, -1, -8, 192);
  for (int xx = 394; xx < 428; ++xx)
    for (int y = 468; y <= 476; ++y) ASSERT_EQ(frame[size_t(y) * kCw + xx] & 0xFFFFFF, 0xFFFFFFu) << xx << "," << y;
  s.groups[0].position = 0;
  s.groups[1].position = 0;
  s.groups[2].position = 0;
  std::fill(frame.begin(), frame.end(), 0u);
  crypto_draw_stroke_bars(frame.data(), &s, 0, 0, 3, -1, -8, 192);
  EXPECT_EQ(frame[size_t(468) * kCw + 410] & 0xFFFFFF, 0u);
  EXPECT_GE(frame[size_t(472) * kCw + 410] & 0xFF, 0xF0u);
  // Position 5 of 6: the stroke runs from (393, 472) to (498, 472), L = 105, each cell 35; the
  // bar is h = 5 / 6 x 105 / 3 = 29.17 long and starts o = (35 - 29.17) / 2 = 2.92 into the cell,
  // so it spans x 395.9 .. 425.1 and y 467 .. 477.
  s.groups[0].position = 5;
  std::fill(frame.begin(), frame.end(), 0u);
  crypto_draw_stroke_bars(frame.data(), &s, 0, 0, 3, -1, -8, 192);
  for (int y : {469, 475}) {
    for (int xx : {397, 410, 423}) EXPECT_EQ(frame[size_t(y) * kCw + xx] & 0xFFFFFF, 0xFFFFFFu) << xx << "," << y;
    for (int xx : {393, 394, 427, 428}) EXPECT_EQ(frame[size_t(y) * kCw + xx] & 0xFFFFFF, 0u) << xx << "," << y;
  }
}

TEST_F(Crypto, SvgDocuments) {
  Row m = ready();
  auto& s = m.as<crypto_state>();
  const std::string walk_head = s.svg_walk;
  EXPECT_EQ(walk_head.rfind("<?xml version=\"1.0\" standalone=\"yes\"?>\n", 0), 0u);
  EXPECT_NE(walk_head.find(head(kCw, kCh)), std::string::npos);
  EXPECT_EQ(count(walk_head, "\n"), 5);
  m.render();
  EXPECT_STREQ(s.svg_frame, "");
  m.render();
  EXPECT_STREQ(s.svg_frame, "");
  crypto_snap_click(0);
  s.snap = crypto_live.snap;
  m.render();
  EXPECT_EQ(std::string(s.svg_frame), walk_head);
  screen(64, 48);
  m.render();
  EXPECT_NE(std::string(s.svg_frame).find(head(64, 48)), std::string::npos);
  m.reset();
  EXPECT_EQ(m.as<crypto_state>().snap, 0);
  m.render();
  EXPECT_STREQ(m.as<crypto_state>().svg_frame, "");
  // The walk head, closed, is well-formed XML.
  testsup::write_file("walk.svg", std::string(m.as<crypto_state>().svg_walk) + "</svg>\n");
  int status = -1;
  testsup::run_command("xmllint --noout walk.svg 2>&1", &status);
  EXPECT_EQ(status, 0);
  // Elements: forms, nulls as transparent, text without a line feed; a full document refuses.
  auto& d = m.as<crypto_state>();
  crypto_svg_circle(&d, crypto_doc_frame, nullptr, nullptr, 1.5f, 2.0f, 3.25f);
  crypto_svg_text(&d, crypto_doc_frame, "A", "red", 1, 2);
  crypto_svg_text(&d, crypto_doc_frame, "B", "red", 3, 4);
  EXPECT_STREQ(d.svg_frame,
               "<circle cx=\"1.500\" cy=\"2.000\" r=\"3.250\" style=\"stroke:transparent;stroke-width:1;"
               "stroke-linecap:butt;fill:transparent;opacity:1\"/>\n"
               "<text x=\"1.000\" y=\"2.000\" fill=\"red\">A</text><text x=\"3.000\" y=\"4.000\" fill=\"red\">B</text>");
  const int mark = log_count();
  std::memset(d.svg_walk, 'x', crypto_doc_size - 20);
  d.svg_walk[crypto_doc_size - 20] = 0;
  for (int i = 0; i < 3; ++i) crypto_svg_line(&d, crypto_doc_walk, "black", 1, 2, 3, 4);
  EXPECT_EQ(std::strlen(d.svg_walk), size_t(crypto_doc_size - 20));
  EXPECT_EQ(testsup::log_lines_since(mark).size(), 1u);
  crypto_svg_comment(&d, crypto_doc_walk, "?");
  EXPECT_EQ(std::strlen(d.svg_walk), size_t(crypto_doc_size - 20) + 11);
  EXPECT_EQ(d.svg_walk[crypto_doc_size - 1], 0);
}

TEST_F(Crypto, KeyWalkAndSolver) {
  const int mark = log_count();
  log_set_stderr(true);
  testing::internal::CaptureStderr();
  Row m = ready();
  board(m);
  auto& s = m.as<crypto_state>();
  ASSERT_EQ(s.node_count, 28);
  EXPECT_EQ(s.walk_pos, 0);
  EXPECT_EQ(s.steps_left, 4);
  EXPECT_EQ(s.walk_fresh, 1);
  EXPECT_EQ(s.nodes[s.cur_node].bit, s.key_bits[0]);
  for (int i = 0; i < 28; ++i) {
    EXPECT_TRUE(s.nodes[i].link_count == 4 || s.nodes[i].link_count == 5) << i;
    EXPECT_EQ(s.nodes[i].open[0], 1);
    EXPECT_GE(s.nodes[i].x, 727);
    EXPECT_LE(s.nodes[i].x, 1227);
    EXPECT_GE(s.nodes[i].y, 252);
    EXPECT_LE(s.nodes[i].y, 764);
  }
  EXPECT_TRUE(testsup::log_has_since(mark, "priv key: <hidden>"));
  const image* key_pic = crypto_picture(4);
  ASSERT_GE(img_bytes(key_pic), 256);
  int ones = 0;
  for (int p = 0; p < 256; ++p) {
    EXPECT_EQ(s.key_bits[p], key_pic->pixels[p] != 0 ? 1 : 0) << p;
    ones += s.key_bits[p];
  }
  EXPECT_GT(ones, 64);
  EXPECT_LT(ones, 192);
  const size_t head_len = std::strlen(s.svg_walk);
  key(m, ' ', 4);
  const std::string steps = s.svg_walk + head_len;
  EXPECT_EQ(count(steps, "<!-- ? -->\n"), 2);
  EXPECT_EQ(count(steps, "<line"), 2);
  EXPECT_EQ(steps.find("<line"), 2 * std::strlen("<!-- ? -->\n"));
  EXPECT_EQ(s.walk_ends[0], s.cur_node);
  EXPECT_EQ(s.walk_fresh, 0);
  int before = log_count();
  m.key(' ');
  EXPECT_TRUE(testsup::log_has_since(before, "pos: 1"));
  EXPECT_EQ(s.walk_pos, 1);
  EXPECT_EQ(s.steps_left, 4);
  EXPECT_EQ(s.nodes[s.cur_node].bit, s.key_bits[1]);
  // On to the end of position 84, then the solver reads the key back.
  key(m, ' ', 4 + 83 * 5);
  ASSERT_EQ(s.walk_pos, 84);
  ASSERT_EQ(s.steps_left, 0);
  std::vector<crypto_node> nodes(s.nodes, s.nodes + 28);
  before = log_count();
  m.key('D');
  auto lines = testsup::log_lines_since(before);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "PRIV: <hidden>");
  EXPECT_EQ(lines[1], "DONE:  <---------- WIN");
  EXPECT_EQ(lines[2].rfind("time: ", 0), 0u);
  // A failed solve leaves the board as it found it.
  m.key(' ');
  key(m, ' ', 4);
  std::memcpy(nodes.data(), s.nodes, sizeof s.nodes);
  s.key_bits[3] ^= 1;
  before = log_count();
  m.key('D');
  EXPECT_FALSE(testsup::log_has_since(before, "WIN"));
  EXPECT_EQ(std::memcmp(nodes.data(), s.nodes, sizeof s.nodes), 0);
  s.key_bits[3] ^= 1;
  // "S" turns every node and stands at node 27.
  m.key('S');
  EXPECT_EQ(s.cur_node, 27);
  // At position 256 a press only logs.
  s.walk_pos = 256;
  s.steps_left = 0;
  const std::vector<uint8_t> held = m.params;
  before = log_count();
  m.key(' ');
  EXPECT_EQ(testsup::log_lines_since(before), std::vector<std::string>{"pos: 256"});
  EXPECT_EQ(held, m.params);
  // "D" there solves from the last position that ended (85), without reading past the tables.
  before = log_count();
  m.key('D');
  EXPECT_TRUE(testsup::log_has_since(before, "time: "));
  const std::string err = testing::internal::GetCapturedStderr();
  log_set_stderr(false);
  std::string all = err + s.svg_walk + s.svg_frame;
  for (const std::string& l : testsup::log_lines_since(mark)) all += l + "\n";
  for (const std::string& t : crypto_key_texts(s.key_bits)) EXPECT_EQ(all.find(t), std::string::npos) << t;
}

TEST_F(Crypto, KeysOnAnEmptyBoardAndMissingKey) {
  Row m = ready();
  const std::vector<uint8_t> held = m.params;
  const int mark = log_count();
  for (uint8_t k : {' ', 'S', 'D', ' '}) m.key(k);
  EXPECT_EQ(held, m.params);
  EXPECT_TRUE(testsup::log_lines_since(mark).empty());
  // A key picture of fewer than 256 bytes builds nothing.
  image small{};
  img_alloc8(&small, 15, 17);
  crypto_state& s = m.as<crypto_state>();
  crypto_build_board(&s, &small);
  EXPECT_EQ(s.node_count, 0);
  EXPECT_TRUE(testsup::log_has_since(mark, "ltcpriv.tga"));
  crypto_build_board(&s, nullptr);
  EXPECT_EQ(s.node_count, 0);
  img_free(&small);
  // A board whose nodes all carry 0 skips a position whose key bit is 1.
  board(m);
  crypto_state& b = m.as<crypto_state>();
  for (int i = 0; i < 28; ++i) b.nodes[i].bit = 0;
  b.key_bits[7] = 1;
  const int before = log_count();
  crypto_walk_start(&b, 7);
  EXPECT_EQ(b.steps_left, 0);
  EXPECT_EQ(testsup::log_lines_since(before).size(), 1u);
}

TEST_F(Crypto, LinksAndChecksum) {
  const uint32_t abc[3] = {97, 98, 99}, a = 97, a2 = 353;
  EXPECT_EQ(crypto_crc32_values(0, abc, 3), 0x352441C2u);
  EXPECT_EQ(crypto_crc32_values(0, &a2, 1), crypto_crc32_values(0, &a, 1));
  EXPECT_EQ(crypto_crc32_values(0x1234, abc, 0), 0x1234u);
  EXPECT_EQ(crypto_crc32_values(crypto_crc32_values(0, abc, 1), abc + 1, 2), 0x352441C2u);
  static crypto_state s;
  std::memset(&s, 0, sizeof s);
  s.node_count = 28;
  for (int i = 0; i < 28; ++i) {
    s.nodes[i].x = 960 + int(std::lround(300 * std::cos(i * 6.283185307 / 28)));
    s.nodes[i].y = 540 + int(std::lround(300 * std::sin(i * 6.283185307 / 28)));
  }
  crypto_build_links(&s);
  EXPECT_EQ(s.nodes[27].links[0], 0);
  EXPECT_EQ(s.nodes[27].links[1], 1);
  // Places 3..8 of node 0's distance order: the second and third neighbours on each side, ...
  crypto_sort_by_distance(&s, 0);
  EXPECT_EQ(s.sort_pairs[0].index, 0);
  for (int m = 2; m < 8; ++m) {
    EXPECT_EQ(s.nodes[0].links[m], s.sort_pairs[m + 1].index);
    EXPECT_EQ(s.nodes[0].dist[m], int32_t(s.sort_pairs[m + 1].distance));
  }
  EXPECT_GT(s.sort_pairs[8].distance, s.sort_pairs[3].distance);
  const int mark = log_count();
  s.node_count = 8;
  s.nodes[0].links[0] = 99;
  crypto_build_links(&s);
  EXPECT_EQ(s.nodes[0].links[0], 99);
  EXPECT_EQ(testsup::log_lines_since(mark).size(), 1u);
}

TEST(CryptoRun, PlaysInARow) {
  testsup::SourceRun run;
  testsup::source_run_options opt;
  opt.width = 320;
  opt.height = 240;
  ASSERT_TRUE(run.start("crypto", 0, opt));
  ASSERT_EQ(run.frames(2), 2);
  const uint32_t* p = run.picture();
  size_t white = 0;
  for (size_t i = 0; i < run.pixels(); ++i) white += (p[i] & 0xFF) >= 0xF0;
  EXPECT_GT(white, 100u);
  run.line("green,300");
  EXPECT_EQ(run.save(), (std::vector<std::string>{"red_level,0", "green_level,255", "blue_level,0"}));
  // Nothing in a running engine builds the board: the walk keys find it empty and change
  // nothing of the row's block (as the README says).
  const auto* row = reinterpret_cast<const crypto_state*>(source_rows[run.row()].params);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->node_count, 0);
  std::vector<uint8_t> before(sizeof(crypto_state));
  std::memcpy(before.data(), row, before.size());
  for (uint8_t k : {uint8_t{' '}, uint8_t{'S'}, uint8_t{'D'}}) run.key(k);
  EXPECT_EQ(std::memcmp(before.data(), row, before.size()), 0);
}
}  // namespace
