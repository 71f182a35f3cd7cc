// The karix panel: a voxel editor on karix_live. The world cell at cur_index holds the pen;
// `held` keeps what that cell held before.
#include <cstring>

#include "core/num.h"
#include "gui/gui_widgets.h"
#include "gui/gui_pickers.h"
#include "gui/gui_widgets_pic.h"
#include "gui/gui_window.h"
#include "sources/generative/karix.h"

namespace karix_editor_in {
karix_params& L = karix_live;

// Calls fn with the flat index of every cell tagged obj, skipping rows not in use. The tag is
// tested before the call and no cell is visited twice, so fn may retag or clear its cell. Row 2, x
// 5 gives index 517.
template <typename F>
void each_cell_of(int32_t obj, F fn) {
  if (!karix_world) return;
  for (int32_t r = 0; r < karix_rows; ++r) {
    if (!karix_row_used(r)) continue;
    for (int32_t x = 0; x < 256; ++x)
      if (karix_world[int64_t{r} * 256 + x].obj == obj) fn(r * 256 + x);
  }
}

// Moves the pen along one axis without disturbing the world. The old cell gets its held content
// back while cur_index still names it, or the pen would stay behind as a box; then the new cell is
// saved and the pen written there.
void move_cursor(int32_t* coord, int32_t v) {
  if (!karix_world) return;
  karix_cell_w(L.cur_index) = L.held;
  *coord = v < 0 ? 0 : v > 255 ? 255 : v;
  // x is the low byte, y the next and z the one above: (3, 2, 1) gives 3 + 512 + 65536 = 66051.
  L.cur_index = L.cur_x + 256 * L.cur_y + 65536 * L.cur_z;
  // Read before the pen goes in, otherwise held would save the pen instead of the cell's own
  // content.
  L.held = karix_world[L.cur_index];
  karix_place_pen();
}

// Jumps to an existing cell and loads the pen from it, leaving pen_obj alone. A negative index,
// from a search that found nothing, keeps the cursor and reloads the cell already there. Callers
// must have checked karix_world.
void take_cell(int32_t index) {
  if (index >= 0) L.cur_index = index;
  L.cur_x = L.cur_index & 255;
  L.cur_y = (L.cur_index >> 8) & 255;
  L.cur_z = (L.cur_index >> 16) & 255;
  const karix_cell& c = karix_world[L.cur_index];
  L.pen_size_x = num_trunc_i32(c.size_x);
  L.pen_size_y = num_trunc_i32(c.size_y);
  L.pen_size_z = num_trunc_i32(c.size_z);
  L.pen_col = c.col;
  L.pen_shade = c.shade;
  L.pen_id = c.id;
  L.held = c;
}

// Redraws the pen so the change shows in the world at once. held is untouched, so moving the
// cursor discards the change unless the add button stored it.
void set_pen_field(int32_t* field, int32_t v) {
  *field = v;
  karix_place_pen();
}

int32_t get_cur_x() { return L.cur_x; }
int32_t get_cur_y() { return L.cur_y; }
int32_t get_cur_z() { return L.cur_z; }
int32_t get_size_x() { return L.pen_size_x; }
int32_t get_size_y() { return L.pen_size_y; }
int32_t get_size_z() { return L.pen_size_z; }
int32_t get_col() { return L.pen_col; }
int32_t get_shade() { return L.pen_shade; }
int32_t get_id() { return L.pen_id; }
int32_t get_obj() { return L.pen_obj; }
int32_t get_item() { return L.item; }

// Panel: the editor in the first column only (the second shows that there is no panel).
gui_window karix_panel{};
gui_w_sliderfn bars[6];
gui_w_numberfn numbers[6];
gui_w_number obj_numbers[3];
// The order matters: an item's position is its case number in karix_edit_button.
const gui_button_item edit_items[7] = {
    {0, 0, "~175~add~134~", "^HELP^"},  {6, 0, "~175~del~134~", "^HELP^"},
    {12, 0, "~175~edit~134~", "^HELP^"}, {19, 0, "~175~save~134~", "^HELP^"},
    {27, 0, "~175~l~134~", "^HELP^"},   {8, 4, "~175~set col~134~", "^HELP^"},
    {10, 5, "~175~all~134~", "^HELP^"}};
const gui_button_item object_items[3] = {{0, 0, "~175~copy~134~", "^HELP^"},
                                         {7, 0, "~175~merge~134~", "^HELP^"},
                                         {0, 2, "~175~obj-del~134~", "^HELP^"}};
// The position encodes the move: position / 2 is the axis and an odd one goes up, so 3 is y+.
const gui_button_item move_items[6] = {{0, 0, "~175~x-~134~", "^HELP^"}, {6, 0, "~175~x+~134~", "^HELP^"},
                                       {0, 2, "~175~y-~134~", "^HELP^"}, {6, 2, "~175~y+~134~", "^HELP^"},
                                       {0, 4, "~175~z-~134~", "^HELP^"}, {6, 4, "~175~z+~134~", "^HELP^"}};
gui_w_buttons edit_buttons{7, karix_edit_button, edit_items};
gui_w_buttons object_buttons{3, karix_object_button, object_items};
gui_w_buttons move_buttons{6, karix_move_button, move_items};
// Same order as the offsets table in karix_object_button, which copy_dir indexes.
const gui_option dirs[6] = {{"x-", ""}, {"x+", ""}, {"y-", ""}, {"y+", ""}, {"z-", ""}, {"z+", ""}};
gui_w_choice dir_choice{6, &L.copy_dir, -1, dirs};
gui_w_toggle step_toggle{&L.step8, -1, "8x", "", "~8~X", ""};
gui_w_float scale_w{"scale", 0.1f, 320.0f, 0.1f, &L.scale, -1.0f, "^DEC^", 0, 0};
// The pointers run from component 2 down to 0, the same reversal that karix_get_edit_entry applies
// when it fills the palette.
gui_w_palette picks[3] = {
    {&L.edit_colour[0][2], &L.edit_colour[0][1], &L.edit_colour[0][0], -1, "^HELP^", 0, {}, 0, 0},
    {&L.edit_colour[1][2], &L.edit_colour[1][1], &L.edit_colour[1][0], -1, "^HELP^", 0, {}, 0, 0},
    {&L.edit_colour[2][2], &L.edit_colour[2][1], &L.edit_colour[2][0], -1, "^HELP^", 0, {}, 0, 0}};
// karix_build_panel fills 24 widget rows and a terminator, 25 entries in all, so one more row fits
// before this must grow.
gui_layout_row rows[26];

gui_w_sliderfn bar(const char* label, int32_t lo, int32_t hi, gui_int_getter g, gui_int_setter s) {
  gui_w_sliderfn b{};
  b.label = label;
  b.w = 1;
  b.h = 8;
  b.minimum = lo;
  b.maximum = hi;
  b.get = g;
  b.set = s;
  b.shown = -1;
  b.help = "";
  return b;
}
}  // namespace karix_editor_in
using namespace karix_editor_in;

// Does not save what it overwrites: code that moves the cursor must fill held first. Without a
// world, or with the cursor outside it, nothing happens.
void karix_place_pen() {
  if (!karix_world || L.cur_index < 0 || L.cur_index >= karix_cells) return;
  karix_cell& c = karix_cell_w(L.cur_index);
  c.size_x = static_cast<float>(L.pen_size_x);
  c.size_y = static_cast<float>(L.pen_size_y);
  c.size_z = static_cast<float>(L.pen_size_z);
  c.col = L.pen_col;
  c.obj = L.pen_obj;
  c.shade = L.pen_shade;
  c.id = L.pen_id;
}

void karix_set_cur_x(int32_t v) { move_cursor(&L.cur_x, v); }
void karix_set_cur_y(int32_t v) { move_cursor(&L.cur_y, v); }
void karix_set_cur_z(int32_t v) { move_cursor(&L.cur_z, v); }
void karix_set_pen_size_x(int32_t v) { set_pen_field(&L.pen_size_x, v); }
void karix_set_pen_size_y(int32_t v) { set_pen_field(&L.pen_size_y, v); }
void karix_set_pen_size_z(int32_t v) { set_pen_field(&L.pen_size_z, v); }
// Keeps the low five bits, matching the 32 palette entries: 33 becomes 1.
void karix_set_pen_col(int32_t v) { set_pen_field(&L.pen_col, v & 31); }
void karix_set_pen_shade(int32_t v) { set_pen_field(&L.pen_shade, v); }
void karix_set_pen_id(int32_t v) { set_pen_field(&L.pen_id, v); }

// Selects an object and starts at its item 0. If it has no cells the cursor stays, and the pen
// takes its sizes and colour from the current cell.
void karix_set_obj(int32_t n) {
  if (!karix_world) return;
  L.pen_obj = n;
  L.item = 0;
  take_cell(karix_find_obj_cell(n, 0));
}

// Falls back to item 0 when the object has no item n, so stepping past the last one returns to the
// first.
void karix_set_item(int32_t n) {
  if (!karix_world) return;
  int32_t i = karix_find_obj_cell(L.pen_obj, n);
  if (i < 0) {
    i = karix_find_obj_cell(L.pen_obj, 0);
    n = 0;
  }
  L.item = n;
  take_cell(i);
}

// A getter with a side effect: each call copies the three picker colours into the palette entry
// being edited, which is how a picked colour reaches the palette.
int32_t karix_get_edit_entry() {
  const int32_t e = L.edit_entry & 31;
  for (int t = 0; t < 3; ++t)
    for (int k = 0; k < 3; ++k) L.palette[t][e][k] = static_cast<uint8_t>(L.edit_colour[t][2 - k] & 255);
  return L.edit_entry;
}

// Loads the pickers along with the entry number; changing edit_entry alone would let the next
// karix_get_edit_entry write the old entry's colours over the new one. Masking turns 32 into 0.
void karix_set_edit_entry(int32_t e) {
  e &= 31;
  for (int t = 0; t < 3; ++t)
    for (int k = 0; k < 3; ++k) L.edit_colour[t][2 - k] = L.palette[t][e][k];
  L.edit_entry = e;
}

void karix_edit_button(int32_t index) {
  if (!karix_world) return;
  switch (index) {
    // Puts the pen into held, so this box is what move_cursor writes back when the cursor leaves.
    case 0:
      L.held.size_x = static_cast<float>(L.pen_size_x);
      L.held.size_y = static_cast<float>(L.pen_size_y);
      L.held.size_z = static_cast<float>(L.pen_size_z);
      L.held.col = L.pen_col;
      L.held.obj = L.pen_obj;
      L.held.shade = L.pen_shade;
      L.held.id = L.pen_id;
      break;
    // The cell is cleared before the search, or the search could return the same cell.
    case 1:
      karix_cell_w(L.cur_index).obj = 0;
      L.item = 0;
      take_cell(karix_find_obj_cell(L.pen_obj, 0));
      break;
    // Empties the saved content, so the original box vanishes when the cursor moves on while the
    // pen carries its values along.
    case 2: L.held.obj = 0; break;
    case 3: karix_save_scene(); break;
    case 4: karix_load_scene(); break;
    case 5: each_cell_of(L.pen_obj, [](int32_t i) { karix_world[i].col = L.pen_col; }); break;
    case 6: each_cell_of(L.pen_obj, [](int32_t i) { karix_world[i].shade = L.pen_shade; }); break;
    default: break;
  }
}

void karix_object_button(int32_t index) {
  if (!karix_world) return;
  if (index == 0) {
    const int64_t d = L.copy_dist;
    const int64_t offsets[6] = {-d, d, -256 * d, 256 * d, -65536 * d, 65536 * d};
    const int64_t off = offsets[L.copy_dir < 6 ? L.copy_dir : 0];
    // In index order, so a copy in a positive direction meets its own copies again.
    for (int64_t i = 0; i < karix_cells; ++i) {
      // Jumps to the row's last cell; the loop's increment then starts the next row: 512 becomes
      // 767, then 768.
      if (!karix_row_used(static_cast<int32_t>(i >> 8))) {
        i |= 255;
        continue;
      }
      if (karix_world[i].obj != L.src_obj) continue;
      // The second remainder handles a negative sum: index 1 with offset -3 lands on karix_cells -
      // 2, so copies wrap around the world's ends.
      const int64_t t = ((i + off) % karix_cells + karix_cells) % karix_cells;
      karix_cell& c = karix_cell_w(t);
      c = karix_world[i];
      c.obj = L.dst_obj;
    }
  } else if (index == 1) {
    each_cell_of(L.src_obj, [](int32_t i) { karix_world[i].obj = L.dst_obj; });
  } else if (index == 2) {
    each_cell_of(L.src_obj, [](int32_t i) { karix_world[i].obj = 0; });
  }
}

// Shifts the boxes of src_obj by one or eight cells along one axis. Boxes closer to the edge than
// the step stay, and a moved box overwrites whatever its target holds. With step 8 upward, 247
// moves to 255 and 248 stays.
void karix_move_button(int32_t index) {
  if (!karix_world || index < 0 || index > 5) return;
  const int32_t step = L.step8 ? 8 : 1;
  const int32_t axis = index / 2;
  const bool up = index & 1;
  const int32_t stride[3] = {1, 256, 65536};
  // Scan away from the side the cells move to, so each moves once.
  for (int32_t k = 0; k <= 255 - step; ++k) {
    const int32_t a = up ? 255 - step - k : step + k;
    for (int32_t v = 0; v < 256; ++v)
      for (int32_t u = 0; u < 256; ++u) {
        int32_t c[3];
        c[axis] = a;
        // u and v fill the two other axes: y and z for an x move, x and z for y, x and y for z.
        c[axis == 0 ? 1 : 0] = u;
        c[axis == 2 ? 1 : 2] = v;
        const int32_t i = c[0] + 256 * c[1] + 65536 * c[2];
        if (!karix_row_used(i >> 8)) {
          if (axis != 0) u = 255;  // u runs along x here: the whole row is empty
          continue;
        }
        if (karix_world[i].obj != L.src_obj) continue;
        const int32_t t = i + (up ? step : -step) * stride[axis];
        karix_cell_w(t) = karix_world[i];
        karix_world[i].obj = 0;
      }
  }
}

void karix_build_panel(source_ctx* ctx) {
  int n = 0;
  // The panel frame comes first from src_panel_answer.
  bars[0] = bar("x", 0, 255, get_cur_x, karix_set_cur_x);
  bars[1] = bar("y", 0, 255, get_cur_y, karix_set_cur_y);
  bars[2] = bar("z", 0, 255, get_cur_z, karix_set_cur_z);
  bars[3] = bar("x", 1, 255, get_size_x, karix_set_pen_size_x);
  bars[4] = bar("y", 1, 255, get_size_y, karix_set_pen_size_y);
  bars[5] = bar("z", 1, 255, get_size_z, karix_set_pen_size_z);
  for (int k = 0; k < 6; ++k) rows[n++] = {GUI_W_SLIDERFN, 1 + 2 * k, 0, &bars[k]};
  numbers[0] = {"#02#~169~col", 0, 31, get_col, karix_set_pen_col, -1, "^HELP^"};
  numbers[1] = {"#02#~169~shade", 0, 31, get_shade, karix_set_pen_shade, -1, "^HELP^"};
  numbers[2] = {"#02#~169~id", 0, 255, get_id, karix_set_pen_id, -1, "^HELP^"};
  numbers[3] = {"#02#~169~color", 0, 31, karix_get_edit_entry, karix_set_edit_entry, -1, "^HELP^"};
  // Objects start at 1 because 0 marks an empty cell; 33 matches the scene file's upper limit.
  numbers[4] = {"#02#~169~obj", 1, 33, get_obj, karix_set_obj, -1, "^HELP^"};
  numbers[5] = {"#02#~169~item", 0, 9999, get_item, karix_set_item, -1, "^HELP^"};
  rows[n++] = {GUI_W_NUMBERFN, 13, 5, &numbers[0]};
  rows[n++] = {GUI_W_NUMBERFN, 13, 6, &numbers[1]};
  rows[n++] = {GUI_W_NUMBERFN, 13, 8, &numbers[2]};
  rows[n++] = {GUI_W_BUTTONS, 13, 1, &edit_buttons};
  rows[n++] = {GUI_W_NUMBERFN, 1, 10, &numbers[3]};
  rows[n++] = {GUI_W_NUMBERFN, 13, 3, &numbers[4]};
  rows[n++] = {GUI_W_NUMBERFN, 21, 3, &numbers[5]};
  obj_numbers[0] = {"#02#~169~os", 1, 33, &L.src_obj, -1, "^HELP^", -1};
  obj_numbers[1] = {"#02#~169~oe", 1, 33, &L.dst_obj, -1, "^HELP^", -1};
  obj_numbers[2] = {"-size", 0, 128, &L.copy_dist, -1, "^DESC^", -1};
  rows[n++] = {GUI_W_NUMBER, 30, 7, &obj_numbers[0]};
  rows[n++] = {GUI_W_NUMBER, 38, 7, &obj_numbers[1]};
  rows[n++] = {GUI_W_BUTTONS, 30, 9, &object_buttons};
  rows[n++] = {GUI_W_CHOICE, 38, 3, &dir_choice};
  rows[n++] = {GUI_W_NUMBER, 35, 5, &obj_numbers[2]};
  rows[n++] = {GUI_W_BUTTONS, 34, 14, &move_buttons};
  rows[n++] = {GUI_W_TOGGLE, 42, 12, &step_toggle};
  rows[n++] = {GUI_W_FLOAT, 37, 20, &scale_w};
  for (int k = 0; k < 3; ++k) rows[n++] = {GUI_W_PALETTE, 1 + 6 * k, 12, &picks[k]};
  // Type -1 ends the list, so this entry must stay last.
  rows[n] = {-1, 0, 0, nullptr};
  src_panel_answer(ctx, &karix_panel, nullptr, "BLACK", rows);
}
