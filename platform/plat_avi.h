// AVI clips decoded to 32-bit frames through the system's video decoder libraries.
// Any codec the libraries read inside an AVI file plays; other containers are refused.
#pragma once
#include <cstdint>

struct plat_avi;

struct plat_avi_info {
  double fps;        // the stream's rate / scale
  uint32_t codec;    // four-character code as stored in the file
  int32_t start;     // the stream's first frame number
  int32_t length;    // frames that can be read: a cut-off file counts its complete frames
  int32_t declared;  // frame count the file's header declares
  int32_t width, height;
  int32_t stream;    // index of the video stream in the file
};

// Which step of opening failed.
enum plat_avi_step : int32_t {
  plat_avi_ok = 0,
  plat_avi_no_file = 1,     // missing, unreadable or not an AVI file
  plat_avi_no_video = 2,    // no video stream
  plat_avi_no_info = 3,     // the stream's description is unusable (size, rate)
  plat_avi_no_decoder = 4,  // no decoder for the stream's codec
};

// Opens a disk path (taken literally: no URL schemes). On success *out is set and 0 comes
// back; otherwise *out is null, *step says where it failed and a non-zero code returns.
int32_t plat_avi_open(const char* path, plat_avi** out, plat_avi_info* info, plat_avi_step* step);
void plat_avi_close(plat_avi* a);  // null is ignored

// Frame n (0-based) as width x height pixels B, G, R, 255, rows bottom-up, packed into dst
// (width x height x 4 bytes). The next frame decodes on from the last one; any other frame
// seeks to the key frame before it. A frame the file skips (an empty chunk) repeats the one
// before it. 0, or -1 when n is outside the clip or nothing can be decoded.
int32_t plat_avi_read_frame(plat_avi* a, int32_t n, uint8_t* dst);

// Counters for tests and benchmarks: frames decoded and seeks made since open.
struct plat_avi_stats {
  int64_t decoded;
  int64_t seeks;
};
plat_avi_stats plat_avi_get_stats(const plat_avi* a);
