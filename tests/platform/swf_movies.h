// A small SWF writer for the Flash tests: a stage with a background colour, rectangles with
// solid fills placed and moved over frames, and buttons whose pointer-over state shows
// another rectangle. Uncompressed SWF 8 (timeline movies, no script).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace swftest {

struct rect_shape {
  int32_t id;
  int32_t w, h;   // pixels; the shape spans 0..w x 0..h of its own space
  uint32_t rgb;   // 0xRRGGBB
};

// One button: up (and hit) state shows shape `up`, over and down states shape `over`.
struct button {
  int32_t id;
  int32_t up, over;
};

// What one frame does before it is shown.
struct placement {
  int32_t depth;
  int32_t id;      // character to place; 0 moves the one at `depth`
  int32_t x, y;    // pixels
};

struct movie {
  int32_t width = 320, height = 180;  // stage, pixels
  double rate = 25.0;
  int32_t bgcolor = -1;               // -1: no background tag
  std::vector<rect_shape> shapes;
  std::vector<button> buttons;
  std::vector<std::vector<placement>> frames;
};

std::string swf_bytes(const movie& m);

// Movies the tests use (stage 320 x 180).
// A red stage; a green 40 x 20 rectangle at 20, 30 moving 4 pixels right a frame, 50 frames.
movie moving_rect();
// A dark stage of one frame with a yellow rectangle at 100..140 x 60..100.
movie still_rect(uint32_t bg = 0x202020, uint32_t fill = 0xFFFF00);
// A grey stage with a button at 100, 70 (60 x 40): blue, yellow while the pointer is over it.
movie button_movie();

}  // namespace swftest
