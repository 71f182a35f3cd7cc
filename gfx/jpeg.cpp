#include "gfx/jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <jpeglib.h>
#include <jerror.h>

#include "core/file.h"
#include "core/log.h"
#include "core/mem.h"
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

void jpeg_scan_guard(j_common_ptr cinfo) {
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > kMaxScans) {
    log_msg("JPEG Error: %s", "too many scans");
    std::longjmp(reinterpret_cast<jpeg_err*>(cinfo->err)->recovery, 1);
  }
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

// Decodes from the source `attach` sets up. No local that changes after setjmp is read after
// the jump: everything the error path needs is in *job or *cinfo.
template <typename Attach>
int decode(jpeg_decompress_struct* cinfo, jpeg_err* err, jpeg_job* job, image* img,
           Attach attach) {
  cinfo->err = jpeg_std_error(&err->pub);
  err->pub.error_exit = img_jpeg_error_exit;
  err->pub.output_message = jpeg_log_message;
  err->pub.emit_message = jpeg_emit_message;
  if (setjmp(err->recovery)) return 0;
  jpeg_create_decompress(cinfo);
  job->progress.progress_monitor = jpeg_scan_guard;
  cinfo->progress = &job->progress;
  attach(cinfo);
  jpeg_read_header(cinfo, TRUE);
  if (cinfo->image_width > kMaxSide || cinfo->image_height > kMaxSide) {
    log_msg("JPEG Error: picture too large (%ux%u)", cinfo->image_width, cinfo->image_height);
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

// The file's tail as the decoder asks for it, a buffer at a time: a picture in the data pack
// reads its own bytes and stops at its end marker instead of reading every entry after it.
// At the tail's end the decoder gets an end marker and a warning, as from a memory block; a
// failed read fails the picture without a message, as a failed whole read did.
struct tail_source {
  jpeg_source_mgr pub{};
  int fd = -1;
  int64_t left = 0;
  std::unique_ptr<JOCTET[]> buf{new JOCTET[kTailBuffer]};

  void attach(jpeg_decompress_struct* c) {
    pub.init_source = [](j_decompress_ptr) {};
    pub.fill_input_buffer = fill;
    pub.skip_input_data = skip;
    pub.resync_to_restart = jpeg_resync_to_restart;
    pub.term_source = [](j_decompress_ptr) {};
    pub.bytes_in_buffer = 0;
    pub.next_input_byte = nullptr;
    c->src = &pub;
  }
  static boolean fill(j_decompress_ptr c) {
    auto* s = reinterpret_cast<tail_source*>(c->src);
    if (s->left <= 0) {
      static const JOCTET eoi[2] = {0xFF, JPEG_EOI};
      WARNMS(c, JWRN_JPEG_EOF);
      s->pub.next_input_byte = eoi;
      s->pub.bytes_in_buffer = 2;
      return TRUE;
    }
    const int64_t n = plat_read(s->fd, s->buf.get(), s->left < kTailBuffer ? s->left : kTailBuffer);
    if (n <= 0) std::longjmp(reinterpret_cast<jpeg_err*>(c->err)->recovery, 1);
    s->left -= n;
    s->pub.next_input_byte = s->buf.get();
    s->pub.bytes_in_buffer = static_cast<size_t>(n);
    return TRUE;
  }
  static void skip(j_decompress_ptr c, long n) {
    if (n <= 0) return;
    jpeg_source_mgr* s = c->src;
    while (n > static_cast<long>(s->bytes_in_buffer)) {
      n -= static_cast<long>(s->bytes_in_buffer);
      (*s->fill_input_buffer)(c);
    }
    s->next_input_byte += n;
    s->bytes_in_buffer -= static_cast<size_t>(n);
  }
};

template <typename Attach>
int decode_owned(image* img, Attach attach) {
  jpeg_decompress_struct cinfo;
  jpeg_err err;
  std::memset(&cinfo, 0, sizeof cinfo);
  jpeg_job job;
  int r = decode(&cinfo, &err, &job, img, attach);
  jpeg_destroy_decompress(&cinfo);
  return r;
}
}  // namespace

int img_load_jpeg(const char* path, int32_t distance, image* img) {
  if (distance < 0) return 0;
  tail_source src;
  src.fd = file_open_tail(path, distance, file_max_picture, &src.left);
  if (src.fd < 0) return 0;
  // An empty file is no picture (and no message), as for the decoder of a memory block.
  const int r = src.left > 0 ? decode_owned(img, [&src](jpeg_decompress_struct* c) { src.attach(c); }) : 0;
  plat_close(src.fd);
  return r;
}

int img_load_jpeg_mem(const uint8_t* data, size_t size, image* img) {
  if (!data || size == 0) return 0;
  return decode_owned(img, [data, size](jpeg_decompress_struct* c) {
    jpeg_mem_src(c, data, static_cast<unsigned long>(size));
  });
}
