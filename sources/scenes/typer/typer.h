// The typer source ("typer"): the text typed into the two entry fields of its "TYPER" panel,
// a '|' starting a new line, set in a TrueType font as white letters on black, placed by the
// panel's pad or centred.
#pragma once
#include <cstdint>

#include "gfx/image.h"
#include "sources/host/source_host.h"

constexpr int32_t typer_text_size = 50;  // each field: 43 characters are typed
constexpr int32_t typer_field_max = 43;

struct typer_params {
  int32_t text_x;     // left edge when not centred
  int32_t text_y;     // top edge when not centred
  int32_t font_size;  // pixels, 8..128
  uint8_t centered;
};

extern typer_params typer_live;
extern char typer_text1[typer_text_size];
extern char typer_text2[typer_text_size];
extern image typer_picture;

int typer_proc(int32_t msg, source_ctx* ctx);
// Sets both fields' text into typer_picture ("fonts/<typer_font>", else "fonts/default.ttf").
void typer_render_text();
int32_t typer_get_size();
// Stores the size (8..128) and sets the text again.
void typer_set_size(int32_t size);
// The picture and texts released (end of a run, tests).
void typer_free();
// The "TYPER" panel (message 11).
void typer_panel_build(source_ctx* ctx);
