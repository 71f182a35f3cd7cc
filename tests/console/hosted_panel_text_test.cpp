// The text of the source-panel columns on the GUI surface: every cell that holds a character
// shows that character's glyph in its colours, over the column's and the hosted panel's black
// backgrounds, for real sources whose panels hold different widget kinds (numbers, buttons,
// sliders, pads, toggles, pictures, choices), on every pass once the columns are drawn.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/clock.h"
#include "gui/gui.h"
#include "gui/gui_surface.h"
#include "gui/gui_text.h"
#include "console/gui_main.h"
#include "console/src_panels.h"
#include "sources/host/source_host.h"
#include "tests/console/hosted_fixture.h"

namespace {
// The columns' windows: column c at cell (81 + 48c, 62), 47 x 33 cells; the hosted panel from
// row 10 of it.
constexpr int32_t kColumnCol = 81, kColumnStep = 48, kColumnRow = 62, kColumnW = 47, kColumnH = 33;
constexpr int32_t kPanelRow = kColumnRow + 10, kPanelH = 22;

class HostedPanelText : public HostedSourcesTest {
 protected:
  void start(const std::vector<const char*>& lines) { HostedSourcesTest::start(lines, 2); }
  void SetUp() override {
    HostedSourcesTest::SetUp();
    eng_time_ms = 0;
  }

  // Cells of the rectangle holding a character whose glyph does not show ("col,row" each). A
  // whole cell must show the glyph in its foreground on its background (opaque cells only);
  // otherwise only the glyph's lit pixels must be in the foreground colour, so the text can be
  // read where a picture's edge lies on a cell's blank margin.
  std::vector<std::string> unshown_cells(int32_t c0, int32_t r0, int32_t w, int32_t h, bool whole) const {
    std::vector<std::string> out;
    for (int32_t r = r0; r < r0 + h; ++r)
      for (int32_t c = c0; c < c0 + w; ++c) {
        const int32_t i = r * gui_cols + c;
        const uint8_t ch = gui_cell.drawn_chr[i];
        if (ch == 255 || (whole && (gui_cell.flags[i] & 0x80))) continue;
        const uint8_t colour = gui_cell.drawn_colour[i];
        const uint32_t fg = gui_fg_palette[colour & 15] & 0xFFFFFF, bg = gui_bg_palette[colour >> 4] & 0xFFFFFF;
        bool shown = true;
        for (int32_t y = 0; y < 8; ++y)
          for (int32_t x = 0; x < 8; ++x) {
            const bool lit = (gui_screen_font[8 * ch + y] & (0x80 >> x)) != 0;
            if ((lit || whole) && px(8 * c + x, 8 * r + y) != (lit ? fg : bg)) shown = false;
          }
        if (!shown) out.push_back(std::to_string(c) + "," + std::to_string(r));
      }
    return out;
  }
  // The characters of one cell row as text (the empty cell as a blank).
  std::string row_text(int32_t c0, int32_t r, int32_t w) const {
    std::string s;
    for (int32_t c = c0; c < c0 + w; ++c) {
      const uint8_t ch = gui_cell.chr[r * gui_cols + c];
      s += ch == 255 ? ' ' : static_cast<char>(ch);
    }
    return s;
  }
  // True when the text stands on one cell row of the rectangle.
  bool shows(const char* text, int32_t c0, int32_t r0, int32_t w, int32_t h) const {
    for (int32_t r = r0; r < r0 + h; ++r)
      if (row_text(c0, r, w).find(text) != std::string::npos) return true;
    return false;
  }
  // A click on the entry's name in column c's list of sources (or of tools), which loads it
  // into the row the column shows.
  void pick(int32_t c, const char* name, bool tool = false) {
    const int32_t idx = src_registry_find(name);
    const int32_t* list = tool ? gui_tool_list : gui_source_list;
    int32_t k = 0;
    while (list[k] != -1 && list[k] != idx) ++k;
    ASSERT_EQ(list[k], idx) << name;
    const int32_t x = 8 * (kColumnCol + kColumnStep * c + 2 + 9 * (k % 5)) + 2, y = 8 * (kColumnRow + 1 + k / 5) + 3;
    hosted::pointer(x, y, 1);
    hosted::pointer(x, y, 0);
  }
  // Pixels of the cell rectangle that are not black.
  int32_t lit_pixels(int32_t c0, int32_t r0, int32_t w, int32_t h) const {
    int32_t n = 0;
    for (int32_t y = 8 * r0; y < 8 * (r0 + h); ++y)
      for (int32_t x = 8 * c0; x < 8 * (c0 + w); ++x) n += px(x, y) != 0;
    return n;
  }
  // Cells of the rectangle that hold a visible character (not blank, space or 255).
  int32_t text_cells(int32_t c0, int32_t r0, int32_t w, int32_t h) const {
    int32_t n = 0;
    for (int32_t r = r0; r < r0 + h; ++r)
      for (int32_t c = c0; c < c0 + w; ++c) {
        const uint8_t ch = gui_cell.drawn_chr[r * gui_cols + c];
        n += ch != 255 && ch != ' ' && ch != 0;
      }
    return n;
  }
};

// Each source in row 0 is hosted in both columns (panel 1 left, panel 2 right): on each of the
// passes after it was hosted, every text cell of both columns, the column's own controls and
// the hosted panel alike, shows its glyph, and the panel holds the labels its layout gives.
TEST_F(HostedPanelText, EveryTextCellOfTheHostedPanelsShowsItsGlyph) {
  struct panel_case {
    const char* name;
    std::vector<const char*> labels;  // texts of the panel's labels, toggles, buttons, numbers
  };
  const panel_case cases[] = {
      // number with getter, button, sliders, pad, numbers, horizontal slider, toggles
      {"asd", {"fx", ">r<", "time wrap", "spd mul", "start", "keep time", "pause", "sl1"}},
      // picture, buttons, numbers, toggles, sliders
      {"picblur", {"prev", "next", "blur", "fire", "flash", "red", "green", "blue", "rand size", "cut rand", "SCL"}},
      // sliders, toggles, a number with its label after the value
      {"noise", {"static", "solid", "burn", "-PIC", "hfrq"}},
      // sliders, toggles, buttons
      {"picblock", {"keep bg", "fade pic", "round", "prev", "next"}},
      // preview picture, a choice and a number
      {"render", {"len"}},
  };
  start({"source_asd", "source_picblur", "source_noise", "source_picblock", "source_render"});
  for (const panel_case& k : cases) {
    SCOPED_TRACE(k.name);
    const int32_t idx = src_registry_find(k.name);
    ASSERT_GE(idx, 0);
    ASSERT_NE(source_registry[idx].load_state, 0);
    ASSERT_NE(source_registry[idx].panel1, nullptr);
    ASSERT_EQ(src_row_load(0, idx), 1);
    // The occupant is hosted on the next update, drawn, and its cells painted on the one after.
    step();
    step();
    ASSERT_EQ(gui_srcpanel_columns[0].child.child, source_registry[idx].panel1);
    for (const char* label : k.labels) EXPECT_TRUE(shows(label, kColumnCol + 1, kPanelRow, 45, kPanelH)) << label;
    for (int32_t pass = 0; pass < 4; ++pass) {
      for (int32_t c = 0; c < 2; ++c) {
        const int32_t c0 = kColumnCol + kColumnStep * c;
        EXPECT_GE(text_cells(c0 + 1, kPanelRow, 45, kPanelH), 12) << "column " << c;
        const std::vector<std::string> wrong = unshown_cells(c0, kColumnRow, kColumnW, kColumnH, true);
        EXPECT_TRUE(wrong.empty()) << "column " << c << " pass " << pass << ": " << wrong.size()
                                   << " cells without their glyph, first " << wrong.front();
      }
      step();
    }
  }
}

// Every entry of the table that loads here, hosted in both columns (sources in row 0, tools in
// the TOOL rows): the text of the columns, their own controls and the hosted panels, can be
// read on each pass after hosting; every panel is built within its layout. Left out for the
// time they cost here: karix (a 512 MB world the leak check scans at exit) and drovnik (seconds
// of scene building).
TEST_F(HostedPanelText, EveryEntrysHostedPanelTextCanBeRead) {
  std::vector<std::string> keys;
  for (int32_t i = 0; i < src_registry_count; ++i)
    if (const char* name = source_registry[i].name)
      if (std::strcmp(name, "karix") != 0 && std::strcmp(name, "drovnik") != 0)
        keys.push_back(std::string((source_registry[i].kind & src_kind_source) ? "source_" : "tool_") + name);
  std::vector<const char*> lines;
  for (const std::string& k : keys) lines.push_back(k.c_str());
  start(lines);
  int32_t shown = 0;
  for (int32_t i = 0; i < src_registry_count; ++i) {
    const source_entry& e = source_registry[i];
    if (!e.name || e.load_state == 0 || !e.panel1) continue;  // absent here, or no panel
    SCOPED_TRACE(e.name);
    const bool tool = (e.kind & src_kind_source) == 0;
    gui_srcpanel_select0(tool ? 4 : 0);
    gui_srcpanel_select1(tool ? 4 : 0);
    ASSERT_EQ(src_row_load(tool ? 4 : 0, i), 1);
    if (tool) { ASSERT_EQ(src_row_load(5, i), 1); }
    step();
    step();
    ASSERT_EQ(gui_srcpanel_columns[0].child.child, e.panel1);
    ++shown;
    for (int32_t pass = 0; pass < 3; ++pass) {
      for (int32_t c = 0; c < 2; ++c) {
        // Inside the column's border: its controls and the panel's 45 x 22 cells.
        const std::vector<std::string> wrong =
            unshown_cells(kColumnCol + kColumnStep * c + 1, kColumnRow, kColumnW - 2, kColumnH - 1, false);
        EXPECT_TRUE(wrong.empty()) << "column " << c << " pass " << pass << ": " << wrong.size()
                                   << " unreadable cells, first " << wrong.front();
      }
      step();
    }
  }
  EXPECT_GE(shown, 40);
}

// A row's occupant changed from a column's list: each column hosts the new occupant's panel
// (or EFFECT NO GUI) and nothing of the old panel stays, neither its cells nor its pixels. asd
// is chosen from column 0's list and typer from column 1's, in Source 1 which both columns
// show; browser then launchpad from column 1's list of tools, in its TOOL row. typer and
// launchpad build panel 1 only, so column 1 shows EFFECT NO GUI: a black area crossed by two
// lines from its third row, where asd's and browser's panel 2 labelled their first row.
TEST_F(HostedPanelText, APanelSwappedForAnotherLeavesNoneOfIt) {
  struct swap_case {
    bool tool;
    int32_t first_column;
    const char* first;
    const char* second;  // from column 1's list
  };
  const swap_case cases[] = {{false, 0, "asd", "typer"}, {true, 1, "browser", "launchpad"}};
  start({"source_asd", "source_typer", "tool_browser", "tool_launchpad"});
  const int32_t right = kColumnCol + kColumnStep + 1;
  for (const swap_case& k : cases) {
    SCOPED_TRACE(std::string(k.first) + " then " + k.second);
    const source_entry& first = source_registry[src_registry_find(k.first)];
    const source_entry& second = source_registry[src_registry_find(k.second)];
    ASSERT_NE(first.panel2, nullptr);
    ASSERT_NE(second.panel1, nullptr);
    ASSERT_EQ(second.panel2, nullptr);
    gui_srcpanel_select0(k.tool ? 4 : 0);
    gui_srcpanel_select1(k.tool ? 4 : 0);
    pick(k.first_column, k.first, k.tool);
    for (int32_t pass = 0; pass < 3; ++pass) step();
    ASSERT_EQ(gui_srcpanel_columns[1].child.child, first.panel2);
    const int32_t first_row = text_cells(right, kPanelRow, 45, 1), cells = text_cells(right, kPanelRow, 45, kPanelH);
    ASSERT_GT(first_row, 3);
    pick(1, k.second, k.tool);
    EXPECT_EQ(source_rows[k.tool ? 5 : 0].source, src_registry_find(k.second));
    for (int32_t pass = 0; pass < 4; ++pass) {
      step();
      if (pass == 0) continue;  // hosted on this update, its area painted from the next
      SCOPED_TRACE(pass);
      ASSERT_EQ(gui_srcpanel_columns[1].child.child, &gui_srcpanel_columns[1].nogui_window);
      EXPECT_EQ(text_cells(right, kPanelRow, 45, kPanelH), 0) << "of " << cells;
      EXPECT_EQ(lit_pixels(right, kPanelRow, 45, 2), 0);
    }
  }
  // Column 0 went from asd's panel 1 to typer's: asd's first-row labels are gone there too.
  gui_srcpanel_select0(0);
  step();
  step();
  EXPECT_EQ(gui_srcpanel_columns[0].child.child, source_registry[src_registry_find("typer")].panel1);
  EXPECT_FALSE(shows("fx", kColumnCol + 1, kPanelRow, 45, 1));
  EXPECT_FALSE(shows("time wrap", kColumnCol + 1, kPanelRow, 45, 1));
}

// A full redraw (the bring-up's, then one asked for later): from its first pass on, every text
// cell of the post-effect editor, the presets, the source columns and the timeline shows its
// glyph over the panels' own backgrounds. (The toolbar's frame-rate cells lie under its graph,
// rows 0 to 5; the mixer, columns 0 to 80 above the timeline, paints its labels a pass later.)
TEST_F(HostedPanelText, PanelTextShowsOnEachPassOfAFullRedraw) {
  start({"source_asd", "source_picblur"});
  ASSERT_EQ(src_row_load(0, src_registry_find("asd")), 1);
  ASSERT_EQ(src_row_load(1, src_registry_find("picblur")), 1);
  constexpr int32_t kTimelineRow = 95;
  for (int32_t round = 0; round < 2; ++round) {
    if (round == 1) gui_full_redraw = static_cast<uint8_t>(redraw_count);
    for (int32_t pass = 0; pass < 4; ++pass) {
      step();
      std::vector<std::string> wrong = unshown_cells(81, 6, gui_cols - 81, kTimelineRow - 6, true);
      const std::vector<std::string> below = unshown_cells(0, kTimelineRow, gui_cols, gui_rows - kTimelineRow, true);
      wrong.insert(wrong.end(), below.begin(), below.end());
      EXPECT_TRUE(wrong.empty()) << "round " << round << " pass " << pass << ": " << wrong.size()
                                 << " cells without their glyph, first " << wrong.front();
    }
    EXPECT_GE(text_cells(81, 6, gui_cols - 81, kTimelineRow - 6), 1000);
    EXPECT_GE(text_cells(0, kTimelineRow, gui_cols, gui_rows - kTimelineRow), 100);
  }
}
}  // namespace
