/*
 * Passes the mixer picture table to gen_gui_art, its length taken from the array.
 */
#include "data/gen/gen_gui_mixer.h"

#include <iterator>

#include "console/mixer_art.h"
#include "data/gen/gen_gui.h"

bool gen_gui_mixer(const std::string& pack_dir) {
  return gen_gui_art(pack_dir, gui_mixer_art, static_cast<int32_t>(std::size(gui_mixer_art)));
}
