// The mixer panel's bar pictures, "wmix_ccol.tga" and "wmix_keycl.tga", under sormandelix/gui/.
#pragma once
#include <string>

bool gen_gui_mixer(const std::string& pack_dir);
