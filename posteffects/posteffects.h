// The post-effect chain as the engine shell sees it (the least chain: a settings block and
// its defaults, no effect stages yet).
#pragma once
#include <cstdint>

#include "sources/host/source_host.h"

constexpr int32_t pe_block_size = 2288;
// Planar 16 x 16 bilinear weights: planes (x, y), (x + 1, y), (x, y + 1), (x + 1, y + 1),
// each indexed by (y fraction << 4) | x fraction.
extern uint8_t pe_bilinear_weights[4][256];

// Message 0 initialises the chain, message 1 resets the settings of the context's stage; every
// message reports the live block and its size.
int pe_proc(int32_t message, source_ctx* ctx);
void combo_load_all();
