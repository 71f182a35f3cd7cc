// BLOCK SWAP: tiles exchanged with tiles a bounded random distance away; the sequence restarts
// from the seed every frame, so a still setting gives a still picture.
#include "core/mem.h"
#include "posteffects/effects/pe_fx_relief.h"
#include "posteffects/kernels/block_swap.h"
#include "gfx/pe_kernels.h"

void pe_block_swap_process(source_ctx* ctx) {
  uint32_t** frame = ctx->frame;
  if (!frame || !*frame) return;
  pe_settings* b = pe_block(ctx);
  const int32_t stage = pe_stage(ctx);
  uint32_t*& work = pe_work_frame(stage);
  uint32_t* table = pe_work_frame2(stage);
  if (!work || !table || work == *frame || table == *frame || table == work) return;
  const int32_t a = pe_mod_value(b, stage, &b->block_swap_size, b->block_swap_size_gen, 16, 512);
  const int32_t m = pe_mod_value(b, stage, &b->block_swap_rand, b->block_swap_rand_gen, 0, 512);
  pe_block_swap(work, *frame, table, b->block_swap_type, a, m, b->block_swap_rand_type, b->block_swap_rand_seed);
  mem_swap_ptr(*frame, work);
}

bool pe_block_swap_active(const pe_settings* b) { return b->block_swap != 0; }
