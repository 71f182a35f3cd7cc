// A music file decoded a second time, apart from playback, for analysis: stereo floats at
// 44.1 kHz around any position the caller names. One caller at a time (the engine thread).
#pragma once
#include <cstddef>
#include <cstdint>

struct plat_audio_follower;

// From a file, or from bytes that stay valid while the follower lives (not copied).
plat_audio_follower* plat_audio_follower_open(const char* path, const uint8_t* mem, size_t size);
void plat_audio_follower_close(plat_audio_follower* f);  // null is ignored
// n stereo frames (2n floats) ending just before frame `end` (44.1 kHz frames from the start).
// Frames before the start or past the end of the file are zeros. False when the file could
// not be opened.
bool plat_audio_follower_frames(plat_audio_follower* f, int64_t end, float* out, int n);
