// The music analyser: magnitudes of a 2048-point FFT of the samples ending at the music's
// position.
#pragma once
#include <cstdint>

constexpr int spectrum_fft_size = 2048;
constexpr int spectrum_bins = spectrum_fft_size / 2;  // 1024, bin 0 lowest

// In-place radix-2 FFT; n a power of two from 2 to 65536 (else nothing happens).
void spectrum_fft(float* re, float* im, int n);

// spectrum_fft_size mono samples (oldest first) -> spectrum_bins values 0..1: Hann-windowed
// magnitudes scaled so a full-scale sine on a bin gives 1. Silence gives zeros.
void spectrum_compute(const float* samples, float* out);
