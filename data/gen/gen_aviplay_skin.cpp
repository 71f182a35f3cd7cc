#include "data/gen/gen_aviplay_skin.h"

#include "data/gen/gen_writers.h"

bool gen_aviplay_skin(const std::string& pack_dir) {
  bool ok = true;
  for (const gen_skin::named& n : gen_skin::pictures) {
    const gen_skin_picture p = n.make();
    // The writer takes r, g, b, a; the TGA stores b, g, r, a.
    ok &= gen_write_file(pack_dir + "/sormandelix/gui/aviplay/" + n.file, gen_tga(p.rgba.data(), p.w, p.h, 4));
  }
  return ok;
}
