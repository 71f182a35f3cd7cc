// TrueType fonts for the text sources, copied into the pack folder.
#pragma once
#include <string>

#include "data/gen/gen_writers.h"

// False (with a message on stderr) when a font is missing or can't be written.
bool gen_fonts(const std::string& pack_dir);
