#include "data/gen/gen_gui.h"

#include <cstdint>
#include <vector>

#include "data/gen/gen_writers.h"
#include "gfx/image.h"
#include "gui/gui_art.h"
#include "gui/gui_font_data.h"

namespace {
// Pattern n at (x, y) of its 16 x 16 tile: r, g, b, a (all 0 = transparent). Frames, fills and
// stripes in the panels' colours; black is kept at 1 so that only the gaps are transparent.
void pattern_pixel(int n, int x, int y, uint8_t* out) {
  static const uint8_t kColours[8][3] = {{255, 160, 0}, {160, 224, 255}, {128, 128, 128}, {160, 255, 205},
                                         {255, 11, 200}, {241, 196, 75}, {186, 255, 0}, {114, 147, 112}};
  const uint8_t* c = kColours[n % 8];
  bool on = false;
  switch (n / 8) {
    case 0: on = ((x + y) & 3) < 2; break;            // diagonal stripes
    case 1: on = ((x >> 1) + (y >> 1)) % 2 == 0; break;  // checks
    case 2: on = (x % 4 == 0) || (y % 4 == 0); break;  // grid
    default: on = (x % 4 == 1 && y % 4 == 1) || ((x - y) & 7) == 0; break;  // dots and lines
  }
  const float shade = on ? 1.0f : 0.45f;
  const bool hole = !on && (x + 2 * y) % 5 == 0;  // some transparent pixels in every pattern
  for (int i = 0; i < 3; ++i) out[i] = hole ? 0 : static_cast<uint8_t>(1 + c[i] * shade * 0.99f);
  out[3] = hole ? 0 : 255;
}
}  // namespace

bool gen_gui(const std::string& pack_dir) {
  bytes font(gui_screen_font_builtin, gui_screen_font_builtin + 2048);
  bool ok = gen_write_file(pack_dir + "/sormandelix/gui/guidev7.fnt", font);
  std::vector<uint8_t> rgba(512 * 16 * 4);
  for (int n = 0; n < 32; ++n)
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) pattern_pixel(n, x, y, &rgba[size_t((y * 512 + 16 * n + x) * 4)]);
  ok &= gen_write_file(pack_dir + "/sormandelix/gui/patterns.tga", gen_tga(rgba.data(), 512, 16, 4));
  // The main GUI's toolbar icons, view tabs, preview strips and information-view tabs, at the
  // sizes the GUI copies them at.
  ok &= gen_gui_art(pack_dir, gui_art_table, gui_art_count);
  return ok;
}

bool gen_gui_art(const std::string& pack_dir, const gui_art_entry* table, int32_t count) {
  bool ok = true;
  for (int32_t i = 0; i < count; ++i) {
    image pic{};
    if (!gui_art_make(table[i], &pic)) return false;
    ok &= gen_write_file(pack_dir + "/sormandelix/gui/" + table[i].name, gen_tga_image(pic));
    img_free(&pic);
  }
  return ok;
}
