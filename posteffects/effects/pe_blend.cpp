// One table row per blend mode, each a call of the mixer's kernels on the whole frame.
#include "posteffects/effects/pe_blend.h"

#include "core/mem.h"
#include "mixer/kernels/mix_kernels.h"
#include "mixer/xfade/lumakey_tables.h"

namespace {
using blend_fn = void (*)(int32_t slot, uint32_t** a, const uint32_t* b, uint32_t** spare, int32_t level);

void op_cross(int32_t, uint32_t** a, const uint32_t* b, uint32_t**, int32_t l) { mix_blend_frames(*a, b, l, -1); }
void op_lumakey(int32_t s, uint32_t** a, const uint32_t* b, uint32_t**, int32_t l) {
  mix_lumakey_table_build(s, 0);
  mix_blend_lumakey(s, *a, b, l, -1);
}
void op_lumashade(int32_t s, uint32_t** a, const uint32_t* b, uint32_t**, int32_t l) { mix_lumashade(s, *a, b, l); }
void op_colorize(int32_t, uint32_t** a, const uint32_t* b, uint32_t**, int32_t l) { mix_multiply_frames(*a, b, l); }
void op_add(int32_t, uint32_t** a, const uint32_t* b, uint32_t**, int32_t l) { mix_add_frames_px(*a, b, l, -1); }
void op_addsatur(int32_t, uint32_t** a, const uint32_t* b, uint32_t**, int32_t l) { mix_add_frames(*a, b, l, -1); }
void op_dif(int32_t, uint32_t** a, const uint32_t* b, uint32_t**, int32_t l) { mix_sub_frames(*a, b, l); }
// The result is built in *spare, so without one the mode leaves A alone. Above the middle of the
// range the displacement value falls again while B is mixed over the result: level 200 displaces
// by 55 and mixes by 144, level 255 displaces by 0 and mixes by 254.
void op_offset(int32_t, uint32_t** a, const uint32_t* b, uint32_t** spare, int32_t l) {
  if (!spare || !*spare) return;
  if (l < 127) {
    mix_displace_frame(*spare, *a, b, l);
  } else {
    mix_displace_frame(*spare, *a, b, 255 - l);
    mix_blend_frames(*spare, b, 2 * l - 256, -1);
  }
  // Exchanging the pointers saves a frame copy; callers must reread *a afterwards, because it now
  // names the buffer that was *spare.
  mem_swap_ptr(*spare, *a);
}
void op_lumacut(int32_t, uint32_t** a, const uint32_t* b, uint32_t**, int32_t l) { mix_copy_above_luma(*a, b, l); }
void op_lumacutinv(int32_t, uint32_t** a, const uint32_t* b, uint32_t**, int32_t l) { mix_copy_below_luma(*a, b, 255 - l); }

// The mode number is the index, so the row order must match the list in the header.
constexpr blend_fn blend_table[pe_blend_mode_count] = {op_cross, op_lumakey, op_lumashade, op_colorize, op_add,
                                                       op_addsatur, op_dif, op_offset, op_lumacut, op_lumacutinv};
}  // namespace

void pe_blend_op(int32_t slot, int32_t mode, uint32_t** a, const uint32_t* b, uint32_t** spare, int32_t level) {
  // A missing spare is not refused here because only the offset row uses it, and that row tests it
  // itself.
  if (mode < 0 || mode >= pe_blend_mode_count || !a || !*a || !b) return;
  blend_table[mode](slot, a, b, spare, level);
}

void pe_blend_frames(int32_t slot, uint32_t** frame, uint32_t** other, uint32_t** spare, int32_t mode,
                     int32_t level, int32_t dir) {
  if (!frame || !*frame || !other || !*other) return;
  if (dir == 0) {
    pe_blend_op(slot, mode, frame, *other, spare, level);
    return;
  }
  pe_blend_op(slot, mode, other, *frame, spare, mode == 2 ? level : 255 - level);
  // In the offset mode this is the second exchange, so three buffers rotate: *frame gets the old
  // *spare with the result, *other the old *frame, and *spare the old *other.
  mem_swap_ptr(*frame, *other);
}
