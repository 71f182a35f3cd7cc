// The picture lists: the noise list file at 1280 x 720, the pool collectors, the browser's
// pictures, numeric and named picture lines and the keys over them.
#include "tests/pictures/pic_fixture.h"

namespace {
using pictest::Pictures;
using pictest::Row;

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
  struct Case {
    const char* line;
    int32_t want;
  } cases[] = {{"pic,5", -1}, {"pic,-9", -4}, {"pic,-2", -2}, {"pic,nothing", -2}, {"pic,", -1}};
  for (const Case& c : cases) {
    noise.load(c.line);
    EXPECT_EQ(noise.as<noise_head>().pic, c.want) << c.line;
  }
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
}  // namespace
