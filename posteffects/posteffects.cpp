#include "posteffects/posteffects.h"

// The combo table arrives with the combos.
void combo_load_all() {}
