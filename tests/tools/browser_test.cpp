// The picture browser over a generated folder: listing, walking up and down, the shown names,
// the drawn picture and its hand-over to the picture pool.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "core/file.h"
#include "core/log.h"
#include "core/mem.h"
#include "gfx/coltab.h"
#include "gfx/imgcache.h"
#include "tests/jpeg_encode.h"
#include "sources/host/source_host.h"
#include "tests/test_support.h"
#include "tools/browser.h"

namespace fs = std::filesystem;

namespace {

// `px` must hold w * h * comps bytes with no padding between rows, since the stride passed on is w
// * comps. The writer hands its output to the callback, which appends, so the result is the same
// in one piece or several.
std::string png(int w, int h, int comps, const std::vector<uint8_t>& px) {
  std::string out;
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) {
        static_cast<std::string*>(ctx)->append(static_cast<char*>(data), static_cast<size_t>(size));
      },
      &out, w, h, comps, px.data(), w * comps);
  return out;
}

// A loaded entry that counts the pictures it is told about.
int pool_adds = 0;
// Borrowed from the message context, not owned. SetUp clears it, so a test sees only what its own
// add announced.
image* last_added = nullptr;
int pool_listener(int32_t msg, source_ctx* ctx) {
  if (msg == SRC_MSG_POOL_ADD) {
    ++pool_adds;
    last_added = ctx->pool_item;
  }
  return 0;
}

// Fixture over one scratch folder per test. The listing, the picture pool and the screen size are
// process-wide, so SetUp and TearDown both empty the first two, and TearDown puts the size back
// for later tests.
class Browser : public ::testing::Test {
 protected:
  testsup::ScratchDir dir;
  std::string root;
  browser_params p{};
  // Read while the fixture is built, before a test body can set a smaller screen.
  int32_t saved_w = screen_width, saved_h = screen_height;

  static void SetUpTestSuite() { gfx_init(); }
  void SetUp() override {
    // Taken after `dir` has changed into the scratch folder. The closing slash is needed because
    // the tests build expected paths by plain joining, as in root + "a/pic.png".
    root = fs::current_path().string() + "/";
    fs::create_directories("a/b");
    fs::create_directories("a/sub");
    testsup::write_file("a/b/x.txt", "x");
    // Three RGBA pixels: opaque blue, fully transparent white and red with alpha 128. The amber
    // test below reads them back in this order.
    testsup::write_file("a/pic.png", png(3, 1, 4, {0, 0, 255, 255, 255, 255, 255, 0, 255, 0, 0, 128}));
    testsup::write_file("a/rgb.png", png(8, 2, 3, std::vector<uint8_t>(48, 0)));
    browser_list_free();
    browser_list.refresh = 0;
    imgcache_clear();
    pool_adds = 0;
    last_added = nullptr;
  }
  void TearDown() override {
    browser_list_free();
    // A test that frees the picture itself must also clear `loaded`, or it would be freed twice
    // here. After a hand-over to the pool `loaded` is already false, so the pool's pixels are left
    // alone.
    if (p.loaded) img_free(&p.picture);
    imgcache_clear();
    screen_width = saved_w;
    screen_height = saved_h;
    // The offsets depend on the screen size, so they are rebuilt after each change of it, here for
    // the restored one.
    row_offsets_build();
  }
  void go(const std::string& folder) {
    std::snprintf(p.folder, sizeof p.folder, "%s", folder.c_str());
    browser_list_build(p.folder);
  }
  int32_t find(const char* name) const {
    for (int32_t i = 0; i < browser_list.count; ++i)
      if (std::strcmp(browser_list.entries[i].name, name) == 0) return i;
    return -1;
  }
  // The browser moves by steps, not to an index, so the distance is passed: from index 1 to index
  // 3 it is 2. The name must be in the current list, which is not rebuilt here.
  void cursor_to(const char* name) {
    const int32_t i = find(name);
    ASSERT_GE(i, 0) << name;
    browser_move_cursor(i - browser_selected_index());
  }
  void open(const char* name) {
    cursor_to(name);
    browser_open_selected(&p);
  }
};

TEST_F(Browser, StartsAtTheRootWithoutDrives) {
  EXPECT_EQ(file_drives(), 0u);
  browser_default_path(&p);
  EXPECT_STREQ(p.folder, "/");
  browser_list_build(p.folder);
  EXPECT_EQ(find(".."), -1);
  EXPECT_GE(find("tmp"), 0);
  EXPECT_EQ(browser_selected_index(), 0);
  EXPECT_TRUE(browser_list.entries[find("tmp")].flags & BROWSER_FOLDER);
}

TEST_F(Browser, ParentOfTheRootStaysAndParentOfAFolderGoesUpOne) {
  struct Case {
    std::string from, to;
  } cases[] = {{root + "a/b/", root + "a/"}, {root + "a/", root}, {"/", "/"}};
  for (const Case& c : cases) {
    // The root's own list has no "..", so the list of a/b/ is borrowed and only the folder text is
    // swapped. That lets the "/" case open ".." too and shows that the parent is worked out from
    // the text.
    go(root + "a/b/");  // a list that carries ".."
    std::snprintf(p.folder, sizeof p.folder, "%s", c.from.c_str());
    open("..");
    EXPECT_EQ(std::string(p.folder), c.to) << c.from;
    // Opening a folder drops the list even when the path stays "/", so it has to be built again
    // before its entries are read.
    EXPECT_FALSE(browser_list.present);
  }
}

TEST_F(Browser, OpeningAFolderWalksIntoIt) {
  go(root + "a/");
  EXPECT_EQ(browser_selected_index(), 0);
  EXPECT_STREQ(browser_list.entries[0].name, "..");
  open("sub");
  EXPECT_EQ(std::string(p.folder), root + "a/sub/");
  browser_list_build(p.folder);
  EXPECT_EQ(browser_list.count, 1);  // ".." alone: the cursor sits on it
  EXPECT_EQ(browser_selected_index(), 0);
}

TEST_F(Browser, ListsAndPicturesGiveBackEveryCountedByte) {
  // SetUp has freed the list and no picture is held yet, so this is the level to return to. Three
  // rounds of listing and replacing pictures would make a lost block add up.
  const int64_t start = mem_total.load();
  for (int i = 0; i < 3; ++i) {
    go(root + "a/");
    open("pic.png");
    open("rgb.png");
  }
  browser_list_free();
  img_free(&p.picture);
  p.loaded = 0;
  EXPECT_EQ(mem_total.load(), start);
}

TEST_F(Browser, APathThatWouldPassTheBoundStaysAsItWas) {
  go(root + "a/");
  // The text is browser_path_max - 2 characters long: two slashes and the run of d's. Adding "sub"
  // alone makes it browser_path_max + 1. The folder need not exist, as "sub" comes from the list
  // of a/ built before.
  std::string deep = "/" + std::string(browser_path_max - 4, 'd') + "/";
  std::snprintf(p.folder, sizeof p.folder, "%s", deep.c_str());
  const int mark = log_count();
  open("sub");
  EXPECT_EQ(std::string(p.folder), deep);
  EXPECT_TRUE(testsup::log_has_since(mark, "browser: path too long sub"));
}

TEST_F(Browser, LongNamesShowTheirEnds) {
  struct Case {
    const char* name;
    uint8_t flags;
    const char* shown;
  } cases[] = {
      {"short.png", 0, "short.png"},
      {"abcdefghijklmnopqrstu", 0, "abcdefghijklmnopqrstu"},           // 21: whole
      {"abcdefghijklmnopqrstuvwxy", 0, "abcdefghij..pqrstuvwxy"},      // 25
      {"abcdefghijklmnopqrstuvwxy", BROWSER_FOLDER, "ABCDEFGHIJ..PQRSTUVWX"},
      {"pics", BROWSER_FOLDER, "PICS"},
  };
  // The file of 25 letters keeps its first ten and last ten around two dots, 22 characters in all.
  // The folder of the same name is put in upper case and keeps ten and nine, so its final Y is not
  // shown.
  for (const Case& c : cases) {
    char out[32];
    browser_shown_name(c.name, c.flags, out, sizeof out);
    EXPECT_STREQ(out, c.shown) << c.name;
  }
}

TEST_F(Browser, CursorKeysStopAtTheEndsAndTopFollows) {
  // Counting from 100 keeps every number at three digits, so order by name equals order by number.
  // With ".." the list has 61 entries, indexes 0 to 60.
  for (int i = 0; i < 60; ++i) testsup::write_file("many/f" + std::to_string(100 + i), "x");
  go(root + "many/");
  ASSERT_EQ(browser_list.count, 61);
  browser_input(&p, 2, 'A', 0, 0, 0, 0, 0);
  EXPECT_EQ(browser_selected_index(), 1);
  browser_input(&p, 2, 'O', 0, 0, 0, 0, 0);
  EXPECT_EQ(browser_selected_index(), 0);
  browser_move_cursor(38);
  EXPECT_EQ(browser_list.top, 1);
  // However far one press goes, the cursor has to end on the last index, 60, and not run past it.
  for (int i = 0; i < 5; ++i) browser_input(&p, 2, 'P', 0, 0, 0, 0, 0);
  EXPECT_EQ(browser_selected_index(), 60);
  // With Control held the keys belong to someone else.
  browser_input(&p, 2, 'Q', 1, 0, 0, 0, 0);
  EXPECT_EQ(browser_selected_index(), 60);
  // Space tags a file and moves on; a folder is never tagged.
  browser_move_cursor(-1);
  // The cursor steps from 60 back to 59, the tag lands there and the cursor moves on to 60, which
  // is why the flag is looked up at 59.
  browser_input(&p, 2, ' ', 0, 0, 0, 0, 0);
  EXPECT_TRUE(browser_list.entries[59].flags & BROWSER_TAGGED);
  EXPECT_EQ(browser_selected_index(), 60);
}

TEST_F(Browser, APictureWithAlphaIsDrawnOverAmber) {
  screen_width = 4;
  screen_height = 2;
  row_offsets_build();
  go(root + "a/");
  open("pic.png");
  ASSERT_TRUE(p.loaded);
  EXPECT_EQ(p.picture.alpha_mode, 2);
  EXPECT_EQ(std::string(p.picture_path), root + "a/pic.png");
  // The fill differs from amber in its low 24 bits, so a pixel that was left undrawn fails the
  // checks.
  std::vector<uint32_t> frame(4 * 3, 0x12345678);
  browser_render(&p, frame.data());
  const uint32_t amber = 0xFFC000;
  EXPECT_EQ(frame[0] & 0xFFFFFF, 0x0000FFu);  // opaque blue over amber: blue
  EXPECT_EQ(frame[1] & 0xFFFFFF, amber);      // fully transparent white: amber
  // Half-transparent red: red stays, amber's green is halved.
  EXPECT_NEAR(int(frame[2] >> 16 & 255), 255, 1);
  // Alpha 128 leaves 127/255 of the amber below: its green 192 becomes 192 * 127 / 255 = 95, with
  // 2 allowed for rounding. Red is 255 in both layers and so stays 255.
  EXPECT_NEAR(int(frame[2] >> 8 & 255), 192 * 127 / 255, 2);
  EXPECT_NEAR(int(frame[2] & 255), 0, 1);
  EXPECT_EQ(frame[3] & 0xFFFFFF, amber);  // beside the picture
  EXPECT_EQ(frame[4] & 0xFFFFFF, amber);  // below it
}

TEST_F(Browser, PanScrollsAWidePictureEdgeToEdge) {
  screen_width = 4;
  screen_height = 2;
  row_offsets_build();
  std::vector<uint8_t> px;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 8; ++x) px.insert(px.end(), {uint8_t(x * 10), 0, 0});
  testsup::write_file("a/wide.png", png(8, 2, 3, px));
  go(root + "a/");
  open("wide.png");
  ASSERT_TRUE(p.loaded);
  EXPECT_EQ(p.picture.alpha_mode, 0);
  struct Case {
    int32_t pan;
    uint8_t first_red;
  } cases[] = {{0, 0}, {3, 40}};
  // Red is ten times the column, so it tells which column was drawn. Four of the eight columns
  // fit: pan 0 shows columns 0 to 3, and pan 3, the last screen column, shows 4 to 7, with reds 40
  // to 70.
  for (const Case& c : cases) {
    browser_input(&p, 3, 0, 0, 0, c.pan, 0, 1);
    std::vector<uint32_t> frame(4 * 3, 0);
    browser_render(&p, frame.data());
    for (int x = 0; x < 4; ++x) EXPECT_EQ((frame[size_t(x)] >> 16) & 255, uint32_t(c.first_red + 10 * x)) << c.pan;
  }
}

TEST_F(Browser, AFileThatIsNoPictureIsLoggedAndChangesNothing) {
  go(root + "a/");
  open("pic.png");
  ASSERT_TRUE(p.loaded);
  const uint8_t* held = p.picture.pixels;
  // The file starts with the PNG signature, so a look at its name or first bytes is not enough to
  // refuse it; the decoding has to fail. The list is then rebuilt because the file is newer than
  // it.
  testsup::write_file("a/bad.png", "\x89PNG\r\n\x1a\n garbage");
  browser_list_build(p.folder);
  const int mark = log_count();
  open("bad.png");
  EXPECT_TRUE(testsup::log_has_since(mark, "browser: no pic file " + root + "a/bad.png"));
  // The same address means the failed load neither replaced nor moved the held picture.
  EXPECT_EQ(p.picture.pixels, held);
  EXPECT_EQ(std::string(p.picture_path), root + "a/pic.png");
}

// JPEG and TGA pictures (the formats of most photographs and of the engine's own pictures)
// load as the other formats do: 32-bit, B, G, R, opaque; a grey JPEG as grey.
TEST_F(Browser, JpegAndTgaPicturesLoad) {
  std::vector<uint8_t> rgb;
  for (int i = 0; i < 64; ++i) rgb.insert(rgb.end(), {200, 100, 50});
  testsup::write_file("a/photo.jpg", testsup::jpeg_encode(8, 8, 3, rgb.data()));
  testsup::write_file("a/PHOTO2.JPEG", testsup::jpeg_encode(8, 8, 3, rgb.data()));
  const std::vector<uint8_t> grey(64, 90);
  testsup::write_file("a/grey.jpg", testsup::jpeg_encode(8, 8, 1, grey.data()));
  // 2 x 1, 24 bits, pixels stored B, G, R.
  // (append: gcc 12 takes `string + text` here for a write past the string)
  testsup::write_file("a/two.tga",
                      std::string("\0\0\2\0\0\0\0\0\0\0\0\0\2\0\1\0\x18\0", 18).append("\x01\x02\x03\x04\x05\x06"));
  // JPEG is lossy, so its values may be off by 2 or 3 even for a flat colour; the TGA stores its
  // bytes as they are and must match exactly.
  struct Case {
    const char* name;
    int32_t width, height;
    uint8_t first[3], last[3];  // B, G, R of the first and the last pixel
    int tolerance;
  } const cases[] = {
      {"photo.jpg", 8, 8, {50, 100, 200}, {50, 100, 200}, 3},
      {"PHOTO2.JPEG", 8, 8, {50, 100, 200}, {50, 100, 200}, 3},
      {"grey.jpg", 8, 8, {90, 90, 90}, {90, 90, 90}, 2},
      {"two.tga", 2, 1, {1, 2, 3}, {4, 5, 6}, 0},
  };
  go(root + "a/");
  // Measured after the listing, because the list stays allocated until TearDown and would
  // otherwise count as a difference.
  const int64_t start = mem_total.load();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int mark = log_count();
    open(c.name);
    ASSERT_TRUE(p.loaded);
    EXPECT_FALSE(testsup::log_has_since(mark, "no pic file"));
    EXPECT_EQ(std::string(p.picture_path), root + "a/" + c.name);
    EXPECT_EQ(p.picture.kind, 2);
    EXPECT_EQ(p.picture.alpha_mode, 0);
    ASSERT_EQ(p.picture.width, c.width);
    ASSERT_EQ(p.picture.height, c.height);
    const uint8_t* px = p.picture.pixels;
    // Byte offset of the last pixel at four bytes each: (8 * 8 - 1) * 4 = 252 for the JPEGs, and 4
    // for the 2 x 1 TGA.
    const size_t last = (size_t(c.width) * size_t(c.height) - 1) * 4;
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(px[k], c.first[k], c.tolerance) << k;
      EXPECT_NEAR(px[last + size_t(k)], c.last[k], c.tolerance) << k;
    }
    EXPECT_EQ(px[3], 255);
  }
  // Each picture's block is counted once and given back when the next replaces it.
  img_free(&p.picture);
  p.loaded = 0;
  EXPECT_EQ(mem_total.load(), start);
}

TEST_F(Browser, AddPutsThePictureInThePoolAndTellsTheSources) {
  // Place 0 of the shared table is lent to the listener, marked as loaded so that the pool's
  // message reaches it, and is given back before the test ends.
  source_entry saved = source_registry[0];
  source_registry[0] = {pool_listener, "listener", "listener", src_kind_source, 1};
  go(root + "a/");
  open("pic.png");
  ASSERT_TRUE(p.loaded);
  const uint8_t* pixels = p.picture.pixels;
  EXPECT_EQ(browser_add_to_pool(&p), 1);
  EXPECT_EQ(imgcache_count_group("browser"), 1);
  ASSERT_NE(imgcache_get_in_group(0, "browser"), nullptr);
  // The pool entry has the very same pixel block: the add passes ownership on and copies no
  // pixels.
  EXPECT_EQ(imgcache_get_in_group(0, "browser")->pixels, pixels);
  EXPECT_STREQ(imgcache_name_of(imgcache_get_in_group(0, "browser")), (root + "a/pic.png").c_str());
  EXPECT_EQ(pool_adds, 1);
  EXPECT_EQ(last_added, imgcache_get_in_group(0, "browser"));
  EXPECT_FALSE(p.loaded);
  // Nothing held: a second add does nothing.
  EXPECT_EQ(browser_add_to_pool(&p), 0);
  EXPECT_EQ(pool_adds, 1);
  source_registry[0] = saved;
  // The pool never frees what it holds; the run's end would.
  image* added = imgcache_get_in_group(0, "browser");
  // The pointer is fetched first because clearing the pool forgets it. Then the pixels go, and
  // last the image struct that held them.
  imgcache_clear();
  img_free(added);
  mem_free(added, sizeof(image));
}

TEST_F(Browser, AFullPoolLeavesThePictureWithTheBrowser) {
  source_entry saved = source_registry[0];
  source_registry[0] = {pool_listener, "listener", "listener", src_kind_source, 1};
  // Static because the pool keeps this pointer until TearDown clears it, after the test body's
  // locals are gone. One image may fill every slot, since each add takes a new one.
  static image filler{};
  filler.kind = 2;
  for (int i = 0; i < imgcache_max; ++i) ASSERT_EQ(imgcache_add(&filler, "f", "fill"), 1);
  go(root + "a/");
  open("pic.png");
  ASSERT_TRUE(p.loaded);
  const int mark = log_count();
  EXPECT_EQ(browser_add_to_pool(&p), 0);
  // A refused add leaves ownership with the browser, so TearDown frees the picture, and no source
  // is told of it.
  EXPECT_TRUE(p.loaded);
  EXPECT_NE(p.picture.pixels, nullptr);
  EXPECT_EQ(pool_adds, 0);
  EXPECT_EQ(imgcache_count_group("browser"), 0);
  EXPECT_TRUE(testsup::log_has_since(mark, "browser: picture pool full"));
  source_registry[0] = saved;
}

}  // namespace
