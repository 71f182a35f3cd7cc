// The pixel helpers of the pictures drawn in code: clipping at every edge of the picture, and
// the colour each kind of picture takes.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "gfx/image.h"
#include "gui/art_pixels.h"

namespace {

// Owns its pixels: the destructor frees what the constructor allocated, so each test can let a
// picture go out of scope. Kind 1 holds one byte a pixel; any other kind is read as 32-bit words.
struct picture {
  image p{};
  picture(int32_t w, int32_t h, uint8_t kind) { kind == 1 ? img_alloc8(&p, w, h) : img_alloc32(&p, w, h); }
  ~picture() { img_free(&p); }
  uint32_t at(int32_t x, int32_t y) const {
    const int64_t i = int64_t{y} * p.width + x;
    return p.kind == 1 ? p.pixels[i] : reinterpret_cast<const uint32_t*>(p.pixels)[i];
  }
  // One string a row: '#' where a pixel was drawn, '.' where it is still 0.
  std::string mask() const {
    // Works only because a new picture starts as zeros. In a 32-bit picture opaque black still
    // shows as '#', since its top byte is 0xFF.
    std::string s;
    for (int32_t y = 0; y < p.height; ++y) {
      for (int32_t x = 0; x < p.width; ++x) s += at(x, y) ? '#' : '.';
      s += '/';
    }
    return s;
  }
};

struct fill_case {
  const char* what;
  int32_t x, y, w, h;
  const char* mask;  // on a 6 x 4 picture
};

TEST(ArtPixels, FillIsClippedAtEveryEdgeWithoutWrapping) {
  // The first case spans columns -2..1 and rows -1..1, so columns 0..1 of rows 0..1 remain.
  // INT_MAX - 1 + 10 does not fit in 32 bits, while INT_MIN + INT_MAX is -1, an end still before
  // column 0.
  const fill_case cases[] = {
      {"over the top left corner", -2, -1, 4, 3, "##..../##..../....../....../"},
      {"over the bottom right corner", 4, 2, 5, 5, "....../....../....##/....##/"},
      {"negative width", 2, 1, -3, 2, "....../....../....../....../"},
      {"zero height", 2, 1, 3, 0, "....../....../....../....../"},
      {"widest width", 1, 1, INT_MAX, 1, "....../.#####/....../....../"},
      {"right end past the largest int", INT_MAX - 1, 0, 10, 1, "....../....../....../....../"},
      {"from the smallest int", INT_MIN, 2, INT_MAX, 1, "....../....../....../....../"},
      {"tallest, from above", 3, INT_MIN, 1, INT_MAX, "....../....../....../....../"},
  };
  for (const fill_case& c : cases) {
    picture pic(6, 4, 2);
    gui_art_fill(&pic.p, c.x, c.y, c.w, c.h, 0x123456);
    EXPECT_EQ(pic.mask(), c.mask) << c.what;
  }
}

TEST(ArtPixels, FrameAndDiscKeepOnlyTheirPartInside) {
  picture around(6, 4, 2);
  // The sides fall on columns -1 and 6 and rows -1 and 4, so no part of the outline is inside.
  gui_art_frame(&around.p, -1, -1, 8, 6, 0x808080);  // one pixel outside every edge
  EXPECT_EQ(around.mask(), "....../....../....../....../");
  picture edge(6, 4, 2);
  gui_art_frame(&edge.p, 0, 0, 6, 4, 0x808080);
  EXPECT_EQ(edge.mask(), "######/#....#/#....#/######/");
  picture corner(6, 4, 2);
  gui_art_disc(&corner.p, 0, 0, 2, 0x808080);
  // The quarter kept fits x*x + y*y <= 4: (2,0) gives 4 and is set, (2,1) gives 5 and is not.
  EXPECT_EQ(corner.mask(), "###.../##..../#...../....../");
  picture off(6, 4, 2);
  // Unclipped, column 6 of row 0 would land on index 6, which is the first pixel of row 1.
  gui_art_put(&off.p, 6, 0, 0x808080);
  gui_art_put(&off.p, 0, -1, 0x808080);
  EXPECT_EQ(off.mask(), "....../....../....../....../");
}

TEST(ArtPixels, EightBitTakesTheLowByteThirtyTwoBitIsOpaque) {
  picture grey(3, 1, 1), colour(3, 1, 2);
  for (picture* pic : {&grey, &colour}) {
    gui_art_put(&pic->p, 0, 0, 0x1234AB);
    gui_art_fill(&pic->p, 1, 0, 1, 1, 0xFF000000u);  // black, given opaque
    gui_art_fill(&pic->p, 2, 0, 1, 1, 0x000000);
  }
  EXPECT_EQ(grey.at(0, 0), 0xABu);
  EXPECT_EQ(grey.at(1, 0), 0u);
  EXPECT_EQ(colour.at(0, 0), 0xFF1234ABu);
  EXPECT_EQ(colour.at(1, 0), 0xFF000000u);
  EXPECT_EQ(colour.at(2, 0), 0xFF000000u);
  // Text ink is opaque too.
  picture text(8, 8, 2);
  gui_art_text(&text.p, 0, 0, 0x00FF00, "H");
  // Counting the lit pixels keeps the colour check from passing on a picture where nothing was
  // drawn.
  int32_t lit = 0;
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x)
      if (text.at(x, y)) {
        EXPECT_EQ(text.at(x, y), 0xFF00FF00u) << x << "," << y;
        ++lit;
      }
  EXPECT_GT(lit, 4);
  // A picture without pixels is left alone.
  image empty{};
  // The record claims 4 x 4 pixels, so clipping to its size alone would not stop a write through
  // the null pointer.
  empty.kind = 2;
  empty.width = empty.height = 4;
  gui_art_fill(&empty, 0, 0, 4, 4, 0xFFFFFF);
  gui_art_text(&empty, 0, 0, 0xFFFFFF, "A");
  EXPECT_EQ(empty.pixels, nullptr);
}

}  // namespace
