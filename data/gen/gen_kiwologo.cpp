/*
 * Draws a bird-shaped logo by formula and writes it, with its colour tables, badges and small
 * meshes, into the "kiwologo" folder. in_logo decides for a point of a 1280 x 720 picture whether
 * it belongs to the bird. gen_kiwologo asks it for each pixel of the mask and the two colourings,
 * and gen_particle_pictures asks it again at halved coordinates for the double-size logo, so the
 * outlines agree. The extruded mesh has an outline of its own. A failed write makes the result
 * false but doesn't stop the later ones.
 */
#include "data/gen/gen_kiwologo.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "data/gen/gen_3ds.h"
#include "data/gen/gen_writers.h"

namespace {
// The numbers in in_logo are pixels of this size, so a change here needs the shape scaled too.
constexpr int kW = 1280, kH = 720;

// The logo's shape: a round body, a head, a long beak and two legs.
bool in_logo(int x, int y) {
  // The body is an ellipse around (560, 390), 270 pixels to each side and 180 up and down; inside
  // it the sum of squares is at most 1.
  const double bx = (x - 560.0) / 270.0, by = (y - 390.0) / 180.0;
  if (bx * bx + by * by <= 1.0) return true;
  const double hx = x - 840.0, hy = y - 270.0;
  if (hx * hx + hy * hy <= 95.0 * 95.0) return true;
  // Beak: a band from (910, 290) to (1120, 470), 13 pixels either side.
  const double ux = 210.0, uy = 180.0, len = std::hypot(ux, uy);
  // t is the place along the beak's axis, 0 at the head end and 1 at the tip, and d is the
  // distance from that axis. Point (1015, 380) gives t = 38250 / 76500 = 0.5 and d = 0, so it is
  // in the beak.
  const double t = ((x - 910.0) * ux + (y - 290.0) * uy) / (len * len);
  const double d = std::fabs((x - 910.0) * uy - (y - 290.0) * ux) / len;
  if (t >= 0 && t <= 1 && d <= 13.0) return true;
  // The legs start at y = 540, where the body still covers them, so no gap shows at the joint.
  for (int leg : {470, 640})
    if (x >= leg && x < leg + 22 && y >= 540 && y < 660) return true;
  return false;
}

// Only the pointer of px is passed on, so px must hold w * h * ch bytes.
bool put_tga(const std::string& dir, const char* name, const std::vector<uint8_t>& px, int w, int h,
             int ch) {
  return gen_write_file(dir + "/kiwologo/" + name, gen_tga(px.data(), w, h, ch));
}

// An extruded outline: front and back caps as fans around their centres, sides as quads, every
// corner shared by the faces around it.
gen_3ds_mesh extruded_logo() {
  gen_3ds_mesh m;
  m.name = "kiwologo";
  constexpr int n = 32;
  const float depth = 6.0f;
  // Each cap adds its centre and then its 32 rim points, so the front has vertices 0 to 32 and the
  // back 33 to 65. The faces below count on this order.
  for (float z : {-depth, depth}) {
    m.xyz.insert(m.xyz.end(), {0.0f, 0.0f, z});
    for (int i = 0; i < n; ++i) {
      const float a = 6.2831853f * static_cast<float>(i) / n;
      // The radius swings between 32 and 48 three times round the outline, and x is then stretched
      // by half.
      const float r = 40.0f + 8.0f * std::sin(3.0f * a);
      m.xyz.insert(m.xyz.end(), {r * std::cos(a) * 1.5f, r * std::sin(a), z});
    }
  }
  const uint16_t front = 0, back = n + 1;
  for (uint16_t i = 0; i < n; ++i) {
    // a and b are neighbouring rim points of the front cap; the modulo closes the ring, so i = 31
    // gives a = 32 and b = 1. Adding back gives the same point on the other cap, 1 becoming 34.
    const uint16_t a = static_cast<uint16_t>(1 + i), b = static_cast<uint16_t>(1 + (i + 1) % n);
    // The two caps are wound in opposite directions so that both face outwards, and the side
    // triangles below follow the same rule. Swapping two corners would turn a face inside out.
    m.abc.insert(m.abc.end(), {front, b, a});
    m.abc.insert(m.abc.end(), {back, static_cast<uint16_t>(a + back), static_cast<uint16_t>(b + back)});
    m.abc.insert(m.abc.end(), {a, b, static_cast<uint16_t>(b + back)});
    m.abc.insert(m.abc.end(), {a, static_cast<uint16_t>(b + back), static_cast<uint16_t>(a + back)});
  }
  return m;
}
// The particle source's pictures at twice 1280 x 720: a confetti palette, the anniversary badge
// (opaque white around it), its reveal mask (grey levels rising to its centre) and the intro
// logo with alpha.
bool gen_particle_pictures(const std::string& dir) {
  std::vector<uint8_t> pal(64 * 4);
  for (int i = 0; i < 64; ++i) {
    static const uint8_t hues[8][3] = {{230, 40, 60},  {250, 170, 20}, {60, 180, 70},  {30, 120, 220},
                                       {160, 60, 200}, {240, 90, 160}, {20, 190, 190}, {250, 230, 40}};
    const uint8_t* h = hues[i % 8];
    // Each run of eight entries repeats the hues 4 per cent brighter, from 70 to 98. A channel of
    // 250 goes from 175 in the first run to 245 in the last.
    const int shade = 70 + (i / 8) * 4;
    pal[i * 4] = static_cast<uint8_t>(h[0] * shade / 100 > 255 ? 255 : h[0] * shade / 100);
    pal[i * 4 + 1] = static_cast<uint8_t>(h[1] * shade / 100 > 255 ? 255 : h[1] * shade / 100);
    pal[i * 4 + 2] = static_cast<uint8_t>(h[2] * shade / 100 > 255 ? 255 : h[2] * shade / 100);
    pal[i * 4 + 3] = 255;
  }
  bool ok = put_tga(dir, "colors-pestre.tga", pal, 64, 1, 4);

  constexpr int W2 = 2 * kW, H2 = 2 * kH;
  // The starting values are the backgrounds: opaque white for the badge, 0 for the mask, fully
  // transparent for the intro logo. The loop writes only the pixels inside the shapes.
  std::vector<uint8_t> badge(static_cast<size_t>(W2) * H2 * 4, 255), mask(static_cast<size_t>(W2) * H2, 0);
  std::vector<uint8_t> intro(static_cast<size_t>(W2) * H2 * 4, 0);
  for (int y = 0; y < H2; ++y)
    for (int x = 0; x < W2; ++x) {
      const size_t i = static_cast<size_t>(y) * W2 + x;
      const double dx = x - 1280.0, dy = y - 720.0, d = std::sqrt(dx * dx + dy * dy);
      if (d < 520.0) {
        // A gold badge with a darker ring and a red band across it.
        const bool ring = d > 470.0, band = std::fabs(dy) < 90.0 && !ring;
        badge[i * 4] = static_cast<uint8_t>(ring ? 150 : band ? 200 : 235);
        badge[i * 4 + 1] = static_cast<uint8_t>(ring ? 110 : band ? 40 : 190);
        badge[i * 4 + 2] = static_cast<uint8_t>(ring ? 30 : band ? 50 : 60);
        // The mask is 255 at the centre, 128 at a distance of 260 and still 1 at the rim, so 0 is
        // left for pixels outside the badge.
        mask[i] = static_cast<uint8_t>(1 + 254 * (520.0 - d) / 520.0);
      }
      // Halving the coordinates lets the same shape test serve the doubled picture; each logo
      // pixel becomes a block of 2 x 2.
      if (in_logo(x / 2, y / 2)) {
        intro[i * 4] = 70, intro[i * 4 + 1] = 120, intro[i * 4 + 2] = 50, intro[i * 4 + 3] = 255;
      }
    }
  ok &= gen_write_file(dir + "/kiwologo/30years_2x.png", gen_png(badge.data(), W2, H2, 4));
  ok &= gen_write_file(dir + "/kiwologo/30years_mask_2x.png", gen_png(mask.data(), W2, H2, 1));
  ok &= gen_write_file(dir + "/kiwologo/kiwologo_trans_2x.png", gen_png(intro.data(), W2, H2, 4));
  return ok;
}
}  // namespace

bool gen_kiwologo(const std::string& dir) {
  std::vector<uint8_t> mask(static_cast<size_t>(kW) * kH * 4), logo(mask.size()), update(mask.size());
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const size_t i = (static_cast<size_t>(y) * kW + x) * 4;
      const bool in = in_logo(x, y);
      const uint8_t v = in ? 0 : 255;
      mask[i] = mask[i + 1] = mask[i + 2] = v;
      mask[i + 3] = 255;
      // Brown body shading into a green head; the beak a warm ochre.
      const uint8_t r = static_cast<uint8_t>(90 + x * 100 / kW), g = static_cast<uint8_t>(60 + (kH - y) * 120 / kH);
      // The exclusive-or gives blue a fine texture between 30 and 69.
      const uint8_t b = static_cast<uint8_t>(30 + (x ^ y) % 40);
      update[i] = in ? r : 255, update[i + 1] = in ? g : 255, update[i + 2] = in ? b : 255;
      update[i + 3] = 255;
      // The second colouring squeezes the first one's red into 105 to 154 and its green into 70 to
      // 130. At (640, 360) red 140 becomes 130 and green 120 becomes 100.
      logo[i] = in ? static_cast<uint8_t>(r / 2 + 60) : 255;
      logo[i + 1] = in ? static_cast<uint8_t>(g / 2 + 40) : 255;
      logo[i + 2] = in ? b : 255;
      logo[i + 3] = 255;
    }
  bool ok = put_tga(dir, "kiwologo_bw_sm.tga", mask, kW, kH, 4);
  ok &= put_tga(dir, "kiwologo_sm_updateex.tga", update, kW, kH, 4);
  ok &= put_tga(dir, "kiwologo_sm.tga", logo, kW, kH, 4);

  // Eleven colour rows of nine shades each.
  std::vector<uint8_t> colors(9 * 11 * 4);
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 9; ++x) {
      uint8_t* p = &colors[(y * 9 + x) * 4];
      // Red rises and green falls from row to row while blue rises along the row. With 11 rows and
      // 9 columns the values stay between 20 and 240; more rows or columns could overflow the
      // byte.
      p[0] = static_cast<uint8_t>(40 + y * 20), p[1] = static_cast<uint8_t>(200 - y * 15 + x * 5);
      p[2] = static_cast<uint8_t>(20 + x * 25), p[3] = 255;
    }
  ok &= put_tga(dir, "colors.tga", colors, 9, 11, 4);

  // A small green robot head as the badge picture.
  constexpr int aw = 64, ah = 64;
  std::vector<uint8_t> android(aw * ah * 4, 0);
  for (int y = 0; y < ah; ++y)
    for (int x = 0; x < aw; ++x) {
      const double dx = x - 31.5, dy = y - 36.0;
      // This keeps a disc of radius 26 cut flat below row 40. Skipped pixels stay at 0, which
      // makes them transparent.
      if (dx * dx + dy * dy > 26.0 * 26.0 || y > 40) continue;
      uint8_t* p = &android[(y * aw + x) * 4];
      p[0] = 160, p[1] = 200, p[2] = 60, p[3] = 255;
    }
  ok &= put_tga(dir, "android.tga", android, aw, ah, 4);

  ok &= gen_particle_pictures(dir);
  ok &= gen_write_file(dir + "/kiwologo/kiwologo2.3ds", gen_3ds({extruded_logo()}));
  ok &= gen_write_file(dir + "/kiwologo/kiwoneuron2.3ds", gen_3ds({gen_3ds_cube(12.0f)}));
  ok &= gen_write_file(dir + "/kiwologo/kiwo_claim.3ds", gen_3ds({gen_3ds_torus(30.0f, 6.0f, 16, 8)}));
  return ok;
}
