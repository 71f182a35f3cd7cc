/*
 * Draws one frame of the source in the display type of its parameter block. For each model it
 * fills the draw context and the near and far distances, builds the matrix, prepares the mesh and
 * runs face drawers over it in layers; this order matters, since preparing uses the matrix and
 * drawing uses the prepared faces. Types 1 and 4 draw into two work frames that are then combined
 * with the mixer input. Type 5 can spread its work over threads by recording lists and replaying
 * them by rows.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/bands.h"
#include "core/clock.h"
#include "core/mem.h"
#include "gfx/image.h"
#include "gfx/pe_kernels.h"
#include "gfx/project.h"
#include "gfx/raster.h"
#include "gfx/render_mesh.h"
#include "gfx/render_slot.h"
#include "glout/glout.h"
#include "mixer/kernels/mix_kernels.h"
#include "mixer/xfade/xfade.h"
#include "posteffects/chain/pe_chain.h"
#include "sources/productions/extra3d.h"
#include "sources/productions/extra3d_draw.h"
#include "sources/productions/extra3d_list.h"

namespace {
// Instance order of the seven heads: left side outside in, right side outside in, centre.
constexpr int32_t instance_k[7] = {-3, -2, -1, 3, 2, 1, 0};

// Must run again after each change of the mesh's matrix or the slot's distances, since the drawers
// use the flags and coordinates it leaves in the mesh. Projection comes last because it works on
// the transformed points.
void prepare(int32_t slot, mesh* m) {
  r3d_flag_visible_faces(slot, m, &extra3d_view);
  r3d_transform_all_deform(m, &extra3d_view, nullptr);
  r3d_project_all(m);
}

// Draws at once, so several passes after a single prepare stack up in the order of the calls.
void pass(face_drawer d, uint32_t* target, int32_t slot, mesh* m) {
  r3d_set_face_drawer(slot, d);
  r3d_draw_visible_faces(target, slot, m);
}

void distances(int32_t slot, int32_t near_dist, int32_t far_dist) {
  r3d_set_near(slot, near_dist);
  r3d_set_far(slot, far_dist);
}

// The paths must be the table built for this very mesh: the drawers check a face number against
// the mesh and then index the table with it.
void set_slot(int32_t slot, mesh* m, const int32_t* paths, float flare) {
  extra3d_slot_mesh[slot] = m;
  extra3d_slot_paths[slot] = paths;
  extra3d_slot_flare[slot] = flare;
}

// Type 5 with threads of the rows' pass free: the fills and lines of the faces turned to the
// eye (the others draw nothing) are recorded in chunks of faces that any thread may take, then
// every bucket of rows is cleared and draws the lists in the plain order (each fill, then each
// line, far faces first). The buckets' rows follow the faces, so the bands weigh about alike.
constexpr int32_t tumble_chunks = 32;
struct tumble_job {
  uint32_t* frame;
  int32_t slot;
  // Sorted far to near. The lists are cut from it in chunk order, which is how the replay keeps
  // the depth order.
  const std::vector<face*>* faces;
  std::vector<extra3d_list>* fills;
  std::vector<extra3d_list>* lines;
  // Must be filled before recording starts: the lists are cleared with these bounds, and
  // tumble_rows later takes its rows from the same ones.
  int32_t start[extra3d_buckets + 1];
};

void tumble_record(void* ctx, int32_t c0, int32_t c1) {
  const tumble_job& j = *static_cast<const tumble_job*>(ctx);
  const auto n = static_cast<int64_t>(j.faces->size());
  for (int32_t c = c0; c < c1; ++c) {
    // Each chunk has its own pair of lists, so threads working on different chunks never write to
    // the same one.
    extra3d_list& fills = (*j.fills)[static_cast<size_t>(c)];
    extra3d_list& lines = (*j.lines)[static_cast<size_t>(c)];
    extra3d_list_clear(&fills, j.start);
    extra3d_list_clear(&lines, j.start);
    int64_t first = 0, size = 0;
    // The share depends on the chunk number and not on the thread, so whoever takes a chunk
    // records the same faces into the same list.
    bands_share(n, 1, c, tumble_chunks, &first, &size);
    for (int64_t i = first; i < first + size; ++i) extra3d_list_tumble_fill(&fills, j.slot, (*j.faces)[size_t(i)]);
    for (int64_t i = first; i < first + size; ++i) extra3d_list_tumble_paths(&lines, j.slot, (*j.faces)[size_t(i)]);
  }
}

// Buckets b0 .. b1 - 1.
void tumble_rows(void* ctx, int32_t b0, int32_t b1) {
  const tumble_job& j = *static_cast<const tumble_job*>(ctx);
  const int32_t y0 = j.start[b0], y1 = j.start[b1];
  if (y0 >= y1) return;
  const size_t w = static_cast<size_t>(screen_width);
  std::memset(j.frame + static_cast<size_t>(y0) * w, 0, static_cast<size_t>(y1 - y0) * w * 4);
  for (const extra3d_list& l : *j.fills) extra3d_list_draw_rows(j.frame, l, y0, y1);
  for (const extra3d_list& l : *j.lines) extra3d_list_draw_rows(j.frame, l, y0, y1);
}

// Bucket rows holding about equal shares of the faces' centres, with an eighth of the weight
// spread evenly (the curves reach past their faces).
void tumble_buckets(const std::vector<face*>& faces, int32_t* start) {
  const int32_t h = screen_height > 0 ? screen_height : 0;
  thread_local std::vector<int64_t> weight;
  weight.assign(static_cast<size_t>(h), 0);
  const auto n = static_cast<int64_t>(faces.size());
  for (const face* f : faces) {
    // A face centred off the frame counts towards the first or last row, which keeps the index
    // inside the weights.
    const int64_t cy = (int64_t{f->a->sy} + f->b->sy + f->c->sy) / 3;
    if (h > 0) weight[static_cast<size_t>(std::clamp<int64_t>(cy, 0, h - 1))] += 14 * int64_t{h};
  }
  // Each face puts 14h on its centre row and 2 on each of the h rows, which makes 16h a face. The
  // extra 1 a row keeps the total above zero without faces: with none and 480 rows the bounds fall
  // every 60 rows.
  const int64_t total = 16 * n * h + h;  // faces' share, the even share (n x 2h over h rows) and 1 a row
  int64_t sum = 0;
  int32_t b = 1;
  start[0] = 0;
  for (int32_t y = 0; y < h && b < extra3d_buckets; ++y) {
    // A bound is set as soon as the running sum reaches the next eighth of the total. One heavy
    // row can pass several eighths at once; those bounds then coincide and the buckets between
    // them are empty, which tumble_rows skips.
    sum += weight[static_cast<size_t>(y)] + 2 * n + 1;
    while (b < extra3d_buckets && sum * extra3d_buckets >= total * b) start[b++] = y + 1;
  }
  while (b <= extra3d_buckets) start[b++] = h;
}

// The vectors are kept between frames to reuse their memory. They belong to the calling thread, so
// workers must reach them through the pointers in the job; naming them in a worker would give that
// thread's own copies.
void tumble_bands(uint32_t* frame, int32_t slot, mesh* m) {
  thread_local std::vector<sort_entry> sorted;
  thread_local std::vector<face*> faces;
  thread_local std::vector<extra3d_list> fills(tumble_chunks), lines(tumble_chunks);
  r3d_sort_visible_faces(slot, m, &sorted);
  faces.clear();
  // The drawers skip faces turned away anyway; dropping them here keeps them from distorting the
  // chunk shares and row weights.
  for (const sort_entry& e : sorted)
    if (!(e.f->normal->tz < 0.0f)) faces.push_back(e.f);
  tumble_job job{frame, slot, &faces, &fills, &lines, {}};
  tumble_buckets(faces, job.start);
  // The second run reads every list, so recording has to be complete before it starts.
  row_bands_run(tumble_chunks, tumble_record, &job);
  row_bands_run(extra3d_buckets, tumble_rows, &job);
}

// Subtracts in 64 bits, so two distant int32_t times cannot overflow.
float since(int32_t t, int32_t start) { return static_cast<float>(int64_t{t} - start); }

// Scenes 1 and 4: seven heads into the work frames, then the displaced input 1 under them.
void heads_over_input(source_ctx* ctx, extra3d_params* p, int32_t slot, uint32_t* frame, bool bands) {
  uint32_t* work1 = pe_work_frame(slot);
  uint32_t* work2 = pe_work_frame2(slot);
  mesh* m = extra3d_mesh(&extra3d_head);
  if (!work1 || !work2 || !m) return;
  const int64_t px = int64_t{screen_width} * screen_height;
  std::memset(work1, 0, static_cast<size_t>(px) * 4);
  std::memset(work2, 0, static_cast<size_t>(px) * 4);
  image kept{};
  const bool have_input = mix_input_frame(ctx->row, -1, &kept, nullptr, 0) && kept.pixels;
  const int32_t t = eng_time_ms;
  distances(slot, 0, 1000);
  if (bands) extra3d_slot_mesh[slot] = m;
  // The hit times and band positions follow i, the drawing order, while placement follows k: i = 0
  // is the head at k = -3 and i = 6 the centre one. The centre comes last and so lies on top.
  for (int i = 0; i < 7; ++i) {
    const int32_t k = instance_k[i], a = std::abs(k);
    if (bands) {
      extra3d_slot_paths[slot] = extra3d_head_paths;
      extra3d_slot_flare[slot] = static_cast<float>(0.25 * a + 0.25);
      extra3d_cur_hits = extra3d_hit_times[i];
      extra3d_band_start = static_cast<int32_t>(p->band_pos[i]);
      extra3d_band_width = 5;
      extra3d_fade_ms = 200;
      extra3d_shrink = 1;
    }
    extra3d_head_instance(m, k, t);
    // All seven heads share one mesh, so each must be prepared and fully drawn before the next
    // turn overwrites its matrix and coordinates.
    prepare(slot, m);
    if (a <= 1) pass(extra3d_draw_map_fill, work1, slot, m);
    if (a <= 2) pass(extra3d_draw_black_fill, work2, slot, m);
    if (bands) {
      // Flying curves come before the bands, so they use the hit times of earlier passes; a face
      // stamped now starts to move in a later frame.
      pass(extra3d_draw_flying_curve, work2, slot, m);
      pass(extra3d_draw_band_paths, work2, slot, m);
    } else {
      pass(extra3d_draw_face_curve, work2, slot, m);
    }
  }
  const uint32_t* base = reinterpret_cast<const uint32_t*>(kept.pixels);
  // Without the bands, the first frame after the counter is 0 skips the displacement. It is also
  // skipped when there is no input or when the input is the target itself; the heads are then
  // added to whatever the frame holds.
  if ((bands || p->frames != 0) && have_input && base != frame) mix_displace_frame(frame, base, work1, 128);
  if (!bands) p->frames += 1;
  mix_add_frames_px(frame, work2, 128, px);
}
}  // namespace

// Outer heads stand farther out, lower or higher by the y offset, and deeper: k = 2 is moved by
// (18, 7, 30) and starts turned by a quarter circle. The divisor grows with the distance from the
// centre, from 200 to 500, so the centre head turns fastest.
void extra3d_head_instance(mesh* m, int32_t k, int32_t t) {
  if (!m) return;
  const int32_t a = std::abs(k);
  mat_identity(&m->matrix);
  mat_translate(&m->matrix, static_cast<float>(9 * k), static_cast<float>(4.5 * a - 2),
                static_cast<float>(30 * a - 30));
  const double turn = k * 0.78539816325 + static_cast<double>(static_cast<float>(t)) * 0.1963495408125 / (100 * a + 200);
  mat_rotate_y(&m->matrix, static_cast<float>(turn));
}

void extra3d_render(source_ctx* ctx) {
  if (!ctx || !ctx->params || !ctx->frame || !*ctx->frame || ctx->row > 3) return;
  auto* p = static_cast<extra3d_params*>(ctx->params);
  const int32_t slot = ctx->row;
  uint32_t* frame = *ctx->frame;
  const int32_t t = eng_time_ms, start = p->start_ms;
  switch (p->type) {
    case 0: {
      mesh* m = extra3d_mesh(&extra3d_head);
      gfx_clear(frame);
      // Rises by 1 every 200 ms from the reset. Both drawers of this type use it and no slot data,
      // so no set_slot call is needed here.
      extra3d_reveal = since(t, start) / 200.0f;
      if (!m) return;
      distances(slot, 0, 1000);
      mat_identity(&m->matrix);
      mat_translate(&m->matrix, 0.0f, -0.5f, 0.0f);
      mat_rotate_x(&m->matrix, static_cast<float>(0.005 - static_cast<double>(since(t, start) / 5000.0f)));
      prepare(slot, m);
      pass(extra3d_draw_streaks, frame, slot, m);
      pass(extra3d_draw_reveal_fill, frame, slot, m);
      return;
    }
    case 1:
      heads_over_input(ctx, p, slot, frame, false);
      return;
    case 4:
      heads_over_input(ctx, p, slot, frame, true);
      return;
    case 2: {
      gfx_clear(frame);
      // Figure 0 is drawn last and covers the others where they overlap.
      for (int32_t j = 3; j >= 0; --j) {
        mesh* m = extra3d_mesh(&extra3d_humans[j]);
        if (!m) continue;
        const float d = p->figure_z[j] - 75.0f;
        // Up to d = 0 the flare is 1, then it grows with the square root: a figure at depth 325
        // has d = 250 and flare 2. Past 550 a linear part joins in, 1 more for each 100 units.
        const float s = d < 0.0f ? 1.0f : static_cast<float>(std::sqrt(d / 250.0f) + 1.0f);
        const float flare = d <= 550.0f ? s : s + (d - 550.0f) / 100.0f;
        set_slot(slot, m, extra3d_human_paths[j], flare);
        extra3d_cur_hits = extra3d_hit_times[j];
        extra3d_band_start = static_cast<int32_t>(p->band_pos[j]);
        extra3d_band_width = 15;
        extra3d_fade_ms = 60;
        extra3d_shrink = 0;
        distances(slot, 0, 1000);
        // The figure's bands stamp nothing until it has walked up to depth 0.
        if (d < -75.0f && extra3d_hit_times[j] && m->face_count > 0)
          std::memset(extra3d_hit_times[j], 0, static_cast<size_t>(std::min(m->face_count, extra3d_max_faces)) * 4);
        mat_identity(&m->matrix);
        mat_translate(&m->matrix, 0.0f, -0.5f, d);
        mat_rotate_y(&m->matrix, 3.1415927f);
        mat_rotate_z(&m->matrix, static_cast<float>(since(t, start) / 10000.0f - 0.392699081625));
        prepare(slot, m);
        pass(extra3d_draw_flying_curve, frame, slot, m);
        // The bands use a near distance of 100 in place of 0, and the second prepare is needed for
        // the faces to be flagged with it.
        distances(slot, 100, 1000);
        prepare(slot, m);
        pass(extra3d_draw_band_paths, frame, slot, m);
      }
      return;
    }
    case 3: {
      gfx_clear(frame);
      mesh* m = extra3d_mesh(&extra3d_head2);
      if (!m) return;
      set_slot(slot, m, extra3d_head2_paths, since(t, start) / 10000.0f);
      extra3d_cur_hits = extra3d_hit_times[0];
      extra3d_band_start = static_cast<int32_t>(p->band_pos[0]);
      extra3d_band_width = 15;
      extra3d_fade_ms = 800;
      extra3d_shrink = 0;
      distances(slot, 0, 1000);
      // Turn and tilt use sines of the same angle a quarter cycle apart, so the head sways in a
      // loop and not along a line. Its depth goes from -10 at the reset to 0 after 3000 ms.
      const float g = static_cast<float>(int64_t{start} - t - 4050) / 2000.0f;
      mat_identity(&m->matrix);
      mat_translate(&m->matrix, 0.0f, -0.25f, since(t, start) / 300.0f - 10.0f);
      mat_rotate_y(&m->matrix, std::sin(g) * 0.125f);
      mat_rotate_x(&m->matrix, static_cast<float>(std::sin(g + 1.5707963265) * 0.0625 + 0.09817477040625));
      prepare(slot, m);
      pass(extra3d_draw_spikes, frame, slot, m);
      pass(extra3d_draw_flying_curve_front, frame, slot, m);
      pass(extra3d_draw_band_paths, frame, slot, m);
      glout_shader_select(3);
      p->frames += 1;
      return;
    }
    case 5: {
      mesh* m = extra3d_mesh(&extra3d_head);
      const bool bands = m && row_bands_shared();
      // With bands the clear is left to tumble_rows, which blanks its rows just before drawing
      // them. Without a mesh bands is false, so the frame is still cleared.
      if (!bands) gfx_clear(frame);
      if (!m) return;
      // The open flare: time since the reset / 20, rising to at most 20.
      float flare = since(t, start) / 20.0f;
      if (flare > 20.0f) flare = 20.0f;
      set_slot(slot, m, extra3d_head_paths, flare);
      extra3d_sweep = p->swing;
      distances(slot, 0, 1000);
      float x = 0.0f, turn = 0.0f;
      if (p->phase == 1) x = -3.0f, turn = -1.5707963265f;
      if (p->phase == 2) x = 3.0f, turn = 1.5707963265f;
      if (p->phase == 3) turn = 3.1415927f;
      const float tf = static_cast<float>(t);
      mat_identity(&m->matrix);
      mat_translate(&m->matrix, x, -0.5f, 10.0f);
      mat_rotate_x(&m->matrix, static_cast<float>(std::sin(tf / 1000.0f) / 24.0f + 0.005));
      mat_rotate_y(&m->matrix, static_cast<float>(turn + std::sin(static_cast<double>(tf / 1500.0f) + 1.5707963265) / 24));
      prepare(slot, m);
      if (bands) {
        tumble_bands(frame, slot, m);
        return;
      }
      pass(extra3d_draw_tumble_fill, frame, slot, m);
      pass(extra3d_draw_tumble_paths, frame, slot, m);
      return;
    }
    case 6:
    case 7: {
      gfx_clear(frame);
      mesh* m = extra3d_mesh(&extra3d_titles);
      if (!m) return;
      const bool sweep = p->type == 7;
      set_slot(slot, m, extra3d_titles_paths, sweep ? 1.25f : 0.0f);
      if (sweep) {
        // Moves on one face every 16 ms and starts over after 255 steps, about 4 seconds. Like the
        // sweep below, it follows engine time and not the time since the reset.
        extra3d_band_start = (t >> 4) % 255;
        extra3d_band_width = 5;
        extra3d_sweep = static_cast<float>(t) / 100.0f - 75.0f;
      }
      // The titles of type 6 stand at depth 1000, the far limit of the other types, so they need a
      // larger one.
      distances(slot, 0, 10000);
      mat_identity(&m->matrix);
      if (sweep)
        mat_translate(&m->matrix, 0.0f, 0.0f, 155.0f);
      else
        mat_translate(&m->matrix, -5.0f, -125.0f, 1000.0f);
      prepare(slot, m);
      pass(sweep ? extra3d_draw_sweep_paths : extra3d_draw_blink_path, frame, slot, m);
      return;
    }
    default:
      return;  // types 8..255 leave the frame as it was
  }
}
