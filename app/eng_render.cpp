// The hand-over is a generation count per worker under a mutex and condition variable: the
// engine bumps `go`, the worker renders once per new generation and reports it in `done`.
// A worker that starts late still sees the generation it was released for, so the first pass
// cannot be missed, and no pass can be rendered twice.
#include "app/eng_render.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "app/engine.h"
#include "core/bands.h"
#include "core/clock.h"
#include "core/mem.h"
#include "core/rng.h"
#include "core/row_bands.h"
#include "glout/glout.h"
#include "mixer/mix_frame.h"
#include "mixer/mixer.h"
#include "sources/host/source_host.h"

namespace {
struct render_worker {
  std::thread thread;
  std::mutex m;
  std::condition_variable cv;
  uint64_t go = 0;
  uint64_t done = 0;
  bool quit = false;
  int rows[2] = {0, 0};
  int row_count = 0;
  uint64_t band_go = 0;  // the same hand-over for a whole-frame loop's band
  uint64_t band_done = 0;
};

render_worker workers[3];
int worker_count = 0;

// The band job in hand: worker k runs band k + 1, the engine thread band 0.
struct band_job {
  band_proc fn = nullptr;
  void* ctx = nullptr;
  int64_t n = 0;
  int64_t align = 1;
  int count = 1;
};
band_job job;
std::thread::id engine_id;
bool rows_busy = false;

void run_band(int k) {
  int64_t first = 0, size = 0;
  bands_share(job.n, job.align, k, job.count, &first, &size);
  if (size > 0) job.fn(job.ctx, first, size);
}

void run_bands(int64_t n, int64_t align, band_proc fn, void* ctx) {
  // Only the engine thread hands out bands, and only while no row renders: the workers are
  // then waiting, and a worker's own call (or row 0's) runs whole where it is.
  if (std::this_thread::get_id() != engine_id || worker_count == 0 || rows_busy) {
    fn(ctx, 0, n);
    return;
  }
  job = {fn, ctx, n, align, worker_count + 1};
  for (int k = 0; k < worker_count; ++k) {
    {
      std::lock_guard<std::mutex> lk(workers[k].m);
      ++workers[k].band_go;
    }
    workers[k].cv.notify_all();
  }
  run_band(0);
  for (int k = 0; k < worker_count; ++k) {
    std::unique_lock<std::mutex> lk(workers[k].m);
    workers[k].cv.wait(lk, [&] { return workers[k].band_done == workers[k].band_go; });
  }
}

void render_row(int r) { mix_render_row(r, &mix_row_buffer(r)); }

void worker_main(render_worker* w, int band, uint32_t seed) {
  eng_fp_setup();
  eng_srand(seed);
  uint64_t seen = 0;
  uint64_t band_seen = 0;
  for (;;) {
    bool banded = false;
    {
      std::unique_lock<std::mutex> lk(w->m);
      w->cv.wait(lk, [&] { return w->quit || w->go != seen || w->band_go != band_seen; });
      if (w->band_go != band_seen) {
        band_seen = w->band_go;
        banded = true;
      } else {
        if (w->go == seen) return;  // quit with no pass pending
        seen = w->go;
      }
    }
    if (banded) {
      run_band(band);
      {
        std::lock_guard<std::mutex> lk(w->m);
        w->band_done = band_seen;
      }
      w->cv.notify_all();
      continue;
    }
    for (int i = 0; i < w->row_count; ++i) render_row(w->rows[i]);
    // Bands of the rows still rendering, until every row of the pass is done.
    row_bands_help();
    {
      std::lock_guard<std::mutex> lk(w->m);
      w->done = seen;
    }
    w->cv.notify_all();
  }
}
}  // namespace

int eng_render_worker_count() { return worker_count; }

void eng_render_start() {
  eng_render_stop();
  if (eng_render_mode == 4) {
    worker_count = 3;
    for (int k = 0; k < 3; ++k) {
      workers[k].rows[0] = k + 1;
      workers[k].row_count = 1;
    }
  } else if (eng_render_mode == 2) {
    worker_count = 1;
    workers[0].rows[0] = 1;
    workers[0].rows[1] = 3;
    workers[0].row_count = 2;
  } else {
    worker_count = 0;
  }
  engine_id = std::this_thread::get_id();
  rows_busy = false;
  for (int k = 0; k < worker_count; ++k) {
    render_worker& w = workers[k];
    w.go = w.done = 0;
    w.band_go = w.band_done = 0;
    w.quit = false;
    w.thread = std::thread(worker_main, &w, k + 1, eng_run_seed + static_cast<uint32_t>(k) + 1u);
  }
  if (worker_count) bands_set_runner(run_bands);
}

void eng_render_rows() {
  if (!worker_count) return;
  src_defer_chained_passes(1);
  row_bands_open(worker_count + 1);
  rows_busy = true;
  for (int k = 0; k < worker_count; ++k) {
    {
      std::lock_guard<std::mutex> lk(workers[k].m);
      ++workers[k].go;
    }
    workers[k].cv.notify_all();
  }
  // Row 0 draws into its own buffer like every row, so it sees its own picture of two frames
  // before rather than the last mix.
  render_row(0);
  if (eng_render_mode == 2) render_row(2);
  row_bands_help();
  for (int k = 0; k < worker_count; ++k) {
    std::unique_lock<std::mutex> lk(workers[k].m);
    workers[k].cv.wait(lk, [&] { return workers[k].done == workers[k].go; });
  }
  rows_busy = false;
  src_defer_chained_passes(0);
  // Chained passes in row order, now that no row renders; row 0's before its copy.
  for (int r = 0; r < 4; ++r) src_run_chained_pass(r);
  if (glout_on) glout_pass(4, eng_time_ms, mix_row_buffer(0), 0);
  // Fader 1 takes row 0's picture as input A in the current frame.
  if (frame_target && mix_row_buffer(0) && frame_target != mix_row_buffer(0) && screen_width > 0 &&
      screen_height > 0)
    bands_copy_pixels(frame_target, mix_row_buffer(0), int64_t{screen_width} * screen_height);
}

void eng_render_stop() {
  bands_set_runner(nullptr);
  for (int k = 0; k < worker_count; ++k) {
    render_worker& w = workers[k];
    {
      std::lock_guard<std::mutex> lk(w.m);
      w.quit = true;
    }
    w.cv.notify_all();
    if (w.thread.joinable()) w.thread.join();
  }
  worker_count = 0;
}
