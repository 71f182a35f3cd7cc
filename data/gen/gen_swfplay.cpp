/*
 * Builds four short Flash movies as swf_movie descriptions and writes them as loose files, with a
 * list of them in the pack. Each builder starts from stage(), which takes id 1 and depth 1, so its
 * own characters and depths start at 2. In the moving ones frame 0 places a character at a depth,
 * and later frames move it with character 0. gen_swfplay fetches each description by table index
 * and hands it to swf_write.
 */
#include "data/gen/gen_swfplay.h"

#include <cmath>

#include "data/gen/gen_writers.h"

namespace {
constexpr int32_t stage_w = 640, stage_h = 360;

// Corners on a circle, clockwise on the screen (y grows downward), the first at `turn`
// (radians); radii alternate between r0 and r1 (a star when they differ).
std::vector<swf_point> ring(int n, int32_t r0, int32_t r1, double turn) {
  // An even n keeps the radii alternating across the join; an odd n with two radii would put two
  // r0 corners side by side there.
  std::vector<swf_point> p;
  for (int k = 0; k < n; ++k) {
    const double a = turn + 2.0 * M_PI * k / n;
    const double r = k % 2 ? r1 : r0;
    p.push_back({static_cast<int32_t>(std::lround(r * std::cos(a))),
                 static_cast<int32_t>(std::lround(r * std::sin(a)))});
  }
  return p;
}

// The stage's background as a shape of its own (id 1, at depth 1 in the first frame).
swf_movie stage(uint32_t background, int frames) {
  swf_movie m;
  m.width = stage_w;
  m.height = stage_h;
  m.background = background;
  m.shapes.push_back(swf_rect_shape(1, stage_w, stage_h, background));
  m.frames.resize(static_cast<size_t>(frames));
  // Needs frames to be at least 1, since the background goes into frame 0.
  m.frames[0].place.push_back({1, 1, 0, 0});
  return m;
}

swf_movie shapes() {
  swf_movie m = stage(0x10204A, 50);
  m.shapes.push_back(swf_rect_shape(2, 60, 60, 0xE03C28));
  m.shapes.push_back(swf_polygon_shape(3, {{0, 0}, {50, 80}, {-50, 80}}, 0xF0D020));
  m.shapes.push_back(swf_polygon_shape(4, ring(6, 40, 40, 0.0), 0x30C060));
  m.shapes.push_back(swf_polygon_shape(5, {{0, -15}, {15, 0}, {0, 15}, {-15, 0}}, 0xF0F0F0));
  for (int f = 0; f < 50; ++f) {
    const uint16_t what = f == 0 ? 1 : 0;  // characters in the first frame, moves after
    swf_frame& fr = m.frames[static_cast<size_t>(f)];
    fr.place.push_back({2, static_cast<uint16_t>(what * 2), 40 + 10 * f, 60});
    fr.place.push_back({3, static_cast<uint16_t>(what * 3), 320, 20 + 5 * f});
    fr.place.push_back({4, static_cast<uint16_t>(what * 4), 560 - 8 * f, 300 - 4 * f});
    if (f == 9) fr.place.push_back({5, 5, 100, 250});
    // The diamond moves only in frames 10 to 38, from x = 106 to 274. Frame 39 clears its depth,
    // and a move there would find nothing to move.
    if (f > 9 && f < 39) fr.place.push_back({5, 0, 100 + 6 * (f - 9), 250});
    if (f == 39) fr.remove.push_back(5);
  }
  return m;
}

swf_movie button() {
  swf_movie m = stage(0x202020, 1);
  m.shapes.push_back(swf_rect_shape(2, 200, 100, 0x2060D0));
  m.shapes.push_back(swf_rect_shape(3, 200, 100, 0xF0C020));
  m.shapes.push_back(swf_rect_shape(4, 200, 100, 0xD02030));
  // Shape 2 is both the up look and the hit area; all three looks are 200 x 100, so the area that
  // catches the pointer matches whichever is shown.
  m.buttons.push_back({10, 2, 3, 4, 2});
  m.frames[0].place.push_back({2, 10, 220, 130});
  return m;
}

swf_movie orbit() {
  constexpr int frames = 100, discs = 8;
  static const uint32_t colours[discs] = {0xFF4040, 0xFF9830, 0xF8E848, 0x60E060,
                                          0x40D0D0, 0x4878FF, 0xA060F0, 0xF060B0};
  swf_movie m = stage(0x000000, frames);
  swf_shape star = swf_polygon_shape(2, ring(10, 50, 22, -M_PI / 2), 0xFFFFFF);
  star.parts[0].line_width = 2;
  star.parts[0].line = 0x808080;
  m.shapes.push_back(star);
  for (int i = 0; i < discs; ++i)
    m.shapes.push_back(swf_polygon_shape(static_cast<uint16_t>(3 + i), ring(12, 18, 18, 0.0), colours[i]));
  m.frames[0].place.push_back({2, 2, stage_w / 2, stage_h / 2});
  for (int f = 0; f < frames; ++f)
    for (int i = 0; i < discs; ++i) {
      // One turn over the 100 frames, discs 45 degrees apart. Frame 100 would equal frame 0, so a
      // repeat has no jump. Disc 0 in frame 25 is at a quarter turn: (320, 310).
      const double a = 2.0 * M_PI * (static_cast<double>(f) / frames + static_cast<double>(i) / discs);
      const int32_t x = stage_w / 2 + static_cast<int32_t>(std::lround(130.0 * std::cos(a)));
      const int32_t y = stage_h / 2 + static_cast<int32_t>(std::lround(130.0 * std::sin(a)));
      const uint16_t id = f == 0 ? static_cast<uint16_t>(3 + i) : 0;
      m.frames[static_cast<size_t>(f)].place.push_back({static_cast<uint16_t>(3 + i), id, x, y});
    }
  return m;
}

swf_movie bars() {
  constexpr int frames = 68, count = 5;
  static const uint32_t colours[count] = {0xC02828, 0x2878C0, 0x28A050, 0xD09020, 0x7040A0};
  swf_movie m = stage(0xF0F0F0, frames);
  for (int i = 0; i < count; ++i)
    m.shapes.push_back(swf_rect_shape(static_cast<uint16_t>(2 + i), 40, stage_h, colours[i]));
  // A bar leaving on the right comes back from the left: 680 pixels a round, 68 frames.
  for (int f = 0; f < frames; ++f)
    for (int i = 0; i < count; ++i) {
      // The round is the stage plus one bar, so x stays from -40 to below 640 and a bar wraps at
      // the edges. Bar 4 is at 634 in frame 13; in frame 14, 684 % 680 - 40 gives -36.
      const int32_t x = (i * 136 + 10 * f) % 680 - 40;
      const uint16_t id = f == 0 ? static_cast<uint16_t>(2 + i) : 0;
      m.frames[static_cast<size_t>(f)].place.push_back({static_cast<uint16_t>(2 + i), id, x, 0});
    }
  return m;
}
}  // namespace

swf_movie gen_swfplay_movie(int i) {
  // The cases must keep the order of gen_swfplay_movies, which supplies the file names.
  switch (i) {
    case 0: return shapes();
    case 1: return button();
    case 2: return orbit();
    default: return bars();
  }
}

bool gen_swfplay(const std::string& pack_dir, const std::string& loose_dir) {
  bool ok = true;
  std::string list;
  for (int i = 0; i < 4; ++i) {
    const gen_swfplay_entry& e = gen_swfplay_movies[i];
    // A failed write clears ok but the remaining files are still written.
    ok &= gen_write_file(loose_dir + "/swfplay/" + e.name, swf_write(gen_swfplay_movie(i)));
    list += std::string("1 ") + e.key + " " + e.name + "\n";
  }
  // A comment line ends the list: it comes last.
  list += "# bank key file: the movies in dat/swfplay/\n";
  ok &= gen_write_text(pack_dir + "/swfplay/list.txt", list);
  return ok;
}
