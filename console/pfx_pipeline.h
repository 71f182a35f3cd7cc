// The PIPELINE page of the post-effect editor: the chain's order as a diagram of the sixty
// effect labels, dragged by the operator, and the ordering the chains use at render time.
#pragma once
#include <cstdint>

#include "gui/gui_window.h"
#include "posteffects/chain/pe_order.h"

// The page window, built once (its widgets bound to the live block); the stage windows show
// it in their child slot.
gui_window* gui_pfx_pipeline_page();
// Frees the page's pictures and forgets the window (end of a run, tests).
void gui_pfx_pipeline_release();
