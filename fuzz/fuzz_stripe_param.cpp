// The stripe mode's parameter text arrives from events and saved states: whatever it holds,
// the height stays within 1..H, the Ctrl+L step writes a number within 1..H - 1, and a render
// with it stays inside the frame.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/input.h"
#include "core/mem.h"
#include "mixer/xfade/mode_kernels.h"
#include "mixer/xfade/xfade.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int32_t w = 1 + data[0] % 16, h = 1 + data[1] % 40;
  xfade_ctx ctx{};
  const size_t n = size - 2 < xfade_text_len - 1 ? size - 2 : xfade_text_len - 1;
  std::memcpy(ctx.param, data + 2, n);
  const int32_t sh = xfade_stripe_height(ctx.param, h);
  if (sh < 1 || sh > h) std::abort();

  std::vector<uint32_t> a(static_cast<size_t>(w) * h, 1), b(a.size(), 2);
  xfade_stripe_body(a.data(), b.data(), w, h, 1 + data[0] % 254, sh, 1, 3);
  for (uint32_t v : a)
    if (v != 1 && v != 2 && v != 3) std::abort();

  const int32_t keep_h = screen_height;
  screen_height = h;
  input_record in{};
  in.kind = 2;
  in.left_ctrl = 1;
  in.key = 'L';
  ctx.input = &in;
  xfade_stripe_proc(XFADE_MSG_INPUT, &ctx);
  screen_height = keep_h;
  if (std::memchr(ctx.param, 0, sizeof ctx.param) == nullptr) std::abort();
  const int32_t stepped = std::atoi(ctx.param);
  if (stepped < 1 || (h > 1 && stepped > h - 1)) std::abort();
  return 0;
}
