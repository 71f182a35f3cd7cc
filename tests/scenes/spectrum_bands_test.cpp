// The spectrum's line patterns drawn in bands of rows that the other threads of a rows' pass take
// give the frame one thread draws, and their random choice takes one value of the sequence a
// frame however the rows are shared (the small frames also run under ThreadSanitizer).
#include <cmath>
#include <iterator>
#include <thread>
#include <vector>

#include "core/bands.h"
#include "core/rng.h"
#include "sources/scenes/spectrum/spectrum.h"
#include "tests/gfx/kernel_rng.h"
#include "tests/pictures/pic_fixture.h"

namespace {
class SpectrumBands : public pictest::Pictures {
 protected:
  struct drawn {
    std::vector<uint32_t> frame;
    uint8_t bits;
    int32_t next_rand;
  };

  // One frame of patterns over `start`, alone (threads 1) or in a rows' pass of that many threads.
  drawn draw(spectrum_params p, const std::vector<float>& w, const std::vector<uint32_t>& start, int threads) {
    frame = start;
    eng_srand(4321);
    if (threads > 1) {
      row_bands_open(threads);
      std::vector<std::thread> helpers;
      for (int k = 1; k < threads; ++k) helpers.emplace_back(row_bands_help);
      spectrum_draw_shape(&p, w.data(), frame.data());
      row_bands_help();
      for (auto& h : helpers) h.join();
    } else {
      spectrum_draw_shape(&p, w.data(), frame.data());
    }
    return {frame, p.shape_bits, eng_rand()};
  }

  // Every pattern at once and random patterns, over the frame cleared or kept (noise), the centre
  // inside and outside the frame: the pass's frame is the lone thread's.
  void same_in_bands(int W, int H, int threads, uint32_t seed, size_t variant_count) {
    screen(W, H);
    kernel_rng r{seed};
    // A loud spectrum: line lengths past the frame's size at the keys' largest gain.
    std::vector<float> w(size_t(spectrum_history) * spectrum_bins);
    for (size_t i = 0; i < w.size(); ++i) w[i] = 0.6f + 0.4f * std::sin(0.07f * float(i));
    const std::vector<uint32_t> noise = kernel_noise(W, H + 1, r);
    struct variant {
      uint8_t bits, random, clear;
      int32_t cx, cy;
    };
    const variant variants[] = {{0x7F, 0, 1, W / 2, H / 3},   {0, 1, 1, W / 3, H / 2},     {0, 1, 0, W / 2, H / 2},
                                {0x7F, 0, 0, -W / 4, H + 9}, {0x55, 0, 1, W + 3, -H / 2}, {0x2A, 0, 0, 1, 1}};
    for (size_t k = 0; k < variant_count && k < std::size(variants); ++k) {
      const variant& v = variants[k];
      spectrum_params p{};
      p.shape_bits = v.bits;
      p.shape_random = v.random;
      p.clear_frame = v.clear;
      p.center_x = v.cx;
      p.center_y = v.cy;
      p.line_gain = 1000;
      p.line_angle = 0.3f;
      const drawn one = draw(p, w, noise, 1), many = draw(p, w, noise, threads);
      ASSERT_EQ(one.bits, many.bits) << W << "x" << H;
      ASSERT_EQ(one.next_rand, many.next_rand) << W << "x" << H;
      for (size_t i = 0; i < one.frame.size(); ++i)
        ASSERT_EQ(one.frame[i], many.frame[i]) << W << "x" << H << " bits " << int(v.bits) << " pixel " << i;
    }
  }
};

TEST_F(SpectrumBands, FourThreadsDrawTheOneThreadFrame) {
  const int sizes[][2] = {{67, 41}, {33, 9}};
  for (const auto& s : sizes) same_in_bands(s[0], s[1], 4, uint32_t(s[0] * 131 + s[1]), 6);
}

TEST_F(SpectrumBands, TwoThreadsDrawTheOneThreadFrameAt1280x720) { same_in_bands(1280, 720, 2, 99u, 2); }
}  // namespace
