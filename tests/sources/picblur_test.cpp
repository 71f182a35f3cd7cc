// The picture-bank source: list reading with nested banks, sizes of its regimes, parameter
// lines, deferred loading with row references, the error cross, GIF playback, drawing passes,
// keys, and headless engine runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/eng_run.h"
#include "app/engine.h"
#include "app/input.h"
#include "core/midi_controls.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/pack.h"
#include "gfx/coltab.h"
#include "gfx/gif.h"
#include "platform/plat_file.h"
#include "gfx/imgcache.h"
#include "mixer/mixer.h"
#include "sources/media/picblur.h"
#include "tests/jpeg_encode.h"
#include "tests/line_cases.h"
#include "tests/test_support.h"

namespace {
// A w x h 24-bit TGA of one colour (r, g, b).
std::string tga(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  std::string s(18, '\0');
  s[2] = 2;
  s[12] = static_cast<char>(w & 255);
  s[13] = static_cast<char>(w >> 8);
  s[14] = static_cast<char>(h & 255);
  s[15] = static_cast<char>(h >> 8);
  s[16] = 24;
  s[17] = 0x20;  // top-down
  for (int i = 0; i < w * h; ++i) {
    s.push_back(static_cast<char>(b));
    s.push_back(static_cast<char>(g));
    s.push_back(static_cast<char>(r));
  }
  return s;
}

// A w x h 8-bit grey TGA of one value.
std::string tga_grey(int w, int h, uint8_t v) {
  std::string s(18, '\0');
  s[2] = 3;
  s[12] = static_cast<char>(w & 255);
  s[13] = static_cast<char>(w >> 8);
  s[14] = static_cast<char>(h & 255);
  s[15] = static_cast<char>(h >> 8);
  s[16] = 8;
  s[17] = 0x20;  // top-down
  s.append(static_cast<size_t>(w) * h, static_cast<char>(v));
  return s;
}

// A w x h JPEG of one colour.
std::string jpg(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3);
  for (size_t i = 0; i < px.size(); i += 3) {
    px[i] = r;
    px[i + 1] = g;
    px[i + 2] = b;
  }
  return testsup::jpeg_encode(w, h, 3, px.data(), 90);
}

class Picblur : public ::testing::Test {
 protected:
  testsup::ScratchDir dir;
  int32_t old_w = screen_width, old_h = screen_height;
  picblur_params rows[4]{};
  std::vector<uint32_t> frame;

  void SetUp() override {
    if (!coltab) gfx_init();
    pack_close();
    cfg_reset();
    use_screen(320, 240);
  }
  void TearDown() override {
    for (int r = 0; r < picblur_rows; ++r) picblur_pic_release(r);
    picblur_table_release();
    // The released pictures must not stay named in the cache for the next test's lookups.
    imgcache_clear();
    frame_free_all();
    cfg_reset();
    screen_width = old_w;
    screen_height = old_h;
  }
  void use_screen(int w, int h) {
    screen_width = w;
    screen_height = h;
    frame_alloc_all();
    frame.assign(static_cast<size_t>(w) * h, 0);
  }
  void init(const char* dir_line = "picblur_dir=t") {
    if (dir_line) cfg_add_line(dir_line);
    source_ctx c{};
    picblur_proc(SRC_MSG_INIT, &c);
  }
  void reset(int row) {
    source_ctx c{};
    c.row = static_cast<uint8_t>(row);
    picblur_proc(SRC_MSG_RESET, &c);
    rows[row] = picblur_live;
  }
  void send(int row, int32_t msg, int32_t step = 0, const char* line = nullptr,
            input_record* in = nullptr) {
    source_ctx c{};
    c.row = static_cast<uint8_t>(row);
    c.params = &rows[row];
    c.time_step = step;
    c.line = line;
    c.input = in;
    uint32_t* f = frame.data();
    c.frame = &f;
    picblur_proc(msg, &c);
    EXPECT_EQ(c.block_size, static_cast<int32_t>(sizeof(picblur_params)));
  }
  int32_t find(const char* name) const {
    for (int32_t i = 0; i < picblur_count; ++i)
      if (std::strcmp(picblur_pics[i].name, name) == 0) return i;
    return -1;
  }
  bool black() const {
    for (uint32_t p : frame)
      if (p & 0xFFFFFFu) return false;
    return true;
  }
  input_record key(uint8_t k) {
    input_record in{};
    in.kind = 2;
    in.key = k;
    return in;
  }
};

TEST_F(Picblur, ZoomSizesCoverTheScreenInProportion) {
  struct row {
    int iw, ih, s, w, h;
  } cases[] = {
      {2000, 3000, 0, 1281, 1922},  // portrait: t grows until the width covers the screen
      {3840, 2160, 0, 1280, 720},
      {3840, 2160, 128, 2560, 1440},
      {3840, 2160, 256, 3840, 2160},
      {3840, 2160, 255, 3830, 2154},
  };
  for (const row& c : cases) {
    int32_t w = 0, h = 0;
    picblur_zoom_size(c.iw, c.ih, 1280, 720, c.s, &w, &h);
    EXPECT_EQ(w, c.w) << c.iw << "x" << c.ih << " s" << c.s;
    EXPECT_EQ(h, c.h) << c.iw << "x" << c.ih << " s" << c.s;
  }
}

TEST_F(Picblur, ListsNestBanksAndKeepTheirRules) {
  testsup::write_file("dat/pictures/t/a.tga", tga(40, 30, 200, 0, 0));
  testsup::write_file("dat/pictures/t/sub/b.tga", tga(64, 48, 0, 200, 0));
  testsup::write_file("dat/pictures/t/sub/c.tga", tga(8, 8, 0, 0, 200));
  testsup::write_file("dat/pictures/t/caps/d.tga", tga(8, 8, 9, 9, 9));
  testsup::write_file("dat/pictures/t/z.tga", tga(16, 8, 1, 2, 3));
  testsup::write_file("dat/pictures/t/list.txt",
                      "   # a comment after blanks\n"
                      "a a.tga\n"
                      "z z.tga\n"
                      "x  a.tga\n"          // two blanks: empty name, nothing added
                      "m missing.tga\n"     // fails to load: nothing added
                      "bank,300,sub\n"
                      "bank,5,caps,NOLOAD\n"
                      "bank,7,\n"           // names the top list again: refused, it was read
                      "q <browse> nowhere\n");
  testsup::write_file("dat/pictures/t/sub/list.txt", "b b.tga\nc c.tga\nbank,9,sub\n");
  testsup::write_file("dat/pictures/t/caps/list.txt", "d d.tga\n");
  const int mark = log_count();
  init();
  ASSERT_GE(picblur_count, 5);
  struct want {
    const char* name;
    char key;
    uint8_t bank, deferred;
    int w;
  } table[] = {{"a.tga", 'A', 0, 0, 40}, {"z.tga", 'Z', 0, 0, 16}, {"b.tga", 'B', 44, 0, 64},
               {"c.tga", 'C', 44, 0, 8}, {"d.tga", 'D', 5, 0, 8}};
  for (const want& t : table) {
    const int32_t i = find(t.name);
    ASSERT_GE(i, 0) << t.name;
    EXPECT_EQ(picblur_pics[i].key, t.key) << t.name;
    EXPECT_EQ(picblur_pics[i].bank, t.bank) << t.name;
    EXPECT_EQ(picblur_pics[i].deferred, t.deferred) << t.name;
    EXPECT_EQ(picblur_pics[i].image.width, t.w) << t.name;
  }
  EXPECT_STREQ(picblur_pics[0].path, "pictures/t/a.tga");
  EXPECT_EQ(find("missing.tga"), -1);
  // The lines naming a list read already (the top list, sub itself) are refused, a line each.
  EXPECT_TRUE(testsup::log_has_since(mark, "picblur: list pictures/t//list.txt was read already in this load, skipped"));
  EXPECT_TRUE(testsup::log_has_since(mark, "picblur: list pictures/t/sub/list.txt was read already in this load, skipped"));
  EXPECT_LT(picblur_count, picblur_max_pics);
  // The folder entry without JPEG files holds a record of width 0.
  bool found_browse = false;
  for (int32_t i = 0; i < picblur_count; ++i)
    if (picblur_pics[i].browse) {
      found_browse = true;
      EXPECT_EQ(picblur_pics[i].image.width, 0);
      EXPECT_STREQ(picblur_pics[i].folder, "pictures/t/nowhere");
    }
  EXPECT_TRUE(found_browse);
  EXPECT_TRUE(testsup::log_has_since(mark, "picblur access error: pictures/t/nope") ||
              !testsup::log_has_since(mark, "access error"));
}

// Lists naming themselves or a list above them (an empty folder names the top list) are read
// once a load: each such line is refused with one line, so the pictures come in once each.
TEST_F(Picblur, EachListIsReadOnceALoad) {
  testsup::write_file("dat/pictures/t/a.tga", tga(4, 4, 200, 0, 0));
  testsup::write_file("dat/pictures/t/r/b.tga", tga(4, 4, 0, 200, 0));
  testsup::write_file("dat/pictures/t/list.txt", "a a.tga\nbank,0,\nbank,0,\nbank,1,r\n");
  testsup::write_file("dat/pictures/t/r/list.txt", "b b.tga\nbank,2,\nbank,3,r\n");
  const int mark = log_count();
  init();
  ASSERT_EQ(picblur_count, 2);
  EXPECT_STREQ(picblur_pics[0].name, "a.tga");
  EXPECT_STREQ(picblur_pics[1].name, "b.tga");
  EXPECT_EQ(picblur_pics[1].bank, 1);
  int refused = 0;
  for (const std::string& l : testsup::log_lines_since(mark))
    refused += l.find("was read already in this load, skipped") != std::string::npos;
  EXPECT_EQ(refused, 4);
  // The next load reads them all again.
  imgcache_clear();
  picblur_banks_load();
  EXPECT_EQ(picblur_count, 2);
}

// The list whose eight lines each name the top list again: read once, eight lines refused.
TEST_F(Picblur, EightSelfNamingLinesLoadAtOnce) {
  std::string list;
  for (int i = 0; i < 8; ++i) list += "bank,0,\n";
  ASSERT_EQ(list.size(), 64u);
  testsup::write_file("dat/pictures/t/list.txt", list);
  const int mark = log_count();
  init();
  EXPECT_EQ(picblur_count, 0);
  int refused = 0;
  for (const std::string& l : testsup::log_lines_since(mark))
    refused += l.find("was read already in this load, skipped") != std::string::npos;
  EXPECT_EQ(refused, 8);
}

// A quit asked during start-up (SIGINT) leaves the rest of the lists unread.
TEST_F(Picblur, AQuitLeavesTheListsUnread) {
  testsup::write_file("dat/pictures/t/a.tga", tga(4, 4, 200, 0, 0));
  testsup::write_file("dat/pictures/t/list.txt", "a a.tga\nb a.tga\n");
  eng_state.store(2);
  init();
  eng_state.store(0);
  EXPECT_EQ(picblur_count, 0);
  picblur_banks_load();
  EXPECT_EQ(picblur_count, 2);
}

TEST_F(Picblur, WorkPictureSizesFollowTheTable) {
  use_screen(1280, 720);
  struct row {
    const char* dir_line;
    int w, h, expect_w, expect_h;
  } cases[] = {
      {"picblur_dir=t", 640, 480, 1280, 960},
      {"picblur_dir=t", 2000, 1000, 2000, 1000},
      {"picblur_dir=t", 1280, 100, 1280, 720},
      {"picblur_dir=<none>", 640, 480, 32, 32},
      {"picblur_dir=<NONE>", 640, 480, 32, 32},  // the folder value keeps its case
  };
  for (const row& c : cases) {
    cfg_reset();
    testsup::write_file("dat/pictures/t/list.txt", "a p.tga\n");
    testsup::write_file("dat/pictures/t/p.tga", tga(c.w, c.h, 1, 2, 3));
    init(c.dir_line);
    EXPECT_EQ(picblur_work[0].width, c.expect_w) << c.w << "x" << c.h;
    EXPECT_EQ(picblur_work[0].height, c.expect_h) << c.w << "x" << c.h;
    EXPECT_EQ(picblur_work_cap[3], int64_t{c.expect_w} * c.expect_h);
  }
  // Without the key the top list sits directly in pictures/.
  cfg_reset();
  testsup::write_file("dat/pictures/list.txt", "k p.tga\n");
  testsup::write_file("dat/pictures/p.tga", tga(16, 16, 1, 2, 3));
  init(nullptr);
  ASSERT_EQ(picblur_count, 1);
  EXPECT_EQ(picblur_pics[0].key, 'K');
}

TEST_F(Picblur, ResetValuesAndTick) {
  testsup::write_file("dat/pictures/t/list.txt", "a a.tga\n");
  testsup::write_file("dat/pictures/t/a.tga", tga(40, 30, 200, 0, 0));
  init();
  reset(0);
  const picblur_params& p = rows[0];
  EXPECT_EQ(p.index, 0);
  EXPECT_FLOAT_EQ(p.pos_x, 0.5f);
  EXPECT_EQ(p.scale, 255);
  EXPECT_EQ(p.blur, 64);
  EXPECT_EQ(p.color_cut, 7);
  EXPECT_EQ(p.rot_speed, 128);
  EXPECT_EQ(p.gif_speed, 128);
  EXPECT_EQ(p.scale_anim_time, 1000);
  EXPECT_EQ(p.work_index, -1);
  EXPECT_EQ(p.reload, 1);
  // The scale animation: a triangle from scale to min + 1 and back.
  rows[0].scale_anim = 1;
  eng_time_ms = 10000;
  input_record in{};
  in.mouse_x = 160;
  in.mouse_y = 60;
  const struct {
    int32_t t, scale;
  } anim[] = {{10000, 255}, {10500, 1}, {10750, 129}};
  for (const auto& a : anim) {
    eng_time_ms = a.t;
    send(0, SRC_MSG_TICK, 0, nullptr, &in);
    EXPECT_EQ(rows[0].anim_scale, a.scale) << a.t;
  }
  EXPECT_FLOAT_EQ(rows[0].pos_x, 0.5f);
  EXPECT_FLOAT_EQ(rows[0].pos_y, 0.25f);
  EXPECT_FLOAT_EQ(rows[0].rot_pos, 0.0f);  // a step of 0 leaves the phase
}

TEST_F(Picblur, ParameterLinesRoundTripIntoAFreshRow) {
  testsup::write_file("dat/pictures/t/list.txt", "a a.tga\nb b.tga\n");
  testsup::write_file("dat/pictures/t/a.tga", tga(40, 30, 200, 0, 0));
  testsup::write_file("dat/pictures/t/b.tga", tga(40, 30, 0, 200, 0));
  init();
  reset(0);
  picblur_params& p = rows[0];
  picblur_pic_select(&p, 0, 1);
  p.pos_x = 0.25f;
  p.pos_y = 0.75f;
  p.scale = 99;
  p.scale_anim = 1;
  p.scale_anim_time = 4321;
  p.scale_anim_min = 12;
  p.shift_size = -7;
  p.rand_size = 30;
  p.rot_size = 40;
  p.rot_pos = 1.5f;
  p.rot_speed = 300;
  p.gif_speed = 77;
  p.blur = 100;
  p.fire = 1;
  p.flash = 1;
  p.color_cut = 3;
  p.color_cut_type = 2;
  p.color_cut_rand = 1;
  p.red = 0;
  p.blue = 0;
  static std::vector<std::string> lines;
  lines.clear();
  source_ctx c{};
  c.row = 0;
  c.params = &p;
  c.write_line = [](const char* l) { lines.emplace_back(l); };
  picblur_proc(SRC_MSG_SAVE, &c);
  EXPECT_EQ(lines.front(), "pic,b.tga");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "red_off"), lines.end());
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "green_off"), lines.end());
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "blur_flash"), lines.end());
  reset(1);
  for (const std::string& l : lines) send(1, SRC_MSG_LOAD_LINE, 0, l.c_str());
  const picblur_params& q = rows[1];
  EXPECT_EQ(q.index, 1);
  EXPECT_FLOAT_EQ(q.pos_x, 0.25f);
  EXPECT_FLOAT_EQ(q.pos_y, 0.75f);
  EXPECT_EQ(q.scale, 99);
  EXPECT_EQ(q.scale_anim, 1);
  EXPECT_EQ(q.scale_anim_time, 4321);
  EXPECT_EQ(q.scale_anim_min, 12);
  EXPECT_EQ(q.shift_size, -7);
  EXPECT_EQ(q.rand_size, 30);
  EXPECT_EQ(q.rot_size, 40);
  EXPECT_FLOAT_EQ(q.rot_pos, 1.5f);
  EXPECT_EQ(q.rot_speed, 300);
  EXPECT_EQ(q.gif_speed, 77);
  EXPECT_EQ(q.blur, 100);
  EXPECT_EQ(q.blur_flash, 0);
  EXPECT_EQ(q.fire, 1);
  EXPECT_EQ(q.flash, 1);
  EXPECT_EQ(q.color_cut, 3);
  EXPECT_EQ(q.color_cut_type, 2);
  EXPECT_EQ(q.color_cut_rand, 1);
  EXPECT_EQ(q.red, 0);
  EXPECT_EQ(q.green, 1);
  EXPECT_EQ(q.blue, 0);
  // The stored view pointer keeps the position for the next tick.
  EXPECT_EQ(app_input.view_x[4], static_cast<int32_t>(319 * 0.25f));
  EXPECT_EQ(app_input.view_y[4], static_cast<int32_t>(239 * 0.75f));
}

TEST_F(Picblur, LinesClampAndRefuse) {
  testsup::write_file("dat/pictures/t/list.txt", "a a.tga\n");
  testsup::write_file("dat/pictures/t/a.tga", tga(40, 30, 200, 0, 0));
  testsup::write_file("dat/outside.tga", tga(4, 4, 1, 1, 1));
  init();
  reset(0);
  // The index is the field's byte offset in the row's block.
  const testsup::line_value cases[] = {
      {"color_cut,99", offsetof(picblur_params, color_cut), 7},
      {"color_cut,-4", offsetof(picblur_params, color_cut), 0},
      {"blur,500", offsetof(picblur_params, blur), 127},
      {"blur,-5", offsetof(picblur_params, blur), 0},
      {"color_cut_type,9", offsetof(picblur_params, color_cut_type), 2},
      {"scale_anim_time,0", offsetof(picblur_params, scale_anim_time), 2},
      {"rot_speed,5000", offsetof(picblur_params, rot_speed), 999},
      {"gif_speed,-3", offsetof(picblur_params, gif_speed), 0},
      {"scale,300", offsetof(picblur_params, scale), 255},
  };
  testsup::expect_line_values(
      cases, [&](const char* l) { send(0, SRC_MSG_LOAD_LINE, 0, l); },
      [&](int32_t off) {
        int32_t v;
        std::memcpy(&v, reinterpret_cast<uint8_t*>(&rows[0]) + off, 4);
        return v;
      });
  // Names carried from outside stay inside the data folders.
  const int mark = log_count();
  const int32_t before = picblur_count;
  send(0, SRC_MSG_LOAD_LINE, 0, "load,x ../dat/outside.tga");
  send(0, SRC_MSG_LOAD_LINE, 0, "load,x /etc/hostname");
  EXPECT_EQ(picblur_count, before);
  EXPECT_TRUE(testsup::log_has_since(mark, "Picblur: refused path"));
  send(0, SRC_MSG_LOAD_LINE, 0, "load,k outside.tga name=Out");
  ASSERT_EQ(picblur_count, before + 1);
  EXPECT_STREQ(picblur_pics[before].label, "Out");
  EXPECT_EQ(picblur_pics[before].key, 'K');
  // "pic" by label; an unknown name logs and leaves the block.
  send(0, SRC_MSG_LOAD_LINE, 0, "pic,Out");
  EXPECT_EQ(rows[0].index, before);
  send(0, SRC_MSG_LOAD_LINE, 0, "pic,nothing.tga");
  EXPECT_EQ(rows[0].index, before);
  EXPECT_TRUE(testsup::log_has_since(mark, "Picblur: image nothing.tga not found"));
  // A label longer than its field is dropped, not cut.
  send(0, SRC_MSG_LOAD_LINE, 0,
       "load,k outside.tga name=abcdefghijklmnopqrstuvwxyz0123456789abcdefghij");
  EXPECT_STREQ(picblur_pics[before + 1].label, "");
}

// A "load" of a picture the table holds reads nothing again: the same line adds nothing, another
// key or label adds a record that shares the pixels (or the GIF file), which draws as the first.
TEST_F(Picblur, LoadOfAHeldPictureTakesItsCopy) {
  testsup::write_file("dat/pictures/t/list.txt", "a a.tga\n");
  testsup::write_file("dat/pictures/t/a.tga", tga(40, 30, 200, 0, 0));
  testsup::write_file("dat/pic.tga", tga(64, 48, 0, 0, 250));
  std::filesystem::copy_file(testsup::build_dir() + "/dat/pictures/marvolen/anim.gif", "dat/anim.gif");
  init();
  reset(0);
  ASSERT_EQ(picblur_count, 1);
  send(0, SRC_MSG_LOAD_LINE, 0, "load,k pic.tga name=P");
  send(0, SRC_MSG_LOAD_LINE, 0, "load,g anim.gif");
  ASSERT_EQ(picblur_count, 3);
  const int32_t cached = imgcache_count();
  const int64_t before = mem_total.load();
  const int mark = log_count();
  for (int i = 0; i < 1100; ++i) {
    send(0, SRC_MSG_LOAD_LINE, 0, "load,k pic.tga name=P");
    send(0, SRC_MSG_LOAD_LINE, 0, "load,g anim.gif");
  }
  EXPECT_EQ(picblur_count, 3);
  EXPECT_EQ(imgcache_count(), cached);
  EXPECT_EQ(mem_total.load(), before);
  EXPECT_TRUE(testsup::log_lines_since(mark).empty());
  // Another key or label: a record of its own on the same picture.
  send(0, SRC_MSG_LOAD_LINE, 0, "load,j pic.tga name=Q");
  send(0, SRC_MSG_LOAD_LINE, 0, "load,h anim.gif");
  ASSERT_EQ(picblur_count, 5);
  EXPECT_EQ(mem_total.load(), before);
  EXPECT_EQ(imgcache_count(), cached);
  const picblur_pic &pic = picblur_pics[1], &again = picblur_pics[3];
  EXPECT_EQ(again.key, 'J');
  EXPECT_STREQ(again.label, "Q");
  EXPECT_EQ(again.image.pixels, pic.image.pixels);
  EXPECT_EQ(picblur_pics[4].gif, picblur_pics[2].gif);
  EXPECT_EQ(picblur_pics[4].key, 'H');
  // Each draws its picture; the GIF record builds its own frames and lets them go.
  rows[0].blur = 0;
  std::vector<uint32_t> drawn[2];
  for (int k = 0; k < 2; ++k) {
    picblur_pic_select(&rows[0], 0, k == 0 ? 1 : 3);
    // The row blends into its own last frame.
    std::fill(frame.begin(), frame.end(), 0u);
    std::fill(frame_pool.frame_chan[0], frame_pool.frame_chan[0] + frame.size(), 0u);
    send(0, SRC_MSG_RENDER);
    drawn[k] = frame;
  }
  EXPECT_FALSE(black());
  EXPECT_EQ(drawn[1], drawn[0]);
  picblur_pic_select(&rows[0], 0, 4);
  send(0, SRC_MSG_RENDER);
  EXPECT_EQ(picblur_pics[4].frame_count, 12);
  EXPECT_EQ(picblur_pics[2].frames, nullptr);
  picblur_pic_select(&rows[0], 0, 1);
  EXPECT_EQ(picblur_pics[4].frames, nullptr);
}

TEST_F(Picblur, MissingDeferredPictureLogsAndDrawsTheCross) {
  use_screen(800, 600);
  testsup::write_file("dat/pictures/t/list.txt", "bank,1,n,noload\n");
  testsup::write_file("dat/pictures/t/n/list.txt", "a gone.tga\n");
  testsup::write_file("dat/pictures/t/n/gone.tga", tga(900, 700, 10, 20, 30));
  init();
  ASSERT_EQ(picblur_count, 1);
  ASSERT_EQ(picblur_pics[0].deferred, 1);
  std::filesystem::remove("dat/pictures/t/n/gone.tga");
  reset(0);
  const int mark = log_count();
  send(0, SRC_MSG_RENDER);
  EXPECT_TRUE(testsup::log_has_since(mark, "picblur: load error pictures/t/n/gone.tga"));
  EXPECT_EQ(rows[0].load_failed, 1);
  // Column 100 meets the lines near rows 75 and 404.
  auto lit_rows = [&](int x, int y0, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y) n += (frame[y * 800 + x] & 0xFFFFFF) != 0;
    return n;
  };
  EXPECT_GE(lit_rows(100, 73, 77), 1);
  EXPECT_GE(lit_rows(100, 402, 406), 1);
  EXPECT_EQ(lit_rows(100, 0, 70) + lit_rows(100, 80, 399) + lit_rows(100, 409, 599), 0);
  EXPECT_EQ(frame[100 * 800 + 700], 0u);                  // right of 640: black
  EXPECT_EQ(frame[550 * 800 + 100], 0u);                  // below 480: black
  EXPECT_EQ(frame[10 * 800 + 400], 0u);                   // between the lines
  // Later renders draw the cross without trying again.
  const int mark2 = log_count();
  send(0, SRC_MSG_RENDER);
  EXPECT_FALSE(testsup::log_has_since(mark2, "load error"));
  EXPECT_EQ(picblur_pics[0].users.load(), 0);
}

TEST_F(Picblur, DeferredPicturesFollowRowReferences) {
  testsup::write_file("dat/pictures/t/list.txt", "a a.tga\nbank,0,n,noload\n");
  testsup::write_file("dat/pictures/t/a.tga", tga(40, 30, 200, 0, 0));
  testsup::write_file("dat/pictures/t/n/list.txt", "b big.tga\n");
  testsup::write_file("dat/pictures/t/n/big.tga", tga(400, 300, 0, 0, 250));
  init();
  ASSERT_EQ(picblur_count, 2);
  picblur_pic& big = picblur_pics[1];
  ASSERT_EQ(big.deferred, 1);
  reset(0);
  reset(1);
  send(0, SRC_MSG_RENDER);
  const int64_t before = mem_total.load();
  // Two rows switch to the deferred picture: loaded once, two references.
  picblur_pic_select(&rows[0], 0, 1);
  picblur_pic_select(&rows[1], 1, 1);
  send(0, SRC_MSG_RENDER);
  send(1, SRC_MSG_RENDER);
  EXPECT_EQ(big.users.load(), 2);
  EXPECT_EQ(mem_total.load(), before + int64_t{400} * 300 * 4);
  EXPECT_FALSE(black());
  // One row leaves: the other still has the pixels and draws them.
  picblur_pic_select(&rows[0], 0, 0);
  EXPECT_EQ(big.users.load(), 1);
  ASSERT_NE(big.image.pixels, nullptr);
  send(1, SRC_MSG_RENDER);
  EXPECT_EQ(picblur_scale_wid[1], 400);  // larger than the screen: drawn at its own size
  // The last one leaves: the picture memory goes back to its earlier total.
  picblur_pic_select(&rows[1], 1, 0);
  EXPECT_EQ(big.users.load(), 0);
  EXPECT_EQ(big.image.pixels, nullptr);
  EXPECT_EQ(mem_total.load(), before);
  // A row copy takes its own reference on its next render; closing drops it.
  picblur_pic_select(&rows[0], 0, 1);
  send(0, SRC_MSG_RENDER);
  rows[1] = rows[0];
  send(1, SRC_MSG_ROW_COPIED);
  send(1, SRC_MSG_RENDER);
  EXPECT_EQ(big.users.load(), 2);
  send(0, SRC_MSG_CLOSE);
  send(1, SRC_MSG_CLOSE);
  EXPECT_EQ(big.users.load(), 0);
  EXPECT_EQ(mem_total.load(), before);
}

// A GIF with a screen of sw x sh and one image of w x h at (x, y), as the writer makes it.
static std::string gif_bytes(int32_t sw, int32_t sh, int32_t x, int32_t y, int32_t w, int32_t h) {
  gif_file* g = gif_file_new();
  g->screen->width = sw;
  g->screen->height = sh;
  g->screen->has_table = 1;
  g->screen->table_bits = 1;
  g->screen->colour_resolution = 1;
  EXPECT_EQ(gif_palette_alloc(g->screen->palette, 2), 0);
  gif_block* b = gif_block_new();
  b->introducer = 44;
  b->image = gif_image_new();
  b->image->left = x;
  b->image->top = y;
  EXPECT_EQ(gif_image_alloc_rows(b->image, w, h), 0);
  EXPECT_EQ(gif_file_append(g, b), 0);
  std::vector<uint8_t> out;
  EXPECT_EQ(gif_save_mem(g, &out), 0);
  gif_file_free(g);
  return std::string(out.begin(), out.end());
}

// A GIF that can't be shown is logged as a picture that can't be read, and left out.
TEST_F(Picblur, UnusableGifsAreLoggedAndLeftOut) {
  const std::string good = gif_bytes(10, 10, 2, 2, 5, 5);
  struct Case { const char* name; std::string bytes; };
  const Case bad[] = {
      {"empty.gif", ""},
      {"signature.gif", "GIF89a"},
      {"screen_cut.gif", std::string("GIF89a\x0a\x00", 8)},
      {"no_image.gif", good.substr(0, 6 + 7 + 6)},  // screen and palette, then the end
      {"off_screen.gif", gif_bytes(10, 10, 8, 2, 5, 5)},
      {"zero_image.gif", gif_bytes(10, 10, 2, 2, 0, 5)},
      {"zero_screen.gif", gif_bytes(0, 0, 0, 0, 1, 1)},
  };
  std::string list = "g good.gif\n";
  testsup::write_file("dat/pictures/t/good.gif", good);
  for (const Case& c : bad) {
    testsup::write_file(std::string("dat/pictures/t/") + c.name, c.bytes);
    list += std::string("b ") + c.name + "\n";
  }
  testsup::write_file("dat/pictures/t/list.txt", list);
  int mark = log_count();
  init();
  ASSERT_EQ(picblur_count, 1);
  EXPECT_STREQ(picblur_pics[0].name, "good.gif");
  for (const Case& c : bad)
    EXPECT_TRUE(testsup::log_has_since(mark, std::string("FILEREAD ERROR: pictures/t/") + c.name))
        << c.name;
  // The reader itself refuses what has no screen descriptor.
  EXPECT_EQ(gif_load_mem(reinterpret_cast<const uint8_t*>("GIF89a"), 6), nullptr);
  EXPECT_EQ(gif_load("dat/pictures/t/screen_cut.gif"), nullptr);
}

// A GIF that failed is not read again for the next line naming it: a megabyte of a file is read
// once for three lines, and its failure is logged once.
TEST_F(Picblur, AGifThatFailedIsReadOnce) {
  const std::string good = gif_bytes(10, 10, 2, 2, 5, 5);
  std::string bad = good.substr(0, 6 + 7 + 6);  // screen and palette, then the end: no image
  bad.resize(size_t{1} << 20, '\0');
  testsup::write_file("dat/pictures/t/bad.gif", bad);
  testsup::write_file("dat/pictures/t/list.txt", "a bad.gif\nb bad.gif\nc bad.gif\n");
  const int mark = log_count();
  const int64_t read = plat_bytes_read();
  init();
  EXPECT_EQ(picblur_count, 0);
  int failures = 0;
  for (const std::string& l : testsup::log_lines_since(mark)) failures += l == "FILEREAD ERROR: pictures/t/bad.gif";
  EXPECT_EQ(failures, 1);
  EXPECT_GE(plat_bytes_read() - read, int64_t{1} << 20);
  EXPECT_LT(plat_bytes_read() - read, int64_t{2} << 20);
}

// The host's rotation of rows 0..2 as the rows see it: message 15 to each, then the blocks move.
TEST_F(Picblur, RotatedRowsKeepTheirHoldsWithTheirBlocks) {
  std::filesystem::create_directories("dat/pictures/t");
  std::filesystem::copy_file(testsup::build_dir() + "/dat/pictures/marvolen/anim.gif",
                             "dat/pictures/t/anim.gif");
  testsup::write_file("dat/pictures/t/list.txt", "a a.tga\ng anim.gif\nbank,0,n,noload\n");
  testsup::write_file("dat/pictures/t/a.tga", tga(40, 30, 200, 0, 0));
  testsup::write_file("dat/pictures/t/n/list.txt", "b big.tga\n");
  testsup::write_file("dat/pictures/t/n/big.tga", tga(400, 300, 0, 0, 250));
  init();
  const int32_t a = find("a.tga"), gif = find("anim.gif"), big = find("big.tga");
  ASSERT_GE(a, 0);
  ASSERT_GE(gif, 0);
  ASSERT_GE(big, 0);
  ASSERT_TRUE(picblur_pics[gif].is_gif);
  ASSERT_TRUE(picblur_pics[big].deferred);
  const int32_t idx = src_registry_find("picblur");
  ASSERT_GE(idx, 0);
  int32_t keep_source[3];
  for (int r = 0; r < 3; ++r) {
    keep_source[r] = source_rows[r].source;
    source_rows[r].source = idx;
    reset(r);
  }
  const int64_t before = mem_total.load();
  picblur_pic_select(&rows[0], 0, big);
  picblur_pic_select(&rows[1], 1, gif);
  picblur_pic_select(&rows[2], 2, a);
  for (int r = 0; r < 3; ++r) send(r, SRC_MSG_RENDER);
  ASSERT_EQ(picblur_pics[big].users.load(), 1);
  ASSERT_EQ(picblur_pics[gif].users.load(), 1);
  const int32_t wid[3] = {picblur_scale_wid[0], picblur_scale_wid[1], picblur_scale_wid[2]};
  uint32_t* work[3] = {frame_pool.frame_work[0], frame_pool.frame_work[1], frame_pool.frame_work[2]};
  for (int r = 0; r < 3; ++r) {
    source_ctx c{};
    c.row = static_cast<uint8_t>(r);
    c.params = &rows[r];
    c.rotate_four = 0;
    picblur_proc(SRC_MSG_ROW_ROTATE, &c);
    EXPECT_EQ(rows[r].reload, 1);
  }
  const picblur_params last = rows[2];
  rows[2] = rows[1];
  rows[1] = rows[0];
  rows[0] = last;
  EXPECT_EQ(picblur_row_hold[0], -1);
  EXPECT_EQ(picblur_row_hold[1], big);
  EXPECT_EQ(picblur_row_hold[2], gif);
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(picblur_scale_wid[(r + 1) % 3], wid[r]);
    EXPECT_EQ(frame_pool.frame_work[(r + 1) % 3], work[r]);
  }
  // Every row draws what it held before, on the references it already has.
  for (int r = 0; r < 3; ++r) send(r, SRC_MSG_RENDER);
  EXPECT_EQ(picblur_pics[big].users.load(), 1);
  EXPECT_EQ(picblur_pics[gif].users.load(), 1);
  // A hold left on a picture the row no longer shows is dropped when it takes the new one.
  picblur_row_hold[0] = big;
  picblur_pics[big].users.fetch_add(1);
  rows[0].index = gif;
  rows[0].is_gif = 1;
  send(0, SRC_MSG_RENDER);
  EXPECT_EQ(picblur_pics[big].users.load(), 1);
  EXPECT_EQ(picblur_pics[gif].users.load(), 2);
  for (int r = 0; r < 3; ++r) send(r, SRC_MSG_CLOSE);
  EXPECT_EQ(picblur_pics[big].users.load(), 0);
  EXPECT_EQ(picblur_pics[gif].users.load(), 0);
  EXPECT_EQ(picblur_pics[big].image.pixels, nullptr);
  EXPECT_EQ(picblur_pics[gif].frames, nullptr);
  EXPECT_EQ(mem_total.load(), before);
  for (int r = 0; r < 3; ++r) source_rows[r].source = keep_source[r];
}

TEST_F(Picblur, GifPlaysAllItsFrames) {
  std::filesystem::create_directories("dat/pictures/t");
  std::filesystem::copy_file(testsup::build_dir() + "/dat/pictures/marvolen/anim.gif",
                             "dat/pictures/t/anim.gif");
  testsup::write_file("dat/pictures/t/list.txt", "g anim.gif\n");
  init();
  ASSERT_EQ(picblur_count, 1);
  ASSERT_EQ(picblur_pics[0].is_gif, 1);
  EXPECT_EQ(picblur_pics[0].image.width, 100);
  reset(0);
  EXPECT_EQ(rows[0].is_gif, 1);
  rows[0].blur = 0;
  const int64_t before = mem_total.load();
  send(0, SRC_MSG_RENDER);
  ASSERT_EQ(picblur_pics[0].frame_count, 12);
  std::set<int32_t> seen;
  std::set<uint64_t> looks;
  for (int i = 0; i < 12 * 64 + 1; ++i) {
    send(0, SRC_MSG_TICK, 1, nullptr, nullptr);
    send(0, SRC_MSG_RENDER);
    seen.insert(rows[0].gif_frame);
    uint64_t h = 1469598103934665603ull;
    for (uint32_t px : frame) h = (h ^ px) * 1099511628211ull;
    looks.insert(h);
  }
  EXPECT_EQ(seen.size(), 12u);
  EXPECT_EQ(*seen.rbegin(), 11);
  EXPECT_GE(looks.size(), 12u);
  // Frames are placed with their top-left corner at the centre less half their size.
  EXPECT_EQ(picblur_scale_wid[0], 320);
  picblur_pic_select(&rows[0], 0, 0);
  EXPECT_EQ(picblur_pics[0].frames, nullptr);
  EXPECT_EQ(mem_total.load(), before);
}

// Each millisecond of a tick turns the orbit by rot_speed x 0.000078125 / 20 (0.0005 at 128,
// 0.00117 at 300) and moves a GIF on by gif_speed x 0.0001220703125 frames (128 / 8192), worked by
// hand: a 20 ms tick gives 0.01, 0.0234375 and 0.3125.
TEST_F(Picblur, TickTurnsTheOrbitAndPlaysTheGifBySpeed) {
  std::filesystem::create_directories("dat/pictures/t");
  std::filesystem::copy_file(testsup::build_dir() + "/dat/pictures/marvolen/anim.gif",
                             "dat/pictures/t/anim.gif");
  testsup::write_file("dat/pictures/t/list.txt", "g anim.gif\n");
  init();
  reset(0);
  send(0, SRC_MSG_RENDER);
  ASSERT_EQ(picblur_pics[0].frame_count, 12);
  const struct {
    int32_t rot_speed;
    float rot_pos;
  } cases[] = {{128, 0.010000001f}, {300, 0.023437504f}};
  for (const auto& c : cases) {
    rows[0].rot_pos = 0.0f;
    rows[0].gif_pos = 0.0f;
    rows[0].rot_speed = c.rot_speed;
    rows[0].gif_speed = 128;
    send(0, SRC_MSG_TICK, 20);
    EXPECT_FLOAT_EQ(rows[0].rot_pos, c.rot_pos) << c.rot_speed;
    EXPECT_FLOAT_EQ(rows[0].gif_pos, 0.3125f);
  }
}

// A GIF frame is placed with its top-left corner at the centre less half its size: the
// 100-wide frames at (160 - 50, 120 - h / 2) on 320 x 240; with blur 0 each byte of a black
// buffer becomes s x 254 >> 8.
TEST_F(Picblur, GifFramePlacedAtTheCentreLessHalfItsSize) {
  std::filesystem::create_directories("dat/pictures/t");
  std::filesystem::copy_file(testsup::build_dir() + "/dat/pictures/marvolen/anim.gif",
                             "dat/pictures/t/anim.gif");
  testsup::write_file("dat/pictures/t/list.txt", "g anim.gif\n");
  init();
  reset(0);
  send(0, SRC_MSG_RENDER);
  ASSERT_EQ(picblur_pics[0].frame_count, 12);
  rows[0].blur = 0;
  rows[0].rand_size = 1;
  rows[0].rot_size = 0;
  rows[0].shift_size = 0;
  rows[0].gif_frame = 0;
  rows[0].pos_x = rows[0].pos_y = 0.5f;
  std::fill(frame_pool.frame_chan[0], frame_pool.frame_chan[0] + 320 * 240, 0u);
  send(0, SRC_MSG_RENDER);
  const image* g = picblur_pics[0].frames[0];
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->width, 100);
  const int x0 = 110, y0 = 120 - g->height / 2;
  const auto* px = reinterpret_cast<const uint32_t*>(g->pixels);
  int lit = 0;
  for (int j = 0; j < g->height; ++j)
    for (int i = 0; i < 100; ++i) {
      const uint32_t s = px[j * g->width + i];
      uint32_t want = 0;
      for (int k = 0; k < 24; k += 8) want |= ((((s >> k) & 255u) * 254u) >> 8) << k;
      lit += want != 0;
      ASSERT_EQ(frame[(y0 + j) * 320 + x0 + i] & 0xFFFFFFu, want) << i << "," << j;
    }
  EXPECT_GT(lit, 100);
  EXPECT_EQ(frame[(y0 + 5) * 320 + x0 - 1] & 0xFFFFFFu, 0u);
  EXPECT_EQ(frame[(y0 + 5) * 320 + x0 + 100] & 0xFFFFFFu, 0u);
}

TEST_F(Picblur, BrowsedLargerFileGrowsTheWorkPicture) {
  testsup::write_file("dat/pictures/t/list.txt", "a a.tga\nb <browse> w\n");
  testsup::write_file("dat/pictures/t/a.tga", tga(40, 30, 200, 0, 0));
  testsup::write_file("dat/pictures/t/w/1.jpg", jpg(64, 48, 30, 60, 90));
  testsup::write_file("dat/pictures/t/w/2.jpg", jpg(900, 700, 200, 100, 50));
  testsup::write_file("dat/pictures/t/w/3.jpg", jpg(80, 1000, 10, 250, 10));
  init();
  ASSERT_EQ(picblur_count, 2);
  EXPECT_EQ(picblur_pics[1].image.width, 64);
  const int64_t cap = picblur_work_cap[0];
  reset(0);
  picblur_pic_select(&rows[0], 0, 1);
  send(0, SRC_MSG_RENDER);
  EXPECT_EQ(picblur_scale_wid[0], 320);
  // Forward to the 900 x 700 file at scale 0: the zoom needs more than the fitted store.
  input_record in = key('W');
  in.left_alt = 1;
  in.alt = 1;
  send(0, SRC_MSG_INPUT, 0, nullptr, &in);
  EXPECT_EQ(picblur_pics[1].browse_index, 1);
  EXPECT_EQ(picblur_pics[1].image.width, 900);
  rows[0].scale = 0;
  send(0, SRC_MSG_RENDER);
  EXPECT_GT(picblur_work_cap[0], cap);
  // t grows from 0 to 6 before 900 x 700 covers 320 x 240.
  EXPECT_EQ(picblur_scale_wid[0], 321);
  EXPECT_EQ(picblur_scale_hei[0], 250);
  EXPECT_FALSE(black());
  // The portrait file fits to the width: 320 x 4000.
  send(0, SRC_MSG_INPUT, 0, nullptr, &in);
  send(0, SRC_MSG_RENDER);
  EXPECT_EQ(picblur_scale_hei[0], 4000);
  // Forward from the third wraps to the first; back from the first gives the third.
  send(0, SRC_MSG_INPUT, 0, nullptr, &in);
  EXPECT_EQ(picblur_pics[1].browse_index, 0);
  in.key = 'Q';
  send(0, SRC_MSG_INPUT, 0, nullptr, &in);
  EXPECT_EQ(picblur_pics[1].browse_index, 2);
}

TEST_F(Picblur, ColourCutTable) {
  const uint32_t f = 0x80336699u;
  struct row {
    int type, index;
    uint8_t r, g, b;
    uint32_t want;
  } cases[] = {
      {0, 7, 1, 1, 1, f},
      {0, 0, 1, 1, 1, 0x807F7FFFu | 0x80336699u},
      {0, 7, 0, 1, 1, 0x80006699u},
      {1, 7, 1, 1, 1, 0x00336699u},
      {1, 0, 1, 1, 1, 0x00336699u & 0x00808080u},
      {1, 7, 0, 1, 1, 0x00006699u},
      {2, 0, 1, 1, 1, 0xFFFFFFFFu},
      {2, 7, 1, 1, 1, 0u},
      {2, 2, 1, 1, 1, 0xFFFFFFFFu},  // 0x33 + 0x66 + 0x99 = 306 > 193
  };
  for (const row& c : cases) {
    uint32_t out = 0x12345678u;
    picblur_color_cut(&out, &f, 1, c.type, c.index, c.r, c.g, c.b);
    EXPECT_EQ(out, c.want) << c.type << "/" << c.index;
  }
  // An unknown kind leaves the frame as it was.
  uint32_t out = 0x12345678u;
  picblur_color_cut(&out, &f, 1, 5, 0, 1, 1, 1);
  EXPECT_EQ(out, 0x12345678u);
}

TEST_F(Picblur, FireRisesAndKeepsEdges) {
  std::vector<uint32_t> b(5 * 6, 0);
  b[4 * 5 + 2] = 0x00FC8040u;  // one pixel on row 4
  picblur_fire(b.data(), 5, 6);
  // Row 1 reads row 4 as its "+3" neighbour: a quarter of each byte.
  EXPECT_EQ(b[1 * 5 + 2], 0x003F2010u);
  // Row 2 reads it as "+2" on both sides of columns 1 and 3.
  EXPECT_EQ(b[2 * 5 + 1], 0x003F2010u);
  EXPECT_EQ(b[2 * 5 + 3], 0x003F2010u);
  EXPECT_EQ(b[4 * 5 + 2], 0x00FC8040u);  // the last three rows stay
}

TEST_F(Picblur, BlendAndStillRegimes) {
  testsup::write_file("dat/pictures/t/list.txt", "a a.tga\nb b.tga\n");
  testsup::write_file("dat/pictures/t/a.tga", tga(320, 240, 200, 100, 50));
  testsup::write_file("dat/pictures/t/b.tga", tga(160, 60, 0, 0, 255));
  init();
  reset(0);
  std::fill(frame_pool.frame_chan[0], frame_pool.frame_chan[0] + 320 * 240, 0u);
  rows[0].blur = 0;  // level 254
  send(0, SRC_MSG_RENDER);
  // f + ((s - f) * 254 >> 8) from 0: 200 -> 198, 100 -> 99, 50 -> 49, 255 -> 253.
  EXPECT_EQ(frame[0], 0xFDC66331u);
  EXPECT_EQ(picblur_scale_wid[0], 320);
  // blur 127 freezes the feedback buffer.
  rows[0].blur = 127;
  const uint32_t kept = frame_pool.frame_chan[0][5];
  picblur_pic_select(&rows[0], 0, 1);
  send(0, SRC_MSG_RENDER);
  EXPECT_EQ(frame_pool.frame_chan[0][5], kept);
  // A smaller picture is stretched to the width and centred: 160 x 60 -> 320 x 120.
  EXPECT_EQ(picblur_scale_hei[0], 240);
  rows[0].blur = 0;
  for (int i = 0; i < 8; ++i) send(0, SRC_MSG_RENDER);
  EXPECT_EQ(frame[10 * 320 + 10] & 0xFFFFFF, 0u);       // black band above
  EXPECT_GT(frame[120 * 320 + 160] & 0xFF, 200u);       // blue picture in the middle
  // The bands are (240 - 120) / 2 = 60 rows: the picture spans rows 60 .. 179.
  EXPECT_EQ(frame[55 * 320 + 160] & 0xFFFFFF, 0u);
  EXPECT_GT(frame[62 * 320 + 160] & 0xFF, 200u);
  EXPECT_GT(frame[177 * 320 + 160] & 0xFF, 200u);
  EXPECT_EQ(frame[184 * 320 + 160] & 0xFFFFFF, 0u);
  // Flash inverts the buffer.
  rows[0].flash = 1;
  send(0, SRC_MSG_RENDER);
  EXPECT_GT(frame[10 * 320 + 10] & 0xFF, 200u);
}

// A grey picture blends through the colour table, whose row k scales v by k / 127 rounded
// down: from a buffer of 100 with blur 40 and grey 200, each of B, G and R becomes
// 100 x 40 / 127 + 200 x 87 / 127 = 31 + 137 = 168, with the flash level one higher
// 31 + 200 x 88 / 127 = 31 + 138 = 169; the fourth byte takes the grey, 200.
TEST_F(Picblur, GreyPictureBlendsThroughTheColourTable) {
  testsup::write_file("dat/pictures/t/list.txt", "g g.tga\n");
  testsup::write_file("dat/pictures/t/g.tga", tga_grey(320, 240, 200));
  init();
  reset(0);
  const struct {
    uint8_t flash;
    uint32_t want;
  } cases[] = {{0, 0xC8A8A8A8u}, {1, 0xC8A9A9A9u}};
  for (const auto& c : cases) {
    std::fill(frame_pool.frame_chan[0], frame_pool.frame_chan[0] + 320 * 240, 0x00646464u);
    rows[0].blur = 40;
    rows[0].blur_flash = c.flash;
    send(0, SRC_MSG_RENDER);
    EXPECT_EQ(frame[0], c.want) << int(c.flash);
    EXPECT_EQ(frame[239 * 320 + 319], c.want) << int(c.flash);
  }
}

TEST_F(Picblur, KeysChangeTheBlock) {
  testsup::write_file("dat/pictures/t/list.txt", "a a.tga\nb b.tga\nbank,3,s\n");
  testsup::write_file("dat/pictures/t/a.tga", tga(8, 8, 1, 1, 1));
  testsup::write_file("dat/pictures/t/b.tga", tga(8, 8, 2, 2, 2));
  testsup::write_file("dat/pictures/t/s/list.txt", "c c.tga\nd d.tga\n");
  testsup::write_file("dat/pictures/t/s/c.tga", tga(8, 8, 3, 3, 3));
  testsup::write_file("dat/pictures/t/s/d.tga", tga(8, 8, 4, 4, 4));
  init();
  reset(0);
  picblur_params& p = rows[0];
  auto press = [&](uint8_t k, uint8_t lctrl = 0, uint8_t lalt = 0, uint8_t ralt = 0) {
    input_record in = key(k);
    in.left_ctrl = lctrl;
    in.ctrl = lctrl;
    in.left_alt = lalt;
    in.right_alt = ralt;
    in.alt = lalt | ralt;
    send(0, SRC_MSG_INPUT, 0, nullptr, &in);
  };
  p.rand_size = 1;
  press('A');
  EXPECT_EQ(p.rand_size, -1);
  press('A');
  EXPECT_EQ(p.rand_size, -3);
  p.color_cut_type = 5;
  press('B');
  EXPECT_EQ(p.color_cut_type, 0);
  p.blur = 122;
  press('X');
  EXPECT_EQ(p.blur, 126);
  press('X');
  EXPECT_EQ(p.blur, 126);
  p.blur = 5;
  press('Z');
  EXPECT_EQ(p.blur, 1);
  press('Z');
  EXPECT_EQ(p.blur, 1);
  press('I', 0, 0, 1);  // AltGr: nothing
  EXPECT_EQ(p.flash, 0);
  press('W');
  EXPECT_EQ(p.index, 1);
  press('W');  // the end of the bank: unchanged
  EXPECT_EQ(p.index, 1);
  press('3');
  EXPECT_EQ(p.bank, 3);
  EXPECT_EQ(p.index, 2);
  press('A', 1);  // ctrl + a letter no record of bank 3 bears: nothing, no command either
  EXPECT_EQ(p.index, 2);
  EXPECT_EQ(p.rand_size, -3);
  press('D', 1);
  EXPECT_EQ(p.index, 3);
  EXPECT_EQ(p.rot_size, 0);
  press('7');  // no bank 7: nothing
  EXPECT_EQ(p.bank, 3);
  press('T');
  EXPECT_FLOAT_EQ(p.pos_x, 0.5f);
  EXPECT_EQ(app_input.view_x[3], 159);
}

// The row's relative knobs step through its bank and scale; the touch pad places the picture.
TEST_F(Picblur, KnobsAndTouchPad) {
  testsup::write_file("dat/pictures/t/list.txt", "a a.tga\nb b.tga\nc c.tga\nbank,3,s\n");
  for (const char* n : {"a", "b", "c"})
    testsup::write_file(std::string("dat/pictures/t/") + n + ".tga", tga(8, 8, 9, 9, 9));
  testsup::write_file("dat/pictures/t/s/list.txt", "d d.tga\n");
  testsup::write_file("dat/pictures/t/s/d.tga", tga(8, 8, 4, 4, 4));
  init();
  reset(1);
  picblur_params& p = rows[1];
  ASSERT_EQ(p.index, 0);
  input_record in{};
  in.kind = 4;
  auto knob = [&](int row, int k, int d, uint8_t lctrl = 0) {
    in = input_record{};
    in.kind = 4;
    in.left_ctrl = lctrl;
    in.knob_changed[row][k] = 1;
    in.knob_delta[row][k] = d;
    send(1, SRC_MSG_INPUT, 0, nullptr, &in);
  };
  knob(1, 0, 5);  // two further pictures in the bank: the last is shown, never bank 3's
  EXPECT_EQ(p.index, 2);
  EXPECT_EQ(p.bank, 0);
  knob(1, 0, -1);
  EXPECT_EQ(p.index, 1);
  knob(0, 0, 1);  // another row's knob
  EXPECT_EQ(p.index, 1);
  struct scale_case {
    int32_t from, delta;
    uint8_t lctrl;
    int32_t to;
  } scales[] = {{2, -1, 0, 0}, {10, 3, 0, 22}, {10, 3, 1, 58}, {250, 1, 0, 254}, {250, 2, 0, 255},
                {100, -20, 1, 0}};
  for (const scale_case& c : scales) {
    p.scale = c.from;
    knob(1, 2, c.delta, c.lctrl);
    EXPECT_EQ(p.scale, c.to) << c.from << " " << c.delta;
  }
  cfg_add_line("midi_touchpad_x=40");
  cfg_add_line("midi_touchpad_y=41");
  testsup::midi_touchpad_steers(1);
  struct pad_case {
    int32_t cc, value;
    float x, y;
  } pads[] = {{40, 127, 1.0f, 0.5f}, {41, 127, 1.0f, 0.0f}, {40, 0, 0.0f, 0.0f}, {41, 0, 0.0f, 1.0f}};
  p.pos_x = p.pos_y = 0.5f;
  for (const pad_case& c : pads) {
    in = input_record{};
    in.kind = 4;
    testsup::midi_cc_held(c.cc, c.value);
    send(1, SRC_MSG_INPUT, 0, nullptr, &in);
    EXPECT_FLOAT_EQ(p.pos_x, c.x) << c.cc << "," << c.value;
    EXPECT_FLOAT_EQ(p.pos_y, c.y) << c.cc << "," << c.value;
  }
  // The position goes into the row's view pointer, so the next tick keeps it.
  EXPECT_EQ(app_input.view_x[4], 0);
  EXPECT_EQ(app_input.view_y[4], 239);
  midi_touchpad.mouse_target = 2;  // the pad steers another row
  testsup::midi_cc_held(40, 127);
  send(1, SRC_MSG_INPUT, 0, nullptr, &in);
  EXPECT_FLOAT_EQ(p.pos_x, 0.0f);
  testsup::midi_touchpad_release();
  cfg_remove("midi_touchpad_x");
  cfg_remove("midi_touchpad_y");
}

// A file whose header can't be read is passed over: the index moves on, the record keeps the
// picture it shows, and the next press reaches the file after it.
TEST_F(Picblur, BrowsePassesOverAnUnreadableFile) {
  testsup::write_file("dat/pictures/t/list.txt", "b <browse> w\n");
  testsup::write_file("dat/pictures/t/w/1.jpg", jpg(64, 48, 30, 60, 90));
  testsup::write_file("dat/pictures/t/w/2.jpg", "not a picture");
  testsup::write_file("dat/pictures/t/w/3.jpg", jpg(80, 60, 10, 250, 10));
  init();
  ASSERT_EQ(picblur_count, 1);
  const picblur_pic& p = picblur_pics[0];
  reset(0);
  picblur_pic_select(&rows[0], 0, 0);
  input_record in = key('W');
  in.left_alt = 1;
  in.alt = 1;
  send(0, SRC_MSG_INPUT, 0, nullptr, &in);
  EXPECT_EQ(p.browse_index, 1);
  EXPECT_EQ(p.image.width, 64);
  EXPECT_NE(p.image.pixels, nullptr);
  send(0, SRC_MSG_RENDER);
  EXPECT_FALSE(black());
  send(0, SRC_MSG_INPUT, 0, nullptr, &in);
  EXPECT_EQ(p.browse_index, 2);
  EXPECT_EQ(p.image.width, 80);
  EXPECT_EQ(p.image.height, 60);
}

// A file of the folder named as a GIF ("2.gif.jpg") is browsed to as one: the record takes the
// GIF's screen size, the next render builds its frames and the ticks play them; browsing on to
// a still lets the GIF and its frames go.
TEST_F(Picblur, BrowseStepsOntoAGifAndPlaysIt) {
  const int64_t at_start = mem_total.load();
  testsup::write_file("dat/pictures/t/list.txt", "b <browse> w\n");
  testsup::write_file("dat/pictures/t/w/1.jpg", jpg(64, 48, 30, 60, 90));
  std::filesystem::copy_file(testsup::build_dir() + "/dat/pictures/marvolen/anim.gif",
                             "dat/pictures/t/w/2.gif.jpg");
  testsup::write_file("dat/pictures/t/w/3.jpg", jpg(80, 60, 10, 250, 10));
  init();
  ASSERT_EQ(picblur_count, 1);
  const picblur_pic& p = picblur_pics[0];
  reset(0);
  picblur_pic_select(&rows[0], 0, 0);
  rows[0].blur = 0;
  send(0, SRC_MSG_RENDER);
  input_record in = key('W');
  in.left_alt = 1;
  in.alt = 1;
  send(0, SRC_MSG_INPUT, 0, nullptr, &in);
  EXPECT_EQ(p.browse_index, 1);
  ASSERT_EQ(p.is_gif, 1);
  EXPECT_NE(p.gif, nullptr);
  EXPECT_EQ(p.deferred, 1);
  EXPECT_EQ(p.image.width, 100);
  EXPECT_EQ(p.image.pixels, nullptr);
  EXPECT_EQ(rows[0].is_gif, 1);
  send(0, SRC_MSG_RENDER);
  ASSERT_EQ(p.frame_count, 12);
  EXPECT_FALSE(black());
  std::set<int32_t> seen;
  for (int i = 0; i < 12 * 64 + 1; ++i) {
    send(0, SRC_MSG_TICK, 1);
    send(0, SRC_MSG_RENDER);
    seen.insert(rows[0].gif_frame);
  }
  EXPECT_EQ(seen.size(), 12u);
  // On to a still: the row shows the still, the GIF is gone.
  send(0, SRC_MSG_INPUT, 0, nullptr, &in);
  EXPECT_EQ(p.browse_index, 2);
  EXPECT_EQ(p.is_gif, 0);
  EXPECT_EQ(p.gif, nullptr);
  EXPECT_EQ(p.frames, nullptr);
  EXPECT_EQ(p.image.width, 80);
  send(0, SRC_MSG_RENDER);
  EXPECT_NE(p.image.pixels, nullptr);
  EXPECT_FALSE(black());
  // Back onto the GIF, and the run ends there: nothing is left behind.
  in.key = 'Q';
  send(0, SRC_MSG_INPUT, 0, nullptr, &in);
  send(0, SRC_MSG_RENDER);
  EXPECT_EQ(p.frame_count, 12);
  for (int r = 0; r < picblur_rows; ++r) picblur_pic_release(r);
  picblur_table_release();
  imgcache_clear();
  EXPECT_EQ(mem_total.load(), at_start);
}

// The demo folder: every list, bank, the GIF and the browse folder, through the data pack.
TEST_F(Picblur, DemoFolderLoads) {
  std::filesystem::remove_all("dat");
  std::filesystem::create_directory_symlink(testsup::build_dir() + "/dat", "dat");
  const std::string pack = "\"" + testsup::build_dir() + "/sormandelix.dat\"";
  ASSERT_EQ(pack_open(pack.c_str()), 0);
  init("picblur_dir=marvolen");
  pack_close();
  EXPECT_EQ(picblur_count, 12 + 2 + 8 + 4);
  int gifs = 0, deferred = 0, banks[3] = {};
  for (int32_t i = 0; i < picblur_count; ++i) {
    gifs += picblur_pics[i].is_gif;
    deferred += picblur_pics[i].deferred;
    if (picblur_pics[i].bank < 3) ++banks[picblur_pics[i].bank];
  }
  EXPECT_EQ(gifs, 1);
  EXPECT_EQ(deferred, 5);
  EXPECT_EQ(banks[0], 14);
  EXPECT_EQ(banks[1], 8);
  EXPECT_EQ(banks[2], 4);
}
// Opens the built data pack for an engine run and shuts the run down on every way out.
struct EngineRun {
  EngineRun() {
    const std::string pack = "\"" + testsup::build_dir() + "/sormandelix.dat\"";
    pack_open(pack.c_str());
  }
  ~EngineRun() {
    eng_shutdown();
    pack_close();
    // The built-in configuration switches this on; later tests of the host expect it off.
    eng_master_with_fx = saved_master_with_fx;
  }
  uint8_t saved_master_with_fx = eng_master_with_fx;
};
}  // namespace

// picblur in row 0 of a headless 1280 x 720 run with the built-in configuration.
TEST(PicblurRun, RendersAHundredTwentyFrames) {
  testsup::ScratchDir dir;
  std::filesystem::create_symlink(testsup::build_dir() + "/sormandelix.dat", "sormandelix.dat");
  std::filesystem::create_directory_symlink(testsup::build_dir() + "/dat", "dat");
  testsup::write_file("sormandelix.ini", "nosound\ntimeline_play\nfps25\nres_x=1280\nres_y=720\n");
  EngineRun run;
  ASSERT_EQ(eng_run_start(eng_run_options{}), 1);
  const int32_t idx = src_registry_find("picblur");
  ASSERT_EQ(idx, 17);
  ASSERT_EQ(source_registry[idx].load_state, 1);
  ASSERT_GT(picblur_count, 20);
  ASSERT_EQ(src_row_load(0, idx), 1);
  auto* p = reinterpret_cast<picblur_params*>(source_rows[0].params);
  p->rot_size = 60;
  p->blur = 20;
  std::set<uint64_t> looks;
  bool lit = false;
  for (int i = 0; i < 120; ++i) {
    if (i % 30 == 29) picblur_bank_step(p, 0, 1);
    ASSERT_EQ(eng_run_frames(1), 1);
    const uint32_t* row0 = channel_buffers[0][0];
    uint64_t h = 1469598103934665603ull;
    for (int64_t k = 0; k < 1280 * 720; k += 7) {
      h = (h ^ (row0[k] & 0xFFFFFF)) * 1099511628211ull;
      if (row0[k] & 0xFFFFFF) lit = true;
    }
    looks.insert(h);
  }
  EXPECT_TRUE(lit);
  EXPECT_GE(looks.size(), 20u);
}

// picblur browses its folder entry on one render worker while picmaze, on another, draws the
// entry's first file named through the image cache: picmaze keeps drawing that file, and the
// cache keeps its name and pixels.
TEST(PicblurThreads, BrowsingBesidePicmazeKeepsTheCachedFirstFile) {
  testsup::ScratchDir dir;
  std::filesystem::create_symlink(testsup::build_dir() + "/sormandelix.dat", "sormandelix.dat");
  testsup::write_file("dat/pictures/t/list.txt", "b <browse> w\n");
  testsup::write_file("dat/pictures/t/w/1.jpg", jpg(64, 48, 255, 0, 0));
  testsup::write_file("dat/pictures/t/w/2.jpg", jpg(96, 64, 0, 255, 0));
  testsup::write_file("sormandelix.ini", "nosound\ntimeline_play\nfps25\nfps_nolimit\nres_x=160\nres_y=96\n"
                                         "render_mth=4\nsource_picblur\nsource_picmaze\npicblur_dir=t\n");
  EngineRun run;
  ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1);
  ASSERT_EQ(eng_render_mode, 4);
  ASSERT_EQ(picblur_count, 1);
  const char* first = "pictures/t/w/1.jpg";
  const image* cached = imgcache_find(first);
  ASSERT_NE(cached, nullptr);
  ASSERT_EQ(cached->width, 64);
  ASSERT_EQ(src_row_load(1, src_registry_find("picblur")), 1);
  ASSERT_EQ(src_row_load(2, src_registry_find("picmaze")), 1);
  auto* b = reinterpret_cast<picblur_params*>(source_rows[1].params);
  picblur_pic_select(b, 1, 0);
  for (const char* line : {"pic1,pictures/t/w/1.jpg", "pic2,pictures/t/w/1.jpg"}) {
    source_ctx ctx{};
    ctx.line = line;
    src_row_send(2, SRC_MSG_LOAD_LINE, &ctx);
  }
  // picmaze's frame: pixels of the first file (red) and of the browsed one (green).
  auto count = [](int* red, int* green) {
    const uint32_t* f = channel_buffers[2][0];
    for (int i = 0; i < 160 * 96; ++i) {
      const uint32_t r = f[i] >> 16 & 255, g = f[i] >> 8 & 255;
      *red += r > 128 && g < 64;
      *green += g > 128 && r < 64;
    }
  };
  int red = 0, green = 0;
  ASSERT_EQ(eng_run_frames(4), 4);
  count(&red, &green);
  ASSERT_GT(red, 0);
  for (int i = 0; i < 12; ++i) {
    // Forward to the green file and back round to the red one, a step every few frames.
    if (i % 3 == 0) picblur_browse_step(b, 1, 1);
    ASSERT_EQ(eng_run_frames(1), 1);
    count(&red, &green);
  }
  EXPECT_EQ(green, 0);
  EXPECT_EQ(imgcache_find(first), cached);
  EXPECT_STREQ(imgcache_name_of(cached), first);
  ASSERT_EQ(cached->width, 64);
  ASSERT_NE(cached->pixels, nullptr);
  EXPECT_LE(reinterpret_cast<const uint32_t*>(cached->pixels)[0] >> 8 & 255, 8u);  // still red
}

// Two rows on one GIF on the render workers, with bank steps between frames.
TEST(PicblurThreads, TwoRowsOnOneGif) {
  testsup::ScratchDir dir;
  std::filesystem::create_symlink(testsup::build_dir() + "/sormandelix.dat", "sormandelix.dat");
  std::filesystem::create_directory_symlink(testsup::build_dir() + "/dat", "dat");
  testsup::write_file("sormandelix.ini", "nosound\ntimeline_play\nfps25\nres_x=320\nres_y=240\n"
                                         "render_mth=4\nsource_picblur\npicblur_dir=marvolen\n");
  EngineRun run;
  ASSERT_EQ(eng_run_start(eng_run_options{}), 1);
  ASSERT_EQ(eng_render_mode, 4);
  const int32_t idx = src_registry_find("picblur");
  int32_t gif = -1;
  for (int32_t i = 0; i < picblur_count; ++i)
    if (picblur_pics[i].is_gif) gif = i;
  ASSERT_GE(gif, 0);
  for (int r = 0; r < 2; ++r) {
    ASSERT_EQ(src_row_load(r, idx), 1);
    picblur_pic_select(reinterpret_cast<picblur_params*>(source_rows[r].params), r, gif);
  }
  for (int i = 0; i < 500; ++i) {
    // Steps away from the GIF and back, one row at a time, so loads and frees meet renders.
    if (i % 50 == 10 || i % 50 == 35) {
      const int r = (i / 50) % 2;
      auto* p = reinterpret_cast<picblur_params*>(source_rows[r].params);
      picblur_pic_select(p, r, p->index == gif ? gif - 1 : gif);
    }
    ASSERT_EQ(eng_run_frames(1), 1);
  }
  EXPECT_GE(picblur_pics[gif].users.load(), 1);
}
