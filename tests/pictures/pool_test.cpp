// The picture lists: the noise list file at 1280 x 720, the pool collectors, the browser's
// pictures, numeric and named picture lines and the keys over them; 8-bit list pictures
// widened for the sources that draw 32-bit pixels.
#include "core/input.h"
#include "sources/pictures/pic_pool.h"
#include "sources/scenes/mtadist/mtadist.h"
#include "tests/line_cases.h"
#include "tests/pictures/pic_fixture.h"

namespace {
using pictest::Pictures;
using pictest::Row;

// One pattern in three 8-bit forms: grey levels (TGA and PNG) and indices into a colour map.
uint8_t level(int x, int y) { return static_cast<uint8_t>(x * 3 + y * 5); }
// Map entry d holds red d, green 255 - d, blue 7d (the file stores B, G, R).
uint32_t mapped(int d) { return uint32_t(d) << 16 | uint32_t(255 - d) << 8 | uint32_t((d * 7) & 255); }

std::string levels(int w, int h) {
  std::string s;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s += static_cast<char>(level(x, y));
  return s;
}
// Uncompressed TGA, rows top first: type 3 (grey) or type 1 (a 256-entry map of 24 bits).
std::string tga8(int type, int w, int h) {
  std::string s(18, '\0');
  s[1] = type == 1 ? 1 : 0;
  s[2] = static_cast<char>(type);
  if (type == 1) {
    s[6] = 1;  // 256 entries
    s[7] = 24;
  }
  s[12] = char(w & 255); s[13] = char(w >> 8);
  s[14] = char(h & 255); s[15] = char(h >> 8);
  s[16] = 8;
  s[17] = 0x20;
  if (type == 1)
    for (int d = 0; d < 256; ++d) {
      const uint32_t c = mapped(d);
      s += static_cast<char>(c & 255);
      s += static_cast<char>(c >> 8 & 255);
      s += static_cast<char>(c >> 16 & 255);
    }
  return s + levels(w, h);
}
std::string grey_png(int w, int h) {
  const std::string px = levels(w, h);
  return testsup::png_bytes(w, h, 1, std::vector<uint8_t>(px.begin(), px.end()));
}
uint32_t pixel(const image* img, int x, int y) {
  uint32_t v;
  std::memcpy(&v, img->pixels + (size_t(y) * img->width + x) * 4, 4);
  return v;
}

struct noise_head {
  int32_t pic;
};

class Pool : public Pictures {
 protected:
  void write_noise_list() {
    testsup::write_file("dat/noise/a.tga", pictest::tga32(640, 360, pictest::numbered(640, 360)));
    testsup::write_file("dat/noise/b.tga", pictest::tga32(640, 300, pictest::numbered(640, 300)));
    testsup::write_file("dat/noise/c.tga", pictest::tga32(2000, 2000, pictest::numbered(2000, 2000)));
    testsup::write_file("dat/noise/list.txt", "# pictures\r\n\r\na.tga\nb.tga\n;c\nc.tga\nnone.tga\n");
  }
};

TEST_F(Pool, NoiseListScalesRefusesAndKeeps) {
  screen(1280, 720);
  write_noise_list();
  Row noise(noise_proc, "noise", &frame);
  const int mark = log_count();
  noise.send(SRC_MSG_INIT);
  EXPECT_TRUE(testsup::log_has_since(mark, "can't load noise/b.tga to noise source"));
  EXPECT_TRUE(testsup::log_has_since(mark, "noise error load noise/none.tga"));
  ASSERT_NE(imgcache_find("noise/a.tga"), nullptr);
  EXPECT_EQ(imgcache_find("noise/a.tga")->width, 1280);
  EXPECT_EQ(imgcache_find("noise/a.tga")->height, 720);
  EXPECT_EQ(imgcache_find("noise/b.tga"), nullptr);
  EXPECT_EQ(imgcache_find("noise/c.tga")->width, 2000);
  EXPECT_EQ(imgcache_count(), 2);
  noise.reset();
  noise.load("pic,noise/c.tga");
  EXPECT_EQ(noise.as<noise_head>().pic, 1);
  EXPECT_EQ(noise.save()[0], "pic,noise/c.tga");
  noise.load("pic,9");
  EXPECT_EQ(noise.as<noise_head>().pic, 1);
  noise.load("pic,-3");
  EXPECT_EQ(noise.save()[0], "pic,-3");
}

TEST_F(Pool, EmptyListsTakeInputsAndUnknownNamesLog) {
  Row noise(noise_proc, "noise", &frame);
  noise.reset();
  const int mark = log_count();
  noise.send(SRC_MSG_INIT);  // no list file
  EXPECT_TRUE(testsup::log_has_since(mark, "noise error access noise/list.txt"));
  const testsup::line_value cases[] = {
      {"pic,5", 0, -1}, {"pic,-9", 0, -4}, {"pic,-2", 0, -2}, {"pic,nothing", 0, -2}, {"pic,", 0, -1}};
  testsup::expect_line_values(
      cases, [&](const char* l) { noise.load(l); }, [&](int32_t) { return noise.as<noise_head>().pic; });
  EXPECT_TRUE(testsup::log_has_since(mark, "Noise: image nothing not found"));
}

TEST_F(Pool, CollectorsTakeOtherGroupsAndTheBrowserReachesNoiseAndPicblockOnly) {
  image own{}, wide{}, narrow{}, grey{};
  img_alloc32(&own, 64, 48);
  img_alloc32(&wide, 64, 48);
  img_alloc32(&narrow, 32, 48);
  img_alloc8(&grey, 64, 48);
  imgcache_add(&own, "own", "noise");
  imgcache_add(&wide, "wide", "picblur");
  imgcache_add(&narrow, "narrow", "browser");
  imgcache_add(&grey, "grey", "picblur");
  Row noise(noise_proc, "noise", &frame), plasma(picplasma_proc, "picplasma", &frame),
      block(picblock_proc, "picblock", &frame), scheme(zqscheme_proc, "zq-schm", &frame);
  for (Row* r : {&noise, &plasma, &block, &scheme}) {
    r->send(SRC_MSG_POOL_READY);
    r->reset();
  }
  noise.load("pic,9");
  plasma.load("pic,9");
  EXPECT_EQ(noise.as<noise_head>().pic, 0);   // wide only
  EXPECT_EQ(plasma.as<noise_head>().pic, 2);  // own, wide, narrow
  noise.load("pic,own");
  EXPECT_EQ(noise.as<noise_head>().pic, 0);
  // A browser picture (kind 0): noise takes it when screen wide, picplasma never.
  image added{};
  img_alloc32(&added, 64, 48);
  for (Row* r : {&noise, &plasma, &block, &scheme}) {
    source_ctx ctx{};
    ctx.pool_kind = 0;
    ctx.pool_item = &added;
    r->proc(SRC_MSG_POOL_ADD, &ctx);
  }
  noise.load("pic,9");
  plasma.load("pic,9");
  EXPECT_EQ(noise.as<noise_head>().pic, 1);
  EXPECT_EQ(plasma.as<noise_head>().pic, 2);
  block.load("photo,9");
  scheme.load("scheme,9");
  EXPECT_EQ(block.as<noise_head>().pic, 3);
  EXPECT_EQ(scheme.as<noise_head>().pic, 2);
  // Keys over three pictures with inputs, and noise's within its list.
  plasma.load("pic,2");
  plasma.key('W');
  EXPECT_EQ(plasma.as<noise_head>().pic, -4);
  plasma.key('Q');
  EXPECT_EQ(plasma.as<noise_head>().pic, 2);
  noise.load("pic,-1");
  noise.key('W');
  EXPECT_EQ(noise.as<noise_head>().pic, 0);
  noise.key('Q');
  EXPECT_EQ(noise.as<noise_head>().pic, 1);
  release_pools();
  imgcache_clear();
  for (image* i : {&own, &wide, &narrow, &grey, &added}) img_free(i);
}

// The picture sources' shared answers: the list's own messages, the pair keys of a plain
// press and the panels' prev / next buttons, in every case their sources reach.
TEST_F(Pool, ListMessagesPairKeysAndStepButtons) {
  image other{}, mine{}, fit{};
  img_alloc32(&other, 8, 8);
  img_alloc32(&mine, 8, 8);
  imgcache_add(&other, "other", "picblur");
  imgcache_add(&mine, "mine", "picwave");
  source_picture_list list{};
  EXPECT_EQ(pic_list_message(&list, SRC_MSG_RENDER, "picwave", pic_filter_none), 0);
  EXPECT_EQ(pic_list_message(&list, SRC_MSG_POOL_ADD, "picwave", pic_filter_none), 0);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(pic_list_message(&list, 0x100 | SRC_MSG_POOL_READY, "picwave", pic_filter_none), 1);
  ASSERT_EQ(list.count, 1);
  EXPECT_EQ(list.items[0], &other);
  EXPECT_EQ(pic_list_message(&list, SRC_MSG_SHUTDOWN, "picwave", pic_filter_none), 1);
  EXPECT_EQ(list.count, 0);
  img_alloc32(&fit, 64, 48);  // the screen's size
  imgcache_add(&fit, "fit", "picblur");
  EXPECT_EQ(pic_list_message(&list, SRC_MSG_POOL_READY, "picwave", pic_filter_screen_size), 1);
  ASSERT_EQ(list.count, 1);
  EXPECT_EQ(list.items[0], &fit);
  pic_list_release(&list);

  int32_t first = 0, second = 2;
  input_record in{};
  source_ctx ctx{};
  EXPECT_EQ(pic_pair_input(&ctx, &first, &second, 3), 0);  // no input
  ctx.input = &in;
  in.key = 'Q';
  in.kind = 1;  // a release
  EXPECT_EQ(pic_pair_input(&ctx, &first, &second, 3), 0);
  in.kind = 2;
  in.ctrl = 1;
  EXPECT_EQ(pic_pair_input(&ctx, &first, &second, 3), 0);
  EXPECT_EQ(first, 0);
  in.ctrl = 0;
  EXPECT_EQ(pic_pair_input(&ctx, &first, &second, 3), 1);
  EXPECT_EQ(first, -1);
  EXPECT_EQ(second, 2);
  in.key = 'X';
  EXPECT_EQ(pic_pair_input(&ctx, &first, &second, 3), 1);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 0);
  in.key = 'E';
  EXPECT_EQ(pic_pair_input(&ctx, &first, &second, 3), 0);

  struct step_case {
    int32_t index, button, count, want;
  };
  const step_case steps[] = {{0, 0, 5, 4},  {3, 0, 5, 2},  {-2, 0, 5, 4}, {4, 1, 5, 0},
                             {2, 1, 5, 3},  {-2, 1, 5, -1}, {0, 0, 0, -1}, {-1, 0, 0, -1},
                             {0, 1, 0, 0},  {-3, 1, 0, -3}};
  for (const step_case& c : steps)
    EXPECT_EQ(pic_button_step(c.index, c.button, c.count), c.want)
        << c.index << " button " << c.button << " of " << c.count;
  imgcache_clear();
  img_free(&other);
  img_free(&mine);
  img_free(&fit);
}

// The list sources whose renderers read four bytes a pixel take 8-bit list pictures as the
// 32-bit pictures true-colour files of the same colours give: grey levels as grey, indices
// through the file's colour map, each pixel opaque; then they draw them.
TEST_F(Pool, EightBitListPicturesBecome32BitWhereTheRenderReads32) {
  constexpr int side = 1024;  // twister takes no other size
  const struct {
    const char* folder;
    source_proc proc;
    void (*release)();
  } sources[] = {{"picliner", picliner_proc, picliner_pool_release},
                 {"rotozoom", rotozoom_proc, rotozoom_pool_release},
                 {"twister", twister_proc, twister_pool_release},
                 {"mtadist", mtadist_proc, mtadist_pool_release}};
  const std::string grey = tga8(3, side, side), map = tga8(1, side, side), png = grey_png(side, side);
  for (const auto& src : sources) {
    SCOPED_TRACE(src.folder);
    const std::string dir = std::string("dat/") + src.folder + "/";
    testsup::write_file(dir + "grey.tga", grey);
    testsup::write_file(dir + "map.tga", map);
    testsup::write_file(dir + "grey.png", png);
    testsup::write_file(dir + "list.txt", "grey.tga\nmap.tga\ngrey.png\n");
    Row r(src.proc, src.folder, &frame);
    r.send(SRC_MSG_INIT);
    for (const char* name : {"grey.tga", "map.tga", "grey.png"}) {
      SCOPED_TRACE(name);
      const image* img = imgcache_find((std::string(src.folder) + "/" + name).c_str());
      ASSERT_NE(img, nullptr);
      ASSERT_EQ(img->kind, 2);
      ASSERT_EQ(img->width, side);
      ASSERT_EQ(img->height, side);
      EXPECT_EQ(img->palette_channels, nullptr);
      const bool by_map = name[0] == 'm';
      for (const auto& at : {std::pair{0, 0}, std::pair{5, 3}, std::pair{side - 1, 7}, std::pair{side - 1, side - 1}}) {
        const uint8_t v = level(at.first, at.second);
        EXPECT_EQ(pixel(img, at.first, at.second), 0xFF000000u | (by_map ? mapped(v) : v * 0x010101u));
      }
    }
    r.send(SRC_MSG_POOL_READY);
    r.reset();
    r.render();
    if (src.proc == twister_proc) {
      source_ctx c{};
      twister_proc(SRC_MSG_SHUTDOWN, &c);
    }
    src.release();
    imgcache_clear();
  }
}

// noise reads 8-bit pictures as such and keeps them so; a narrow picture is scaled to the
// screen width only while the scaled height stays within the largest side a picture may have.
TEST_F(Pool, NoiseKeepsEightBitPicturesAndRefusesEndlessScaledHeights) {
  testsup::write_file("dat/noise/grey.tga", tga8(3, 64, 48));
  testsup::write_file("dat/noise/narrow.tga", pictest::tga32(1, 400, pictest::numbered(1, 400)));
  testsup::write_file("dat/noise/tall.tga", pictest::tga32(4, 1024, pictest::numbered(4, 1024)));
  testsup::write_file("dat/noise/list.txt", "grey.tga\nnarrow.tga\ntall.tga\n");
  Row noise(noise_proc, "noise", &frame);
  const int mark = log_count();
  noise.send(SRC_MSG_INIT);
  ASSERT_NE(imgcache_find("noise/grey.tga"), nullptr);
  EXPECT_EQ(imgcache_find("noise/grey.tga")->kind, 1);
  // 64 x 400 / 1 = 25,600 rows: more than 16,384; 64 x 1024 / 4 = 16,384 just fits.
  EXPECT_EQ(imgcache_find("noise/narrow.tga"), nullptr);
  int refusals = 0;
  for (const std::string& l : testsup::log_lines_since(mark)) refusals += l.find("can't load") != std::string::npos;
  EXPECT_EQ(refusals, 1);
  EXPECT_TRUE(testsup::log_has_since(mark, "can't load noise/narrow.tga to noise source"));
  ASSERT_NE(imgcache_find("noise/tall.tga"), nullptr);
  EXPECT_EQ(imgcache_find("noise/tall.tga")->width, 64);
  EXPECT_EQ(imgcache_find("noise/tall.tga")->height, 16384);
  noise.reset();
  noise.render();
}
}  // namespace
