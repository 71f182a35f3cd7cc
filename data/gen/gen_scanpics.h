// Pictures of the line-scanning and rotating picture sources: picliner's list and rotozoom's.
#pragma once
#include <string>

// Writes "picliner/list.txt" and "rotozoom/list.txt" with their pictures; false on failure.
bool gen_scanpics(const std::string& pack_dir);
