// One mutex and condition variable guard the board: the posted jobs, the rows' pass (threads
// still on their own rows, passes opened) and the crew. Every band is taken the same way,
// whoever waits for it; a job lives on its poster's stack until its last band is done.
#include "core/bands.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "core/eng_settings.h"
#include "platform/plat_process.h"

namespace {
struct band_job {
  band_proc fn;
  void* ctx;
  int64_t n, align;
  int32_t bands;
  int32_t next = 0, done = 0;
};

std::mutex board_m;
std::condition_variable board_cv;
constexpr int32_t job_slots = 8;
band_job* jobs[job_slots] = {};
int32_t rendering = 0;  // threads of the pass still on their own rows
int32_t pass_threads = 0;
uint64_t pass = 0;  // passes opened since the crew came up
int crew = 0;
int helper_count = 0;
std::vector<std::thread> helpers;  // touched only by the thread that opens and closes the crew
bool crew_closing = false;
std::thread::id lead;
std::atomic<int> crew_up{0};

void run_band(const band_job& j, int32_t b) {
  int64_t first = 0, size = 0;
  bands_share(j.n, j.align, b, j.bands, &first, &size);
  if (size > 0) j.fn(j.ctx, first, size);
}

// Takes and runs one band of j; false when none is left to take. Called locked.
bool claim(std::unique_lock<std::mutex>& lk, band_job& j) {
  if (j.next >= j.bands) return false;
  const int32_t b = j.next++;
  lk.unlock();
  run_band(j, b);
  lk.lock();
  if (++j.done == j.bands) board_cv.notify_all();
  return true;
}

// Takes and runs one band of any posted job; false when none waits. Called locked.
bool take_band(std::unique_lock<std::mutex>& lk) {
  for (band_job* j : jobs)
    if (j && claim(lk, *j)) return true;
  return false;
}

// Posts a job, takes its bands alongside the helpers and returns when all are done; false,
// with nothing run, when every slot is taken. Called locked.
bool post(std::unique_lock<std::mutex>& lk, band_job& job) {
  int32_t slot = -1;
  for (int32_t k = 0; k < job_slots && slot < 0; ++k)
    if (!jobs[k]) slot = k;
  if (slot < 0) return false;
  jobs[slot] = &job;
  board_cv.notify_all();
  while (claim(lk, job)) {
  }
  board_cv.wait(lk, [&] { return job.done == job.bands; });
  jobs[slot] = nullptr;
  return true;
}

struct row_call {
  row_band_fn fn;
  void* ctx;
};
void row_band(void* c, int64_t first, int64_t count) {
  const auto* r = static_cast<const row_call*>(c);
  r->fn(r->ctx, static_cast<int32_t>(first), static_cast<int32_t>(first + count));
}
}  // namespace

void bands_share(int64_t n, int64_t align, int k, int count, int64_t* first, int64_t* size) {
  if (align < 1) align = 1;
  if (count < 1) count = 1;
  const int64_t units = (n + align - 1) / align;
  auto start = [&](int64_t j) {
    const int64_t s = units * j / count * align;
    return s < n ? s : n;
  };
  *first = start(k);
  *size = start(k + 1) - *first;
}

namespace {
// A helper takes bands of any posted job until the crew closes; it never renders a row.
void helper_main() {
  eng_fp_setup();
  std::unique_lock<std::mutex> lk(board_m);
  while (!crew_closing)
    if (!take_band(lk)) board_cv.wait(lk);
}
}  // namespace

void bands_crew_open(int workers, int helpers_wanted) {
  {
    std::lock_guard<std::mutex> lk(board_m);
    crew = workers > 0 ? workers : 0;
    helper_count = crew > 0 && helpers_wanted > 0 ? helpers_wanted : 0;
    crew_closing = false;
    pass = 0;
    lead = std::this_thread::get_id();
    crew_up.store(crew, std::memory_order_release);
  }
  for (int k = 0; k < helper_count; ++k) helpers.emplace_back(helper_main);
}

void bands_crew_close() {
  {
    std::lock_guard<std::mutex> lk(board_m);
    crew = 0;
    helper_count = 0;
    crew_closing = true;
    crew_up.store(0, std::memory_order_release);
  }
  board_cv.notify_all();
  for (std::thread& t : helpers) t.join();
  helpers.clear();
}

int bands_spare_cores(int workers) {
  constexpr int most = 8;
  const int used = (workers > 0 ? workers : 0) + 1;
  int spare = plat_cpu_count() - used;
  if (spare > most - used) spare = most - used;
  return spare > 0 ? spare : 0;
}

bool bands_crew_wait(uint64_t* seen_pass) {
  std::unique_lock<std::mutex> lk(board_m);
  for (;;) {
    if (pass != *seen_pass) {
      *seen_pass = pass;
      return true;
    }
    if (crew_closing) return false;
    if (!take_band(lk)) board_cv.wait(lk);
  }
}

bool bands_ready() { return crew_up.load(std::memory_order_acquire) > 0; }

void bands_run(int64_t n, int64_t align, band_proc fn, void* ctx) {
  if (n <= 0) return;
  if (n >= bands_min_items && bands_ready()) {
    // Only the engine thread hands out bands, and only while no row renders: the crew then
    // waits for the next pass, and a worker's own call (or row 0's) runs whole where it is.
    std::unique_lock<std::mutex> lk(board_m);
    if (crew > 0 && rendering == 0 && std::this_thread::get_id() == lead) {
      band_job job{fn, ctx, n, align < 1 ? 1 : align, (crew + helper_count + 1) * bands_per_thread};
      if (post(lk, job)) return;
    }
  }
  fn(ctx, 0, n);
}

void bands_copy_pixels(uint32_t* dst, const uint32_t* src, int64_t n) {
  struct span {
    uint32_t* dst;
    const uint32_t* src;
  } job{dst, src};
  bands_run(n, 16, [](void* c, int64_t first, int64_t count) {
    auto* j = static_cast<span*>(c);
    std::memcpy(j->dst + first, j->src + first, static_cast<size_t>(count) * 4);
  }, &job);
}

void row_bands_run(int32_t rows, row_band_fn fn, void* ctx) { row_bands_run_in(rows, row_band_count, fn, ctx); }

void row_bands_run_in(int32_t rows, int32_t bands, row_band_fn fn, void* ctx) {
  if (rows <= 0 || !fn) return;
  row_call call{fn, ctx};
  if (bands < 1) bands = 1;
  band_job job{row_band, &call, rows, 1, rows < bands ? rows : bands};
  {
    std::unique_lock<std::mutex> lk(board_m);
    if (rendering > 0 && pass_threads > 1 && post(lk, job)) return;
    // The engine thread between passes (the mixer's and the logo screen's frame loops): the
    // crew waits for the next pass and takes the same bands.
    if (rendering == 0 && crew > 0 && rows >= row_bands_lead_rows &&
        std::this_thread::get_id() == lead && post(lk, job))
      return;
  }
  for (int32_t b = 0; b < job.bands; ++b) run_band(job, b);
}

bool row_bands_shared() {
  std::lock_guard<std::mutex> lk(board_m);
  return rendering > 0 && pass_threads > 1;
}

void row_bands_copy_pixels(uint32_t* dst, const uint32_t* src, int64_t width, int32_t rows) {
  if (!dst || width <= 0 || rows <= 0) return;
  struct copy_job {
    uint32_t* dst;
    const uint32_t* src;
    int64_t width;
  } job{dst, src, width};
  auto rows_fn = [](void* c, int32_t y0, int32_t y1) {
    const auto* j = static_cast<const copy_job*>(c);
    const int64_t at = int64_t{y0} * j->width;
    const size_t bytes = static_cast<size_t>(int64_t{y1 - y0} * j->width) * 4;
    if (j->src) std::memcpy(j->dst + at, j->src + at, bytes);
    else std::memset(j->dst + at, 0, bytes);
  };
  if (width * rows < bands_min_items) {
    rows_fn(&job, 0, rows);
    return;
  }
  row_bands_run(rows, rows_fn, &job);
}

void row_bands_open(int32_t threads) {
  {
    std::lock_guard<std::mutex> lk(board_m);
    rendering = pass_threads = threads;
    ++pass;
  }
  board_cv.notify_all();
}

void row_bands_help() {
  std::unique_lock<std::mutex> lk(board_m);
  const uint64_t mine = pass;
  if (rendering > 0 && --rendering == 0) board_cv.notify_all();
  for (;;) {
    if (take_band(lk)) continue;
    if (rendering == 0 || pass != mine) return;
    board_cv.wait(lk);
  }
}
