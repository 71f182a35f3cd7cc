#include "posteffects/posteffects.h"

#include <cstring>

uint8_t pe_bilinear_weights[4][256];

namespace {
uint8_t pe_live[pe_block_size];

void build_weights() {
  for (int fy = 0; fy < 16; ++fy)
    for (int fx = 0; fx < 16; ++fx) {
      int i = (fy << 4) | fx;
      pe_bilinear_weights[0][i] = static_cast<uint8_t>((16 - fx) * (16 - fy) * 255 / 256);
      pe_bilinear_weights[1][i] = static_cast<uint8_t>(fx * (16 - fy) * 255 / 256);
      pe_bilinear_weights[2][i] = static_cast<uint8_t>((16 - fx) * fy * 255 / 256);
      pe_bilinear_weights[3][i] = static_cast<uint8_t>(fx * fy * 255 / 256);
    }
}
}  // namespace

int pe_proc(int32_t message, source_ctx* ctx) {
  if (message == src_msg_init) build_weights();
  if (message == SRC_MSG_RESET) std::memset(pe_live, 0, sizeof pe_live);
  // The chain answers every message with its live block, its size and its active flag.
  if (ctx) {
    ctx->live_block = pe_live;
    ctx->block_size = pe_block_size;
    ctx->pfx_active = 0;
  }
  return 0;
}

void combo_load_all() {}
