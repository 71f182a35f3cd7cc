// The demo soundtrack: a 132 BPM piece of 3:31, its parts following the show's sections, synthesised the same way on
// every run and written as a 16-bit stereo WAV (the build encodes it to "marvolen.mp3").
#pragma once
#include <string>

#include "data/gen/gen_show_plan.h"

constexpr int gen_music_rate = 44100;
constexpr int gen_music_bars = show_bars;

bool gen_music_wav(const std::string& path);
