/*
 * Converts between the text of a combo file and a header plus a settings block. Reading cuts the
 * text into trimmed lines, keeps the "$" lines for the header and passes the settings lines to the
 * caller's callback, so the block is built outside. Writing emits the header, then lets
 * pe_write_block send its lines through write_line, which appends to whichever string `written`
 * points at during that call.
 */
#include "posteffects/combo/combo_file.h"

#include <cstring>

#include "core/str.h"

namespace {
// Next line: CR bytes dropped, LF ends it, 127 characters at most (the rest is the next
// line), blanks trimmed at both ends. False at the end of the text.
bool next_line(const char* text, int32_t size, int32_t* pos, char (&out)[combo_line_size]) {
  if (*pos >= size || text[*pos] == 0x0F) return false;
  int32_t n = 0;
  // A line of 130 characters comes out as 127 and then 3. One of exactly 127 leaves its LF for the
  // next call, which returns an empty line that the reader skips.
  while (*pos < size && n < combo_line_size - 1) {
    const char c = text[*pos];
    // The position stays on the 0x0F, so the next call sees it first and reports the end.
    if (c == 0x0F) break;
    ++*pos;
    if (c == '\r') continue;
    if (c == '\n') break;
    out[n++] = c;
  }
  out[n] = 0;
  // Trim spaces; the case stays (descriptions keep theirs).
  int32_t start = 0;
  while (out[start] == ' ') ++start;
  while (n > start && out[n - 1] == ' ') --n;
  out[n] = 0;
  // The extra byte moves the terminator too; memmove is needed because the ranges overlap.
  if (start) std::memmove(out, out + start, static_cast<size_t>(n - start + 1));
  return true;
}

void upper(char* s) {
  for (; *s; ++s)
    if (*s >= 'a' && *s <= 'z') *s = static_cast<char>(*s - 'a' + 'A');
}

void header_line(const char* line, combo_header* h) {
  char key[combo_line_size], value[combo_line_size];
  str_field_keep_case(line, 0, key, sizeof key);
  str_field_keep_case(line, 1, value, sizeof value);
  if (!std::strcmp(key, "$combo_name")) {
    str_copy(h->name, value);
    upper(h->name);
  } else if (!std::strcmp(key, "$combo_desc")) {
    str_copy(h->description, value);
  } else if (!std::strcmp(key, "$combo_pos")) {
    h->pos = !std::strcmp(value, "<free>") ? combo_pos_free : str_atoi(value);
  } else if (!std::strcmp(key, "$combo_icon")) {
    str_copy(h->icon, value);
  }
}

// write_line has no context argument, so its destination travels through this pointer, one per
// thread.
thread_local std::string* written = nullptr;
void write_line(const char* line) {
  if (!written) return;
  *written += line;
  *written += "\r\n";
}
}  // namespace

void combo_read_text(const char* text, int32_t size, combo_header* h, combo_line_fn line, void* ctx) {
  *h = combo_header{};
  // Set before the text is checked, since the zero from the reset would request row 0 even for an
  // empty file.
  h->pos = combo_pos_free;
  if (!text || size <= 0) return;
  int32_t pos = 0;
  char buf[combo_line_size];
  while (next_line(text, size, &pos, buf)) {
    if (!buf[0] || buf[0] == '#' || buf[0] == ';') continue;
    if (buf[0] == '$') header_line(buf, h);
    else if (line) line(ctx, buf);
  }
}

std::string combo_write_text(const combo_header& h, const pe_settings& block) {
  std::string out;
  char name[combo_text_size], desc[combo_text_size];
  str_copy(name, h.name);
  str_copy(desc, h.description);
  upper(name);
  upper(desc);
  out += std::string("$combo_name,") + name + "\r\n";
  out += std::string("$combo_desc,") + desc + "\r\n";
  out += "$combo_pos," + std::to_string(h.pos) + "\r\n";
  out += std::string("$combo_icon,") + h.icon + "\r\n";
  written = &out;
  pe_write_block(&block, write_line);
  written = nullptr;
  return out;
}
