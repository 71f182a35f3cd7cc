// The shifter's displacement maps and the twister's pictures and depth map.
#pragma once
#include <string>

// Writes "shifter/twirl_x.tga", "shifter/twirl_y.tga", "shifter/shift.tga" (8-bit grey at
// 640 x 360: the source scales them to the screen), "twister/list.txt" with two 32-bit 1024 x 1024 pictures and "twister/d.tga"
// (8-bit 1536 x 1536); false on failure.
bool gen_feedback_maps(const std::string& pack_dir);
