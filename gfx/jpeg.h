// JPEG pictures through libjpeg: 3-component pictures become kind 2 (B, G, R, 255),
// greyscale ones kind 1. The pixel block comes from mem_alloc uncounted: the caller counts it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "gfx/image.h"

// distance 0: the picture starts at the file's start; else that many bytes before its end.
// 1 loaded, 0 not (library errors are logged as "JPEG Error: ..."). The record is written
// only on success.
int img_load_jpeg(const char* path, int32_t distance, image* img);
// The same from a block of memory.
int img_load_jpeg_mem(const uint8_t* data, size_t size, image* img);
