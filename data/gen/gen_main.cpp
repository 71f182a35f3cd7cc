// Makes the demo data that the engine and the tests read, the same bytes on every run:
// files for the data pack go to --pack-dir, loose files (ones the pack refuses) to --loose-dir.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/tga_paletted.h"
#include "data/gen/gen_alfapic.h"
#include "data/gen/gen_pictures.h"
#include "data/gen/gen_scanpics.h"
#include "data/gen/gen_feedback_maps.h"
#include "data/gen/gen_aviplay_skin.h"
#include "data/gen/gen_combos.h"
#include "data/gen/gen_drovnik.h"
#include "data/gen/gen_tolvek.h"
#include "data/gen/gen_extra3d.h"
#include "data/gen/gen_q5r.h"
#include "data/gen/gen_fadermaps.h"
#include "data/gen/gen_fonts.h"
#include "data/gen/gen_gui.h"
#include "data/gen/gen_gui_mixer.h"
#include "data/gen/gen_pfx_art.h"
#include "data/gen/gen_sarvelo.h"
#include "data/gen/gen_kiwologo.h"
#include "data/gen/gen_setup.h"
#include "data/gen/gen_geoplay.h"
#include "data/gen/gen_launcher.h"
#include "data/gen/gen_marvolen.h"
#include "data/gen/gen_crypto.h"
#include "data/gen/gen_mtadist.h"
#include "data/gen/gen_btcriver.h"
#include "data/gen/gen_demo_scene.h"
#include "data/gen/gen_timeline.h"
#include "data/gen/gen_show_thumbs.h"
#include "data/gen/gen_models.h"
#include "data/gen/gen_models3d.h"
#include "data/gen/gen_karix.h"
#include "data/gen/gen_zq3d.h"
#include "data/gen/gen_music.h"
#include "data/gen/gen_paintblob.h"
#include "data/gen/gen_posteffects.h"
#include "data/gen/gen_slider.h"
#include "data/gen/gen_splash.h"
#include "data/gen/gen_swfplay.h"
#include "data/gen/gen_texts.h"
#include "data/gen/gen_writers.h"
#include "data/gen/test_pattern.h"
#include "gfx/coltab_formula.h"
#include "platform/plat_file.h"

namespace {
constexpr int W = test_pattern_width;
constexpr int H = test_pattern_height;

bytes make_coltab() {
  // The table has 256 rows of 256 bytes, k choosing the row and v the column, so k = 2, v = 5 is
  // at byte 517.
  bytes t(65536);
  for (int k = 0; k < 256; ++k)
    for (int v = 0; v < 256; ++v) t[static_cast<size_t>(k) * 256 + v] = coltab_formula(k, v);
  return t;
}

// Integer HSV to RGB: hue 0..1535 (six sextants of 256), saturation and value 0..255.
void hsv(int h, int s, int v, uint8_t* rgb) {
  // f is the position inside the sextant. p is the lowest channel, q falls from v towards p as f
  // grows, and t rises from p towards v. Hue 300 with saturation 200 and value 255 gives sextant 1
  // and f = 44, so p = 55, q = 220 and the colour is (220, 255, 55). A hue of 1536 or more would
  // land in the default case with the wrong colour.
  const int sextant = h / 256, f = h % 256;
  const int p = v * (255 - s) / 255;
  const int q = v * (255 * 255 - s * f) / (255 * 255);
  const int t = v * (255 * 255 - s * (255 - f)) / (255 * 255);
  int r = v, g = t, b = p;
  switch (sextant) {
    case 0: r = v; g = t; b = p; break;
    case 1: r = q; g = v; b = p; break;
    case 2: r = p; g = v; b = t; break;
    case 3: r = p; g = q; b = v; break;
    case 4: r = t; g = p; b = v; break;
    default: r = v; g = p; b = q; break;
  }
  rgb[0] = static_cast<uint8_t>(r);
  rgb[1] = static_cast<uint8_t>(g);
  rgb[2] = static_cast<uint8_t>(b);
}

// 32 x 8: 28 rainbow hues and 4 greys in each row (the top row is the one read).
bytes make_dotcol() {
  constexpr int dw = 32, dh = 8;
  bytes px(static_cast<size_t>(dw) * dh * 3);
  uint8_t row[dw * 3];
  // The hues are spread evenly over the circle: entry 1 has hue 54 and entry 27 has 1481, still
  // below the limit of 1536.
  for (int i = 0; i < 28; ++i) hsv(i * 1536 / 28, 200, 255, row + i * 3);
  const uint8_t greys[4] = {255, 192, 128, 80};
  // Setting all three bytes of a pixel to one value makes it grey.
  for (int i = 0; i < 4; ++i) std::memset(row + (28 + i) * 3, greys[i], 3);
  for (int y = 0; y < dh; ++y) std::memcpy(px.data() + static_cast<size_t>(y) * dw * 3, row, sizeof row);
  return gen_tga(px.data(), dw, dh, 3);
}

// The test pattern in each layout the encoders take: colour, colour with alpha, grey, palette
// index and float. main builds it once and hands it to the picture writers and to make_loose, so
// the files of one layout start from the same pixels.
struct pattern_pixels {
  bytes rgb, rgba, grey, index, palette;
  std::vector<float> rgbf;
  pattern_pixels() : rgb(W * H * 3), rgba(W * H * 4), grey(W * H), index(W * H), palette(768), rgbf(W * H * 3) {
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const int i = y * W + x;
        uint8_t r, g, b;
        test_pattern_rgb(x, y, &r, &g, &b);
        rgb[i * 3] = r;
        rgb[i * 3 + 1] = g;
        rgb[i * 3 + 2] = b;
        rgba[i * 4] = r;
        rgba[i * 4 + 1] = g;
        rgba[i * 4 + 2] = b;
        rgba[i * 4 + 3] = test_pattern_alpha(x, y);
        grey[i] = test_pattern_grey(x, y);
        index[i] = static_cast<uint8_t>(test_pattern_index(x, y));
        // Bytes are scaled to 0..1 for the HDR picture: 51 becomes 0.2 and 255 becomes 1.
        for (int c = 0; c < 3; ++c) rgbf[i * 3 + c] = static_cast<float>(rgb[i * 3 + c]) / 255.0f;
      }
    for (int i = 0; i < 256; ++i) test_pattern_palette(i, &palette[i * 3], &palette[i * 3 + 1], &palette[i * 3 + 2]);
  }
};

// An empty buffer counts as a failed encoding: it is reported by name and no file is written for
// it.
bool put(const std::string& dir, const char* name, const bytes& data) {
  if (data.empty()) {
    std::fprintf(stderr, "sorm_datagen: encoding %s failed\n", name);
    return false;
  }
  return gen_write_file(dir + "/" + name, data);
}

// Writes the paletted picture from the same indices as the GIF, but with a palette from
// test_pattern_palette6. It goes through the engine's own writer straight to a path, not through
// put, so the folder is made first.
bool make_loose(const std::string& loose, const pattern_pixels& p) {
  uint8_t pal6[768];
  for (int i = 0; i < 256; ++i) test_pattern_palette6(i, &pal6[i * 3], &pal6[i * 3 + 1], &pal6[i * 3 + 2]);
  const std::string folder = loose + "/test/pictures";
  if (plat_mkdir_p(folder.c_str()) != 0) {
    std::fprintf(stderr, "sorm_datagen: can't make %s\n", folder.c_str());
    return false;
  }
  const std::string path = folder + "/palette.tga";
  // The writer returns 0 on success, hence the comparison.
  return tga_save_paletted(path.c_str(), p.index.data(), W, H, pal6) == 0;
}
}  // namespace

// "--only" names the parts to make, separated by commas, for the tests that check one part
// against the build's run: "pictures" (the colour tables and the test pictures), "setup" (the
// setup screen's pictures), "music" (the soundtrack). Without it every part is made.
int main(int argc, char** argv) {
  std::string pack, loose, only;
  // The program name plus two or three pairs of option and value.
  bool args_ok = argc == 5 || argc == 7;
  // The step of two keeps i on the option names, and the bound makes sure that a value follows. An
  // unknown option, or "--only" with an empty value, falls through to the last branch and is
  // refused.
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--pack-dir") == 0) pack = argv[i + 1];
    else if (std::strcmp(argv[i], "--loose-dir") == 0) loose = argv[i + 1];
    else if (std::strcmp(argv[i], "--only") == 0 && argv[i + 1][0]) only = "," + std::string(argv[i + 1]) + ",";
    else args_ok = false;
  }
  // Every name in "--only" must be a part: a misspelt one would make nothing and pass.
  for (size_t at = 1; at < only.size();) {
    // at starts behind the leading comma, and the closing comma means find always succeeds. For
    // ",setup,music," the names are at 1 to 5 and 7 to 11, and the loop ends at 13. A doubled or
    // trailing comma in the argument gives an empty name, which is refused too.
    const size_t end = only.find(',', at);
    const std::string name = only.substr(at, end - at);
    if (name != "pictures" && name != "setup" && name != "music") args_ok = false;
    at = end + 1;
  }
  // This also catches a folder that was left out or a repeated option that took its place. Wrong
  // arguments return 2, while a part that fails returns 1 at the end.
  if (pack.empty() || loose.empty() || !args_ok) {
    std::fprintf(stderr, "usage: sorm_datagen --pack-dir <folder> --loose-dir <folder> [--only <part>,...]\n");
    return 2;
  }
  const bool all = only.empty();
  // The name is searched with a comma on both sides, so only a whole name matches. The commas put
  // around the argument above make this work for the first and last names too.
  const auto part = [&](const char* name) { return all || only.find("," + std::string(name) + ",") != std::string::npos; };
  const pattern_pixels p;
  // Results are collected with &=, which, unlike &&, always runs the call on its right. One failed
  // part therefore doesn't stop the rest, but the exit code still shows it.
  bool ok = true;
  if (part("pictures")) {
    ok &= put(pack, "sormandelix/coltab.dat", make_coltab());
    ok &= put(pack, "sormandelix/dotcol.tga", make_dotcol());
    ok &= put(pack, "test/pictures/pattern24.tga", gen_tga(p.rgb.data(), W, H, 3));
    ok &= put(pack, "test/pictures/pattern32.tga", gen_tga(p.rgba.data(), W, H, 4));
    ok &= put(pack, "test/pictures/grey.tga", gen_tga(p.grey.data(), W, H, 1));
    ok &= put(pack, "test/pictures/pattern.png", gen_png(p.rgb.data(), W, H, 3));
    ok &= put(pack, "test/pictures/pattern_alpha.png", gen_png(p.rgba.data(), W, H, 4));
    ok &= put(pack, "test/pictures/grey.png", gen_png(p.grey.data(), W, H, 1));
    ok &= put(pack, "test/pictures/pattern.jpg", gen_jpg(p.rgb.data(), W, H, 3, 95));
    ok &= put(pack, "test/pictures/grey.jpg", gen_jpg(p.grey.data(), W, H, 1, 95));
    // The GIF needs indices and their palette, where the formats around it take the direct
    // colours.
    ok &= put(pack, "test/pictures/pattern.gif", gen_gif(p.index.data(), W, H, p.palette.data()));
    ok &= put(pack, "test/pictures/pattern.bmp", gen_bmp(p.rgb.data(), W, H));
    ok &= put(pack, "test/pictures/pattern.psd", gen_psd_rgb(p.rgb.data(), W, H));
    ok &= put(pack, "test/pictures/pattern.hdr", gen_hdr(p.rgbf.data(), W, H));
  }
  // These parts have no name in "--only", so they are made only in a full run. A new name has to
  // be added to the check above as well as to a part() test.
  if (all) {
    ok &= gen_models(pack);
    ok &= gen_models3d(pack);
    ok &= gen_zq3d(pack);
    ok &= gen_fonts(pack);
    ok &= gen_gui(pack);
    ok &= gen_gui_mixer(pack);
    ok &= gen_pfx_art(pack);
  }
  // The setup pictures can be asked for alone, so they stand between the two full-run blocks and
  // keep their place in the order.
  if (part("setup")) ok &= gen_setup(pack);
  if (all) {
    ok &= gen_alfapic(pack);
    ok &= gen_pictures(pack);
    ok &= gen_scanpics(pack);
    ok &= gen_feedback_maps(pack);
    ok &= gen_fadermaps(pack);
    ok &= gen_motionblur_mask(pack);
    ok &= gen_posteffects(pack);
    // The parts that also take the loose folder write some of their files outside the pack.
    ok &= gen_combos(pack, loose);
    ok &= gen_splash(pack);
    ok &= gen_drovnik(pack);
    ok &= gen_tolvek(pack);
    ok &= gen_extra3d(pack);
    ok &= gen_q5r(pack);
    ok &= gen_geoplay(pack);
    ok &= gen_launcher(pack);
    ok &= gen_slider(pack);
    ok &= gen_sarvelo(pack);
    ok &= gen_kiwologo(pack);
    ok &= gen_texts(pack);
    ok &= gen_aviplay_skin(pack);
    ok &= gen_paintblob(pack);
    ok &= gen_marvolen(pack, loose);
    ok &= gen_mtadist(pack);
    ok &= gen_crypto(pack);
    ok &= gen_btcriver(pack);
    ok &= gen_timeline(pack, loose);
    ok &= gen_demo_scene(pack);
    ok &= gen_karix(loose);
    ok &= gen_swfplay(pack, loose);
    // Last: the engine plays the show's states over everything made above.
    ok &= gen_show_thumbnails(pack);
  }
  // The loose palette picture belongs to the "pictures" part, so a run limited to that part makes
  // it as well.
  if (part("pictures")) ok &= make_loose(loose, p);
  // The build encodes this to "marvolen.mp3" beside it and removes it.
  if (part("music")) ok &= gen_music_wav(loose + "/marvolen.wav");
  return ok ? 0 : 1;
}
