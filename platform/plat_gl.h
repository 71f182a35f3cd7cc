// OpenGL as the engine sees it: one context made current on the calling thread, a framebuffer
// object of the frame's size that every draw lands in, the frame texture, programs and
// uniforms. The back-end is EGL on Mesa's surfaceless
// platform (llvmpipe needs no GPU and no display), with GLEW for the entry points.
// Every call belongs to the thread that called plat_gl_init.
#pragma once
#include <atomic>
#include <cstdint>

// Makes the context and the w x h pass resources (texture, framebuffer object). 1 done, 0 failed (everything made so far is released; the
// reason is in plat_gl_error).
int plat_gl_init(int width, int height);
// Test hook: the next plat_gl_init fails as a context that can't be made (and clears it).
extern std::atomic<int> plat_gl_fail_next;
void plat_gl_shutdown();
int plat_gl_ready();
// 1 when the context is current on the calling thread.
int plat_gl_current();
int plat_gl_width();
int plat_gl_height();
const char* plat_gl_renderer();
const char* plat_gl_error();

// The longest shader text handed to the compiler: no real shader comes near it, and a text of
// megabytes (one huge expression) can overflow the stack of the driver's compiler.
constexpr int64_t plat_gl_source_max = int64_t{256} << 10;

// Builds a program from a vertex and a fragment text. on_error is called for each object whose
// compile (or, for the program, link) status is 0, with "vertex", "fragment" or "program" and
// up to 1024 characters of its log, and for a text longer than plat_gl_source_max, which is
// refused before the compiler. A program is linked only from two compiled shaders. Returns the
// program name, or 0 when a text was refused or did not compile or link; *ok is 1 when every
// status was good.
using plat_gl_log_fn = void (*)(void* ctx, const char* object, const char* log);
uint32_t plat_gl_build_program(const char* vertex, const char* fragment, plat_gl_log_fn on_error,
                               void* ctx, int* ok);
void plat_gl_delete_program(uint32_t program);
void plat_gl_use_program(uint32_t program);
// Sets a float uniform of `components` (1, 2 or 4) floats by name in the current program;
// a name the program does not use is skipped.
void plat_gl_uniform(uint32_t program, const char* name, int components, const float* v);

// The pass steps.
void plat_gl_upload_pixels(const uint32_t* frame);  // texture <- a frame of w x h pixels
void plat_gl_draw_quad();                           // full-frame quad into the framebuffer object
// The state plat_gl_draw_quad sets and leaves behind (framebuffer, viewport, texture, matrices),
// without drawing.
void plat_gl_pass_state();
// The framebuffer read into a frame of w x h pixels (waits for the drawing).
void plat_gl_read_frame(uint32_t* frame);
// Hands the queued drawing to the driver's threads without waiting for it.
void plat_gl_flush();
void plat_gl_finish();
