// Parameter lines, keys and knobs of the picture sources (saved sets, event lines, OSC and
// MIDI): the first byte picks a source, the second the frame size (64 x 48 or 320 x 240); then
// each line is a parameter line, or a control: "\x01" key, "\x02" knob delta, "\x03" tick of
// the next byte's milliseconds, "\x04" render, "\x05" every spectrum bin at the next byte / 16.
// A last render and a save end every input.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/mem.h"
#include "gfx/coltab.h"
#include "gfx/imgcache.h"
#include "gfx/pe_kernels.h"
#include "posteffects/chain/pe_chain.h"
#include "sources/pictures/pictures.h"
#include "sources/scenes/mtadist/mtadist.h"

namespace {
// The name goes into the context with each message to its procedure.
struct entry {
  source_proc proc;
  const char* name;
};
// The first byte modulo the 17 rows picks the source, so 20 gives row 3, picplasma. Changing the
// order changes what a saved input runs.
const entry kSources[] = {{black_proc, "black"},
                          {noise_proc, "noise"},
                          {picblock_proc, "picblock"},
                          {picplasma_proc, "picplasma"},
                          {zqscheme_proc, "zq-schm"},
                          {picmaze_proc, "picmaze"},
                          {picwave_proc, "picwave"},
                          {genetron_proc, "genetron"},
                          {mtadist_proc, "mtadist"},
                          {copper_proc, "copper"},
                          {picliner_proc, "picliner"},
                          {picslicer_proc, "picslicer"},
                          {rotozoom_proc, "rotozoom"},
                          {shifter_proc, "shifter"},
                          {lumatron_proc, "lumatron"},
                          {twister_proc, "twister"},
                          {mapping_proc, "mapping"}};
constexpr int kCount = sizeof kSources / sizeof kSources[0];

std::vector<uint32_t> frame, work, keep;
std::vector<uint32_t> layer;  // lumatron's layer frame
std::vector<uint8_t> block;
image picture{};
image screen_picture{};  // screen size at 320 x 240 (genetron), of mtadist's group

void drop_line(const char*) {}

// Runs once per process. Pictures and frame buffers are in place before any source gets its init
// message.
void ready() {
  static bool done = false;
  if (done) return;
  done = true;
  if (!coltab) gfx_init();
  screen_width = 320;
  screen_height = 240;
  img_alloc32(&picture, 400, 300);
  auto* px = reinterpret_cast<uint32_t*>(picture.pixels);
  // The product wraps at 32 bits, and as the factor is odd no two pixels are equal.
  for (int i = 0; i < 400 * 300; ++i) px[i] = static_cast<uint32_t>(i * 2654435761u);
  imgcache_add(&picture, "fuzz/picture", "fuzz");
  img_alloc32(&screen_picture, 320, 240);
  auto* sp = reinterpret_cast<uint32_t*>(screen_picture.pixels);
  for (int i = 0; i < 320 * 240; ++i) sp[i] = static_cast<uint32_t>(i * 2246822519u);
  imgcache_add(&screen_picture, "fuzz/screen", "mtadist");
  // One row more than the larger screen's 240. ready() keeps pointers into these vectors, so they
  // must not be resized afterwards.
  frame.assign(320 * 241, 0);
  work.assign(320 * 241, 0);
  keep.assign(320 * 241, 0);
  layer.assign(320 * 241, 0);
  for (int r = 0; r < 4; ++r) pe_work_frame2(r) = layer.data();
  for (int r = 0; r < 4; ++r) {
    pe_work_frame(r) = work.data();
    frame_pool.frame_chan[r] = keep.data();
  }
  // Every source is set up here, though an input drives only one.
  for (const entry& e : kSources) {
    source_ctx c{};
    c.name = e.name;
    e.proc(SRC_MSG_INIT, &c);
    e.proc(SRC_MSG_POOL_READY, &c);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ready();
  if (size < 2) return 0;
  const entry& e = kSources[data[0] % kCount];
  // A "\x05" line of an earlier input would otherwise still be in the spectrum.
  std::fill(sound_spectrum, sound_spectrum + sound_spectrum_size, 0.0f);
  const bool large = data[1] & 1;
  screen_width = large ? 320 : 64;
  screen_height = large ? 240 : 48;
  // Bits 1 and 2 give row 0 to 3: a second byte of 5 means the large frame and row 2.
  const uint8_t row = static_cast<uint8_t>((data[1] >> 1) & 3);
  source_ctx c{};
  c.row = row;
  c.name = e.name;
  e.proc(SRC_MSG_RESET, &c);
  // The reset fills in live_block and block_size. The lines then work on a copy of that block,
  // which starts afresh with each input.
  block.assign(static_cast<const uint8_t*>(c.live_block),
               static_cast<const uint8_t*>(c.live_block) + c.block_size);
  uint32_t* f = frame.data();
  // rotozoom exchanges the frame with its row's work frame: every input starts apart.
  for (int r = 0; r < 4; ++r) pe_work_frame(r) = work.data();
  input_record in{};
  // A new context for each message, so a line or time step does not carry over. The block, the
  // input record and the frame pointer are shared through references, so a frame exchanged in one
  // render stays exchanged for the next.
  auto make_ctx = [&]() {
    source_ctx ctx{};
    ctx.row = row;
    ctx.name = e.name;
    ctx.params = block.data();
    ctx.write_line = drop_line;
    ctx.input = &in;
    ctx.frame = &f;
    return ctx;
  };
  std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
  size_t start = 0;
  int renders = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    source_ctx ctx = make_ctx();
    // A control without its argument byte gets 0.
    const uint8_t arg = line.size() > 1 ? static_cast<uint8_t>(line[1]) : 0;
    if (!line.empty() && line[0] == 1) {
      in = input_record{};
      in.kind = 2;
      in.key = arg;
      e.proc(SRC_MSG_INPUT, &ctx);
    } else if (!line.empty() && line[0] == 2) {
      in = input_record{};
      in.kind = 4;
      in.knob_changed[row][arg & 7] = 1;
      // The delta is signed: byte 0xFF turns the knob by -1, and a missing byte counts as 1.
      in.knob_delta[row][arg & 7] = static_cast<int8_t>(line.size() > 2 ? line[2] : 1);
      e.proc(SRC_MSG_INPUT, &ctx);
    } else if (!line.empty() && line[0] == 3) {
      // The step and the engine clock move by the same amount, 0 to 255 ms.
      ctx.time_step = arg;
      eng_time_ms += arg;
      e.proc(SRC_MSG_TICK, &ctx);
    } else if (!line.empty() && line[0] == 4) {
      // Renders past the fourth are skipped to keep long inputs quick; with the closing one an
      // input makes at most five.
      if (++renders <= 4) e.proc(SRC_MSG_RENDER, &ctx);
    } else if (!line.empty() && line[0] == 5) {
      // Byte 16 gives 1.0, and the largest, 255, just under 16.
      std::fill(sound_spectrum, sound_spectrum + sound_spectrum_size, arg / 16.0f);
    } else {
      ctx.line = line.c_str();
      e.proc(SRC_MSG_LOAD_LINE, &ctx);
    }
  }
  // This render has a time step of 0 and sees whatever the lines left in the block. The save comes
  // after it, and its text is dropped.
  source_ctx last = make_ctx();
  e.proc(SRC_MSG_RENDER, &last);
  e.proc(SRC_MSG_SAVE, &last);
  return 0;
}
