// The crypto source's two SVG documents, plain text inside its state block: the frame document
// (restarted by every render once "snap" was clicked) and the walk document (restarted by every
// reset, one item per walk step). An append that would not fit is refused whole.
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "core/mem.h"
#include "sources/scenes/crypto/crypto.h"

namespace {
constexpr const char* kCredit = "crypto puzzle picture - made live by the crypto source";

char* doc_text(crypto_state* s, crypto_doc_id doc) { return doc == crypto_doc_frame ? s->svg_frame : s->svg_walk; }
uint8_t* doc_full(crypto_state* s, crypto_doc_id doc) {
  return doc == crypto_doc_frame ? &s->svg_frame_full : &s->svg_walk_full;
}

// Text is added after the current end, and the limit keeps one byte for the terminator. The first
// refusal logs and sets the full flag; later ones stay silent until crypto_svg_begin clears it.
// The flag does not block appends, so a shorter item may still go in after a longer one was
// refused.
void append(crypto_state* s, crypto_doc_id doc, const char* text) {
  char* d = doc_text(s, doc);
  const size_t have = strnlen(d, crypto_doc_size - 1), add = std::strlen(text);
  if (have + add > size_t{crypto_doc_size - 1}) {
    uint8_t* full = doc_full(s, doc);
    if (!*full) log_fmt("crypto svg document full: %s", doc == crypto_doc_frame ? "frame" : "walk");
    *full = 1;
    return;
  }
  // The extra byte carries the terminator, which the next append needs to find the end.
  std::memcpy(d + have, text, add + 1);
}
}  // namespace

void crypto_svg_begin(crypto_state* s, crypto_doc_id doc) {
  char head[1024];
  std::snprintf(head, sizeof head,
                "<?xml version=\"1.0\" standalone=\"yes\"?>\n"
                "<svg width=\"%d\" height=\"%d\" version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\">\n"
                "<!--\n***** %s *****\n-->\n",
                screen_width, screen_height, kCredit);
  // Text and flag are cleared before the head goes in, or it would land behind the old document.
  // The head leaves the svg element open for the items that follow.
  doc_text(s, doc)[0] = 0;
  *doc_full(s, doc) = 0;
  append(s, doc, head);
}

void crypto_svg_line(crypto_state* s, crypto_doc_id doc, const char* stroke, float x1, float y1, float x2,
                     float y2) {
  char e[1024];
  std::snprintf(e, sizeof e,
                "<line x1=\"%.3f\" y1=\"%.3f\" x2=\"%.3f\" y2=\"%.3f\" "
                "style=\"stroke:%s;stroke-width:1;stroke-linecap:round;opacity:1\"/>\n",
                double{x1}, double{y1}, double{x2}, double{y2}, stroke);
  append(s, doc, e);
}

// A null stroke or fill becomes "transparent". The line and text functions make no such
// replacement, so their colours must not be null.
void crypto_svg_circle(crypto_state* s, crypto_doc_id doc, const char* stroke, const char* fill, float cx,
                       float cy, float r) {
  char e[1024];
  std::snprintf(e, sizeof e,
                "<circle cx=\"%.3f\" cy=\"%.3f\" r=\"%.3f\" "
                "style=\"stroke:%s;stroke-width:1;stroke-linecap:butt;fill:%s;opacity:1\"/>\n",
                double{cx}, double{cy}, double{r}, stroke ? stroke : "transparent", fill ? fill : "transparent");
  append(s, doc, e);
}

// The text goes in unescaped, so it must not contain markup characters such as < or &.
void crypto_svg_text(crypto_state* s, crypto_doc_id doc, const char* text, const char* fill, float x, float y) {
  char e[1024];
  std::snprintf(e, sizeof e, "<text x=\"%.3f\" y=\"%.3f\" fill=\"%s\">%s</text>", double{x}, double{y}, fill, text);
  append(s, doc, e);
}

// XML does not allow a double hyphen inside a comment, so the text must not contain one.
void crypto_svg_comment(crypto_state* s, crypto_doc_id doc, const char* text) {
  char e[1024];
  std::snprintf(e, sizeof e, "<!-- %s -->\n", text);
  append(s, doc, e);
}
