// Every post-effect at the settings that cost it most: a few candidates per effect (the ends of
// its keys' ranges, each type), one frame of stage 0 at 1280x720 per iteration, the frame put
// back before each (that copy is not in the figure). `scripts/bench.sh worst` keeps the
// costliest candidate of each effect and prints it beside the memcpy of the same frame. Effects
// share nothing between candidates but the stage buffers, which a fresh start-up clears.
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "core/mem.h"
#include "core/pack.h"
#include "gfx/coltab.h"
#include "posteffects/chain/pe_chain.h"
#include "posteffects/posteffects.h"

namespace {
// One row of the table, telling how a benchmark fills its settings block. BM_pe_worst starts from
// the defaults, applies the settings lines, then calls extra, so a later step overrides an earlier
// one. Rows hold bare pointers to literals and functions and own nothing.
struct worst_case {
  // Compared with strcmp, so it has to match a key in pe_effects exactly; a row that matches none
  // is reported as an error and not timed. It also goes into the benchmark's name and label.
  const char* effect;    // the effect's key in the table
  const char* setting;   // settings lines, ';' between them
  void (*extra)(pe_settings* b);  // switches no settings line reaches, or null
};

void rot_dir(pe_settings* b) {
  b->rotate_90 = 1;
  b->rotate_90_dir = 1;
}
void rot_stretch(pe_settings* b) {
  b->rotate_90 = 1;
  b->rotate_90_stretch = 1;
}
void shot(pe_settings* b) { b->screenshot_take = 1; }
void snap(pe_settings* b) { b->fader_snap_take = 1; }
void holo(pe_settings* b) { b->hologram = 1; }
// Lens and twirl share one effect key and one switch; lens_or_twirl picks between them, 0 here and
// 1 in twirl(). Writing the 0 keeps this row on the lens whatever the default is.
void lens(pe_settings* b) {
  b->lens_twirl = 1;
  b->lens_or_twirl = 0;
}
void twirl(pe_settings* b) {
  b->lens_twirl = 1;
  b->lens_or_twirl = 1;
}

// Rows of one effect need not stand together: vertical3d comes back at the end. Effect keys and
// settings keys are separate: threshold is switched by trashhold lines, histo_dist by
// histodistort, and feedback_in and feedback_out both by feedback. The shift and levels rows carry
// values and no "on" line. A row's position is the number in its benchmark name, so an insertion
// renumbers the rows below it, while one added at the end leaves the existing names alone.
const worst_case cases[] = {
    {"rotate_90", "", rot_dir},
    {"rotate_90", "", rot_stretch},
    {"screenshot", "", shot},
    {"merge_in", "merge,on;merge_level,128;merge_fader,cross", nullptr},
    {"merge_out", "merge,on;merge_level,128;merge_fader,cross", nullptr},
    {"merge_out", "merge,on;merge_level,128;merge_fader,lumashade", nullptr},
    {"merge_out", "merge,on;merge_level,128;merge_fader,colorize", nullptr},
    {"merge_out", "merge,on;merge_level,128;merge_fader,offset", nullptr},
    {"merge_out", "merge,on;merge_level,128;merge_fader,lumacutinv", nullptr},
    {"median", "median,on;median_level,1;median_type,hor", nullptr},
    {"median", "median,on;median_level,3;median_type,hor", nullptr},
    {"median", "median,on;median_level,7;median_type,hor", nullptr},
    {"median", "median,on;median_level,7;median_type,ver", nullptr},
    {"median", "median,on;median_level,15;median_type,ver", nullptr},
    {"median", "median,on;median_level,30;median_type,ver", nullptr},
    {"median", "median,on;median_level,31;median_type,ver", nullptr},
    {"median", "median,on;median_level,31;median_type,hor", nullptr},
    {"median", "median,on;median_level,40;median_type,ver", nullptr},
    {"median", "median,on;median_level,48;median_type,ver", nullptr},
    {"median", "median,on;median_level,56;median_type,ver", nullptr},
    {"median", "median,on;median_level,64;median_type,ver", nullptr},
    {"median", "median,on;median_level,64;median_type,hor", nullptr},
    {"median", "median,on;median_level,65;median_type,ver", nullptr},
    {"median", "median,on;median_level,127;median_type,ver", nullptr},
    {"median", "median,on;median_level,48;median_type,hor", nullptr},
    {"median", "median,on;median_level,49;median_type,hor", nullptr},
    {"median", "median,on;median_level,56;median_type,hor", nullptr},
    {"median", "median,on;median_level,55;median_type,hor", nullptr},
    {"median", "median,on;median_level,72;median_type,ver", nullptr},
    {"feedback_out", "feedback,on;feedback_level,128;feedback_fader,cross", nullptr},
    {"feedback_out", "feedback,on;feedback_level,128;feedback_fader,lumashade", nullptr},
    {"feedback_out", "feedback,on;feedback_level,128;feedback_fader,offset", nullptr},
    {"raster", "raster,on;raster_type,0", nullptr},
    {"raster", "raster,on;raster_type,1", nullptr},
    {"raster", "raster,on;raster_type,2", nullptr},
    {"raster", "raster,on;raster_type,3", nullptr},
    {"raster", "raster,on;raster_type,4", nullptr},
    {"raster", "raster,on;raster_type,5", nullptr},
    {"raster", "raster,on;raster_type,6", nullptr},
    {"raster", "raster,on;raster_type,7", nullptr},
    {"lens_twirl", "", lens},
    {"lens_twirl", "", twirl},
    {"flip", "flip_hor,on;flip_ver,on", nullptr},
    {"flip", "flip_ver,on", nullptr},
    {"mirror", "mirror_hor,on;mirror_ver,on", nullptr},
    {"mirror", "mirror_ver,on", nullptr},
    {"mirror_smooth", "mirror_hor_cross,on;mirror_ver_cross,on", nullptr},
    {"mirror_smooth", "mirror_hor_cross,on", nullptr},
    {"zoom2x", "zoom2x,on", nullptr},
    {"zoom", "zoom,on;zoom_size,1;zoom_aa,on", nullptr},
    {"zoom", "zoom,on;zoom_size,320;zoom_aa,on", nullptr},
    {"zoom", "zoom,on;zoom_size,640;zoom_aa,on", nullptr},
    {"zoom", "zoom,on;zoom_size,640;zoom_aa,off", nullptr},
    {"mosaic", "mosaic,on;mosaic_size,1;mosaic_type,sqr", nullptr},
    {"mosaic", "mosaic,on;mosaic_size,2;mosaic_type,sqr", nullptr},
    {"mosaic", "mosaic,on;mosaic_size,1;mosaic_type,ver", nullptr},
    {"mosaic", "mosaic,on;mosaic_size,255;mosaic_type,hor", nullptr},
    {"mosaic_8/16", "mosaic816,on;mosaic816_type,8", nullptr},
    {"mosaic_8/16", "mosaic816,on;mosaic816_type,8_interpol", nullptr},
    {"mosaic_8/16", "mosaic816,on;mosaic816_type,8_smooth", nullptr},
    {"mosaic_8/16", "mosaic816,on;mosaic816_type,16_interpol", nullptr},
    {"mosaic_8/16", "mosaic816,on;mosaic816_type,16_smooth", nullptr},
    {"vectorize", "vectorize,on;vectorize_level,1000;vectorize_type,wire_luma", nullptr},
    {"vectorize", "vectorize,on;vectorize_level,1000;vectorize_type,flat_luma", nullptr},
    {"vectorize", "vectorize,on;vectorize_level,200;vectorize_type,flat_luma", nullptr},
    {"blur", "blur,on;blur_size,1", nullptr},
    {"blur", "blur,on;blur_size,3", nullptr},
    {"blur", "blur,on;blur_size,6", nullptr},
    {"gausian", "gausian,on;gausian_size,255;gausian_type,0", nullptr},
    {"gausian", "gausian,on;gausian_size,255;gausian_type,1", nullptr},
    {"gausian", "gausian,on;gausian_size,255;gausian_type,2", nullptr},
    {"gausian", "gausian,on;gausian_size,1;gausian_type,2", nullptr},
    {"gray", "gray,on", nullptr},
    {"emboss", "emboss,on;emboss_type,normal;emboss_x,32;emboss_y,32", nullptr},
    {"emboss", "emboss,on;emboss_type,light;emboss_x,-32;emboss_y,-32", nullptr},
    {"emboss", "emboss,on;emboss_type,shadow;emboss_x,1;emboss_y,1", nullptr},
    {"nega", "nega,on", nullptr},
    {"strobo", "strobo,on;strobo_xfd,on", nullptr},
    {"merge_swap", "merge_swap,on", nullptr},
    {"threshold", "trashhold,on;trashhold_mix,luma", nullptr},
    {"threshold", "trashhold,on;trashhold_mix,rgb", nullptr},
    {"posterize", "posterize,on;posterize_level,1", nullptr},
    {"posterize", "posterize,on;posterize_level,255", nullptr},
    {"dither", "dither,on;dither_type,0;dither_level,127", nullptr},
    {"dither", "dither,on;dither_type,1;dither_level,127", nullptr},
    {"dither", "dither,on;dither_type,2;dither_level,127", nullptr},
    {"dither", "dither,on;dither_type,3;dither_level,127", nullptr},
    {"dither", "dither,on;dither_type,4;dither_level,127", nullptr},
    {"font", "font,on;font_face,0;font_mix,luma", nullptr},
    {"font", "font,on;font_face,0;font_mix,rgb", nullptr},
    {"modulo", "modulo,on;modulo_type,0", nullptr},
    {"modulo", "modulo,on;modulo_type,1", nullptr},
    {"modulo", "modulo,on;modulo_type,2", nullptr},
    {"vertical3d", "vertical3d,on;vertical3d_size,32;vertical3d_type,line_luma", nullptr},
    {"vertical3d", "vertical3d,on;vertical3d_size,255;vertical3d_type,line_luma", nullptr},
    {"vertical3d", "vertical3d,on;vertical3d_size,32;vertical3d_type,line_rgb", nullptr},
    {"vertical3d", "vertical3d,on;vertical3d_size,255;vertical3d_type,line_rgb", nullptr},
    {"vertical3d", "vertical3d,on;vertical3d_size,255;vertical3d_type,wire_luma", nullptr},
    {"vertical3d", "vertical3d,on;vertical3d_size,255;vertical3d_type,wire_rgb", nullptr},
    {"vertical3d", "vertical3d,on;vertical3d_size,32;vertical3d_type,alfa_luma", nullptr},
    {"vertical3d", "vertical3d,on;vertical3d_size,255;vertical3d_type,alfa_luma", nullptr},
    {"vertical3d", "vertical3d,on;vertical3d_size,127;vertical3d_type,line_luma", nullptr},
    {"vertical3d", "vertical3d,on;vertical3d_size,48;vertical3d_type,line_rgb", nullptr},
    {"vertical3d", "vertical3d,on;vertical3d_size,128;vertical3d_type,line_rgb", nullptr},
    {"vertical3d", "vertical3d,on;vertical3d_size,128;vertical3d_type,alfa_luma", nullptr},
    {"vertical3d", "vertical3d,on;vertical3d_size,160;vertical3d_type,alfa_luma", nullptr},
    {"vertical3d", "vertical3d,on;vertical3d_size,192;vertical3d_type,alfa_luma", nullptr},
    {"luma_pixel", "luma_pixel,on;luma_pixel_size,255;luma_pixel_type,light_luma", nullptr},
    {"luma_pixel", "luma_pixel,on;luma_pixel_size,255;luma_pixel_type,light_rgb", nullptr},
    {"luma_pixel", "luma_pixel,on;luma_pixel_size,255;luma_pixel_type,dark_rgb", nullptr},
    {"luma_pixel", "luma_pixel,on;luma_pixel_size,1;luma_pixel_type,light_rgb", nullptr},
    {"luma_blur", "luma_blur,on;luma_blur_size,255;luma_blur_type,light_luma", nullptr},
    {"luma_blur", "luma_blur,on;luma_blur_size,255;luma_blur_type,light_rgb", nullptr},
    {"luma_blur", "luma_blur,on;luma_blur_size,255;luma_blur_type,dark_rgb", nullptr},
    {"luma_blur", "luma_blur,on;luma_blur_size,1;luma_blur_type,light_rgb", nullptr},
    {"emboss_blur", "emboss_blur,on;emboss_blur_size,1", nullptr},
    {"emboss_blur", "emboss_blur,on;emboss_blur_size,64", nullptr},
    {"emboss_blur", "emboss_blur,on;emboss_blur_size,255", nullptr},
    {"pixelate_interpol", "pixelate_interpol,on;pixelate_interpol_size,1", nullptr},
    {"pixelate_interpol", "pixelate_interpol,on;pixelate_interpol_size,2", nullptr},
    {"pixelate_interpol", "pixelate_interpol,on;pixelate_interpol_size,8", nullptr},
    {"pixelate_interpol", "pixelate_interpol,on;pixelate_interpol_size,32", nullptr},
    {"pixelate_interpol", "pixelate_interpol,on;pixelate_interpol_size,128", nullptr},
    {"pixelate_interpol", "pixelate_interpol,on;pixelate_interpol_size,255", nullptr},
    {"offset", "offset,on;offset_level,255;offset_map,0;offset_antialias,on", nullptr},
    {"offset", "offset,on;offset_level,255;offset_map,0;offset_antialias,off", nullptr},
    {"offset", "offset,on;offset_level,128;offset_map,1;offset_antialias,on", nullptr},
    {"tile", "tile,on;tile_size,1", nullptr},
    {"tile", "tile,on;tile_size,128", nullptr},
    {"tile", "tile,on;tile_size,255", nullptr},
    {"shift", "pos_x,641;pos_y,361;pos_gen,0", nullptr},
    {"shift", "pos_x,1;pos_y,1;pos_gen,0;shift_x,64;shift_y,64", nullptr},
    {"difference", "difference,on;difference_type,normal", nullptr},
    {"difference", "difference,on;difference_type,shadow", nullptr},
    {"hue", "hue,on;hue_level,1", nullptr},
    {"hue", "hue,on;hue_level,200", nullptr},
    {"saturation", "saturation,on;saturation_level,0", nullptr},
    {"saturation", "saturation,on;saturation_level,127", nullptr},
    {"levels", "red_level,0;green_level,128;blue_level,254", nullptr},
    {"3dsphere", "3dsphere,on;3dsphere_size,1;3dsphere_type,light", nullptr},
    {"3dsphere", "3dsphere,on;3dsphere_size,255;3dsphere_type,light", nullptr},
    {"3dsphere", "3dsphere,on;3dsphere_size,255;3dsphere_type,dark", nullptr},
    {"3dplane", "3dplane,on;3dplane_scale,255;3dplane_angle_x,100", nullptr},
    {"3dplane", "3dplane,on;3dplane_scale,0;3dplane_angle_x,128;3dplane_angle_y,300", nullptr},
    {"3dplane", "3dplane,on;3dplane_scale,64", nullptr},
    {"stretch", "stretch,on;stretch_level,0;stretch_type,hor", nullptr},
    {"stretch", "stretch,on;stretch_level,255;stretch_type,ver", nullptr},
    {"stretch", "stretch,on;stretch_level,255;stretch_type,skew_hor", nullptr},
    {"stretch", "stretch,on;stretch_level,0;stretch_type,skew_ver", nullptr},
    {"countour", "countour,on;countour_step,16;countour_type,cntr_luma", nullptr},
    {"countour", "countour,on;countour_step,16;countour_type,cntr_rgb", nullptr},
    {"countour", "countour,on;countour_step,16;countour_type,dark_rgb", nullptr},
    {"countour", "countour,on;countour_step,255;countour_type,light_rgb", nullptr},
    {"histo_dist", "histodistort,on;histodistort_level,320", nullptr},
    {"histo_dist", "histodistort,on;histodistort_level,1", nullptr},
    {"feedback_in", "feedback,on;feedback_level,128", nullptr},
    {"gapper", "gapper,on;gapper_frames,2;gapper_xfd,on", nullptr},
    {"anaglyph", "anaglyph,on;anaglyph_level,320;anaglyph_type,r-b", nullptr},
    {"anaglyph", "anaglyph,on;anaglyph_level,320;anaglyph_type,r-g", nullptr},
    {"anaglyph", "anaglyph,on;anaglyph_level,64;anaglyph_type,r-b", nullptr},
    {"anaglyph", "anaglyph,on;anaglyph_level,128;anaglyph_type,r-b", nullptr},
    {"gamma", "gamma,on;gamma_level,0", nullptr},
    {"gamma", "gamma,on;gamma_level,255", nullptr},
    {"kaleido", "kaleido,on;kaleido_type,v1;kaleido_size,32;kaleido_rot,64", nullptr},
    {"kaleido", "kaleido,on;kaleido_type,v2;kaleido_size,32;kaleido_rot,64", nullptr},
    {"kaleido", "kaleido,on;kaleido_type,v2;kaleido_size,720;kaleido_rot,-64", nullptr},
    {"copper", "copper,on;copper_level,255;copper_type,all;copper_shade,on", nullptr},
    {"copper", "copper,on;copper_level,255;copper_type,left_right;copper_shade,on", nullptr},
    {"copper", "copper,on;copper_level,255;copper_type,top_bottom", nullptr},
    {"crt", "crt,on;crt_type,0", nullptr},
    {"crt", "crt,on;crt_type,1", nullptr},
    {"crt", "crt,on;crt_type,2", nullptr},
    {"rgb_split", "rgb_split,on;rgb_split_level,127;rgb_split_level_type,int+rot;rgb_split_rx,9999;rgb_split_gy,-9999",
     nullptr},
    {"rgb_split", "rgb_split,on;rgb_split_level,127;rgb_split_level_type,int;rgb_split_rx,37;rgb_split_by,-53", nullptr},
    {"rgb_split", "rgb_split,on;rgb_split_level,127;rgb_split_level_type,rot;rgb_split_rx,37;rgb_split_by,-53", nullptr},
    {"block_swap", "block_swap,on;block_swap_size,16;block_swap_rand,512;block_swap_type,sqr", nullptr},
    {"block_swap", "block_swap,on;block_swap_size,16;block_swap_rand,512;block_swap_type,ver", nullptr},
    {"block_swap", "block_swap,on;block_swap_size,512;block_swap_rand,512;block_swap_type,hor", nullptr},
    {"pixel_sort", "pixel_sort,on;pixel_sort_type,rgb_asc", nullptr},
    {"pixel_sort", "pixel_sort,on;pixel_sort_type,rgb_dsc", nullptr},
    {"pixel_sort", "pixel_sort,on;pixel_sort_type,gray_asc", nullptr},
    {"pixel_sort", "pixel_sort,on;pixel_sort_type,gray_dsc", nullptr},
    {"fader_snap", "", snap},
    {"sharpen", "sharpen,on", nullptr},
    {"grad_map", "grad_map,on;grad_map_level,128;grad_map_fader,cross;grad_interval,256", nullptr},
    {"grad_map", "grad_map,on;grad_map_level,128;grad_map_fader,lumashade;grad_interval,3;grad_interval_type,sin",
     nullptr},
    {"grad_map", "grad_map,on;grad_map_level,128;grad_map_fader,offset;grad_interval,3;grad_interval_type,rnd",
     nullptr},
    {"overlay", "overlay,on;overlay_pic,0;overlay_level,128;overlay_fader,cross", nullptr},
    {"overlay", "overlay,on;overlay_pic,0;overlay_level,128;overlay_fader,alfa", nullptr},
    {"overlay", "overlay,on;overlay_pic,0;overlay_level,128;overlay_fader,lumacutinv", nullptr},
    {"hologram", "", holo},
    {"vertical3d", "vertical3d,on;vertical3d_size,64;vertical3d_type,alfa_luma", nullptr},
    {"vertical3d", "vertical3d,on;vertical3d_size,96;vertical3d_type,alfa_luma", nullptr},
    {"vertical3d", "vertical3d,on;vertical3d_size,152;vertical3d_type,alfa_luma", nullptr},
};

int32_t effect_index(const char* key) {
  // Entries without a key are passed over before strcmp, which must not be given a null pointer.
  // The first match wins.
  for (int32_t e = 0; e < pe_effect_count; ++e)
    if (pe_effects[e].key && std::strcmp(pe_effects[e].key, key) == 0) return e;
  return -1;
}

// The engine's frames, pack and chain started at the benchmark size for a scope.
struct WorstStage {
  // As a member it is constructed before the constructor's body and destroyed after the
  // destructor's, so frames and chain are both started and released while it is in force.
  BenchScreen screen;
  // Turns true only when the start-up steps have all run; it tells the benchmark whether to go on
  // and the destructor whether there is anything to release.
  bool ok = false;
  explicit WorstStage(benchmark::State& state) {
    // Without the pack nothing else is started: ok stays false, the destructor's body does
    // nothing, and only the screen is undone.
    if (!bench_open_pack(state)) return;
    frame_alloc_all();
    // Comes last, once the pack is open and the frames are allocated for the chain to start from.
    pe_proc(SRC_MSG_INIT, nullptr);
    ok = true;
  }
  ~WorstStage() {
    if (!ok) return;
    // The start-up in reverse: the chain lets go first, while the frames and the pack still exist.
    pe_release();
    frame_free_all();
    pack_close();
  }
  WorstStage(const WorstStage&) = delete;
  WorstStage& operator=(const WorstStage&) = delete;
};

// Times one row of the table. The library may call this several times with a growing iteration
// count before it settles on a figure, so everything ahead of the loop, from the look-up to the
// start-up, is done anew on each call and the loop begins with a freshly parsed block.
void BM_pe_worst(benchmark::State& state, const worst_case* c) {
  const int32_t e = effect_index(c->effect);
  // Tested before the stage starts, so a mistyped key opens no pack and allocates no frames. The e
  // < 0 test stands first because the other two index the table; both pointers are needed, since
  // the loop calls active and then process.
  if (e < 0 || !pe_effects[e].process || !pe_effects[e].active) {
    state.SkipWithError("no such effect");
    return;
  }
  // Must come before frame_main is read below, as the frames are allocated here. The release
  // happens when the function returns, after the label and counter are set.
  WorstStage stage(state);
  if (!stage.ok) return;
  pe_settings block;
  // Has to precede the parsing, or the defaults would overwrite the row's own settings.
  pe_settings_defaults(&block);
  // For example, "crt,on;crt_type,2" becomes two calls, first with crt,on and then with
  // crt_type,2.
  for (const std::string& line : bench_setting_lines(c->setting)) pe_parse_line(line.c_str(), &block, 0);
  if (c->extra) c->extra(&block);
  // The untouched source for each iteration. Without it an effect would work on its own earlier
  // output, as it does in BenchPeStage::run(), and a cost that depends on the picture could drift.
  const auto picture = bench_frame();
  // The effect is given the address of this pointer and so can point it at another buffer. It is
  // not reset inside the loop: the next copy goes to whichever buffer the last call left here.
  uint32_t* frame = frame_pool.frame_main;
  const pe_effect& fx = pe_effects[e];
  bool ran = false;
  // Only the effect's call is timed, by its own clock: the frame put back and the tick run in
  // the loop's time, so the loop's count follows what an iteration really costs (a call of a
  // microsecond no longer buys hundreds of thousands of untimed frame copies).
  using clock = std::chrono::steady_clock;
  clock::duration in_effect{};
  for (auto _ : state) {
    std::memcpy(frame, picture.data(), picture.size() * 4);
    // A zeroed context for the tick, separate from the effect's, so nothing written into one
    // reaches the other. The block is shared, though: what a tick or an effect changes in it
    // carries into later iterations, while the picture starts afresh.
    source_ctx t{};
    t.row = 0;
    t.params = &block;
    // A step of 20 ms is the pace of 50 frames a second, whatever the real speed of the loop, so
    // timed settings advance equally on a fast and a slow machine.
    t.time_step = 20;
    pe_proc(SRC_MSG_TICK, &t);
    // Makes the compiler complete the stores of the copy and the tick before the clock is read, so
    // they do not slip into the timed span.
    benchmark::ClobberMemory();
    const clock::time_point begin = clock::now();
    // Asked on each frame after the tick, as the answer can change when the tick moves the
    // settings. The check lies inside the timed span, and a frame it turns down still counts as an
    // iteration, adding only the check's own time.
    if (fx.active(&block)) {
      source_ctx ctx{};
      ctx.row = 0;
      ctx.params = &block;
      ctx.frame = &frame;
      ctx.chain_next = -1;
      // Called directly and not through pe_proc with SRC_MSG_RENDER, so the figure holds this one
      // effect and not a pass over the stage.
      fx.process(&ctx);
      // Set by a single active frame and not cleared again, so "(inactive)" appears only if no
      // iteration reached process.
      ran = true;
    }
    // The effect's writes have to count as used and be complete before the second clock reading;
    // otherwise the compiler could move or drop some of the work being timed.
    benchmark::DoNotOptimize(frame);
    benchmark::ClobberMemory();
    in_effect += clock::now() - begin;
  }
  // A setting the effect refuses here (a missing picture, a size it declines) says so rather
  // than report an empty loop as a speed.
  std::string label = std::string(c->effect) + " | " + (*c->setting ? c->setting : "on");
  if (!ran) label += " (inactive)";
  state.SetLabel(label);
  // Frames a second of the effect's own time, as the other benchmarks report theirs.
  const double seconds = std::chrono::duration<double>(in_effect).count();
  // 600 iterations with 1.5 s spent in the effect give 400 fps. The library's own time column
  // covers the whole loop with its copy and tick, so this counter is the one to compare. A zero
  // sum, from a loop that did not run or a clock too coarse to see it, gives 0 and avoids a
  // division by zero.
  state.counters["fps"] = seconds > 0 ? static_cast<double>(state.iterations()) / seconds : 0.0;
}

// The initialiser does the work: it runs at program start, before the benchmarks are chosen and
// run, and registers the rows without a BENCHMARK line for each.
const bool registered = [] {
  // Counts over the whole table and not per effect, which keeps the names unique: the first rows
  // end in rotate_90/0, rotate_90/1, screenshot/2 and merge_in/3.
  int n = 0;
  // Has to be a reference: &c is kept until the benchmark runs, after this loop has ended, so it
  // must be the address of the table's row and not of a loop copy.
  for (const worst_case& c : cases)
    benchmark::RegisterBenchmark((std::string("BM_pe_worst/") + c.effect + "/" + std::to_string(n++)).c_str(),
                                 BM_pe_worst, &c)
        ->Unit(benchmark::kMillisecond);
  return true;
}();
}  // namespace
