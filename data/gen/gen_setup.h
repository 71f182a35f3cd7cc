// Pictures of the setup screen: the 960 x 296 title picture "marvolen.tga" and the page tab
// strip in two looks (selected above, unselected below); and "welcome.crs", the replay a new
// configuration names.
#pragma once
#include <string>

#include "data/gen/gen_writers.h"

bytes gen_setup_title_rgb();  // 960 x 296 RGB triples, top-down
bytes gen_setup_tabs_rgb();   // 311 x 16 RGB triples, top-down
std::string gen_setup_welcome_text();  // state lines, each ending in "\r\n"
bool gen_setup(const std::string& pack_dir);
