// One stage's chain over a picture, as the tests and the data generator drive it: the
// picture becomes the frame (the frame size is the picture's), the settings lines go in as
// message 6, K frames run (messages 2 and 4) and the frame is saved as a TGA.
#pragma once
#include <cstdint>

// 0 done; 1 the picture did not load; 2 the TGA was not written. The frame size comes back
// as it was; the frame pool and the chain's start-up are released at the end.
int pe_run(const char* picture, const char* const* lines, int32_t line_count, int32_t frames,
           const char* out_tga, int32_t stage = 0);
