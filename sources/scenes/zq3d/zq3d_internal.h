// What the zq-3d files share among themselves.
#pragma once
#include <cstdint>

#include "gfx/model.h"

// Each list entry's load path, "3dview/" and the lower-cased name of its line.
extern char zq3d_model_names[100][mdl_name_size];
// The parameter keys in table order (written keys first).
int32_t zq3d_key_count();
const char* zq3d_key_name(int32_t i);
