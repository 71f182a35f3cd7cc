/*
 * Renders each table entry to TGA bytes and writes them under the entry's name; a failure turns
 * the result false but later entries are still tried.
 */
#include "data/gen/gen_pfx_art.h"

#include "data/gen/gen_writers.h"

std::vector<uint8_t> gen_pfx_art_tga(const gui_pfx_art_entry& e) {
  image pic{};
  if (!gui_pfx_art_make(e, &pic)) return {};
  std::vector<uint8_t> out = gen_tga_image(pic);
  img_free(&pic);
  return out;
}

bool gen_pfx_art(const std::string& pack_dir) {
  bool ok = true;
  for (int32_t i = 0; i < gui_pfx_art_count; ++i) {
    const gui_pfx_art_entry& e = gui_pfx_art_table[i];
    const std::vector<uint8_t> tga = gen_pfx_art_tga(e);
    // Empty bytes mean the picture could not be made, so no file is written.
    ok &= !tga.empty() && gen_write_file(pack_dir + "/sormandelix/gui/" + e.name, tga);
  }
  return ok;
}
