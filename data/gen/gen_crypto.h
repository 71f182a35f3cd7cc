// The crypto source's pictures: "crypto/dot.png", "minus.png", "signs.png", "ltcc.png" and the
// invented key picture "ltcpriv.tga".
#pragma once
#include <string>

bool gen_crypto(const std::string& pack_dir);
