/*
 * Builds one looping GIF in memory as a gif_file tree and hands it to gif_save on request.
 * gif_anim_begin creates the tree with its loop extension, and each gif_anim_add_frame appends a
 * graphic control block followed by an image block with its own 256-colour table. The steps share
 * the global gif_anim, whose open flag tells whether the tree exists, so frames are accepted only
 * between begin and close. Saving leaves the tree in place, so more frames can follow.
 */
#include "gfx/gif_anim.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "gfx/quantise.h"

// Zeroed at start, so the close at the head of the first gif_anim_begin finds open at 0 and frees
// nothing.
gif_anim_state gif_anim = {};

namespace {
constexpr int32_t kIntroImage = 44;
constexpr int32_t kIntroExtension = 33;
constexpr int32_t kLabelGraphicControl = 249;
constexpr int32_t kLabelApplication = 255;

struct block_deleter {
  void operator()(gif_block* b) const { gif_block_free(b); }
};
using block_ptr = std::unique_ptr<gif_block, block_deleter>;

// An extension block with one sub-block per entry of `parts`.
block_ptr extension_block(int32_t label, const uint8_t* const* parts, const int32_t* lengths,
                          int32_t n) {
  // The block holds the extension from the moment it is assigned, so every early return below
  // releases what has been built so far.
  block_ptr b(gif_block_new());
  if (!b) return nullptr;
  b->introducer = kIntroExtension;
  b->extension = gif_extension_new();
  if (!b->extension) return nullptr;
  b->extension->label = label;
  for (int32_t i = 0; i < n; ++i) {
    gif_subblock* sub = gif_subblock_new(lengths[i]);
    if (!sub) return nullptr;
    std::memcpy(sub->bytes, parts[i], static_cast<size_t>(lengths[i]));
    // A failed append leaves the sub-block with this function, and b does not know of it, so both
    // allocations are freed by hand.
    if (gif_extension_append(b->extension, sub) != 0) {
      std::free(sub->bytes);
      std::free(sub);
      return nullptr;
    }
  }
  return b;
}

void set_screen(gif_screen* s, int32_t w, int32_t h) {
  s->width = w;
  s->height = h;
  // No global table: each frame brings its own, and the writer skips the screen's palette.
  s->has_table = 0;
  s->colour_resolution = 8;
  s->sorted = 0;
  s->table_bits = 8;
  s->background = 0;
  s->aspect = 0;
}
}  // namespace

int32_t gif_palette_332() {
  if (gif_palette_alloc(&gif_anim.palette, 256) != 0) return -1;
  for (int32_t i = 0; i < 256; ++i) {
    gif_colour& e = gif_anim.palette.entries[i];
    // Index 213 gives red 5 x 32 = 160, green 2 x 32 = 64 and blue 3 x 64 = 192. The largest
    // values are 224, 224 and 192, so the casts never truncate.
    e.red = static_cast<uint8_t>((i & 7) * 32);
    e.green = static_cast<uint8_t>(((i >> 3) & 7) * 32);
    e.blue = static_cast<uint8_t>((i >> 6) * 64);
  }
  return 0;
}

int32_t gif_anim_begin(int32_t width, int32_t height, int32_t loop_count) {
  // Runs before the size check, so a refused size also drops the animation that was open.
  gif_anim_close();
  if (width < 1 || height < 1 || width > kGifMaxSide || height > kGifMaxSide) return 0;
  gif_file* file = gif_file_new();
  if (!file) return 0;
  if (gif_palette_332() != 0) {
    gif_file_free(file);
    return 0;
  }
  // The screen is set at once, so a save before the first frame still writes a sound file.
  set_screen(file->screen, width, height);
  static const uint8_t app_id[11] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  // The count is stored low byte first: 1000 becomes 232, 3.
  const uint8_t loop[3] = {1, static_cast<uint8_t>(loop_count & 255),
                           static_cast<uint8_t>((loop_count >> 8) & 255)};
  const uint8_t* parts[2] = {app_id, loop};
  const int32_t lengths[2] = {11, 3};
  block_ptr app = extension_block(kLabelApplication, parts, lengths, 2);
  if (!app || gif_file_append(file, app.get()) != 0) {
    gif_file_free(file);
    return 0;
  }
  // Released only after the append has succeeded; until then the pointer still frees the block on
  // failure.
  app.release();
  gif_anim.animation = file;
  gif_anim.width = width;
  gif_anim.height = height;
  gif_anim.open = 1;
  return 1;
}

int32_t gif_anim_add_frame(const uint32_t* pixels, int32_t delay) {
  if (!gif_anim.open || !gif_anim.animation || !pixels) return 0;
  gif_file* file = gif_anim.animation;
  // gif_anim_begin capped both sides at 16384, so w * h is at most 268435456 and fits the int32_t
  // passed to the quantiser.
  const int32_t w = gif_anim.width, h = gif_anim.height;

  // Bit 0 of the first byte is clear, so the frame has no transparent index; the delay is stored
  // low byte first.
  const uint8_t control[4] = {0, static_cast<uint8_t>(delay & 255),
                              static_cast<uint8_t>((delay >> 8) & 255), 0};
  const uint8_t* parts[1] = {control};
  const int32_t lengths[1] = {4};
  block_ptr gce = extension_block(kLabelGraphicControl, parts, lengths, 1);
  if (!gce) return 0;

  block_ptr pic(gif_block_new());
  if (!pic) return 0;
  pic->introducer = kIntroImage;
  pic->image = gif_image_new();
  gif_image* img = pic->image;
  if (!img || gif_image_alloc_rows(img, w, h) != 0 || gif_palette_alloc(img->palette, 256) != 0)
    return 0;
  img->left = 0;
  img->top = 0;
  img->has_table = 1;
  img->interlaced = 0;
  img->sorted = 0;
  img->reserved = 0;
  img->table_bits = 8;
  // rows[0] starts one block of w x h indices.
  if (gif_quantize(reinterpret_cast<const uint8_t*>(pixels), w * h, img->rows[0],
                   img->palette) == 0)
    return 0;  // a frame without its colours is dropped rather than written wrong

  // Nothing touches the file until both blocks are complete. The control block goes in first
  // because it applies to the image that follows it.
  if (gif_file_append(file, gce.get()) != 0) return 0;
  gce.release();
  if (gif_file_append(file, pic.get()) != 0) {
    // Take the control block back out so the animation stays as it was.
    gif_block_free(file->blocks[--file->block_count]);
    return 0;
  }
  pic.release();
  set_screen(file->screen, w, h);
  // The screen carries the current palette; with no global-table flag it is never written.
  if (gif_anim.palette.count == 256 && gif_palette_alloc(file->screen->palette, 256) == 0)
    std::memcpy(file->screen->palette->entries, gif_anim.palette.entries, 256 * sizeof(gif_colour));
  return 1;
}

int32_t gif_anim_save(const char* path) {
  // With no animation open a null file is passed, and gif_save's 0 for success is turned into 1.
  return gif_save(path, gif_anim.open ? gif_anim.animation : nullptr) == 0 ? 1 : 0;
}

void gif_anim_close() {
  // The palette's entries are kept; the next gif_anim_begin replaces them through gif_palette_332.
  if (gif_anim.open) gif_file_free(gif_anim.animation);
  gif_anim.animation = nullptr;
  gif_anim.open = 0;
}
