// The spline point-file reader: any bytes give at most 32767 points, the count agrees with the
// list, and the loaded path survives evaluation, resampling and a save and load again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_tempdir.h"
#include "scene/toolkit/scene_spline.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_enter_temp_dir("fuzz_scene_spline");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = std::fopen("p.spl", "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  scene_spline s;
  scene_spline_load(&s, "p.spl");
  if (s.count < 0 || s.count > scene_spline_max_points || static_cast<size_t>(s.count) != s.points.size() ||
      !s.profile.empty() || !s.extra.empty() || s.mode != 3)
    std::abort();
  scene_vec3 p{1, 0, 0, 0}, q{1, 0, 0, 0}, r{1, 0, 0, 0};
  for (float t : {-3.5f, 0.0f, 0.5f, 2.5f, 1e9f, -1e9f}) {
    scene_spline_eval(&s, t, p);
    scene_spline_sample(&s, t, p, q, r);
  }
  s.closed = 0;
  scene_spline_eval(&s, 1.5f, p);
  scene_spline_measure(&s);
  scene_spline_save(&s, "q.spl");
  scene_spline again;
  scene_spline_load(&again, "q.spl");
  if (again.count != s.count) std::abort();
  scene_spline_smooth(&again);
  scene_spline_resample(&again, 7, 2);
  if (s.count >= 4 && again.count != 7) std::abort();
  return 0;
}
