// The mtadist source's pictures: "mtadist/list.txt" and three 1600 x 1440 stills.
#pragma once
#include <string>

bool gen_mtadist(const std::string& pack_dir);
