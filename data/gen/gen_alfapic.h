// Pictures and list of the two-picture overlay source.
#pragma once
#include <string>

// Writes "alfapic/list.txt" and its pictures under the pack folder; false on failure.
bool gen_alfapic(const std::string& pack_dir);
