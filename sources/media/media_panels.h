// The panels the media sources answer message 11 with (one file per source panel). Each
// builds its windows through src_panel_build, so every panel starts with the shared black
// background; the GUI hosts them with the shown row's parameter copy in the live block.
#pragma once
#include <cstdint>

#include "gfx/image.h"
#include "sources/host/source_host.h"

struct geoplay_params;

void vectvid_build_panel(source_ctx* ctx);
void render_build_panels(source_ctx* ctx);
void geoplay_build_panel(source_ctx* ctx, geoplay_params* live);
void picblur_build_panels(source_ctx* ctx);
void capture_build_panel(source_ctx* ctx);
void swfplay_build_panel(source_ctx* ctx);

// Previews of rows 0..3 (80 x 60, 32-bit), allocated by the panel builds.
extern image render_previews[4];
extern image picblur_previews[4];
extern image capture_previews[4];
extern uint8_t capture_preview_valid[4];
extern image swfplay_thumbs[4];
extern uint8_t swfplay_thumb_fresh[4];

// The capture panel's update hook: shows the preview of the served row, rendering the row once
// when no render refreshed it since the last update.
void capture_panel_update(int32_t msg);
// The capture render's preview step (under the ring's lock): samples the finished frame into the
// row's preview once the panel exists and the GUI runs.
void capture_preview_store(int32_t row, const uint32_t* frame);
// The same for the Flash source's thumbnails.
void swfplay_thumb_store(int32_t row, const uint32_t* frame);
