// The shaders tool: the operator's panel over the GL output pass's settings, and a tool row
// that shows the frame the pass produced, read back from the GPU one pass behind.
#pragma once
#include <cstdint>

struct source_ctx;

int shaders_proc(int32_t msg, source_ctx* ctx);
// The read-back frame (screen size), null before message 0 or after the release.
extern uint32_t* shaders_frame;
extern uint8_t shaders_selector;  // the shader index the panel's selector shows
const char* shaders_shader_label(int32_t index);
void shaders_reload_button();
void shaders_defaults_button();
void shaders_release();
