// Which view the mouse belongs to, and the pointer of one view copied into an input record.
#pragma once
#include "core/input.h"

// The view whose mouse the current GUI view mode reads (-1 for the split panel).
int app_view_input_index();
// Copies view `view`'s pointer and buttons into rec (-1: the current view mode's view).
void app_ctx_set_mouse(input_record* rec, int view);
