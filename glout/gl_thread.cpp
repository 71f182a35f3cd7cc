/*
 * Runs closures one at a time on a single worker thread, in the order they were queued. gl_post
 * numbers and queues the work, gl_main runs it and publishes its number in `done`, and gl_wait
 * sleeps until `done` reaches the wanted number. queue_m guards the queue, both counters and
 * `stopping`. With no worker running, or on the worker itself, work runs directly in the caller.
 */
#include "glout/gl_thread.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "core/eng_settings.h"

namespace {
std::mutex queue_m;
std::condition_variable work_cv, done_cv;
std::deque<std::pair<uint64_t, std::function<void()>>> queue;
// Neither is reset on stop, so numbering carries on after a restart.
uint64_t posted = 0, done = 0;
bool stopping = false;
std::thread gl;
std::atomic<bool> running{false};
std::atomic<std::thread::id> gl_id{};

bool on_gl_thread() { return std::this_thread::get_id() == gl_id.load(std::memory_order_acquire); }

void gl_main() {
  // The scenes' own arithmetic runs here now: with the engine thread's floating-point modes.
  eng_fp_setup();
  std::unique_lock<std::mutex> lk(queue_m);
  for (;;) {
    work_cv.wait(lk, [] { return !queue.empty() || stopping; });
    // Stopping counts only once the queue is empty, so pending work still runs.
    if (queue.empty()) return;
    auto job = std::move(queue.front());
    queue.pop_front();
    // Released while the work runs, so other threads can keep posting.
    lk.unlock();
    job.second();
    job.second = nullptr;  // whatever the work held goes before it counts as done
    lk.lock();
    done = job.first;
    done_cv.notify_all();
  }
}
}  // namespace

void gl_thread_start() {
  if (running.load(std::memory_order_acquire)) return;
  {
    std::lock_guard<std::mutex> lk(queue_m);
    stopping = false;
  }
  gl = std::thread(gl_main);
  gl_id.store(gl.get_id(), std::memory_order_release);
  // Set last, so a thread that sees `running` also sees gl_id.
  running.store(true, std::memory_order_release);
}

void gl_thread_stop() {
  if (!running.load(std::memory_order_acquire)) return;
  {
    std::lock_guard<std::mutex> lk(queue_m);
    stopping = true;
  }
  work_cv.notify_all();
  gl.join();
  running.store(false, std::memory_order_release);
  gl_id.store(std::thread::id(), std::memory_order_release);
}

int gl_thread_running() { return running.load(std::memory_order_acquire) ? 1 : 0; }

int gl_thread_elsewhere() { return running.load(std::memory_order_acquire) && !on_gl_thread() ? 1 : 0; }

uint64_t gl_post(std::function<void()> fn) {
  if (!running.load(std::memory_order_acquire) || on_gl_thread()) {
    fn();
    return 0;
  }
  uint64_t ticket;
  {
    std::lock_guard<std::mutex> lk(queue_m);
    // The first ticket is 1, which leaves 0 for work that ran at once.
    ticket = ++posted;
    queue.emplace_back(ticket, std::move(fn));
  }
  work_cv.notify_one();
  return ticket;
}

void gl_wait(uint64_t ticket) {
  // The worker waiting for its own queue would never wake.
  if (ticket == 0 || on_gl_thread()) return;
  std::unique_lock<std::mutex> lk(queue_m);
  done_cv.wait(lk, [&] { return done >= ticket; });
}

void gl_wait_all() {
  uint64_t last;
  {
    std::lock_guard<std::mutex> lk(queue_m);
    last = posted;
  }
  gl_wait(last);
}

void gl_call(const std::function<void()>& fn) {
  if (!running.load(std::memory_order_acquire) || on_gl_thread()) {
    fn();
    return;
  }
  // Capturing by reference holds because the caller stays here until fn has run.
  gl_wait(gl_post([&fn] { fn(); }));
}
