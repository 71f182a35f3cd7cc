// The table of sources and tools in its fixed order: the place of an entry is its registry
// index in rows, events and GUI lists. A place whose source is not built here keeps its name
// with no procedure (an enabled one logs its skip line); unnamed places are free.
#include "sources/table/source_table.h"

#include "mixer/mix_frame.h"
#include "posteffects/posteffects.h"
#include "scene/asd.h"
#include "sources/host/render_order.h"
#include "sources/host/source_host.h"
#include "sources/generative/curves.h"
#include "sources/generative/izocube.h"
#include "sources/generative/karix.h"
#include "sources/generative/gridconnect.h"
#include "sources/generative/kiwologo/kiwologo.h"
#include "sources/generative/particles/particles.h"
#include "sources/generative/msdos/msdos.h"
#include "sources/generative/plasma.h"
#include "sources/generative/sarvelo.h"
#include "sources/generative/scratch.h"
#include "sources/generative/strings.h"
#include "sources/generative/tolvek.h"
#include "sources/media/alfapic.h"
#include "sources/media/picblur.h"
#include "sources/media/render_src.h"
#include "sources/media/capture.h"
#include "sources/media/aviplay.h"
#include "sources/media/geoplay.h"
#include "sources/media/slider.h"
#include "sources/media/swfplay.h"
#include "sources/media/vectvid.h"
#include "sources/pictures/pictures.h"
#include "sources/scenes/crypto/crypto.h"
#include "sources/scenes/btcriver/btcriver.h"
#include "sources/productions/extra3d.h"
#include "sources/productions/q5r/q5r.h"
#include "sources/productions/drovnik/drovnik.h"
#include "sources/scenes/mtadist/mtadist.h"
#include "sources/scenes/spectrum/spectrum.h"
#include "sources/scenes/text/banner.h"
#include "sources/scenes/text/poemviz.h"
#include "sources/scenes/typer/typer.h"
#include "sources/scenes/zq3d/zq3d.h"
#include "tools/browser.h"
#include "tools/clipboard.h"
#include "tools/gifmaker.h"
#include "tools/colours.h"
#include "tools/gentool.h"
#include "tools/launchpad_tool.h"
#include "tools/painter.h"
#include "tools/shaders_tool.h"

namespace {
// Builds the constant list of source and tool procedures and copies it, once, into the registry
// that the host layer works from. Each row pairs a procedure with its names and its kind flags,
// and the later code reads and changes the registry copy, so these rows stay as they were built.
// The install step also hands two procedures directly to the post-effect and mixer hooks. It has
// to run before a lookup by name or a row load can find an entry. A new row pushes those below it
// to other indexes, so it belongs just before the end row, with src_registry_count raised to
// match.
const source_entry table_rows[src_registry_count + 1] = {
    {black_proc, "black", "black", src_kind_source},             // 0
    // Initialised at every start-up whatever the configuration: the maker-logo screen.
    {tolvek_proc, "tolvek", "tolvek", src_kind_source, 4},       // 1
    {rotozoom_proc, "rotozoom", "rotozum", src_kind_source},     // 2
    {alfapic_proc, "alfapic", "alfapic", src_kind_source},      // 3
    {zq3d_proc, "zq-3d", "zq-3d", src_kind_source},             // 4
    // The painter as source comes first: a lookup by name finds it.
    {painter_proc, "painter", "painter", src_kind_source},       // 5
    {painter_proc, "painter", "painter", src_kind_tool},         // 6
    {launchpad_proc, "launchpad", "launchp", src_kind_tool},     // 7
    {colors_proc, "colors", "colors", src_kind_tool},            // 8
    {generators_proc, "generators", "gens", src_kind_tool},      // 9
    {gifmaker_proc, "gifmaker", "gifmake", src_kind_tool},       // 10
    {browser_proc, "browser", "browser", src_kind_tool},         // 11
    {clipboard_proc, "clipboard", "clipbrd", src_kind_tool},     // 12
    {shaders_proc, "shaders", "shaders", src_kind_tool},         // 13
    {shifter_proc, "shifter", "shifter", src_kind_source},       // 14
    {render_proc, "render", "render", src_kind_source},         // 15
    {capture_proc, "capture", "capture", src_kind_source},           // 16
    {picblur_proc, "picblur", "picblur", src_kind_source},      // 17
    {aviplay_proc, "aviplay", "aviplay", src_kind_source},           // 18
    {picliner_proc, "picliner", "picline", src_kind_source},     // 19
    {picblock_proc, "picblock", "picblck", src_kind_source},     // 20
    {picslicer_proc, "picslicer", "picslic", src_kind_source},   // 21
    {picwave_proc, "picwave", "picwave", src_kind_source},       // 22
    {picmaze_proc, "picmaze", "picmaze", src_kind_source},       // 23
    {picplasma_proc, "picplasma", "picplsm", src_kind_source},   // 24
    {zqscheme_proc, "zq-schm", "zq-schm", src_kind_source},      // 25
    {copper_proc, "copper", "copper", src_kind_source},          // 26
    {banner_proc, "banner", "banner", src_kind_source},          // 27
    {poemviz_proc, "poemviz", "poemviz", src_kind_source},       // 28
    {mtadist_proc, "mtadist", "mtadist", src_kind_source},       // 29
    {spectrum_proc, "spectrum", "spectrm", src_kind_source},     // 30
    {msdos_proc, "ms-dos", "ms-dos", src_kind_source | src_kind_shared_render},  // 31
    {typer_proc, "typer", "typer", src_kind_source},             // 32
    {plasma_proc, "plasma", "plasma", src_kind_source},          // 33
    {curves_proc, "curves", "curves", src_kind_source},          // 34
    {slider_proc, "slider", "slider", src_kind_source},          // 35
    {sarvelo_proc, "sarvelo", "sarvelo", src_kind_source},       // 36
    {drovnik_proc, "drovnik", "drovnik", src_kind_source | src_kind_shared_render},  // 37
    {strings_proc, "strings", "strings", src_kind_source},       // 38
    {vectvid_proc, "vectvid", "vectvid", src_kind_source},           // 39
    {extra3d_proc, "extra3d", "extra3d", src_kind_source | src_kind_shared_render},  // 40
    {scratch_proc, "scratch", "scratch", src_kind_source},       // 41
    {kiwologo_proc, "kiwologo", "kiwolog", src_kind_source},     // 42
    {particles_proc, "particles", "particl", src_kind_source | src_kind_shared_render},  // 43
    {lumatron_proc, "lumatron", "lumatrn", src_kind_source},     // 44
    {genetron_proc, "genetron", "genetrn", src_kind_source},     // 45
    {crypto_proc, "crypto", "crypto", src_kind_source},          // 46
    {geoplay_proc, "geoplay", "geoplay", src_kind_source},       // 47
    {btcriver_proc, "btcriver", "btcriver", src_kind_source},    // 48
    {karix_proc, "karix", "karix", src_kind_source},           // 49
    {izocube_proc, "izocube", "izocube", src_kind_source},       // 50
    {noise_proc, "noise", "noise", src_kind_source},             // 51
    {gridconnect_proc, "gridconnect", "gridcon", src_kind_source | src_kind_shared_render},  // 52
    {q5r_proc, "q5r", "q5r", src_kind_source | src_kind_shared_render},  // 53
    {q5rintro_proc, "q5rintro", "q5rintro", src_kind_source},    // 54
    {asd_proc, "asd", "asd", src_kind_source},                   // 55
    {swfplay_proc, "swfplay", "swfplay", src_kind_source},       // 56
    {},                                                          // end row
};
static_assert(sizeof(table_rows) / sizeof(table_rows[0]) == src_registry_count + 1);
// Goes from false to true once and is not reset here, so a shutdown followed by another engine
// start in the same process keeps the registry as it stands. It is a plain bool without a lock, so
// calls must not overlap between threads.
bool installed = false;
}  // namespace

// Takes nothing and reports nothing: the registry copy and both hooks sit behind one guard, so a
// hook that a caller replaced after the first call is kept just like a replaced row.
void src_table_install() {
  // Without this return a second call would write the whole table again. A test that puts its own
  // proc in place 5 would lose it, and run-time fields such as load_state would fall back to the
  // table's values.
  if (installed) return;
  installed = true;
  // The bound is inclusive on purpose: the last pass, i == src_registry_count, copies the empty
  // end row with its null proc and name, so source_registry needs src_registry_count + 1 places.
  // Whole entries are assigned, so whatever a place held before the first call is replaced. For
  // example, i = 5 and i = 6 both receive painter_proc, the first marked as a source and the
  // second as a tool.
  for (int32_t i = 0; i <= src_registry_count; ++i) source_registry[i] = table_rows[i];
  // The post-effect procedure has no row of its own, so the copy above does not bring it in. It
  // reaches the host through this pointer, which lets the lower layer call it without naming it.
  src_pfx_proc = pe_proc;
  // The same procedure also stands in row 1, but the mixer gets its own pointer to it. Changing
  // the proc in registry place 1 later therefore leaves this hook as it is, and the two have to be
  // changed separately.
  mix_logo_proc = tolvek_proc;
}
