#include <cstring>

#include "gui/gui_surface.h"
#include "gui/gui_text.h"
#include "gui/gui_widgets.h"

namespace {
// A missing sub-menu text reads as empty, which opens none.
const char* sub_of(const gui_menubar_item& it) { return it.sub ? it.sub : ""; }
bool separator(const gui_menubar_item& it) { return it.label && it.label[0] == '-'; }

int32_t item_count(const gui_menubar_menu* m) {
  int32_t n = 0;
  if (m->items)
    while (m->items[n].label) ++n;
  return n;
}
int32_t widest(const gui_menubar_menu* m) {
  int32_t l = 0;
  for (int32_t k = 0, n = item_count(m); k < n; ++k) {
    const int32_t w = gui_text_len(m->items[k].label);
    if (w > l) l = w;
  }
  return l;
}
int32_t top_count(const gui_w_menu* d) {
  int32_t n = 0;
  if (d->menus)
    while (d->menus[n] && !d->menus[n]->name) ++n;
  return n;
}
int32_t widest_title(const gui_w_menu* d) {
  int32_t u = 0;
  for (int32_t i = 0, n = top_count(d); i < n; ++i) {
    const int32_t w = gui_text_len(d->menus[i]->title);
    if (w > u) u = w;
  }
  return u;
}
// Sub-menu k of the list whose name is the item's text, from index `from`; -1 when none.
int32_t find_sub(const gui_w_menu* d, const char* name, int32_t from) {
  if (!name[0] || !d->menus) return -1;
  for (int32_t i = from; d->menus[i]; ++i)
    if (d->menus[i]->name && std::strcmp(d->menus[i]->name, name) == 0) return i;
  return -1;
}

void fill(int32_t c, int32_t r, int32_t w, int32_t h, uint8_t chr, uint8_t colour) {
  gui_cells_fill(gui_origin.col + c, gui_origin.row + r, w, h, chr, colour);
}
void clear(int32_t c, int32_t r, int32_t w, int32_t h) { gui_cells_clear(gui_origin.col + c, gui_origin.row + r, w, h); }

// One drop-down box at (c, r) and the open sub-menu of its selected item; erase blanks it and
// every sub-menu its items can open, clearing the selections off the selected path.
void popup(int32_t c, int32_t r, gui_w_menu* d, gui_menubar_menu* m, bool erase, int32_t depth) {
  if (depth >= gui_menu_depth_max) return;
  const int32_t n = item_count(m), w = widest(m) + 2, h = n + 2;
  const int32_t sel = m->selected;
  if (erase) {
    clear(c, r, w, h);
    for (int32_t k = 0; k < n; ++k)
      for (int32_t s = find_sub(d, sub_of(m->items[k]), 0); s >= 0; s = find_sub(d, sub_of(m->items[k]), s + 1)) {
        popup(c + w, d->vertical ? r : r + 1 + k, d, d->menus[s], true, depth + 1);
        if (k != sel) d->menus[s]->selected = -1;
      }
    return;
  }
  fill(c, r, w, h, ' ', 0x10);
  if (sel >= 0 && sel < n) fill(c, r + 1 + sel, w, 1, ' ', 0xf7);
  for (int32_t k = 0; k < n; ++k) {
    const gui_menubar_item& it = m->items[k];
    if (separator(it)) {
      fill(c, r + 1 + k, w, 1, 196, 0x10);
      continue;
    }
    gui_print(c + 1, r + 1 + k, "%s%s", k == sel ? "#f7#^A" : "#10#", it.label);
    if (k != sel) continue;
    const int32_t s = find_sub(d, sub_of(it), 0);
    if (s >= 0) popup(c + w, d->vertical ? r : r + 1 + k, d, d->menus[s], false, depth + 1);
  }
}

// The item boxes of menu m at (a, b): a hit selects; the selected item's sub-menu is tested on.
bool items_input(int32_t a, int32_t b, gui_w_menu* d, gui_menubar_menu* m, int32_t depth) {
  if (depth >= gui_menu_depth_max) return false;
  const int32_t n = item_count(m), l = widest(m);
  for (int32_t k = 0; k < n; ++k) {
    const gui_menubar_item& it = m->items[k];
    if (separator(it)) continue;
    if (gui_mouse_in(8 * a, 8 * (b + 1 + k), 8 * (a + l + 2), 8 * (b + 2 + k))) {
      m->selected = k;
      d->redraw = 1;
      return true;
    }
    if (k != m->selected) continue;
    for (int32_t s = find_sub(d, sub_of(it), 0); s >= 0; s = find_sub(d, sub_of(it), s + 1))
      items_input(a + l + 2, d->vertical ? b : b + 1 + k, d, d->menus[s], depth + 1);
  }
  return false;
}
}  // namespace

void gui_menu_draw(gui_w_menu* d, int32_t mode) {
  gui_menubar_menu* open = mode == 0 ? d->open : d->shown;
  const int32_t n = top_count(d);
  const int32_t u = d->vertical ? widest_title(d) : 0;
  if (d->vertical) fill(0, 0, u + 2, n + 2, ' ', 0x20);
  int32_t x = 0;
  for (int32_t k = 0; k < n; ++k) {
    gui_menubar_menu* m = d->menus[k];
    const bool is_open = m == open;
    if (d->vertical) {
      if (is_open) fill(0, k + 1, u + 2, 1, ' ', 0x10);
      gui_print(1, k + 1, "%s%s", is_open ? "#13#^A" : "#20#", m->title ? m->title : "");
    } else {
      gui_print(x, 0, "%s %s ", is_open ? "#14#^A" : "#20#", m->title ? m->title : "");
    }
    if (is_open) {
      if (d->vertical) popup(u + 2, 0, d, m, mode != 0, 0);
      else popup(x, 1, d, m, mode != 0, 0);
    }
    x += gui_text_len(m->title) + 2;
  }
  if (mode == 2) clear(0, 0, d->vertical ? u + 2 : x, d->vertical ? n + 2 : 1);
}

void gui_menu_input(gui_w_menu* d) {
  const int32_t n = top_count(d);
  const int32_t u = widest_title(d);
  int32_t x = 0;
  for (int32_t i = 0; i < n; ++i) {
    gui_menubar_menu* m = d->menus[i];
    const int32_t len = gui_text_len(m->title);
    const bool on_title = d->vertical ? gui_mouse_in(0, 8 * (i + 1), 8 * (u + 2) - 1, 8 * (i + 1) + 7)
                                      : gui_mouse_in(8 * x, 0, 8 * (x + len + 2) - 1, 7);
    if (on_title) {
      for (int32_t j = 0; d->menus[j]; ++j) d->menus[j]->selected = -1;
      d->open = gui_input.left_pressed && d->open == m ? nullptr : m;
      return;
    }
    if (m == d->open) {
      if (d->vertical) items_input(u + 2, 0, d, m, 0);
      else items_input(x, 1, d, m, 0);
    }
    x += len + 2;
  }
}

// The menu bar: titles in a row (or a boxed column), the open menu's drop-down and the
// sub-menus of the selected items; the left button opens and selects, the owner reads the result.
void gui_w_menu_proc(int32_t msg, void* p) {
  auto* d = static_cast<gui_w_menu*>(p);
  if (!d->menus) return;
  switch (msg) {
    case GUI_MSG_DRAW: gui_menu_draw(d, 0); break;
    case GUI_MSG_UPDATE:
      if (d->open != d->shown || d->redraw) {
        gui_menu_draw(d, 1);
        d->shown = d->open;
        d->redraw = 0;
        gui_menu_draw(d, 0);
      }
      break;
    case GUI_MSG_INPUT:
      if (gui_input.left_held) gui_menu_input(d);
      break;
    case GUI_MSG_HIDE: gui_menu_draw(d, 2); break;
    default: break;
  }
}
