// An animated GIF as a list of full 32-bit frames of the logical screen size: each image is
// drawn over a copy of the frame before it (as if every disposal method left the image in
// place), leaving out the transparent colour of its graphic-control extension.
#pragma once
#include <cstdint>

#include "gfx/gif.h"
#include "gfx/image.h"

// All frames of one file together may hold at most this many pixel bytes; past it the
// conversion ends as if memory had run out, with the frames made so far.
constexpr int64_t kGifMaxFrameBytes = int64_t{1} << 31;

// One frame per image block, in block order, each a kind-2 picture counted in mem_total.
// *count receives the number of valid frames; the table holds a null after the last of them.
// Null (count 0) for no file or when the table can't be allocated. Ends early, keeping the
// frames made, on an image without any colour table or when memory or the frame budget runs
// out ("gif alloc error" / "gif alloc error %d %d" logged). Release with gif_frames_free.
image** gif_to_frames(int32_t* count, const gif_file* file);

// One image drawn over a copy of `previous` (or over black when none), clipped to the screen;
// colour indices past the table give opaque black. `extension` is the extension block that
// governs the image (or null): a graphic-control one with a 4-byte first sub-block and bit 0
// set makes its fourth byte the transparent index. Null when the image or its colour tables
// are missing, or on a screen size outside 1..16384 or out of memory (logged).
image* gif_image_to_frame(const gif_image* img, const gif_extension* extension,
                          const gif_screen* screen, const image* previous);

// Releases the frames (img_free) and the table.
void gif_frames_free(image** frames, int32_t count);
