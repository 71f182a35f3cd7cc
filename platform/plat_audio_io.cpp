/*
 * Serves FFmpeg bytes from memory, caps how much an open may read while it probes, and keeps a
 * resampler matched to the frames that arrive. The read and seek callbacks share one position in
 * the source. plat_open_probed arms a guard that FFmpeg polls through its interrupt callback and
 * disarms it before returning, so later reads are not limited. The guard must stay at the same
 * address while the context lives, since the callback keeps a pointer to it.
 */
#include "platform/plat_audio_io.h"

#include "platform/plat_audio.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
}

int plat_mem_read(void* opaque, uint8_t* buf, int size) {
  auto* m = static_cast<plat_mem_source*>(opaque);
  const int64_t left = static_cast<int64_t>(m->size) - m->pos;
  // End of data is reported as AVERROR_EOF, not as a read of 0 bytes.
  if (left <= 0 || size <= 0) return AVERROR_EOF;
  const int n = static_cast<int>(std::min<int64_t>(left, size));
  std::memcpy(buf, m->data + m->pos, static_cast<size_t>(n));
  m->pos += n;
  return n;
}

int64_t plat_mem_seek(void* opaque, int64_t offset, int whence) {
  auto* m = static_cast<plat_mem_source*>(opaque);
  const int64_t size = static_cast<int64_t>(m->size);
  // A size query leaves the position alone.
  if (whence & AVSEEK_SIZE) return size;
  int64_t pos;
  switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: pos = offset; break;
    case SEEK_CUR: pos = m->pos + offset; break;
    case SEEK_END: pos = size + offset; break;
    default: return -1;
  }
  // Landing exactly on the size is allowed: the next read then reports the end.
  if (pos < 0 || pos > size) return -1;
  m->pos = pos;
  return pos;
}

std::atomic<int64_t> plat_audio_probe_budget{int64_t{32} << 20};

namespace {
int probe_over_budget(void* opaque) {
  auto* g = static_cast<plat_probe_guard*>(opaque);
  if (!g->probing || !g->fmt || !g->fmt->pb ||
      g->fmt->pb->bytes_read <= plat_audio_probe_budget.load(std::memory_order_relaxed))
    return 0;
  g->tripped = true;
  return 1;
}
}  // namespace

int plat_open_probed(AVFormatContext** fmt, const char* what, plat_probe_guard* guard) {
  *guard = plat_probe_guard{};
  if (!*fmt) *fmt = avformat_alloc_context();
  if (!*fmt) return AVERROR(ENOMEM);
  guard->fmt = *fmt;
  guard->probing = true;
  (*fmt)->interrupt_callback = AVIOInterruptCB{probe_over_budget, guard};
  int r = avformat_open_input(fmt, what, nullptr, nullptr);
  if (r >= 0) r = avformat_find_stream_info(*fmt, nullptr);
  guard->probing = false;
  // avformat_open_input frees the context and nulls *fmt on failure, so the guard's copy is
  // refreshed to avoid a stale pointer.
  guard->fmt = *fmt;
  // A probe cut short can still return success with partial stream info, so a tripped guard turns
  // that into AVERROR_EXIT. The context then stays with the caller.
  return guard->tripped && r >= 0 ? AVERROR_EXIT : r;
}

bool plat_converter_for(plat_stereo_converter* c, const AVFrame* f, int out_rate) {
  AVChannelLayout in{};
  if (f->ch_layout.nb_channels <= 0 || f->ch_layout.nb_channels > 64 || f->sample_rate <= 0)
    return false;
  if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
    av_channel_layout_default(&in, f->ch_layout.nb_channels);
  else if (av_channel_layout_copy(&in, &f->ch_layout) < 0)
    return false;
  if (c->swr && c->in_rate == f->sample_rate && c->in_format == f->format &&
      av_channel_layout_compare(&c->in_layout, &in) == 0) {
    av_channel_layout_uninit(&in);
    return true;
  }
  if (c->swr) swr_free(&c->swr);
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  if (swr_alloc_set_opts2(&c->swr, &stereo, AV_SAMPLE_FMT_FLT, out_rate, &in,
                          static_cast<AVSampleFormat>(f->format), f->sample_rate, 0,
                          nullptr) < 0 ||
      swr_init(c->swr) < 0) {
    if (c->swr) swr_free(&c->swr);
    av_channel_layout_uninit(&in);
    return false;
  }
  av_channel_layout_uninit(&c->in_layout);
  // The struct copy hands the layout's ownership to the converter, so `in` is not uninitialised on
  // this path.
  c->in_layout = in;
  c->in_rate = f->sample_rate;
  c->in_format = f->format;
  return true;
}

void plat_converter_reset(plat_stereo_converter* c) {
  if (c->swr) swr_free(&c->swr);
  av_channel_layout_uninit(&c->in_layout);
  c->in_rate = 0;
  c->in_format = -1;
}
