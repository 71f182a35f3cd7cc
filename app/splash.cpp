/*
 * Shows an animated start-up picture from a thread of its own. app_splash_start prepares pictures,
 * buffers and window, then launches the loader thread, which composes a pass, hands it to the
 * window and sleeps until told to stop. The shared data in sp has no lock: the engine thread fills
 * it before the loader starts and frees it only after the join, so that order must hold. Stop,
 * acknowledgement and clear requests travel through the atomic flags.
 */
#include "app/splash.h"

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "app/ui.h"
#include "core/cfg.h"
#include "core/eng_settings.h"
#include "core/log.h"
#include "core/mem.h"
#include "gfx/picture.h"

std::atomic<uint8_t> splash_stop{0};
std::atomic<uint8_t> splash_stopped{0};
std::atomic<uint8_t> splash_running{0};
std::atomic<uint8_t> splash_clear{0};
std::atomic<void (*)(int, int)> app_splash_pass_hook{nullptr};
std::atomic<int> app_splash_min_passes{0};
std::atomic<int> app_splash_window{0};

namespace {
constexpr int block_bytes = splash_pixels * 3;  // 294,912

// Owns the pictures, buffers and thread. passes is atomic because app_splash_stop reads it while
// the loader counts.
struct splash_data {
  image picture{};
  image mask{};
  image overlay{};
  uint8_t* background = nullptr;  // counted: block_bytes
  std::vector<uint8_t> block;
  std::thread thread;
  int window = 0;
  std::atomic<int> passes{0};
};
splash_data sp;

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Used at the start, on every failure path and at the stop, so it has to cope with a half-built
// state. Never call it while the loader runs, which reads all of these buffers.
void release_all() {
  img_free(&sp.picture);
  img_free(&sp.mask);
  img_free(&sp.overlay);
  if (sp.background) mem_free(sp.background, block_bytes);
  sp.background = nullptr;
  // Swapping with an empty vector gives the memory back, which clear() would not.
  std::vector<uint8_t>().swap(sp.block);
}

// Block bytes to the window's B, G, R, x pixels.
void hand_over() {
  int32_t w = 0, h = 0;
  uint32_t* out = app_ui_frame_back(sp.window, &w, &h);
  // Without a back buffer of exactly this size the pass is dropped, since the loop below writes a
  // fixed number of pixels.
  if (!out || w != splash_width || h != splash_height) return;
  const uint8_t* b = sp.block.data();
  for (int i = 0; i < splash_pixels; ++i, b += 3)
    out[i] = 0xFF000000u | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0];
  // The flip exchanges the back buffer for another, so the pointer must be fetched anew for each
  // pass.
  app_ui_frame_flip(sp.window);
}
}  // namespace

void splash_compose(const uint8_t* background, const uint32_t* splash, const uint8_t* mask,
                    uint8_t* overlay, uint8_t* block) {
  // Every pass starts from the plain background; otherwise the folding would build up from pass to
  // pass.
  std::memcpy(block, background, block_bytes);
  // Blanks overlay rows 64 to 191, which is why the overlay is not const. The rows above and below
  // keep their content.
  std::memset(overlay + 64 * splash_width, 0, 128 * splash_width);
  for (int i = 0; i < splash_pixels; ++i)
    for (int c = 0; c < 3; ++c) {
      uint8_t& d = block[i * 3 + c];
      d = splash_fold(d, (splash[i] >> (8 * c)) & 255);
    }
  // The block is shown bottom row first, so its first pixels are the bottom rows on screen:
  // the masked strip covers the bottom 64 rows, splash and mask taken at the same pixels.
  for (int i = splash_pixels - splash_strip_pixels; i < splash_pixels; ++i)
    for (int c = 0; c < 3; ++c) {
      uint8_t& d = block[i * 3 + c];
      const int s = static_cast<int>((splash[i] >> (8 * c)) & 255);
      // Adds to a value that already holds the splash once. On black, splash 200 with mask 128
      // gives 200, then 200 + 100 = 300, folded to 211.
      d = splash_fold(d, s * mask[i] / 256);
    }
  for (int row = 0; row < splash_height; ++row) {
    // Starts at row 191, whose overlay was just blanked, so saturation first shows at row 192. A
    // sum of 300 becomes 255 here and 211 in the rows above.
    const bool saturate = row >= splash_height - 65;  // the bottom 65 rows
    uint8_t* d = block + row * splash_width * 3;
    const uint8_t* o = overlay + row * splash_width;
    for (int x = 0; x < splash_width; ++x)
      for (int c = 0; c < 3; ++c) {
        const int s = d[x * 3 + c] + o[x];
        d[x * 3 + c] = saturate ? static_cast<uint8_t>(s > 255 ? 255 : s) : splash_fold(d[x * 3 + c], o[x]);
      }
  }
}

int32_t splash_pass_delay() {
  // A higher value means slower passes: 1 ms at 0, 26 ms without the key, 501 ms at 20. The added
  // 1 keeps the sleep above zero.
  const int32_t p = cfg_has("loader_priority") ? cfg_get_int_clamped("loader_priority", 0, 20) : 1;
  return 25 * p + 1;
}

int app_loader_thread(void*) {
  const int32_t delay = splash_pass_delay();
  // Tested once per pass, so a stop may wait for a whole pass and its delay.
  while (!splash_stop.load(std::memory_order_acquire)) {
    // The loader blanks the background itself, between passes, so no pass reads it half cleared.
    if (splash_clear.load(std::memory_order_acquire)) {
      std::memset(sp.background, 0, block_bytes);
      splash_clear.store(0, std::memory_order_release);
    }
    splash_compose(sp.background, reinterpret_cast<const uint32_t*>(sp.picture.pixels),
                   sp.mask.pixels, sp.overlay.pixels, sp.block.data());
    hand_over();
    const int n = sp.passes.fetch_add(1) + 1;
    if (auto hook = app_splash_pass_hook.load()) hook(sp.window, n);
    sleep_ms(delay);
  }
  splash_stopped.store(1, std::memory_order_release);
  return 0;
}

int app_splash_start() {
  if (splash_running.load()) return 0;
  release_all();
  img_load("sormandelix/splash.tga", &sp.picture, -1, -1);
  img_load("sormandelix/splash_mask.tga", &sp.mask, -1, -1);
  // Every pass reads 384 x 256 pixels of both: anything smaller is not shown at all.
  const bool fits = sp.picture.pixels && sp.picture.kind == 2 && sp.picture.width >= splash_width &&
                    sp.picture.height >= splash_height && sp.mask.pixels && sp.mask.kind == 1 &&
                    sp.mask.width >= splash_width && sp.mask.height >= splash_height;
  if (!fits) {
    // Logged only if at least one picture loaded; when both are absent the splash is skipped
    // silently.
    if (sp.picture.pixels || sp.mask.pixels) log_msg(". splash: pictures must be 384x256 - no splash");
    release_all();
    return 0;
  }
  // Wider pictures are cut to their first 384 x 256 pixels' rows.
  if (sp.picture.width != splash_width || sp.mask.width != splash_width) {
    image p{}, m{};
    if (!img_alloc32(&p, splash_width, splash_height) || !img_alloc8(&m, splash_width, splash_height)) {
      img_free(&p);
      img_free(&m);
      release_all();
      return 0;
    }
    // Each source steps by its own width, so the picture and the mask may differ in size.
    for (int y = 0; y < splash_height; ++y) {
      std::memcpy(p.pixels + y * splash_width * 4, sp.picture.pixels + static_cast<size_t>(y) * sp.picture.width * 4,
                  splash_width * 4);
      std::memcpy(m.pixels + y * splash_width, sp.mask.pixels + static_cast<size_t>(y) * sp.mask.width,
                  splash_width);
    }
    img_free(&sp.picture);
    img_free(&sp.mask);
    // The copy hands the pixels over to sp, so p and m are not freed here. The old pictures had to
    // be freed first or their pixels would be lost.
    sp.picture = p;
    sp.mask = m;
  }
  // Both flags may still be 1 from an earlier run; a leftover stop would end the new loader before
  // its first pass.
  splash_stop.store(0);
  splash_stopped.store(0);
  if (!mem_alloc(&sp.background, block_bytes, 1) || !img_alloc8(&sp.overlay, splash_width, splash_height)) {
    release_all();
    return 0;
  }
  // No desktop to save here: the background is black, which the mask leaves black.
  for (int i = 0; i < block_bytes; ++i) sp.background[i] = static_cast<uint8_t>(sp.background[i] * sp.mask.pixels[i / 3] / 256);
  sp.block.assign(block_bytes, 0);
  // The texture has the size of the picture because hand_over accepts no other. Id 0 means that no
  // window was opened.
  sp.window = app_ui_window_open("Sormandelix", -1, splash_width, splash_height, 0, splash_width, splash_height);
  if (!sp.window) {
    release_all();
    return 0;
  }
  app_splash_window.store(sp.window);
  // Like the window id, set before the thread exists, so the loader starts with both in place.
  sp.passes.store(0);
  sp.thread = std::thread([] {
    eng_fp_setup();
    app_loader_thread(nullptr);
  });
  splash_running.store(1);
  return 1;
}

void app_splash_stop() {
  if (!splash_running.load()) return;
  // At most 400 waits of 5 ms; with the default minimum of 0 there is no wait.
  for (int waited = 0; waited < 2000 && sp.passes.load() < app_splash_min_passes.load(); waited += 5)
    sleep_ms(5);
  splash_stop.store(1, std::memory_order_release);
  while (!splash_stopped.load(std::memory_order_acquire)) sleep_ms(20);
  // The acknowledgement comes just before the thread function returns, so the join is still needed
  // before anything the loader uses goes away.
  if (sp.thread.joinable()) sp.thread.join();
  // Closing frees the frame buffers that hand_over writes without a lock, hence only after the
  // join.
  app_ui_window_close(sp.window);
  sp.window = 0;
  app_splash_window.store(0);
  release_all();
  // Cleared last, so app_splash_start refuses until everything is released.
  splash_running.store(0);
}
