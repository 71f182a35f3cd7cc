// typer: the panel's text set once per edit into one shared picture; renders only copy it.
#include "sources/scenes/typer/typer.h"

#include <cstdio>
#include <cstring>

#include "core/cfg.h"
#include "core/file.h"
#include "core/mem.h"
#include "gfx/blitters.h"
#include "gfx/raster.h"
#include "gfx/ttf.h"

// Sets the two typed fields as one grey picture and copies it into a frame at each render message.
// The text service runs only in typer_render_text, called by typer_set_size and handed to the
// panel's entries as their callback, so a render costs a clear and a blit. Texts, picture and
// typer_live are globals, so one edit shows wherever the picture is drawn.
typer_params typer_live;
char typer_text1[typer_text_size];
char typer_text2[typer_text_size];
image typer_picture;

namespace {
int32_t clamp_size(int32_t v) { return v < 8 ? 8 : v > 128 ? 128 : v; }

// Halving that rounds toward minus infinity.
int32_t half_down(int32_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

void render(const typer_params* row, uint32_t* frame) {
  gfx_clear(frame);
  if (!typer_picture.pixels) return;
  int32_t x = typer_live.text_x, y = typer_live.text_y;
  if (row->centered) {
    // A picture wider than the screen gives a negative left edge, so its overhang is split between
    // both sides: 3 pixels too wide starts at -2.
    x = half_down(screen_width - typer_picture.width);
    y = half_down(screen_height - typer_picture.height);
  }
  gfx_blit_grey8(frame, x, y, typer_picture.width, typer_picture.height, &typer_picture, 0, 0);
}
}  // namespace

void typer_render_text() {
  char text[2 * typer_text_size];
  // The precision caps each field at 43 characters, so both together need at most 87 bytes of the
  // 100.
  std::snprintf(text, sizeof text, "%.*s%.*s", typer_field_max, typer_text1, typer_field_max, typer_text2);
  img_free(&typer_picture);
  typer_picture = image{};
  // Only the local copy gets the line breaks; the fields keep the '|' as typed.
  for (char* c = text; *c; ++c)
    if (*c == '|') *c = '\n';
  char font[300];
  const char* configured = cfg_has("typer_font") ? cfg_get("typer_font") : nullptr;
  // A name is a font of the data folders; the operator's own absolute path is used as it is.
  if (configured && file_is_absolute(configured))
    std::snprintf(font, sizeof font, "%s", configured);
  else
    std::snprintf(font, sizeof font, "fonts/%s", configured && *configured ? configured : "default.ttf");
  // The clamp comes before the cast to 8 bits, so even a size of 0 or 300 in the block arrives as
  // 8 or 128.
  if (gfx_ttf_text(reinterpret_cast<const uint8_t*>(text), false, static_cast<int32_t>(std::strlen(text)), font,
                   static_cast<uint8_t>(clamp_size(typer_live.font_size)), 1.0f, 1.3f, &typer_picture, 0, 0,
                   false) != 0) {
    // After a failure the picture stays empty, and render then leaves the frame just cleared.
    img_free(&typer_picture);
    typer_picture = image{};
  }
}

int32_t typer_get_size() { return typer_live.font_size; }

void typer_set_size(int32_t size) {
  typer_live.font_size = clamp_size(size);
  typer_render_text();
}

void typer_free() {
  img_free(&typer_picture);
  typer_picture = image{};
  typer_text1[0] = typer_text2[0] = 0;
}

int typer_proc(int32_t msg, source_ctx* ctx) {
  typer_params* p = ctx && ctx->params ? static_cast<typer_params*>(ctx->params) : &typer_live;
  switch (msg & 0xFF) {
    case SRC_MSG_INIT:
      typer_free();
      typer_live.font_size = 32;
      break;
    // Reset moves the text back to the corner; size, texts and picture stay.
    case SRC_MSG_RESET:
      typer_live.text_x = 0;
      typer_live.text_y = 0;
      break;
    case SRC_MSG_RENDER:
      if (ctx->frame && *ctx->frame) render(p, *ctx->frame);
      break;
    case SRC_MSG_BUILD_PANEL:
      typer_panel_build(ctx);
      break;
    default:
      break;
  }
  if (ctx) {
    ctx->live_block = &typer_live;
    ctx->block_size = sizeof typer_live;
  }
  return 0;
}
