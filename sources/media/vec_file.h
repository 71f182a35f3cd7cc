// Vector-video files (".vec"): frames of flat triangles or coloured line strips, every
// coordinate one byte relative to the frame size, so a recording replays at any size.
// The clip player's paint mode records its strokes here; the replay sources split files into
// frames with the two readers below.
#pragma once
#include <atomic>
#include <cstdint>

constexpr int32_t vec_max_frames = 512;
constexpr int32_t vec_triangle_size = 7;
constexpr int32_t vec_strip_start_size = 10;
constexpr int32_t vec_strip_point_size = 2;
constexpr int32_t vec_thumb_w = 30;  // the thumbnail the recorder writes after a frame end
constexpr int32_t vec_thumb_h = 17;
constexpr int32_t vec_frame_end_size = 9 + 3 * vec_thumb_w * vec_thumb_h;  // 1539

// (v * 255) / size, truncated, low 8 bits kept; size is the output width or height.
uint8_t vec_coord_byte(int32_t v, int32_t size);
// b * size / 255: a byte back to a pixel coordinate at the current size.
int32_t vec_coord_pixel(uint8_t b, int32_t size);

// --- Writer: one file for the whole engine; render threads of several rows may call at once.
// While a row renders (eng_render_row 0..3) its records and frame ends are held for it, and
// aviplay_vec_pass_end writes the whole frames of the pass in row order: each row's frame stays
// whole, its strips go on only from its own lines, and the file is the same whichever thread
// ran first. Any other caller writes at once.
// The handle of the open file, -1 when none.
extern std::atomic<int32_t> avi_vec_file;
// Frame ends written to the open file (0 when it was created).
extern std::atomic<int32_t> avi_vec_frame_count;

// The stroke callback for the painter: kind 1 a filled triangle (three corners), kind 4 a
// line (x1, y1)-(x2, y2). Pixel coordinates at screen_width x screen_height; colour points to
// r, g, b. Creates "aviplay.vec" (triangle) or "inwaters.vec" (line) under dat/ at the first
// stroke, or the first free "aviplay001.vec", ... when that name exists. Other kinds: nothing.
void aviplay_vec_record(int32_t kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                        int32_t x3, int32_t y3, const uint8_t* colour, uint8_t opacity);
// Ends the frame when a file is open: seven 0xFF, 30, 17, then the 510 cells B, G, R of the
// 30 x 17 picture `grid` (32-bit pixels, rows from the top). As it is written, the frame
// counter goes up by 1 and "frame %d" is logged. Returns the counter, or 0 in a row's render
// (the frame is numbered when the pass ends); -1 when no file is open. The next line starts a
// new strip, so every frame can be drawn on its own.
int32_t aviplay_vec_frame_end(const uint32_t* grid);
// Once the rows of a pass have rendered (the engine thread, no row rendering): writes the
// frames the rows ended, row 0's first. A frame a row has not ended stays with the row.
void aviplay_vec_pass_end();
// Writes what the rows hold (row order), then closes the file (handle -1); the next stroke
// makes a new file under the next free name.
void aviplay_vec_close();
// The file name of the open file ("" when none), for logs and tests.
void aviplay_vec_file_name(char* out, int32_t size);

// --- Readers. A frame: where its items start, their length in bytes, the item count, and
// its thumbnail (offset of the first cell, -1 for none, and its size). Only frames whose end
// lies inside the data count (for line files, their thumbnail too); bytes after the last one
// are ignored.
struct vec_frame {
  int32_t start;
  int32_t length;
  int32_t items;
  int32_t thumb;
  uint8_t thumb_w, thumb_h;
};

// Triangle file: 7-byte records (x1, y1, x2, y2, x3, y3, shade); seven 0xFF end a frame.
// In a plain file the next record follows a frame end. A file the recorder wrote (whole
// records with corners on the frame, every frame end followed by its 30 x 17 thumbnail) has
// its thumbnails skipped; any other file is read in the plain form. At most `max` (up to
// vec_max_frames) frames; returns the count.
int32_t vec_split_triangles(const uint8_t* data, int64_t n, vec_frame* frames, int32_t max);
// Line file: strip starts (0xFF, 0xFF, x1, y1, x2, y2, r, g, b, opacity), strip points (x, y)
// and frame ends (seven 0xFF, w, h, thumbnail). Returns the frame count (at most `max`).
int32_t vec_split_lines(const uint8_t* data, int64_t n, vec_frame* frames, int32_t max);

// One drawn line of a line frame, in coordinate bytes.
struct vec_line {
  uint8_t x1, y1, x2, y2;
  uint8_t r, g, b, opacity;
};
// Calls fn for every line of a frame vec_split_lines found, in file order. A strip point
// with no strip before it in the frame is skipped. Returns the number of lines.
using vec_line_fn = void (*)(void* ctx, const vec_line& line);
int32_t vec_walk_lines(const uint8_t* data, const vec_frame& f, void* ctx, vec_line_fn fn);
