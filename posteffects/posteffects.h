// The post-effect chain as the engine shell sees it: the chain procedure and its block.
#pragma once
#include <cstdint>

#include "posteffects/chain/pe_chain.h"
#include "posteffects/combo/combo.h"
#include "sources/host/source_host.h"

constexpr int32_t pe_block_size = static_cast<int32_t>(sizeof(pe_settings));
// Planar 16 x 16 bilinear weights: planes (x, y), (x + 1, y), (x, y + 1), (x + 1, y + 1),
// each indexed by (y fraction << 4) | x fraction.
extern uint8_t pe_bilinear_weights[4][256];

// The chain's message procedure for stages 0..3 (the context's row is the stage). Every
// message reports the live block, its size and the screenshot-held flag.
int pe_proc(int32_t message, source_ctx* ctx);

