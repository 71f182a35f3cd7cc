// The demo soundtrack: a 132 BPM piece of about three minutes, synthesised the same way on
// every run and written as a 16-bit stereo WAV (the build encodes it to "marvolen.mp3").
#pragma once
#include <string>

constexpr int gen_music_rate = 44100;
constexpr int gen_music_bars = 100;

bool gen_music_wav(const std::string& path);
