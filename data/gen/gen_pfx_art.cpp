#include "data/gen/gen_pfx_art.h"

#include "data/gen/gen_writers.h"

std::vector<uint8_t> gen_pfx_art_tga(const gui_pfx_art_entry& e) {
  image pic{};
  if (!gui_pfx_art_make(e, &pic)) return {};
  std::vector<uint8_t> out;
  if (e.kind == 1) {
    out = gen_tga(pic.pixels, e.w, e.h, 1);
  } else {
    // The picture holds B, G, R, A; the writer takes R, G, B, A.
    std::vector<uint8_t> rgba(size_t(e.w) * size_t(e.h) * 4);
    for (size_t p = 0; p < rgba.size(); p += 4) {
      rgba[p] = pic.pixels[p + 2];
      rgba[p + 1] = pic.pixels[p + 1];
      rgba[p + 2] = pic.pixels[p];
      rgba[p + 3] = 255;
    }
    out = gen_tga(rgba.data(), e.w, e.h, 4);
  }
  img_free(&pic);
  return out;
}

bool gen_pfx_art(const std::string& pack_dir) {
  bool ok = true;
  for (int32_t i = 0; i < gui_pfx_art_count; ++i) {
    const gui_pfx_art_entry& e = gui_pfx_art_table[i];
    const std::vector<uint8_t> tga = gen_pfx_art_tga(e);
    ok &= !tga.empty() && gen_write_file(pack_dir + "/sormandelix/gui/" + e.name, tga);
  }
  return ok;
}
