// Two buffers take turns. A buffer starts with the bytes the last one held back (less than a
// block), then the caller's part; the thread writes the whole blocks at their file offset and
// the rest moves on to the next buffer. Writes go in the order they were handed over, so the
// bytes known to be written always run from the start of the file.
#include "core/file_stream.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "core/mem.h"
#include "platform/plat_file.h"

int file_stream_blocks_always = 0;

namespace {
constexpr int64_t align = plat_direct_align;

int64_t round_up(int64_t n) { return (n + align - 1) / align * align; }
}  // namespace

struct file_stream {
  int fd = -1;
  int64_t cap = 0;  // bytes of each buffer
  uint8_t* buf[2] = {nullptr, nullptr};
  uint8_t carry[align];  // bytes held back for the next part
  int64_t carry_len = 0;
  int fill = 0;          // the buffer the caller fills next
  int64_t pos = 0;       // file offset of the next buffer's first byte
  bool finished = false;

  std::mutex m;
  std::condition_variable cv;
  // Per buffer: bytes to write (0: free) and where.
  int64_t len[2] = {0, 0};
  int64_t at[2] = {0, 0};
  int next_write = 0;    // buffers are written in turn
  bool quit = false;
  std::atomic<bool> direct{false};
  bool blocks = false;  // whole blocks only (direct, or a test asked for it)
  std::atomic<bool> failed{false};
  std::atomic<int64_t> good{0};
  std::thread thread;
};

namespace {
// One buffer's whole blocks. A file system that refuses a direct write gets it again through
// the cache, and every later write with it.
bool write_out(file_stream* s, const uint8_t* p, int64_t n, int64_t at) {
  if (plat_pwrite(s->fd, p, n, at) == n) return true;
  if (!s->direct.load(std::memory_order_relaxed)) return false;
  plat_direct_io(s->fd, 0);
  s->direct.store(false, std::memory_order_relaxed);
  return plat_pwrite(s->fd, p, n, at) == n;
}

void writer_main(file_stream* s) {
  std::unique_lock<std::mutex> lk(s->m);
  for (;;) {
    const int k = s->next_write;
    s->cv.wait(lk, [&] { return s->len[k] > 0 || s->quit; });
    if (s->len[k] == 0) return;
    const int64_t n = s->len[k], at = s->at[k];
    lk.unlock();
    if (!s->failed.load(std::memory_order_relaxed)) {
      if (write_out(s, s->buf[k], n, at)) s->good.store(at + n, std::memory_order_release);
      else s->failed.store(true, std::memory_order_release);
    }
    lk.lock();
    s->len[k] = 0;
    s->next_write = 1 - k;
    s->cv.notify_all();
  }
}

void wait_free(file_stream* s, int k) {
  std::unique_lock<std::mutex> lk(s->m);
  s->cv.wait(lk, [&] { return s->len[k] == 0; });
}
}  // namespace

file_stream* file_stream_open(int fd, int64_t part_max) {
  if (fd < 0 || part_max < 1) return nullptr;
  auto* s = new file_stream;
  s->fd = fd;
  s->cap = round_up(part_max + align);
  for (uint8_t*& b : s->buf) {
    b = static_cast<uint8_t*>(std::aligned_alloc(static_cast<size_t>(align), static_cast<size_t>(s->cap)));
    if (!b) {
      file_stream_close(s);
      return nullptr;
    }
    mem_total.fetch_add(s->cap, std::memory_order_relaxed);
  }
  s->direct.store(plat_direct_io(fd, 1) != 0, std::memory_order_relaxed);
  s->blocks = s->direct.load(std::memory_order_relaxed) || file_stream_blocks_always;
  s->thread = std::thread(writer_main, s);
  return s;
}

uint8_t* file_stream_reserve(file_stream* s) {
  wait_free(s, s->fill);
  uint8_t* b = s->buf[s->fill];
  std::memcpy(b, s->carry, static_cast<size_t>(s->carry_len));
  return b + s->carry_len;
}

void file_stream_commit(file_stream* s, int64_t n) {
  const int k = s->fill;
  const int64_t total = s->carry_len + n;
  // Through the cache every byte goes at once; direct, only whole blocks. A stream whose direct
  // writes were refused keeps its blocks: they go through the cache as well.
  const int64_t out = s->blocks ? total / align * align : total;
  s->carry_len = total - out;
  std::memcpy(s->carry, s->buf[k] + out, static_cast<size_t>(s->carry_len));
  if (out == 0) return;  // all of it waits in the carry; the same buffer is filled again
  {
    std::lock_guard<std::mutex> lk(s->m);
    s->len[k] = out;
    s->at[k] = s->pos;
  }
  s->cv.notify_all();
  s->pos += out;
  s->fill = 1 - k;
}

int file_stream_wait(file_stream* s) {
  wait_free(s, 0);
  wait_free(s, 1);
  return file_stream_failed(s) ? 0 : 1;
}

int file_stream_failed(const file_stream* s) { return s->failed.load(std::memory_order_acquire) ? 1 : 0; }

int64_t file_stream_good_bytes(const file_stream* s) { return s->good.load(std::memory_order_acquire); }

int file_stream_direct(const file_stream* s) { return s->direct.load(std::memory_order_relaxed) ? 1 : 0; }

int file_stream_finish(file_stream* s) {
  if (s->finished) return file_stream_failed(s) ? 0 : 1;
  s->finished = true;
  wait_free(s, 0);
  wait_free(s, 1);
  // The last bytes are no whole block: they go through the cache, as everything after them.
  plat_direct_io(s->fd, 0);
  s->direct.store(false, std::memory_order_relaxed);
  if (!file_stream_failed(s) && s->carry_len > 0) {
    if (plat_pwrite(s->fd, s->carry, s->carry_len, s->pos) == s->carry_len) {
      s->pos += s->carry_len;
      s->good.store(s->pos, std::memory_order_release);
    } else {
      s->failed.store(true, std::memory_order_release);
    }
  }
  s->carry_len = 0;
  return file_stream_failed(s) ? 0 : 1;
}

void file_stream_close(file_stream* s) {
  if (!s) return;
  if (s->thread.joinable()) {
    file_stream_finish(s);
    {
      std::lock_guard<std::mutex> lk(s->m);
      s->quit = true;
    }
    s->cv.notify_all();
    s->thread.join();
  }
  for (uint8_t* b : s->buf)
    if (b) {
      std::free(b);
      mem_total.fetch_sub(s->cap, std::memory_order_relaxed);
    }
  delete s;
}
