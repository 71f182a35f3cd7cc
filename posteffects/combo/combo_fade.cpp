// The cross-fade: each field of the stage's block moves from the fade's start block S to the
// target G by its own rule (lerp, switched levels, half-time switches, delux transitions).
#include <initializer_list>

#include "posteffects/combo/combo.h"

namespace {
struct fade {
  const pe_settings& s;
  const pe_settings& g;
  pe_settings& p;
  int32_t t, T, H;
  uint8_t delux;

  int32_t lerp(int32_t a, int32_t b) const {
    if (T <= 0) return b;
    return static_cast<int32_t>(a + static_cast<int64_t>(b - a) * t / T);
  }
  bool first_half() const { return t < H; }
  // a + (b - a) x u / H, the second half's ramp when H is 0 jumps to b.
  int32_t half_ramp(int32_t a, int32_t b, int32_t u) const {
    if (H <= 0) return b;
    return static_cast<int32_t>(a + static_cast<int64_t>(b - a) * u / H);
  }

  // A: plain lerp.
  void a(int32_t pe_settings::*f) const { p.*f = lerp(s.*f, g.*f); }
  // D: the source's value for the first half, the target's after.
  template <typename T_>
  void d(T_ pe_settings::*f) const { p.*f = first_half() ? s.*f : g.*f; }

  // B: switched level with a neutral value.
  void b(uint8_t pe_settings::*sw, int32_t pe_settings::*level, int32_t n) const {
    const int32_t va = s.*sw ? s.*level : n;
    const int32_t vb = g.*sw ? g.*level : n;
    p.*level = lerp(va, vb);
    p.*sw = s.*sw ? s.*sw : g.*sw;
  }

  // C: as B with a type that changes through the neutral value when both sides are on.
  template <typename TY>
  void c(uint8_t pe_settings::*sw, int32_t pe_settings::*level, TY pe_settings::*type, int32_t n) const {
    const int32_t va = s.*sw ? s.*level : n;
    const int32_t vb = g.*sw ? g.*level : n;
    if (s.*sw && g.*sw && s.*type != g.*type && s.*level != 0 && g.*level != 0) {
      if (first_half()) {
        p.*level = half_ramp(va, n, t);
        p.*type = s.*type;
      } else {
        p.*level = half_ramp(n, vb, t - H);
        p.*type = g.*type;
      }
      p.*sw = s.*sw;
      return;
    }
    p.*level = lerp(va, vb);
    p.*sw = s.*sw ? s.*sw : g.*sw;
    p.*type = g.*sw && g.*level != 0 ? g.*type : s.*type;
  }

  // C16: the contour, whose step 16 is neutral and whose switch changes at half time when
  // only one side has it on.
  void c16() const {
    const bool son = s.countour != 0, gon = g.countour != 0;
    if (son == gon) {
      if (son) c(&pe_settings::countour, &pe_settings::countour_step, &pe_settings::countour_type, 16);
      else {
        p.countour_step = 16;
        p.countour = s.countour;
        p.countour_type = s.countour_type;
      }
      return;
    }
    if (gon) {  // from an off source
      if (first_half()) {
        p.countour_step = 16;
        p.countour = s.countour;
        p.countour_type = s.countour_type;
      } else {
        p.countour_step = half_ramp(16, g.countour_step, t - H);
        p.countour = g.countour;
        p.countour_type = g.countour_step != 0 ? g.countour_type : s.countour_type;
      }
      return;
    }
    if (first_half()) {  // towards an off target
      p.countour_step = half_ramp(s.countour_step, 16, t);
      p.countour = s.countour;
      p.countour_type = s.countour_type;
    } else {
      p.countour = g.countour;
      p.countour_step = 16;
      p.countour_type = g.countour_type;
    }
  }

  // E: a switch that, with delux on, stays on and fades its picture in or out.
  void e(uint8_t pe_settings::*sw, uint8_t pe_settings::*transition,
         uint8_t pe_settings::*companion = nullptr) const {
    if (!delux) {
      d(sw);
      if (companion) d(companion);
      p.*transition = 0;
      return;
    }
    const bool son = s.*sw != 0, gon = g.*sw != 0;
    p.*sw = son ? s.*sw : g.*sw;
    p.*transition = !son && gon ? 2 : son && !gon ? 1 : 0;
    if (companion) {
      if (!son && gon) p.*companion = g.*companion;
      else if (son && !gon) p.*companion = s.*companion;
      else d(companion);
    }
  }

  // F: a generator field runs down to 0 over the first half and up to the target's after.
  int32_t down_up(int32_t sv, int32_t gv) const {
    if (first_half()) return H <= 0 ? 0 : static_cast<int32_t>(sv - static_cast<int64_t>(sv) * t / H);
    return H <= 0 ? gv : static_cast<int32_t>(static_cast<int64_t>(gv) * (t - H) / H);
  }
};
}  // namespace

void combo_crossfade(int32_t stage, pe_settings* block) {
  if (stage < 0 || stage > 3 || !block) return;
  const combo_state& cs = pe_combo_state[stage];
  const int32_t total = cs.fade_time * 10;
  const fade f{cs.source, cs.target_block, *block, cs.position, total, total / 2, cs.fade_delux};
  using P = pe_settings;
  pe_settings& p = *block;
  const pe_settings& s = cs.source;
  const pe_settings& g = cs.target_block;

  // A.
  p.pos_x = f.lerp(s.pos_x, cs.end_x);
  p.pos_y = f.lerp(s.pos_y, cs.end_y);
  for (int i = 0; i < 6; ++i) p.trash_color[i] = f.lerp(s.trash_color[i], g.trash_color[i]);
  for (auto m : {&P::trashhold_level, &P::dither_level, &P::zoom2x_pos_x, &P::zoom2x_pos_y, &P::red_level,
                 &P::green_level, &P::blue_level, &P::strobo_delay, &P::plane3d_angle_x, &P::plane3d_angle_y,
                 &P::plane3d_angle_z, &P::plane3d_scale, &P::plane3d_pos_x, &P::plane3d_pos_y,
                 &P::kaleido_rot, &P::kaleido_pos_x, &P::kaleido_pos_y})
    f.a(m);
  for (int i = 0; i < pe_effect_count; ++i) {
    p.pos[i].x = f.lerp(s.pos[i].x, g.pos[i].x);
    p.pos[i].y = f.lerp(s.pos[i].y, g.pos[i].y);
  }

  // B.
  f.b(&P::zoom, &P::zoom_size, 0);
  f.b(&P::mosaic, &P::mosaic_size, 0);
  f.b(&P::hue, &P::hue_level, 0);
  f.b(&P::posterize, &P::posterize_level, 0);
  f.b(&P::pixelate_interpol, &P::pixelate_interpol_size, 0);
  f.b(&P::emboss_blur, &P::emboss_blur_size, 0);
  f.b(&P::tile, &P::tile_size, 0);
  f.b(&P::saturation, &P::saturation_level, 64);
  f.b(&P::gamma, &P::gamma_level, 127);
  f.b(&P::gausian, &P::gausian_size, 4);

  // C.
  f.c(&P::offset, &P::offset_level, &P::offset_map, 0);
  f.c(&P::luma_blur, &P::luma_blur_size, &P::luma_blur_type, 0);
  f.c(&P::luma_pixel, &P::luma_pixel_size, &P::luma_pixel_type, 0);
  f.c(&P::vertical3d, &P::vertical3d_size, &P::vertical3d_type, 0);
  f.c(&P::sphere3d, &P::sphere3d_size, &P::sphere3d_type, 0);
  f.c(&P::stretch, &P::stretch_level, &P::stretch_type, 0);
  f.c(&P::copper, &P::copper_level, &P::copper_type, 0);
  f.c(&P::feedback, &P::feedback_level, &P::feedback_fader, 0);
  f.c(&P::merge, &P::merge_level, &P::merge_fader, 0);
  f.c(&P::emboss, &P::emboss_level, &P::emboss_type, 0);
  f.c(&P::vectorize, &P::vectorize_level, &P::vectorize_type, 200);
  f.c(&P::kaleido, &P::kaleido_size, &P::kaleido_type, 256);
  f.c16();

  // D.
  for (auto m : {&P::trashhold_mix, &P::dither_type, &P::blur, &P::mosaic816, &P::mosaic816_type, &P::zoom2x,
                 &P::gray, &P::nega, &P::strobo, &P::strobo_xfd, &P::font, &P::font_face, &P::font_mix,
                 &P::raster, &P::raster_type, &P::modulo, &P::modulo_type, &P::copper_shade})
    f.d(m);
  f.d(&P::blur_size);
  p.zoom2x_target = p.zoom2x;

  // E.
  f.e(&P::trashhold, &P::delux_trashhold);
  f.e(&P::dither, &P::delux_dither);
  f.e(&P::difference, &P::delux_difference, &P::difference_type);
  f.e(&P::flip_hor, &P::delux_flip_hor);
  f.e(&P::flip_ver, &P::delux_flip_ver);
  f.e(&P::mirror_hor, &P::delux_mirror_hor);
  f.e(&P::mirror_ver, &P::delux_mirror_ver);
  f.e(&P::mirror_hor_cross, &P::delux_mirror_hor_cross);
  f.e(&P::mirror_ver_cross, &P::delux_mirror_ver_cross);

  // F.
  for (auto m : {&P::zoom_size_gen, &P::mosaic_size_gen, &P::trashhold_level_gen, &P::posterize_level_gen,
                 &P::dither_level_gen, &P::red_level_gen, &P::green_level_gen, &P::blue_level_gen,
                 &P::hue_level_gen, &P::vertical3d_size_gen, &P::sphere3d_size_gen, &P::luma_pixel_size_gen,
                 &P::luma_blur_size_gen, &P::emboss_blur_size_gen, &P::pixelate_interpol_size_gen,
                 &P::offset_level_gen, &P::gausian_size_gen, &P::countour_step_gen, &P::feedback_level_gen,
                 &P::gamma_level_gen, &P::merge_level_gen, &P::saturation_level_gen, &P::histodistort_level_gen,
                 &P::vectorize_level_gen, &P::copper_level_gen, &P::kaleido_size_gen, &P::tile_size_gen,
                 &P::plane3d_angle_gen, &P::plane3d_angle_control})
    f.d(m);
  for (int i = 0; i < 4; ++i) {
    param_gen& pg = p.pe_gen_set[i];
    const param_gen& sg = s.pe_gen_set[i];
    const param_gen& gg = g.pe_gen_set[i];
    pg.rand = f.down_up(sg.rand, gg.rand);
    pg.sin = f.down_up(sg.sin, gg.sin);
    pg.freq = f.down_up(sg.freq, gg.freq);
    pg.hold = f.down_up(sg.hold, gg.hold);
  }

  // G.
  p.plane3d = static_cast<uint8_t>(s.plane3d | g.plane3d);
}
