// blow: the old picture, cut into 2400 triangles, flies apart and spins over the new one.
#include <cmath>
#include <cstring>

#include "core/bands.h"
#include "core/mem.h"
#include "gfx/image.h"
#include "gfx/random.h"
#include "gfx/texture_tri.h"
#include "mixer/transitions/trans_buffers.h"
#include "mixer/transitions/transitions.h"

vertex mix_blow_vertices[(mix_blow_rows + 1) * (mix_blow_cols + 1)];
face mix_blow_faces[mix_blow_face_count];
mix_blow_piece mix_blow_pieces[mix_blow_face_count];

namespace {
constexpr int32_t kStride = mix_blow_cols + 1;

// Corner of grid row i, column m; 40 cells need 41 corners, hence the stride of one more than the
// columns.
vertex* V(int32_t i, int32_t m) { return &mix_blow_vertices[kStride * i + m]; }

float random_speed() {
  // Two draws, one for size and one for sign. Remainders 0..127 give a size from 0.25 to just
  // under 0.75, so no piece stands still.
  const int32_t r1 = gfx_rand(), r2 = gfx_rand();
  const float mag = static_cast<float>(r1 % 128) / 256.0f + 0.25f;
  return r2 % 2 ? mag : -mag;
}

// Truncated toward zero and held inside 32 bits.
int32_t to_screen(double v) {
  // Written as a negated comparison so that a NaN is caught here too and never reaches the cast.
  if (!(v > -1.0e9)) return -1000000000;
  if (!(v < 1.0e9)) return 1000000000;
  return static_cast<int32_t>(v);
}
}  // namespace

// Has to run before the first mix_trans_blow, which follows the corner pointers stored in the
// faces. Corners are filled first because the pivots are computed from them.
void mix_blow_mesh_build() {
  std::memset(mix_blow_vertices, 0, sizeof mix_blow_vertices);
  std::memset(mix_blow_faces, 0, sizeof mix_blow_faces);
  for (int32_t i = 0; i <= mix_blow_rows; ++i)
    for (int32_t m = 0; m <= mix_blow_cols; ++m) {
      vertex* v = V(i, m);
      v->tz = 10.0f;
      // The grid step is a fixed 32 x 24 pixels. A corner that falls exactly on the screen size is
      // pulled onto the last pixel: at width 1280, column 40 gets 1279.
      v->sx = 32 * m == screen_width ? screen_width - 1 : 32 * m;
      v->sy = 24 * i == screen_height ? screen_height - 1 : 24 * i;
      v->u = static_cast<float>(m) / 40.0f;
      v->v = static_cast<float>(i) / 30.0f;
    }
  for (int32_t r = 0; r < mix_blow_rows; ++r)
    for (int32_t c = 0; c < mix_blow_cols; ++c) {
      // Each cell gives two neighbouring faces, even for the upper left triangle and odd for the
      // lower right; a piece shares its face's index.
      const int32_t k = 2 * (mix_blow_cols * r + c);
      face& f0 = mix_blow_faces[k];
      face& f1 = mix_blow_faces[k + 1];
      f0.a = V(r, c);
      f0.b = V(r, c + 1);
      f0.c = V(r + 1, c);
      f1.a = V(r, c + 1);
      f1.b = V(r + 1, c);
      f1.c = V(r + 1, c + 1);
      // Both triangles of a cell get the cell's centre as pivot, (16, 12) in the first cell.
      mix_blow_pieces[k].px = static_cast<float>((V(r, c)->sx + V(r, c + 1)->sx) / 2);
      mix_blow_pieces[k].py = static_cast<float>((V(r, c)->sy + V(r + 1, c)->sy) / 2);
      mix_blow_pieces[k + 1].px = static_cast<float>((V(r + 1, c)->sx + V(r + 1, c + 1)->sx) / 2);
      mix_blow_pieces[k + 1].py = static_cast<float>((V(r + 1, c)->sy + V(r, c + 1)->sy) / 2);
    }
}

void mix_trans_blow_init(uint32_t*) {
  // Only the motion is drawn anew for each start; the pivots from the mesh build stay.
  for (mix_blow_piece& p : mix_blow_pieces) {
    p.vx = random_speed();
    p.vy = random_speed();
    p.spin = static_cast<float>(gfx_rand() % 128 - 64) / 1024.0f;
  }
}

void mix_trans_blow(uint32_t* dst, uint32_t* snapshot, const uint32_t* current, int32_t elapsed,
                    int32_t, int32_t) {
  const int64_t n = trans_frame_pixels();
  if (!dst || !snapshot || !current || n <= 0) return;
  bands_copy_pixels(dst, current, n);
  image tex = trans_frame_image(snapshot);
  const float t = static_cast<float>(elapsed);
  for (int32_t k = 0; k < mix_blow_face_count; ++k) {
    const face& home = mix_blow_faces[k];
    const mix_blow_piece& p = mix_blow_pieces[k];
    // Angle and position come from the elapsed time alone, not from the previous frame, so the
    // frame rate does not change the flight.
    const float a = p.spin * t;
    const double s = std::sin(static_cast<double>(a)), c = std::cos(static_cast<double>(a));
    const double mx = static_cast<double>(p.px) + static_cast<double>(p.vx * t);
    const double my = static_cast<double>(p.py) + static_cast<double>(p.vy * t);
    // Neighbouring faces share corners, so the move is done on copies. Their u and v stay as
    // built, and each piece keeps its own part of the old picture.
    vertex moved[3] = {*home.a, *home.b, *home.c};
    for (vertex& v : moved) {
      const float dx = static_cast<float>(v.sx) - p.px, dy = static_cast<float>(v.sy) - p.py;
      // Rotation about the pivot, then the shift: a quarter turn takes the offset (16, 0) to (0,
      // -16).
      v.sx = to_screen(mx + dx * c + dy * s);
      v.sy = to_screen(my - dx * s + dy * c);
    }
    face f = home;
    f.a = &moved[0];
    f.b = &moved[1];
    f.c = &moved[2];
    f.texture = &tex;
    r3d_draw_face_textured(dst, 0, &f, 0);
  }
}
