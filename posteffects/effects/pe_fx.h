// Process procedures and predicates of the effects built so far (one file each).
#pragma once
#include "posteffects/chain/pe_chain.h"

void pe_nega_process(source_ctx* ctx);
bool pe_nega_active(const pe_settings* b);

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
