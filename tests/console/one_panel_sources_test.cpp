// Sources that build a single panel: the build answers the first panel alone, the left column
// hosts it and the right column, showing a row of the same source, shows its "no panel" picture
// rather than a second copy of the controls.
#include <gtest/gtest.h>

#include "console/src_panels.h"
#include "gui/gui_window.h"
#include "sources/host/source_host.h"
#include "sources/scenes/btcriver/btcriver.h"
#include "sources/scenes/btcriver/btcriver_data.h"
#include "tests/console/hosted_fixture.h"
#include "tests/test_support.h"

namespace {
class OnePanelSources : public HostedSourcesTest {
 protected:
  testsup::ScratchDir dir;
  void TearDown() override {
    HostedSourcesTest::TearDown();
    btcriver_table_release();
    img_free(&btcriver_logo);
  }
};

TEST_F(OnePanelSources, RightColumnShowsItsNoPanelPicture) {
  struct one_panel_case {
    const char* name;
    const char* title;
  };
  const one_panel_case cases[] = {{"kiwologo", "EXTRA3D"}, {"strings", "BLACK"}, {"plasma", "BLACK"},
                                  {"curves", "BLACK"},     {"sarvelo", "BLACK"}, {"scratch", "BLACK"},
                                  {"gridconnect", "BLACK"}, {"btcriver", "BLACK"}};
  testsup::write_file("dat/btcriver/data.csv", "");  // the river loads only with its data file
  start({"source_kiwologo", "source_strings", "source_plasma", "source_curves", "source_sarvelo",
         "source_scratch", "source_gridconnect", "source_btcriver"},
        3);
  gui_srcpanel_select0(0);
  gui_srcpanel_select1(1);
  for (const one_panel_case& k : cases) {
    SCOPED_TRACE(k.name);
    const int32_t idx = src_registry_find(k.name);
    ASSERT_GE(idx, 0);
    ASSERT_NE(source_registry[idx].load_state, 0);
    ASSERT_NE(source_registry[idx].panel1, nullptr);
    EXPECT_STREQ(source_registry[idx].panel1->title, k.title);
    EXPECT_EQ(source_registry[idx].panel2, nullptr);
    ASSERT_EQ(src_row_load(0, idx), 1);
    ASSERT_EQ(src_row_load(1, idx), 1);
    step();
    step();
    EXPECT_EQ(gui_srcpanel_columns[0].child.child, source_registry[idx].panel1);
    EXPECT_EQ(gui_srcpanel_columns[1].child.child, &gui_srcpanel_columns[1].nogui_window);
  }
}
}  // namespace
