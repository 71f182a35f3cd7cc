// AVI clips through libavformat / libavcodec / libswscale.
// Frame n is the stream's timestamp first + n (AVI video counts time in frames). A table of
// the stream's packets (from the file's index, or one pass over the file when it has none)
// gives the key frames and the number of complete frames.
#include "platform/plat_avi.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/plat_file.h"

namespace {

constexpr int32_t max_side = 16384;
constexpr int64_t max_pixels = int64_t{4096} * 4096;  // 64 MB a frame at most

struct frame_holder {
  AVFrame* f = nullptr;
  int32_t no = -1;  // frame number of the picture it holds, -1 for none
};

}  // namespace

struct plat_avi {
  std::string url;
  AVFormatContext* fmt = nullptr;
  AVCodecContext* dec = nullptr;
  AVPacket* pkt = nullptr;
  SwsContext* sws = nullptr;
  // What the context was built for (size, format) and the colour details set on it.
  int sws_w = -1, sws_h = -1, sws_fmt = -1, sws_space = -1, sws_full = -1;
  int stream = -1;
  int32_t width = 0, height = 0, length = 0;
  int64_t first_ts = 0;   // decode timestamp of the stream's first packet
  int64_t disp_base = 0;  // timestamp of the first picture shown: frame 0
  bool learning = false;  // the first picture sets disp_base
  bool demuxer_index = false;  // av_seek_frame can work
  bool demux_done = false;     // the end of the file was fed to the decoder
  std::vector<int32_t> keys;   // key frame numbers, ascending
  std::vector<int32_t> empty;  // frames stored as empty chunks (the frame before repeats)
  frame_holder cur, ahead, work;
  int32_t next_guess = 0;      // number for an output frame without a timestamp
  plat_avi_stats stats{};
};

namespace {

void release_format(plat_avi* a) {
  if (a->dec) avcodec_free_context(&a->dec);
  if (a->fmt) avformat_close_input(&a->fmt);
}

// Opens the container with the AVI demuxer only and the plain file protocol only, so a name
// can never reach a network protocol or another demuxer that opens further files.
int open_container(plat_avi* a) {
  const AVInputFormat* avi = av_find_input_format("avi");
  if (!avi) return AVERROR_DEMUXER_NOT_FOUND;
  AVDictionary* opts = nullptr;
  av_dict_set(&opts, "protocol_whitelist", "file", 0);
  a->fmt = avformat_alloc_context();
  if (!a->fmt) return AVERROR(ENOMEM);
  a->fmt->flags |= AVFMT_FLAG_DISCARD_CORRUPT;
  int r = avformat_open_input(&a->fmt, a->url.c_str(), avi, &opts);
  av_dict_free(&opts);
  return r;  // avformat_open_input frees the context on failure
}

int open_decoder(plat_avi* a) {
  const AVCodecParameters* par = a->fmt->streams[a->stream]->codecpar;
  const AVCodec* codec = avcodec_find_decoder(par->codec_id);
  if (!codec) return AVERROR_DECODER_NOT_FOUND;
  a->dec = avcodec_alloc_context3(codec);
  if (!a->dec) return AVERROR(ENOMEM);
  int r = avcodec_parameters_to_context(a->dec, par);
  if (r < 0) return r;
  a->dec->thread_count = 1;  // rows decode in parallel already
  return avcodec_open2(a->dec, codec, nullptr);
}

// Frame table from the demuxer's index; false when the index holds nothing for the stream.
bool table_from_index(plat_avi* a, int64_t file_size, int32_t* complete) {
  AVStream* st = a->fmt->streams[a->stream];
  int count = avformat_index_get_entries_count(st);
  if (count <= 0) return false;
  a->first_ts = avformat_index_get_entry(st, 0)->timestamp;
  int32_t n = 0;
  for (int i = 0; i < count; ++i) {
    const AVIndexEntry* e = avformat_index_get_entry(st, i);
    // A chunk that runs past the end of a cut-off file ends the readable frames. The index
    // holds the chunk's header position: its data starts 8 bytes later.
    if (file_size > 0 && e->pos + 8 + e->size > file_size) break;
    int64_t no = e->timestamp - a->first_ts;
    if (no < 0 || no >= INT32_MAX) break;
    if (e->flags & AVINDEX_KEYFRAME) a->keys.push_back(static_cast<int32_t>(no));
    if (e->size == 0) a->empty.push_back(static_cast<int32_t>(no));
    n = static_cast<int32_t>(no + 1);
  }
  *complete = n;
  return true;
}

// One pass over the packets of a file without an index.
void table_from_scan(plat_avi* a, int32_t* complete) {
  bool first = true;
  int32_t n = 0;
  while (av_read_frame(a->fmt, a->pkt) >= 0) {
    if (a->pkt->stream_index == a->stream && !(a->pkt->flags & AV_PKT_FLAG_CORRUPT)) {
      int64_t ts = a->pkt->dts != AV_NOPTS_VALUE ? a->pkt->dts : a->pkt->pts;
      if (ts == AV_NOPTS_VALUE) ts = first ? 0 : a->first_ts + n;
      if (first) a->first_ts = ts, first = false;
      int64_t no = ts - a->first_ts;
      if (no >= 0 && no < INT32_MAX) {
        if (a->pkt->flags & AV_PKT_FLAG_KEY) a->keys.push_back(static_cast<int32_t>(no));
        if (a->pkt->size == 0) a->empty.push_back(static_cast<int32_t>(no));
        n = std::max(n, static_cast<int32_t>(no + 1));
      }
    }
    av_packet_unref(a->pkt);
  }
  for (auto* v : {&a->keys, &a->empty}) {
    std::sort(v->begin(), v->end());
    v->erase(std::unique(v->begin(), v->end()), v->end());
  }
  *complete = n;
}

void drop(frame_holder& h) {
  av_frame_unref(h.f);
  h.no = -1;
}

// Back to the start of the stream with an empty decoder: by the index when there is one,
// else by opening the container again.
int rewind_to(plat_avi* a, int32_t key) {
  ++a->stats.seeks;
  drop(a->cur);
  drop(a->ahead);
  a->demux_done = false;
  a->next_guess = key;
  if (a->demuxer_index &&
      av_seek_frame(a->fmt, a->stream, a->first_ts + key, AVSEEK_FLAG_BACKWARD) >= 0) {
    avcodec_flush_buffers(a->dec);
    return 0;
  }
  avformat_close_input(&a->fmt);
  if (open_container(a) < 0) {
    a->fmt = nullptr;
    return -1;
  }
  avcodec_flush_buffers(a->dec);
  a->next_guess = 0;
  return 0;
}

// The next picture out of the decoder into `h`; -1 at the end or when nothing can be read.
int next_picture(plat_avi* a, frame_holder& h) {
  if (!a->fmt) return -1;
  for (;;) {
    int r = avcodec_receive_frame(a->dec, h.f);
    if (r == 0) {
      ++a->stats.decoded;
      int64_t ts = h.f->best_effort_timestamp;
      if (a->learning) {
        a->learning = false;
        // With reordered frames (B-frames) the first picture comes out stamped a few frames
        // late; more than the decoder's delay means the first frames were lost instead.
        if (ts != AV_NOPTS_VALUE && ts >= a->first_ts &&
            ts - a->first_ts <= std::max(a->dec->has_b_frames, 0))
          a->disp_base = ts;
      }
      int64_t no = ts != AV_NOPTS_VALUE ? ts - a->disp_base : a->next_guess;
      if (no < 0) no = 0;
      if (no > INT32_MAX - 1) no = INT32_MAX - 1;
      h.no = static_cast<int32_t>(no);
      a->next_guess = h.no + 1;
      return 0;
    }
    if (r != AVERROR(EAGAIN) || a->demux_done) return -1;
    r = av_read_frame(a->fmt, a->pkt);
    if (r < 0) {
      a->demux_done = true;
      avcodec_send_packet(a->dec, nullptr);
      continue;
    }
    // An empty chunk repeats the frame before it; fed to the decoder it would mean "flush".
    if (a->pkt->stream_index == a->stream && a->pkt->size > 0) {
      // A damaged packet is dropped by the decoder; the frames around it still play.
      avcodec_send_packet(a->dec, a->pkt);
    }
    av_packet_unref(a->pkt);
  }
}

// The key frame at or before n (0 when the table has none before it).
int32_t key_before(const plat_avi* a, int32_t n) {
  auto it = std::upper_bound(a->keys.begin(), a->keys.end(), n);
  return it == a->keys.begin() ? 0 : *(it - 1);
}

bool is_empty_chunk(const plat_avi* a, int32_t n) {
  return std::binary_search(a->empty.begin(), a->empty.end(), n);
}

// Leaves the picture for frame n in a->cur (or the nearest one before it). -1 when none.
int find_picture(plat_avi* a, int32_t n) {
  if (a->cur.no == n) return 0;
  // Decoding on costs n - cur frames, a seek about n - key + 1 (key numbers count packets,
  // which with B-frames run ahead of the pictures they show).
  int32_t key = key_before(a, n);
  bool on = (a->cur.no >= 0 && a->cur.no < n && key <= a->cur.no + 1) ||
            (a->ahead.no >= 0 && a->ahead.no <= n && key <= a->ahead.no + 1);
  int32_t from = -1;  // key of the last seek in this call, -1 while decoding on
  int rewinds = 0;
  if (!on) {
    from = key;
    if (rewind_to(a, from) < 0) return -1;
  }
  for (;;) {
    if (a->ahead.no >= 0) {
      std::swap(a->work, a->ahead);
      a->ahead.no = -1;
    } else if (next_picture(a, a->work) < 0) {
      return a->cur.no >= 0 ? 0 : -1;  // past the last picture: the last one stays
    }
    int32_t m = a->work.no;
    if (m <= n) {
      std::swap(a->cur, a->work);
      drop(a->work);
      if (m == n) return 0;
      continue;
    }
    // Frame n did not come out. An empty chunk in the file repeats the picture before it.
    if (a->cur.no >= 0 && is_empty_chunk(a, n)) {
      std::swap(a->ahead, a->work);
      return 0;
    }
    // Otherwise the decoder dropped it: after a seek some decoders skip the B-frames up to
    // the next key frame, and a damaged file can mark a frame key that is not. Start one key
    // frame earlier, at last from the start.
    if (from != 0 && rewinds < 4) {
      ++rewinds;
      from = from < 0 ? key : (rewinds == 4 ? 0 : key_before(a, from - 1));
      if (rewind_to(a, from) < 0) return -1;
      continue;
    }
    // Nothing better: the nearest picture before n, else the one after it.
    if (a->cur.no >= 0) {
      std::swap(a->ahead, a->work);
    } else {
      std::swap(a->cur, a->work);
      drop(a->work);
    }
    return 0;
  }
}

// In a cut-off file with reordered frames (B-frames) whole packets do not mean whole
// pictures, and the decoder's guessed times for the last pictures depend on the packets
// that follow them. Only the pictures before the last key frame, less the reorder delay,
// are numbered for certain.
// The file stops inside the last chunk the demuxer's index knows (the index keeps each
// chunk's header position and the size the header declares).
bool ends_inside_chunk(plat_avi* a, int64_t file_size) {
  if (file_size <= 0 || !a->fmt) return false;
  AVStream* st = a->fmt->streams[a->stream];
  const int count = avformat_index_get_entries_count(st);
  if (count <= 0) return false;
  const AVIndexEntry* e = avformat_index_get_entry(st, count - 1);
  return e && e->pos + 8 + e->size > file_size;
}

int32_t pictures_before_tail(const plat_avi* a, int32_t length) {
  const int32_t delay = std::clamp(a->dec->has_b_frames, 0, 16);
  const int32_t n = key_before(a, length - 1) - delay - 1;
  return std::clamp(n, std::min(length, 1), length);
}

int convert(plat_avi* a, const AVFrame* f, uint8_t* dst) {
  if (f->width <= 0 || f->height <= 0 || f->format < 0) return -1;
  auto fmt = static_cast<AVPixelFormat>(f->format);
  // The full-range "J" formats are their plain twins with the full range set.
  int full = f->color_range == AVCOL_RANGE_JPEG;
  switch (fmt) {
    case AV_PIX_FMT_YUVJ420P: fmt = AV_PIX_FMT_YUV420P, full = 1; break;
    case AV_PIX_FMT_YUVJ422P: fmt = AV_PIX_FMT_YUV422P, full = 1; break;
    case AV_PIX_FMT_YUVJ444P: fmt = AV_PIX_FMT_YUV444P, full = 1; break;
    case AV_PIX_FMT_YUVJ440P: fmt = AV_PIX_FMT_YUV440P, full = 1; break;
    case AV_PIX_FMT_YUVJ411P: fmt = AV_PIX_FMT_YUV411P, full = 1; break;
    default: break;
  }
  // The context is kept while size and format stay. Not sws_getCachedContext: swscale adds
  // flags of its own for 4:4:4 input and odd widths, so the cached one compares unequal and
  // is rebuilt with the default colour details on every frame.
  if (!a->sws || f->width != a->sws_w || f->height != a->sws_h || fmt != a->sws_fmt) {
    sws_freeContext(a->sws);
    a->sws = sws_getContext(f->width, f->height, fmt, a->width, a->height, AV_PIX_FMT_BGRA,
                            SWS_BICUBIC, nullptr, nullptr, nullptr);
    a->sws_space = -1;  // a new context has the default colour details
    if (!a->sws) {
      a->sws_w = -1;
      return -1;
    }
    a->sws_w = f->width;
    a->sws_h = f->height;
    a->sws_fmt = fmt;
  }
  // The frame's own range and matrix, as the command-line tools apply them.
  int space = f->colorspace != AVCOL_SPC_UNSPECIFIED ? f->colorspace : SWS_CS_DEFAULT;
  if (space != a->sws_space || full != a->sws_full) {
    sws_setColorspaceDetails(a->sws, sws_getCoefficients(space), full,
                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    a->sws_space = space;
    a->sws_full = full;
  }
  // Bottom row first: write from the last row upwards.
  int stride = a->width * 4;
  uint8_t* planes[4] = {dst + static_cast<size_t>(a->height - 1) * stride, nullptr, nullptr,
                        nullptr};
  int strides[4] = {-stride, 0, 0, 0};
  if (sws_scale(a->sws, f->data, f->linesize, 0, f->height, planes, strides) != a->height)
    return -1;
  // A source with an alpha plane keeps it in the output; the engine's frames are opaque.
  const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(fmt);
  if (desc && (desc->flags & AV_PIX_FMT_FLAG_ALPHA)) {
    size_t count = static_cast<size_t>(a->width) * a->height;
    for (size_t i = 0; i < count; ++i) dst[i * 4 + 3] = 255;
  }
  return 0;
}

}  // namespace

int32_t plat_avi_open(const char* path, plat_avi** out, plat_avi_info* info, plat_avi_step* step) {
  static std::once_flag quiet;
  // Damaged files are reported by the engine's own lines.
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });
  *out = nullptr;
  *info = plat_avi_info{};
  *step = plat_avi_no_file;
  if (!path || !*path || !plat_is_regular_file(path)) return AVERROR(ENOENT);
  auto* a = new plat_avi;
  a->url = std::string("file:") + path;
  int r = open_container(a);
  if (r < 0) {
    a->fmt = nullptr;
    delete a;
    return r;
  }
  for (unsigned i = 0; i < a->fmt->nb_streams; ++i) {
    const AVStream* st = a->fmt->streams[i];
    if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
        !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
      a->stream = static_cast<int>(i);
      break;
    }
  }
  auto fail = [&](plat_avi_step s, int code) {
    *step = s;
    release_format(a);
    delete a;
    return code != 0 ? code : -1;
  };
  if (a->stream < 0) return fail(plat_avi_no_video, AVERROR_STREAM_NOT_FOUND);
  const AVStream* st = a->fmt->streams[a->stream];
  const AVCodecParameters* par = st->codecpar;
  if (par->width <= 0 || par->height <= 0 || par->width > max_side || par->height > max_side ||
      int64_t{par->width} * par->height > max_pixels || st->time_base.num <= 0 ||
      st->time_base.den <= 0)
    return fail(plat_avi_no_info, AVERROR_INVALIDDATA);
  a->width = par->width;
  a->height = par->height;
  r = open_decoder(a);
  if (r < 0) return fail(plat_avi_no_decoder, -1);
  a->pkt = av_packet_alloc();
  a->cur.f = av_frame_alloc();
  a->ahead.f = av_frame_alloc();
  a->work.f = av_frame_alloc();
  if (!a->pkt || !a->cur.f || !a->ahead.f || !a->work.f) {
    plat_avi_close(a);
    *step = plat_avi_no_decoder;
    return -1;
  }
  int64_t declared = st->nb_frames;
  int64_t file_size = a->fmt->pb ? avio_size(a->fmt->pb) : -1;
  int32_t complete = 0;
  a->demuxer_index = table_from_index(a, file_size, &complete);
  if (!a->demuxer_index) {
    table_from_scan(a, &complete);
    // Reading the file filled the demuxer's own index, so seeking works from here on.
    a->demuxer_index = avformat_index_get_entries_count(a->fmt->streams[a->stream]) > 0;
  }
  const bool cut = ends_inside_chunk(a, file_size);
  // Frame 0 is the first picture the decoder gives from the start of the file.
  a->disp_base = a->first_ts;
  if (rewind_to(a, 0) < 0) {
    plat_avi_close(a);
    *step = plat_avi_no_file;
    return AVERROR_INVALIDDATA;
  }
  a->learning = true;
  next_picture(a, a->cur);
  a->learning = false;
  a->stats.seeks = 0;
  // The scan may have opened the container again: take the stream afresh.
  st = a->fmt->streams[a->stream];
  par = st->codecpar;
  if (declared <= 0 || declared > INT32_MAX) declared = complete;
  a->length = static_cast<int32_t>(std::min<int64_t>(declared, complete));
  if (cut && a->dec->has_b_frames > 0) a->length = pictures_before_tail(a, a->length);
  info->fps = static_cast<double>(st->time_base.den) / st->time_base.num;
  info->codec = par->codec_tag;
  info->start = static_cast<int32_t>(std::clamp<int64_t>(a->first_ts, 0, INT32_MAX));
  info->length = a->length;
  info->declared = static_cast<int32_t>(declared);
  info->width = a->width;
  info->height = a->height;
  info->stream = a->stream;
  *step = plat_avi_ok;
  *out = a;
  return 0;
}

void plat_avi_close(plat_avi* a) {
  if (!a) return;
  sws_freeContext(a->sws);
  av_frame_free(&a->cur.f);
  av_frame_free(&a->ahead.f);
  av_frame_free(&a->work.f);
  av_packet_free(&a->pkt);
  release_format(a);
  delete a;
}

int32_t plat_avi_read_frame(plat_avi* a, int32_t n, uint8_t* dst) {
  if (!a || !dst || n < 0 || n >= a->length) return -1;
  if (find_picture(a, n) < 0 || a->cur.no < 0) return -1;
  return convert(a, a->cur.f, dst);
}

plat_avi_stats plat_avi_get_stats(const plat_avi* a) { return a ? a->stats : plat_avi_stats{}; }
