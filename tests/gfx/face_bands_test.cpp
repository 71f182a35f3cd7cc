// The face fillers' band forms: a frame drawn band of rows by band of rows (every face in order
// in each band) equals the frame drawn face by face whole, for the solid fill, the tint and the
// textured face, at 1280 x 720 and at small odd sizes, faces reaching past every border; and
// textured faces drawn nearest first under a cover in each band equal them drawn in order.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "gfx/coltab.h"
#include "gfx/image.h"
#include "gfx/texture_tri.h"
#include "gfx/trifill.h"
#include "gfx/trifill_frame.h"
#include "tests/gfx/raster_fixture.h"

namespace {
struct faces {
  std::vector<vertex> v;
  std::vector<face> f;
};

// n faces with corners up to 1.6 times the frame outside it (some past the fillers' windows),
// texture coordinates across the texture and a little past it, depths mostly in front (some at
// or behind the eye, which the textured face turns down).
faces random_faces(int32_t n, int32_t w, int32_t h, uint32_t seed, image* texture) {
  std::mt19937 rng(seed);
  auto coord = [&](int32_t size) {
    std::uniform_int_distribution<int32_t> d(-8 * size / 5 - 1, 13 * size / 5 + 1);
    return d(rng);
  };
  std::uniform_real_distribution<float> uv(-0.1f, 1.1f), depth(0.2f, 9.0f);
  faces out;
  out.v.resize(static_cast<size_t>(n) * 3);
  out.f.resize(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    // One face in four is small, around a point of the frame.
    const bool small = i % 4 == 0;
    const int32_t cx = coord(w), cy = coord(h);
    for (int k = 0; k < 3; ++k) {
      vertex& c = out.v[static_cast<size_t>(i) * 3 + k];
      c.sx = small ? cx + static_cast<int32_t>(rng() % 23) - 11 : coord(w);
      c.sy = small ? cy + static_cast<int32_t>(rng() % 19) - 9 : coord(h);
      c.u = uv(rng);
      c.v = uv(rng);
      c.tz = i % 29 == 7 ? (k == 1 ? -1.0f : 0.0f) : depth(rng);
    }
    face& f = out.f[static_cast<size_t>(i)];
    f.a = &out.v[static_cast<size_t>(i) * 3];
    f.b = f.a + 1;
    f.c = f.a + 2;
    f.texture = texture;
  }
  return out;
}

enum class filler { solid, tint, textured, covered };

uint8_t colour_of(int32_t i, int c) { return static_cast<uint8_t>(37 * i + 91 * c + 11); }

void draw_whole(filler k, uint32_t* frame, face& f, int32_t i) {
  const uint8_t rgb[3] = {colour_of(i, 0), colour_of(i, 1), colour_of(i, 2)};
  if (k == filler::solid) gfx_fill_face(frame, 0, &f, rgb);
  else if (k == filler::tint) gfx_fill_face_tint(frame, 0, &f, rgb);
  else r3d_draw_face_textured(frame, 0, &f, 0);
}

void draw_rows(filler k, uint32_t* frame, face& f, int32_t i, int32_t y0, int32_t y1) {
  const uint8_t rgb[3] = {colour_of(i, 0), colour_of(i, 1), colour_of(i, 2)};
  if (k == filler::solid) gfx_fill_face_rows(frame, &f, rgb, y0, y1);
  else if (k == filler::tint) gfx_fill_face_tint_rows(frame, &f, rgb, y0, y1);
  else r3d_draw_face_textured_rows(frame, &f, y0, y1);
}

struct size_case {
  int32_t w, h, faces;
};

class FaceBands : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gfx_init(); }
  image texture{};
  void SetUp() override {
    img_alloc32(&texture, 37, 23);
    auto* t = reinterpret_cast<uint32_t*>(texture.pixels);
    for (int32_t i = 0; i < 37 * 23; ++i) t[i] = 0x01000000u * static_cast<uint32_t>(i & 255) ^ (2654435761u * static_cast<uint32_t>(i));
  }
  void TearDown() override { img_free(&texture); }
};

TEST_F(FaceBands, BandByBandEqualsFaceByFace) {
  // 131 x 29 with many faces: short open and covered stretches on both sides of the cover's
  // 64-column words.
  const size_case sizes[] = {{1280, 720, 60}, {1, 1, 30}, {2, 3, 30}, {5, 1, 30}, {31, 45, 60},
                             {67, 17, 60}, {13, 66, 60}, {131, 29, 400}};
  for (const size_case& s : sizes) {
    ScreenSize screen(s.w, s.h);
    // Bands of uneven heights, from one row up; the last reaches past the frame.
    std::vector<std::pair<int32_t, int32_t>> bands;
    for (int32_t y = -3, k = 0; y < s.h + 2; ++k) {
      const int32_t next = y + 1 + (s.h < 100 ? (k * 7) % 13 : (k * 53) % 131);
      bands.push_back({y, next});
      y = next;
    }
    for (const filler k : {filler::solid, filler::tint, filler::textured, filler::covered}) {
      faces fs = random_faces(s.faces, s.w, s.h, static_cast<uint32_t>(s.w * 131 + s.h), &texture);
      TestFrame whole(s.w, s.h), banded(s.w, s.h);
      for (int32_t i = 0; i < s.w * s.h; ++i) whole.px[size_t(i)] = banded.px[size_t(i)] = 0x80000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
      for (size_t i = 0; i < fs.f.size(); ++i) draw_whole(k, whole.data(), fs.f[i], static_cast<int32_t>(i));
      for (const auto& [y0, y1] : bands) {
        if (k == filler::covered) {
          ASSERT_EQ(r3d_cover_rows_open(y0, y1), 1);
          for (size_t i = fs.f.size(); i-- > 0;) r3d_draw_face_textured_rows(banded.data(), &fs.f[i], y0, y1);
          r3d_cover_rows_close();
          continue;
        }
        for (size_t i = 0; i < fs.f.size(); ++i) draw_rows(k, banded.data(), fs.f[i], static_cast<int32_t>(i), y0, y1);
      }
      ASSERT_EQ(banded.px, whole.px) << s.w << "x" << s.h << " filler " << static_cast<int>(k);
      if (s.w == 1280) {
        int64_t drawn = 0;
        for (int32_t i = 0; i < s.w * s.h; ++i) drawn += (whole.px[size_t(i)] >> 31) == 0;
        EXPECT_GT(drawn, 100000) << "filler " << static_cast<int>(k);
      }
    }
  }
}
}  // namespace
