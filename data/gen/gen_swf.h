// A small writer of uncompressed ("FWS") Flash movies: a background colour, shapes of solid
// polygons, placements moved over frames by translation, buttons whose look follows the
// pointer, and frame scripts (the tests' hostile movies). The demo movies and the tests' movies are made from a plain description.
// Lengths are in pixels (20 twips each); colours are 0xRRGGBB.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct swf_point {
  int32_t x, y;
};

// One closed polygon with its solid fill and, when line_width > 0, its outline. The last
// point joins the first.
struct swf_part {
  std::vector<swf_point> points;
  uint32_t fill = 0;
  int32_t line_width = 0;
  uint32_t line = 0;
};

// A shape in its own coordinates; a placement moves its origin. At most 254 parts, which
// should not overlap (where they do, the later part's fill is drawn over the earlier one's).
struct swf_shape {
  uint16_t id = 0;
  std::vector<swf_part> parts;
};

// A button: the character shown while the pointer is away (up), over it (over) and pressed
// on it (down), and the one whose area catches the pointer (hit). Ids of shapes.
struct swf_button {
  uint16_t id = 0;
  uint16_t up = 0, over = 0, down = 0, hit = 0;
};

// Puts `character` at `depth` with its origin at x, y; a character of 0 moves what is
// already at that depth.
struct swf_place {
  uint16_t depth = 0;
  uint16_t character = 0;
  int32_t x = 0, y = 0;
};

// One frame: the depths cleared first, then the placements.
struct swf_frame {
  std::vector<uint16_t> remove;
  std::vector<swf_place> place;
};

// The script of one frame (0 the first): the bytes of its actions, ActionEndFlag added.
struct swf_script {
  size_t frame = 0;
  std::vector<uint8_t> actions;
};

struct swf_movie {
  uint8_t version = 10;
  int32_t width = 640, height = 360;
  uint16_t frame_rate = 25 << 8;  // frames/s in 8.8 fixed point
  uint32_t background = 0;
  std::vector<swf_shape> shapes;
  std::vector<swf_button> buttons;
  std::vector<swf_script> scripts;       // after their frame's placements
  std::vector<swf_frame> frames;  // the frame count is their number
};

// The file's bytes: header, (file attributes from version 8 on), background colour, every
// shape, then every button, then the frames, each ended by ShowFrame, and End.
std::vector<uint8_t> swf_write(const swf_movie& movie);
// The same with `pad` bytes of binary data nobody reads ahead of its first tag: its shapes and
// frames come in the file's last bytes (a large movie that shows only once it is whole).
std::vector<uint8_t> swf_write_padded(const swf_movie& movie, size_t pad);

// A script line: go to `url` into `target` (ActionGetURL), as a movie loads another.
std::vector<uint8_t> swf_get_url_action(const char* url, const char* target);
// A script line that loads the variables of `url` into `target` ("_level1" ...), as
// loadVariablesNum does.
std::vector<uint8_t> swf_load_variables_action(const char* url, const char* target);
// A script line that stops the main timeline.
std::vector<uint8_t> swf_stop_action();
// A script line that jumps to itself for ever.
std::vector<uint8_t> swf_endless_loop_action();

// A shape of one rectangle from (0, 0) to (w, h).
swf_shape swf_rect_shape(uint16_t id, int32_t w, int32_t h, uint32_t fill);
// A shape of one polygon.
swf_shape swf_polygon_shape(uint16_t id, std::vector<swf_point> points, uint32_t fill);
