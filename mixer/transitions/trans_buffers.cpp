// Start-up of the transitions' data: the blow mesh, the motion buffer and the clean copy.
#include "mixer/transitions/trans_buffers.h"

#include "core/log.h"
#include "core/mem.h"
#include "mixer/transitions/transitions.h"

uint32_t* trans_clean = nullptr;
uint8_t trans_clean_valid = 0;

namespace {
int64_t clean_bytes = 0;
}

int64_t trans_frame_pixels() {
  if (screen_width <= 0 || screen_height <= 0) return 0;
  return int64_t{screen_width} * screen_height;
}

bool trans_clean_fits() { return trans_clean && clean_bytes == trans_frame_pixels() * 4; }

image trans_frame_image(uint32_t* pixels) {
  image img{};
  img.kind = 2;
  img.width = screen_width;
  img.height = screen_height;
  img.pixels = reinterpret_cast<uint8_t*>(pixels);
  return img;
}

void mix_transitions_init() {
  mix_blow_mesh_build();
  mix_motion_buffer_alloc();
  // Kept across runs while the size stays; a size change makes it anew.
  const int64_t bytes = trans_frame_pixels() * 4;
  if (trans_clean && clean_bytes != bytes) {
    mem_free(trans_clean, clean_bytes);
    trans_clean = nullptr;
  }
  if (!trans_clean && bytes > 0) {
    if (mem_alloc(&trans_clean, bytes, 1)) {
      clean_bytes = bytes;
    } else {
      trans_clean = nullptr;
      log_msg("> mixer < transitions: no memory for the snapshot copy, snapshots taken from "
              "the output");
    }
  }
  trans_clean_valid = 0;
}

void mix_transitions_release() {
  mix_motion_buffer_free();
  if (trans_clean) mem_free(trans_clean, clean_bytes);
  trans_clean = nullptr;
  clean_bytes = 0;
  trans_clean_valid = 0;
}
