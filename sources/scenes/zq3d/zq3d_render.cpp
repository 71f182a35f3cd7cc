// zq-3d's frame: background, the two layers (geometry, placement, drawing passes), levels and
// the kept background. Everything written here belongs to the context's row.
#include <cmath>
#include <cstring>

#include "core/clock.h"
#include "core/mem.h"
#include "gfx/image.h"
#include "gfx/matrix.h"
#include "gfx/pe_kernels.h"
#include "gfx/project.h"
#include "gfx/raster.h"
#include "gfx/render_mesh.h"
#include "gfx/render_slot.h"
#include "mixer/kernels/mix_kernels.h"
#include "mixer/xfade/xfade.h"
#include "sources/scenes/scene_colours.h"
#include "sources/scenes/zq3d/zq3d.h"

namespace {
constexpr double full_turn = 6.283185306;

// The fields one layer draws with.
struct layer_view {
  int32_t index;  // 0 layer 1, 1 layer 2
  // The view points into the live block and copies only the plain values, so it is built anew for
  // each frame.
  zq3d_layer* l;
  const zq3d_transform* t;
  // Nonzero adds the master position, scale, rotation and near limit to this layer.
  uint8_t master;
  // Not const, because draw_layer clears the effect in the block once its time is up.
  uint8_t* show;
  int32_t show_time, show_stamp;
  int32_t effect, effect_level;
  const uint8_t* line_colour;
  const uint8_t* fill_colour;
};

// sin of the phase of t in a period; a period of 0 stands still, as 1 does.
double osc(int32_t t, int32_t period) {
  if (period == 0) return 0.0;
  // Reducing the time first keeps the angle small, so precision does not fade as the clock grows.
  // With t = 5250 and a period of 1000, R is 250, a quarter of the way, and the result is 1.
  const int32_t R = t % period;
  return std::sin(static_cast<double>(static_cast<float>(R)) * full_turn / period);
}

// One full turn per period, in radians: t = 500 with a period of 2000 gives 1000 * pi / 2000, a
// quarter turn. A negative period turns the other way, since the remainder keeps the sign of t.
double spin(int32_t t, int32_t period) {
  if (period == 0) return 0.0;
  const int32_t R = t % period;
  return static_cast<double>(static_cast<float>(R * 2)) * 3.141592653 / period;
}

void place(const layer_view& v, int32_t row, mesh* m, const zq3d_params* p) {
  const int32_t t = eng_time_ms;
  const int32_t M = v.master ? 1 : 0;
  const zq3d_transform& T = *v.t;
  mat4 camera;
  mat_identity(&camera);
  // The matrix is rebuilt from identity and the clock on every call, so nothing accumulates from
  // frame to frame.
  mat_identity(&m->matrix);
  // The order is used by index further down: 0 to 2 position, 3 scale, 4 to 6 rotation, 7 near, 8
  // far. The start array must match it.
  int32_t base[9] = {T.pos_x, T.pos_y, T.pos_z, T.scale, T.rot_x, T.rot_y, T.rot_z, T.hor_s,
                     T.hor_e};
  // The morph time must be above 0 because it is a divisor below. Once stamp plus time has passed,
  // the block's own values are used unblended.
  if (p->master_morph_stamp != -1 && p->master_morph_time > 0 &&
      int64_t{t} < int64_t{p->master_morph_stamp} + p->master_morph_time) {
    const zq3d_transform& S = zq3d_master_store[row][v.index];
    const int32_t start[9] = {S.pos_x, S.pos_y, S.pos_z, S.scale, S.rot_x, S.rot_y, S.rot_z,
                              S.hor_s, S.hor_e};
    // Linear blend by elapsed time: from 0 to 1000 over 2000 ms, 500 ms in, gives 0 + 500 * 1000 /
    // 2000 = 250.
    const int64_t dt = int64_t{t} - p->master_morph_stamp;
    // 64 bits: up to 100000 ms times a difference of up to 200000.
    for (int i = 0; i < 9; ++i)
      base[i] = static_cast<int32_t>(start[i] + dt * (int64_t{base[i]} - start[i]) /
                                                    p->master_morph_time);
  }
  // The pos add drift applies to layer 1 only.
  const int32_t adds[3] = {v.index == 0 ? p->pos_x_add : 0, v.index == 0 ? p->pos_y_add : 0,
                           v.index == 0 ? p->pos_z_add : 0};
  const int32_t add_stamps[3] = {p->pos_x_add_stamp, p->pos_y_add_stamp, p->pos_z_add_stamp};
  const int32_t periods[3] = {T.pos_xs, T.pos_ys, T.pos_zs};
  const int32_t amps[3] = {T.pos_xa, T.pos_ya, T.pos_za};
  const int32_t master_pos[3] = {p->master_pos_x, p->master_pos_y, p->master_pos_z};
  float xyz[3];
  for (int i = 0; i < 3; ++i) {
    // The add value divides the elapsed milliseconds, so a smaller number drifts faster: with 100,
    // the layer has moved 20 units after 2000 ms. 0 means no drift and must not reach the
    // division.
    const float drift =
        adds[i] != 0 ? static_cast<float>(t - add_stamps[i]) / static_cast<float>(adds[i]) : 0.0f;
    // The set position is in tenths, so 250 is 25.0, while swing amplitude and master position
    // count in whole units.
    xyz[i] = static_cast<float>(static_cast<double>(static_cast<float>(base[i]) / 10.0f) + drift +
                                osc(t, periods[i]) * amps[i] + M * master_pos[i]);
  }
  mat_translate(&m->matrix, xyz[0], xyz[1], xyz[2]);
  // The swing is in 1/2048 like the scale: an amplitude of 1024 moves the factor by up to 0.5
  // either way.
  const double A = T.scale_time != 0 ? T.scale_amp * 0.00048828125 * osc(t, T.scale_time) : 0.0;
  const float B = static_cast<float>(base[3] + M * p->master_scale) * 0.00048828125f;
  mat_scale_w(&m->matrix, static_cast<float>(A + B));
  const int32_t rs[3] = {T.rot_xs, T.rot_ys, T.rot_zs};
  const int32_t ra[3] = {T.rot_xa, T.rot_ya, T.rot_za};
  const int32_t radd[3] = {T.rot_xadd, T.rot_yadd, T.rot_zadd};
  const int32_t mrot[3] = {p->master_rot_x, p->master_rot_y, p->master_rot_z};
  void (*rotate[3])(mat4*, float) = {mat_rotate_x, mat_rotate_y, mat_rotate_z};
  for (int i = 0; i < 3; ++i) {
    // Three units meet here. The set angle is in 1/1024 of a turn, so 256 is a quarter turn; the
    // swing amplitude is in 1/1024 radian; the master rotation is in pi/4096, so 2048 is a quarter
    // turn.
    const double angle = spin(t, radd[i]) +
                         (static_cast<float>(base[4 + i]) * full_turn + osc(t, rs[i]) * ra[i]) *
                             0.0009765625 +
                         M * 0.0007669903937988281 * mrot[i];
    rotate[i](&m->matrix, static_cast<float>(angle));
  }
  int32_t near_dist = base[7];
  // The master value can only push the near limit out: 300 replaces a layer's 200 but not its 400.
  if (M && near_dist <= p->master_hor_s) near_dist = p->master_hor_s;
  r3d_set_near(row, near_dist);
  r3d_set_far(row, base[8]);
  r3d_cull_mesh(row, m, &camera);
  r3d_transform_visible(m, &camera);
  r3d_project_visible(m);
}

// The layer's texture: a picture of the list, or a mixer row's frame. Null for none.
image* texture_of(int32_t txt, int32_t row, uint32_t* frame, image* holder) {
  if (txt >= 0) return txt < zq3d_texture_count ? zq3d_textures[txt] : nullptr;
  if (txt < -4) return nullptr;
  // Maps -1 to row 0 and so on up to -4 for row 3.
  const int32_t k = -txt - 1;
  // A row textured with its own frame would read pixels while drawing over them, so it gets a copy
  // of what is drawn so far. The copy goes into the work frame that also keeps the background;
  // zq3d_render has read that before the layers and writes it again after them.
  if (k == row) {
    uint32_t* w = pe_work_frame(row);
    if (!w) return nullptr;
    std::memcpy(w, frame, static_cast<size_t>(screen_width) * screen_height * 4);
    *holder = image{};
    holder->kind = 2;
    holder->width = screen_width;
    holder->height = screen_height;
    holder->pixels = reinterpret_cast<uint8_t*>(w);
    return holder;
  }
  return mix_input_frame(row, txt, holder, nullptr, 0) ? holder : nullptr;
}

// The layer's passes share one gathering and sort of its faces while none of them moves a
// corner; `band` draws the drawer's faces in bands of rows when other threads of the pass are
// free.
struct layer_passes {
  uint32_t* frame;
  int32_t row;
  mesh* m;
  r3d_sorted sorted{};
  bool ready = false;  // sorted holds the faces
  bool moved = false;  // a pass moved corners: the faces are gathered afresh from then on

  // Only the first pass sorts; later ones reuse the result. If the sort returns 0, nothing is
  // drawn and the next pass tries again.
  void run(face_drawer drawer, face_band_drawer band, int32_t mode, int32_t amount, bool covered = false) {
    r3d_set_face_drawer(row, drawer);
    if (!ready) ready = r3d_sort_mesh(row, m, &sorted) != 0;
    if (ready) r3d_draw_sorted_mesh(frame, &sorted, mode, amount, band, covered);
  }
  // A pass that moves corners face after face gathers afresh, as do the passes after it.
  void run_moving(face_drawer drawer, int32_t mode, int32_t amount) {
    // The gathered faces would no longer match the corners once they move, so they are given up
    // first.
    release();
    r3d_set_face_drawer(row, drawer);
    r3d_render_mesh(frame, row, m, mode, amount);
    moved = true;
  }
  void run_after(face_drawer drawer, face_band_drawer band, int32_t mode, int32_t amount) {
    if (!moved) {
      run(drawer, band, mode, amount);
      return;
    }
    r3d_set_face_drawer(row, drawer);
    r3d_render_mesh_bands(frame, row, m, mode, amount, band);
  }
  // Does nothing when no faces are held, so the destructor may call it after run_moving already
  // has.
  void release() {
    if (ready) r3d_sorted_release(&sorted);
    ready = false;
  }
  ~layer_passes() { release(); }
};

// The passes go texture, flat, outlines, dots, each over the one before. Settings that run() does
// not pass as arguments travel in zq3d_draw[row] and must be set before the pass that needs them.
void draw_layer(const layer_view& v, int32_t row, mesh* m, uint32_t* frame, zq3d_params* p) {
  const int32_t t = eng_time_ms;
  const zq3d_layer& l = *v.l;
  image holder{};
  bool textured = false;
  // If no texture can be had, the texture pass is skipped and the flat pass uses its plain drawer
  // instead of the tinting one.
  if (l.tmap) {
    if (image* img = texture_of(l.txt, row, frame, &holder)) {
      mdl_set_texture(m, img);
      textured = true;
    }
  }
  int32_t amount = 0;
  if (*v.show != 0) {
    // Progress runs from 0 towards 10000: 500 ms into a show time of 2000 gives 2500. After the
    // end, or with no show time, the effect is switched off in the block itself.
    if (v.show_time > 0 && int64_t{t} < int64_t{v.show_stamp} + v.show_time)
      amount = static_cast<int32_t>((int64_t{t} - v.show_stamp) * 10000 / v.show_time);
    else
      *v.show = 0;
  }
  // Read only now, as the lines above may just have cleared it.
  const int32_t mode = *v.show;
  zq3d_draw_state& s = zq3d_draw[row];
  s.opacity = l.alfa;
  s.effect = v.effect;
  s.effect_level = v.effect_level;
  layer_passes passes{frame, row, m};
  if (l.tmap && textured) passes.run(zq3d_face_texture, zq3d_face_texture_rows, mode, amount, true);
  if (l.flat) {
    s.flat_level = l.flat_level;
    s.colour = v.fill_colour;
    const bool tint = l.tmap && textured;
    passes.run(tint ? zq3d_face_flat_tint : zq3d_face_flat, tint ? zq3d_face_flat_tint_rows : zq3d_face_flat_rows,
               mode, amount);
  }
  if (l.on) {
    s.colour = v.line_colour;
    s.line_step = l.line;
    // The fold moves the mesh's corners face after face: those outlines are drawn in order.
    if (s.effect == 3 && s.effect_level != 0) passes.run_moving(zq3d_face_lines, mode, amount);
    else passes.run(zq3d_face_lines, zq3d_face_lines_rows, mode, amount);
    zq3d_dots_index_clear(row);
  }
  if (l.dots) {
    // Replaces the layer's opacity in the shared state, so the dots have to stay the last pass.
    s.opacity = l.dots_alfa;
    const dot_set_t& d = dot_set[v.index];
    // Same order as dot_value in the parameter code; the array is copied whole into the draw
    // state.
    const int32_t values[10] = {d.col, d.size, d.size_wrap, d.sin, d.amp, d.mul, d.zsub,
                                d.size_sin, d.size_amp, d.size_mul};
    std::memcpy(s.dot, values, sizeof values);
    passes.run_after(zq3d_face_dots, nullptr, 0, 0);
    zq3d_draw_prims(frame, row, p);
  }
}

// The initialisers are positional and must follow the field order of layer_view.
layer_view view_of(zq3d_params* p, int32_t layer) {
  if (layer == 0)
    return {0, &p->l1, &p->t1, p->master_obj1_on, &p->show_effect_obj1, p->show_effect_obj1_time,
            p->show_effect_obj1_stamp, p->render_effect, p->render_effect_level, p->col[0], p->col[3]};
  return {1, &p->l2, &p->t2, p->master_obj2_on, &p->show_effect_obj2, p->show_effect_obj2_time,
          p->show_effect_obj2_stamp, p->render2_effect, p->render2_effect_level, p->col[1], p->col[4]};
}
}  // namespace

// Places a mesh without drawing it. The checks guard the tables with four rows and two layers; the
// cast is harmless because place() only reads through the view.
void zq3d_place(int32_t layer, int32_t row, mesh* m, const zq3d_params* p) {
  if (!m || !p || row < 0 || row > 3 || layer < 0 || layer > 1) return;
  place(view_of(const_cast<zq3d_params*>(p), layer), row, m, p);
}

void zq3d_render(source_ctx* ctx) {
  auto* p = static_cast<zq3d_params*>(ctx->params);
  const int32_t row = ctx->row;
  uint32_t* frame = *ctx->frame;
  if (!p || !frame || row > 3) return;
  const size_t bytes = static_cast<size_t>(screen_width) * screen_height * 4;
  uint32_t* kept = pe_work_frame(row);
  // The kept picture is restored before the clear, so with both switches on the frame still starts
  // out cleared.
  if (p->keep_bg && kept) std::memcpy(frame, kept, bytes);
  if (p->clear_bg) gfx_clear(frame);
  if (p->master_on) {
    mesh* drawn[2] = {nullptr, nullptr};
    for (int32_t layer = 0; layer < 2; ++layer) {
      // The merge needs layer 2's mesh even when none of that layer's own passes is on, so its
      // switches count here too.
      if (layer == 1 && !(p->merge_on || p->merge_dots || p->l2.tmap || p->l2.flat || p->l2.on ||
                          p->l2.dots))
        break;
      const layer_view v = view_of(p, layer);
      // No model, or a model without a mesh: the layer is skipped.
      mesh* m = zq3d_layer_geometry(p, layer, row);
      if (!m) continue;
      place(v, row, m, p);
      draw_layer(v, row, m, frame, p);
      drawn[layer] = m;
    }
    // Runs after both layers, over their pixels, and only if both meshes were found and placed.
    if ((p->merge_on || p->merge_dots) && drawn[0] && drawn[1])
      zq3d_merge(frame, row, drawn[0], drawn[1], p);
  }
  // The multiplication puts the same level in all three channels: 128 gives 0x808080.
  if (p->levels < 255) mix_tint(frame, static_cast<uint32_t>(p->levels) * 0x010101u);
  // Saved after the tint, so with keep_bg on and no clear, the levels act again on the same
  // picture in each frame.
  if (p->keep_bg && kept) std::memcpy(kept, frame, bytes);
}
