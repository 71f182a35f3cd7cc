// Pictures of the picture sources: the noise list and picblock's round mask.
#pragma once
#include <string>

// Writes "noise/list.txt" with its pictures and "picblock/round.tga"; false on failure.
bool gen_pictures(const std::string& pack_dir);
