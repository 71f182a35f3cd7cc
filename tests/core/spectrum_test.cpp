// The music analyser: the FFT against a plain DFT, and the scaled magnitudes of known signals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "core/spectrum.h"

namespace {
constexpr double pi = 3.14159265358979323846;

std::vector<float> sine(double bin, double amplitude, double phase = 0.3) {
  std::vector<float> s(spectrum_fft_size);
  for (int i = 0; i < spectrum_fft_size; ++i)
    s[i] = static_cast<float>(amplitude * std::sin(2.0 * pi * bin * i / spectrum_fft_size + phase));
  return s;
}

int peak(const std::vector<float>& m) {
  int best = 0;
  for (int k = 1; k < static_cast<int>(m.size()); ++k)
    if (m[k] > m[best]) best = k;
  return best;
}
}  // namespace

TEST(Spectrum, FftMatchesPlainDft) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (int n : {2, 8, 64, 256, spectrum_fft_size}) {  // the last one takes the table
    std::vector<float> re(n), im(n);
    for (int i = 0; i < n; ++i) {
      re[i] = u(rng);
      im[i] = u(rng);
    }
    std::vector<double> want_re(n), want_im(n);
    for (int k = 0; k < n; ++k)
      for (int i = 0; i < n; ++i) {
        const double a = -2.0 * pi * k * i / n;
        want_re[k] += re[i] * std::cos(a) - im[i] * std::sin(a);
        want_im[k] += re[i] * std::sin(a) + im[i] * std::cos(a);
      }
    spectrum_fft(re.data(), im.data(), n);
    const double tol = n >= 1024 ? 1e-2 : 1e-3;  // float sums grow with the size
    for (int k = 0; k < n; ++k) {
      ASSERT_NEAR(re[k], want_re[k], tol) << "n " << n << " bin " << k;
      ASSERT_NEAR(im[k], want_im[k], tol) << "n " << n << " bin " << k;
    }
  }
}

TEST(Spectrum, FftRefusesSizesThatAreNotPowersOfTwo) {
  for (int n : {0, 1, 3, 100, 131072, -8}) {
    float re[4] = {1, 2, 3, 4}, im[4] = {0, 0, 0, 0};
    spectrum_fft(re, im, n);  // must not touch the buffers (nor read past them)
    EXPECT_EQ(re[0], 1.0f);
    EXPECT_EQ(re[3], 4.0f);
  }
}

TEST(Spectrum, SinePeaksOnItsBinScaledToItsAmplitude) {
  struct sine_case {
    double bin, amplitude;
    int want_peak;
    float lo, hi;  // the peak's value
  } cases[] = {
      {100.0, 1.0, 100, 0.98f, 1.0f},   // full scale on a bin: 1
      {100.0, 0.5, 100, 0.49f, 0.51f},  // half scale: one half
      {3.0, 0.8, 3, 0.78f, 0.82f},      // low end
      {1000.0, 0.25, 1000, 0.24f, 0.26f},  // high end
      {511.5, 1.0, 511, 0.6f, 0.9f},    // between two bins: the Hann window's scallop loss
  };
  for (const sine_case& c : cases) {
    std::vector<float> out(spectrum_bins, -1.0f);
    spectrum_compute(sine(c.bin, c.amplitude).data(), out.data());
    const int p = peak(out);
    if (c.bin != std::floor(c.bin))
      EXPECT_TRUE(p == c.want_peak || p == c.want_peak + 1) << c.bin;
    else
      EXPECT_EQ(p, c.want_peak) << c.bin;
    EXPECT_GE(out[p], c.lo) << c.bin;
    EXPECT_LE(out[p], c.hi) << c.bin;
    // Far from the tone nothing is left (the window's side lobes are low).
    const int far = c.want_peak > 512 ? c.want_peak - 200 : c.want_peak + 200;
    EXPECT_LT(out[far], 0.001f) << c.bin;
    for (float v : out) {
      EXPECT_GE(v, 0.0f);
      EXPECT_LE(v, 1.0f);
    }
  }
}

TEST(Spectrum, SilenceAndBadSamplesGiveZeros) {
  std::vector<float> out(spectrum_bins, 5.0f);
  std::vector<float> silence(spectrum_fft_size, 0.0f);
  spectrum_compute(silence.data(), out.data());
  for (float v : out) ASSERT_EQ(v, 0.0f);
  std::vector<float> bad(spectrum_fft_size, std::nanf(""));
  bad[10] = INFINITY;
  spectrum_compute(bad.data(), out.data());
  for (float v : out) ASSERT_EQ(v, 0.0f);
  std::fill(out.begin(), out.end(), 5.0f);
  spectrum_compute(nullptr, out.data());
  for (float v : out) ASSERT_EQ(v, 0.0f);
}

TEST(Spectrum, LoudSignalsStayWithinOne) {
  std::vector<float> loud = sine(40.0, 8.0);
  loud[0] = 1e30f;
  std::vector<float> out(spectrum_bins);
  spectrum_compute(loud.data(), out.data());
  for (float v : out) {
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
  }
  EXPECT_EQ(out[40], 1.0f);
}
