// The part's off-screen target: a 1280 x 720 framebuffer with two colour attachments and
// depth, a resolve texture, and the client buffers the frame is read back into.
#include <GL/glew.h>

#include <cstring>

#include "core/log.h"
#include "scene/scene_part.h"

// Draws a frame off screen and brings its pixels back to client memory with a delay.
// scene_target_create needs width and height set and a current context; after it, each frame runs
// between scene_target_begin and scene_target_end. The end copies the first colour attachment into
// the texture and only notes in read_owed what is still to be read. scene_target_collect settles
// that debt, called by the next begin or by scene_target_show, which uploads one client buffer and
// draws it over the default framebuffer.
Prototype_Part::~Prototype_Part() {
  // A part that only used alloc_pixels has no ids, so nothing is deleted here;
  // scene_shader_release likewise skips empty slots.
  if (fb_render || fb_resolve || texture || renderbuffer[0]) {
    if (fb_render) glDeleteFramebuffers(1, &fb_render);
    if (fb_resolve) glDeleteFramebuffers(1, &fb_resolve);
    if (texture) glDeleteTextures(1, &texture);
    glDeleteRenderbuffers(3, renderbuffer);
  }
  scene_shader_release(&shaders);
  delete[] pixels[0];
  delete[] pixels[1];
}

void Prototype_Part::alloc_pixels() {
  // Four bytes a pixel, so 1280 x 720 takes 3686400 bytes. The casts make the product in size_t,
  // not in 32 bits.
  const size_t n = static_cast<size_t>(width) * 4 * static_cast<size_t>(height);
  for (uint8_t*& p : pixels) {
    delete[] p;
    p = new uint8_t[n];
    // Cleared, so a copy taken before the first read-back shows black.
    std::memset(p, 0, n);
  }
}

int Prototype_Part::scene_target_create() {
  const GLenum formats[3] = {GL_RGBA8, GL_RGBA8, GL_DEPTH_COMPONENT24};
  glGenRenderbuffers(3, renderbuffer);
  for (int i = 0; i < 3; ++i) {
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer[i]);
    // Zero samples gives plain storage, which scene_target_collect depends on: glReadPixels from a
    // multisampled framebuffer is a GL error.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, 0, formats[i], width, height);
  }
  glGenFramebuffers(1, &fb_render);
  glBindFramebuffer(GL_FRAMEBUFFER, fb_render);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer[0]);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_RENDERBUFFER, renderbuffer[1]);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffer[2]);
  const GLenum render_status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glGenFramebuffers(1, &fb_resolve);
  glBindFramebuffer(GL_FRAMEBUFFER, fb_resolve);
  alloc_pixels();
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, fb_resolve);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  const GLenum resolve_status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // On failure the objects and buffers made so far stay in the members, and the destructor frees
  // them.
  if (render_status != GL_FRAMEBUFFER_COMPLETE || resolve_status != GL_FRAMEBUFFER_COMPLETE) {
    log_msg("!! scene: render target incomplete (0x%x, 0x%x) !!", render_status, resolve_status);
    return 0;
  }
  return 1;
}

void Prototype_Part::scene_target_begin() {
  static const GLenum buffers[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
  // The last frame's pixels come out before this one draws over them.
  scene_target_collect();
  glBindFramebuffer(GL_FRAMEBUFFER, fb_render);
  glDrawBuffers(2, buffers);
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_TEXTURE);
  // The texture matrix belongs to the active unit, so unit 0 is selected before the identity is
  // loaded.
  glActiveTexture(GL_TEXTURE0);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_TEXTURE_2D);
}

void Prototype_Part::scene_target_end(bool read_second) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fb_render);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fb_resolve);
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  // The context is left as the read-backs leave it.
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadBuffer(read_second ? GL_COLOR_ATTACHMENT1 : GL_COLOR_ATTACHMENT0);
  read_owed = read_second ? 2 : 1;
  // Hands the queued drawing to the driver without waiting for it; the wait comes with
  // glReadPixels in scene_target_collect.
  glFlush();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  scene_shader_off(&shaders);
}

void Prototype_Part::scene_target_collect() {
  // Makes a second call free: when scene_target_show has collected a frame, the next begin finds
  // nothing owed.
  if (!read_owed) return;
  GLint read_fb = 0, pack = 0, align = 4;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_fb);
  glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &pack);
  glGetIntegerv(GL_PACK_ALIGNMENT, &align);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fb_render);
  // The output pass shares the context: its pack buffer must not catch this read-back.
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  // Rows of four-byte pixels then follow each other without padding. With an alignment of 8, a
  // width of 3 would step 16 bytes a row instead of 12 and run past the buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels[0]);
  if (read_owed == 2) {
    glReadBuffer(GL_COLOR_ATTACHMENT1);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels[1]);
  }
  read_owed = 0;
  glPixelStorei(GL_PACK_ALIGNMENT, align);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(pack));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read_fb));
}

void Prototype_Part::scene_target_show(scene_app* app, int32_t which) {
  scene_target_collect();
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // With a buffer bound here, glTexImage2D would take the pixel pointer as an offset into that
  // buffer.
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  // Replaces the image scene_target_end put in the texture. The second buffer is only as new as
  // the last frame ended with read_second.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               pixels[which == 0 ? 0 : 1]);
  // Framebuffer 0 has no buffer on a surfaceless context: the draw lands nowhere there.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  scene_shader_off(&shaders);
  glViewport(0, 0, app ? app->width : width, app ? app->height : height);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_TEXTURE);
  glActiveTexture(GL_TEXTURE0);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor3f(1, 1, 1);
  glBegin(GL_QUADS);
  // The matrices are identity, so corners at -1 and 1 fill the viewport. v is 0 at the top: the
  // buffer's first row becomes the top row.
  glTexCoord2f(0, 1);
  glVertex3f(-1, -1, 0);
  glTexCoord2f(1, 1);
  glVertex3f(1, -1, 0);
  glTexCoord2f(1, 0);
  glVertex3f(1, 1, 0);
  glTexCoord2f(0, 0);
  glVertex3f(-1, 1, 0);
  glEnd();
  glDisable(GL_TEXTURE_2D);
}
