// The fader maps: greyscale wipe shapes the map cross-fade modes and the time distort read.
#pragma once
#include <string>

// Writes "sormandelix/fadermaps/list.txt" and its maps (8-bit 1280 x 720 TGA) under the pack
// folder; false on failure.
bool gen_fadermaps(const std::string& pack_dir);

// Writes "sormandelix/motionblur/mask.tga", the masked motion blur's 8-bit 1280 x 720 level
// per pixel: 0 in the middle of the frame, 255 in the corners.
bool gen_motionblur_mask(const std::string& pack_dir);
