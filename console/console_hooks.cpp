/*
 * Fills function pointers declared by the lower modules with console functions, so those modules
 * can call upwards without including console headers. Install and clear cover the same set of
 * globals, so a hook added to one belongs in the other too.
 */
#include "console/console_hooks.h"

#include <cstdint>

#include "console/pfx_windows.h"
#include "console/presets_panel.h"
#include "console/src_panels.h"
#include "control/presets.h"
#include "gui/gui_shrink.h"
#include "gui/gui_window.h"
#include "gui/src_panel.h"
#include "mixer/kernels/mix_kernels.h"
#include "posteffects/chain/pe_chain.h"
#include "sources/host/source_host.h"

namespace {
// The post-effect editor edits the shown stage's block through the live block.
void dispatch_begin() { src_pfx_stage_to_live(gui_pfx_stage); }
// Writes the live block back to the stage, so edits made during the dispatch are kept.
void dispatch_end() { src_pfx_live_to_stage(gui_pfx_stage); }

void shrink_blend(uint32_t* snapshot_row, const uint32_t* row, int32_t width) {
  // The luma-key blend works on the row the plain blend has just changed, so the order matters.
  mix_blend_frames(snapshot_row, row, 128, width);
  mix_blend_lumakey(0, snapshot_row, row, 128, width);
}
}  // namespace

void console_hooks_install() {
  presets_name_hook = gui_presets_name_print;
  presets_redraw_hook = gui_presets_redraw;
  gui_srcpanel_row_hook = gui_srcpanel_row;
  gui_dispatch_hooks = {dispatch_begin, dispatch_end};
  gui_shrink_blend = shrink_blend;
  pe_picture_list_hook = gui_pfx_fit_ranges;
}

void console_hooks_clear() {
  presets_name_hook = nullptr;
  presets_redraw_hook = nullptr;
  gui_srcpanel_row_hook = nullptr;
  gui_dispatch_hooks = {};
  gui_shrink_blend = nullptr;
  pe_picture_list_hook = nullptr;
}
