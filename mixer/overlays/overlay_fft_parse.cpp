// Parameter parsers of the spectrum overlays: "x-y" and, for fft_osci, up to two keywords.
#include <cstdio>
#include <cstring>

#include "mixer/overlays/overlay_gen.h"

namespace {
// Field n of the text split at '-', trimmed, at most 31 characters; empty when missing.
void field(const char* text, int n, char out[32]) {
  out[0] = 0;
  const char* p = text ? text : "";
  for (int i = 0; i < n; ++i) {
    p = std::strchr(p, '-');
    if (!p) return;
    ++p;
  }
  while (*p == ' ' || *p == '\t') ++p;
  size_t len = std::strcspn(p, "-");
  if (len > 31) len = 31;
  std::memcpy(out, p, len);
  out[len] = 0;
  while (len && (out[len - 1] == ' ' || out[len - 1] == '\t')) out[--len] = 0;
}

// Each coordinate keeps to its ten bits so a large number cannot reach the flag bits.
int32_t xy(const char* text) {
  char f[32];
  field(text, 0, f);
  const int32_t x = overlay_text_int(f) & 1023;
  field(text, 1, f);
  const int32_t y = overlay_text_int(f) & 1023;
  return x | y << 10;
}
}  // namespace

int32_t overlay_gen_fft_xy_parse(const char* text) { return xy(text); }

int32_t overlay_gen_fft_osci_parse(const char* text) {
  int32_t v = xy(text);
  char f[32];
  for (int n = 2; n <= 3; ++n) {
    field(text, n, f);
    if (std::strcmp(f, "circ") == 0) v |= OVERLAY_OSCI_RINGS;
    if (std::strcmp(f, "line") == 0) v |= OVERLAY_OSCI_LINES;
  }
  return v;
}
