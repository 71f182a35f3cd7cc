/*
 * Writes the banner texts and three generated poems into the pack, each group with a list file
 * giving keys, fonts and sizes. Plain texts pass through text() byte for byte. Poems are drawn by
 * verse() from a word list and a seed, widened and stored by utf16(), so the same inputs give the
 * same files.
 */
#include "data/gen/gen_texts.h"

#include <cstdint>
#include <vector>

#include "data/gen/gen_writers.h"

namespace {
bytes text(const std::string& s) { return bytes(s.begin(), s.end()); }

// UTF-16 little-endian behind its BOM; the text is ASCII plus the few code points given as
// "\u{XXXX}"-free byte pairs by the caller.
bytes utf16(const std::u16string& s) {
  // Even an empty string yields these two bytes. After them each unit goes low byte first: U+03B1
  // becomes B1 03.
  bytes b{0xFF, 0xFE};
  for (char16_t c : s) {
    b.push_back(static_cast<uint8_t>(c & 0xFF));
    b.push_back(static_cast<uint8_t>(c >> 8));
  }
  return b;
}

// Copies each char to one unit without decoding, so it is right for ASCII only; UTF-8 letters
// would come out as several wrong units.
std::u16string widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A small fixed generator so the poems come out the same on every build.
struct lcg {
  uint32_t x;
  uint32_t next(uint32_t n) {
    x = x * 1103515245u + 12345u;
    // Takes the high half because the low bits of such a generator repeat after short periods. n
    // must not be 0.
    return (x >> 16) % n;
  }
};

// Sentences of 5..12 words drawn from the poem's own words, until `words` words are written.
std::string verse(const std::vector<const char*>& vocabulary, int words, uint32_t seed) {
  // Every draw advances the one state, so adding, dropping or reordering a next() call changes all
  // the text after it. With seed 11 the first draw is 54149 % 8 = 5, giving a first sentence of 10
  // words.
  lcg r{seed};
  std::string s;
  int line = 0;
  while (words > 0) {
    int n = 5 + static_cast<int>(r.next(8));
    // The last sentence takes what is left, so it can be shorter than 5 words.
    if (n > words) n = words;
    words -= n;
    for (int i = 0; i < n; ++i) {
      std::string w = vocabulary[r.next(static_cast<uint32_t>(vocabulary.size()))];
      // Holds only for words starting with a to z; another first character would be shifted to a
      // wrong one.
      if (i == 0 && !w.empty()) w[0] = static_cast<char>(w[0] - 'a' + 'A');
      s += w;
      if (i + 1 < n) s += r.next(5) == 0 ? ", " : " ";
    }
    const char ends[] = {'.', '.', '!', '?'};
    s += ends[r.next(4)];
    // Breaks follow the odd sentences: the first stands alone on its line, later lines hold two.
    s += ++line % 2 ? "\r\n" : " ";
  }
  return s;
}
}  // namespace

bool gen_texts(const std::string& pack_dir) {
  bool ok = true;
  const std::string b = pack_dir + "/banner/";
  ok &= gen_write_file(b + "welcome.txt", text("Welcome to the show"));
  ok &= gen_write_file(b + "night.txt", text("Lights down,\r\nsound up\r\ntonight we move"));
  // Line ends are kept as written: bare LF here, CRLF in night.txt.
  ok &= gen_write_file(b + "credits.txt", text("Visuals: Sormandelix\nMusic: Marvolen\nThank you"));
  ok &= gen_write_file(b + "count.txt", text("3 . 2 . 1 . GO"));
  ok &= gen_write_file(b + "mono.txt", text("> system ready_\n> loading frames"));
  ok &= gen_write_file(b + "bold.txt", text("ENCORE"));
  // Greek, Cyrillic and Latin letters with accents: the faces hold them.
  ok &= gen_write_file(b + "hello_wide.txt",
                       utf16(u"Hello \u03b1\u03b2\u03b3 \u043f\u0440\u0438\u0432\u0435\u0442\r\nna zdrav\u00ed"));
  ok &= gen_write_file(b + "list.txt",
                       text("; banner texts: key, file, options\r\n"
                            "w welcome.txt name=welcome font=default.ttf size=48\r\n"
                            "n night.txt name=night font=arial.ttf size=40 shift=1.4\r\n"
                            "c credits.txt name=credits font=arial.ttf size=28 spacing=1.0\r\n"
                            "3 count.txt name=count font=arialbd.ttf size=64 spacing=1.3\r\n"
                            "m mono.txt name=mono font=cour.ttf size=24\r\n"
                            "e bold.txt name=encore font=arialbd.ttf size=96\r\n"
                            "u hello_wide.txt name=wide font=dejavusans.ttf size=36 unicode\r\n"));

  const std::string p = pack_dir + "/poemviz/";
  // The size of a vocabulary is the modulus of the word draw, so adding or removing one word
  // rewrites the whole poem.
  const std::vector<const char*> sea = {"sea", "salt", "wave", "light", "shore", "wind", "blue", "deep",
                                        "foam", "moon", "tide", "slow", "silver", "stone", "drift", "night",
                                        "far", "sail", "grey", "breath", "cold", "calls", "turns", "under"};
  const std::vector<const char*> city = {"city", "glass", "neon", "street", "rain", "late", "train", "signal",
                                         "window", "hum", "steel", "crowd", "echo", "bright", "run", "wire",
                                         "corner", "noise", "dust", "open", "tower", "pulse", "wait", "home"};
  const std::vector<const char*> wood = {"wood", "leaf", "root", "green", "moss", "bird", "song", "branch",
                                         "shade", "grow", "quiet", "old", "path", "fern", "seed", "sun",
                                         "bark", "morning", "soft", "falls", "rings", "water", "hides", "light"};
  ok &= gen_write_file(p + "sea.txt", utf16(widen(verse(sea, 320, 11))));
  ok &= gen_write_file(p + "city.txt", utf16(widen(verse(city, 280, 23))));
  ok &= gen_write_file(p + "wood.txt", utf16(widen(verse(wood, 300, 37))));
  ok &= gen_write_file(p + "list.txt",
                       text("# poems: key (with Ctrl), file, options\r\n"
                            "s sea.txt name=sea font=default.ttf size=28 unicode\r\n"
                            "c city.txt name=city font=arialbd.ttf size=24 unicode\r\n"
                            "w wood.txt name=wood font=arial.ttf size=26 spacing=1.05 unicode\r\n"));
  return ok;
}
