// Every source at the settings that cost it most: a few candidates per source (each type, scene
// and mode its lines select, the ends of its keys' ranges, content at stated sizes), one tick
// and render of row 1 at 1280x720 per iteration on a 20-ms clock. The source runs as the engine
// runs it: the pack open, the built-in show's picture sources started so their pictures fill
// the cache, then the source started, its pool readied, reset into a row copy and given its
// lines. Sources whose pictures change over time are measured from a moment `at_ms` into
// their run. `scripts/bench.sh sources` keeps the costliest candidate of each source and prints
// it beside the memcpy of the same frame.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_content.h"
#include "bench/bench_util.h"
#include "core/bands.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "core/frame_ring.h"
#include "core/mem.h"
#include "core/pack.h"
#include "gfx/coltab.h"
#include "gfx/image.h"
#include "gfx/imgcache.h"
#include "gfx/ttf.h"
#include "platform/plat_capture.h"
#include "sources/generative/karix.h"
#include "sources/host/source_host.h"
#include "sources/pictures/mapping.h"
#include "sources/pictures/pictures.h"
#include "sources/productions/q5r/q5r.h"
#include "sources/scenes/spectrum/spectrum.h"
#include "sources/scenes/text/poemviz.h"
#include "sources/scenes/typer/typer.h"
#include "sources/table/source_table.h"
#include "tools/painter.h"

namespace {
struct src_case {
  const char* source;   // the table's name, or "twister" / "mapping"
  const char* setting;  // parameter lines, ';' between them
  int32_t at_ms;        // the moment of the run measured
  void (*content)(void* block);  // content set after the reset and lines (block: the row's copy), or null
  const char* about;    // what the content is, for the label
  void (*each)(void* block, int32_t frame);  // before every frame (the mouse of an input-driven source), or null
};

// The picture sources that keep only pictures of the frame's size find none in the pack: a
// structured picture and a white one of that size, in the cache before their lists are made.
void screen_pictures() {
  static image screen{};
  if (!screen.pixels) {
    img_alloc32(&screen, kBenchW, kBenchH);
    const std::vector<uint32_t> px = bench_frame(kBenchW, kBenchH, 5);
    std::memcpy(screen.pixels, px.data(), px.size() * 4);
  }
  imgcache_add(&screen, "bench/screen", "bench");
  imgcache_add(bench_white_picture(), "bench/white", "bench");
}

// A new frame from the synthetic capture device, converted by its thread into the ring.
void capture_frame(void*, int32_t) { plat_capture_test_emit(1); }

// The capture source's synthetic device: 640 x 480 YUY2 frames sent when asked, scaled to the
// frame through the source's table and de-interlaced.
void capture_device() {
  static plat_capture_test_device dev{};
  dev.width = 640;
  dev.height = 480;
  dev.interval_ms = 0;
  plat_capture_set_test_device(&dev);
  cfg_add_line("capture_deinterlace");
}

// What a source needs in place before it starts: pictures of the frame's size, a device.
struct src_start {
  const char* source;
  void (*before)();
};
const src_start starts[] = {
    {"genetron", screen_pictures},
    {"lumatron", screen_pictures},
    {"capture", capture_device},
};

// zq-3d's list as one sphere of about Faces faces (model 0 of either layer).
template <int Faces>
void zq3d_sphere(void*) {
  bench_zq3d_sphere(Faces);
}

// The spectrum source takes no lines: its scenes and switches are set in the row's copy, as
// its keys would set them.
void spectrum_scene0(void* b) {
  auto* p = static_cast<spectrum_params*>(b);
  p->scene_no = 0;
  p->shape_bits = 0x7F;
  p->clear_frame = 1;
  p->line_gain = 1000;
}
void spectrum_scene0_random(void* b) {
  spectrum_scene0(b);
  static_cast<spectrum_params*>(b)->shape_random = 1;
}
void spectrum_scene1(void* b) {
  auto* p = static_cast<spectrum_params*>(b);
  p->scene_no = 1;
  p->history_shift = 1;
}
template <int Geo, int Pyramid>
void spectrum_scene4(void* b) {
  auto* p = static_cast<spectrum_params*>(b);
  p->scene_no = 4;
  p->clear_frame = 1;
  p->outline_alpha = 255;
  p->use_geosphere = Geo;
  p->use_pyramid = Pyramid;
  p->shape_twist = 1;
  p->shape_amplitude = 30.0f;
  p->history_shift = 1;
}

void poemviz_1000(void* b) {
  gfx_ttf_init();
  bench_poemviz_words(1000);
  auto* p = static_cast<poemviz_params*>(b);
  poemviz_reset(p);
  p->banner = 0;
  poemviz_layout(p, 1);
  p->pos_z = 5120;  // every word inside the depth window 0 .. 1024
  p->line = p->circ = 1;
  p->col_grad = 1;
  p->rot_yadd = 20000;
}

template <int Layers, int Scale>
void karix_world(void* b) {
  bench_karix_world(Layers);
  auto* p = static_cast<karix_params*>(b);
  *p = karix_live;
  p->scale *= static_cast<float>(Scale);
}

// Both typed lines full (43 letters each, a line break between) at the given letter size.
template <int Size>
void typer_full(void* b) {
  auto* p = static_cast<typer_params*>(b);
  const char* line = "WMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWM|";
  std::snprintf(typer_text1, sizeof typer_text1, "%s", line);
  std::snprintf(typer_text2, sizeof typer_text2, "%s", line);
  typer_set_size(Size);
  p->font_size = Size;
  p->centered = 1;
}

// q5r: every figure its keys start (A to Z) running at once, each started again when it ends.
void q5r_all(void*, int32_t) {
  for (int32_t k = 0; k < 26; ++k) {
    q5r_slot& s = q5r_slots[k];
    if (s.active) continue;
    s.active = 1;
    s.launch = 1;
    s.size = 0;
  }
}

// 32 triangles, each half of the frame, all over the first picture.
void mapping_32(void* b) {
  auto* p = static_cast<mapping_params*>(b);
  const float X = 2.5f, Y = 1.4063f;
  const float c[2][3][4] = {{{-X, -Y, 0, 0}, {X, -Y, 1, 0}, {-X, Y, 0, 1}}, {{X, -Y, 1, 0}, {X, Y, 1, 1}, {-X, Y, 0, 1}}};
  p->count = mapping_max;
  p->active = 1;
  for (int32_t i = 1; i <= mapping_max; ++i) {
    for (int k = 0; k < 3; ++k) {
      vertex& v = p->tri[i].corner[k];
      v.x = c[i & 1][k][0];
      v.y = c[i & 1][k][1];
      v.z = 1.0f;
      v.u = c[i & 1][k][2];
      v.v = c[i & 1][k][3];
    }
    p->tri[i].pic = 0;
  }
  p->tri[0] = p->tri[1];
}

// The painter with its largest soft brush, kept canvas and live map, the mouse moving.
void painter_brush(void* b) {
  auto* p = static_cast<painter_params*>(b);
  p->size = 255;
  p->alfa = 255;
  p->alpha_brush = 1;
  p->keep = 1;
  p->live = 1;
}
void painter_move(void* b, int32_t n) {
  auto* p = static_cast<painter_params*>(b);
  p->x = 100 + (n * 37) % 1080;
  p->y = 80 + (n * 23) % 560;
}

#define Z3 "pos_z,3000;hor_s,10;hor_e,5000;rot_yadd,4000"
#define DOTS "dot1_sin,5000;dot1_amp,8;dot1_mul,7;dot1_size_sin,5000;dot1_size_amp,4;dot1_size_mul,3"
#define ALFA "on1,1;on2,1;alfa1,128;alfa2,128;level,128;clear_bg,1;pic1,0;pic2,1"
#define ROTO ALFA ";blend_mode,1;roto1,1;roto2,1;roto1_scale,20;roto2_scale,400;roto1_angle_add,3000"
#define RZ "p1,0;p2,1;alfa,128;anp1,3000;anp2,5000;zms1,256;zms2,1"
#define GEN "pic1,bench/screen;pic2,bench/white;len_x,64;len_y,32;size_x,512;size_y,512;row_len,256;row_wid,64"
#define COPPER "bar_cnt,32;bar_size,128;shade,1;shade_size,256;alfa,128;dir_h,1;dir_v,1;keep_bg,1;clear_bg,0;levels,128"

const src_case cases[] = {
    {"black", "red_level,255;green_level,128;blue_level,1", 0, nullptr, nullptr, nullptr},
    {"tolvek", "", 0, nullptr, nullptr, nullptr},
    {"tolvek", "", 1000, nullptr, nullptr, nullptr},
    {"tolvek", "", 3000, nullptr, nullptr, nullptr},
    {"tolvek", "", 7000, nullptr, nullptr, nullptr},
    {"rotozoom", RZ ";blend,0", 0, nullptr, nullptr, nullptr},
    {"rotozoom", RZ ";blend,1", 0, nullptr, nullptr, nullptr},
    {"rotozoom", RZ ";blend,2", 0, nullptr, nullptr, nullptr},
    {"rotozoom", RZ ";blend,3", 0, nullptr, nullptr, nullptr},
    {"rotozoom", RZ ";blend,4", 0, nullptr, nullptr, nullptr},
    {"rotozoom", RZ ";blend,5", 0, nullptr, nullptr, nullptr},
    {"rotozoom", RZ ";blend,6", 0, nullptr, nullptr, nullptr},
    {"rotozoom", RZ ";blend,7", 0, nullptr, nullptr, nullptr},
    {"rotozoom", RZ ";blend,8", 0, nullptr, nullptr, nullptr},
    {"rotozoom", RZ ";blend,9", 0, nullptr, nullptr, nullptr},
    {"rotozoom", "p1,0;p2,1;alfa,128;alfa_t,1000;alfa_a,255;zms1,1;zms2,256;blend,7", 0, nullptr, nullptr, nullptr},
    {"alfapic", ALFA ";blend,0", 2000, nullptr, nullptr, nullptr},
    {"alfapic", ALFA ";blend_mode,1;blend,7", 2000, nullptr, nullptr, nullptr},
    {"alfapic", ROTO ";blend,0", 2000, nullptr, nullptr, nullptr},
    {"alfapic", ROTO ";blend,1", 2000, nullptr, nullptr, nullptr},
    {"alfapic", ROTO ";blend,2", 2000, nullptr, nullptr, nullptr},
    {"alfapic", ROTO ";blend,3", 2000, nullptr, nullptr, nullptr},
    {"alfapic", ROTO ";blend,4", 2000, nullptr, nullptr, nullptr},
    {"alfapic", ROTO ";blend,5", 2000, nullptr, nullptr, nullptr},
    {"alfapic", ROTO ";blend,6", 2000, nullptr, nullptr, nullptr},
    {"alfapic", ROTO ";blend,8", 2000, nullptr, nullptr, nullptr},
    {"alfapic", ROTO ";blend,7", 2000, nullptr, nullptr, nullptr},
    {"alfapic", ROTO ";blend,9", 2000, nullptr, nullptr, nullptr},
    {"zq-3d", "model,0;model_on,1;model_flat,1;model_tmap,1;model_dots,1;" DOTS, 2000, nullptr, nullptr, nullptr},
    {"zq-3d", "model,0;model_flat,1;model_tmap,1;model2,1;model2_flat,1;model2_tmap,1;merge_on,1;merge_dots,1;"
              "keep_bg,1;levels,128;fft_distort,1;distort_level,64;distort_component,7;distort_dir,7;obj_morph,1;obj_morph_level,128;obj_morph_speed,100",
     2000, nullptr, nullptr, nullptr},
    {"zq-3d", "model,0;model_flat,1;model_flat_level,128;" Z3, 0, zq3d_sphere<50000>, "50k faces", nullptr},
    {"zq-3d", "model,0;model_flat,1;model_flat_level,128;model_tmap,1;" Z3, 0, zq3d_sphere<50000>, "50k faces", nullptr},
    {"zq-3d", "model,0;model_on,1;model_line,1;" Z3, 0, zq3d_sphere<50000>, "50k faces", nullptr},
    {"zq-3d", "model,0;model_on,1;model_line,1;render_effect,3;render_effect_level,100;" Z3, 0, zq3d_sphere<50000>,
     "50k faces", nullptr},
    {"zq-3d", "model,0;model_tmap,1;render_effect,4;render_effect_level,100;" Z3, 0, zq3d_sphere<50000>, "50k faces",
     nullptr},
    {"zq-3d", "model,0;model_flat,1;model_tmap,1;model_on,1;model_dots,1;fft_distort,1;distort_level,64;distort_component,7;distort_dir,7;obj_morph,1;obj_morph_level,128;obj_morph_speed,100;" DOTS ";" Z3, 0,
     zq3d_sphere<50000>, "50k faces", nullptr},
    {"zq-3d", "model,0;model_dots,1;model_dots_alfa,64;" DOTS ";" Z3, 0, zq3d_sphere<32768>, "16k dots", nullptr},
    {"zq-3d", "model,0;model2,0;model_on,1;model2_on,1;merge_on,1;merge_dots,1;merge_alfa,128;merge_dots_alfa,64;" Z3,
     0, zq3d_sphere<40000>, "two 20k-vertex layers merged", nullptr},
    {"painter", "", 0, painter_brush, "largest brush moving", painter_move},
    {"shifter", "twirl,1", 0, nullptr, nullptr, nullptr},
    {"shifter", "fire,1", 0, nullptr, nullptr, nullptr},
    {"shifter", "shift,1;shift_x,64;shift_y,64", 0, nullptr, nullptr, nullptr},
    {"shifter", "twirl,1;fire,1;shift,1;shift_x,-64;shift_y,-64;fade_speed,127;fade_satur,32;clear_count,1", 0,
     nullptr, nullptr, nullptr},
    {"render", "render_pos,0", 0, nullptr, nullptr, nullptr},
    {"render", "render_pos,7", 0, nullptr, nullptr, nullptr},
    {"capture", "", 0, nullptr, "synthetic 640x480 device, de-interlaced", capture_frame},
    {"picblur", "blur,127", 0, nullptr, nullptr, nullptr},
    {"picblur", "rot_size,999;rot_speed,999", 0, nullptr, nullptr, nullptr},
    {"picblur", "rand_size,999;shift_size,99", 0, nullptr, nullptr, nullptr},
    {"picblur", "color_cut,7;color_cut_type,2;color_cut_rand", 0, nullptr, nullptr, nullptr},
    {"picblur", "scale,0", 0, nullptr, nullptr, nullptr},
    {"picblur", "scale_anim,1;scale_anim_time,2;scale_anim_min,0", 0, nullptr, nullptr, nullptr},
    {"picblur", "blur,127;rand_size,999;rot_size,999;rot_speed,999;shift_size,-99;color_cut,7;color_cut_type,2;fire;"
                "flash;blur_flash",
     0, nullptr, nullptr, nullptr},
    {"aviplay", "load,0 q clip_hd_1280.avi name=h;file,h", 0, nullptr, "1280x720 clip", nullptr},
    {"aviplay", "load,0 q clip_hd_1280.avi name=h;file,h;rand_frame", 0, nullptr, "1280x720 clip", nullptr},
    {"aviplay", "load,0 w clip_field_720.avi name=f;file,f;deinterlace", 0, nullptr, "720x576 interlaced clip",
     nullptr},
    {"aviplay", "load,0 w clip_field_720.avi name=f;file,f;deinterlace;rand_frame", 0, nullptr,
     "720x576 interlaced clip", nullptr},
    {"picliner", "photo,0;v1,64;hor,1;ver,1;v10,128;keep_bg,0", 0, nullptr, nullptr, nullptr},
    {"picliner", "photo,0;v1,64;hor,1;ver,1;v10,255;keep_bg,1", 0, nullptr, nullptr, nullptr},
    {"picblock", "photo,0;v1,1;v2,1;v3,1;v4,1;v9,1000;shad,1;round,1;v10,128", 0, nullptr, nullptr, nullptr},
    {"picblock", "photo,0;v9,1;shad,1", 0, nullptr, nullptr, nullptr},
    {"picblock", "photo,0;v1,512;v2,512;v3,512;v4,512;v9,1000;shad,1;fade_pic,1;v10,128", 0, nullptr, nullptr,
     nullptr},
    {"picslicer", "photo,0;v1,1;dir_h,1;dir_v,1;shade,1;v9,128;photo_alfa,128;levels,128;keep_bg,1", 0, nullptr,
     nullptr, nullptr},
    {"picslicer", "photo,0;v1,1;dir_h,1;overlay,1;overlay_alfa,128;level_x,1024;level_y,1024", 0, nullptr, nullptr,
     nullptr},
    {"picwave", "pic1,0;pic2,0;v5,64;overlay,1", 0, nullptr, nullptr, nullptr},
    {"picwave", "pic1,0;pic2,0;v5,64;overlay,1;v11,64;v13,0;v12,128", 0, nullptr, nullptr, nullptr},
    {"picwave", "pic1,0;pic2,1;v5,2048;overlay,1;v11,1;v12,128", 0, nullptr, nullptr, nullptr},
    {"picmaze", "pic1,0;pic2,0;slides,255;overlay,1", 0, nullptr, nullptr, nullptr},
    {"picmaze", "pic1,0;slides,255;overlay,1;type,1;v13,512;v11,256;v12,128", 0, nullptr, nullptr, nullptr},
    {"picmaze", "pic1,0;slides,255;overlay,1;type,0;v6,400;v9,800;mid,1;skew,1;v13,512;levels,128", 0, nullptr,
     nullptr, nullptr},
    {"picplasma", "pic,0", 0, nullptr, nullptr, nullptr},
    {"picplasma", "pic,0;v2,2048;v3,64;v6,64;v7,64;v8,1024", 0, nullptr, nullptr, nullptr},
    {"zq-schm", "scheme,0;type,0", 0, nullptr, nullptr, nullptr},
    {"zq-schm", "scheme,0;type,1", 0, nullptr, nullptr, nullptr},
    {"zq-schm", "scheme,0;type,2", 0, nullptr, nullptr, nullptr},
    {"zq-schm", "scheme,0;type,3", 0, nullptr, nullptr, nullptr},
    {"zq-schm", "scheme,0;type,4", 0, nullptr, nullptr, nullptr},
    {"zq-schm", "scheme,0;type,5", 0, nullptr, nullptr, nullptr},
    {"zq-schm", "scheme,0;type,6;v1,256;v2,4;v3,3", 0, nullptr, nullptr, nullptr},
    {"zq-schm", "scheme,0;type,6;v1,256;v2,64;v3,64", 0, nullptr, nullptr, nullptr},
    {"copper", COPPER, 0, nullptr, nullptr, nullptr},
    {"copper", COPPER ";erase,1;time_ds,1", 0, nullptr, nullptr, nullptr},
    {"copper", "bar_cnt,32;shade,1;dir_v,1;mul1,157", 0, nullptr, nullptr, nullptr},
    {"banner", "banner,encore;banner2,credits;show;show2", 6000, nullptr, nullptr, nullptr},
    {"banner", "banner,encore;banner2,credits;time_show,0;time2_show,0;show;show2", 1000, nullptr, nullptr, nullptr},
    {"banner", "banner,wide;banner2,night;show;show2", 6000, nullptr, nullptr, nullptr},
    {"poemviz", "", 0, poemviz_1000, "1,000 words with lines and circles", nullptr},
    {"mtadist", "pic,0", 0, nullptr, nullptr, nullptr},
    {"spectrum", "", 0, spectrum_scene0, "loud spectrum, all seven patterns", nullptr},
    {"spectrum", "", 0, spectrum_scene0_random, "loud spectrum, random patterns", nullptr},
    {"spectrum", "", 0, spectrum_scene1, "loud spectrum, bars", nullptr},
    {"spectrum", "", 0, spectrum_scene4<0, 0>, "loud spectrum, sphere", nullptr},
    {"spectrum", "", 0, spectrum_scene4<1, 0>, "loud spectrum, geosphere", nullptr},
    {"spectrum", "", 0, spectrum_scene4<0, 1>, "loud spectrum, pyramid", nullptr},
    {"ms-dos", "", 3000, nullptr, nullptr, nullptr},
    {"ms-dos", "", 10000, nullptr, nullptr, nullptr},
    {"typer", "", 0, typer_full<8>, "two full lines of 8-pixel letters", nullptr},
    {"typer", "", 0, typer_full<128>, "two full lines of 128-pixel letters", nullptr},
    {"plasma", "", 0, nullptr, nullptr, nullptr},
    {"curves", "", 2000, nullptr, nullptr, nullptr},
    {"slider", "bank,0", 2000, nullptr, nullptr, nullptr},
    {"slider", "bank,0;scroll,1", 500, nullptr, nullptr, nullptr},
    {"slider", "bank,0;scroll,1", 2500, nullptr, nullptr, nullptr},
    {"slider", "bank,0;scroll,1;time,200", 150, nullptr, nullptr, nullptr},
    {"sarvelo", "fx,10", 2000, nullptr, nullptr, nullptr},
    {"drovnik", "scene,0", 11000, nullptr, nullptr, nullptr},
    {"drovnik", "scene,1", 11000, nullptr, nullptr, nullptr},
    {"drovnik", "scene,2", 11000, nullptr, nullptr, nullptr},
    {"drovnik", "scene,3", 11000, nullptr, nullptr, nullptr},
    {"drovnik", "scene,4", 11000, nullptr, nullptr, nullptr},
    {"drovnik", "scene,3;crash", 11000, nullptr, nullptr, nullptr},
    {"drovnik", "scene,4;crash", 11000, nullptr, nullptr, nullptr},
    {"drovnik", "scene,2;type,1", 11000, nullptr, nullptr, nullptr},
    {"strings", "type,0", 2000, nullptr, "loud spectrum", nullptr},
    {"strings", "type,1", 2000, nullptr, "loud spectrum", nullptr},
    {"vectvid", "vid,0", 2000, nullptr, nullptr, nullptr},
    {"extra3d", "type,0", 5000, nullptr, nullptr, nullptr},
    {"extra3d", "type,1", 5000, nullptr, nullptr, nullptr},
    {"extra3d", "type,2", 5000, nullptr, nullptr, nullptr},
    {"extra3d", "type,3", 5000, nullptr, nullptr, nullptr},
    {"extra3d", "type,4", 5000, nullptr, nullptr, nullptr},
    {"extra3d", "type,5;phase,255", 5000, nullptr, nullptr, nullptr},
    {"extra3d", "type,6", 5000, nullptr, nullptr, nullptr},
    {"extra3d", "type,7", 5000, nullptr, nullptr, nullptr},
    {"scratch", "", 2000, nullptr, nullptr, nullptr},
    {"kiwologo", "", 1000, nullptr, nullptr, nullptr},
    {"kiwologo", "", 3000, nullptr, nullptr, nullptr},
    {"kiwologo", "", 6000, nullptr, nullptr, nullptr},
    {"particles", "", 2000, nullptr, nullptr, nullptr},
    {"particles", "", 8000, nullptr, nullptr, nullptr},
    {"particles", "", 16000, nullptr, nullptr, nullptr},
    {"particles", "", 22000, nullptr, nullptr, nullptr},
    {"lumatron", "pic1,bench/screen;pic2,bench/white;overlay,1;keep_bg,1", 0, nullptr, nullptr, nullptr},
    {"genetron", GEN ";type,0", 0, nullptr, "white texture", nullptr},
    {"genetron", GEN ";type,1", 0, nullptr, "white texture", nullptr},
    {"genetron", GEN ";type,2", 0, nullptr, "white texture", nullptr},
    {"genetron", "pic1,bench/screen;pic2,bench/white;type,0", 0, nullptr, "white texture", nullptr},
    {"genetron", "pic1,bench/screen;pic2,bench/white;type,1", 0, nullptr, "white texture", nullptr},
    {"genetron", "pic1,bench/screen;pic2,bench/white;type,2;len_x,64;len_y,32", 0, nullptr, "white texture", nullptr},
    {"crypto", "", 5000, nullptr, nullptr, nullptr},
    {"crypto", "", 20000, nullptr, nullptr, nullptr},
    {"geoplay", "vid,0", 2000, nullptr, nullptr, nullptr},
    {"geoplay", "vid,0;fill,1;fill_freq,1;fill_alfa,128", 2000, nullptr, nullptr, nullptr},
    {"geoplay", "vid,0;disp_type,1", 2000, nullptr, nullptr, nullptr},
    {"geoplay", "vid,0;disp_type,1;fill,1;fill_freq,1;fill_alfa,128", 2000, nullptr, nullptr, nullptr},
    {"btcriver", "", 5000, nullptr, nullptr, nullptr},
    {"btcriver", "", 30000, nullptr, nullptr, nullptr},
    {"karix", "", 0, karix_world<0, 1>, "start-up world", nullptr},
    {"karix", "", 0, karix_world<8, 1>, "8 full layers", nullptr},
    {"karix", "", 0, karix_world<8, 2>, "8 full layers, scale doubled", nullptr},
    {"izocube", "num,1024;size,512", 0, nullptr, nullptr, nullptr},
    {"izocube", "num,1024;size,16", 0, nullptr, nullptr, nullptr},
    {"izocube", "num,1024;size,128", 0, nullptr, nullptr, nullptr},
    {"noise", "pic,0;attr_hadd,300;attr_hadd_amp,200;attr_hadd_freq,900", 0, nullptr, nullptr, nullptr},
    {"noise", "pic,0;attr_blur_type,1;attr_blur,100;attr_hadd_rand_line,300", 0, nullptr, nullptr, nullptr},
    {"noise", "pic,0;attr_blur,127;attr_blur_rand,127;attr_hadd_rand,16384;attr_hadd_rand_line,16384;attr_hadd_line,255",
     0, nullptr, nullptr, nullptr},
    {"noise", "pic,0;attr_blur_type,1;attr_blur,127;attr_blur_rand,127;attr_hadd,1024;attr_hadd_amp,1024", 0, nullptr,
     nullptr, nullptr},
    {"gridconnect", "type,0", 2000, nullptr, nullptr, nullptr},
    {"gridconnect", "type,1", 2000, nullptr, nullptr, nullptr},
    {"q5r", "", 5000, nullptr, nullptr, nullptr},
    {"q5r", "", 15000, nullptr, nullptr, nullptr},
    {"q5r", "", 30000, nullptr, nullptr, nullptr},
    {"q5r", "", 60000, nullptr, nullptr, nullptr},
    {"q5r", "", 0, nullptr, "all 26 figures the keys start", q5r_all},
    {"q5r", "", 2000, nullptr, "all 26 figures the keys start", q5r_all},
    {"q5rintro", "", 1000, nullptr, nullptr, nullptr},
    {"q5rintro", "", 3000, nullptr, nullptr, nullptr},
    {"q5rintro", "", 6000, nullptr, nullptr, nullptr},
    {"asd", "fx,0", 5000, nullptr, nullptr, nullptr},
    {"asd", "fx,7", 5000, nullptr, nullptr, nullptr},
    {"twister", "pic,0", 0, nullptr, nullptr, nullptr},
    {"twister", "pic,0;fft,1", 0, nullptr, "loud spectrum", nullptr},
    {"mapping", "", 0, mapping_32, "32 half-frame triangles", nullptr},
};
#undef Z3
#undef DOTS
#undef ALFA
#undef ROTO
#undef RZ
#undef GEN
#undef COPPER

// The source's procedure: its row of the table, or the two procedures that have none.
source_proc proc_of(const char* name) {
  if (!std::strcmp(name, "twister")) return twister_proc;
  if (!std::strcmp(name, "mapping")) return mapping_proc;
  src_table_install();
  const int32_t i = src_registry_find(name);
  return i >= 0 ? source_registry[i].proc : nullptr;
}

// The show's picture sources, started before the source under test so the picture lists see
// the pack's pictures as they do in the show.
const char* const picture_sources[] = {"noise", "mtadist", "picblur"};

// The engine's state for the cases of one source: started by the first of them, stopped when a
// case of another source starts (or at the end of the run).
struct stage {
  std::string name;
  std::vector<source_proc> started;
  std::vector<const char*> names;
  // Row 1's frame variable, one of the engine's frames: renders may hand back another frame of
  // the pool in its place (and keep this one as their work frame), so it lives as long as the
  // pool does, across runs.
  uint32_t* row_frame = nullptr;
  int32_t keep_w = 0, keep_h = 0;
  bool open = false;

  bool start(benchmark::State& state, const char* source) {
    if (open && name == source) return true;
    stop();
    keep_w = screen_width;
    keep_h = screen_height;
    screen_width = kBenchW;
    screen_height = kBenchH;
    if (!bench_open_pack(state)) {
      screen_width = keep_w;
      screen_height = keep_h;
      return false;
    }
    cfg_add_line("picblur_dir=marvolen");
    // The engine starts the font engine before the sources; banners and typed text need it.
    gfx_ttf_init();
    frame_alloc_all();
    frame_ring_alloc();
    row_frame = frame_pool.frame_mix[1];
    eng_time_ms = 0;
    open = true;
    name = source;
    for (const src_start& st : starts)
      if (name == st.source) st.before();
    source_proc own = proc_of(source);
    std::vector<source_proc> procs;
    for (const char* p : picture_sources) procs.push_back(proc_of(p));
    bool listed = false;
    for (source_proc p : procs) listed |= p == own;
    if (!listed) procs.push_back(own);
    for (source_proc p : procs) {
      if (!p) continue;
      source_ctx c{};
      c.name = p == own ? source : nullptr;
      for (const char* n : picture_sources)
        if (p == proc_of(n)) c.name = n;
      p(SRC_MSG_INIT, &c);
      started.push_back(p);
      names.push_back(c.name);
      if (c.init_error && p == own) {
        state.SkipWithError("the source's start failed");
        stop();
        return false;
      }
    }
    for (size_t i = 0; i < started.size(); ++i) {
      source_ctx c{};
      c.name = names[i];
      started[i](SRC_MSG_POOL_READY, &c);
    }
    return true;
  }

  void stop() {
    if (!open) return;
    for (size_t i = started.size(); i-- > 0;) {
      source_ctx c{};
      c.name = names[i];
      started[i](SRC_MSG_SHUTDOWN, &c);
    }
    started.clear();
    names.clear();
    plat_capture_set_test_device(nullptr);
    cfg_remove("capture_deinterlace");
    imgcache_clear();
    frame_free_all();
    row_frame = nullptr;
    cfg_remove("picblur_dir");
    pack_close();
    screen_width = keep_w;
    screen_height = keep_h;
    eng_time_ms = 0;
    open = false;
    name.clear();
  }
};
stage the_stage;

// A loud spectrum over every bin that moves from frame to frame (made once: the frame's copy
// costs next to nothing).
void loud_spectrum(int32_t frame) {
  constexpr int kFrames = 16;
  static const std::vector<float> spectra = [] {
    std::vector<float> s(static_cast<size_t>(kFrames) * sound_spectrum_size);
    for (int f = 0; f < kFrames; ++f)
      for (int b = 0; b < sound_spectrum_size; ++b)
        s[static_cast<size_t>(f) * sound_spectrum_size + b] =
            0.6f + 0.4f * std::sin(0.07f * static_cast<float>(b) + 0.9f * static_cast<float>(f));
    return s;
  }();
  std::memcpy(sound_spectrum, spectra.data() + static_cast<size_t>(frame % kFrames) * sound_spectrum_size,
              sizeof(float) * sound_spectrum_size);
}

// With SORM_SRC_DUMP naming a folder, each case's last frame is written there as a PPM file,
// to look at what was measured.
void dump_frame(const src_case* c, const uint32_t* frame) {
  const char* dir = std::getenv("SORM_SRC_DUMP");
  if (!dir || !frame) return;
  const std::string name = std::string(c->source) + "_" + std::to_string(c - cases);
  std::FILE* f = std::fopen((std::string(dir) + "/" + name + ".ppm").c_str(), "wb");
  if (!f) return;
  std::fprintf(f, "P6\n%d %d\n255\n", kBenchW, kBenchH);
  std::vector<uint8_t> rgb(static_cast<size_t>(kBenchW) * kBenchH * 3);
  for (size_t i = 0; i < static_cast<size_t>(kBenchW) * kBenchH; ++i) {
    rgb[i * 3] = static_cast<uint8_t>(frame[i] >> 16);
    rgb[i * 3 + 1] = static_cast<uint8_t>(frame[i] >> 8);
    rgb[i * 3 + 2] = static_cast<uint8_t>(frame[i]);
  }
  std::fwrite(rgb.data(), 1, rgb.size(), f);
  std::fclose(f);
}

// One render inside a rows' pass of four threads whose other three have no row left: they take
// the bands of rows the source hands out.
void render_in_pass(source_proc proc, source_ctx* ctx) {
  row_bands_open(4);
  std::thread helpers[3];
  for (auto& t : helpers) t = std::thread(row_bands_help);
  proc(SRC_MSG_RENDER, ctx);
  row_bands_help();
  for (auto& t : helpers) t.join();
}

void BM_src_case(benchmark::State& state, const src_case* c, bool bands) {
  source_proc proc = proc_of(c->source);
  if (!proc) {
    state.SkipWithError("no such source");
    return;
  }
  if (!the_stage.start(state, c->source)) return;
  source_ctx reset{};
  reset.name = c->source;
  proc(SRC_MSG_RESET, &reset);
  // A source that asked for whole ticks gets 1 a 20-ms frame.
  const int32_t tick_step = reset.wants_ticks ? 1 : 20;
  std::vector<uint8_t> block(static_cast<size_t>(reset.block_size > 0 ? reset.block_size : 0) + 64);
  if (reset.live_block && reset.block_size > 0)
    std::memcpy(block.data(), reset.live_block, static_cast<size_t>(reset.block_size));
  uint32_t*& var = the_stage.row_frame;
  if (!var) {
    state.SkipWithError("no engine frames");
    return;
  }
  source_ctx ctx{};
  ctx.row = 1;
  ctx.name = c->source;
  ctx.params = block.data();
  ctx.frame = &var;
  for (const std::string& line : bench_setting_lines(c->setting)) {
    ctx.line = line.c_str();
    proc(SRC_MSG_LOAD_LINE, &ctx);
  }
  ctx.line = nullptr;
  if (c->content) c->content(block.data());
  int32_t n = 0;
  const auto step = [&](bool render) {
    loud_spectrum(n++);
    eng_time_ms += 20;
    ctx.time_step = tick_step;
    proc(SRC_MSG_TICK, &ctx);
    // The frame variable stays as the render leaves it: some sources hand back another buffer.
    if (render && bands) render_in_pass(proc, &ctx);
    else if (render) proc(SRC_MSG_RENDER, &ctx);
  };
  // Ticks alone up to the moment measured, then two whole frames so kept pictures exist.
  const int32_t start = eng_time_ms;
  while (eng_time_ms - start < c->at_ms) step(false);
  for (int k = 0; k < 2; ++k) {
    if (c->each) c->each(block.data(), n);
    step(true);
  }
  // A fast source would run far past the moment measured: every second of show time the row's
  // copy and the clock go back to where the measured frames began.
  const std::vector<uint8_t> at_block = block;
  const int32_t at_time = eng_time_ms;
  int32_t since = 0;
  for (auto _ : state) {
    if (++since > 50) {
      state.PauseTiming();
      std::memcpy(block.data(), at_block.data(), block.size());
      eng_time_ms = at_time;
      since = 1;
      state.ResumeTiming();
    }
    if (c->each) {
      state.PauseTiming();
      c->each(block.data(), n);
      state.ResumeTiming();
    }
    step(true);
    benchmark::DoNotOptimize(var);
    benchmark::ClobberMemory();
  }
  dump_frame(c, var);
  std::string label = std::string(c->source) + " | " + c->setting;
  if (c->about) label += std::string(*c->setting ? " " : "") + "[" + c->about + "]";
  if (!*c->setting && !c->about) label += "reset";
  if (c->at_ms)
    label += " @" + (c->at_ms % 1000 ? std::to_string(c->at_ms) + "ms" : std::to_string(c->at_ms / 1000) + "s");
  if (bands) label += " (4 threads)";
  state.SetLabel(label);
  bench_set_fps(state);
}

void BM_src_worst(benchmark::State& state, const src_case* c) { BM_src_case(state, c, false); }
// The sources that split their frame in bands of rows, measured by the wall clock.
void BM_src_bands(benchmark::State& state, const src_case* c) { BM_src_case(state, c, true); }
bool banded(const char* source) {
  for (const char* s : {"drovnik", "extra3d", "genetron", "karix", "picslicer", "spectrum", "tolvek", "zq-3d"})
    if (!std::strcmp(source, s)) return true;
  return false;
}

// Registered after the cases: stops the last source, so the benchmarks after these see a clean
// engine. It measures nothing.
void BM_src_worst_end(benchmark::State& state) {
  for (auto _ : state) the_stage.stop();
}

const bool registered = [] {
  int n = 0;
  for (const src_case& c : cases)
    benchmark::RegisterBenchmark((std::string("BM_src_worst/") + c.source + "/" + std::to_string(n++)).c_str(),
                                 BM_src_worst, &c)
        ->Unit(benchmark::kMillisecond);
  // Numbered as their cases in the table.
  n = 0;
  for (const src_case& c : cases)
    if (const int k = n++; banded(c.source))
      benchmark::RegisterBenchmark((std::string("BM_src_bands/") + c.source + "/" + std::to_string(k)).c_str(),
                                   BM_src_bands, &c)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
  benchmark::RegisterBenchmark("BM_src_worst/~end", BM_src_worst_end)->Iterations(1);
  return true;
}();
}  // namespace
