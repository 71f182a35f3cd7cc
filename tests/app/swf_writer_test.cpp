// The Flash movie writer against bytes worked out by hand from the file format: the header's
// bit-packed frame rectangle and 8.8 frame rate, the short tag headers, a shape's styles and
// its edge records (general, horizontal, vertical), a placement's translation matrix and a
// button's state records.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "data/gen/gen_swf.h"

namespace {
using bytes = std::vector<uint8_t>;

bytes slice(const bytes& b, size_t at, size_t n) {
  return at + n <= b.size() ? bytes(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n)) : bytes{};
}

// A red stage with a green 200 x 100 rectangle at 100, 50: five tags in 79 bytes.
TEST(SwfWriter, FiveTagMovie) {
  swf_movie m;
  m.background = 0xFF0000;
  m.shapes.push_back(swf_rect_shape(1, 200, 100, 0x00FF00));
  m.frames.push_back({{}, {{1, 1, 100, 50}}});
  const bytes want = {
      'F', 'W', 'S', 10, 79, 0, 0, 0,
      // Rectangle: 15-bit fields 0, 12800, 0, 7200 (640 x 360 in twips).
      0x78, 0x00, 0x06, 0x40, 0x00, 0x00, 0x0E, 0x10, 0x00,
      0x00, 0x19,  // 25.0 frames/s
      0x01, 0x00,  // one frame
      0x44, 0x11, 0, 0, 0, 0,         // FileAttributes (69), 4 bytes, nothing set
      0x43, 0x02, 0xFF, 0x00, 0x00,   // SetBackgroundColor (9), red
      0x9E, 0x00,                     // DefineShape (2), 30 bytes
      0x01, 0x00,                     // id 1
      0x68, 0x00, 0x1F, 0x40, 0x00, 0x03, 0xE8, 0x00,  // bounds 0..4000 x 0..2000, 13 bits
      0x01, 0x00, 0x00, 0xFF, 0x00,   // one solid green fill
      0x00,                           // no lines
      0x10,                           // 1 fill bit, 0 line bits
      // Move to 0, 0 with fill 1; right 4000, down 2000, left 4000, up 2000 (13- and
      // 12-bit straight edges); end.
      0x1C, 0x23, 0xD8, 0xFA, 0x0E, 0x97, 0xD0, 0xEC, 0x83, 0x07, 0x4C, 0x18, 0x00,
      0x89, 0x06,                     // PlaceObject2 (26), 9 bytes
      0x06, 0x01, 0x00, 0x01, 0x00,   // character and matrix, depth 1, id 1
      0x18, 0xFA, 0x07, 0xD0,         // translate 2000, 1000 (12 bits)
      0x40, 0x00,                     // ShowFrame
      0x00, 0x00};                    // End
  EXPECT_EQ(swf_write(m), want);
}

// A triangle with a 1-pixel outline: bounds widened by half the line, both style arrays, and
// one edge of each kind.
TEST(SwfWriter, OutlinedTriangleAndAButton) {
  swf_movie m;
  swf_shape t = swf_polygon_shape(7, {{0, 0}, {10, 10}, {0, 10}}, 0x112233);
  t.parts[0].line_width = 1;
  t.parts[0].line = 0x445566;
  m.shapes.push_back(t);
  m.buttons.push_back({10, 2, 3, 4, 2});
  const bytes out = swf_write(m);
  const bytes shape = {
      0x9F, 0x00, 0x07, 0x00,
      0x4F, 0xD9, 0xA5, 0xF6, 0x69, 0x00,  // 9-bit bounds -10..210 both ways
      0x01, 0x00, 0x11, 0x22, 0x33,        // fill
      0x01, 0x14, 0x00, 0x44, 0x55, 0x66,  // line: 20 twips
      0x11,                                // 1 fill bit, 1 line bit
      // Move to 0, 0, fill 0 none, fill 1 and line 1; general edge 200, 200; horizontal -200;
      // vertical -200 (9 bits each); end.
      0x3C, 0x23, 0xDE, 0xC8, 0x64, 0x6E, 0x4E, 0x37, 0x67, 0x00, 0x00};
  // After the 21-byte header, the attributes (6 bytes) and the background (5).
  EXPECT_EQ(slice(out, 32, shape.size()), shape);
  const bytes button = {
      0xA2, 0x08, 0x0A, 0x00,  // DefineButton2 (34), 34 bytes, id 10
      0x00, 0x00, 0x00,        // not a menu, no actions
      // up, over, down, hit: the state bit, the character, depth 1, an empty matrix and an
      // empty colour transform.
      0x01, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00,
      0x02, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00,
      0x04, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00,
      0x08, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00,
      0x00};
  EXPECT_EQ(slice(out, 32 + shape.size(), button.size()), button);
  // No frames: the count is 0 and End follows the definitions.
  EXPECT_EQ(out[19], 0);
  EXPECT_EQ(out.size(), 32 + shape.size() + button.size() + 2);
}

// A move of what a depth holds carries no character; a removal names the depth; a character
// placed where one stands replaces it (move and character both set).
TEST(SwfWriter, MovesRemovalsAndReplacements) {
  swf_movie m;
  m.version = 6;  // before version 8: no attributes tag
  m.shapes.push_back(swf_rect_shape(1, 2, 2, 0));
  m.frames = {{{}, {{3, 1, 0, 0}}}, {{}, {{3, 0, 1, 0}}}, {{3}, {{3, 1, 0, 0}}}, {{}, {{3, 1, 0, 0}}}};
  const bytes out = swf_write(m);
  // After the header (21), background (5) and shape: frame 0.
  size_t at = 21 + 5;
  at += 2 + (out[at] & 0x3F);
  const bytes frames = {
      0x86, 0x06, 0x06, 0x03, 0x00, 0x01, 0x00, 0x00,  // place id 1 at depth 3, matrix 0
      0x40, 0x00,
      0x86, 0x06, 0x05, 0x03, 0x00, 0x0C, 0xA0, 0x00,  // move depth 3 to 20 twips (6 bits)
      0x40, 0x00,
      0x02, 0x07, 0x03, 0x00,                          // RemoveObject2 (28) depth 3
      0x86, 0x06, 0x06, 0x03, 0x00, 0x01, 0x00, 0x00,  // placed afresh
      0x40, 0x00,
      0x86, 0x06, 0x07, 0x03, 0x00, 0x01, 0x00, 0x00,  // replaced
      0x40, 0x00, 0x00, 0x00};
  EXPECT_EQ(slice(out, at, out.size() - at), frames);
  EXPECT_EQ(out[3], 6);
  EXPECT_EQ(out[19], 4);
}
}  // namespace
