// The built-in show's content, checked without playing it: every name the script, the cues
// and the states use resolves (files, sources, events, state keys, fader modes and maps,
// transitions, combos, shaders, overlays), every state and combo loads without an error line,
// the cue file reads back to the section table and the plan gives every built-in source and
// the maker-logo screen four seconds or more.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/eng_run.h"
#include "control/evt_apply.h"
#include "control/rec_line.h"
#include "control/timeline.h"
#include "core/cfg.h"
#include "core/file.h"
#include "core/log.h"
#include "core/pack.h"
#include "data/gen/gen_show_plan.h"
#include "mixer/overlays/overlay_gen.h"
#include "mixer/xfade/fader_maps.h"
#include "mixer/xfade/xfade.h"
#include "posteffects/combo/combo.h"
#include "sources/host/source_host.h"
#include "tests/test_support.h"

namespace {
const char* const row_words[4] = {"down", "up", "right", "master"};

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      out.push_back(cur);
      cur.clear();
    } else if (c != '\r') {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

std::vector<std::string> text_lines(const std::string& text) {
  std::vector<std::string> out;
  for (const std::string& l : split(text, '\n'))
    if (!l.empty() && l[0] != '#') out.push_back(l);
  return out;
}

// A file through the engine's lookup (pack, then dat/); empty when missing.
std::string data_text(const std::string& name) {
  uint8_t* buf = nullptr;
  const int32_t n = file_load_max(name.c_str(), &buf, 0, file_max_text);
  if (n < 0 || !buf) return {};
  std::string t(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
  file_free(buf, n);
  return t;
}

// Pictures are stored as they are: the picture loader reads them, so only their entry is
// looked for.
bool picture_in_pack(const std::string& name) { return pack_entry_offset(name.c_str()) != 0; }

// What a line sets: the event, with the row, stage or parameter it names ("mixer" lines set
// the parameters "value" lines set).
std::string what_it_sets(const std::string& event, const std::string& value) {
  const std::string first = split(value, ',')[0];
  if (event == "mixer" || event == "value") return "value," + first;
  if (event == "source" || event == "state" || event == "combo" || event == "posteffect" ||
      event == "engine" || event == "shader")
    return event + "," + first;
  return event;
}

int row_of(const std::string& word) {
  for (int r = 0; r < 4; ++r)
    if (word == row_words[r]) return r;
  return -1;
}

// The engine's working folder for a test: the build's pack and loose files.
struct show_folder {
  testsup::ScratchDir dir;
  show_folder() {
    std::filesystem::create_symlink(testsup::build_dir() + "/sormandelix.dat", "sormandelix.dat");
    std::filesystem::create_symlink(testsup::build_dir() + "/dat", "dat");
  }
};

// One event line of the content: at a time (ms; -1 in a state), its name and value.
struct content_line {
  int32_t time;
  std::string where, event, value;
};

// The script's lines ("hh:mm:ss.mmm,event,value").
std::vector<content_line> script_lines(const std::string& text) {
  std::vector<content_line> out;
  for (const std::string& l : text_lines(text)) {
    if (l == "EOF") break;
    const std::vector<std::string> f = split(l, ':');
    content_line c{-1, "script " + l.substr(0, 12), "", ""};
    if (l.size() > 13 && l[12] == ',') {
      c.time = std::stoi(l.substr(0, 2)) * 3600000 + std::stoi(l.substr(3, 2)) * 60000 +
               std::stoi(l.substr(6, 2)) * 1000 + std::stoi(l.substr(9, 3));
      const std::string rest = l.substr(13);
      const size_t comma = rest.find(',');
      c.event = rest.substr(0, comma);
      c.value = comma == std::string::npos ? "" : rest.substr(comma + 1);
    }
    out.push_back(c);
  }
  return out;
}

std::vector<content_line> state_lines(const std::string& name, const std::string& text) {
  std::vector<content_line> out;
  for (const std::string& l : text_lines(text)) {
    const size_t comma = l.find(',');
    out.push_back({-1, name, l.substr(0, comma), comma == std::string::npos ? "" : l.substr(comma + 1)});
  }
  return out;
}

std::set<std::string> collected_keys;
void collect_key(const char* line) { collected_keys.insert(split(line, ',')[0]); }

// The keys a row's source writes into a state: the ones it reads back.
std::set<std::string> keys_of_row(int row) {
  collected_keys.clear();
  source_ctx ctx{};
  ctx.write_line = collect_key;
  src_row_send(row, SRC_MSG_SAVE, &ctx);
  return collected_keys;
}

std::string row_source(int row) {
  const int32_t i = source_rows[row].source;
  return i >= 0 && source_registry[i].name ? source_registry[i].name : "<none>";
}

// The built-in lines' "source_" keys: the sources the show has to put on.
std::vector<std::string> builtin_sources() {
  cfg_reset();
  cfg_fill("no-such-file.ini");
  std::vector<std::string> out;
  for (int32_t i = 0; i < cfg_count; ++i)
    if (std::strncmp(cfg_table[i].key, "source_", 7) == 0) out.push_back(cfg_table[i].key + 7);
  cfg_reset();
  return out;
}
}  // namespace

TEST(ShowContent, PlanGivesEveryBuiltinSourceAndTheLogoFourSeconds) {
  const std::vector<std::string> twelve = builtin_sources();
  ASSERT_EQ(twelve.size(), 12u);
  const std::string plan = testsup::read_file(testsup::build_dir() + "/dat/show_plan.txt");
  ASSERT_FALSE(plan.empty());
  std::map<std::string, int32_t> longest;
  int32_t last_end = 0;
  for (const std::string& l : text_lines(plan)) {
    const std::vector<std::string> f = split(l, ',');
    ASSERT_EQ(f.size(), 4u) << l;
    const int row = std::stoi(f[1]);
    const int32_t start = std::stoi(f[2]), end = std::stoi(f[3]);
    EXPECT_GE(start, last_end) << l << ": stretches overlap";
    last_end = end;
    EXPECT_LE(end, show_bar_ms(show_bars)) << l;
    if (f[0] == "tolvek") EXPECT_EQ(row, -1) << l;  // the logo screen, over the rows
    else EXPECT_TRUE(row >= 0 && row < 4) << l;
    if (f[0] == "asd") { EXPECT_EQ(row, 0) << l; }
    longest[f[0]] = std::max(longest[f[0]], end - start);
  }
  std::vector<std::string> all = twelve;
  all.push_back("tolvek");
  for (const std::string& s : all) EXPECT_GE(longest[s], 4000) << s;
  // The plan is the section table's: one stretch per solo section.
  int solos = 0;
  for (int i = 0; i < show_section_count; ++i) solos += show_sections[i].solo != nullptr;
  EXPECT_EQ(static_cast<int>(text_lines(plan).size()), solos);
}

TEST(ShowContent, SectionsFillTheShowOnBarBoundaries) {
  int bar = 0;
  for (int i = 0; i < show_section_count; ++i) {
    EXPECT_EQ(show_sections[i].first_bar, bar) << i;
    EXPECT_GT(show_sections[i].bars, 0) << i;
    bar += show_sections[i].bars;
  }
  EXPECT_EQ(bar, show_bars);
  EXPECT_EQ(show_bar_ms(show_bars), 210909);  // 3:31
  // Each section answers for each of its bars.
  for (int b = 0; b < show_bars; ++b) {
    const show_section& s = show_section_at(b);
    EXPECT_TRUE(b >= s.first_bar && b < s.first_bar + s.bars) << b;
  }
}

TEST(ShowContent, CuesReadBackToTheSections) {
  show_folder here;
  ASSERT_EQ(pack_open(""), 0);
  cfg_reset();
  cfg_add_line("timeline=timeline-marvolen.ctd");
  gui_timeline_load();
  std::vector<const show_section*> cued;
  for (int i = 0; i < show_section_count; ++i)
    if (show_sections[i].state) cued.push_back(&show_sections[i]);
  ASSERT_EQ(timeline_state.count, static_cast<int32_t>(cued.size()));
  std::set<std::string> kinds;
  for (size_t i = 0; i < cued.size(); ++i) {
    const timeline_cue& c = timeline_state.cues[i];
    const show_section& s = *cued[i];
    EXPECT_STREQ(c.name, ("sormandelix/states/" + std::string(s.state) + ".crs").c_str());
    EXPECT_EQ(c.time, show_bar_ms(s.first_bar)) << s.state;
    EXPECT_EQ(c.active, 1) << s.state;
    EXPECT_EQ(c.xfade, 1) << s.state;
    EXPECT_EQ(c.xfade_time, show_beat_ms(show_beats_per_bar)) << s.state;
    EXPECT_STREQ(timeline_transition_name(c.xfade_type), s.fade) << s.state;
    kinds.insert(s.fade);
    // The state is there, with its thumbnail.
    EXPECT_FALSE(data_text(c.name).empty()) << c.name;
    EXPECT_FALSE(data_text("sormandelix/states/" + std::string(s.state) + ".tga").empty()) << s.state;
  }
  // All seven transitions.
  std::set<std::string> names;
  for (int32_t i = 0; timeline_transition_name(i)[0]; ++i) names.insert(timeline_transition_name(i));
  EXPECT_EQ(kinds.size(), 7u);
  for (const std::string& k : kinds) EXPECT_EQ(names.count(k), 1u) << k;
  gui_timeline_clear();
  cfg_reset();
  pack_close();
}

// One engine start with the built-in configuration (the show itself left out): every state
// the cues insert and every combo the content applies is carried out in a frame of its own
// without an error line, and every name and state key the content uses resolves in the tables
// that start-up filled.
TEST(ShowContent, EveryNameResolvesAndEveryStateLoads) {
  show_folder here;
  ASSERT_EQ(pack_open(""), 0);
  testsup::write_file("sormandelix.ini", "nosound\nres_x=320\nres_y=180\nfps25\n");
  eng_run_options opt;
  ASSERT_EQ(eng_run_start(opt), 1);
  ASSERT_EQ(eng_run_frames(1), 1);
  const std::vector<std::string> twelve = [] {
    std::vector<std::string> out;
    for (int32_t i = 0; i < cfg_count; ++i)
      if (std::strncmp(cfg_table[i].key, "source_", 7) == 0) out.push_back(cfg_table[i].key + 7);
    return out;
  }();
  ASSERT_EQ(twelve.size(), 12u);

  // The keys each built-in source reads, from what it writes into a state.
  std::map<std::string, std::set<std::string>> keys;
  for (const std::string& s : twelve) {
    const int32_t i = src_registry_find(s.c_str());
    ASSERT_GE(i, 0) << s;
    ASSERT_EQ(src_row_load(0, i), 1) << s;
    ASSERT_EQ(eng_run_frames(1), 1) << s;
    keys[s] = keys_of_row(0);
    EXPECT_FALSE(keys[s].empty()) << s;
  }

  // The content: the script, then each state the cues name, in time order.
  const std::vector<content_line> script = script_lines(data_text("timeline_marvolen.ctl"));
  ASSERT_GT(script.size(), 100u);
  std::vector<std::pair<int32_t, std::string>> cues;
  for (const std::string& l : text_lines(data_text("timeline-marvolen.ctd"))) {
    const std::vector<std::string> f = split(l, ' ');
    ASSERT_GE(f.size(), 2u) << l;
    cues.emplace_back(std::stoi(f[1]), f[0]);
  }
  ASSERT_FALSE(cues.empty());
  std::map<std::string, std::vector<content_line>> states;
  for (const auto& c : cues) states[c.second] = state_lines(c.second, data_text(c.second));

  const std::string maps_list = data_text("sormandelix/fadermaps/list.txt");
  const std::string shader_list = data_text("sormandelix/shaders/list.txt");
  ASSERT_FALSE(maps_list.empty());
  ASSERT_FALSE(shader_list.empty());
  std::set<std::string> sources_seen, fader_modes, overlays, combos_used;
  bool ended = false, logo = false;
  // Rows' sources through the show: script lines and cue states in time order.
  std::string rows[4] = {"<none>", "<none>", "<none>", "<none>"};
  auto check = [&](const content_line& c) {
    const std::vector<std::string> f = split(c.value, ',');
    const std::string& e = c.event;
    EXPECT_GE(evt_find(e.c_str()), 0) << c.where << ": event " << e;
    EXPECT_NE(e, "start") << c.where;
    EXPECT_NE(e, "restart") << c.where;
    EXPECT_NE(e, "goto") << c.where;
    ended |= e == "end";
    logo |= e == "tolvek";
    if (e == "source") {
      const int r = row_of(f[0]);
      ASSERT_GE(r, 0) << c.where;
      if (f[1] != "<none>") {
        EXPECT_EQ(keys.count(f[1]), 1u) << c.where << ": " << f[1] << " is no built-in source";
        if (f[1] == "asd") { EXPECT_EQ(r, 0) << c.where; }
        sources_seen.insert(f[1]);
      }
      rows[r] = f[1];
    } else if (e == "state") {
      const int r = row_of(f[0]);
      ASSERT_GE(r, 0) << c.where;
      ASSERT_GE(f.size(), 3u) << c.where;
      EXPECT_EQ(keys[rows[r]].count(f[1]), 1u) << c.where << ": " << rows[r] << " reads no " << f[1];
      // Pictures by name.
      if (f[1] == "pic") {
        EXPECT_TRUE(picture_in_pack("pictures/marvolen/" + f[2])) << c.where << ": " << f[2];
      }
    } else if (e == "fader" || e == "fader2" || e == "fader3") {
      EXPECT_GE(fader_mode_find(f[0].c_str()), 0) << c.where << ": " << f[0];
      fader_modes.insert(f[0]);
    } else if ((e == "value" || e == "mixer") && f[0] == "fader_map") {
      const int32_t m = fader_map_find_name(f[1].c_str());
      EXPECT_GE(m, 0) << c.where << ": " << f[1];
      EXPECT_NE(m, 1) << c.where << ": map 1 is the scene's mask, no wipe";
      EXPECT_NE(maps_list.find(f[1]), std::string::npos) << f[1];
    } else if (e == "combo") {
      EXPECT_GE(row_of(f[0]), 0) << c.where;
      ASSERT_GE(f.size(), 3u) << c.where;
      EXPECT_EQ(f[1], "apply") << c.where;
      if (f[2] != "def") {
        const int r = std::stoi(f[2]);
        ASSERT_TRUE(r >= 0 && r < combo_rows) << c.where;
        EXPECT_TRUE(combo_table[r].used) << c.where << ": combo row " << r;
        combos_used.insert(f[0]);
      }
    } else if (e == "shader" && f[0] == "name") {
      EXPECT_NE(shader_list.find("\"" + f[1] + "\""), std::string::npos) << c.where << ": " << f[1];
      EXPECT_FALSE(data_text("sormandelix/shaders/" + f[1]).empty()) << f[1];
    } else if (e == "fx_overlay") {
      ASSERT_GE(f.size(), 3u) << c.where;
      bool known = false;
      for (int k = 0; k < overlay_gen_kinds; ++k) known |= f[2] == overlay_gens[k].name;
      EXPECT_TRUE(known) << c.where << ": overlay " << f[2];
      overlays.insert(f[2]);
      if (f[2] == "pic") {
        ASSERT_GE(f.size(), 4u);
        EXPECT_TRUE(picture_in_pack("pictures/marvolen/" + f[3])) << f[3];
      }
    }
  };
  size_t next_cue = 0;
  for (const content_line& c : script) {
    while (next_cue < cues.size() && cues[next_cue].first <= c.time) {
      for (const content_line& s : states[cues[next_cue].second]) check(s);
      ++next_cue;
    }
    // No script line sets what a cue sets at the cue's time (its state and its scene fade).
    for (const auto& cue : cues) {
      if (c.time != cue.first) continue;
      const std::string set = what_it_sets(c.event, c.value);
      EXPECT_NE(set, "fx_scene_fade") << c.where;
      for (const content_line& s : states[cue.second])
        EXPECT_NE(set, what_it_sets(s.event, s.value)) << c.where << " and the cue " << cue.second;
    }
    check(c);
  }
  EXPECT_TRUE(ended) << "the script ends the show";
  EXPECT_TRUE(logo) << "the maker-logo screen";
  EXPECT_EQ(script.back().event, "end");
  EXPECT_EQ(script.back().time, show_bar_ms(show_bars));
  for (const std::string& s : twelve) EXPECT_EQ(sources_seen.count(s), 1u) << s;
  for (const char* k : {"fft_osci", "fft_hex", "fft_lines", "flash", "pic", "rgb_split", "fade"})
    EXPECT_EQ(overlays.count(k), 1u) << k;
  EXPECT_EQ(combos_used.size(), 4u) << "combos on all four stages";
  EXPECT_GE(fader_modes.size(), 8u);

  // Every state the cues insert, and every combo row, carried out in a frame of its own.
  for (const auto& c : cues) {
    const int mark = log_count();
    const std::string text = data_text(c.second);
    script_insert_text(text.c_str(), nullptr, nullptr);
    ASSERT_EQ(eng_run_frames(2), 2);
    for (const std::string& l : testsup::log_lines_since(mark)) {
      EXPECT_EQ(l.find("ERROR"), std::string::npos) << c.second << ": " << l;
      EXPECT_EQ(l.find("WARNING"), std::string::npos) << c.second << ": " << l;
      EXPECT_EQ(l.find("not found"), std::string::npos) << c.second << ": " << l;
      EXPECT_EQ(l.find("can't"), std::string::npos) << c.second << ": " << l;
      EXPECT_EQ(l.find("empty"), std::string::npos) << c.second << ": " << l;
    }
    // The rows hold what the state names.
    for (const content_line& s : states[c.second]) {
      if (s.event != "source") continue;
      const std::vector<std::string> f = split(s.value, ',');
      EXPECT_EQ(row_source(row_of(f[0])), f[1]) << c.second;
    }
  }
  eng_shutdown();
  pack_close();
}
