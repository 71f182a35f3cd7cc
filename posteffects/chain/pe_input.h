// Message 3: keys, knobs and the outline control steering the stage's block.
#pragma once
#include "posteffects/chain/pe_chain.h"

void pe_chain_input(source_ctx* ctx, pe_settings* block);
