// The picture folder "marvolen" of the picture-bank source, with its list files.
#pragma once
#include <string>

// Stills and lists go to the pack; the animated GIF and the browse folder are loose files.
bool gen_marvolen(const std::string& pack_dir, const std::string& loose_dir);
