// What the transition files share inside the mixer: the frame size, the snapshot as a picture,
// the pre-finishing copy of the last output and the start-up parts of the two data kinds.
#pragma once
#include <cstdint>

#include "gfx/image.h"

// screen_width x screen_height (0 when either is not positive).
int64_t trans_frame_pixels();
// A 32-bit picture record over a frame of the screen size (owns nothing).
image trans_frame_image(uint32_t* pixels);

// The output of the last normal-path step, taken before overlays and output finishing.
extern uint32_t* trans_clean;
extern uint8_t trans_clean_valid;
// trans_clean exists and was made for the current screen size.
bool trans_clean_fits();

void mix_blow_mesh_build();
void mix_motion_buffer_alloc();
void mix_motion_buffer_free();
