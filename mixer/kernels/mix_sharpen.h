// Sharpening of a whole frame (screen_width x screen_height): every B, G and R byte becomes
// clamp(5 c - left - right - up - down, 0, 255), the four direct neighbours' same byte; the
// fourth byte and the outermost rows and columns are copied unchanged. dst and src differ.
#pragma once
#include <cstdint>

void mix_sharpen(uint32_t* dst, const uint32_t* src);
void mix_sharpen_ref(uint32_t* dst, const uint32_t* src);
