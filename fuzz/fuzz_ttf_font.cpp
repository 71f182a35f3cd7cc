// Font bytes stored plain in a data pack, opened as a face and used to set one-byte and
// two-byte text: whatever the font holds, the picture is written only inside its block.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/mem.h"
#include "core/pack.h"
#include "core/pack_writer.h"
#include "fuzz/fuzz_tempdir.h"
#include "gfx/image.h"
#include "gfx/ttf.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_enter_temp_dir("fuzz_ttf_font-");
  log_failed.store(1);  // the log only grows: keep millions of can't-load lines out of memory
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pack_source src;
  src.name = "fonts/f.ttf";
  src.bytes.assign(data, data + size);
  src.store = pack_store_plain;
  std::string error;
  if (pack_write_file("f.dat", {src}, &error) != 0 || pack_open("\"f.dat\"") != 0) return 0;
  gfx_ttf_done();  // an empty face table, so every input is opened afresh
  gfx_ttf_init();
  static const uint8_t narrow[] = "Ag\r\nj\x01\xff W";
  static const uint8_t wide[] = {'A', 0, 0x0A, 1, 0x0A, 0, 0x3B, 0x26, 0xFF, 0xFF};
  for (uint8_t pt : {1, 13, 60}) {
    image img{};
    if (gfx_ttf_text(narrow, false, -1, "fonts\\f.ttf", pt, 1.0f, 1.3f, &img, 1, 1, false) == 0) {
      volatile uint8_t sink = 0;
      for (int64_t i = 0; i < img_bytes(&img); ++i) sink = static_cast<uint8_t>(sink + img.pixels[i]);
    }
    gfx_ttf_text(wide, true, sizeof wide, "fonts\\f.ttf", pt, 0.7f, 2.0f, &img, 0, 3, true);
    img_free(&img);
  }
  pack_close();
  return 0;
}
