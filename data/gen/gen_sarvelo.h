// sarvelo's six layers of a painted night landscape: sky, stars, moon, mountains, village and
// rock, 32-bit TGAs with alpha that tile seamlessly at their width.
#pragma once
#include <string>

bool gen_sarvelo(const std::string& pack_dir);
