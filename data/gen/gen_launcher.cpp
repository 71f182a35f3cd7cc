// "sormandelix/launcher/list.txt" with its "sources", "records" and "records2" sections and
// the files they name (one record answers MIDI note 60).
#include "data/gen/gen_launcher.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "data/gen/gen_writers.h"

namespace {
// The name is a path relative to the pack, and the text is stored byte for byte, with no ending
// zero.
bool put_text(const std::string& pack, const std::string& name, const std::string& text) {
  return gen_write_file(pack + "/" + name, bytes(text.begin(), text.end()));
}

struct state_def {
  const char* name;
  const char* down;
  const char* up;
  const char* fader;
  const char* blur;
  bool note;
};
// The position is the file number: entry 0 becomes rec0.crs. gen_launcher puts entries 0 to 2 in
// "records" and 3 and 4 in "records2" with fixed loop bounds, so a new entry needs those changed
// as well.
const state_def kStates[] = {
    {"drift", "picblur", "render", "add", "luma", true},
    {"pulse", "render", "picblur", "cross", "gausian", false},
    {"stripes", "picblur", "picblur", "hstripes", "horizontal", false},
    {"glow", "render", "render", "addsatur", "lumasatur", false},
    {"split", "picblur", "<none>", "vstripes", "vertical", false},
};

std::string state_text(const state_def& s) {
  std::string t;
  auto line = [&t](const std::string& l) { t += l + "\r\n"; };
  line(std::string("source,down,") + s.down);
  // The comparison goes through std::string because two char pointers would compare addresses.
  // Entries 0, 2 and 4 get this line.
  if (std::string(s.down) == "picblur") line("state,down,rot_speed,60");
  line(std::string("source,up,") + s.up);
  line("source,right,<none>");
  line("source,master,<none>");
  line(std::string("fader,") + s.fader);
  line("fader_param,");
  line(std::string("blur,") + s.blur);
  line("value,cross_fade,128");
  line("engine,master_last,0");
  line("engine,master_with_fx,1");
  if (s.note) line("x,midi_note,60");
  return t;
}

}  // namespace

bool gen_launcher(const std::string& pack) {
  bool ok = true;
  std::string list = "# the Launchpad's pages: sources on page 0, records on pages 4 and 5\r\n";
  list += "$scene,sources\r\n";
  const char* const sources[] = {"picblur", "render", "picblur_spin", "render_fade"};
  for (const char* s : sources) {
    list += std::string("_ ") + s + ".txt\r\n";
    // The part before the underscore is the source's name: "picblur_spin" gives "picblur". A name
    // with no underscore is kept whole, since find then returns npos.
    const std::string base = std::string(s).substr(0, std::string(s).find('_'));
    std::string text = "source,%source%," + base + "\r\n";
    // "%source%" and the braces of the next text are written out literally; nothing is substituted
    // here.
    if (std::string(s) == "picblur_spin") text += "state,%source%,rot_speed,150\r\n";
    if (std::string(s) == "render_fade") text += "mixer,cross_fade,{for,0,255,8,2000}\r\n";
    ok &= put_text(pack, std::string("sormandelix/launcher/sources/") + s + ".txt", text);
  }
  list += "$scene,records\r\n";
  for (int i = 0; i < 3; ++i) {
    const std::string name = "rec" + std::to_string(i) + ".crs";
    list += "_ " + name + "\r\n";
    ok &= put_text(pack, "sormandelix/launcher/records/" + name, state_text(kStates[i]));
  }
  list += "$scene,records2\r\n";
  // Both record sections share one folder, so the numbering goes on from 3 to keep the first three
  // files from being overwritten.
  for (int i = 3; i < 5; ++i) {
    const std::string name = "rec" + std::to_string(i) + ".crs";
    list += "_ " + name + "\r\n";
    ok &= put_text(pack, "sormandelix/launcher/records/" + name, state_text(kStates[i]));
  }
  // The list is written last because the loops above add a line to it for each file they make.
  ok &= put_text(pack, "sormandelix/launcher/list.txt", list);
  return ok;
}
