// The maker-logo screen's content: the scrolling texture, the logo model, the terminal font
// strip and the product logo.
#pragma once
#include <string>

bool gen_tolvek(const std::string& pack_dir);
