// Uncompressed AVI export: 24-bit bottom-up frames in a RIFF AVI with an index.
// The header is written at open and its counts patched at close.
#pragma once
#include <cstdint>
#include <string>

// Results of avi_save_frame.
constexpr int avi_frame_written = 1;
constexpr int avi_frame_failed = 0;  // not open, bad arguments or a write error (logged)
constexpr int avi_frame_full = -1;   // refused: the file would pass its size limit; start a new one

// Largest RIFF size a writer lets a file reach: the whole file stays below 2 GiB, since many
// readers take the 32-bit sizes of an AVI 1.0 file as signed.
constexpr int64_t avi_riff_limit_default = 0x7FFFFFFFll - 8;

struct file_stream;

struct avi_writer {
  int32_t frames = 0;        // frames written so far
  int32_t frame_size = 0;    // width x height x 3
  int fd = -1;               // -1 while closed
  int32_t width = 0;
  int32_t height = 0;
  int32_t fps = 0;
  uint8_t* buffer = nullptr; // one chunk: tag, size, pixels and a pad byte for odd sizes
  int64_t riff_limit = avi_riff_limit_default;
  uint8_t full_logged = 0;   // the size-limit refusal is logged once per file
  std::string path;
  // Set before the open: frames are written by a thread of the writer's own while the caller
  // goes on (the engine's export). A write that fails is reported by the next frame or the
  // close, and the file keeps the frames written whole before it.
  uint8_t background = 0;
  file_stream* stream = nullptr;
  uint8_t failure_logged = 0;
};

// The instance the plain avi_save_* calls work on.
extern avi_writer avi_default;

// Creates the file and writes the 2048-byte header. A writer that is still open is closed
// first. 1 done; 0 (logged) for bad sizes or a file that can't be created or written.
int avi_save_open(avi_writer& w, const char* path, int32_t width, int32_t height, int32_t fps);
// Appends one frame of 32-bit pixels (B, G, R, unused) of the writer's size, rows pitch_bytes
// apart, top row first. Returns avi_frame_written, avi_frame_failed or avi_frame_full.
int avi_save_frame(avi_writer& w, const void* frame, int32_t pitch_bytes);
// Writes the index, patches the header and closes. 1 done; 0 when nothing was open or a
// write failed (logged). The writer is closed and its buffer freed either way.
int avi_save_close(avi_writer& w);
// 1 when the next frame would take the file past its size limit.
int avi_save_would_overflow(const avi_writer& w);
// RIFF size the file will have after close with `frames` frames.
int64_t avi_riff_size(const avi_writer& w, int64_t frames);

int avi_save_open(const char* path, int32_t width, int32_t height, int32_t fps);
int avi_save_frame(const void* frame, int32_t pitch_bytes);
int avi_save_close();
int avi_save_would_overflow();
