// Process procedures and predicates of the relief, pixelation, block swap and pixel sort
// effects (one file each).
#pragma once
#include "posteffects/chain/pe_chain.h"

void pe_emboss_process(source_ctx* ctx);
bool pe_emboss_active(const pe_settings* b);
void pe_emboss_blur_process(source_ctx* ctx);
bool pe_emboss_blur_active(const pe_settings* b);
void pe_countour_process(source_ctx* ctx);
bool pe_countour_active(const pe_settings* b);
void pe_luma_pixel_process(source_ctx* ctx);
bool pe_luma_pixel_active(const pe_settings* b);
void pe_pixelate_interpol_process(source_ctx* ctx);
bool pe_pixelate_interpol_active(const pe_settings* b);
void pe_block_swap_process(source_ctx* ctx);
bool pe_block_swap_active(const pe_settings* b);
void pe_pixel_sort_process(source_ctx* ctx);
bool pe_pixel_sort_active(const pe_settings* b);

// The light picture EMBOSS can use: 8-bit, 256 pixels wide and at least 256 rows; null (and
// one log line per run) otherwise.
const uint8_t* pe_emboss_light_plane();
