#include "data/gen/gen_combos.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/mem.h"
#include "data/gen/gen_writers.h"
#include "data/gen/test_pattern.h"
#include "posteffects/chain/pe_run.h"
#include "posteffects/combo/combo_file.h"

namespace {
constexpr int icon_w = 64, icon_h = 24;

struct demo_combo {
  const char* file;  // name under sormandelix/combos/
  const char* name;
  const char* description;
  int pos;           // -1: "<free>"; -2: a file without header lines
  std::vector<const char*> lines;
};

// Demo combos over the effect families, in sizes a 64 x 24 icon shows. Rows 0 and 1 stay
// free for the two files without a position, so every file finds a row.
std::vector<demo_combo> demo_combos() {
  return {
      {"grey_blur", "grey blur", "soft grey picture", 2, {"gray,on", "blur,on", "blur_size,2"}},
      {"nega_mosaic", "nega mosaic", "inverted blocks", 3, {"nega,on", "mosaic,4"}},
      {"poster", "poster", "few levels a channel", 4, {"posterize,96"}},
      {"hue_turn", "hue turn", "turned colours", 5, {"hue,128", "saturation,120"}},
      {"vivid", "vivid", "strong colours", 6, {"saturation,220", "gamma,150"}},
      {"mirror_flip", "mirror flip", "mirrored and upside down", 7, {"mirror_hor,on", "flip_ver,on"}},
      {"threshold", "threshold", "two colours", 8,
       {"trashhold,110", "high_color,255,220,40", "low_color,20,0,60"}},
      {"contour", "contour", "edges", 9, {"countour,64,cntr_luma"}},
      {"gamma_low", "gamma low", "dark midtones", -1, {"gamma,60"}},
      {"tiles", "", "", -2, {"tile,6", "posterize,64"}},
      // The warp, relief, mosaic, pixel and retro families; a few keep their full look only
      // at frame size (the icon shows what 64 x 24 allows).
      {"offset_warp", "offset warp", "bent through an offset map", 10, {"offset,200"}},
      {"relief", "relief", "lit relief", 11, {"emboss,light", "emboss_level,100"}},
      {"soft_mosaic", "soft mosaic", "interpolated blocks", 12, {"mosaic816,8_interpol"}},
      {"mesh", "mesh", "flat triangles", 13, {"vectorize,400", "vectorize_type,flat_luma"}},
      {"luma_blocks", "luma blocks", "blocks by brightness", 14, {"luma_pixel,16"}},
      {"swap_sort", "swap sort", "swapped blocks, sorted rows", 15,
       {"block_swap,128", "pixel_sort,gray_asc"}},
      {"crt_copper", "crt copper", "old screen with copper bars", 16, {"crt,on", "copper,128,all"}},
      {"raster_gap", "raster gap", "raster over held frames", 17, {"raster,3", "gapper,8"}},
      {"split", "split", "anaglyph and shifted channels", 18,
       {"anaglyph,40", "rgb_split,on", "rgb_split_rx,6", "rgb_split_bx,-6"}},
      {"modulo_histo", "modulo histo", "wrapped levels, bent rows", 19, {"modulo,1", "histodistort,80"}},
      {"dither_wire", "dither wire", "dithered wire relief", 20, {"dither,64,2", "vertical3d,32,wire_luma"}},
      // The built-in show's own: one on a row's stage, one on the master stage.
      {"show_glow", "show glow", "bright turned colours", 21, {"hue,64", "saturation,200", "gamma,140"}},
      {"show_fold", "show fold", "mirrored poster", 22, {"mirror_hor,on", "posterize,128", "hue,192"}},
  };
}

// The icon's source: the test pattern fitted into 64 x 24.
bool write_source(const std::string& path) {
  std::vector<uint8_t> rgb(icon_w * icon_h * 3);
  for (int y = 0; y < icon_h; ++y)
    for (int x = 0; x < icon_w; ++x) {
      uint8_t* p = &rgb[(y * icon_w + x) * 3];
      test_pattern_rgb(x * test_pattern_width / icon_w, y * test_pattern_height / icon_h, p, p + 1, p + 2);
    }
  return gen_write_file(path, gen_tga(rgb.data(), icon_w, icon_h, 3));
}

// Dark grey with a lighter cross.
bytes noicon() {
  std::vector<uint8_t> rgb(icon_w * icon_h * 3, 48);
  for (int x = 0; x < icon_w; ++x) {
    const int y1 = x * (icon_h - 1) / (icon_w - 1);
    for (int y : {y1, icon_h - 1 - y1}) std::memset(&rgb[(y * icon_w + x) * 3], 140, 3);
  }
  return gen_tga(rgb.data(), icon_w, icon_h, 3);
}
}  // namespace

bool gen_combos(const std::string& pack_dir, const std::string& loose_dir) {
  namespace fs = std::filesystem;
  bool ok = gen_write_file(pack_dir + "/sormandelix/gui/wpe_combo_noicon.tga", noicon());
  const std::string combos = fs::absolute(loose_dir + "/sormandelix/combos").string();
  std::error_code ec;
  fs::create_directories(combos, ec);
  // The chain's start-up files are found through "dat/": run in a folder whose "dat" is the
  // pack folder.
  const fs::path old = fs::current_path();
  const fs::path run = fs::absolute(pack_dir).parent_path() / "combo_run";
  fs::remove_all(run, ec);
  fs::create_directories(run, ec);
  fs::create_directory_symlink(fs::absolute(pack_dir), run / "dat", ec);
  if (ec) return false;
  const std::string source = (run / "icon_source.tga").string();
  ok &= write_source(source);
  fs::current_path(run, ec);
  const int32_t w0 = screen_width, h0 = screen_height;
  for (const demo_combo& c : demo_combos()) {
    const std::string icon = combos + "/vexa-" + c.file + ".tga";
    if (c.pos != -2 && pe_run(source.c_str(), c.lines.data(), static_cast<int32_t>(c.lines.size()), 3, icon.c_str()) != 0) {
      std::fprintf(stderr, "combo icon %s not rendered\n", c.file);
      ok = false;
    }
    // The settings through the chain's own line reader and writer.
    screen_width = 1280;
    screen_height = 720;
    pe_settings b;
    std::memset(&b, 0, sizeof b);
    pe_settings_defaults(&b);
    for (const char* line : c.lines) pe_parse_line(line, &b, 0);
    combo_header h{};
    std::snprintf(h.name, sizeof h.name, "%s", c.name);
    std::snprintf(h.description, sizeof h.description, "%s", c.description);
    std::snprintf(h.icon, sizeof h.icon, "vexa-%s.tga", c.file);
    h.pos = c.pos < 0 ? 0 : c.pos;
    std::string text = combo_write_text(h, b);
    if (c.pos == -1) {
      const size_t at = text.find("$combo_pos,0\r\n");
      text.replace(at, std::strlen("$combo_pos,0"), "$combo_pos,<free>");
    } else if (c.pos == -2) {
      for (int i = 0; i < 4; ++i) text.erase(0, text.find("\r\n") + 2);
    }
    ok &= gen_write_file(combos + "/vexa-" + c.file + ".cmb", bytes(text.begin(), text.end()));
    // The table lists the loose folder; the files it then reads come from the pack.
    const std::string packed = pack_dir + "/sormandelix/combos/vexa-" + c.file;
    ok &= gen_write_file(packed + ".cmb", bytes(text.begin(), text.end()));
    if (c.pos != -2) ok &= gen_copy_file(icon, packed + ".tga");
    screen_width = w0;
    screen_height = h0;
  }
  fs::current_path(old, ec);
  fs::remove_all(run, ec);
  return ok;
}
