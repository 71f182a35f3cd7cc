// Rows showing a source whose render writes shared state take turns inside the render workers'
// pass, lowest row first; other sources and render mode 0 never wait (ThreadSanitizer).
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "app/eng_run.h"
#include "core/eng_settings.h"
#include "core/mem.h"
#include "sources/host/render_order.h"
#include "sources/host/source_host.h"
#include "tests/test_support.h"

namespace {
std::mutex order_lock;
std::vector<int32_t> order;
uint8_t shared_live[4];
// The rows' shared state: written by every row's render, read back by the next one.
int32_t shared_counter = 0;

int shared_proc(int32_t msg, source_ctx* c) {
  if ((msg & 255) == SRC_MSG_RENDER) {
    // Higher rows would come first without the order: they sleep the least.
    std::this_thread::sleep_for(std::chrono::milliseconds(3 - (c->row & 3)));
    ++shared_counter;
    std::lock_guard<std::mutex> g(order_lock);
    order.push_back(c->row);
    for (int32_t i = 0; i < screen_width * screen_height; ++i) (*c->frame)[i] = shared_counter;
  }
  c->live_block = shared_live;
  c->block_size = sizeof shared_live;
  return 0;
}

// An empty place, else one whose entry no built-in line loads (the test puts it back).
int32_t free_place() {
  for (int32_t i = src_registry_count - 1; i > 0; --i)
    if (!source_registry[i].proc) return i;
  return src_registry_find("q5rintro");
}

// Rows 0, 1 and 3 show the source for `frames` frames; the order of their renders.
std::vector<int32_t> rendered_order(const char* mode, uint8_t kind, int frames) {
  const int32_t place = free_place();
  if (place < 0) return {};
  const source_entry keep = source_registry[place];
  source_registry[place] = {shared_proc, "ordered", "ord", kind};
  testsup::ScratchDir dir;
  testsup::write_file("sormandelix.ini", std::string("nosound\nfps25\nres_x=32\nres_y=24\nrender_mth=") +
                                             mode + "\nsource_ordered\n");
  std::vector<int32_t> out;
  if (eng_run_start(eng_run_options{.light = 1}) == 1) {
    for (int r : {0, 1, 3}) src_row_load(r, place);
    {
      std::lock_guard<std::mutex> g(order_lock);
      order.clear();
    }
    eng_run_frames(frames);
    std::lock_guard<std::mutex> g(order_lock);
    out = order;
  }
  eng_shutdown();
  source_registry[place] = keep;
  return out;
}

TEST(RenderOrderThreads, SharedStateRowsRenderInRowOrder) {
  for (const char* mode : {"4", "2"}) {
    const std::vector<int32_t> seen =
        rendered_order(mode, src_kind_source | src_kind_shared_render, 10);
    ASSERT_EQ(seen.size(), 30u) << mode;
    for (size_t i = 0; i < seen.size(); i += 3)
      EXPECT_EQ((std::vector<int32_t>{seen[i], seen[i + 1], seen[i + 2]}), (std::vector<int32_t>{0, 1, 3}))
          << mode << " frame " << i / 3;
  }
}

TEST(RenderOrderThreads, OutsideTheWorkersPassNothingWaits) {
  // Render mode 0: the mixer frame renders the rows it needs one after another.
  const std::vector<int32_t> seen = rendered_order("0", src_kind_source | src_kind_shared_render, 4);
  EXPECT_FALSE(seen.empty());
  // Closed pass: waiting returns at once even with a lower row not yet rendered.
  src_render_order_open(0);
  src_render_order_wait(3);
  src_render_order_done(3);
}
}  // namespace
