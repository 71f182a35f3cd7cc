// Audio output through SDL and decoding through FFmpeg's libraries.
// Each stream owns a decoder thread that fills a ring of stereo floats at the device rate; the
// device callback takes whole buffers from the rings of playing streams and mixes them.
// Lock order: the device lock, then a stream's lock.
#include "platform/plat_audio.h"

#include "platform/plat_audio_follow.h"
#include "platform/plat_audio_io.h"
#include "platform/plat_file.h"

#include <SDL2/SDL.h>
#include <sys/stat.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {
constexpr int out_channels = 2;
constexpr int ring_seconds_num = 1;  // one second of look-ahead: the decoder is far faster

void set_err(char* err, size_t size, const char* fmt, const char* a = "", int code = 0) {
  if (!err || size == 0) return;
  if (code != 0) {
    char why[128];
    av_strerror(code, why, sizeof why);
    std::snprintf(err, size, "%s: %s (%s)", fmt, a, why);
  } else {
    std::snprintf(err, size, "%s: %s", fmt, a);
  }
}

struct audio_device {
  std::mutex lock;  // the stream list and the history
  std::vector<plat_audio_stream*> streams;
  SDL_AudioDeviceID id = 0;
  int rate = 0;
  bool subsystem = false;     // we hold a reference on SDL's audio subsystem
  bool direct_driver = false;  // brought up with SDL_AudioInit (the fallback)
  char driver[32] = {};
  char error[128] = {};  // why the last start failed
  float history[plat_audio_history] = {};
  int history_pos = 0;
  int playing_count = 0;  // streams that played in the last callback
  std::vector<float> mix;
};
// Never destroyed: the device thread may still run while the process exits.
audio_device& dev = *new audio_device;
std::mutex dev_init_lock;  // init and quit
}  // namespace

struct plat_audio_stream {
  // Decoder side: touched only by the decoder thread after open.
  AVFormatContext* fmt = nullptr;
  plat_probe_guard probe;  // beside fmt for as long as it lives
  AVCodecContext* dec = nullptr;
  plat_stereo_converter conv;
  AVIOContext* avio = nullptr;
  AVPacket* pkt = nullptr;
  AVFrame* frame = nullptr;
  int stream_index = -1;
  AVRational time_base{1, 1};
  int64_t start_pts = 0;
  double skip_to = -1.0;  // seconds: decoded audio before this is dropped (after a seek)
  std::vector<uint8_t> mem;  // the file, when opened from memory
  std::string path;          // the file, when opened by name
  plat_mem_source mem_src;  // reads `mem`
  std::vector<float> pending;  // decoded frames not yet in the ring
  size_t pending_off = 0;
  int out_rate = 0;

  // Shared: guarded by m.
  std::mutex m;
  std::condition_variable cv;
  std::vector<float> ring;
  size_t ring_head = 0, ring_count = 0;  // in floats
  bool seek_pending = false;
  double seek_to = 0.0;
  bool eof = false;
  bool quit = false;
  std::atomic<bool> playing{false};
  std::thread thread;

  // Analysis: the caller's own decoder, opened at its first use.
  plat_audio_follower* follower = nullptr;
  bool follower_failed = false;

  size_t space() const { return ring.size() - ring_count; }
  void ring_push(const float* src, size_t n) {
    for (size_t i = 0; i < n; ++i) ring[(ring_head + ring_count + i) % ring.size()] = src[i];
    ring_count += n;
  }
  // Adds n floats from the ring into dst and drops them.
  void ring_take_add(float* dst, size_t n) {
    for (size_t i = 0; i < n; ++i) dst[i] += ring[(ring_head + i) % ring.size()];
    ring_head = (ring_head + n) % ring.size();
    ring_count -= n;
  }
};

namespace {
void audio_callback(void*, Uint8* stream, int len) {
  const size_t n = static_cast<size_t>(len < 0 ? 0 : len) / sizeof(float);
  float* out = reinterpret_cast<float*>(stream);
  std::lock_guard<std::mutex> lk(dev.lock);
  std::fill(out, out + n, 0.0f);
  int playing = 0;
  for (plat_audio_stream* s : dev.streams) {
    if (!s->playing.load(std::memory_order_acquire)) continue;
    ++playing;
    bool took = false;
    {
      std::lock_guard<std::mutex> sl(s->m);
      // Whole buffers only: a part-filled ring (just after a seek) waits rather than leaving a gap.
      if (s->ring_count >= n || (s->eof && !s->seek_pending && s->ring_count > 0)) {
        s->ring_take_add(out, std::min(n, s->ring_count));
        took = true;
      }
    }
    if (took) s->cv.notify_one();
  }
  for (size_t i = 0; i < n; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
  for (size_t i = 0; i + 1 < n; i += out_channels) {
    dev.history[dev.history_pos] = 0.5f * (out[i] + out[i + 1]);
    dev.history_pos = (dev.history_pos + 1) % plat_audio_history;
  }
  dev.playing_count = playing;
}

bool open_device_locked() {
  SDL_AudioSpec want{}, have{};
  want.freq = 44100;
  want.format = AUDIO_F32SYS;
  want.channels = out_channels;
  want.samples = 1024;
  want.callback = audio_callback;
  SDL_AudioDeviceID id =
      SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (id == 0) return false;
  if (have.freq <= 0 || have.freq > 384000) {
    SDL_CloseAudioDevice(id);
    return false;
  }
  {
    std::lock_guard<std::mutex> lk(dev.lock);
    dev.id = id;
    dev.rate = have.freq;
    std::fill(std::begin(dev.history), std::end(dev.history), 0.0f);
    dev.history_pos = 0;
    dev.playing_count = 0;
  }
  const char* name = SDL_GetCurrentAudioDriver();
  std::snprintf(dev.driver, sizeof dev.driver, "%s", name ? name : "");
  SDL_PauseAudioDevice(id, 0);
  return true;
}

void drop_subsystem_locked() {
  if (dev.direct_driver) SDL_AudioQuit();
  if (dev.subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  dev.direct_driver = false;
  dev.subsystem = false;
}

// ---- decoding (decoder thread) ----

void free_decoder(plat_audio_stream* s) {
  if (s->frame) av_frame_free(&s->frame);
  if (s->pkt) av_packet_free(&s->pkt);
  plat_converter_reset(&s->conv);
  if (s->dec) avcodec_free_context(&s->dec);
  if (s->fmt) avformat_close_input(&s->fmt);
  if (s->avio) {
    av_freep(&s->avio->buffer);
    avio_context_free(&s->avio);
  }
}

// Converts one decoded frame into pending stereo floats, dropping what lies before skip_to.
void take_frame(plat_audio_stream* s, AVFrame* f) {
  if (f->nb_samples <= 0 || !plat_converter_for(&s->conv, f, s->out_rate)) return;
  int skip = 0;
  if (s->skip_to >= 0.0) {
    const int64_t ts = f->best_effort_timestamp;
    if (ts != AV_NOPTS_VALUE) {
      const double start = static_cast<double>(ts - s->start_pts) * av_q2d(s->time_base);
      const double drop = (s->skip_to - start) * f->sample_rate;
      if (drop >= f->nb_samples) return;  // wholly before the target
      skip = drop > 0.0 ? static_cast<int>(drop + 0.5) : 0;
      skip = std::min(skip, f->nb_samples);
    }
    s->skip_to = -1.0;
  }
  const int in_count = f->nb_samples - skip;
  if (in_count <= 0) return;
  const uint8_t* in[64] = {};
  const int bps = av_get_bytes_per_sample(static_cast<AVSampleFormat>(f->format));
  const int ch = f->ch_layout.nb_channels;
  if (bps <= 0) return;
  if (av_sample_fmt_is_planar(static_cast<AVSampleFormat>(f->format))) {
    for (int c = 0; c < ch && c < 64; ++c)
      in[c] = f->extended_data[c] + static_cast<size_t>(skip) * bps;
  } else {
    in[0] = f->extended_data[0] + static_cast<size_t>(skip) * bps * ch;
  }
  const int out_max = swr_get_out_samples(s->conv.swr, in_count);
  if (out_max <= 0) return;
  const size_t base = s->pending.size();
  s->pending.resize(base + static_cast<size_t>(out_max) * out_channels);
  uint8_t* out = reinterpret_cast<uint8_t*>(s->pending.data() + base);
  const int got = swr_convert(s->conv.swr, &out, out_max, in, in_count);
  s->pending.resize(base + static_cast<size_t>(got > 0 ? got : 0) * out_channels);
}

void receive_frames(plat_audio_stream* s) {
  while (avcodec_receive_frame(s->dec, s->frame) == 0) {
    take_frame(s, s->frame);
    av_frame_unref(s->frame);
  }
}

// Decodes one packet's worth into pending; false at the end of the file.
bool decode_some(plat_audio_stream* s) {
  const int r = av_read_frame(s->fmt, s->pkt);
  if (r < 0) {
    avcodec_send_packet(s->dec, nullptr);  // drain what the decoder holds
    receive_frames(s);
    if (s->conv.swr) {
      // The resampler's own tail.
      const int out_max = swr_get_out_samples(s->conv.swr, 0);
      if (out_max > 0) {
        const size_t base = s->pending.size();
        s->pending.resize(base + static_cast<size_t>(out_max) * out_channels);
        uint8_t* out = reinterpret_cast<uint8_t*>(s->pending.data() + base);
        const int got = swr_convert(s->conv.swr, &out, out_max, nullptr, 0);
        s->pending.resize(base + static_cast<size_t>(got > 0 ? got : 0) * out_channels);
      }
    }
    return false;
  }
  if (s->pkt->stream_index == s->stream_index) {
    // A damaged packet is skipped; the decoder resynchronises on the next one.
    if (avcodec_send_packet(s->dec, s->pkt) == 0) receive_frames(s);
  }
  av_packet_unref(s->pkt);
  return true;
}

void do_seek(plat_audio_stream* s, double seconds) {
  if (seconds < 0.0) seconds = 0.0;
  const double tb = av_q2d(s->time_base);
  const int64_t target = s->start_pts + static_cast<int64_t>(seconds / tb);
  avformat_seek_file(s->fmt, s->stream_index, INT64_MIN, target, target, 0);
  avcodec_flush_buffers(s->dec);
  plat_converter_reset(&s->conv);  // no stale samples from before the seek
  s->pending.clear();
  s->pending_off = 0;
  s->skip_to = seconds;
}

void decoder_main(plat_audio_stream* s) {
  bool at_end = false;
  for (;;) {
    std::unique_lock<std::mutex> lk(s->m);
    s->cv.wait(lk, [&] {
      return s->quit || s->seek_pending ||
             (s->pending_off < s->pending.size() ? s->space() > 0 : !at_end);
    });
    if (s->quit) break;
    if (s->seek_pending) {
      const double to = s->seek_to;
      s->seek_pending = false;
      s->ring_head = s->ring_count = 0;
      s->eof = false;
      at_end = false;
      lk.unlock();
      do_seek(s, to);
      continue;
    }
    if (s->pending_off < s->pending.size()) {
      const size_t n = std::min(s->space(), s->pending.size() - s->pending_off);
      s->ring_push(s->pending.data() + s->pending_off, n);
      s->pending_off += n;
      if (s->pending_off >= s->pending.size()) {
        s->pending.clear();
        s->pending_off = 0;
        if (at_end) s->eof = true;
      }
      continue;
    }
    lk.unlock();
    if (!decode_some(s)) {
      at_end = true;
      std::lock_guard<std::mutex> g(s->m);
      if (!s->seek_pending && s->pending.empty()) s->eof = true;
    }
  }
}

plat_audio_stream* open_common(plat_audio_stream* s, const char* what, char* err,
                               size_t err_size) {
  auto fail = [&](const char* why, int code) -> plat_audio_stream* {
    set_err(err, err_size, why, what, code);
    free_decoder(s);
    delete s;
    return nullptr;
  };
  int r = plat_open_probed(&s->fmt, what, &s->probe);
  if (s->probe.tripped) {
    char why[48];
    std::snprintf(why, sizeof why, "no music in the first %lld MiB",
                  static_cast<long long>(plat_audio_probe_budget.load() >> 20));
    return fail(why, 0);
  }
  if (r < 0) return fail(s->fmt ? "no stream info" : "can't open", r);
  const AVCodec* codec = nullptr;
  r = av_find_best_stream(s->fmt, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
  if (r < 0 || !codec) return fail("no audio stream", r < 0 ? r : 0);
  s->stream_index = r;
  AVStream* st = s->fmt->streams[r];
  s->time_base = st->time_base;
  if (s->time_base.num <= 0 || s->time_base.den <= 0) return fail("bad time base", 0);
  s->start_pts = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
  s->dec = avcodec_alloc_context3(codec);
  if (!s->dec) return fail("out of memory", 0);
  if ((r = avcodec_parameters_to_context(s->dec, st->codecpar)) < 0) return fail("bad codec", r);
  if ((r = avcodec_open2(s->dec, codec, nullptr)) < 0) return fail("can't start decoder", r);
  if (s->dec->sample_rate <= 0 || s->dec->ch_layout.nb_channels <= 0 ||
      s->dec->ch_layout.nb_channels > 64)
    return fail("bad audio format", 0);
  s->pkt = av_packet_alloc();
  s->frame = av_frame_alloc();
  if (!s->pkt || !s->frame) return fail("out of memory", 0);
  s->out_rate = plat_audio_rate();
  s->ring.assign(static_cast<size_t>(s->out_rate) * out_channels * ring_seconds_num, 0.0f);
  s->thread = std::thread(decoder_main, s);
  std::lock_guard<std::mutex> lk(dev.lock);
  dev.streams.push_back(s);
  return s;
}

// No driver asked for, no sound card and no sound server: trying the real drivers would only
// print their complaints, so the silent device is taken at once.
bool no_sound_hardware() {
  const char* asked = SDL_getenv("SDL_AUDIODRIVER");
  if (asked && asked[0]) return false;
  struct stat st {};
  if (::stat("/dev/snd", &st) == 0) return false;
  const char* run = SDL_getenv("XDG_RUNTIME_DIR");
  if (run && run[0]) {
    char sock[512];
    std::snprintf(sock, sizeof sock, "%s/pulse/native", run);
    if (::stat(sock, &st) == 0) return false;
    std::snprintf(sock, sizeof sock, "%s/pipewire-0", run);
    if (::stat(sock, &st) == 0) return false;
  }
  return true;
}

bool ensure_device(char* err, size_t err_size) {
  if (plat_audio_init() != 0 || plat_audio_rate() <= 0) {
    set_err(err, err_size, "no audio output", dev.error);
    return false;
  }
  return true;
}
}  // namespace

// SDL keeps an error text per calling thread and frees it only for its own threads: the
// device is brought up and down on a short-lived thread that cleans up after itself.
template <class F>
void run_on_sdl_helper(F&& f) {
  std::thread t([&] {
    f();
    SDL_TLSCleanup();
  });
  t.join();
}

int plat_audio_init() {
  std::lock_guard<std::mutex> g(dev_init_lock);
  if (dev.id != 0) return 0;
  av_log_set_level(AV_LOG_FATAL);  // damaged files are reported by our own log lines
  bool ok = false;
  run_on_sdl_helper([&] {
    if (!no_sound_hardware() && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      dev.subsystem = true;
      if (open_device_locked()) {
        ok = true;
        return;
      }
      drop_subsystem_locked();
    }
    // No sound card (or no server): a silent device keeps the timing of playback.
    if (SDL_AudioInit("dummy") == 0) {
      dev.direct_driver = true;
      if (open_device_locked()) {
        ok = true;
        return;
      }
      drop_subsystem_locked();
    }
    const char* e = SDL_GetError();
    std::snprintf(dev.error, sizeof dev.error, "%s", e && e[0] ? e : "no audio driver");
  });
  return ok ? 0 : -1;
}

void plat_audio_quit() {
  std::lock_guard<std::mutex> g(dev_init_lock);
  run_on_sdl_helper([&] {
    if (dev.id != 0) {
      SDL_CloseAudioDevice(dev.id);  // waits for the callback to finish
      std::lock_guard<std::mutex> lk(dev.lock);
      dev.id = 0;
      dev.rate = 0;
      dev.playing_count = 0;
    }
    drop_subsystem_locked();
  });
  dev.driver[0] = 0;
}

int plat_audio_rate() {
  std::lock_guard<std::mutex> lk(dev.lock);
  return dev.rate;
}

const char* plat_audio_driver() { return dev.driver; }

plat_audio_stream* plat_audio_open_file(const char* path, char* err, size_t err_size) {
  if (err && err_size) err[0] = 0;
  if (!path || !path[0]) {
    set_err(err, err_size, "no file name", "");
    return nullptr;
  }
  if (!plat_is_regular_file(path)) {
    set_err(err, err_size, "not a file", path);
    return nullptr;
  }
  if (!ensure_device(err, err_size)) return nullptr;
  auto* s = new plat_audio_stream;
  s->path = path;
  return open_common(s, path, err, err_size);
}

plat_audio_stream* plat_audio_open_memory(const uint8_t* data, size_t size, char* err,
                                          size_t err_size) {
  if (err && err_size) err[0] = 0;
  if (!data || size == 0) {
    set_err(err, err_size, "empty file", "(memory)");
    return nullptr;
  }
  if (!ensure_device(err, err_size)) return nullptr;
  auto* s = new plat_audio_stream;
  s->mem.assign(data, data + size);
  s->mem_src = plat_mem_source{s->mem.data(), s->mem.size(), 0};
  constexpr int io_size = 32768;
  auto* buf = static_cast<uint8_t*>(av_malloc(io_size));
  s->fmt = avformat_alloc_context();
  if (buf) s->avio = avio_alloc_context(buf, io_size, 0, &s->mem_src, plat_mem_read, nullptr, plat_mem_seek);
  if (!buf || !s->fmt || !s->avio) {
    if (!s->avio) av_free(buf);
    free_decoder(s);
    delete s;
    set_err(err, err_size, "out of memory", "(memory)");
    return nullptr;
  }
  s->fmt->pb = s->avio;
  return open_common(s, "(memory)", err, err_size);
}

void plat_audio_close(plat_audio_stream* s) {
  if (!s) return;
  {
    std::lock_guard<std::mutex> lk(dev.lock);
    dev.streams.erase(std::remove(dev.streams.begin(), dev.streams.end(), s), dev.streams.end());
  }
  {
    std::lock_guard<std::mutex> sl(s->m);
    s->quit = true;
  }
  s->cv.notify_all();
  if (s->thread.joinable()) s->thread.join();
  free_decoder(s);
  plat_audio_follower_close(s->follower);
  delete s;
}

void plat_audio_play(plat_audio_stream* s) {
  if (s) s->playing.store(true, std::memory_order_release);
}

void plat_audio_stop(plat_audio_stream* s) {
  if (s) s->playing.store(false, std::memory_order_release);
}

bool plat_audio_playing(const plat_audio_stream* s) {
  return s && s->playing.load(std::memory_order_acquire);
}

void plat_audio_seek(plat_audio_stream* s, double seconds) {
  if (!s) return;
  if (!(seconds >= 0.0)) seconds = 0.0;  // also NaN
  if (seconds > 1e7) seconds = 1e7;
  {
    std::lock_guard<std::mutex> sl(s->m);
    s->seek_to = seconds;
    s->seek_pending = true;
    s->ring_head = s->ring_count = 0;  // nothing from the old position plays after this
  }
  s->cv.notify_all();
}

bool plat_audio_recent(float* out, int n) {
  if (!out || n <= 0) return false;
  n = std::min(n, plat_audio_history);
  std::lock_guard<std::mutex> lk(dev.lock);
  bool any = false;
  for (const plat_audio_stream* s : dev.streams)
    if (s->playing.load(std::memory_order_acquire)) any = true;
  if (!any || dev.id == 0) {
    std::fill(out, out + n, 0.0f);
    return false;
  }
  int pos = (dev.history_pos - n + plat_audio_history) % plat_audio_history;
  for (int i = 0; i < n; ++i) {
    out[i] = dev.history[pos];
    pos = (pos + 1) % plat_audio_history;
  }
  return true;
}

bool plat_audio_frames_at(plat_audio_stream* s, int64_t end, float* out, int n) {
  if (!out || n <= 0) return false;
  if (s && !s->follower && !s->follower_failed) {
    s->follower = s->mem.empty()
                      ? plat_audio_follower_open(s->path.c_str(), nullptr, 0)
                      : plat_audio_follower_open(nullptr, s->mem.data(), s->mem.size());
    s->follower_failed = s->follower == nullptr;
  }
  if (!s || !s->follower) {
    std::fill(out, out + static_cast<size_t>(n) * out_channels, 0.0f);
    return false;
  }
  return plat_audio_follower_frames(s->follower, end, out, n);
}
