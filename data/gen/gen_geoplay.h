// geoplay's content: its list file and three line vector videos.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct gen_geoplay_video {
  const char* name;    // under geoplay/
  int frames;
  int strokes;         // per frame
  int points;          // per stroke, after its start
};
constexpr gen_geoplay_video gen_geoplay_videos[3] = {
    {"lissa.vec", 64, 6, 8}, {"bloom.vec", 40, 9, 5}, {"drift.vec", 25, 4, 12}};

// The bytes of one video: every frame has `strokes` stroke starts of `points` points each,
// then the frame end with a 30 x 17 grid.
std::vector<uint8_t> gen_geoplay_video_bytes(const gen_geoplay_video& v);
bool gen_geoplay(const std::string& pack_dir);
