// The capture window: connects the capture device through the platform layer, reads the frame
// format it delivers and starts streaming; every frame goes to capture_on_frame on the
// device's thread.
#pragma once
#include <cstdint>

// 1 when streaming has started, 0 on failure (logged). The out values are written once the
// format is known.
int32_t cap_window_open(void* parent, int32_t* width, int32_t* height, int32_t* bits,
                        int32_t* kind);
// Stops the stream and releases the device; nothing when none is held.
void cap_window_close();
// The device thread's frame hand-over.
int32_t cap_stream_callback(const uint8_t* data, int64_t length);
// The frame kind's name in the log, null for an unknown one.
const char* cap_format_name(int32_t kind);
