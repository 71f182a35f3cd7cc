// Demo combos: loose .cmb files with 64 x 24 icons rendered through the chain, and the
// no-icon picture in the pack.
#pragma once
#include <string>

// Writes "sormandelix/combos/*.cmb" and their icons under the loose folder and
// "sormandelix/gui/wpe_combo_noicon.tga" under the pack folder. The chain reads its start-up
// files from the pack folder while the icons are rendered, so gen_posteffects runs first.
bool gen_combos(const std::string& pack_dir, const std::string& loose_dir);
