// Triangle models of the demo data.
#pragma once
#include <string>

#include "data/gen/gen_writers.h"

// Writes the ".3ds" models under "sormandelix/models/" of the pack folder; false on failure.
bool gen_models(const std::string& pack_dir);
