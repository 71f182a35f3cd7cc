// swfplay's content: four Flash movies of our own as loose files "swfplay/<name>" (the
// player opens them by their file address) and the movie list "swfplay/list.txt" in the pack,
// all four in bank 1 on the keys A to D. Every movie is 640 x 360 at 25 frames/s and paints
// its background colour as a whole-stage rectangle at depth 1 as well, so it looks the same
// whatever background the player is given.
#pragma once
#include <string>

#include "data/gen/gen_swf.h"

struct gen_swfplay_entry {
  const char* name;
  char key;
};
// shapes.swf: 50 frames on 0x10204A; a red (0xE03C28) 60 x 60 square with its top left at
//   (40 + 10 f, 60) in frame f (0-based), a yellow triangle, a green hexagon, and a white
//   diamond shown from frame 9 to frame 38.
// button.swf: 1 frame on 0x202020; a 200 x 100 button with its top left at (220, 130):
//   blue 0x2060D0 up, amber 0xF0C020 with the pointer over it, red 0xD02030 pressed.
// orbit.swf: 100 frames on black; eight discs circling the centre round a static star.
// bars.swf: 68 frames on 0xF0F0F0; five 40-pixel bars sliding right by 10 pixels a frame.
constexpr gen_swfplay_entry gen_swfplay_movies[4] = {
    {"shapes.swf", 'A'}, {"button.swf", 'B'}, {"orbit.swf", 'C'}, {"bars.swf", 'D'}};

// The description of movie i (0..3) of the table above.
swf_movie gen_swfplay_movie(int i);
bool gen_swfplay(const std::string& pack_dir, const std::string& loose_dir);
