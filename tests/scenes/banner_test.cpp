// The banner: typing counts over the show time and cycle, hot keys, S and H, parameter lines
// and their order, placement, per-row pictures, and long texts with long times.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/log.h"
#include "tests/scenes/text_fixture.h"

namespace {
class Banner : public TextScene {
 protected:
  banner_params b{};
  void start(const std::string& list) {
    testsup::write_file("dat/banner/list.txt", list);
    send(banner_proc, SRC_MSG_INIT, &b);
    send(banner_proc, SRC_MSG_RESET, &b);
    b = banner_live;
  }
  void press(uint8_t k, uint8_t ctrl = 0, uint8_t alt = 0) {
    input_record in = key(k, ctrl, alt);
    send(banner_proc, SRC_MSG_INPUT, &b, nullptr, &in);
  }
  void render(uint8_t row = 0) { send(banner_proc, SRC_MSG_RENDER, &b, nullptr, nullptr, row); }
};

TEST(BannerTyping, BytesOverTheShowTime) {
  const struct {
    int32_t length;
    int64_t elapsed;
    int32_t show, bytes;
  } cases[] = {{100, 10, 5000, 1},         {100, 2500, 5000, 50},  {100, 4999, 5000, 99},
               {100, 5000, 5000, 100},     {100, 60000, 5000, 100}, {100, 0, 0, 100},
               {100, -50, 5000, 1},        {0, 10, 5000, 0},        {1, 10, 5000, 1},
               {2000, 9999998, 9999999, 1999}, {2000, 9999999, 9999999, 2000}, {2000, 5000000, 9999999, 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.elapsed);
    EXPECT_EQ(banner_typed(c.length, c.elapsed, c.show), c.bytes);
  }
}

TEST_F(Banner, TypesOutAndStartsAgainAfterItsCycle) {
  testsup::write_file("dat/banner/long.txt", std::string(100, 'i'));
  start("l long.txt font=default.ttf size=8 name=long\n");
  ASSERT_EQ(banner_count, 1);
  press('L');
  EXPECT_EQ(b.banner, 0);
  EXPECT_EQ(b.show, 0);
  eng_time_ms = 1000;
  press('S');
  EXPECT_EQ(b.show, 1);
  EXPECT_EQ(b.cycle_start, 1000);
  b.pos_x = 0;
  b.pos_y = 0;
  // The row's picture holds exactly the first n bytes: one 'i' at 10 ms, 50 at 2500 ms, all
  // from 5000 ms on.
  const std::string text(100, 'i');
  auto typed = [&](int32_t t) {
    eng_time_ms = 1000 + t;
    render();
    const image* got = banner_row_picture(0, 0);
    for (int n = 1; n <= 100; ++n) {
      image want{};
      gfx_ttf_text(reinterpret_cast<const uint8_t*>(text.data()), false, n, "fonts/default.ttf", 8, 1.1f, 1.6f,
                   &want, 0, 0, false);
      const bool same = want.width == got->width && want.height == got->height &&
                        std::equal(want.pixels, want.pixels + img_bytes(&want), got->pixels);
      img_free(&want);
      if (same) return n;
    }
    return -1;
  };
  EXPECT_EQ(typed(10), 1);
  EXPECT_EQ(typed(2500), 50);
  EXPECT_EQ(typed(5000), 100);
  EXPECT_EQ(typed(30000), 100);
  // The first frame past the cycle still shows it all and starts a new cycle.
  EXPECT_EQ(typed(60001), 100);
  EXPECT_EQ(b.cycle_start, 61001);
  EXPECT_EQ(typed(60011), 1);
  EXPECT_FALSE(black());
  press('H');
  render();
  EXPECT_TRUE(black());
}

TEST_F(Banner, KeysChooseAndShow) {
  testsup::write_file("dat/banner/a.txt", "a");
  testsup::write_file("dat/banner/b.txt", "b");
  start("a a.txt font=default.ttf name=first\nb b.txt font=default.ttf\na b.txt font=default.ttf\n"
        "s a.txt font=default.ttf\n");
  b.time_show = 7;
  b.time2_show = 9;
  press('A', 1);  // with Ctrl: nothing chosen
  EXPECT_EQ(b.banner, -1);
  EXPECT_EQ(b.time2_show, 9);
  press('S', 1);  // S acts with Ctrl too
  EXPECT_EQ(b.show, 1);
  press('H', 1);
  EXPECT_EQ(b.show, 2);
  press('A');  // two entries on A: the lower index
  EXPECT_EQ(b.banner, 0);
  EXPECT_EQ(b.time_show, 5000);
  EXPECT_EQ(b.time2_show, 5000);
  EXPECT_EQ(b.show, 0);
  b.time2_show = 9;
  press('B', 0, 1);  // left Alt: banner 2
  EXPECT_EQ(b.banner2, 1);
  EXPECT_EQ(b.banner, 0);
  EXPECT_EQ(b.time2_show, 5000);
  press('S');  // an entry on S is chosen and started by the same press
  EXPECT_EQ(b.banner, 3);
  EXPECT_EQ(b.show, 1);
  EXPECT_EQ(b.show2, 1);
  // Reset clears the choices, not the states.
  send(banner_proc, SRC_MSG_RESET, &b);
  EXPECT_EQ(banner_live.banner, -1);
  EXPECT_EQ(banner_live.banner2, -1);
}

// A font the text service refuses (a file that is not a font) is reported once, at load; the
// entry then shows nothing and its font is not asked for again, not even once the file has
// become a real font.
TEST_F(Banner, AFontThatDoesNotLoadIsReportedOnceAndNotReadAgain) {
  for (const char* list : {"a t.txt font=broken.ttf size=8\n"}) {
    SCOPED_TRACE(list);
    testsup::write_file("dat/banner/t.txt", "hello");
    testsup::write_file("dat/fonts/broken.ttf", "not a font");
    const int mark = log_count();
    start(list);
    ASSERT_EQ(banner_count, 1);
    const auto loaded = testsup::log_lines_since(mark);
    EXPECT_EQ(std::count_if(loaded.begin(), loaded.end(),
                            [](const std::string& l) { return l.find("!! freetype: can't load") != std::string::npos; }),
              1);
    testsup::write_file("dat/fonts/broken.ttf",
                        testsup::read_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    press('A');
    press('S');
    b.pos_x = 0;
    b.pos_y = 0;
    const int shown = log_count();
    for (int32_t t = 0; t < 6000; t += 500) {
      eng_time_ms = t;
      render();
      EXPECT_TRUE(black()) << t;
    }
    EXPECT_EQ(testsup::log_lines_since(shown), std::vector<std::string>{});
  }
}

TEST_F(Banner, LinesSaveAndLoad) {
  testsup::write_file("dat/banner/a.txt", "a");
  start("a a.txt font=default.ttf name=first\n");
  // The position survives only when it follows the banner line.
  const char* order1[] = {"banner,first", "pos_x,200"};
  for (const char* l : order1) send(banner_proc, SRC_MSG_LOAD_LINE, &b, l);
  EXPECT_EQ(b.banner, 0);
  EXPECT_EQ(b.pos_x, 200);
  const char* order2[] = {"pos_x,200", "banner,first"};
  for (const char* l : order2) send(banner_proc, SRC_MSG_LOAD_LINE, &b, l);
  EXPECT_EQ(b.pos_x, -1);
  const char* more[] = {"banner,nothing", "time_show,-5", "time2_show,99999999", "time_cycle,70",
                        "pos2_y,-3000", "banner2,first", "show2", "unknown,4", "time_cycle_and_more_than_31_chars,1"};
  eng_time_ms = 444;
  for (const char* l : more) send(banner_proc, SRC_MSG_LOAD_LINE, &b, l);
  EXPECT_EQ(b.banner, 0);
  EXPECT_EQ(b.time_show, 0);
  EXPECT_EQ(b.time2_show, 9999999);
  EXPECT_EQ(b.time_cycle, 70);
  EXPECT_EQ(b.pos2_y, -1);  // banner2 puts banner 2 back in the middle
  EXPECT_EQ(b.banner2, 0);
  EXPECT_EQ(b.show2, 1);
  EXPECT_EQ(b.cycle_start2, 444);
  send(banner_proc, SRC_MSG_SAVE, &b);
  const std::vector<std::string> want = {"banner,first", "banner2,first", "time_show,0", "time2_show,9999999",
                                         "time_cycle,70", "time2_cycle,60000", "pos_x,-1", "pos_y,-1",
                                         "pos2_x,-1", "pos2_y,-1", "show", "show2"};
  EXPECT_EQ(saved, want);
  banner_params back{};
  for (const std::string& l : saved) send(banner_proc, SRC_MSG_LOAD_LINE, &back, l.c_str());
  EXPECT_EQ(back.time2_show, 9999999);
  EXPECT_EQ(back.show, 1);
}

TEST_F(Banner, CentredAtTheBottomAndPlaced) {
  int32_t x, y;
  banner_place(-1, 5, 20, 10, &x, &y);
  EXPECT_EQ(x, (kW - 20) / 2);
  EXPECT_EQ(y + 10 - 1, kH - 2);  // the bottom row of the picture is H - 2
  banner_place(3, 5, 20, 10, &x, &y);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 5);
  testsup::write_file("dat/banner/a.txt", "|||");
  start("a a.txt font=default.ttf size=10\n");
  press('A');
  press('S');
  eng_time_ms = 10000;
  render();
  const std::vector<int> box = lit_box();
  ASSERT_GE(box[0], 0);
  EXPECT_LE(box[3], kH - 2);
  for (int xx = 0; xx < kW; ++xx) EXPECT_EQ(px(xx, kH - 1), 0u);
  // Centred horizontally: the ink's margins differ by the picture's rounding only.
  EXPECT_LE(std::abs(box[0] - (kW - 1 - box[2])), 8);
}

TEST_F(Banner, LongTextsWithLongTimes) {
  testsup::write_file("dat/banner/long.txt", std::string(2000, 'x'));
  testsup::write_file("dat/banner/empty.txt", "");
  testsup::write_file("dat/banner/wide.txt", utf16("AB"));
  start("l long.txt font=default.ttf size=6\ne empty.txt font=default.ttf\nw wide.txt font=default.ttf size=10 unicode\n");
  ASSERT_EQ(banner_count, 3);
  EXPECT_EQ(banner_entries[2].t.length, 4);
  send(banner_proc, SRC_MSG_LOAD_LINE, &b, "time_show,9999999");
  press('L');
  send(banner_proc, SRC_MSG_LOAD_LINE, &b, "time_show,9999999");
  eng_time_ms = 0;
  press('S');
  for (int32_t t : {1, 2000000, 9999998, 9999999, 10000000}) {
    eng_time_ms = t;
    render();
  }
  // An empty text draws nothing; rows keep pictures of their own.
  press('E');
  press('S');
  eng_time_ms += 100;
  render(1);
  EXPECT_TRUE(black());
  press('W');
  press('S');
  eng_time_ms += 1;  // one byte of "AB": the character it begins is shown
  render(2);
  EXPECT_FALSE(black());
}
}  // namespace

namespace {
// A typed text that grows again after a restart can get a new block at the very address of the
// block it had (pictures of megabytes come from whole pages, and a freed range of the same size
// comes back): the row's picture is cleared only as far as the picture it holds, never by what
// the earlier, larger picture held, and it shows what it types.
TEST_F(Banner, RestartedTypingClearsNoMoreThanItsBlock) {
  const std::string text(40, 'W');
  testsup::write_file("dat/banner/big.txt", text);
  start("b big.txt font=default.ttf size=200 name=big\n");
  ASSERT_EQ(banner_count, 1);
  press('B');
  send(banner_proc, SRC_MSG_LOAD_LINE, &b, "time_show,4000");
  eng_time_ms = 0;
  press('S');
  b.pos_x = 0;
  b.pos_y = 0;
  // All of it (4.7 MB), one letter after the cycle's restart (the block kept), then 39 letters
  // (4.6 MB: a new block of the same pages), then all of it again.
  for (int32_t t : {4000, 60001, 60002, 63999, 64001}) {
    eng_time_ms = t;
    render();
  }
  const image* got = banner_row_picture(0, 0);
  image want{};
  ASSERT_EQ(gfx_ttf_text(reinterpret_cast<const uint8_t*>(text.data()), false, 40, "fonts/default.ttf", 200,
                         1.1f, 1.6f, &want, 0, 0, false), 0);
  ASSERT_TRUE(got->pixels);
  ASSERT_EQ(got->width, want.width);
  ASSERT_EQ(got->height, want.height);
  EXPECT_TRUE(std::equal(want.pixels, want.pixels + img_bytes(&want), got->pixels));
  img_free(&want);
}
}  // namespace
