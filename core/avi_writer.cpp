#include "core/avi_writer.h"

#include <cstring>
#include <vector>

#include "core/bands.h"
#include "core/file_stream.h"
#include "core/log.h"
#include "core/mem.h"
#include "platform/plat_file.h"

avi_writer avi_default;

namespace {
constexpr int32_t header_size = 2048;

void put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  put16(p, v);
  put16(p + 2, v >> 16);
}
void tag(uint8_t* p, const char* t) { std::memcpy(p, t, 4); }

int32_t pad_of(const avi_writer& w) { return w.frame_size & 1; }
// Bytes one frame takes in the movi list: tag, size, pixels, pad.
int64_t chunk_step(const avi_writer& w) { return int64_t{w.frame_size} + pad_of(w) + 8; }

void build_header(uint8_t* h, const avi_writer& w) {
  std::memset(h, 0, header_size);
  const uint32_t fs = static_cast<uint32_t>(w.frame_size);
  const uint32_t us = static_cast<uint32_t>(1000000 / w.fps);
  tag(h + 0x000, "RIFF");
  put32(h + 0x004, static_cast<uint32_t>(avi_riff_size(w, 0)));
  tag(h + 0x008, "AVI ");
  tag(h + 0x00C, "LIST");
  put32(h + 0x010, 192);
  tag(h + 0x014, "hdrl");
  tag(h + 0x018, "avih");
  put32(h + 0x01C, 56);
  put32(h + 0x020, us);
  put32(h + 0x02C, 0x810);  // has index, trust chunk type
  put32(h + 0x038, 1);
  put32(h + 0x03C, fs);
  put32(h + 0x040, static_cast<uint32_t>(w.width));
  put32(h + 0x044, static_cast<uint32_t>(w.height));
  tag(h + 0x058, "LIST");
  put32(h + 0x05C, 116);
  tag(h + 0x060, "strl");
  tag(h + 0x064, "strh");
  put32(h + 0x068, 56);
  tag(h + 0x06C, "vids");
  tag(h + 0x070, "DIB ");
  put32(h + 0x080, us);
  put32(h + 0x084, 1000000);
  put32(h + 0x090, fs);
  put32(h + 0x094, 8500);
  put16(h + 0x0A0, static_cast<uint32_t>(w.width));
  put16(h + 0x0A2, static_cast<uint32_t>(w.height));
  tag(h + 0x0A4, "strf");
  put32(h + 0x0A8, 40);
  put32(h + 0x0AC, 40);
  put32(h + 0x0B0, static_cast<uint32_t>(w.width));
  put32(h + 0x0B4, static_cast<uint32_t>(w.height));  // positive: rows bottom-up
  put16(h + 0x0B8, 1);
  put16(h + 0x0BA, 24);
  put32(h + 0x0C0, fs);
  tag(h + 0x0D4, "JUNK");
  put32(h + 0x0D8, 1816);
  tag(h + 0x7F4, "LIST");
  put32(h + 0x7F8, 4);
  tag(h + 0x7FC, "movi");
}

void release(avi_writer& w) {
  file_stream_close(w.stream);
  w.stream = nullptr;
  if (w.fd >= 0) plat_close(w.fd);
  w.fd = -1;
  mem_free(w.buffer, w.buffer ? chunk_step(w) : 0);
  w.buffer = nullptr;
}

// Rows y0 .. y1 - 1 of the frame as B, G, R into their bottom-up places. Each pixel stores four
// bytes and the next one overwrites the fourth; a row's last pixel stores three, so no byte
// of another row (another band's) is touched.
void convert_rows(uint8_t* pixels, const uint8_t* src, int32_t pitch, int32_t width, int32_t height,
                  int32_t y0, int32_t y1) {
  const int64_t row_bytes = int64_t{width} * 3;
  for (int32_t y = y0; y < y1; ++y) {
    const uint8_t* s = src + int64_t{y} * pitch;
    uint8_t* d = pixels + (height - 1 - y) * row_bytes;
    for (int32_t x = 0; x + 1 < width; ++x) {
      uint32_t v;
      std::memcpy(&v, s, 4);
      std::memcpy(d, &v, 4);
      d += 3;
      s += 4;
    }
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
  }
}

// The whole frame, in row bands over the idle workers at large sizes.
void convert(uint8_t* pixels, const void* frame, int32_t pitch, int32_t width, int32_t height) {
  struct job {
    uint8_t* pixels;
    const uint8_t* src;
    int32_t pitch, width, height;
  } j{pixels, static_cast<const uint8_t*>(frame), pitch, width, height};
  // Pixel bands whose starts are whole rows.
  bands_run(int64_t{width} * height, width, [](void* c, int64_t first, int64_t count) {
    const auto* q = static_cast<const job*>(c);
    const auto y0 = static_cast<int32_t>(first / q->width);
    const auto y1 = static_cast<int32_t>((first + count) / q->width);
    convert_rows(q->pixels, q->src, q->pitch, q->width, q->height, y0, y1);
  }, &j);
}

// A background write failed: the frames written whole before it stay; logged once.
void stream_failed(avi_writer& w) {
  const int64_t whole = (file_stream_good_bytes(w.stream) - header_size) / chunk_step(w);
  if (whole < w.frames) w.frames = static_cast<int32_t>(whole < 0 ? 0 : whole);
  if (!w.failure_logged) log_msg("ERROR (avi_save) >> write failed %s", w.path.c_str());
  w.failure_logged = 1;
}

int write_at(int fd, int64_t pos, uint32_t v) {
  uint8_t b[4];
  put32(b, v);
  return plat_seek_set(fd, pos) == pos && plat_write(fd, b, 4) == 4;
}
}  // namespace

int64_t avi_riff_size(const avi_writer& w, int64_t frames) {
  return (chunk_step(w) + 16) * frames + header_size;
}

int avi_save_would_overflow(const avi_writer& w) {
  // The RIFF size field is 32 bits whatever limit a caller sets.
  const int64_t limit = w.riff_limit < 0xFFFFFFFFll ? w.riff_limit : 0xFFFFFFFFll;
  return w.fd >= 0 && avi_riff_size(w, int64_t{w.frames} + 1) > limit;
}

int avi_save_open(avi_writer& w, const char* path, int32_t width, int32_t height, int32_t fps) {
  if (w.fd >= 0) avi_save_close(w);
  // The stream rectangle holds signed 16-bit sizes; the rate must give at least 1 us per frame.
  if (!path || width < 1 || height < 1 || width > 32767 || height > 32767 || fps < 1 ||
      fps > 1000000 || int64_t{width} * height * 3 > 0x7FFF0000ll) {
    log_msg("ERROR (avi_save) >> bad frame size %dx%d at %d fps", width, height, fps);
    return 0;
  }
  w.width = width;
  w.height = height;
  w.fps = fps;
  w.frame_size = width * height * 3;
  w.frames = 0;
  w.full_logged = 0;
  w.failure_logged = 0;
  w.path = path;
  if (!w.background && !mem_alloc(&w.buffer, chunk_step(w), 1)) return 0;
  w.fd = plat_open_write_trunc(path);
  if (w.fd < 0) {
    log_msg("ERROR (avi_save) >> can't create %s", path);
    release(w);
    return 0;
  }
  if (w.background) {
    w.stream = file_stream_open(w.fd, chunk_step(w) > header_size ? chunk_step(w) : header_size);
    if (!w.stream) {
      log_msg("ALLOC_MEM ERROR [size:%lld]", static_cast<long long>(chunk_step(w)));
      release(w);
      return 0;
    }
    build_header(file_stream_reserve(w.stream), w);
    file_stream_commit(w.stream, header_size);
    return 1;
  }
  uint8_t h[header_size];
  build_header(h, w);
  if (plat_write(w.fd, h, header_size) != header_size) {
    log_msg("ERROR (avi_save) >> write failed %s", path);
    release(w);
    return 0;
  }
  return 1;
}

int avi_save_frame(avi_writer& w, const void* frame, int32_t pitch_bytes) {
  if (w.fd < 0 || (!w.buffer && !w.stream) || !frame) return avi_frame_failed;
  if (w.stream && file_stream_failed(w.stream)) {
    stream_failed(w);
    return avi_frame_failed;
  }
  if (avi_save_would_overflow(w)) {
    if (!w.full_logged)
      // The planned split at the size limit: information, the caller starts the next file.
      log_msg("> saveavi < %s reached its size limit (%d frames)", w.path.c_str(), w.frames);
    w.full_logged = 1;
    return avi_frame_full;
  }
  uint8_t* out = w.stream ? file_stream_reserve(w.stream) : w.buffer;
  tag(out, "00db");
  put32(out + 4, static_cast<uint32_t>(w.frame_size));
  convert(out + 8, frame, pitch_bytes, w.width, w.height);
  if (pad_of(w)) out[8 + w.frame_size] = 0;
  const int64_t n = chunk_step(w);
  if (w.stream) {
    file_stream_commit(w.stream, n);
    // A file's first frame is waited for: where the file system takes no frame at all, the
    // export stops at once instead of some frames later.
    if (w.frames == 0 && !file_stream_wait(w.stream)) {
      stream_failed(w);
      return avi_frame_failed;
    }
    ++w.frames;
    return avi_frame_written;
  }
  if (plat_write(w.fd, out, n) != n) {
    log_msg("ERROR (avi_save) >> write failed %s", w.path.c_str());
    // Back to the chunk start, so a later close still indexes only whole frames.
    plat_seek_set(w.fd, header_size + n * w.frames);
    return avi_frame_failed;
  }
  ++w.frames;
  return avi_frame_written;
}

int avi_save_close(avi_writer& w) {
  if (w.fd < 0) {
    release(w);
    return 0;
  }
  // The background writes are done (or the frames after a failed one dropped) first.
  // A failure found only now fails the close too.
  const bool unreported = w.stream && !file_stream_finish(w.stream) && !w.failure_logged;
  if (w.stream && file_stream_failed(w.stream)) stream_failed(w);
  const int64_t step = chunk_step(w);
  const int64_t frames = w.frames;
  std::vector<uint8_t> idx(static_cast<size_t>(8 + 16 * frames));
  tag(idx.data(), "idx1");
  put32(idx.data() + 4, static_cast<uint32_t>(16 * frames));
  for (int64_t i = 0; i < frames; ++i) {
    uint8_t* e = idx.data() + 8 + 16 * i;
    tag(e, "00db");
    put32(e + 4, 0x10);  // key frame
    put32(e + 8, static_cast<uint32_t>(4 + i * step));
    put32(e + 12, static_cast<uint32_t>(w.frame_size));
  }
  const uint32_t us = static_cast<uint32_t>(1000000 / w.fps);
  const int64_t idx_pos = header_size + step * frames;
  int ok = plat_seek_set(w.fd, idx_pos) == idx_pos &&
           plat_write(w.fd, idx.data(), static_cast<int64_t>(idx.size())) ==
               static_cast<int64_t>(idx.size());
  ok = ok && write_at(w.fd, 0x04, static_cast<uint32_t>(avi_riff_size(w, frames)));
  ok = ok && write_at(w.fd, 0x20, us);
  ok = ok && write_at(w.fd, 0x80, us);
  ok = ok && write_at(w.fd, 0x7F8, static_cast<uint32_t>(step * frames + 4));
  ok = ok && write_at(w.fd, 0x30, static_cast<uint32_t>(frames));
  ok = ok && write_at(w.fd, 0x8C, static_cast<uint32_t>(frames));
  const int fd = w.fd;
  w.fd = -1;
  if (plat_close(fd) != 0) ok = 0;
  release(w);
  if (!ok) log_msg("ERROR (avi_save) >> write failed %s", w.path.c_str());
  return ok && !unreported ? 1 : 0;
}

int avi_save_open(const char* path, int32_t width, int32_t height, int32_t fps) {
  return avi_save_open(avi_default, path, width, height, fps);
}
int avi_save_frame(const void* frame, int32_t pitch_bytes) {
  return avi_save_frame(avi_default, frame, pitch_bytes);
}
int avi_save_close() { return avi_save_close(avi_default); }
int avi_save_would_overflow() { return avi_save_would_overflow(avi_default); }
