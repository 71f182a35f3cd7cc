#include "gui/gui_widgets.h"

// A place-holder row of a layout: every message is ignored.
void gui_none_msg(int32_t, void*) {}
