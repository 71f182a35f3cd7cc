// What the music player and the analysis follower share inside platform/: reading a file held
// in memory through FFmpeg's I/O, and the converter to stereo floats.
#pragma once
#include <cstddef>
#include <cstdint>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

// Bytes that outlive the reader; `pos` is the reader's own place.
struct plat_mem_source {
  const uint8_t* data = nullptr;
  size_t size = 0;
  int64_t pos = 0;
};
// avio callbacks; the opaque pointer is a plat_mem_source.
int plat_mem_read(void* opaque, uint8_t* buf, int size);
int64_t plat_mem_seek(void* opaque, int64_t offset, int whence);

// What plat_audio_probe_budget's check looks at: kept beside the format context for as long
// as it lives (the file's reader asks it on every read, while playing too).
struct plat_probe_guard {
  AVFormatContext* fmt = nullptr;
  bool probing = false;
  bool tripped = false;  // the budget ended the open
};
// Opens `what` into *fmt (allocated here when null; a memory reader sets its pb first) and
// reads its stream info within plat_audio_probe_budget. FFmpeg's result: below 0 on failure,
// when a failed open has freed *fmt and a failed stream read left it to the caller.
int plat_open_probed(AVFormatContext** fmt, const char* what, plat_probe_guard* guard);

// A converter to packed stereo floats at one rate, rebuilt when the input's format changes.
struct plat_stereo_converter {
  SwrContext* swr = nullptr;
  int in_rate = 0, in_format = -1;
  AVChannelLayout in_layout{};
};
// Ready for this frame's format (false when it can't convert it).
bool plat_converter_for(plat_stereo_converter* c, const AVFrame* f, int out_rate);
// Drops the converter and what it holds (after a seek, at close).
void plat_converter_reset(plat_stereo_converter* c);
