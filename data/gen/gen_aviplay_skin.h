// The clip player panel's skin pictures, made in code: transport buttons, handle icons, bank
// digits, clip badges and the picture of a clip that cannot be opened. Each is top-down RGBA.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gui/gui_font_data.h"

struct gen_skin_picture {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
  void size(int width, int height) {
    w = width;
    h = height;
    rgba.assign(size_t(w) * h * 4, 0);
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;  // opaque black
  }
  void put(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = 255;
  }
  void fill(int x, int y, int fw, int fh, uint8_t r, uint8_t g, uint8_t b) {
    for (int j = 0; j < fh; ++j)
      for (int i = 0; i < fw; ++i) put(x + i, y + j, r, g, b);
  }
  // A glyph of the built-in 8 x 8 screen font, its ink only.
  void glyph(int x, int y, uint8_t c, uint8_t r, uint8_t g, uint8_t b) {
    for (int j = 0; j < 8; ++j)
      for (int i = 0; i < 8; ++i)
        if (gui_screen_font_builtin[c * 8 + j] & (0x80 >> i)) put(x + i, y + j, r, g, b);
  }
};

namespace gen_skin {

// The four looks of a button, 11 rows apart: off, on, off under the mouse, on under the mouse.
inline void look_colours(int look, uint8_t* face, uint8_t* ink) {
  static const uint8_t faces[4][3] = {{48, 48, 56}, {40, 150, 60}, {80, 80, 96}, {70, 200, 90}};
  static const uint8_t inks[4][3] = {{200, 200, 200}, {255, 255, 255}, {240, 240, 240}, {255, 255, 255}};
  for (int i = 0; i < 3; ++i) {
    face[i] = faces[look][i];
    ink[i] = inks[look][i];
  }
}

// Ten transport symbols of 7 x 7 on a 11 x 11 face.
inline bool transport_ink(int b, int x, int y) {
  const int cx = x - 2, cy = y - 2;  // 0..6 inside the face
  if (cx < 0 || cy < 0 || cx > 6 || cy > 6) return false;
  const int d = cy < 3 ? 3 - cy : cy - 3;  // distance from the middle row
  switch (b) {
    case 0: return (cx >= d && cx <= 3) || (cx >= 3 + d);             // rewind backward: two left triangles
    case 1: return (cx <= 3 - d) || (cx >= 3 && cx <= 6 - d);         // rewind forward
    case 2: return cx >= 1 + d * 2 - (d > 0 ? 1 : 0) && cx <= 6;      // play backward
    case 3: return cx <= 5 - d * 2 + (d > 0 ? 1 : 0);                 // play forward
    case 4: return (cy == 1 || cy == 5) || (cx == 3 && cy > 1 && cy < 5);  // scratch: an I
    case 5: return cx == 0 || (cx >= 2 + d && cx <= 5);               // step back
    case 6: return cx == 6 || (cx >= 1 && cx <= 4 - d);               // step forward
    case 7: return cx >= 1 && cx <= 5 && cy >= 1 && cy <= 5;          // stop
    case 8: return cx == 0 || cy == 0 || cy == 6;                     // set loop start: [
    case 9: return cx == 6 || cy == 0 || cy == 6;                     // set loop end: ]
    default: return false;
  }
}

inline gen_skin_picture buttons() {
  static const int xs[10] = {0, 14, 28, 39, 50, 64, 78, 92, 106, 117};
  gen_skin_picture p;
  p.size(128, 44);
  for (int look = 0; look < 4; ++look) {
    uint8_t face[3], ink[3];
    look_colours(look, face, ink);
    for (int b = 0; b < 10; ++b)
      for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 11; ++x) {
          const bool edge = x == 0 || y == 0 || x == 10 || y == 10;
          const uint8_t* c = transport_ink(b, x, y) ? ink : face;
          if (edge) p.put(xs[b] + x, 11 * look + y, face[0] / 2, face[1] / 2, face[2] / 2);
          else p.put(xs[b] + x, 11 * look + y, c[0], c[1], c[2]);
        }
  }
  return p;
}

// End handle at (0, 0, 6, 19), start handle at (10, 0, 6, 19), position handle at (20, 0, 9, 16);
// black is transparent.
inline gen_skin_picture icons() {
  gen_skin_picture p;
  p.size(29, 19);
  for (int y = 0; y < 19; ++y) {
    p.put(0, y, 255, 210, 60);  // end: a bar on its left with a flag
    p.put(15, y, 255, 210, 60);  // start: a bar on its right
  }
  p.fill(1, 14, 5, 5, 255, 210, 60);
  p.fill(10, 14, 5, 5, 255, 210, 60);
  for (int y = 0; y < 16; ++y) p.put(24, y, 255, 255, 255);  // position: a needle with a head
  p.fill(20, 0, 9, 3, 255, 255, 255);
  p.fill(22, 3, 5, 2, 255, 255, 255);
  return p;
}

// Ten digit buttons of 11 x 11 at x = 11 i, in the four looks.
inline gen_skin_picture banks() {
  gen_skin_picture p;
  p.size(110, 44);
  for (int look = 0; look < 4; ++look) {
    uint8_t face[3], ink[3];
    look_colours(look, face, ink);
    for (int d = 0; d < 10; ++d) {
      p.fill(11 * d, 11 * look, 11, 11, face[0], face[1], face[2]);
      p.glyph(11 * d + 2, 11 * look + 2, static_cast<uint8_t>('0' + d), ink[0], ink[1], ink[2]);
    }
  }
  return p;
}

// Sound (0, 0, 9, 9), prev (9, 0, 5, 9), next (13, 0, 5, 9), group (18, 1, 6, 7); white is
// transparent.
inline gen_skin_picture info() {
  gen_skin_picture p;
  p.size(24, 9);
  p.fill(0, 0, 24, 9, 255, 255, 255);
  p.fill(1, 3, 3, 3, 40, 200, 255);  // a speaker
  for (int j = 0; j < 4; ++j) p.fill(4 + j, 3 - j, 1, 3 + 2 * j, 40, 200, 255);
  for (int j = 0; j < 3; ++j) p.fill(9 + j, 4 - j, 1, 1 + 2 * j, 255, 140, 0);   // prev: left arrow
  for (int j = 0; j < 3; ++j) p.fill(13 + j, 2 + j, 1, 5 - 2 * j, 255, 140, 0);  // next: right arrow
  p.fill(18, 1, 6, 7, 200, 60, 220);  // group: a block with a hole
  p.fill(20, 3, 2, 3, 255, 255, 255);
  return p;
}

// A thumbnail-sized picture for clips that cannot be opened: a red cross on dark grey.
inline gen_skin_picture corrupt() {
  gen_skin_picture p;
  p.size(36, 27);
  p.fill(0, 0, 36, 27, 40, 40, 40);
  for (int i = 0; i < 27; ++i) {
    const int x = i * 35 / 26;
    p.fill(x, i, 2, 1, 220, 30, 30);
    p.fill(34 - x, i, 2, 1, 220, 30, 30);
  }
  return p;
}

struct named {
  const char* file;
  gen_skin_picture (*make)();
};
inline const named pictures[5] = {
    {"buttons.tga", buttons}, {"icons.tga", icons}, {"banks.tga", banks}, {"info.tga", info}, {"corrupt.tga", corrupt}};

}  // namespace gen_skin

// Writes the five pictures under "sormandelix/gui/aviplay/".
bool gen_aviplay_skin(const std::string& pack_dir);
