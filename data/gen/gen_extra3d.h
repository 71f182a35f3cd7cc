// The extra3d source's models beside the drovnik files: two heads, four poses of a figure and
// a titles plate, all invented shapes with shared vertices.
#pragma once
#include <string>

bool gen_extra3d(const std::string& pack_dir);
