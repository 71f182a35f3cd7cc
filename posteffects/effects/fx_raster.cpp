// RASTER: pixels permuted inside 2x2, 4x4 or 8x8 blocks, through the stage's work frame.
#include "core/mem.h"
#include "core/rng.h"
#include "posteffects/effects/pe_fx_retro.h"
#include "posteffects/kernels/retro.h"
#include "gfx/pe_kernels.h"

namespace {
constexpr uint8_t type5[16] = {2, 14, 0, 11, 12, 10, 9, 8, 7, 6, 5, 3, 4, 15, 1, 13};

// Draws again until it hits a value not yet taken, so each of 0 to n - 1 lands in perm once; n may
// not pass 64, the size of taken.
void random_perm(uint8_t* perm, int32_t n) {
  bool taken[64] = {};
  for (int32_t k = 0; k < n; ++k) {
    int32_t r;
    do r = eng_rand() % n;
    while (taken[r]);
    taken[r] = true;
    perm[k] = static_cast<uint8_t>(r);
  }
}
}  // namespace

// Fills perm with side * side entries and returns the side, or 0 with perm untouched for a type
// outside 0 to 7.
int32_t pe_raster_perm(int32_t type, uint8_t* perm) {
  const int32_t side = type <= 2 ? 2 : type <= 6 ? 4 : 8;
  if (type < 0 || type > 7) return 0;
  for (int32_t k = 0; k < side * side; ++k) {
    const int32_t r = k / side, c = k % side;
    switch (type) {
      case 0: perm[k] = static_cast<uint8_t>(k == 0 ? 3 : k == 3 ? 0 : k); break;
      case 1: perm[k] = static_cast<uint8_t>((1 - r) * 2 + c); break;
      case 2: perm[k] = static_cast<uint8_t>(r * 2 + 1 - c); break;
      // Flipping the low bit swaps neighbours in both directions: k = 0 gives 5 and k = 5 gives 0.
      // Type 4 flips the next bit, so 2 x 2 quarters trade places diagonally and k = 0 gives 10.
      case 3: perm[k] = static_cast<uint8_t>((r ^ 1) * 4 + (c ^ 1)); break;
      case 4: perm[k] = static_cast<uint8_t>((r ^ 2) * 4 + (c ^ 2)); break;
      case 5: perm[k] = type5[k]; break;
      default: break;
    }
  }
  // Types 6 and 7 get a new random order on every call, so the pattern changes with each processed
  // frame.
  if (type >= 6) random_perm(perm, side * side);
  return side;
}

void pe_raster_process(source_ctx* ctx) {
  uint32_t** frame = ctx->frame;
  if (!frame || !*frame) return;
  uint8_t perm[64];
  const int32_t side = pe_raster_perm(pe_block(ctx)->raster_type, perm);
  uint32_t*& work = pe_work_frame(pe_stage(ctx));
  if (!side || !work || work == *frame) return;
  pe_raster_blocks(work, *frame, perm, side);
  mem_swap_ptr(*frame, work);
}

bool pe_raster_active(const pe_settings* b) { return b->raster != 0; }
