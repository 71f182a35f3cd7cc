// The AVI clip reader: one open clip's first video stream, any frame by number as a packed
// 32-bit bitmap (a 40-byte header whose first word is its size, then the pixels B, G, R, 255,
// bottom row first). Decoding lives in platform/plat_avi; this is the engine's face of it.
#pragma once
#include <cstdint>

struct plat_avi;

// Plain data: the clip player keeps one per row inside its parameter block and copies rows
// with memcpy, so a copy shares the handles of its original (re-open before using a copy).
struct avi_reader {
  int32_t open;      // 1 after a successful avi_open, 0 otherwise
  plat_avi* file;    // container and decoder of the clip
  int32_t stream;    // index of the first video stream in the file
  uint8_t* frames;   // packed bitmap of the frame fetched last (header + pixels); the reader's
  double fps;        // rate / scale of the stream
  uint32_t codec;    // four-character code as stored
  int32_t start;     // the stream's first frame number
  int32_t length;    // frames in the stream (a damaged file: the frames that can be read)
  int32_t width;
  int32_t height;
  int32_t current;   // the caller's: the frame it fetched last; the reader only clears it
  int32_t cached;    // frame number held in `frames`, -1 for none
};

constexpr int32_t avi_bitmap_header_size = 40;

// Once before the first open and once after the last close.
void avi_library_init();
void avi_library_exit();
inline void avi_lib_init() { avi_library_init(); }
inline void avi_lib_exit() { avi_library_exit(); }

// Clears the record, then opens. 0 when open; -1 when no decoder turns the stream into
// frames; another non-zero code when the file, its video stream or its description fails.
// Logs "error AVIFileOpen", "error AVIFileGetStream", "error AVIStreamInfo" or
// "error AVIStreamGetFrameOpen". A failed open leaves `open` 0 and holds nothing.
// '\' in the path becomes '/'; absolute and relative disk paths are taken as they are.
int32_t avi_open(const char* path, avi_reader* r);
// Releases everything and sets `open` to 0; a closed record is left alone.
void avi_close(avi_reader* r);
// Frame n (0-based) as a packed bitmap, or null when n is outside 0..length-1, the reader is
// closed or the frame cannot be decoded. The bitmap belongs to the reader and stays valid
// until the next fetch or avi_close. Asking the next frame decodes on from the last one; any
// other frame seeks to the key frame before it.
const uint8_t* avi_get_frame(avi_reader* r, int32_t n);

// The pixels of a bitmap avi_get_frame returned: they start biSize bytes after it.
inline const uint32_t* avi_bitmap_pixels(const uint8_t* bitmap) {
  uint32_t size = static_cast<uint32_t>(bitmap[0]) | static_cast<uint32_t>(bitmap[1]) << 8 |
                  static_cast<uint32_t>(bitmap[2]) << 16 | static_cast<uint32_t>(bitmap[3]) << 24;
  return reinterpret_cast<const uint32_t*>(bitmap + size);
}
