/*
 * Presents an AVI clip as numbered frames in one reusable bitmap. Opening hands the path to the
 * platform decoder, allocates a single header-plus-pixels buffer and records the stream's facts;
 * each fetch decodes into that buffer after the header, which is written just once. The reader
 * owns both the decoder handle and the buffer until it is closed, so a fetched frame is
 * overwritten by the next different one.
 */
#include "sources/media/avi_reader.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/log.h"
#include "platform/plat_avi.h"

namespace {

void put32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// The packed bitmap's header: 40 bytes, positive height (rows bottom-up), 32 bits, BI_RGB.
void write_bitmap_header(uint8_t* h, int32_t width, int32_t height) {
  // Clearing first leaves the compression field at 0, which is BI_RGB, and supplies the high bytes
  // of the two 16-bit fields set below.
  std::memset(h, 0, avi_bitmap_header_size);
  put32(h + 0, avi_bitmap_header_size);
  put32(h + 4, static_cast<uint32_t>(width));
  put32(h + 8, static_cast<uint32_t>(height));
  h[12] = 1;   // planes
  h[14] = 32;  // bits per pixel
  put32(h + 20, static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 4);
}

}  // namespace

void avi_library_init() {}
void avi_library_exit() {}

int32_t avi_open(const char* path, avi_reader* r) {
  std::memset(r, 0, sizeof(*r));
  // 0 is a valid stream index and frame number, so -1 has to stand for none.
  r->stream = -1;
  r->cached = -1;
  std::string name = path ? path : "";
  for (char& c : name)
    if (c == '\\') c = '/';
  plat_avi* file = nullptr;
  plat_avi_info info{};
  plat_avi_step step = plat_avi_no_file;
  int32_t code = plat_avi_open(name.c_str(), &file, &info, &step);
  if (code != 0) {
    switch (step) {
      case plat_avi_no_video: log_msg("error AVIFileGetStream"); break;
      case plat_avi_no_info: log_msg("error AVIStreamInfo"); break;
      case plat_avi_no_decoder: log_msg("error AVIStreamGetFrameOpen"); return -1;
      default: log_msg("error AVIFileOpen"); break;
    }
    // -1 is kept for "no decoder"; any other failure returns a different non-zero code.
    return code == -1 ? -2 : code;
  }
  // Widened to size_t before multiplying, so the product is not formed in 32 bits on a 64-bit
  // build.
  size_t bytes = avi_bitmap_header_size + static_cast<size_t>(info.width) * info.height * 4;
  auto* bitmap = static_cast<uint8_t*>(std::malloc(bytes));
  if (!bitmap) {
    plat_avi_close(file);
    log_msg("error AVIStreamGetFrameOpen");
    return -1;
  }
  write_bitmap_header(bitmap, info.width, info.height);
  if (info.length < info.declared)
    log_msg(". AVI %s damaged: %d of %d frames readable", name.c_str(), info.length,
            info.declared);
  r->file = file;
  r->stream = info.stream;
  r->frames = bitmap;
  r->fps = info.fps;
  r->codec = info.codec;
  r->start = info.start;
  r->length = info.length;
  r->width = info.width;
  r->height = info.height;
  r->open = 1;
  return 0;
}

void avi_close(avi_reader* r) {
  if (!r || r->open != 1) return;
  if (r->file) plat_avi_close(r->file);
  std::free(r->frames);
  r->file = nullptr;
  r->frames = nullptr;
  r->cached = -1;
  r->open = 0;
}

const uint8_t* avi_get_frame(avi_reader* r, int32_t n) {
  if (!r || r->open != 1 || !r->file || !r->frames || n < 0 || n >= r->length) return nullptr;
  if (r->cached == n) return r->frames;
  // Forget the old frame before decoding: a failed read may have overwritten part of the buffer,
  // and the old number must not match it afterwards.
  r->cached = -1;
  if (plat_avi_read_frame(r->file, n, r->frames + avi_bitmap_header_size) != 0) return nullptr;
  r->cached = n;
  return r->frames;
}
