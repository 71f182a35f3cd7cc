#include "gfx/jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "core/file.h"
#include "core/log.h"
#include "core/mem.h"
#include "gfx/picture.h"
#include "platform/plat_file.h"

namespace {
// Pictures beyond this are refused before the library allocates anything for them.
constexpr JDIMENSION kMaxSide = 16384;
// A progressive file can hold thousands of tiny scans; more than this is not a picture.
constexpr int kMaxScans = 1000;
// Bytes the decoder gets from a file at a time.
constexpr int64_t kTailBuffer = 64 * 1024;

struct jpeg_err {
  jpeg_error_mgr pub;
  jmp_buf recovery;
};

[[noreturn]] void img_jpeg_error_exit(j_common_ptr cinfo) {
  (*cinfo->err->output_message)(cinfo);
  std::longjmp(reinterpret_cast<jpeg_err*>(cinfo->err)->recovery, 1);
}

// Messages go to the log: a modal box would stall the thread that loads the picture.
void jpeg_log_message(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  log_msg("JPEG Error: %s", text);
}

// Warnings: only the first of a picture is logged; trace messages never.
void jpeg_emit_message(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  if (cinfo->err->num_warnings++ == 0) (*cinfo->err->output_message)(cinfo);
}

// Called for every row of blocks the library reads or outputs.
void jpeg_scan_guard(j_common_ptr cinfo) {
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > kMaxScans) {
    log_msg("JPEG Error: %s", "too many scans");
    std::longjmp(reinterpret_cast<jpeg_err*>(cinfo->err)->recovery, 1);
  }
  if (img_quit_asked()) std::longjmp(reinterpret_cast<jpeg_err*>(cinfo->err)->recovery, 1);
}

// One scan as its header and its entropy-coded bytes give it.
struct jpeg_scan {
  uint8_t count = 0;
  uint8_t ids[4] = {};
  uint8_t ss = 0;       // first coefficient: 0 for a scan carrying DC values
  uint64_t bytes = 0;   // entropy-coded bytes (stuffing and restart markers left out)
};

// The marker structure of a stream, walked the way the library walks it.
struct jpeg_layout {
  bool soi = false;      // starts with SOI
  bool ended = false;    // EOI reached within the bytes
  const char* fault = nullptr;  // a scan header the library refuses, in its words
  int64_t end = 0;       // bytes up to and with EOI
  std::vector<jpeg_scan> scans;
};

// at(pos) gives the byte at pos, or -1 past the stream's end. Garbage and fill bytes between
// segments are passed over as the library passes them; standalone markers carry no length.
template <typename At>
jpeg_layout jpeg_walk(At at) {
  jpeg_layout l;
  if (at(0) != 0xFF || at(1) != 0xD8) return l;
  l.soi = true;
  int64_t pos = 2;
  for (;;) {
    int c = at(pos);
    while (c >= 0 && c != 0xFF) c = at(++pos);
    int m = c;
    while (m == 0xFF) m = at(++pos);
    if (m < 0) return l;
    ++pos;
    if (m == 0xD9) {
      l.ended = true;
      l.end = pos;
      return l;
    }
    if (m == 0x00 || m == 0x01 || (m >= 0xD0 && m <= 0xD8)) continue;
    const int hi = at(pos), lo = at(pos + 1);
    if (hi < 0 || lo < 0) return l;
    const int len = hi << 8 | lo;
    if (m != 0xDA) {
      pos += len < 2 ? 2 : len;
      continue;
    }
    jpeg_scan scan;
    const int n = at(pos + 2);
    if (n < 1 || n > 4 || len != 2 * n + 6) {
      l.fault = "Bogus marker length";
      return l;
    }
    if (static_cast<int>(l.scans.size()) >= kMaxScans) {
      l.fault = "too many scans";
      return l;
    }
    scan.count = static_cast<uint8_t>(n);
    for (int i = 0; i < n; ++i) scan.ids[i] = static_cast<uint8_t>(at(pos + 3 + 2 * i));
    const int ss = at(pos + 3 + 2 * n);
    if (ss < 0) return l;
    scan.ss = static_cast<uint8_t>(ss);
    pos += len;
    for (;;) {
      c = at(pos);
      if (c < 0) return l;
      if (c != 0xFF) {
        ++scan.bytes;
        ++pos;
        continue;
      }
      m = at(pos + 1);
      if (m < 0) return l;
      if (m == 0x00) {
        ++scan.bytes;
        pos += 2;
      } else if (m >= 0xD0 && m <= 0xD7) {
        pos += 2;
      } else {
        break;  // the next marker (fill bytes before it included)
      }
    }
    l.scans.push_back(scan);
  }
}

// Whether the scans' bytes can hold the picture the frame header declares. A Huffman-coded
// block takes at least 2 bits in a sequential scan (a DC and an end-of-block code) and 1 bit
// in a progressive DC scan; progressive AC scans can pass 32767 blocks in one run. Every
// component needs its DC values. The arithmetic coder can give thousands of blocks a bit,
// so its scans are held only to covering every component.
bool jpeg_bytes_hold(const jpeg_decompress_struct* c, const std::vector<jpeg_scan>& scans) {
  const int comps = c->num_components;
  bool dc[MAX_COMPONENTS] = {};
  auto index_of = [&](uint8_t id) {
    for (int i = 0; i < comps; ++i)
      if (c->comp_info[i].component_id == id) return i;
    return -1;
  };
  const uint64_t mcus = uint64_t{(c->image_width + 8u * c->max_h_samp_factor - 1) / (8u * c->max_h_samp_factor)} *
                        ((c->image_height + 8u * c->max_v_samp_factor - 1) / (8u * c->max_v_samp_factor));
  for (const jpeg_scan& s : scans) {
    uint64_t blocks = 0;
    for (int k = 0; k < s.count; ++k) {
      const int i = index_of(s.ids[k]);
      if (i < 0) continue;
      const jpeg_component_info& ci = c->comp_info[i];
      blocks += s.count == 1 ? uint64_t{ci.width_in_blocks} * ci.height_in_blocks
                             : mcus * static_cast<uint64_t>(ci.h_samp_factor * ci.v_samp_factor);
      if (!c->progressive_mode || s.ss == 0) dc[i] = true;
    }
    const uint64_t bits = c->arith_code ? 0 : !c->progressive_mode ? 2 : s.ss == 0 ? 1 : 0;
    if (blocks * bits > s.bytes * 8) return false;
  }
  for (int i = 0; i < comps; ++i)
    if (!dc[i]) return false;
  return true;
}

// Buffers live in the caller's frame, so a longjmp out of the decoder cannot lose them.
struct jpeg_job {
  uint8_t* block = nullptr;
  int64_t block_bytes = 0;
  uint8_t* row = nullptr;
  jpeg_progress_mgr progress{};
  ~jpeg_job() {
    mem_free(block, 0);
    mem_free(row, 0);
  }
};

// Decodes the stream `data` whose layout was walked. No local that changes after setjmp is
// read after the jump: everything the error path needs is in *job or *cinfo.
int decode(jpeg_decompress_struct* cinfo, jpeg_err* err, jpeg_job* job, image* img,
           const uint8_t* data, size_t size, const jpeg_layout* layout) {
  cinfo->err = jpeg_std_error(&err->pub);
  err->pub.error_exit = img_jpeg_error_exit;
  err->pub.output_message = jpeg_log_message;
  err->pub.emit_message = jpeg_emit_message;
  if (setjmp(err->recovery)) return 0;
  jpeg_create_decompress(cinfo);
  job->progress.progress_monitor = jpeg_scan_guard;
  cinfo->progress = &job->progress;
  jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(cinfo, TRUE);
  if (cinfo->image_width > kMaxSide || cinfo->image_height > kMaxSide) {
    log_msg("JPEG Error: picture too large (%ux%u)", cinfo->image_width, cinfo->image_height);
    return 0;
  }
  // The library reserves its buffers from the frame header: a few bytes declaring a large
  // picture would cost gigabytes and minutes of decoding nothing.
  if (!jpeg_bytes_hold(cinfo, layout->scans)) {
    log_msg("JPEG Error: picture too large for its data (%ux%u)", cinfo->image_width,
            cinfo->image_height);
    return 0;
  }
  cinfo->do_fancy_upsampling = FALSE;
  cinfo->quantize_colors = FALSE;
  jpeg_start_decompress(cinfo);
  const bool rgb = cinfo->out_color_space == JCS_RGB && cinfo->output_components == 3;
  const bool grey = cinfo->out_color_space == JCS_GRAYSCALE && cinfo->output_components == 1;
  if (!rgb && !grey) return 0;
  const int64_t w = cinfo->output_width, h = cinfo->output_height;
  if (w <= 0 || h <= 0) return 0;
  job->block_bytes = w * h * (rgb ? 4 : 1);
  if (!mem_alloc(&job->block, job->block_bytes, 0)) return 0;
  if (!mem_alloc(&job->row, w * cinfo->output_components, 0)) return 0;
  while (cinfo->output_scanline < cinfo->output_height) {
    if (img_quit_asked()) return 0;
    const int64_t y = cinfo->output_scanline;
    JSAMPROW rows[1] = {job->row};
    if (jpeg_read_scanlines(cinfo, rows, 1) != 1) return 0;
    if (rgb) {
      uint8_t* d = job->block + y * w * 4;
      for (int64_t x = 0; x < w; ++x) {
        d[x * 4 + 0] = job->row[x * 3 + 2];
        d[x * 4 + 1] = job->row[x * 3 + 1];
        d[x * 4 + 2] = job->row[x * 3 + 0];
        d[x * 4 + 3] = 255;
      }
    } else {
      std::memcpy(job->block + y * w, job->row, static_cast<size_t>(w));
    }
  }
  jpeg_finish_decompress(cinfo);
  img->pixels = job->block;
  job->block = nullptr;
  img->width = static_cast<int32_t>(w);
  img->height = static_cast<int32_t>(h);
  img->kind = rgb ? 2 : 1;
  img->alpha_mode = 0;
  return 1;
}

// A stream that is no JPEG goes to the library for its own message; one that ends before its
// EOI, or whose scan header the library refuses, is refused here with the library's words,
// before anything is reserved for it. Decoding reads the bytes up to EOI and no further.
int decode_walked(image* img, const uint8_t* data, size_t size, const jpeg_layout& layout) {
  if (layout.soi && layout.fault) {
    log_msg("JPEG Error: %s", layout.fault);
    return 0;
  }
  if (layout.soi && !layout.ended) {
    if (!img_quit_asked()) log_msg("JPEG Error: %s", "Premature end of JPEG file");
    return 0;
  }
  if (layout.ended) size = static_cast<size_t>(layout.end);
  jpeg_decompress_struct cinfo;
  jpeg_err err;
  std::memset(&cinfo, 0, sizeof cinfo);
  jpeg_job job;
  int r = decode(&cinfo, &err, &job, img, data, size, &layout);
  jpeg_destroy_decompress(&cinfo);
  return r;
}

// The file's tail, read a buffer at a time as the walk asks for bytes: a picture in the data
// pack reads up to its end marker instead of every entry after it.
struct tail_bytes {
  int fd = -1;
  int64_t left = 0;
  bool failed = false;
  std::string data;

  int at(int64_t pos) {
    while (pos >= static_cast<int64_t>(data.size())) {
      // Every buffer is a chance for a quit to end a long read.
      if (left <= 0 || failed || img_quit_asked()) return -1;
      const size_t old = data.size();
      const int64_t want = left < kTailBuffer ? left : kTailBuffer;
      data.resize(old + static_cast<size_t>(want));
      const int64_t n = plat_read(fd, data.data() + old, want);
      if (n <= 0) {
        data.resize(old);
        failed = true;
        return -1;
      }
      data.resize(old + static_cast<size_t>(n));
      left -= n;
    }
    return static_cast<uint8_t>(data[static_cast<size_t>(pos)]);
  }
};
}  // namespace

int img_load_jpeg(const char* path, int32_t distance, image* img) {
  if (distance < 0) return 0;
  tail_bytes src;
  src.fd = file_open_tail(path, distance, file_max_picture, &src.left);
  if (src.fd < 0) return 0;
  // An empty file is no picture (and no message), as for the decoder of a memory block.
  int r = 0;
  if (src.left > 0) {
    const jpeg_layout layout = jpeg_walk([&src](int64_t pos) { return src.at(pos); });
    // A failed read fails the picture without a message, as a failed whole read did.
    if (!src.failed)
      r = decode_walked(img, reinterpret_cast<const uint8_t*>(src.data.data()), src.data.size(), layout);
  }
  plat_close(src.fd);
  return r;
}

int img_load_jpeg_mem(const uint8_t* data, size_t size, image* img) {
  if (!data || size == 0) return 0;
  const jpeg_layout layout = jpeg_walk([data, size](int64_t pos) {
    return static_cast<uint64_t>(pos) < size ? static_cast<int>(data[pos]) : -1;
  });
  return decode_walked(img, data, size, layout);
}
