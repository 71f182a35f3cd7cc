/*
 * Keeps one snapshot of the four source rows, the four stage blocks and the mixer state, and
 * writes chosen parts back, possibly into other rows. clipboard_copy takes it all at once: mixer
 * and stage blocks as raw bytes, each source as the text lines it hands over for SRC_MSG_SAVE. The
 * paste button just sets tool_paste_request; the writing is done in tool_clipboard_paste, which
 * follows the switches and slots in clipboard_live. Both check have_copy, which a copy sets as its
 * last step.
 */
#include "tools/clipboard.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/mem.h"
#include "gui/gui.h"
#include "gui/gui_widgets.h"
#include "mixer/mixer_state.h"
#include "sources/host/source_host.h"

clipboard_snapshot_t clipboard_snapshot{};
clipboard_params clipboard_live{};

namespace {

void free_buf(uint8_t*& b, int32_t size) {
  if (b) mem_free(b, size);
  b = nullptr;
}

// The buffers follow the sizes of the run that copies: a later run may have larger blocks.
bool buffers_ready() {
  clipboard_snapshot_t& s = clipboard_snapshot;
  // At least 1, so that no zero-sized buffer is asked for when the stage blocks have no size; the
  // byte copies test the real size again.
  const int32_t pfx = stage_block_size > 0 ? stage_block_size : 1;
  const int32_t mix = static_cast<int32_t>(sizeof(mixer_state));
  // mixer_buf is allocated last, so a non-null pointer here means that the pfx buffers exist too.
  if (s.mixer_buf && s.pfx_size == pfx && s.mixer_size == mix) return true;
  clipboard_release();
  for (int i = 0; i < 4; ++i)
    if (!mem_alloc(&s.pfx_buf[i], pfx, 1)) return false;
  s.pfx_size = pfx;
  if (!mem_alloc(&s.mixer_buf, mix, 1)) return false;
  s.mixer_size = mix;
  return true;
}

// The row being copied: its source hands its lines here.
std::vector<std::string>* copying = nullptr;
// The callback receives just the line, so the row's vector reaches it through copying. Outside a
// SAVE message that pointer is null and a line is dropped.
void keep_line(const char* line) {
  if (copying && line) copying->emplace_back(line);
}

void paste_row(int32_t row, int32_t slot) {
  const clipboard_snapshot_t& s = clipboard_snapshot;
  if (s.index[slot] == -1) {
    src_row_close(row);
    return;
  }
  // A source no longer loaded leaves the row as it is.
  if (!src_row_load(row, s.index[slot])) return;
  for (const std::string& line : s.lines[slot]) {
    source_ctx c{};
    c.line = line.c_str();
    src_row_send(row, SRC_MSG_LOAD_LINE, &c);
  }
  // Sent once, after the last line, so the source is told when the whole set has been handed over
  // and not halfway through.
  source_ctx c{};
  src_row_send(row, SRC_MSG_PARAMS_RESTORED, &c);
}

}  // namespace

void clipboard_release() {
  clipboard_snapshot_t& s = clipboard_snapshot;
  for (int i = 0; i < 4; ++i) free_buf(s.pfx_buf[i], s.pfx_size);
  free_buf(s.mixer_buf, s.mixer_size);
  // Assigning a fresh struct also clears the lines, the row indices and have_copy, so a paste does
  // nothing until the next copy.
  s = clipboard_snapshot_t{};
}

void clipboard_defaults(clipboard_params* p) {
  std::memset(p, 0, sizeof *p);
  // Each row starts out pasting from the slot of its own number. The memset has left every switch
  // off, so a paste changes nothing until one is turned on.
  for (uint8_t k = 0; k < 4; ++k) p->src_slot[k] = p->pfx_slot[k] = k;
}

void clipboard_copy() {
  clipboard_snapshot_t& s = clipboard_snapshot;
  if (!buffers_ready()) {
    clipboard_release();
    return;
  }
  std::memcpy(s.mixer_buf, &mix_state, size_t(s.mixer_size));
  for (int r = 0; r < 4; ++r) {
    s.index[r] = source_rows[r].source;
    s.lines[r].clear();
    if (s.index[r] == -1) continue;
    copying = &s.lines[r];
    source_ctx c{};
    c.write_line = keep_line;
    src_row_send(r, SRC_MSG_SAVE, &c);
    copying = nullptr;
  }
  for (int k = 0; k < 4; ++k)
    if (stage_blocks[k] && stage_block_size > 0)
      std::memcpy(s.pfx_buf[k], stage_blocks[k], size_t(s.pfx_size < stage_block_size ? s.pfx_size : stage_block_size));
  s.have_copy = 1;
}

void clipboard_button(int32_t index) {
  if (index == 0) clipboard_copy();
  else if (index == 1 && clipboard_snapshot.have_copy) tool_paste_request = 1;
}

void tool_clipboard_paste() {
  const clipboard_snapshot_t& s = clipboard_snapshot;
  if (!s.have_copy) return;
  const clipboard_params& p = clipboard_live;
  if (p.mixer_on && s.mixer_size == static_cast<int32_t>(sizeof(mixer_state)))
    std::memcpy(&mix_state, s.mixer_buf, sizeof(mixer_state));
  for (int k = 0; k < 4; ++k) {
    // k is the target and the slot is the origin; & 3 keeps the slot within the four. With
    // src_slot[0] = 2, the copied row 2 goes into row 0.
    if (p.src_on[k]) paste_row(k, p.src_slot[k] & 3);
    if (p.pfx_on[k] && stage_blocks[k]) {
      const int32_t slot = p.pfx_slot[k] & 3;
      // The stage blocks may have changed size since the copy, so the shorter length is used and
      // bytes beyond it keep their present values.
      const int32_t n = s.pfx_size < stage_block_size ? s.pfx_size : stage_block_size;
      if (n > 0) std::memcpy(stage_blocks[k], s.pfx_buf[slot], size_t(n));
      source_ctx c{};
      src_row_pfx_send(k, SRC_MSG_PARAMS_RESTORED, &c);
    }
  }
}

namespace {

const gui_button_item buttons[] = {{0, 0, "#09#~133~copy~134~", ""}, {10, 0, "#09#~133~paste~134~", ""}};
gui_w_buttons buttons_w{2, clipboard_button, buttons};
gui_w_toggle mixer_w{&clipboard_live.mixer_on, 0, "mixer~166~#05#~160~~161~", "^HELP^",
                     "mixer~166~#01#~162~~163~", "^HELP^"};
gui_w_label paste_label{"paste src"};
const gui_option src_options[] = {{"#00#src1", ""}, {"#00#src2", ""}, {"#00#src3", ""}, {"#00#src4", ""}};
const gui_option pfx_options[] = {{"#00#pfx1", ""}, {"#00#pfx2", ""}, {"#00#pfx3", ""}, {"#00#pfx4", ""}};
const char* const src_off[] = {"src1~166~#05#~160~~161~", "src2~166~#05#~160~~161~",
                               "src3~166~#05#~160~~161~", "src4~166~#05#~160~~161~"};
const char* const src_on[] = {"src1~166~#01#~162~~163~", "src2~166~#01#~162~~163~",
                              "src3~166~#01#~162~~163~", "src4~166~#01#~162~~163~"};
const char* const pfx_off[] = {"pfx1~166~#05#~160~~161~", "pfx2~166~#05#~160~~161~",
                               "pfx3~166~#05#~160~~161~", "pfx4~166~#05#~160~~161~"};
const char* const pfx_on[] = {"pfx1~166~#01#~162~~163~", "pfx2~166~#01#~162~~163~",
                              "pfx3~166~#01#~162~~163~", "pfx4~166~#01#~162~~163~"};
gui_w_choice src_choice[4], pfx_choice[4];
gui_w_toggle src_toggle[4], pfx_toggle[4];
gui_window panels[2];

void build_panels(source_ctx* ctx) {
  // Three fixed widgets, four for each of the four rows and the closing -1 entry make 20; a
  // further widget needs a larger array.
  gui_layout_row rows[3 + 16 + 1];
  int n = 0;
  rows[n++] = {GUI_W_BUTTONS, 1, 1, &buttons_w};
  rows[n++] = {GUI_W_TOGGLE, 11, 3, &mixer_w};
  rows[n++] = {GUI_W_LABEL, 1, 3, &paste_label};
  for (int k = 0; k < 4; ++k) {
    src_choice[k] = {4, &clipboard_live.src_slot[k], -1, src_options};
    src_toggle[k] = {&clipboard_live.src_on[k], -1, src_off[k], "^HELP^", src_on[k], "^HELP^"};
    pfx_choice[k] = {4, &clipboard_live.pfx_slot[k], -1, pfx_options};
    pfx_toggle[k] = {&clipboard_live.pfx_on[k], -1, pfx_off[k], "^HELP^", pfx_on[k], "^HELP^"};
    rows[n++] = {GUI_W_CHOICE, 1, 5 + 3 * k, &src_choice[k]};
    rows[n++] = {GUI_W_TOGGLE, 13, 5 + 3 * k, &src_toggle[k]};
    rows[n++] = {GUI_W_CHOICE, 1, 6 + 3 * k, &pfx_choice[k]};
    rows[n++] = {GUI_W_TOGGLE, 13, 6 + 3 * k, &pfx_toggle[k]};
  }
  rows[n] = {-1, 0, 0, nullptr};
  src_panel_answer(ctx, &panels[0], &panels[1], "CLIPBOARD", rows);
}

}  // namespace

int clipboard_proc(int32_t msg, source_ctx* ctx) {
  switch (msg) {
    // INIT throws the snapshot away, while RESET touches just the settings, so a copy outlives a
    // reset.
    case SRC_MSG_INIT: clipboard_release(); break;
    case SRC_MSG_RESET: clipboard_defaults(&clipboard_live); break;
    case SRC_MSG_BUILD_PANEL: build_panels(ctx); break;
    default: break;
  }
  ctx->live_block = &clipboard_live;
  ctx->block_size = static_cast<int32_t>(sizeof clipboard_live);
  return 0;
}
