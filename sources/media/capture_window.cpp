// The capture window over the platform's capture layer. There are no driver dialogs on this
// platform: the device keeps the format it negotiated.
#include "sources/media/capture_window.h"

#include "core/cfg.h"
#include "core/log.h"
#include "platform/plat_capture.h"
#include "sources/media/capture_kernels.h"
#include "sources/media/capture_ring.h"

namespace {
bool g_window = false;  // a device is held
}  // namespace

const char* cap_format_name(int32_t kind) {
  switch (kind) {
    case CAP_FMT_RGB: return "RGB";
    case CAP_FMT_YUY2: return "YUY2";
    case CAP_FMT_I420: return "I420";
    case CAP_FMT_UYVY: return "UYVY";
    default: return nullptr;
  }
}

int32_t cap_stream_callback(const uint8_t* data, int64_t length) {
  capture_on_frame(data, length);
  return 1;
}

namespace {
void stream_frame(const uint8_t* data, int64_t length) { cap_stream_callback(data, length); }
}  // namespace

int32_t cap_window_open(void* parent, int32_t* width, int32_t* height, int32_t* bits,
                        int32_t* kind) {
  (void)parent;
  if (g_window) cap_window_close();
  int32_t index = 0;
  if (cfg_has_value("capture_device"))
    index = cfg_get_int_clamped("capture_device", 0, 15);
  else if (cfg_has_value("capture"))
    index = cfg_get_int_clamped("capture", 0, 15);
  plat_capture_format fmt;
  bool connected = false;
  for (int attempt = 0; attempt < 9; ++attempt) {
    if (plat_capture_connect(index, &fmt)) {
      connected = true;
      break;
    }
    index %= 8;
  }
  if (!connected) {
    log_msg("error driver connect");
    return 0;
  }
  g_window = true;
  if (width) *width = fmt.width;
  if (height) *height = fmt.height;
  if (bits) *bits = fmt.bits;
  const int32_t k = fmt.kind;
  if (kind) *kind = k;
  if (const char* name = cap_format_name(k))
    log_msg("capture format %s (%d bits)", name, static_cast<int>(fmt.bits));
  else
    log_msg("capture unknown format %x (%d bits)", static_cast<unsigned>(fmt.fourcc),
            static_cast<int>(fmt.bits));
  // Tables before the stream: frames may arrive as soon as it starts.
  cap_yuv_tables_build();
  if (!plat_capture_start(stream_frame)) return 0;
  return 1;
}

void cap_window_close() {
  if (!g_window) return;
  plat_capture_close();
  g_window = false;
}
