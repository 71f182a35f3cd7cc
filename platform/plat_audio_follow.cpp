// The follower: its own demuxer and decoder that track a position the engine gives, so the
// samples at a position never depend on the playback thread, the device or its rate.
// It decodes forward while the position moves on and jumps only when the position does. The
// jump itself is exact: at open every packet's byte offset and time are listed once, a jump
// goes to a packet a little before the target (the decoder's warm-up: bit reservoir, overlap)
// by byte offset and stamps the packets from that list, so the samples after a jump equal a
// decode from the start. Containers whose packets carry no offset or time fall back to the
// demuxer's own seek.
#include "platform/plat_audio_follow.h"

#include "platform/plat_audio_io.h"
#include "platform/plat_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// Named (inside an unnamed one) so a unity build keeps these apart from the player's helpers.
namespace {
namespace follow {
constexpr int rate = 44100;
constexpr int channels = 2;
constexpr double warm_up_s = 0.3;         // decoded and dropped before a jump's target
constexpr int64_t forward_limit = 3 * rate;  // farther ahead than this: jump, don't decode on
constexpr int64_t keep_behind = 8192;       // frames kept before the window before trimming

struct packet_mark {
  int64_t pos;
  int64_t pts;
};
}  // namespace follow
}  // namespace
using follow::channels;
using follow::packet_mark;

struct plat_audio_follower {
  std::string path;
  plat_mem_source mem;  // data null when the file is read by name

  AVFormatContext* fmt = nullptr;
  plat_probe_guard probe;  // beside fmt for as long as it lives
  AVIOContext* avio = nullptr;
  AVCodecContext* dec = nullptr;
  plat_stereo_converter conv;
  AVPacket* pkt = nullptr;
  AVFrame* frame = nullptr;
  int stream_index = -1;
  AVRational time_base{1, 1};
  int64_t start_pts = 0;

  std::vector<packet_mark> marks;  // by byte offset; empty when the container gives none
  std::vector<float> buf;          // decoded frames from buf_first on
  int64_t buf_first = 0;
  int64_t next_frame = -1;  // where counted output goes when a frame has no time (-1: none yet)
  bool at_end = false;
  bool placed = false;  // the buffer follows a jump (none yet after opening)
  std::vector<float> scratch;

  int64_t buf_end() const { return buf_first + static_cast<int64_t>(buf.size() / channels); }
};

namespace {
namespace follow {
void close_input(plat_audio_follower* f) {
  if (f->frame) av_frame_free(&f->frame);
  if (f->pkt) av_packet_free(&f->pkt);
  plat_converter_reset(&f->conv);
  if (f->dec) avcodec_free_context(&f->dec);
  if (f->fmt) avformat_close_input(&f->fmt);
  if (f->avio) {
    av_freep(&f->avio->buffer);
    avio_context_free(&f->avio);
  }
}

bool open_input(plat_audio_follower* f) {
  close_input(f);
  const char* what = f->path.c_str();
  if (f->mem.data) {
    constexpr int io_size = 32768;
    auto* io_buf = static_cast<uint8_t*>(av_malloc(io_size));
    f->mem.pos = 0;
    f->fmt = avformat_alloc_context();
    if (io_buf) f->avio = avio_alloc_context(io_buf, io_size, 0, &f->mem, plat_mem_read, nullptr, plat_mem_seek);
    if (!f->avio) av_free(io_buf);
    if (!f->fmt || !f->avio) {
      close_input(f);
      return false;
    }
    f->fmt->pb = f->avio;
    what = "";
  }
  // A failed open has freed and nulled fmt itself.
  const bool known = plat_open_probed(&f->fmt, what, &f->probe) >= 0;
  const AVCodec* codec = nullptr;
  const int si = !known ? -1 : av_find_best_stream(f->fmt, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
  if (si < 0 || !codec) {
    close_input(f);
    return false;
  }
  f->stream_index = si;
  AVStream* st = f->fmt->streams[si];
  for (unsigned i = 0; i < f->fmt->nb_streams; ++i)
    if (static_cast<int>(i) != si) f->fmt->streams[i]->discard = AVDISCARD_ALL;
  f->time_base = st->time_base;
  f->start_pts = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
  f->dec = avcodec_alloc_context3(codec);
  f->pkt = av_packet_alloc();
  f->frame = av_frame_alloc();
  if (f->time_base.num <= 0 || f->time_base.den <= 0 || !f->dec || !f->pkt || !f->frame ||
      avcodec_parameters_to_context(f->dec, st->codecpar) < 0 ||
      avcodec_open2(f->dec, codec, nullptr) < 0 || f->dec->sample_rate <= 0 ||
      f->dec->ch_layout.nb_channels <= 0 || f->dec->ch_layout.nb_channels > 64) {
    close_input(f);
    return false;
  }
  return true;
}

// Every packet's offset and time, read once from the start. Left empty when any packet lacks
// either, or when they do not rise (the list must give each offset one time).
void list_packets(plat_audio_follower* f) {
  f->marks.clear();
  bool usable = true;
  while (av_read_frame(f->fmt, f->pkt) >= 0) {
    if (f->pkt->stream_index == f->stream_index) {
      const int64_t pts = f->pkt->pts != AV_NOPTS_VALUE ? f->pkt->pts : f->pkt->dts;
      if (f->pkt->pos < 0 || pts == AV_NOPTS_VALUE ||
          (!f->marks.empty() &&
           (f->pkt->pos <= f->marks.back().pos || pts < f->marks.back().pts)))
        usable = false;
      else
        f->marks.push_back({f->pkt->pos, pts});
    }
    av_packet_unref(f->pkt);
    if (!usable) break;
  }
  if (!usable) f->marks.clear();
}

int64_t frame_of_pts(const plat_audio_follower* f, int64_t pts) {
  return av_rescale_q_rnd(pts - f->start_pts, f->time_base, AVRational{1, rate},
                          static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
}

// Puts `count` converted frames that start at absolute frame `at` into the buffer: what lies
// before the buffer's start is dropped, a gap before them is silence.
void place(plat_audio_follower* f, int64_t at, const float* src, int64_t count) {
  if (count <= 0) return;
  if (at < f->buf_first) {
    const int64_t drop = std::min(count, f->buf_first - at);
    src += drop * channels;
    count -= drop;
    at += drop;
    if (count <= 0) return;
  }
  const int64_t end = f->buf_end();
  if (at > end + forward_limit) {
    // A hole in the file's times: start the buffer over there rather than fill it.
    f->buf.clear();
    f->buf_first = at;
  } else if (at > end) {
    f->buf.resize(f->buf.size() + static_cast<size_t>(at - end) * channels, 0.0f);
  }
  const size_t off = static_cast<size_t>(at - f->buf_first) * channels;
  const size_t n = static_cast<size_t>(count) * channels;
  if (f->buf.size() < off + n) f->buf.resize(off + n);
  std::memcpy(f->buf.data() + off, src, n * sizeof(float));
}

void take_frame(plat_audio_follower* f, AVFrame* fr) {
  std::vector<float>* scratch = &f->scratch;
  if (fr->nb_samples <= 0 || !plat_converter_for(&f->conv, fr, rate)) return;
  const int out_max = swr_get_out_samples(f->conv.swr, fr->nb_samples);
  if (out_max <= 0) return;
  scratch->resize(static_cast<size_t>(out_max) * channels);
  uint8_t* out = reinterpret_cast<uint8_t*>(scratch->data());
  const int got = swr_convert(f->conv.swr, &out, out_max,
                              const_cast<const uint8_t**>(fr->extended_data), fr->nb_samples);
  if (got <= 0) return;
  // At the analysis rate each frame goes where its time says (a damaged packet leaves a gap
  // of silence, not a shift); a resampled file is counted on from its first time.
  const int64_t ts = fr->best_effort_timestamp;
  int64_t at = f->next_frame;
  if (ts != AV_NOPTS_VALUE && (fr->sample_rate == rate || at < 0))
    at = frame_of_pts(f, ts);
  else if (at < 0)
    at = 0;  // no time at all: from the start
  place(f, at, scratch->data(), got);
  f->next_frame = at + got;
}

// One packet's worth; false at the end of the file.
bool decode_some(plat_audio_follower* f) {
  if (av_read_frame(f->fmt, f->pkt) < 0) {
    avcodec_send_packet(f->dec, nullptr);
    while (avcodec_receive_frame(f->dec, f->frame) == 0) {
      take_frame(f, f->frame);
      av_frame_unref(f->frame);
    }
    return false;
  }
  if (f->pkt->stream_index == f->stream_index) {
    if (!f->marks.empty() && f->pkt->pos >= 0) {
      // Times from the list: after a jump by offset the demuxer's own guess may be off.
      auto it = std::lower_bound(f->marks.begin(), f->marks.end(), f->pkt->pos,
                                 [](const packet_mark& m, int64_t p) { return m.pos < p; });
      if (it != f->marks.end() && it->pos == f->pkt->pos) f->pkt->pts = f->pkt->dts = it->pts;
    }
    if (avcodec_send_packet(f->dec, f->pkt) == 0) {
      while (avcodec_receive_frame(f->dec, f->frame) == 0) {
        take_frame(f, f->frame);
        av_frame_unref(f->frame);
      }
    }
  }
  av_packet_unref(f->pkt);
  return true;
}

// Goes to a place a little before frame `first` and empties the buffer, which starts there.
void jump(plat_audio_follower* f, int64_t first) {
  f->buf.clear();
  f->buf_first = first;
  f->at_end = false;
  f->placed = true;
  f->next_frame = -1;
  const double target_s = static_cast<double>(first) / rate - warm_up_s;
  const double tb = av_q2d(f->time_base);
  const int64_t target_pts = f->start_pts + static_cast<int64_t>(target_s / tb);
  if (!f->fmt) {
    // A reopen failed before: try again from the top.
  } else if (!f->marks.empty()) {
    // The last packet at or before the target (the list rises in time as in offset).
    auto it = std::upper_bound(f->marks.begin(), f->marks.end(), target_pts,
                               [](int64_t t, const packet_mark& m) { return t < m.pts; });
    if (it != f->marks.begin() && target_s > 0.0) {
      --it;
      if (it != f->marks.begin() &&
          av_seek_frame(f->fmt, -1, it->pos, AVSEEK_FLAG_BYTE) >= 0) {
        avcodec_flush_buffers(f->dec);
        plat_converter_reset(&f->conv);
        return;
      }
    }
  } else if (target_s > 0.0 &&
             avformat_seek_file(f->fmt, f->stream_index, INT64_MIN, target_pts, target_pts,
                                0) >= 0) {
    avcodec_flush_buffers(f->dec);
    plat_converter_reset(&f->conv);
    return;
  }
  // Near the start, or the seek failed: from the top, as a first decode does it.
  if (!open_input(f)) f->at_end = true;
}
}  // namespace follow
}  // namespace

plat_audio_follower* plat_audio_follower_open(const char* path, const uint8_t* mem,
                                              size_t size) {
  auto* f = new plat_audio_follower;
  if (mem && size > 0) {
    f->mem = plat_mem_source{mem, size, 0};
  } else if (path && path[0] && plat_is_regular_file(path)) {
    f->path = path;
  } else {
    delete f;
    return nullptr;
  }
  if (!follow::open_input(f)) {
    delete f;
    return nullptr;
  }
  follow::list_packets(f);
  if (!follow::open_input(f)) {
    follow::close_input(f);
    delete f;
    return nullptr;
  }
  f->buf_first = 0;
  return f;
}

void plat_audio_follower_close(plat_audio_follower* f) {
  if (!f) return;
  follow::close_input(f);
  delete f;
}

bool plat_audio_follower_frames(plat_audio_follower* f, int64_t end, float* out, int n) {
  if (!out || n <= 0) return false;
  std::fill(out, out + static_cast<size_t>(n) * channels, 0.0f);
  if (!f) return false;
  const int64_t first = end - n;
  if (end <= 0) return true;
  // Past the end nothing more comes: the window then stays silent without decoding again.
  if (!f->placed || first < f->buf_first ||
      (end > f->buf_end() + follow::forward_limit && !f->at_end))
    follow::jump(f, first);
  while (f->buf_end() < end && !f->at_end && f->fmt) {
    if (!follow::decode_some(f)) f->at_end = true;
  }
  const int64_t from = std::max(first, f->buf_first);
  const int64_t to = std::min(end, f->buf_end());
  if (to > from)
    std::memcpy(out + (from - first) * channels,
                f->buf.data() + static_cast<size_t>(from - f->buf_first) * channels,
                static_cast<size_t>(to - from) * channels * sizeof(float));
  // The window only moves on: what lies well before it goes.
  if (first - f->buf_first > follow::keep_behind) {
    const int64_t drop = std::min<int64_t>(first - f->buf_first, f->buf_end() - f->buf_first);
    f->buf.erase(f->buf.begin(), f->buf.begin() + static_cast<ptrdiff_t>(drop * channels));
    f->buf_first += drop;
  }
  return true;
}
