// Brace macros in event values: {rnd,lo,hi}, {str,name}, {for,from,to,step,ms}, {f0r,...}.
// The first macro of a value is expanded once, in place; a run's later values become events.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "control/control.h"
#include "core/script_define.h"
#include "core/log.h"
#include "core/rng.h"
#include "core/str.h"

namespace {
// Working sizes: the examined value, each field, the rewritten value (longer text is cut).
constexpr size_t work_size = 128;
constexpr size_t field_size = 32;
constexpr size_t out_size = 80;

// Lines whose expansion met rec_expand_max lately, so each logs once.
uint32_t family_count = 0;
uint32_t cut_families[8] = {};
int32_t cut_next = 0;

void log_cut(uint32_t family) {
  for (uint32_t f : cut_families)
    if (f == family) return;
  cut_families[cut_next] = family;
  cut_next = (cut_next + 1) % 8;
  log_msg("! a line's macros make more than %d events: the rest is left out", rec_expand_max);
}

void set_value(rec_event* ev, const char* text) {
  size_t n = std::strlen(text);
  char* v = static_cast<char*>(std::malloc(n + 1));
  if (!v) return;  // the event keeps its old value
  std::memcpy(v, text, n + 1);
  std::free(ev->value);
  ev->value = v;
}

int32_t later(int32_t time, int64_t offset) {
  const int64_t t = time + offset;
  return t > INT32_MAX ? INT32_MAX : static_cast<int32_t>(t);
}

void compose(char (&out)[out_size], const char* prefix, int32_t n, const char* suffix) {
  // Longer text is cut to the buffer.
  if (std::snprintf(out, sizeof out, "%s%d%s", prefix, n, suffix) < 0) out[0] = 0;
}
}  // namespace

void rec_expand_event(rec_event* ev) {
  if (!ev || !ev->value || std::strchr(ev->value, ';')) return;
  char work[work_size];
  str_copy(work, ev->value);
  if (!work[0]) return;
  char* open = std::strchr(work, '{');
  char* close = std::strchr(work, '}');
  if (!open || !close || close < open) return;
  *open = 0;
  *close = 0;
  const char* prefix = work;
  const char* body = open + 1;
  const char* suffix = close + 1;
  char key[field_size], f1[field_size], f2[field_size], f3[field_size], f4[field_size];
  str_field0(body, key);
  str_field1(body, f1);
  str_field2(body, f2);
  str_field3(body, f3);
  str_field4(body, f4);
  char out[out_size];
  if (std::strcmp(key, "rnd") == 0) {
    const int32_t lo = script_define_int_clamped(f1, -512, 512);
    const int32_t hi = script_define_int_clamped(f2, -512, 512);
    if (hi < lo) return;
    compose(out, prefix, lo + eng_rand() % (hi - lo + 1), suffix);
    set_value(ev, out);
    return;
  }
  if (std::strcmp(key, "str") == 0) {
    const char* text = script_get_var(f1);
    if (std::snprintf(out, sizeof out, "%s%s%s", prefix, text ? text : "", suffix) < 0) out[0] = 0;
    set_value(ev, out);
    return;
  }
  if (std::strcmp(key, "for") != 0 && std::strcmp(key, "f0r") != 0) return;
  const bool random = key[1] == '0';
  const int32_t from = script_define_int_clamped(f1, -10240, 10240);
  const int32_t to = script_define_int_clamped(f2, -10240, 10240);
  const int32_t step = script_define_int_clamped(f3, 0, 512);
  const int32_t duration = script_define_int_clamped(f4, 0, 65536);
  auto value_of = [random](int32_t i) {
    if (!random || i == 0) return i;
    const int32_t r = eng_rand() % (i < 0 ? -i : i);
    return r;
  };
  // The event's own value is the first of the run; from == to or a step of 0 yield only the
  // final event, the event itself carrying the first (and then only) value.
  const int32_t dir = to > from ? 1 : -1;
  const int32_t first = value_of(from);
  // Everything the line makes shares one allowance: a run's products (and the event itself)
  // split what this run leaves, so macros after the first cannot multiply it.
  if (ev->family == 0) {
    if (++family_count == 0) family_count = 1;
    ev->family = family_count;
  }
  const int32_t allowance = rec_expand_max - ev->expand_spent;
  const int32_t steps = from != to && step > 0 ? (dir * (to - from) - 1) / step : 0;
  const int32_t made = allowance <= 0 ? 0 : (steps < allowance - 1 ? steps : allowance - 1) + 1;
  if (made < steps + 1) log_cut(ev->family);
  const int32_t share = (allowance - made) / (made + 1);
  const rec_insert_marks_t outer = rec_insert_marks;
  rec_insert_marks.expand_spent = rec_expand_max - share;
  rec_insert_marks.family = ev->family;
  for (int32_t k = 1; k < made; ++k) {
    const int32_t i = from + dir * step * k;
    compose(out, prefix, value_of(i), suffix);
    const int64_t offset = int64_t{i - from} * duration / (to - from);
    rec_insert(later(ev->time, offset), ev->name, out, 0);
  }
  if (made > 0) {
    compose(out, prefix, to, suffix);
    rec_insert(later(ev->time, duration), ev->name, out, 0);
  }
  rec_insert_marks = outer;
  ev->expand_spent = rec_expand_max - share;
  compose(out, prefix, first, suffix);
  set_value(ev, out);
}
