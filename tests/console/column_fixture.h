// Serving a source-panel column from a test, as the hosting's before-callback does for tests that
// host a panel window themselves.
#pragma once
#include <cstdint>

#include "console/src_panels.h"

inline void media_panel_serve(int32_t place, int32_t row) {
  gui_srcpanel_column = place & 1;
  gui_srcpanel_columns[place & 1].row = row;
}
