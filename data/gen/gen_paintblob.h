// The painter's brush picture: 512 x 512 8-bit grey, a cone falling from 255 at the centre.
#pragma once
#include <string>

bool gen_paintblob(const std::string& pack_dir);
