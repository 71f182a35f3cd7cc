// Capture on V4L2: the device is opened and its format negotiated on the caller's thread;
// frames are streamed from memory-mapped buffers on a thread of our own. The synthetic test
// device stands in for a camera with the same callback contract.
#include "platform/plat_capture.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Repeats a call that a signal interrupted, so callers can treat -1 as a real failure with errno
// still set.
int xioctl(int fd, unsigned long req, void* arg) {
  int r;
  do {
    r = ioctl(fd, req, arg);
  } while (r == -1 && errno == EINTR);
  return r;
}

struct mapped_buffer {
  void* start = nullptr;
  size_t length = 0;
};

// An fd below 0 means no device is held, which is the test v4l2_release relies on. The position in
// `buffers` equals the driver's buffer index, because v4l2_start maps them in that order.
struct v4l2_device {
  int fd = -1;
  plat_capture_format fmt;
  int32_t bytes_per_line = 0;  // the device's row stride for packed kinds
  std::vector<mapped_buffer> buffers;
  std::vector<uint8_t> repack;  // rows without the device's padding
  bool streaming = false;
};

// `wanted` and `sent` are running totals since the device was made, not amounts left to do.
// `wanted` is touched only under `lock`; `sent` is atomic so that plat_capture_test_sent can read
// it without that lock.
struct synthetic_device {
  plat_capture_test_device setup;
  plat_capture_format fmt;
  std::vector<uint8_t> frame;
  std::mutex lock;
  std::condition_variable wake;
  std::condition_variable done;
  int64_t wanted = 0;
  std::atomic<int64_t> sent{0};
};

// The streaming threads do not take this lock, so close can hold it while it joins them. A frame
// callback that calls a function taking it would deadlock against a close in progress.
std::mutex g_api_lock;  // connect / start / close / test device
bool g_use_test = false;
plat_capture_test_device g_test_dev;
v4l2_device g_dev;
synthetic_device* g_synth = nullptr;
bool g_connected = false;
std::thread g_thread;
std::atomic<bool> g_stop{false};
// Set before the thread starts and cleared after it is joined, so the thread reads it without a
// lock.
plat_capture_frame_fn g_fn = nullptr;

// Size of one frame without row padding; 0 for an empty size, an unknown kind or a result above 31
// bits. Odd sizes round chroma up: 5x3 gives 3 * 4 * 3 = 36 bytes as YUY2 and 15 + 2 * 3 * 2 = 27
// as I420.
int32_t packed_bytes(int32_t kind, int32_t bits, int32_t w, int32_t h) {
  if (w <= 0 || h <= 0) return 0;
  const int64_t px = static_cast<int64_t>(w) * h;
  int64_t n = 0;
  switch (kind) {
    case plat_cap_yuy2:
    case plat_cap_uyvy: n = static_cast<int64_t>((w + 1) / 2) * 4 * h; break;
    case plat_cap_i420: n = px + 2 * static_cast<int64_t>((w + 1) / 2) * ((h + 1) / 2); break;
    case plat_cap_rgb: n = px * ((bits + 7) / 8); break;
    default: return 0;
  }
  return n > 0x7FFFFFFF ? 0 : static_cast<int32_t>(n);
}

// Our kinds by the device's code; bits 0 for a code we do not convert.
void kind_of(uint32_t code, int32_t* kind, int32_t* bits) {
  *kind = plat_cap_unknown;
  *bits = 0;
  switch (code) {
    case V4L2_PIX_FMT_YUYV: *kind = plat_cap_yuy2; *bits = 16; break;
    case V4L2_PIX_FMT_UYVY: *kind = plat_cap_uyvy; *bits = 16; break;
    case V4L2_PIX_FMT_YUV420: *kind = plat_cap_i420; *bits = 12; break;
    case V4L2_PIX_FMT_BGR24: *kind = plat_cap_rgb; *bits = 24; break;
    case V4L2_PIX_FMT_XBGR32:
    case V4L2_PIX_FMT_BGR32: *kind = plat_cap_rgb; *bits = 32; break;
    case V4L2_PIX_FMT_XRGB555:
    case V4L2_PIX_FMT_RGB555: *kind = plat_cap_rgb; *bits = 16; break;
    default: break;
  }
}

// Undoes v4l2_start and v4l2_connect in reverse: stop streaming, unmap, give the buffers back with
// a request for 0, then close. The streaming thread must be joined first, since it reads the
// mappings. A repeated call returns at once because fd is -1.
void v4l2_release(v4l2_device& d) {
  if (d.fd < 0) return;
  if (d.streaming) {
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    xioctl(d.fd, VIDIOC_STREAMOFF, &type);
    d.streaming = false;
  }
  for (auto& b : d.buffers)
    if (b.start && b.start != MAP_FAILED) munmap(b.start, b.length);
  d.buffers.clear();
  v4l2_requestbuffers req{};
  req.count = 0;
  req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  req.memory = V4L2_MEMORY_MMAP;
  xioctl(d.fd, VIDIOC_REQBUFS, &req);
  close(d.fd);
  d.fd = -1;
}

int v4l2_connect(int32_t index, plat_capture_format* out) {
  char path[32];
  std::snprintf(path, sizeof path, "/dev/video%d", static_cast<int>(index));
  const int fd = open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 0;
  v4l2_capability cap{};
  const uint32_t need = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
  if (xioctl(fd, VIDIOC_QUERYCAP, &cap) < 0) {
    close(fd);
    return 0;
  }
  // A driver that sets V4L2_CAP_DEVICE_CAPS describes this very node in device_caps;
  // `capabilities` then covers the whole physical device, other nodes included.
  const uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
  if ((caps & need) != need) {
    close(fd);
    return 0;
  }
  v4l2_format f{};
  f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (xioctl(fd, VIDIOC_G_FMT, &f) < 0) {
    close(fd);
    return 0;
  }
  // Prefer a code we convert, at the device's current size.
  static const uint32_t preferred[] = {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_UYVY, V4L2_PIX_FMT_YUV420,
                                       V4L2_PIX_FMT_BGR24, V4L2_PIX_FMT_XBGR32,
                                       V4L2_PIX_FMT_BGR32, V4L2_PIX_FMT_XRGB555,
                                       V4L2_PIX_FMT_RGB555};
  int32_t kind = 0, bits = 0;
  kind_of(f.fmt.pix.pixelformat, &kind, &bits);
  // A current format we can convert is kept, so the device is only reconfigured when it has to be.
  if (kind == plat_cap_unknown) {
    for (uint32_t code : preferred) {
      v4l2_format t = f;
      t.fmt.pix.pixelformat = code;
      t.fmt.pix.field = V4L2_FIELD_ANY;
      // VIDIOC_S_FMT may succeed with a different format put in place of the requested one, so the
      // returned code is compared too.
      if (xioctl(fd, VIDIOC_S_FMT, &t) == 0 && t.fmt.pix.pixelformat == code) {
        f = t;
        break;
      }
    }
    kind_of(f.fmt.pix.pixelformat, &kind, &bits);
  }
  g_dev = v4l2_device{};
  g_dev.fd = fd;
  plat_capture_format& r = g_dev.fmt;
  r.width = static_cast<int32_t>(f.fmt.pix.width);
  r.height = static_cast<int32_t>(f.fmt.pix.height);
  r.kind = kind;
  // An unknown kind is still a successful connect: it reports 16 bits, the device's own code and,
  // through packed_bytes, 0 frame bytes.
  r.bits = kind == plat_cap_unknown ? 16 : bits;
  r.fourcc = kind == plat_cap_rgb ? 0 : f.fmt.pix.pixelformat;
  r.frame_bytes = packed_bytes(kind, bits, r.width, r.height);
  g_dev.bytes_per_line = static_cast<int32_t>(f.fmt.pix.bytesperline);
  *out = r;
  return 1;
}

// Takes filled buffers from the driver, hands each to the callback and queues it again, until
// g_stop is set.
void v4l2_stream_loop() {
  v4l2_device& d = g_dev;
  const int32_t w = d.fmt.width, h = d.fmt.height;
  // Bytes in a row without padding; 0 turns repacking off for planar and unknown kinds. A width of
  // 5 gives 15 for 24-bit RGB and 12 for YUY2.
  const int32_t row = d.fmt.kind == plat_cap_i420 || d.fmt.kind == plat_cap_unknown
                          ? 0
                          : (d.fmt.kind == plat_cap_rgb ? w * ((d.fmt.bits + 7) / 8)
                                                        : ((w + 1) / 2) * 4);
  while (!g_stop.load()) {
    pollfd p{d.fd, POLLIN, 0};
    // The timeout lets the loop look at g_stop about every 100 ms, so close does not wait forever
    // on a silent device.
    const int r = poll(&p, 1, 100);
    if (r <= 0) continue;
    v4l2_buffer b{};
    b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b.memory = V4L2_MEMORY_MMAP;
    // The device is opened non-blocking, so this can fail with nothing ready; the loop goes back
    // to poll.
    if (xioctl(d.fd, VIDIOC_DQBUF, &b) < 0) continue;
    if (b.index < d.buffers.size()) {
      const auto* data = static_cast<const uint8_t*>(d.buffers[b.index].start);
      // A driver that leaves bytesused at 0 is taken to have filled the buffer. The length is then
      // held to what was mapped.
      int64_t len = b.bytesused ? b.bytesused : b.length;
      if (len > static_cast<int64_t>(d.buffers[b.index].length))
        len = static_cast<int64_t>(d.buffers[b.index].length);
      // Padded rows are packed first: the converters walk rows without gaps.
      if (row > 0 && d.bytes_per_line > row && len >= static_cast<int64_t>(d.bytes_per_line) * h) {
        // For example, YUY2 at 638x480 with a stride of 1280 has rows of 1276 bytes: 614400 bytes
        // in, 612480 out. A frame too short for all its padded rows is passed on as it came.
        d.repack.resize(static_cast<size_t>(row) * static_cast<size_t>(h));
        for (int32_t y = 0; y < h; ++y)
          std::memcpy(&d.repack[static_cast<size_t>(y) * row],
                      data + static_cast<size_t>(y) * d.bytes_per_line, static_cast<size_t>(row));
        data = d.repack.data();
        len = static_cast<int64_t>(d.repack.size());
      }
      // The callback must be done with the bytes when it returns: the buffer goes back to the
      // driver next, and `repack` is reused for later frames.
      if (g_fn) g_fn(data, len);
    }
    xioctl(d.fd, VIDIOC_QBUF, &b);
  }
}

// Maps and queues the buffers, then turns streaming on and starts the thread. After a failure part
// way, what was mapped stays in `d.buffers` for v4l2_release to free.
int v4l2_start() {
  v4l2_device& d = g_dev;
  v4l2_requestbuffers req{};
  req.count = 10;
  req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  req.memory = V4L2_MEMORY_MMAP;
  if (xioctl(d.fd, VIDIOC_REQBUFS, &req) < 0 || req.count < 1) return 0;
  // The driver writes back the number of buffers it granted, which may differ from the 10
  // requested.
  for (uint32_t i = 0; i < req.count; ++i) {
    v4l2_buffer b{};
    b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b.memory = V4L2_MEMORY_MMAP;
    b.index = i;
    if (xioctl(d.fd, VIDIOC_QUERYBUF, &b) < 0) return 0;
    mapped_buffer m;
    m.length = b.length;
    m.start = mmap(nullptr, b.length, PROT_READ | PROT_WRITE, MAP_SHARED, d.fd, b.m.offset);
    if (m.start == MAP_FAILED) return 0;
    // Recorded before queueing, so that v4l2_release also unmaps it if the next call fails.
    d.buffers.push_back(m);
    if (xioctl(d.fd, VIDIOC_QBUF, &b) < 0) return 0;
  }
  v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (xioctl(d.fd, VIDIOC_STREAMON, &type) < 0) return 0;
  d.streaming = true;
  g_stop = false;
  g_thread = std::thread(v4l2_stream_loop);
  return 1;
}

// Makes frame n when `wanted` exceeds n or, with a positive interval, when the interval runs out.
// With no interval, frames come only on request through plat_capture_test_emit.
void synth_loop(synthetic_device* s) {
  int64_t n = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> l(s->lock);
      if (s->setup.interval_ms > 0) {
        s->wake.wait_for(l, std::chrono::milliseconds(s->setup.interval_ms),
                         [&] { return g_stop.load() || s->wanted > n; });
      } else {
        s->wake.wait(l, [&] { return g_stop.load() || s->wanted > n; });
      }
      if (g_stop.load()) break;
      // A frame made by the timer counts as wanted, so `sent` does not overtake `wanted`. With
      // both at 4, a timeout raises `wanted` to 5 before `sent` becomes 5.
      if (s->wanted < n + 1) s->wanted = n + 1;  // free-running frame
    }
    plat_capture_test_pattern(s->fmt, n, s->frame.data());
    // short_frames is a number of bytes cut from the reported length: a 36-byte frame with 4 is
    // delivered as 32.
    int64_t len = static_cast<int64_t>(s->frame.size()) - s->setup.short_frames;
    if (len < 0) len = 0;
    if (g_fn) g_fn(s->frame.data(), len);
    ++n;
    {
      // Stored under the lock so that plat_capture_test_emit cannot check the old count and fall
      // asleep after the notify below.
      std::lock_guard<std::mutex> l(s->lock);
      s->sent.store(n);
    }
    s->done.notify_all();
  }
  // Releases a waiter in plat_capture_test_emit whose frames will not come, as g_stop is now set.
  s->done.notify_all();
}

}  // namespace

// Holds one device at a time and returns 0 while one is connected. A test device takes precedence,
// and `index` is then ignored.
int plat_capture_connect(int32_t index, plat_capture_format* out) {
  std::lock_guard<std::mutex> l(g_api_lock);
  if (g_connected || !out) return 0;
  if (g_use_test) {
    auto* s = new synthetic_device;
    s->setup = g_test_dev;
    s->fmt.width = g_test_dev.width;
    s->fmt.height = g_test_dev.height;
    s->fmt.kind = g_test_dev.kind;
    s->fmt.bits = g_test_dev.bits;
    s->fmt.frame_bytes = packed_bytes(s->fmt.kind, s->fmt.bits, s->fmt.width, s->fmt.height);
    s->frame.assign(static_cast<size_t>(s->fmt.frame_bytes), 0);
    g_synth = s;
    *out = s->fmt;
    g_connected = true;
    return 1;
  }
  if (index < 0 || index > 63) return 0;
  if (!v4l2_connect(index, out)) return 0;
  g_connected = true;
  return 1;
}

// Needs a connected device and no running thread. The callback and g_stop are set before the
// thread is created, so it sees both from its first step.
int plat_capture_start(plat_capture_frame_fn fn) {
  std::lock_guard<std::mutex> l(g_api_lock);
  if (!g_connected || g_thread.joinable()) return 0;
  g_fn = fn;
  g_stop = false;
  if (g_synth) {
    g_thread = std::thread(synth_loop, g_synth);
    return 1;
  }
  return v4l2_start();
}

// Also works with nothing connected or started. The thread is joined before the synthetic device
// or the mapped buffers go away, because it uses them to the end.
void plat_capture_close() {
  std::lock_guard<std::mutex> l(g_api_lock);
  g_stop = true;
  if (g_synth) {
    {
      // Taking the lock and releasing it looks idle but prevents a lost wake-up: a thread that
      // tested g_stop just before it was set is inside its wait by the time we get the lock, so
      // the notify reaches it.
      std::lock_guard<std::mutex> sl(g_synth->lock);
    }
    g_synth->wake.notify_all();
  }
  if (g_thread.joinable()) g_thread.join();
  if (g_synth) {
    delete g_synth;
    g_synth = nullptr;
  }
  v4l2_release(g_dev);
  g_fn = nullptr;
  g_connected = false;
}

int plat_capture_connected() {
  std::lock_guard<std::mutex> l(g_api_lock);
  return g_connected ? 1 : 0;
}

// Takes effect at the next connect; a device already connected keeps its own copy of the setup.
// Null goes back to real devices.
void plat_capture_set_test_device(const plat_capture_test_device* dev) {
  std::lock_guard<std::mutex> l(g_api_lock);
  g_use_test = dev != nullptr;
  if (dev) g_test_dev = *dev;
}

// Asks for n more frames and blocks until the callback has returned from the last of them, or
// until capture stops. Returns 0 without a running synthetic device.
int plat_capture_test_emit(int32_t n) {
  synthetic_device* s;
  {
    std::lock_guard<std::mutex> l(g_api_lock);
    s = g_synth;
    if (!s || !g_thread.joinable()) return 0;
  }
  // The device stays alive while we wait: only close deletes it, and tests do not close and
  // emit at the same time.
  std::unique_lock<std::mutex> l(s->lock);
  // Counted from frames already sent: with 3 sent, n = 2 waits for 5. A negative n counts as 0 and
  // does not wait.
  const int64_t target = s->sent.load() + (n > 0 ? n : 0);
  if (s->wanted < target) s->wanted = target;
  s->wake.notify_all();
  s->done.wait(l, [&] { return s->sent.load() >= target || g_stop.load(); });
  return 1;
}

int64_t plat_capture_test_sent() {
  std::lock_guard<std::mutex> l(g_api_lock);
  return g_synth ? g_synth->sent.load() : 0;
}

// The bytes depend only on the format and n, so a test can rebuild the frame it expects. `data`
// must hold packed_bytes for the format; an unknown kind writes nothing.
void plat_capture_test_pattern(const plat_capture_format& fmt, int64_t n, uint8_t* data) {
  const int32_t w = fmt.width, h = fmt.height;
  if (w <= 0 || h <= 0 || !data) return;
  // The wrap at 4096 keeps t small enough for the 32-bit sums below; frame 4097 gives 6 again,
  // like frame 1.
  const int32_t t = static_cast<int32_t>(n % 4096) * 6;
  // A diagonal ramp that moves with the frame number and a bar that slides down.
  auto luma = [&](int32_t x, int32_t y) -> uint8_t {
    // With h = 480, frame 100 puts the bar's top at 700 % 480 = 220, so rows 220 to 227 are
    // bright.
    const int32_t bar = static_cast<int32_t>((n * 7) % h);
    if (y >= bar && y < bar + 8) return 235;
    // The ramp runs from 16 to 16 + 127 * 3 / 2 = 206, so the bar at 235 always stands out.
    return static_cast<uint8_t>(16 + ((x + y + t) & 127) * 3 / 2);
  };
  switch (fmt.kind) {
    case plat_cap_yuy2:
    case plat_cap_uyvy: {
      const bool uyvy = fmt.kind == plat_cap_uyvy;
      uint8_t* p = data;
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x + 1 < w + 1; x += 2, p += 4) {
          // The mask keeps 0 to 63 even when y - t is negative, so both chroma values stay between
          // 96 and 159.
          const uint8_t u = static_cast<uint8_t>(128 + ((x + t) & 63) - 32);
          const uint8_t v = static_cast<uint8_t>(128 + ((y - t) & 63) - 32);
          // At an odd width the last pair takes its second luma from one column past the edge,
          // filling the whole pair that packed_bytes counts.
          const uint8_t y0 = luma(x, y), y1 = luma(x + 1, y);
          if (uyvy) {
            p[0] = u; p[1] = y0; p[2] = v; p[3] = y1;
          } else {
            p[0] = y0; p[1] = u; p[2] = y1; p[3] = v;
          }
        }
      break;
    }
    case plat_cap_i420: {
      uint8_t* yp = data;
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) *yp++ = luma(x, y);
      const int32_t cw = (w + 1) / 2, ch = (h + 1) / 2;
      // The U plane follows Y and V follows U, each rounded up: at 5x3, U starts at byte 15, V at
      // 21, and the frame ends at 27.
      uint8_t* up = data + static_cast<size_t>(w) * h;
      uint8_t* vp = up + static_cast<size_t>(cw) * ch;
      for (int32_t y = 0; y < ch; ++y)
        for (int32_t x = 0; x < cw; ++x) {
          *up++ = static_cast<uint8_t>(128 + ((x * 2 + t) & 63) - 32);
          *vp++ = static_cast<uint8_t>(128 + ((y * 2 - t) & 63) - 32);
        }
      break;
    }
    case plat_cap_rgb: {
      const int32_t bpp = (fmt.bits + 7) / 8;
      uint8_t* p = data;
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x, p += bpp) {
          const uint8_t l = luma(x, y);
          const uint8_t b = l, g = static_cast<uint8_t>((x * 2 + t) & 255),
                        r = static_cast<uint8_t>((y * 2 - t) & 255);
          if (bpp == 2) {
            // Five bits a channel with blue lowest, stored low byte first: b = 235, g = 8, r = 16
            // gives 29 + 32 + 2048 = 2109, written as 0x3D, 0x08.
            const uint16_t v = static_cast<uint16_t>((b >> 3) | ((g >> 3) << 5) | ((r >> 3) << 10));
            p[0] = static_cast<uint8_t>(v & 255);
            p[1] = static_cast<uint8_t>(v >> 8);
          } else {
            p[0] = b;
            p[1] = g;
            p[2] = r;
            if (bpp == 4) p[3] = 255;
          }
        }
      break;
    }
    default: break;
  }
}
