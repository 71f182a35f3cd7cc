/*
 * Turns a block of samples into bin magnitudes: the block is windowed into a real array beside a
 * zeroed imaginary one, transformed in place, and the lower half of the result scaled and clamped.
 * The transform also serves other sizes. Both functions share one set of constant tables, built on
 * first use.
 */
#include "core/spectrum.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
struct fft_tables {
  float window[spectrum_fft_size];
  float cos_t[spectrum_fft_size / 2], sin_t[spectrum_fft_size / 2];  // e^(-2 pi i k / N)
  fft_tables() {
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < spectrum_fft_size; ++i)
      window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * pi * i / spectrum_fft_size));
    for (int k = 0; k < spectrum_fft_size / 2; ++k) {
      cos_t[k] = static_cast<float>(std::cos(-2.0 * pi * k / spectrum_fft_size));
      sin_t[k] = static_cast<float>(std::sin(-2.0 * pi * k / spectrum_fft_size));
    }
  }
};
const fft_tables& tables() {
  static const fft_tables t;  // thread-safe once
  return t;
}
}  // namespace

void spectrum_fft(float* re, float* im, int n) {
  if (!re || !im || n < 2 || n > 65536 || (n & (n - 1)) != 0) return;
  // Bit-reversal permutation.
  for (int i = 1, j = 0; i < n; ++i) {
    // j counts upwards with its bits reversed: the carry clears set bits from the top down, then
    // sets the first clear one. For n = 8, j runs 4, 2, 6, 1, 5, 3, 7.
    int bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) {
      std::swap(re[i], re[j]);
      std::swap(im[i], im[j]);
    }
  }
  const double pi = 3.14159265358979323846;
  // The analyser's size takes its twiddles from a table; others compute each from its angle
  // (no drift from repeated multiplication either way).
  const fft_tables* t = n == spectrum_fft_size ? &tables() : nullptr;
  for (int len = 2; len <= n; len <<= 1) {
    const int half = len >> 1;
    const double step = -2.0 * pi / len;
    for (int k = 0; k < half; ++k) {
      // Shorter stages stride through the full-size table: at len = 8, k = 1 reads entry 256, an
      // eighth of a turn.
      const int tw = t ? k * (spectrum_fft_size / len) : 0;
      const float wr = t ? t->cos_t[tw] : static_cast<float>(std::cos(step * k));
      const float wi = t ? t->sin_t[tw] : static_cast<float>(std::sin(step * k));
      for (int i = k; i < n; i += len) {
        const int j = i + half;
        const float tr = re[j] * wr - im[j] * wi;
        const float ti = re[j] * wi + im[j] * wr;
        re[j] = re[i] - tr;
        im[j] = im[i] - ti;
        re[i] += tr;
        im[i] += ti;
      }
    }
  }
}

void spectrum_compute(const float* samples, float* out) {
  if (!out) return;
  if (!samples) {
    std::fill(out, out + spectrum_bins, 0.0f);
    return;
  }
  const fft_tables& t = tables();
  std::vector<float> re(spectrum_fft_size), im(spectrum_fft_size, 0.0f);
  for (int i = 0; i < spectrum_fft_size; ++i) {
    const float v = samples[i];
    // One NaN or infinity would spread into every bin, so it counts as silence.
    re[i] = std::isfinite(v) ? v * t.window[i] : 0.0f;
  }
  spectrum_fft(re.data(), im.data(), spectrum_fft_size);
  // The Hann window sums to N / 2; a sine of amplitude a gives a * N / 4 on its bin.
  const float scale = 4.0f / spectrum_fft_size;
  for (int k = 0; k < spectrum_bins; ++k) {
    const float m = std::sqrt(re[k] * re[k] + im[k] * im[k]) * scale;
    // Bin 0 has no mirror bin, so a constant level of 0.5 already reaches 1 there.
    out[k] = std::clamp(m, 0.0f, 1.0f);
  }
}
