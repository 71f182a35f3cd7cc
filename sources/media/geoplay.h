// The line vector-video source ("geoplay"): videos named by a list file, each played forward
// and back at 25 ms a frame in a mixer row, drawn as its coarse colour grid or as strokes.
#pragma once
#include <cstdint>

#include "sources/host/source_host.h"

constexpr int32_t geoplay_max_videos = 48;
constexpr int32_t geoplay_max_frames = 512;
constexpr int32_t geoplay_rows = 4;       // rows with a resume entry
constexpr int32_t geoplay_grid_w = 30;
constexpr int32_t geoplay_grid_h = 17;
constexpr int32_t geoplay_name_size = 64; // list line field: 63 characters and the zero

struct geoplay_frame {
  const uint8_t* lines;
  const uint8_t* grid;   // first cell, after the grid header
  int32_t line_bytes;
  int32_t grid_cells;    // cells the file stores for this frame (n x m)
};

struct geoplay_video {
  char* name;            // heap copy of the list line
  uint8_t* data;         // whole file plus a zero byte
  int32_t size;          // -1 when the file failed to load
  int32_t frame_count;
  geoplay_frame frames[geoplay_max_frames];
};

struct geoplay_params {
  uint8_t disp_type;
  int32_t cur_frame;
  int32_t vid;
  float play_pos;
  uint8_t fill;
  uint8_t restart;
  int32_t fill_freq;
  int32_t fill_alfa;
  int32_t y_pos;
};

extern geoplay_video geoplay_videos[geoplay_max_videos];
extern int32_t geoplay_video_count;
extern int32_t geoplay_resume[geoplay_max_videos][geoplay_rows];

int geoplay_proc(int32_t msg, source_ctx* ctx);

// Loading side: fills the table from the list file (once per start-up; a second call
// releases the first table).
void geoplay_load_list(source_ctx* ctx);
void geoplay_index_frames(geoplay_video* video);
void geoplay_free_all();

void geoplay_select(geoplay_params* p, int32_t index, int32_t row);
void geoplay_step(geoplay_params* p, int32_t step, int32_t row);
void geoplay_draw(const geoplay_params* p, uint32_t* frame, int32_t row);
void geoplay_load_line(geoplay_params* p, const char* line, int32_t row);
