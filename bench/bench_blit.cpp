// The general blit and the blitters over a whole 1280x720 frame; items are pixels (Mpx/s).
#include <cstring>

#include "bench/bench_util.h"
#include "core/mem.h"
#include "gfx/blit.h"
#include "gfx/blit_kernels.h"
#include "gfx/blitters.h"
#include "gfx/coltab.h"

namespace {
// Times whole-frame draws through the public blit calls and, for some of them, through row kernels
// that serve as the yardstick. BLIT_BENCH wraps a statement as a draw and registers it; run builds
// one blit_setup and repeats that draw on it. The destination is not restored between rounds, so
// blending draws work on their own earlier output. The setup also writes the global screen size,
// and the add_fold entry sets frame_target, so the entries share some global state.
const uint8_t kCol[3] = {250, 120, 30};

// The images borrow the pixels of src and grey and own nothing: resizing either vector after
// construction could leave them dangling, and a copied setup would still point into the original.
struct blit_setup {
  std::vector<uint32_t> src = bench_frame(kBenchW, kBenchH, 1), dst = bench_frame(kBenchW, kBenchH, 2);
  std::vector<uint8_t> grey;
  image p32{}, p8{};
  blit_setup() {
    screen_width = kBenchW;
    screen_height = kBenchH;
    // gfx_init runs only while coltab is null, so later setups reuse the tables of the first.
    if (!coltab) gfx_init();
    // Source alpha varies over the frame, as it does in real sprites.
    for (size_t i = 0; i < src.size(); ++i) src[i] = (src[i] & 0xFFFFFFu) | ((i * 7) & 255) << 24;
    // Seven is odd, so the alpha above takes all 256 values before it repeats; pixel 37 gets 259 &
    // 255 = 3. The grey plane is the green byte, bits 8 to 15: 0xFF102030 gives 0x20.
    grey.resize(src.size());
    for (size_t i = 0; i < src.size(); ++i) grey[i] = static_cast<uint8_t>(src[i] >> 8);
    p32 = {2, kBenchW, kBenchH, reinterpret_cast<uint8_t*>(src.data()), nullptr, nullptr, 0};
    p8 = {1, kBenchW, kBenchH, grey.data(), nullptr, nullptr, 0};
  }
};

// Setup stays outside the timed loop. DoNotOptimize and ClobberMemory make the compiler treat the
// destination as read after each draw, so the pixel writes cannot be dropped.
template <typename Draw>
void run(benchmark::State& state, Draw draw) {
  blit_setup s;
  for (auto _ : state) {
    draw(s);
    benchmark::DoNotOptimize(s.dst.data());
    benchmark::ClobberMemory();
  }
  bench_set_fps(state);
  // One round counts 1280 x 720 = 921600 items, so 1000 rounds a second show as 921.6 Mpx/s.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kBenchW) * kBenchH);
}

// Reference kernels row by row, for the speed-up beside them.
template <typename Row>
void rows(blit_setup& s, Row row) {
  // Both buffers are exactly kBenchW pixels wide, so row y starts at y * kBenchW; there is no
  // clipping here.
  for (int y = 0; y < kBenchH; ++y)
    row(s.dst.data() + static_cast<size_t>(y) * kBenchW, s.src.data() + static_cast<size_t>(y) * kBenchW);
}
}  // namespace

// The body is variadic so that commas outside parentheses survive the macro. The lambda captures
// nothing, so a body can use only s, globals and constants.
#define BLIT_BENCH(name, ...)                                     \
  static void BM_##name(benchmark::State& st) {                   \
    run(st, [](blit_setup& s) { __VA_ARGS__; });                  \
  }                                                               \
  BENCHMARK(BM_##name);

// A _ref entry is comparable only while its constants match the public call: the level kernel gets
// 99 beside opacity 200 and 127 beside 255, while the alpha kernels take 200 directly.
BLIT_BENCH(blit_copy_1280x720, gfx_blit_copy(s.dst.data(), 0, 0, -1, -1, &s.p32, 0, 0))
BLIT_BENCH(blit_opacity255_1280x720, gfx_blit(s.dst.data(), 0, 0, -1, -1, &s.p32, 0, 0, 0, 0, 255))
BLIT_BENCH(blit_opacity200_1280x720, gfx_blit(s.dst.data(), 0, 0, -1, -1, &s.p32, 0, 0, 0, 0, 200))
BLIT_BENCH(blit_opacity200_ref_1280x720,
           rows(s, [](uint32_t* d, const uint32_t* r) { blit_row_level_ref(d, r, kBenchW, 99, 0); }))
BLIT_BENCH(blit_alpha255_1280x720, gfx_blit(s.dst.data(), 0, 0, -1, -1, &s.p32, 0, 0, 1, 0, 255))
BLIT_BENCH(blit_alpha200_1280x720, gfx_blit(s.dst.data(), 0, 0, -1, -1, &s.p32, 0, 0, 1, 0, 200))
BLIT_BENCH(blit_alpha200_ref_1280x720,
           rows(s, [](uint32_t* d, const uint32_t* r) { blit_row_alpha_ref(d, r, kBenchW, 200, 0); }))
BLIT_BENCH(blit_alpha200_table_1280x720,
           rows(s, [](uint32_t* d, const uint32_t* r) { blit_row_alpha_table(d, r, kBenchW, 200, 0); }))
BLIT_BENCH(blit_tint_1280x720, gfx_blit(s.dst.data(), 0, 0, -1, -1, &s.p32, 0, 0, 0, 0x80C0FF, 255))
BLIT_BENCH(blit_tint_ref_1280x720,
           rows(s, [](uint32_t* d, const uint32_t* r) { blit_row_level_ref(d, r, kBenchW, 127, 0x80C0FF); }))
BLIT_BENCH(blit_alpha_tint_1280x720, gfx_blit(s.dst.data(), 0, 0, -1, -1, &s.p32, 0, 0, 1, 0x80C0FF, 255))
BLIT_BENCH(blit_layer_copy_1280x720, gfx_blit_layer(s.dst.data(), 0, 0, -1, -1, &s.p32, 0, 0, 0, 0, 255))
BLIT_BENCH(blit_layer_alpha_1280x720, gfx_blit_layer(s.dst.data(), 0, 0, -1, -1, &s.p32, 0, 0, 1, 0, 200))
BLIT_BENCH(blitter_add_1280x720, gfx_blit_add(s.dst.data(), 0, 0, -1, -1, &s.p32, 0, 0))
BLIT_BENCH(blitter_add_ref_1280x720,
           rows(s, [](uint32_t* d, const uint32_t* r) { blit_row_add_ref(d, r, kBenchW); }))
BLIT_BENCH(blitter_add_scaled_1280x720, gfx_blit_add_scaled(s.dst.data(), 0, 0, -1, -1, &s.p32, 0, 0, 100))
BLIT_BENCH(blitter_add_scaled_ref_1280x720,
           rows(s, [](uint32_t* d, const uint32_t* r) { blit_row_add_scaled_ref(d, r, kBenchW, 100); }))
BLIT_BENCH(blitter_multiply_1280x720, gfx_blit_multiply(s.dst.data(), 0, 0, -1, -1, &s.p32, 0, 0))
BLIT_BENCH(blitter_multiply_ref_1280x720,
           rows(s, [](uint32_t* d, const uint32_t* r) { blit_row_multiply_ref(d, r, kBenchW); }))
BLIT_BENCH(blitter_add_fold_1280x720, frame_target = s.dst.data(); gfx_blit_add_fold(0, 0, -1, -1, &s.p32, 0, 0))
BLIT_BENCH(blitter_add_fold_ref_1280x720,
           rows(s, [](uint32_t* d, const uint32_t* r) { blit_row_add_fold_ref(d, r, kBenchW); }))
BLIT_BENCH(blitter_keyed_1280x720, gfx_blit_keyed(s.dst.data(), 0, 0, -1, -1, &s.p32, 0, 0, 0x102030))
BLIT_BENCH(blitter_grey8_1280x720, gfx_blit_grey8(s.dst.data(), 0, 0, -1, -1, &s.p8, 0, 0))
BLIT_BENCH(blitter_grey8_alpha_1280x720, gfx_blit_grey8_alpha(s.dst.data(), 0, 0, -1, -1, &s.p8, 0, 0, 150))
BLIT_BENCH(blitter_grey8_keyed_1280x720, gfx_blit_grey8_keyed(s.dst.data(), 0, 0, -1, -1, &s.p8, 0, 0, 3))
BLIT_BENCH(blitter_mask8_colour_1280x720,            gfx_blit_mask8_colour(s.dst.data(), 0, 0, -1, -1, &s.p8, 0, 0, kCol))
BLIT_BENCH(blitter_add_mask8_1280x720,            gfx_blit_add_mask8(s.dst.data(), 0, 0, -1, -1, &s.p8, 0, 0, 200, kCol))
BLIT_BENCH(blitter_add_mask8_ref_1280x720,            for (int y = 0; y < kBenchH; ++y) blit_row_add_mask8_ref(
               s.dst.data() + static_cast<size_t>(y) * kBenchW,
               s.grey.data() + static_cast<size_t>(y) * kBenchW, kBenchW, 200, kCol))
