// Process procedures and predicates of MOSAIC, MOSAIC 8/16 and VECTORIZE (one file each).
#pragma once
#include "posteffects/chain/pe_chain.h"

void pe_mosaic_process(source_ctx* ctx);
bool pe_mosaic_active(const pe_settings* b);
void pe_mosaic816_process(source_ctx* ctx);
bool pe_mosaic816_active(const pe_settings* b);
void pe_vectorize_process(source_ctx* ctx);
bool pe_vectorize_active(const pe_settings* b);
