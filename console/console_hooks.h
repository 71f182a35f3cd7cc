// The hooks by which the floors below reach the console: the presets' name picture and grid
// redraw, the row a source-panel column shows, the stage block around each GUI dispatch, the
// shrink transition's blend and the post-effect editor's ranges after the picture list changes.
// The shell installs them at start-up and clears them at shutdown.
#pragma once

void console_hooks_install();
void console_hooks_clear();
