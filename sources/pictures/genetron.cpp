// genetron: a map picture sampled on a grid (or per line, or at wandering points) places
// opaque rectangles in its colours, displaced by its bytes and swung in 3D, each followed by a
// row of small blocks copied from a texture picture.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "core/bands.h"
#include "core/clock.h"
#include "core/input.h"
#include "core/mem.h"
#include "core/rng.h"
#include "core/str.h"
#include "gfx/blit.h"
#include "gfx/blit_backfill.h"
#include "gfx/geometry.h"
#include "gfx/image.h"
#include "gfx/raster.h"
#include "gui/gui_widgets.h"
#include "gui/gui_widgets_pic.h"
#include "gui/gui_window.h"
#include "sources/pictures/pic_panel.h"
#include "sources/pictures/genetron_blocks.h"
#include "sources/pictures/pic_pool.h"
#include "sources/pictures/pictures.h"

namespace {
// Draws one of three arrangements of map-driven rectangles and block rows into the frame, then
// optionally stores the result so the next frame can start from it. Messages enter through
// genetron_proc, which works on the caller's parameter block or on live; render fetches the two
// pictures and builds a draw, whose shapes() picks grid, lines or points. When the texture has one
// colour the shapes are first listed as steps, then resolved back to front in bands of rows;
// otherwise they are drawn at once. The picture list in pool is shared by all parameter blocks,
// while the panel widgets edit live alone.
constexpr const char* kGroup = "genetron";
constexpr int32_t kPoints = 2048;

// Everything that one user of the source can set or that moves between frames. The saved-line
// tables reach the int32_t fields by byte offset, so changing a field's type means changing those
// tables too.
struct genetron_params {
  int32_t pic1, pic2;
  float pos_x, pos_y;
  // rot_time is the length of one swing in the units of eng_time_ms, and rot_ang its reach, where
  // 256 stands for about 3.1416.
  int32_t rot_time[3], rot_ang[3];
  int32_t rot_zrnd, rot_zpos;
  // Places in pixels that points() moves on every frame it draws; they are not saved.
  float points[kPoints][2];
  // cross_x and cross_y have two uses: tick() drifts the grid by them, and points() subtracts them
  // from the map bytes before moving a point.
  int32_t len_x, len_y, size_x, size_y, cross_x, cross_y, row_len, row_wid;
  int32_t cross2_x, cross2_y, cross3_x, cross3_y, pos_xspeed, pos_yspeed;
  int32_t scale, type, alfa;
  uint8_t clear_bg, keep_bg;
  int32_t col_b, col_g, col_r;
};

genetron_params live;
source_picture_list pool;

// Guards divisors and remainders: a parameter block may hold 0 where a period, count or range is
// expected.
int64_t at_least1(int64_t v) { return v < 1 ? 1 : v; }

// Resets live only, whatever block the caller uses. Everything is zeroed first, so a field not
// named below starts at 0, including both picture indexes.
void defaults() {
  live = genetron_params{};
  for (int k = 0; k < 3; ++k) live.rot_time[k] = 10000;
  live.rot_zrnd = 256;
  live.rot_zpos = 128;
  // The screen size is the modulus for the random points, so it must be at least 1 even before a
  // screen exists.
  const int32_t w = static_cast<int32_t>(at_least1(screen_width)), h = static_cast<int32_t>(at_least1(screen_height));
  for (auto& pt : live.points) {
    pt[0] = static_cast<float>(eng_rand() % w);
    pt[1] = static_cast<float>(eng_rand() % h);
  }
  live.len_x = 12;
  live.len_y = 6;
  live.size_x = live.size_y = 32;
  live.row_len = live.row_wid = 32;
  live.cross3_x = 512;
  live.pos_xspeed = live.pos_yspeed = 8;
  live.scale = 256;
  live.alfa = 128;
  live.clear_bg = live.keep_bg = 1;
}

// A fill (inclusive corners, colour) or a block row (start x0, y0, map offset o) of the frame.
struct step {
  // Both corners belong to the fill. The members after the colour have defaults so that rect() can
  // list a fill with five values alone.
  int32_t x1, y1, x2, y2;
  uint32_t colour;
  int64_t x0 = 0, y0 = 0, o = 0;
  bool blocks = false;
};

// One frame's drawing state: the row's block, the frame, the map and the texture.
struct draw {
  // Not const, because points() moves the points while it draws.
  genetron_params* p;
  uint32_t* f;
  // A is the map's bytes and B the texture's, B, G, R and a fourth for each pixel; tex is the same
  // picture as B.
  const uint8_t* A;
  const image* tex;
  const uint8_t* B;
  int32_t W, H, hx, hy;
  // The byte count of a picture less 12. It is a multiple of 4, so an offset reduced by it is at
  // most ring - 4 and reads up to 6 bytes further stay inside the picture.
  int64_t ring;
  // Read once a frame, so that all shapes swing at the same moment.
  int64_t t;
  // Set: the fills and block rows are listed instead of drawn.
  std::vector<step>* steps = nullptr;

  // Swings a place given relative to the screen's centre and returns it in screen coordinates.
  // Depth and phases come from the map offset, so neighbouring samples swing apart.
  void turn(float vx, float vy, int64_t o, int32_t* X, int32_t* Y) const {
    // Depth runs from 1 to rot_zrnd: with rot_zrnd 256, offset 1000 gives 1000 % 256 + 1 = 233.
    const float z = static_cast<float>(o % at_least1(p->rot_zrnd)) + 1;
    float ang[3];
    for (int k = 0; k < 3; ++k) {
      const int64_t period = at_least1(p->rot_time[k]);
      // The remainder is taken on integers before the division, so the phase stays exact however
      // large the time grows. The map byte shifts each sample's phase by up to 255 units.
      const double s = std::sin(6.283185306 * static_cast<double>((A[o + k] + t) % period) / period);
      ang[k] = static_cast<float>(p->rot_ang[k] * 0.01227184630078125 * s);
    }
    float rx, ry, rz;
    // After the rotation, scale 256 keeps distances from the centre and 128 halves them.
    gfx_rotate3d_offset(&rx, &ry, &rz, vx, vy, z, 0, 0, static_cast<float>(p->rot_zpos), ang[0], ang[1], ang[2]);
    *X = hx + static_cast<int32_t>((static_cast<int64_t>(rx) * p->scale) >> 8);
    *Y = hy + static_cast<int32_t>((static_cast<int64_t>(ry) * p->scale) >> 8);
  }
  // The grid sample's displaced place and size.
  void displace(int32_t x, int32_t y, int64_t o, int32_t* px, int32_t* py, int32_t* w, int32_t* h) const {
    // Two bytes form each displacement. In d the OR makes the sign of a0 - 128 decide: a0 = 200,
    // a1 = 2 gives 72 | 512 = 584, while a0 = 100 gives -28 whatever a1 is, since the high bits
    // are already set. The width takes the sum of the bytes and the height their exclusive or, so
    // with both sizes 32 they reach 47 and 15.
    const int32_t a0 = A[o], a1 = A[o + 1], a2 = A[o + 2];
    const int32_t d = (a0 - 128) | (a1 << 8);
    *px = static_cast<int32_t>(static_cast<int64_t>(static_cast<float>(x) + p->pos_x + static_cast<float>(d)) % W);
    *py = static_cast<int32_t>(
        static_cast<int64_t>(p->pos_y + static_cast<float>(y) + static_cast<float>((a1 - 128) + 256 * a2)) % H);
    *w = static_cast<int32_t>((int64_t{a0 + a1 + a2} * p->size_x) >> 9);
    *h = static_cast<int32_t>((int64_t{a0 ^ a1 ^ a2} * p->size_y) >> 9);
  }
  // Cuts a rectangle to the frame; a width or height of 0 or less afterwards means nothing is
  // visible. The part left of or above the frame comes off the size before the corner moves to 0.
  void clip(int32_t* X, int32_t* Y, int32_t* w, int32_t* h) const {
    if (*X < 0) *w += *X, *X = 0;
    if (*Y < 0) *h += *Y, *Y = 0;
    // The far corner is inclusive, hence the - 1: in a 640 wide frame X = 630, w = 20 becomes w =
    // 9, ending at column 639. For X beyond the frame w turns negative and X + w is still 639,
    // which is where the block row then starts.
    if (int64_t{*X} + *w >= W) *w = W - *X - 1;
    if (int64_t{*Y} + *h >= H) *h = H - *Y - 1;
  }
  // Takes the colour from the map pixel at o, turning its B, G, R bytes into the R, G, B order of
  // the fill.
  void rect(int32_t X, int32_t Y, int32_t w, int32_t h, int64_t o) const {
    if (w <= 0 || h <= 0) return;
    const uint8_t colour[3] = {A[o + 2], A[o + 1], A[o]};
    // Packed like a frame pixel with a fourth byte of 0, as the backfill compares and writes whole
    // pixels of this order.
    if (steps) steps->push_back({X, Y, X + w, Y + h, uint32_t{colour[0]} << 16 | uint32_t{colour[1]} << 8 | colour[2]});
    else gfx_fill_rect(f, X, Y, X + w, Y + h, colour);
  }
  // Clamped before narrowing; a plain cast would turn 256 into 0.
  uint8_t opacity() const { return static_cast<uint8_t>(p->alfa < 0 ? 0 : p->alfa > 255 ? 255 : p->alfa); }
  // The texture is drawn as if opaque: its fourth bytes belong to whoever shares it.
  void block_row(int64_t x0, int64_t y0, int64_t o) const {
    // Only the start is listed. resolve() walks the row again from the same three values, so
    // each_block must give the same blocks both times.
    if (steps) {
      steps->push_back({0, 0, 0, 0, 0, x0, y0, o, true});
      return;
    }
    each_block(x0, y0, o, [&](int32_t bx, int32_t by, int32_t s, int32_t sx, int32_t sy) {
      gfx_blit(f, bx, by, s, s, tex, sx, sy, 0, 0, opacity());
    });
  }
  // The rows a block row can reach. One band when it never steps down: a start below the
  // frame draws nothing until the row wraps back to the left, where it goes up to y0 mod H.
  // Else all of them.
  void block_rows_reach(int64_t y0, int64_t o, int32_t* top, int32_t* bottom) const {
    // The block size and step must be worked out exactly as in genetron_each_block, or a band
    // could skip a row that reaches it.
    const int64_t o2 = o % ring;
    const int64_t s = (int64_t{B[o2 + 4]} + B[o2 + 5] + B[o2 + 6]) * p->row_wid / 768;
    // The shift rounds down, so the two signs differ: with s = 16, cross3_y = 20 gives 0 and the
    // row stays level, but -20 gives -1 and the row climbs.
    const int64_t dy = (p->cross3_y * s) >> 9;
    *top = 0;
    *bottom = H;
    if (dy != 0 || y0 < 0) return;
    *top = static_cast<int32_t>(y0 % H);
    *bottom = static_cast<int32_t>(std::min<int64_t>(H, *top + s));
  }
  template <class Blit>
  void each_block(int64_t x0, int64_t y0, int64_t o, Blit&& blit) const {
    // The one place where the walk is set up, so direct drawing and resolving cannot disagree
    // about where blocks land.
    const genetron_blocks g{B, W, H, ring, p->row_len, p->row_wid, p->cross2_x, p->cross2_y, p->cross3_x, p->cross3_y};
    genetron_each_block(g, x0, y0, o, blit);
  }

  // Samples the map on a grid. The turn comes before the clip because it moves the rectangle, and
  // the block row comes last because it starts at the clipped right edge.
  void grid() const {
    // The step rounds down, so there can be more samples than len_x: 640 / 12 gives 53, and x runs
    // 0, 53 .. 636, which is 13 columns.
    const int32_t stepx = static_cast<int32_t>(at_least1(W / at_least1(p->len_x)));
    const int32_t stepy = static_cast<int32_t>(at_least1(H / at_least1(p->len_y)));
    for (int32_t y = 0; y < H; y += stepy)
      for (int32_t x = 0; x < W; x += stepx) {
        // Byte offset of the sampled pixel; it also selects the depth, colour and block pattern of
        // this shape.
        const int64_t o = (int64_t{y} * W + x) * 4;
        int32_t px, py, w, h, X, Y;
        displace(x, y, o, &px, &py, &w, &h);
        turn(static_cast<float>(px - hx), static_cast<float>(py - hy), o, &X, &Y);
        clip(&X, &Y, &w, &h);
        rect(X, Y, w, h, o);
        block_row(int64_t{X} + w, Y, o);
      }
  }

  // Draws one rectangle for every row of the screen, from the summed places and sizes of that
  // row's samples.
  void lines() const {
    const int32_t stepx = static_cast<int32_t>(at_least1(W / at_least1(p->len_x)));
    for (int32_t y = 0; y < H; ++y) {
      int64_t SX = 0, SY = 0, SW = 0, SH = 0, oL = 0;
      for (int32_t x = 0; x < W; x += stepx) {
        const int64_t o = (int64_t{y} * W + x) * 4;
        int32_t px, py, w, h;
        displace(x, y, o, &px, &py, &w, &h);
        clip(&px, &py, &w, &h);
        // A sample clipped away adds nothing, yet the divisor below stays 12, so a row with few
        // visible samples gives a smaller rectangle, placed nearer the top left before the turn.
        if (w > 0 && h > 0) SX += px, SY += py, SW += w, SH += h;
        // The row's last sample supplies the swing and the colour, while the block row below takes
        // its pattern from the row's first pixel.
        oL = o;
      }
      int32_t X, Y;
      turn(static_cast<float>(SX / 12 - hx), static_cast<float>(SY / 12 - hy), oL, &X, &Y);
      int32_t w = static_cast<int32_t>(SW / 12), h = static_cast<int32_t>(SH / 12);
      clip(&X, &Y, &w, &h);
      rect(X, Y, w, h, oL);
      block_row(int64_t{X} + w, Y, int64_t{y} * W * 4);
    }
  }

  // Must run once a frame, even when the bands then resolve the list several times, because
  // points() moves its points here. Other types draw nothing.
  void shapes() const {
    if (p->type == 0) grid();
    else if (p->type == 1) lines();
    else if (p->type == 2) points();
  }

  // The listed steps drawn back to front: every block of a block row blends the texture's one
  // colour, so only the count of blocks over a pixel since its last fill matters. With `under`
  // the frame was never cleared: it stands for the clear colour.
  void resolve(blit_backfill* back, const uint32_t* under) const {
    std::vector<blit_rect>& rects = block_rects();
    // Going backwards, the first fill met over a pixel is the one that shows, so the walk can stop
    // once the band is settled.
    for (size_t i = steps->size(); i-- > 0 && !back->settled();) {
      const step& st = (*steps)[i];
      if (!st.blocks) {
        back->fill(st.x1, st.y1, st.x2, st.y2, st.colour);
        continue;
      }
      int32_t top, bottom;
      block_rows_reach(st.y0, st.o, &top, &bottom);
      // Asked before the walk, which is the costly part: a block row that cannot matter on these
      // rows is dropped unwalked.
      if (!back->counting(top, bottom)) continue;
      rects.clear();
      each_block(st.x0, st.y0, st.o, [&](int32_t bx, int32_t by, int32_t s, int32_t sx, int32_t sy) {
        // Most blocks lie within the frame and the texture (as large as the frame): nothing
        // to clip.
        if (bx >= 0 && by >= 0 && sx >= 0 && sy >= 0 && bx <= W - s && by <= H - s && sx <= W - s && sy <= H - s) {
          // A block right of the last on the same rows widens it: only places count.
          if (!rects.empty()) {
            // Blocks of 8 at x = 100 and x = 108 on the same rows become one rectangle 16 wide.
            // The texture corner of the first is kept, which does no harm with a texture of one
            // colour.
            blit_rect& last = rects.back();
            if (last.y == by && last.h == s && last.x + last.w == bx) {
              last.w += s;
              return;
            }
          }
          rects.push_back({bx, by, s, s, sx, sy});
          return;
        }
        blit_rect r;
        // A block that leaves the frame or the texture loses the part outside either, so the
        // texture corner still matters here even though its colour does not.
        if (blit_clip_sized(W, H, bx, by, s, s, tex, sx, sy, &r)) rects.push_back(r);
      });
      back->blits(rects.data(), static_cast<int32_t>(rects.size()));
    }
    if (under) back->finish(*under);
    else back->finish();
  }
  static std::vector<blit_rect>& block_rects() {
    // Each thread keeps its own list, so bands can run side by side and the memory is reused from
    // call to call.
    thread_local std::vector<blit_rect> rects;
    return rects;
  }

  // Moves a set of stored points by the map bytes under a fixed grid, and draws a rectangle and a
  // block row at each point's turned place.
  void points() const {
    const int32_t lx = static_cast<int32_t>(at_least1(p->len_x));
    const int32_t stepx = static_cast<int32_t>(at_least1(W / lx));
    const int32_t stepy = static_cast<int32_t>(at_least1(H / at_least1(p->len_y)));
    const int64_t N = at_least1(int64_t{lx} * at_least1(p->len_y));
    for (int32_t r = 0, y = 0; y < H; ++r, y += stepy)
      for (int32_t c = 0, x = 0; x < W; ++c, x += stepx) {
        // Cell number to point. With lx = 12 on a 640 wide screen there are 13 columns, so column
        // 12 of row 0 and column 0 of row 1 share point 12, which then moves twice a frame.
        const int64_t k = ((int64_t{r} * lx + c) % N) % kPoints;
        // Reduced by ring because a4 belongs to the next pixel, which the last pixel of the map
        // does not have.
        const int64_t o = ((int64_t{y} * W + x) * 4) % ring;
        const int32_t a0 = A[o], a1 = A[o + 1], a2 = A[o + 2], a3 = A[o + 3], a4 = A[o + 4];
        float& px = p->points[k][0];
        float& py = p->points[k][1];
        // The move is made for each frame drawn, not for time passed: speed 8 with a0 = 200 and
        // cross_x = 0 moves the point 8 / 256 * 200 = 6.25 pixels.
        px += static_cast<float>(p->pos_xspeed) * (1.0f / 256) * static_cast<float>(a0 - p->cross_x);
        py += static_cast<float>(p->pos_yspeed) * (1.0f / 256) * static_cast<float>(a1 - p->cross_y);
        if (px < 0) px += W;
        if (py < 0) py += H;
        // Tested after the addition above, since a tiny negative place plus W can round to W
        // itself.
        if (px >= W) px -= W;
        if (py >= H) py -= H;
        // A point the wraps could not bring back (a far load) starts over at the origin.
        if (!(px >= 0 && px < W)) px = 0;
        // Written as a negation so that a value that is not a number fails the test too and
        // becomes 0.
        if (!(py >= 0 && py < H)) py = 0;
        int32_t X, Y;
        turn(static_cast<float>(static_cast<int32_t>(px) - hx), static_cast<float>(static_cast<int32_t>(py) - hy),
             o, &X, &Y);
        // Unlike the grid, a place turned off the screen comes back on the other side: -10 becomes
        // 630 at width 640. It is then at least 0, so only the far edges need cutting below.
        X = ((X % W) + W) % W;
        Y = ((Y % H) + H) % H;
        int32_t w = static_cast<int32_t>((int64_t{a1 + a2 + a3} * p->size_x) >> 9);
        int32_t h = static_cast<int32_t>((int64_t{a2 + a3 + a4} * p->size_y) >> 9);
        if (int64_t{X} + w >= W) w = W - X - 1;
        if (int64_t{Y} + h >= H) h = H - Y - 1;
        rect(X, Y, w, h, o);
        block_row(int64_t{X} + w, Y, o);
      }
  }
};

// Every pixel of the picture the same colour (fourth bytes aside); a picture of many colours
// is told within its first rows.
bool one_colour(const uint32_t* px, size_t n) {
  // Differences are gathered over 4096 pixels before the test, which keeps the inner loop free of
  // branches and still leaves early.
  for (size_t i0 = 0; i0 < n; i0 += 4096) {
    uint32_t diff = 0;
    for (size_t i = i0; i < std::min(n, i0 + 4096); ++i) diff |= px[i] ^ px[0];
    if (diff & 0xFFFFFFu) return false;
  }
  return true;
}

// Offsets into both pictures are computed from the screen size, so a picture of another size would
// be read at wrong places or past its end.
bool screen_size(const image& img) {
  return img.kind == 2 && img.pixels && img.width == screen_width && img.height == screen_height;
}

// Draws one frame for a mixer row. Without two usable pictures the frame still gets its clear
// colour or the kept frame.
void render(genetron_params* p, int32_t row, uint32_t* f) {
  const size_t n = size_t(screen_width) * screen_height;
  // Rows from 4 on have no kept frame and simply go without.
  uint32_t* keep = row < 4 ? frame_pool.frame_chan[row] : nullptr;
  // The clear overwrites every byte of the kept frame.
  if (p->keep_bg && keep && !p->clear_bg) std::memcpy(f, keep, n * 4);
  const auto clear = [&] {
    if (p->clear_bg)
      gfx_fill_screen(f, static_cast<uint8_t>(p->col_r), static_cast<uint8_t>(p->col_g), static_cast<uint8_t>(p->col_b));
  };
  image a{}, b{};
  const int64_t ring = int64_t{screen_width} * screen_height * 4 - 12;
  // ring is a divisor, and tiny screens would make it zero or negative, so this is tested before
  // anything is fetched.
  if (ring >= 16 && pic_fetch(&pool, row, p->pic1, &a) && pic_fetch(&pool, row, p->pic2, &b) && screen_size(a) &&
      screen_size(b)) {
    draw d{p, f, a.pixels, &b, b.pixels, screen_width, screen_height, screen_width >> 1,
           screen_height >> 1, ring, eng_time_ms};
    // Whole pixels of the texture, to compare colours in one step.
    const uint32_t* tp = reinterpret_cast<const uint32_t*>(b.pixels);
    thread_local blit_blend_powers powers;
    thread_local std::vector<step> steps;
    // Blending one colour repeatedly depends only on how often it is done, so the powers table can
    // replace the blends. If any condition fails, drawing goes the direct way.
    if (genetron_backfill && one_colour(tp, n) && powers.make(tp[0] & 0xFFFFFFu, blit_level(0, d.opacity()))) {
      // The list keeps its memory between frames, so last frame's steps must go first.
      steps.clear();
      d.steps = &steps;
      d.shapes();
      // Each band of rows resolves the whole list on its own rows. The clear is left to the
      // bands: the fills settle most pixels, and the rest are written from the clear colour.
      struct band_job {
        const draw* d;
        const blit_blend_powers* powers;
        bool clear;
        uint32_t under;
      } job{&d, &powers, p->clear_bg != 0,
            uint32_t{static_cast<uint8_t>(p->col_r)} << 16 | uint32_t{static_cast<uint8_t>(p->col_g)} << 8 |
                static_cast<uint8_t>(p->col_b)};
      // The job passes pointers to powers and steps because both are thread_local: naming them
      // inside a band would reach that thread's own copies. All bands must be done when this
      // returns, as job lives on the stack.
      row_bands_run(
          d.H,
          [](void* c, int32_t y0, int32_t y1) {
            const auto* j = static_cast<const band_job*>(c);
            thread_local blit_backfill back;
            // A band whose backfill cannot begin gets the clear colour but no shapes.
            if (back.begin(j->d->f, j->d->W, j->d->H, y0, y1, j->powers)) j->d->resolve(&back, j->clear ? &j->under : nullptr);
            else if (j->clear) std::fill(j->d->f + int64_t{y0} * j->d->W, j->d->f + int64_t{y1} * j->d->W, j->under);
          },
          &job);
    } else {
      clear();
      d.shapes();
    }
  } else {
    clear();
  }
  // Stored even while clearing is on, so switching it off continues from the picture last shown.
  if (p->keep_bg && keep) std::memcpy(keep, f, n * 4);
}

// Drifts the grid by cross_x and cross_y: a step of 16 with cross_x = 512 moves it 8 pixels.
void tick(genetron_params* p, int32_t step) {
  // A step of no time moves nothing, and corrects nothing either.
  if (step == 0) return;
  const int32_t W = screen_width, H = screen_height;
  p->pos_x += static_cast<float>(step) * static_cast<float>(p->cross_x) / 1024;
  p->pos_y += static_cast<float>(step) * static_cast<float>(p->cross_y) / 1024;
  // One wrap is enough for ordinary values: the longest step, 255, with cross_x = 512 moves 127.5
  // pixels.
  if (p->pos_x < 0) p->pos_x += W;
  else if (p->pos_x > W - 1) p->pos_x -= W;
  if (p->pos_y < 0) p->pos_y += H;
  else if (p->pos_y > H - 1) p->pos_y -= H;
}

void input(genetron_params* p, const input_record* in) {
  if (in->kind != 2 || in->ctrl) return;
  if (in->key >= '1' && in->key <= '3') p->type = in->key - '1';
  else pic_pair_keys(in->key, &p->pic1, &p->pic2, pool.count);
}

// Ties a saved key to a field by its byte offset. The limits are applied on loading only; saving
// writes the value as it stands.
struct int_line {
  const char* key;
  size_t offset;
  int32_t lo, hi;
};
// In the order of the saved lines, after the pictures; positions, bytes and floats apart.
const int_line kLines[] = {
    {"size_x", offsetof(genetron_params, size_x), 1, 512},
    {"size_y", offsetof(genetron_params, size_y), 1, 512},
    {"len_x", offsetof(genetron_params, len_x), 1, 64},
    {"len_y", offsetof(genetron_params, len_y), 1, 32},
    {"type", offsetof(genetron_params, type), 0, 2},
    {"alfa", offsetof(genetron_params, alfa), 0, 255},
    {"cross_x", offsetof(genetron_params, cross_x), -512, 512},
    {"cross_y", offsetof(genetron_params, cross_y), -512, 512},
    {"row_len", offsetof(genetron_params, row_len), 1, 256},
    {"row_wid", offsetof(genetron_params, row_wid), 1, 64},
    {"cross2_x", offsetof(genetron_params, cross2_x), -512, 512},
    {"cross2_y", offsetof(genetron_params, cross2_y), -512, 512},
    {"cross3_x", offsetof(genetron_params, cross3_x), -512, 512},
    {"cross3_y", offsetof(genetron_params, cross3_y), -512, 512},
    {"pos_xspeed", offsetof(genetron_params, pos_xspeed), -512, 512},
    {"pos_yspeed", offsetof(genetron_params, pos_yspeed), -512, 512},
    {"scale", offsetof(genetron_params, scale), 0, 1024},
};
// The added 4 and 8 step through the three int32_t elements of the arrays.
const int_line kTail[] = {
    {"rot_time1", offsetof(genetron_params, rot_time) + 0, 250, 40000},
    {"rot_time2", offsetof(genetron_params, rot_time) + 4, 250, 40000},
    {"rot_time3", offsetof(genetron_params, rot_time) + 8, 250, 40000},
    {"rot_ang1", offsetof(genetron_params, rot_ang) + 0, -256, 256},
    {"rot_ang2", offsetof(genetron_params, rot_ang) + 4, -256, 256},
    {"rot_ang3", offsetof(genetron_params, rot_ang) + 8, -256, 256},
    {"rot_zrnd", offsetof(genetron_params, rot_zrnd), 1, 512},
    {"rot_zpos", offsetof(genetron_params, rot_zpos), 0, 256},
    {"col_r", offsetof(genetron_params, col_r), 0, 255},
    {"col_g", offsetof(genetron_params, col_g), 0, 255},
    {"col_b", offsetof(genetron_params, col_b), 0, 255},
};
// Returns a reference so that save() reads and load() writes by the same route. The offset must be
// that of an int32_t field.
int32_t& int_at(genetron_params* p, size_t off) {
  return *reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(p) + off);
}

void save(genetron_params* p, src_line_writer write) {
  if (!write) return;
  pic_index_save(&pool, p->pic1, "pic1", write);
  pic_index_save(&pool, p->pic2, "pic2", write);
  char line[48];
  // The writer gets the same buffer for every line, so it must be done with the text when it
  // returns.
  auto put = [&](const char* key, int64_t v) {
    std::snprintf(line, sizeof line, "%s,%lld", key, static_cast<long long>(v));
    write(line);
  };
  put("keep_bg", p->keep_bg);
  put("clear_bg", p->clear_bg);
  for (const int_line& l : kLines) put(l.key, int_at(p, l.offset));
  // The fraction of a position is dropped.
  put("pos_x", static_cast<int64_t>(p->pos_x));
  put("pos_y", static_cast<int64_t>(p->pos_y));
  for (const int_line& l : kTail) put(l.key, int_at(p, l.offset));
}

// Takes one "key,value" line. Lines may come in any order, and an unknown key changes nothing.
void load(genetron_params* p, const char* text) {
  char key[128], value[128];
  str_field0(text, key);
  str_field1(text, value);
  if (!std::strcmp(key, "pic1") || !std::strcmp(key, "pic2")) {
    pic_index_load(&pool, value, -4, key[3] == '1' ? &p->pic1 : &p->pic2, "genetron: image %s not found");
    return;
  }
  if (!std::strcmp(key, "keep_bg") || !std::strcmp(key, "clear_bg")) {
    (key[0] == 'k' ? p->keep_bg : p->clear_bg) = static_cast<uint8_t>(str_atoi_clamped(value, 0, 1));
    return;
  }
  if (!std::strcmp(key, "pos_x")) {
    // The upper limit is held at 0 or more, so it does not fall below the lower one when there is
    // no screen.
    p->pos_x = static_cast<float>(str_atoi_clamped(value, 0, screen_width - 1 > 0 ? screen_width - 1 : 0));
    return;
  }
  if (!std::strcmp(key, "pos_y")) {
    p->pos_y = static_cast<float>(str_atoi_clamped(value, 0, screen_height - 1 > 0 ? screen_height - 1 : 0));
    return;
  }
  for (const auto* table : {&kLines[0], &kTail[0]}) {
    // The tables differ in length and the pointer has lost it, so it is looked up again by
    // identity.
    const size_t n = table == kLines ? std::size(kLines) : std::size(kTail);
    for (size_t i = 0; i < n; ++i)
      if (!std::strcmp(key, table[i].key)) {
        int_at(p, table[i].offset) = str_atoi_clamped(value, table[i].lo, table[i].hi);
        return;
      }
  }
}

gui_window panel1{}, panel2{};
gui_w_number type_n{"-type", 0, 2, &live.type, -1, "^HELP^", -1};
gui_w_number lenx_n{"-len x", 1, 64, &live.len_x, -1, "^HELP^", -1};
gui_w_number leny_n{"-len y", 1, 32, &live.len_y, -1, "^HELP^", -1};
gui_w_slider sx_s = pic_bar("sx", 1, 512, &live.size_x, 2);
gui_w_slider sy_s = pic_bar("sy", 1, 512, &live.size_y, 2);
gui_w_slider rl_s = pic_bar("rl", 1, 256, &live.row_len, 2);
gui_w_slider rw_s = pic_bar("rw", 1, 64, &live.row_wid, 2);
gui_w_slider al_s = pic_bar("al", 0, 255, &live.alfa, 2);
gui_w_slider sc_s = pic_bar("sc", 0, 1024, &live.scale, 2);
// The 65-pixel pads show a grey cross through their centre.
void pad_cross(gui_w_xypad* pad) {
  // The cross lies on index 32, so a picture under 33 pixels either way would be written outside
  // its rows or its end.
  if (!pad || !pad->picture.pixels || pad->picture.width < 33 || pad->picture.height < 33) return;
  for (int32_t i = 0; i < pad->picture.height; ++i) pad->picture.pixels[int64_t{i} * pad->picture.width + 32] = 128;
  for (int32_t i = 0; i < pad->picture.width; ++i) pad->picture.pixels[int64_t{32} * pad->picture.width + i] = 128;
}
// Builds a two-way control over x and y; the ranges and defaults are per axis, so one pad can
// drive two unlike values.
gui_w_xypad pad(int32_t size, int32_t xlo, int32_t xhi, int32_t ylo, int32_t yhi, int32_t xd, int32_t yd,
                int32_t* x, int32_t* y, bool cross) {
  gui_w_xypad w{};
  w.width = w.height = size;
  w.x_min = xlo;
  w.x_max = xhi;
  w.y_min = ylo;
  w.y_max = yhi;
  w.x_default = xd;
  w.y_default = yd;
  w.x = x;
  w.y = y;
  w.shown_x = w.shown_y = -1;
  w.help = "";
  w.background = cross ? pad_cross : nullptr;
  return w;
}
// The pad covers only -32 .. 32 for fine control, while a loaded line may set up to 512 either
// way.
gui_w_xypad speed_p = pad(33, -32, 32, -32, 32, 0, 0, &live.pos_xspeed, &live.pos_yspeed, false);
gui_w_xypad cross_p = pad(65, -512, 512, -512, 512, 0, 0, &live.cross_x, &live.cross_y, true);
gui_w_xypad cross2_p = pad(65, -512, 512, -512, 512, 0, 0, &live.cross2_x, &live.cross2_y, true);
gui_w_xypad cross3_p = pad(65, -512, 512, -512, 512, 512, 0, &live.cross3_x, &live.cross3_y, true);
gui_w_xypad ang12_p = pad(33, -256, 256, -256, 256, 0, 0, &live.rot_ang[0], &live.rot_ang[1], false);
// One axis is the third swing's reach, the other the depth range, which starts at 1 because it is
// used as a divisor.
gui_w_xypad ang3z_p = pad(33, -256, 256, 1, 512, 0, 256, &live.rot_ang[2], &live.rot_zrnd, false);
gui_w_xypad time12_p = pad(33, 250, 40000, 250, 40000, 10000, 10000, &live.rot_time[0], &live.rot_time[1], false);
gui_w_xypad time3z_p = pad(33, 250, 40000, 0, 256, 10000, 128, &live.rot_time[2], &live.rot_zpos, false);
gui_w_toggle clear_w = PIC_TOGGLE(&live.clear_bg, "clear");
gui_w_toggle keep_w = PIC_TOGGLE(&live.keep_bg, "keep bg");
// "prev" from 0 goes to the last picture; "next" wraps within the list (none: no change).
void pic1_step(int32_t i) { live.pic1 = pic_button_step(live.pic1, i, pool.count); }
void pic2_step(int32_t i) { live.pic2 = pic_button_step(live.pic2, i, pool.count); }
const gui_button_item step_items[2] = {{0, 0, "prev", ""}, {5, 0, "next", ""}};
gui_w_buttons pic1_w{2, pic1_step, step_items};
gui_w_buttons pic2_w{2, pic2_step, step_items};
gui_w_number pic1_n{"", -4, 0, &live.pic1, -1, "^HELP^", -1};
gui_w_number pic2_n{"", -4, 0, &live.pic2, -1, "^HELP^", -1};
gui_w_palette palette_w{&live.col_r, &live.col_g, &live.col_b, -1, "", 0, image{}, 0, 0};
// Each row is a widget kind, its two place numbers and the widget; the row of kind -1 closes the
// list.
const gui_layout_row layout[] = {
    {GUI_W_NUMBER, 1, 0, &type_n},     {GUI_W_NUMBER, 1, 2, &lenx_n},    {GUI_W_NUMBER, 1, 3, &leny_n},
    {GUI_W_XYPAD, 1, 5, &speed_p},     {GUI_W_SLIDER, 11, 1, &sx_s},     {GUI_W_SLIDER, 14, 1, &sy_s},
    {GUI_W_SLIDER, 18, 1, &rl_s},      {GUI_W_SLIDER, 21, 1, &rw_s},     {GUI_W_XYPAD, 25, 1, &cross_p},
    {GUI_W_XYPAD, 35, 1, &cross2_p},   {GUI_W_XYPAD, 35, 10, &cross3_p}, {GUI_W_XYPAD, 10, 12, &ang12_p},
    {GUI_W_XYPAD, 15, 12, &ang3z_p},   {GUI_W_XYPAD, 10, 17, &time12_p}, {GUI_W_XYPAD, 15, 17, &time3z_p},
    {GUI_W_SLIDER, 1, 13, &al_s},      {GUI_W_SLIDER, 4, 13, &sc_s},     {GUI_W_TOGGLE, 1, 11, &clear_w},
    {GUI_W_TOGGLE, 1, 10, &keep_w},    {GUI_W_BUTTONS, 20, 12, &pic1_w}, {GUI_W_NUMBER, 30, 12, &pic1_n},
    {GUI_W_BUTTONS, 20, 13, &pic2_w},  {GUI_W_NUMBER, 30, 13, &pic2_n},  {GUI_W_PALETTE, 30, 15, &palette_w},
    {-1, 0, 0, nullptr}};
}  // namespace

int genetron_proc(int32_t msg, source_ctx* ctx) {
  if (!ctx) return 0;
  // Without a block of its own the caller works on live, the one the panel shows.
  auto* p = ctx->params ? static_cast<genetron_params*>(ctx->params) : &live;
  switch (msg & 0xff) {
    case SRC_MSG_RESET: defaults(); break;
    // The step is cut to its low byte, so 256 counts as no time.
    case SRC_MSG_TICK: tick(p, static_cast<uint8_t>(ctx->time_step)); break;
    case SRC_MSG_INPUT:
      if (ctx->input) input(p, ctx->input);
      break;
    case SRC_MSG_RENDER:
      if (ctx->frame && *ctx->frame) render(p, ctx->row, *ctx->frame);
      break;
    case SRC_MSG_SAVE: save(p, ctx->write_line); break;
    case SRC_MSG_LOAD_LINE:
      if (ctx->line) load(p, ctx->line);
      break;
    case SRC_MSG_BUILD_PANEL:
      // The list may have changed since the last panel, so the highest index is set anew; an empty
      // list gives -1.
      pic1_n.maximum = pic2_n.maximum = pool.count - 1;
      src_panel_answer(ctx, &panel1, &panel2, "genetron", layout);
      break;
    default: pic_list_message(&pool, msg, kGroup, pic_filter_screen_size); break;
  }
  // Told after every message, so the caller can learn where the live block is and how many bytes
  // to copy.
  ctx->live_block = &live;
  ctx->block_size = static_cast<int32_t>(sizeof live);
  return 0;
}

void genetron_pool_release() { pic_list_release(&pool); }

// Switches the listed way of drawing on; when false, block rows are blended directly even for a
// texture of one colour.
bool genetron_backfill = true;
