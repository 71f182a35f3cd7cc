// "set" variables, triggers and the trigger check, and the handlers the playback calls.
#include <cstdlib>
#include <cstring>

#include "control/control.h"
#include "control/evt_apply.h"
#include "core/clock.h"
#include "core/input.h"
#include "core/log.h"
#include "core/str.h"

// Keeps named text variables and a list of triggers, conditions that put a new event into the
// script when they are met. Playback hands an event to evt_special, which consumes the ones that
// set a variable or add or remove a trigger and leaves the rest for the normal apply path. Added
// triggers wait in a doubly linked list until trig_fire walks the entries of one type with a check
// such as trig_test, which compares the stored data with the clock, module state or input. A match
// goes back through rec_insert as an event at the current time, so its effect comes from playback
// and not from the check itself.
trigger_entry trig_first{};
// The tail is an empty spare, not a trigger: walks stop when they reach it, and the list is empty
// when it is &trig_first.
trigger_entry* trig_tail = &trig_first;
module_state_t module_state{};
int32_t (&joy_button_state)[32] = app_input.joy_button_state;

// The index of a word is the type number stored in the entry and switched on in trig_test, so the
// order must match those cases.
const char* const trigger_type_words[8] = {"time",     "module_instrument", "module_position",
                                           "key_down", "key_up",            "joy_button_down",
                                           "joy_button_up", "joy_analog"};

namespace {
struct script_var {
  char* name;
  char* value;
};
// The first var_count slots are in use and own both of their strings.
script_var vars[script_vars_max];
int var_count = 0;

char* dup_text(const char* t) {
  size_t n = std::strlen(t);
  char* c = static_cast<char*>(std::malloc(n + 1));
  if (c) std::memcpy(c, t, n + 1);
  return c;
}

// The text after the n-th comma, or null when the text has fewer commas.
const char* after_comma(const char* t, int n) {
  // With n = 2, "str,title,a,b" gives "a,b": commas after the n-th stay in the text.
  for (; t && n > 0; --n) {
    t = std::strchr(t, ',');
    if (t) ++t;
  }
  return t;
}

constexpr size_t field_size = 129;  // a field holds at most 128 characters

// The trigger's event is a line of its own, of the origin of the line that made the trigger
// (so a trigger sent by OSC stays confined whoever fires it). It waits past the walk in
// progress: a trigger whose event fires it again then fires once a frame, not without end.
void insert_event(const trigger_entry* t, const char* name, const char* value) {
  const uint8_t outer_origin = rec_insert_origin;
  const rec_insert_marks_t outer_marks = rec_insert_marks;
  rec_insert_origin = t->origin;
  // The "trigger" line made the trigger: when it plays again the trigger fires anew.
  rec_insert_marks = {0, 1, 0, 0, 1, t->time, t->maker, nullptr};
  rec_insert(eng_time_ms, name, value, 0);
  rec_insert_origin = outer_origin;
  rec_insert_marks = outer_marks;
}
}  // namespace

void script_set_var(const char* name, const char* value) {
  if (!name || !value || var_count >= script_vars_max) return;
  for (int i = 0; i < var_count; ++i)
    if (std::strcmp(vars[i].name, name) == 0) {
      // Copied before the old value is freed, so a failed allocation leaves the variable as it
      // was.
      char* v = dup_text(value);
      if (!v) {
        log_msg("ALLOC_MEM ERROR [size:%d]", static_cast<int>(std::strlen(value) + 1));
        return;
      }
      std::free(vars[i].value);
      vars[i].value = v;
      log_msg("replac");
      return;
    }
  char* n = dup_text(name);
  char* v = dup_text(value);
  if (!n || !v) {
    std::free(n);
    std::free(v);
    log_msg("ALLOC_MEM ERROR [size:%d]", static_cast<int>(std::strlen(value) + 1));
    return;
  }
  vars[var_count++] = {n, v};
}

// The result points into the table: it is valid until that variable is set again or the table is
// cleared.
const char* script_get_var(const char* name) {
  if (!name) return nullptr;
  for (int i = 0; i < var_count; ++i)
    if (std::strcmp(vars[i].name, name) == 0) return vars[i].value;
  return nullptr;
}

void script_vars_clear() {
  for (int i = 0; i < var_count; ++i) {
    std::free(vars[i].name);
    std::free(vars[i].value);
  }
  var_count = 0;
}

void trigger_add(int32_t time, const char* word, const char* data) {
  if (!word || !data) {
    log_msg("!! error insert trigger");
    return;
  }
  int type = -1;
  for (int i = 0; i < 8 && type < 0; ++i)
    if (std::strcmp(word, trigger_type_words[i]) == 0) type = i;
  if (type < 0) {
    log_msg("trigger: unknown type '%.64s'", word);
    return;
  }
  // Both allocations come before any change to the list, so a failure leaves it intact.
  auto* spare = static_cast<trigger_entry*>(std::calloc(1, sizeof(trigger_entry)));
  char* copy = dup_text(data);
  if (!spare || !copy) {
    std::free(spare);
    std::free(copy);
    log_msg("!! error insert trigger");
    return;
  }
  // The new trigger is written into the current spare, and the fresh zeroed block becomes the next
  // spare.
  trigger_entry* t = trig_tail;
  t->time = time;
  t->type = type;
  t->data = copy;
  t->fired = 0;
  t->origin = rec_insert_origin;
  // The hold taken here is given back by rec_maker_drop when the entry is removed or the list is
  // freed.
  t->maker = rec_walk_active ? rec_maker_hold(rec_insert_maker()) : nullptr;
  spare->prev = t;
  t->next = spare;
  trig_tail = spare;
}

// Returns 0 when t is the static first entry, which can't be freed: its successor is moved into
// it, so t already holds the next trigger and a walk must not step past it. Otherwise returns 1.
int trigger_remove_entry(trigger_entry* t) {
  if (!t || t == trig_tail) return 1;
  std::free(t->data);
  rec_maker_drop(t->maker);
  t->maker = nullptr;
  if (t != &trig_first) {
    t->prev->next = t->next;
    t->next->prev = t->prev;
    std::free(t);
    return 1;
  }
  trigger_entry* n = t->next;
  // The only trigger is going: its successor is the spare, which owns no data, so the list returns
  // to its initial empty state.
  if (n == trig_tail) {
    std::free(n);
    trig_first = {};
    trig_tail = &trig_first;
    return 0;
  }
  trig_first.time = n->time;
  trig_first.type = n->type;
  trig_first.data = n->data;
  trig_first.fired = n->fired;
  trig_first.origin = n->origin;
  trig_first.maker = n->maker;
  trig_first.next = n->next;
  n->next->prev = &trig_first;
  std::free(n);
  return 0;
}

void trigger_remove(int32_t, const char* word, const char* data) {
  if (!word || !data) {
    log_msg("!! error trigger remove");
    return;
  }
  char c0[field_size], c1[field_size], f0[field_size], f1[field_size];
  str_field(data, c0, 0, ',', 1);
  str_field(data, c1, 1, ',', 1);
  if (std::strcmp(word, "module_instrument") == 0 || std::strcmp(word, "module_position") == 0) {
    // Character 7 tells "module_instrument" from "module_position"; the results are the type
    // numbers 1 and 2.
    const int type = word[7] == 'i' ? 1 : 2;
    for (trigger_entry* t = &trig_first; t != trig_tail; t = t->next) {
      if (t->type != type || t->fired) continue;
      str_field(t->data, f0, 0, ',', 1);
      str_field(t->data, f1, 1, ',', 1);
      // Matches are marked as fired rather than unlinked, which makes trig_fire skip them. An
      // instrument matches on its number alone, a position needs both fields.
      if (std::strcmp(f0, c0) == 0 && (type == 1 || std::strcmp(f1, c1) == 0)) t->fired = 1;
    }
    return;
  }
  if (std::strcmp(word, "key_down") == 0 || std::strcmp(word, "key_up") == 0) {
    if (!c0[0]) return;
    const int type = word[4] == 'd' ? 3 : 4;
    // The first matching key trigger only.
    for (trigger_entry* t = &trig_first; t != trig_tail; t = t->next) {
      if (t->type != type) continue;
      str_field(t->data, f0, 0, ',', 1);
      if (f0[0] == c0[0]) {
        log_msg("....");
        trigger_remove_entry(t);
        return;
      }
    }
  }
}

void trig_fire(uint8_t type, trig_check_fn check) {
  if (!check) return;
  // The spare is read again after every check: triggers a check adds are seen in this walk.
  for (trigger_entry* t = &trig_first; t != trig_tail; t = t->next)
    if (t->type == type && !t->fired) t->fired = check(t);
}

// The result becomes the entry's fired flag: 1 retires the trigger, 0 keeps it for later checks.
uint8_t trig_test(trigger_entry* t) {
  if (!t || !t->data) return 1;
  char f0[field_size], f1[field_size], f2[field_size];
  str_field(t->data, f0, 0, ',', 1);
  str_field(t->data, f1, 1, ',', 1);
  // For "5000,name,some,text" the event name is field 1 and the value is "some,text".
  const char* value = after_comma(t->data, 2);
  switch (t->type) {
    case 0: {
      if (!f0[0]) {
        log_msg("bad trigger data");
        return 1;
      }
      const int32_t at = script_is_time(f0) ? script_parse_time(f0) : str_atoi(f0);
      if (!f1[0] || eng_time_ms < at) return 0;
      insert_event(t, f1, value);
      return 1;
    }
    case 1: {
      if (!f0[0]) {
        log_msg("bad trigger data");
        return 1;
      }
      const int32_t n = str_atoi(f0);
      if (n < 0 || n >= module_instruments) return 0;  // outside the table: never struck
      module_instrument_slot& s = module_state.instruments[n];
      if (!s.hit) return 0;
      // Clearing the flag uses up the strike, so the next check doesn't insert the event again.
      s.hit = 0;
      if (f1[0]) insert_event(t, f1, value);
      return 0;
    }
    case 2: {
      if (!f0[0] || !f1[0]) {
        log_msg("bad trigger data");
        return 1;
      }
      if (str_atoi(f0) == module_state.position && str_atoi(f1) == module_state.row) {
        str_field(t->data, f2, 2, ',', 1);
        // Two fields are spent on position and row, so the event name is field 2 and its value
        // starts after the third comma.
        insert_event(t, f2, after_comma(t->data, 3));
      }
      return 0;
    }
    case 3:
    case 4: {
      if (!f0[0]) return 0;
      // Only the pressed key is lowered, so the key in the trigger data has to be lower case to
      // match.
      if (str_lower_char(static_cast<char>(app_input.key)) != f0[0]) return 0;
      if (!f1[0]) return 1;
      insert_event(t, f1, value);
      return 0;
    }
    case 5:
    case 6: {
      if (!f0[0]) return 0;
      // Buttons count from 1 in the data: "1" reads index 0, and "40" is clamped to 32 and reads
      // index 31.
      const int32_t b = eng_clamp(str_atoi(f0), 1, 32);
      if (joy_button_state[b - 1] != (t->type == 5 ? 1 : 2)) return 0;
      if (!f1[0]) return 1;
      insert_event(t, f1, value);
      return 0;
    }
    default:
      return 0;
  }
}

void trig_free_all() {
  // Frees backwards from the spare; the first entry is static, so only its contents are released.
  while (trig_tail != &trig_first) {
    trigger_entry* p = trig_tail->prev;
    std::free(trig_tail->data);
    rec_maker_drop(trig_tail->maker);
    std::free(trig_tail);
    trig_tail = p;
  }
  std::free(trig_first.data);
  rec_maker_drop(trig_first.maker);
  trig_first = {};
}

// Returns 1 once the name is one of the three handled here, even if the value is unusable, and 0
// for other events.
int evt_special(rec_event* ev) {
  if (!ev || !ev->name) return 0;
  const bool set = std::strcmp(ev->name, "set") == 0;
  const bool add = std::strcmp(ev->name, "trigger") == 0;
  const bool remove = std::strcmp(ev->name, "trigger_remove") == 0;
  if (!set && !add && !remove) return 0;
  char f0[field_size], f1[field_size];
  if (set) {
    if (!ev->value) return 1;
    str_field(ev->value, f0, 0, ',', 1);
    str_field(ev->value, f1, 1, ',', 1);
    // No comma after the name: no text, so nothing is stored (a comma alone stores "").
    const char* text = after_comma(ev->value, 2);
    if (std::strcmp(f0, "str") == 0 && f1[0] && text) script_set_var(f1, text);
    return 1;
  }
  const char* word = nullptr;
  if (ev->value) {
    str_field(ev->value, f0, 0, ',', 1);
    word = f0;
  }
  // "time,5000,name,value" splits into the word "time" and the data "5000,name,value". Without a
  // value both stay null, which the callee logs and rejects.
  const char* data = ev->value ? after_comma(ev->value, 1) : nullptr;
  if (add)
    trigger_add(ev->time, word, data);
  else
    trigger_remove(ev->time, word, data);
  return 1;
}

void evt_apply_entry(rec_event* ev) {
  if (!ev || !ev->name) return;
  evt_apply(ev);
}
