// The GUI's data: our 8 x 8 text-screen font and the 32 panel patterns.
#pragma once
#include <string>

bool gen_gui(const std::string& pack_dir);
