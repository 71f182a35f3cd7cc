// genetron with a texture of one colour resolves its frame in bands of rows that the other
// threads of a rows' pass take: the frame equals the forward drawing (ThreadSanitizer).
#include <thread>

#include "core/bands.h"
#include "tests/pictures/pic_fixture.h"

namespace {
class GenetronBands : public pictest::Pictures {
 protected:
  image map{}, tex{};
  void TearDown() override {
    // The base teardown runs while the pixels still exist, because the cache was handed pointers
    // to both images.
    Pictures::TearDown();
    img_free(&map);
    img_free(&tex);
  }
};

TEST_F(GenetronBands, PassOfFourThreadsDrawsTheForwardFrame) {
  constexpr int W = 160, H = 96;
  screen(W, H);
  img_alloc32(&map, W, H);
  img_alloc32(&tex, W, H);
  auto* m = reinterpret_cast<uint32_t*>(map.pixels);
  auto* t = reinterpret_cast<uint32_t*>(tex.pixels);
  for (int i = 0; i < W * H; ++i) m[i] = pictest::pixel_of(i * 5), t[i] = 0x00F0E0D0u;
  imgcache_add(&map, "map", "test");
  imgcache_add(&tex, "tex", "test");
  pictest::Row g(genetron_proc, "genetron", &frame);
  g.send(SRC_MSG_POOL_READY);
  g.reset();
  for (const char* l : {"pic1,0", "pic2,1", "type,2", "len_x,16", "len_y,8", "size_x,300", "size_y,200",
                        "row_len,96", "row_wid,24", "cross3_x,200", "cross3_y,60", "alfa,90", "rot_ang1,120"})
    g.load(l);
  for (int f = 0; f < 3; ++f) {
    // Rendering can change the parameters, the frame and the kept frame, so all three are saved
    // here and put back before the second drawing; both then start from the same state.
    const std::vector<uint8_t> params = g.params;
    const std::vector<uint32_t> before = frame, kept = keep[0];
    genetron_backfill = false;
    g.render();
    const std::vector<uint32_t> want = frame;
    g.params = params;
    frame = before;
    keep[0] = kept;
    genetron_backfill = true;
    // Four counts the three helpers plus this thread, which renders and then calls row_bands_help
    // itself.
    row_bands_open(4);
    std::thread helpers[3];
    for (auto& h : helpers) h = std::thread(row_bands_help);
    g.render();
    row_bands_help();
    // Joining before the comparison ensures no helper is still writing to the frame while it is
    // read.
    for (auto& h : helpers) h.join();
    for (int i = 0; i < W * H; ++i) ASSERT_EQ(frame[size_t(i)], want[size_t(i)]) << "frame " << f << " pixel " << i;
    // The tick and the 200 ms step move the next pass on, which starts from the banded result.
    g.send(SRC_MSG_TICK, nullptr, nullptr, 2);
    eng_time_ms += 200;
  }
}
}  // namespace
