// Process procedures and predicates of the effects built so far (one file each).
#pragma once
#include "posteffects/chain/pe_chain.h"

void pe_nega_process(source_ctx* ctx);
bool pe_nega_active(const pe_settings* b);

// Colour and frame-memory effects.
void pe_gray_process(source_ctx* ctx);
bool pe_gray_active(const pe_settings* b);
void pe_strobo_process(source_ctx* ctx);
bool pe_strobo_active(const pe_settings* b);
void pe_threshold_process(source_ctx* ctx);
bool pe_threshold_active(const pe_settings* b);
void pe_posterize_process(source_ctx* ctx);
bool pe_posterize_active(const pe_settings* b);
void pe_hue_process(source_ctx* ctx);
bool pe_hue_active(const pe_settings* b);
void pe_saturation_process(source_ctx* ctx);
bool pe_saturation_active(const pe_settings* b);
void pe_levels_process(source_ctx* ctx);
bool pe_levels_active(const pe_settings* b);
void pe_gamma_process(source_ctx* ctx);
bool pe_gamma_active(const pe_settings* b);
void pe_grad_map_process(source_ctx* ctx);
bool pe_grad_map_active(const pe_settings* b);
void pe_screenshot_process(source_ctx* ctx);
bool pe_screenshot_active(const pe_settings* b);
void pe_merge_in_process(source_ctx* ctx);
bool pe_merge_in_active(const pe_settings* b);
void pe_merge_out_process(source_ctx* ctx);
bool pe_merge_out_active(const pe_settings* b);
void pe_merge_swap_process(source_ctx* ctx);
bool pe_merge_swap_active(const pe_settings* b);
void pe_feedback_in_process(source_ctx* ctx);
bool pe_feedback_in_active(const pe_settings* b);
void pe_feedback_out_process(source_ctx* ctx);
bool pe_feedback_out_active(const pe_settings* b);
void pe_fader_snap_process(source_ctx* ctx);
bool pe_fader_snap_active(const pe_settings* b);
void pe_overlay_process(source_ctx* ctx);
bool pe_overlay_active(const pe_settings* b);
// FEEDBACK OUT and MERGE OUT: the memory blended in at the modulated level (0: nothing).
void pe_memory_out(source_ctx* ctx, uint32_t** memory, int32_t* level, uint8_t gen, uint8_t mode, uint8_t dir);
// GAMMA's 256-entry curve for a level.
void pe_gamma_table(int32_t level, uint8_t* table);
// GRAP MAP's 256 gradient colours for interval n (below 1 taken as 1) and position p.
void pe_grad_table(const pe_settings* b, int32_t n, int32_t p, uint32_t* table);
// OVERLAY's picture this frame: the selected list entry plus the picture step, wrapped round
// the list; null when the list is empty.
struct image;
image* pe_overlay_picture(pe_settings* b, int32_t stage);
void pe_blur_process(source_ctx* ctx);
bool pe_blur_active(const pe_settings* b);
void pe_gausian_process(source_ctx* ctx);
bool pe_gausian_active(const pe_settings* b);
void pe_median_process(source_ctx* ctx);
bool pe_median_active(const pe_settings* b);
void pe_sharpen_process(source_ctx* ctx);
bool pe_sharpen_active(const pe_settings* b);
void pe_luma_blur_process(source_ctx* ctx);
bool pe_luma_blur_active(const pe_settings* b);
// Difference, vertical 3D, dither and font.
void pe_difference_process(source_ctx* ctx);
bool pe_difference_active(const pe_settings* b);
void pe_vertical3d_process(source_ctx* ctx);
bool pe_vertical3d_active(const pe_settings* b);
void pe_dither_process(source_ctx* ctx);
bool pe_dither_active(const pe_settings* b);
void pe_font_process(source_ctx* ctx);
bool pe_font_active(const pe_settings* b);
