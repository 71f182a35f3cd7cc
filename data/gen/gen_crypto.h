// The crypto source's pictures: "crypto/dot.png", "minus.png", "signs.png", "ltcc.png" and the
// invented key picture "ltcpriv.tga", and the 33 game-stage pictures ("velmora*.png",
// "explozia1.png" .. "explozia16.png"): sprites on opaque black, a 328 x 2160 side terrain.
#pragma once
#include <string>

bool gen_crypto(const std::string& pack_dir);
