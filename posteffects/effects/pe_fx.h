// Process procedures and predicates of the effects built so far (one file each).
#pragma once
#include "posteffects/chain/pe_chain.h"

void pe_nega_process(source_ctx* ctx);
bool pe_nega_active(const pe_settings* b);
