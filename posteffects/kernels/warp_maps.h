// Look-up maps of the warp effects: the 440 x 440 lens and twirl squares and the W x H offset
// maps, and a helper that splits row work over a few threads for the start-up builds.
#pragma once
#include <cstdint>
#include <functional>

constexpr int32_t pe_lens_side = 440;
constexpr int32_t pe_lens_pixels = pe_lens_side * pe_lens_side;

// Entry i x 440 + j: the square pixel that pixel (j, i) takes. Magnifying disc of radius 220,
// strength s (0 shrinks by 220/221).
void pe_lens_map_fill(int32_t* map, double s);
// Whirl by k radians at the centre, falling to 0 at the rim (k 0: identity).
void pe_twirl_map_fill(int32_t* map, double k);

// Byte offsets for mix_remap_frame: picture 1 (p1) gives each pixel its source column, picture 2
// its source row (8-bit, w x h); level 1..255 moves that fraction of the way; smooth averages 17
// pixels of each picture inside a two-pixel border. Rows y0..y1-1 only.
void pe_offset_map_rows(const uint8_t* p1, const uint8_t* p2, int32_t w, int32_t h, int32_t level,
                        bool smooth, int32_t* out, int32_t y0, int32_t y1);
// The whole map, rows shared over up to `threads` threads (1: on the caller's thread).
void pe_offset_map_fill(const uint8_t* p1, const uint8_t* p2, int32_t w, int32_t h, int32_t level,
                        bool smooth, int32_t* out, int32_t threads);

// Runs fn(y0, y1) over 0..rows split in up to `threads` bands, the first on the caller's thread.
void pe_parallel_rows(int32_t rows, int32_t threads, const std::function<void(int32_t, int32_t)>& fn);
// The threads a start-up build may use (the processors this process may run on, 1..8).
int32_t pe_build_threads();
