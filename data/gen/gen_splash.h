// The start-up splash: a 384 x 256 32-bit picture and its 8-bit mask.
#pragma once
#include <string>

#include "data/gen/gen_writers.h"

constexpr int gen_splash_width = 384, gen_splash_height = 256;
// Top-down B, G, R, A pixels and the mask bytes.
bytes gen_splash_pixels();
bytes gen_splash_mask();
// Writes "sormandelix/splash.tga" and "sormandelix/splash_mask.tga" under the pack folder.
bool gen_splash(const std::string& pack);
