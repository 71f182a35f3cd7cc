#include "sources/generative/strings.h"

#include <cstring>

#include "core/clock.h"
#include "core/str.h"
#include "gui/gui_window.h"

namespace {
strings_block live{};
gui_window panel{};
// No controls: "type" and "fade" arrive as parameter lines only.
const gui_layout_row panel_rows[] = {{-1, 0, 0, nullptr}};

void reset(strings_block* b) {
  std::memset(b, 0, sizeof *b);
  b->start_ms = eng_time_ms;
}

void load(strings_block* b, const char* text) {
  char key[64], value[128];
  str_field0(text, key);
  // A key longer than any of ours is no key of ours, whatever it starts with.
  if (std::strlen(key) > 31) return;
  str_field1(text, value);
  if (!std::strcmp(key, "type")) {
    b->type = str_atoi(value);
    b->start_ms = eng_time_ms;
  } else if (!std::strcmp(key, "fade")) {
    b->fade = str_atoi(value);
  }
}
}  // namespace

int strings_proc(int32_t msg, source_ctx* ctx) {
  switch (msg & 255) {
    case SRC_MSG_RESET: reset(&live); break;
    case SRC_MSG_RENDER:
      if (ctx->params && ctx->frame && *ctx->frame)
        strings_render(static_cast<strings_block*>(ctx->params), *ctx->frame, ctx->row);
      break;
    case SRC_MSG_LOAD_LINE:
      if (ctx->params && ctx->line) load(static_cast<strings_block*>(ctx->params), ctx->line);
      break;
    // One empty panel: the second column shows that there is none.
    case SRC_MSG_BUILD_PANEL: src_panel_answer(ctx, &panel, nullptr, "BLACK", panel_rows); break;
    default: break;
  }
  ctx->live_block = &live;
  ctx->block_size = static_cast<int32_t>(sizeof live);
  return 0;
}
