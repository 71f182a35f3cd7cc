// zq-3d's merge: a line in colour 3 and dot sprites of dot set 3 between the two screen
// positions of every vertex that both layers' work lists hold. The pairs come from an index of
// layer 2's list by vertex index, in the order and with the skips of the plain double loop.
#include <cmath>
#include <vector>

#include "core/clock.h"
#include "gfx/blit.h"
#include "gfx/coltab.h"
#include "gfx/lines.h"
#include "sources/scenes/scene_colours.h"
#include "sources/scenes/zq3d/zq3d.h"

namespace {
constexpr double full_turn = 6.283185306;

int32_t wrap(int64_t v, int32_t n) {
  const int64_t r = v % n;
  return static_cast<int32_t>(r < 0 ? r + n : r);
}

void sprite_at(uint32_t* frame, const vertex* v, const image& S, uint8_t opacity) {
  gfx_blit(frame, v->sx - (S.width >> 1), v->sy - (S.height >> 1), -1, -1, &S, 0, 0, 1, 0, opacity);
}

// One pair at list positions i (layer 1) and j (layer 2).
void draw_pair(uint32_t* frame, const zq3d_params* p, const vertex* a, const vertex* b, int32_t i,
               int32_t j) {
  if (p->merge_on) {
    if (p->merge_line == -1)
      gfx_line_aa(frame, a->sx, a->sy, b->sx, b->sy, p->col[2], p->merge_alfa, 0);
    else  // a step below 1 would never end the line
      gfx_line_aa_step(frame, a->sx, a->sy, b->sx, b->sy, p->merge_line < 1 ? 1 : p->merge_line,
                       p->col[2], p->merge_alfa, 0);
  }
  if (!p->merge_dots) return;
  const dot_set_t& d = dot_set[2];
  const int64_t t = eng_time_ms;
  const int32_t A = d.amp / 2, B = d.size_amp / 2;
  // Periods of 0 stand still, as 1 does.
  const int32_t sin_p = d.sin != 0 ? d.sin : 1, size_p = d.size_sin != 0 ? d.size_sin : 1;
  const float r1 = static_cast<float>((t - int64_t{i} * d.mul) % sin_p);
  const double c = d.col + A + std::sin(full_turn * r1 / sin_p) * A;
  const float r2 = static_cast<float>((t - int64_t{j} * d.size_mul) % size_p);
  const float depth = static_cast<float>(d.zsub) * 0.0009765625f * a->tz;
  const double sv = d.size - depth + B + std::sin(full_turn * r2 / size_p) * B;
  int64_t s = sv > 1e9 ? 1000000000 : sv < -1e9 ? -1000000000 : static_cast<int64_t>(sv);
  s = d.size_wrap == 0 ? (s < 0 ? 0 : s > 39 ? 39 : s) : wrap(s, 40);
  const int32_t ci = wrap(static_cast<int64_t>(c > 1e9 ? 1e9 : c < -1e9 ? -1e9 : c), 32);
  const image* sprite = gfx_dot_sprite(ci, static_cast<int>(s));
  if (!sprite) return;
  const image& S = *sprite;
  const uint8_t opacity = static_cast<uint8_t>(p->merge_dots_alfa);
  sprite_at(frame, a, S, opacity);
  sprite_at(frame, b, S, opacity);
}

// Per row: layer 2's list positions grouped by vertex index, ascending within a group.
struct pair_index {
  std::vector<int32_t> start;  // group k: positions[start[k] .. start[k + 1])
  std::vector<int32_t> positions;
};
pair_index indexes[4];
}  // namespace

void zq3d_merge_plain(uint32_t* frame, const mesh* m1, const mesh* m2, const zq3d_params* p) {
  const int32_t P = m1->work_vertex_count, Q = m2->work_vertex_count;
  const int32_t step = p->merge_skip > 0 ? p->merge_skip + 1 : 1;
  const int32_t i_step = !p->merge_dir ? step : 1, j_step = p->merge_dir ? step : 1;
  for (int32_t i = 0; i < P; i += i_step)
    for (int32_t j = 0; j < Q; j += j_step) {
      const vertex* a = m1->work_vertices[i];
      const vertex* b = m2->work_vertices[j];
      if (a->index == b->index) draw_pair(frame, p, a, b, i, j);
    }
}

void zq3d_merge(uint32_t* frame, int32_t row, const mesh* m1, const mesh* m2, const zq3d_params* p) {
  if (!frame || !m1 || !m2 || !p || row < 0 || row > 3) return;
  if (!m1->work_vertices || !m2->work_vertices) return;
  const int32_t P = m1->work_vertex_count, Q = m2->work_vertex_count;
  if (P <= 0 || Q <= 0) return;
  const int32_t step = p->merge_skip > 0 ? p->merge_skip + 1 : 1;
  const int32_t i_step = !p->merge_dir ? step : 1, j_step = p->merge_dir ? step : 1;
  // Indices of the listed vertices are their positions in their mesh: 0..vertex count - 1.
  int32_t top = 0;
  for (int32_t j = 0; j < Q; j += j_step) {
    const int32_t k = m2->work_vertices[j]->index;
    if (k > top) top = k;
  }
  pair_index& ix = indexes[row];
  ix.start.assign(static_cast<size_t>(top) + 2, 0);
  for (int32_t j = 0; j < Q; j += j_step) {
    const int32_t k = m2->work_vertices[j]->index;
    if (k >= 0) ++ix.start[static_cast<size_t>(k) + 1];
  }
  for (size_t k = 1; k < ix.start.size(); ++k) ix.start[k] += ix.start[k - 1];
  ix.positions.resize(static_cast<size_t>(ix.start.back()));
  std::vector<int32_t>& fill = ix.start;  // advanced while filling, then shifted back
  for (int32_t j = 0; j < Q; j += j_step) {
    const int32_t k = m2->work_vertices[j]->index;
    if (k >= 0) ix.positions[static_cast<size_t>(fill[static_cast<size_t>(k)]++)] = j;
  }
  for (size_t k = ix.start.size() - 1; k > 0; --k) ix.start[k] = ix.start[k - 1];
  ix.start[0] = 0;
  for (int32_t i = 0; i < P; i += i_step) {
    const vertex* a = m1->work_vertices[i];
    const int32_t k = a->index;
    if (k < 0 || k > top) continue;
    for (int32_t n = ix.start[static_cast<size_t>(k)]; n < ix.start[static_cast<size_t>(k) + 1]; ++n) {
      const int32_t j = ix.positions[static_cast<size_t>(n)];
      draw_pair(frame, p, a, m2->work_vertices[j], i, j);
    }
  }
}
