// One mutex and condition variable guard the posted jobs and the count of threads still
// rendering. Only a rendering thread posts, so once the count is zero no job can come and the
// helpers leave.
#include "core/row_bands.h"

#include <condition_variable>
#include <mutex>

namespace {
struct band_job {
  row_band_fn fn;
  void* ctx;
  int32_t rows, bands;
  int32_t next = 0, done = 0;
};

std::mutex board_m;
std::condition_variable board_cv;
constexpr int32_t job_slots = 8;
band_job* jobs[job_slots] = {};
int32_t rendering = 0;  // threads of the pass still on their own rows
int32_t pass_threads = 0;

inline int32_t band_start(const band_job& j, int32_t b) {
  return static_cast<int32_t>(static_cast<int64_t>(j.rows) * b / j.bands);
}

// Takes and runs one band of a job with bands left; false when none waits. Called locked.
bool take_band(std::unique_lock<std::mutex>& lk) {
  for (band_job*& slot : jobs) {
    band_job* j = slot;
    if (!j || j->next >= j->bands) continue;
    const int32_t b = j->next++;
    lk.unlock();
    j->fn(j->ctx, band_start(*j, b), band_start(*j, b + 1));
    lk.lock();
    if (++j->done == j->bands) board_cv.notify_all();
    return true;
  }
  return false;
}
}  // namespace

void row_bands_run(int32_t rows, row_band_fn fn, void* ctx) {
  if (rows <= 0 || !fn) return;
  band_job job{fn, ctx, rows, rows < row_band_count ? rows : row_band_count};
  std::unique_lock<std::mutex> lk(board_m);
  int32_t slot = -1;
  if (rendering > 0 && pass_threads > 1)
    for (int32_t k = 0; k < job_slots && slot < 0; ++k)
      if (!jobs[k]) slot = k;
  if (slot < 0) {
    lk.unlock();
    for (int32_t b = 0; b < job.bands; ++b) fn(ctx, band_start(job, b), band_start(job, b + 1));
    return;
  }
  jobs[slot] = &job;
  board_cv.notify_all();
  while (job.next < job.bands) {
    const int32_t b = job.next++;
    lk.unlock();
    fn(ctx, band_start(job, b), band_start(job, b + 1));
    lk.lock();
    ++job.done;
  }
  board_cv.wait(lk, [&] { return job.done == job.bands; });
  jobs[slot] = nullptr;
}

void row_bands_open(int32_t threads) {
  std::lock_guard<std::mutex> lk(board_m);
  rendering = pass_threads = threads;
}

void row_bands_help() {
  std::unique_lock<std::mutex> lk(board_m);
  if (rendering > 0 && --rendering == 0) board_cv.notify_all();
  for (;;) {
    if (take_band(lk)) continue;
    if (rendering == 0) return;
    board_cv.wait(lk);
  }
}
