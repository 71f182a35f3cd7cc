/*
 * Builds line videos from sine curves and writes them with a text list of their names. Every frame
 * is a run of stroke records, then an end marker and a small colour thumbnail. Strokes open with
 * two 0xFF bytes, so the other stroke bytes have to stay below 255.
 */
#include "data/gen/gen_geoplay.h"

#include <cmath>

#include "data/gen/gen_writers.h"

namespace {
// Coordinates stay below 255 so no point reads as a marker.
uint8_t coord(double v) {
  const int i = static_cast<int>(v);
  return static_cast<uint8_t>(i < 0 ? 0 : i > 254 ? 254 : i);
}
}  // namespace

std::vector<uint8_t> gen_geoplay_video_bytes(const gen_geoplay_video& v) {
  std::vector<uint8_t> out;
  // The first character shifts the phase, so videos sharing an initial start at the same point of
  // the curves.
  const double seed = v.name[0] * 0.37;
  for (int f = 0; f < v.frames; ++f) {
    const double t = f * 0.11 + seed;
    for (int s = 0; s < v.strokes; ++s) {
      const double ph = t + s * 2.0 * M_PI / v.strokes;
      // Higher k widens the curve; from k = 9 the x swing exceeds 127 and coord can clamp it.
      auto px = [&](int k) { return coord(127.0 + (40.0 + 10.0 * k) * std::cos(ph * (1 + k % 3) + k * 0.4)); };
      auto py = [&](int k) { return coord(127.0 + (30.0 + 9.0 * k) * std::sin(ph * (2 - k % 2) + k * 0.7)); };
      out.push_back(0xFF);
      out.push_back(0xFF);
      out.push_back(px(0));
      out.push_back(py(0));
      out.push_back(px(1));
      out.push_back(py(1));
      // The modulo limits cap these four bytes at 249, so none can pass for a marker.
      out.push_back(static_cast<uint8_t>(90 + (s * 53 + f * 3) % 160));
      out.push_back(static_cast<uint8_t>(60 + (s * 97 + f * 5) % 190));
      out.push_back(static_cast<uint8_t>(120 + (s * 31 + f * 7) % 130));
      out.push_back(static_cast<uint8_t>(160 + s * 11 % 90));
      for (int k = 0; k < v.points; ++k) {
        // Points 0 and 1 went into the stroke's header, so the rest continue from 2.
        out.push_back(px(k + 2));
        out.push_back(py(k + 2));
      }
    }
    // Thumbnail bytes may be 0xFF, as red is at r = 15, f = 5, so its end follows from its size:
    // 30 x 17 x 3 = 1530 bytes.
    for (int i = 0; i < 7; ++i) out.push_back(0xFF);
    out.push_back(30);
    out.push_back(17);
    for (int r = 0; r < 17; ++r)
      for (int c = 0; c < 30; ++c) {
        const double w = std::sin(c * 0.3 + t) + std::cos(r * 0.4 - t * 1.3);
        out.push_back(static_cast<uint8_t>(128 + 60 * w));            // blue
        out.push_back(static_cast<uint8_t>((c * 8 + f * 4) % 256));   // green
        out.push_back(static_cast<uint8_t>((r * 15 + f * 6) % 256));  // red
      }
  }
  return out;
}

bool gen_geoplay(const std::string& pack_dir) {
  std::string list = "# line vector videos, played by geoplay\n\n";
  bool ok = true;
  for (const gen_geoplay_video& v : gen_geoplay_videos) {
    ok &= gen_write_file(pack_dir + "/geoplay/" + v.name, gen_geoplay_video_bytes(v));
    list += std::string(v.name) + "\n";
  }
  ok &= gen_write_file(pack_dir + "/geoplay/list.txt", std::vector<uint8_t>(list.begin(), list.end()));
  return ok;
}
