// The setup screen without a window: the schema and its lookups, the rows filled from the
// store, the writer's lines, the report's checks, the device lists, the learn detection and the
// monitor's names.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "control/midi_in.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/pack.h"
#include "core/str.h"
#include "console/gui_main.h"
#include "console/setup/setup.h"
#include "platform/plat_file.h"
#include "platform/plat_midi.h"
#include "tests/gui/gui_fixture.h"
#include "tests/test_support.h"

namespace {
// Stands in for the hook that tells the setup screen whether MIDI input is open. Tests of learning
// and of the monitor point gui_setup_midi_is_open here, so they need no real device; TearDown sets
// the hook back to null.
int midi_open_yes() { return 1; }

// The store, the row tables, the MIDI monitor and the simulated ports are globals shared by the
// tests of this process, so SetUp and TearDown both reset them. A test that changes another
// global, such as the learn state, has to put it back itself.
class SetupScreen : public GuiSurfaceTest {
 protected:
  // A member is built before SetUp runs and destroyed after TearDown, so the folder outlasts both.
  // The tests name their files by bare relative names.
  testsup::ScratchDir dir;
  void SetUp() override {
    // The base fixture comes up first here and goes down last in TearDown, so the surface it owns
    // is there for the whole of this class's own setup and cleanup.
    GuiSurfaceTest::SetUp();
    cfg_reset();
    // The save tests read the written file back under this name, and expect ".bak" and ".new"
    // beside it.
    str_copy(cfg_file_name, "sormandelix.ini");
    plat_midi_test_clear_ports();
    midi_monitor = midi_monitor_t{};
  }
  void TearDown() override {
    // The pages go before the store and the file name are cleared, the reverse of the order in
    // which load() builds them.
    gui_setup_release();
    gui_setup_midi_is_open = nullptr;
    plat_midi_test_clear_ports();
    midi_monitor = midi_monitor_t{};
    cfg_reset();
    cfg_file_name[0] = 0;
    GuiSurfaceTest::TearDown();
  }
  // The store from lines, the rows from the store, and the pages built (the editors exist).
  void load(std::initializer_list<const char*> lines) {
    // The order matters: the rows take their values from the store, and the pages build their
    // editors from the rows. Nothing is cleared first, so a test that loads several times in a
    // loop calls gui_setup_release and cfg_reset before each further load.
    for (const char* l : lines) cfg_add_line(l);
    gui_setup_rows_load(0);
    gui_setup_pages_build();
  }
  // Finds the first line that begins with head and returns it whole, without its line end, or ""
  // if there is none. A search for "fps_max=3" would return "fps_max=30", so callers compare the
  // result with the full line they expect. The very first line of the text is not found, as no
  // "\r\n" stands before it.
  static std::string line_of(const std::string& text, const std::string& head) {
    const size_t at = text.find("\r\n" + head);
    if (at == std::string::npos) return "";
    // The search starts past the "\r\n" in front of the line, or it would find that one again. If
    // the last line has no line end, the count passed to substr is huge and the rest of the text
    // is returned.
    const size_t end = text.find("\r\n", at + 2);
    return text.substr(at + 2, end - at - 2);
  }
};

// A null name ends the rows that lookups and the writer use. The counts fix each table's size, so
// adding or removing a row means changing the numbers here.
TEST_F(SetupScreen, TablesHoldTheirRowsAndEndBeforeTheMonitor) {
  struct Case {
    config_key* table;
    int rows, comments, active;
  };
  const Case cases[] = {{config_keys_main, 68, 3, 14}, {config_keys_sources, 55, 0, 5},
                        {config_keys_midi_mixer, 66, 0, 0}, {config_keys_midi_misc, 33, 0, 0}};
  // The test adds no lines to the store, yet this call with 1 is expected to leave 14 main rows
  // and 5 source rows active. The other tests pass 0 after filling the store themselves.
  gui_setup_rows_load(1);
  for (const Case& c : cases) {
    int rows = 0, comments = 0, active = 0;
    for (config_key* r = c.table; r->name; ++r, ++rows) {
      comments += r->type == CFG_KEY_COMMENT;
      active += r->active;
    }
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(comments, c.comments);
    EXPECT_EQ(active, c.active);
  }
  // The monitor block follows the MIDI tables: 18 rows, then the end row.
  for (config_key* t : {config_keys_midi_mixer, config_keys_midi_misc}) {
    // Stops at the first row without a name, which is the first monitor row. These rows have a
    // section and a type but no name, so a loop over names never reaches them; their real end is
    // the row with type 0 and a null section.
    config_key* r = t;
    while (r->name) ++r;
    for (int i = 0; i < 18; ++i) EXPECT_EQ(r[i].type, uint32_t(CFG_KEY_MONITOR)) << i;
    EXPECT_STREQ(r[0].section, "Midi Monitor");
    EXPECT_EQ(r[18].type, 0u);
    EXPECT_EQ(r[18].section, nullptr);
  }
}

TEST_F(SetupScreen, LookupsFollowTheActiveRule) {
  // cf1 stands before f4 in the store, yet it wins for aviplay: f4 gives 4, then cf1, the eleventh
  // key in the fixed order, overwrites it with 11. The order of the stored lines plays no part.
  load({"avi_dir=video", "f3=noise", "cf1=aviplay", "f4=aviplay", "f5=nosuchsource"});
  EXPECT_EQ(gui_config_key_find(config_keys_main, "avi_dir"), &config_keys_main[21]);
  EXPECT_EQ(gui_config_key_find_active("avi_dir"), &config_keys_main[21]);
  EXPECT_EQ(gui_config_key_find_active("snap_dir"), nullptr);  // in the table, not in the store
  // "Midi Monitor" is a section title of rows without a name, so looking it up as a key gives
  // null. The next check shows that names are compared with their case.
  EXPECT_EQ(gui_config_key_find(config_keys_midi_mixer, "Midi Monitor"), nullptr);
  EXPECT_EQ(gui_config_key_find(config_keys_main, "AVI_DIR"), nullptr);
  // Function keys in the order f1..f10, cf1..cf10: the later key wins; an unknown source is no row.
  EXPECT_EQ(gui_config_key_find(config_keys_sources, "source_aviplay")->value, 11);
  EXPECT_EQ(gui_config_key_find(config_keys_sources, "source_noise")->value, 3);
}

TEST_F(SetupScreen, RowsTakeTheirValuesFromTheStore) {
  // The lines cover the kinds of value: a choice stored as its position in a list (resolution,
  // display_primary), a plain number, a number above its range, and text.
  load({"resolution=1280x720", "render_cores=2", "display_primary=output", "fps_max=250",
        "state_dir=presets", "bpm_sync=ext", "gui_windowed_type=wide", "midi_mixer_xfade=300"});
  struct Case {
    const char* name;
    int32_t value;
    uint8_t active;
  };
  // fps_max=250 is cut to the row's maximum of 99. loader_priority and display_secondary have no
  // line in the store, so they keep their default value and stay inactive.
  const Case cases[] = {{"resolution", 3, 1},   {"render_cores", 2, 1},     {"display_primary", 2, 1},
                        {"fps_max", 99, 1},     {"loader_priority", 3, 0},  {"display_secondary", 2, 0},
                        {"bpm_sync", 1, 1},     {"gui_windowed_type", 2, 1}};
  for (const Case& c : cases) {
    const config_key* r = gui_config_key_find(config_keys_main, c.name);
    ASSERT_NE(r, nullptr) << c.name;
    EXPECT_EQ(r->value, c.value) << c.name;
    EXPECT_EQ(r->active, c.active) << c.name;
  }
  // 300 is cut to 255 in the same way.
  EXPECT_EQ(gui_config_key_find(config_keys_midi_mixer, "midi_mixer_xfade")->value, 255);
  // For a text row the stored text is returned, and for snap_dir, which is not in the store, the
  // default "snap".
  EXPECT_STREQ(gui_config_row_text(gui_config_key_find(config_keys_main, "state_dir")), "presets");
  EXPECT_STREQ(gui_config_row_text(gui_config_key_find(config_keys_main, "snap_dir")), "snap");
}

TEST_F(SetupScreen, WriterLinesByKind) {
  load({"fps_max=30", "avi_dir=clips", "resolution=1920x1080", "render_cores=4", "f3=noise",
        "midi_mixer_xfade=7", "display_primary=gui", "bpm_sync=int"});
  const std::string text = gui_config_text();
  // rfind with position 0 can match only at the start of the text, so a result of 0 means "begins
  // with". The tests below use the same idiom.
  EXPECT_EQ(text.rfind("###########################\r\n# Sormandelix config file #\r\n"
                       "###########################\r\n# ----------------------------------\r\n"
                       "# Startup & Engine\r\n# ----------------------------------\r\n"
                       "resolution=1920x1080\r\nrender_cores=4\r\n;master_last\r\n",
                       0),
            0u);
  // Inactive rows are written too, with a leading ';' and their current value, so the file shows
  // the user what can be set. A source row and its function key come out as two separate lines.
  const char* const expected[] = {"fps_max=30", ";loader_priority=3", "avi_dir=clips", ";snap_dir=snap",
                                  "display_primary=gui", ";display_secondary=output",
                                  ";output_mode=640x480", "bpm_sync=int", "midi_mixer_xfade=7",
                                  ";midi_mixer_xfade2=0", ";source_noise", "f3=noise",
                                  ";midi_control_device=midi not found"};
  for (const char* e : expected) EXPECT_EQ(line_of(text, e), e) << e;
  // The inactive source with its key: the commented line, then the key line.
  EXPECT_NE(text.find(";source_noise\r\nf3=noise\r\n"), std::string::npos);
  // The empty section title gives an empty middle line.
  EXPECT_NE(text.find("# ----------------------------------\r\n# \r\n# ----------------------------------\r\n"
                      ";midi_touchpad_x=0\r\n"),
            std::string::npos);
  EXPECT_EQ(text.find("Midi Monitor"), std::string::npos);
  // The expected ending is 25 characters long, line end included. It proves that the writer stops
  // at the last named row and puts nothing of the monitor block after it.
  EXPECT_EQ(text.substr(text.size() - 25), ";midi_relative_master=0\r\n");
}

TEST_F(SetupScreen, RowLabelsShowTheKeyWithItsLeader) {
  load({"fps_max=30", "midi_mixer_xfade=7"});
  struct Case {
    config_key* table;
    const char* name;
    const char* on_label;
  };
  // "#01#" is a colour code and "~167~" a glyph by number. The leader fills the space after the
  // name, so a longer name gets fewer "~167~". Rows of the MIDI tables drop their "midi_" prefix
  // and source rows are shown in capitals.
  const Case cases[] = {
      {config_keys_main, "fps_max",
       "#01#~210~~211~#05#~166~fps_max#02#~170~~167~~167~~167~~167~~167~~167~~167~~167~~167~~167~~167~"
       "~167~~167~~167~~167~~167~~167~~212~"},
      {config_keys_main, "log", "#01#~210~~211~#05#~166~log"},  // a flag: no leader
      {config_keys_midi_mixer, "midi_mixer_xfade",
       "#01#~210~~211~#05#~166~mixer_xfade#02#~170~~167~~167~~167~~167~~167~~167~~167~~167~~167~~167~"
       "~167~~167~~167~~212~"},
      {config_keys_sources, "source_noise", "#01#~210~~211~#05#~166~SOURCE_NOISE#02#~170~~167~~167~"
                                            "~167~~167~~167~~167~~167~~167~~167~~167~~167~~167~~212~"},
  };
  for (const Case& c : cases) {
    const config_key* r = gui_config_key_find(c.table, c.name);
    // The switch exists only once the pages are built. The assertion stops the test before a null
    // switch is read on the next line.
    ASSERT_NE(r->active_switch, nullptr) << c.name;
    EXPECT_STREQ(r->active_switch->on_label, c.on_label) << c.name;
  }
  // The comment rows' '#' are glyphs, not colour codes.
  EXPECT_EQ(std::string(config_keys_main[1].active_switch->off_label).rfind("#05#~200~~201~~166~~35~ Sormandelix", 0), 0u);
}

TEST_F(SetupScreen, LongStoredTextIsWrittenBackWhole) {
  // The path is 110 characters long: 13 in front, 90 times 'x' and 7 behind. If the writer took
  // the text from the narrower edit field, the saved path would be cut and the user's folder lost.
  const std::string path = "/media/clips/" + std::string(90, 'x') + "/states";  // wider than the field
  cfg_add_line(("state_dir=" + path).c_str());
  gui_setup_rows_load(0);
  gui_setup_pages_build();
  EXPECT_NE(gui_config_text().find("\r\nstate_dir=" + path + "\r\n"), std::string::npos);
}

TEST_F(SetupScreen, SaveKeepsThePreviousVersionAsBackup) {
  load({"fps_max=30"});
  testsup::write_file("sormandelix.ini", "first\n");
  ASSERT_EQ(gui_config_save(), 1);
  EXPECT_EQ(testsup::read_file("sormandelix.ini.bak"), "first\n");
  const std::string saved = testsup::read_file("sormandelix.ini");
  // The old file's "first" matches no row, so it is carried over behind the generated text, and
  // its "\n" becomes "\r\n".
  EXPECT_EQ(saved, gui_config_text() + "first\r\n");  // a line without a row stays
  // Changes the row directly, as an editor would. The save reads the rows, so the store need not
  // be touched.
  gui_config_key_find(config_keys_main, "fps_max")->value = 40;
  ASSERT_EQ(gui_config_save(), 1);
  // The backup holds the file as it was just before this save, not the oldest version: "first"
  // alone is gone from it now.
  EXPECT_EQ(testsup::read_file("sormandelix.ini.bak"), saved);
  EXPECT_NE(testsup::read_file("sormandelix.ini").find("\r\nfps_max=40\r\n"), std::string::npos);
  // The new text is written under ".new" before it takes the real name; a finished save leaves no
  // such file behind.
  EXPECT_FALSE(plat_exists("sormandelix.ini.new"));
}

// The screen writes its rows anew; every other line of the file (keys it has no row for, the
// user's comments, blank lines, a key naming a source it does not list) stays, in order, and
// a second save keeps them in ".bak" too.
TEST_F(SetupScreen, SaveKeepsTheLinesItHasNoRowFor) {
  // Line ends are mixed on purpose. fps_max, log, source_noise, f3 and osc_port have rows, so
  // their lines, the commented ones included, are replaced by the rows' output. The rest must
  // survive, among them f4, whose source is not in the table.
  const std::string mine =
      "# my show\nres_x=640\nfps_max=30\n;log\r\nsource_noise\nf3=noise\nf4=unknownclip\n"
      "RES_Y = 480\n\nfps_video=25\n; osc_port=7000\nosc_port=7001\n";
  testsup::write_file("sormandelix.ini", mine);
  load({"res_x=640", "fps_max=30", "source_noise", "f3=noise", "f4=unknownclip", "res_y=480",
        "fps_video=25", "osc_port=7001"});
  // Kept lines retain their spelling and spacing ("RES_Y = 480") and the blank line, but all end
  // in "\r\n" now.
  const std::string kept = "# my show\r\nres_x=640\r\nf4=unknownclip\r\nRES_Y = 480\r\n\r\nfps_video=25\r\n";
  ASSERT_EQ(gui_config_save(), 1);
  const std::string first = testsup::read_file("sormandelix.ini");
  EXPECT_EQ(first, gui_config_text() + kept);
  EXPECT_NE(first.find("\r\nfps_max=30\r\n"), std::string::npos);
  EXPECT_NE(first.find("\r\nosc_port=7001\r\n"), std::string::npos);
  // The backup is the old file byte for byte, mixed line ends included.
  EXPECT_EQ(testsup::read_file("sormandelix.ini.bak"), mine);
  // The rows' own lines are not doubled by a second save; the kept lines reach ".bak".
  gui_config_key_find(config_keys_main, "fps_max")->value = 45;
  ASSERT_EQ(gui_config_save(), 1);
  // After the second save the kept lines are there once. Had the rows' own lines from the first
  // save been taken for the user's, they would have been appended again.
  EXPECT_EQ(testsup::read_file("sormandelix.ini"), gui_config_text() + kept);
  EXPECT_EQ(testsup::read_file("sormandelix.ini.bak"), first);
}

TEST_F(SetupScreen, FailedSaveLeavesFileAndBackupAsTheyWere) {
  load({});
  testsup::write_file("sormandelix.ini", "mine\n");
  testsup::write_file("sormandelix.ini.bak", "older\n");
  // A folder of that name makes opening the new file fail. As this happens before the real file or
  // its backup is replaced, both must come through unchanged.
  ASSERT_EQ(plat_mkdir_p("sormandelix.ini.new"), 0);  // the new file cannot be written
  // Remembers the log position, so that the check at the end sees messages from this save and none
  // from earlier.
  const int mark = log_count();
  EXPECT_EQ(gui_config_save(), 0);
  EXPECT_EQ(testsup::read_file("sormandelix.ini"), "mine\n");
  EXPECT_EQ(testsup::read_file("sormandelix.ini.bak"), "older\n");
  EXPECT_NE(std::string(gui_setup_save_error).find("SAVE FAILED"), std::string::npos);
  EXPECT_TRUE(testsup::log_has_since(mark, "not saved"));
}

TEST_F(SetupScreen, ReportChecksFoldersAndFiles) {
  struct Case {
    std::initializer_list<const char*> lines;
    const char* summary;
    const char* line;  // a report line that must be there, or null
  };
  // This folder exists under "dat" but not at the top level. The fourth case expects it to count
  // as an error beside missing2, two in all, so "dat" is no substitute place for output folders.
  ASSERT_EQ(plat_mkdir_p("dat/onlydat"), 0);
  ASSERT_EQ(plat_mkdir_p("here"), 0);
  // A replay file, by contrast, is looked for in "dat": "replay=take.ctl" finds this one, and the
  // message for a file that is not there names "dat/nothere.ctl".
  testsup::write_file("dat/take.ctl", "0 ; end\n");
  const Case cases[] = {
      {{"avi_dir=missing"}, "#FD#[! ^O1^O ERROR FOUND !]\n",
       "* INVALID OUTPUT DIRECTORY for saving AVI video files: missing\n"},
      {{}, "#F3#NO ERRORS FOUND", nullptr},
      {{"replay=take.ctl", "avi_dir=here"}, "#F3#NO ERRORS FOUND", nullptr},
      {{"avi_dir=onlydat", "snap_dir=missing2"}, "#FD#[! ^O2^O ERRORS FOUND !]\n",
       "* INVALID OUTPUT DIRECTORY for saving TGA image snapshots: missing2\n"},
      {{"replay=nothere.ctl"}, "#FD#[! ^O1^O ERROR FOUND !]\n",
       "* MISSING REPLAY FILE for CTL timeline script recordings: dat/nothere.ctl\n"},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty store and released pages, or the lines of the case before
    // would add their errors to the count.
    cfg_reset();
    gui_setup_release();
    for (const char* l : c.lines) cfg_add_line(l);
    gui_setup_rows_load(0);
    gui_setup_pages_build();
    gui_config_report_build();
    const std::string report = gui_setup_report;
    EXPECT_EQ(report.rfind("*** CONFIG #F1#SORMANDELIX.INI#F7# ERROR REPORT ***\n \n", 0), 0u) << report;
    // The summary is the last thing in the report, so it is compared with the tail of the same
    // length.
    EXPECT_EQ(report.substr(report.size() - std::strlen(c.summary)), c.summary) << report;
    if (c.line) {
      EXPECT_NE(report.find(c.line), std::string::npos) << report;
    }
  }
}

// A first start edits the new configuration's lines: every file they name is in the data, so
// the report of a fresh folder finds nothing missing.
TEST_F(SetupScreen, NewConfigurationReportsNoError) {
  // Links the built data pack into the test's folder, so that files which exist only inside the
  // pack, not on disk, are found by the report.
  std::filesystem::create_symlink(testsup::build_dir() + "/sormandelix.dat", "sormandelix.dat");
  ASSERT_EQ(pack_open(""), 0);
  cfg_setup_defaults();
  ASSERT_STREQ(cfg_get("replay"), "welcome.crs");
  gui_setup_rows_load(0);
  gui_setup_pages_build();
  gui_config_report_build();
  pack_close();
  const std::string report = gui_setup_report;
  EXPECT_EQ(report.find("MISSING"), std::string::npos) << report;
  EXPECT_EQ(gui_setup_error_count, 0) << report;
}

// A fresh folder's screen saved as it stands keeps the event receiver on this machine: the
// "osc_ip" line names the loopback address, and so does the line the engine reads once the
// user switches the receiver's rows on without typing an address.
TEST_F(SetupScreen, SavedDefaultsKeepTheReceiverOnThisMachine) {
  cfg_setup_defaults();
  gui_setup_rows_load(0);
  gui_setup_pages_build();
  ASSERT_EQ(gui_config_save(), 1);
  // The row is still inactive, so the address appears in a commented line; it is already the
  // loopback address there.
  EXPECT_EQ(line_of(testsup::read_file("sormandelix.ini"), ";osc_ip="), ";osc_ip=127.0.0.1");
  gui_config_key_find(config_keys_main, "osc_ip")->active = 1;
  gui_config_key_find(config_keys_main, "osc_port")->active = 1;
  ASSERT_EQ(gui_config_save(), 1);
  // Empties the store and reads the file again, so the checks below see what was written to disk
  // and not values left in memory.
  cfg_reset();
  cfg_fill("sormandelix.ini");
  EXPECT_STREQ(cfg_get("osc_ip"), "127.0.0.1");
  EXPECT_STREQ(cfg_get("osc_port"), "7777");
}

TEST_F(SetupScreen, DeviceListsSayWhenNothingIsThere) {
  // Called twice on purpose: the list is rebuilt, not extended, so the count stays 1.
  gui_setup_midi_names();
  gui_setup_midi_names();
  ASSERT_EQ(gui_setup_midi_in_count(), 1);
  ASSERT_EQ(gui_setup_midi_out_count(), 1);
  EXPECT_STREQ(gui_setup_midi_in_name(0), "midi not found");
  EXPECT_STREQ(gui_setup_midi_out_name(0), "midi not found");
  // Labels have a fixed width of 25 characters: the 14 of "midi not found" are padded with 11
  // spaces, and the 30 of the port added below are cut after 'y'. The real port also takes the
  // place of the placeholder entry.
  EXPECT_STREQ(gui_setup_midi_in_label(0), "midi not found           ");
  plat_midi_test_add_port("abcdefghijklmnopqrstuvwxyz#~^%");
  gui_setup_midi_names();
  ASSERT_EQ(gui_setup_midi_in_count(), 1);
  EXPECT_STREQ(gui_setup_midi_in_label(0), "abcdefghijklmnopqrstuvwxy");
}

// A stored device that no port lists now (unplugged) keeps its name through a save, with no
// port at all and with another device plugged in.
TEST_F(SetupScreen, StoredDeviceNotPluggedInKeepsItsName) {
  // With no port the list is "midi not found" and then "my keys"; with another device it is "other
  // keys" and then "my keys". Two settings name "my keys", but it is added once, so the count is 2
  // both times.
  for (const char* port : {"", "other keys"}) {
    gui_setup_release();
    cfg_reset();
    plat_midi_test_clear_ports();
    if (port[0]) plat_midi_test_add_port(port);
    load({"midi_control_device=my keys", "midi_sync_device=my keys", "midi_launch_device_out=pads out"});
    const std::string text = gui_config_text();
    for (const char* line : {"midi_control_device=my keys", "midi_sync_device=my keys",
                             "midi_launch_device_out=pads out"})
      EXPECT_EQ(line_of(text, line), line) << "port \"" << port << "\"";
    // The kept name is listed once, after the ports.
    EXPECT_EQ(gui_setup_midi_in_count(), 2) << port;
    EXPECT_STREQ(gui_setup_midi_in_name(1), "my keys") << port;
  }
}

TEST_F(SetupScreen, LearnTakesSevenOfOneControllerInARow) {
  load({"midi_control_device=x"});
  gui_setup_midi_is_open = midi_open_yes;
  config_key* row = gui_config_key_find(config_keys_midi_mixer, "midi_mixer_blur");
  struct Case {
    std::vector<uint8_t> controllers;  // oldest first, all after the click
    int32_t value;
  };
  // The run must be unbroken. In the second case 9 splits the sevens into two runs of three, so
  // nothing is learned; in the third, seven more follow the 9 and the row takes 7. Six in a row
  // are not enough.
  const Case cases[] = {{{7, 7, 7, 7, 7, 7, 7}, 7},
                        {{7, 7, 7, 9, 7, 7, 7}, 0},
                        {{7, 7, 7, 9, 7, 7, 7, 7, 7, 7, 7}, 7},
                        {{7, 7, 7, 7, 7, 7}, 0}};
  for (const Case& c : cases) {
    midi_monitor = midi_monitor_t{};
    row->value = 0;
    eng_time_ms = 1000;
    // Sets up by hand the state that a click on a row's learn button leaves: 1 means waiting, and
    // it turns to 2 once a controller is taken.
    gui_setup_learn = 1;
    gui_setup_learn_row = row;
    gui_setup_learn_start = 1000;
    row->learning = 1;
    for (uint8_t cc : c.controllers) {
      midi_monitor_entry& e = midi_monitor.list[midi_monitor.list_count++];
      e.controller = cc;
      // list_count has already been raised, so the first entry gets time 1002, later than the
      // start at 1000. All entries thus count as arriving after the click.
      e.time = 1001 + midi_monitor.list_count;
    }
    // Detection runs as part of drawing the monitor; without this call the entries would just sit
    // in the list.
    gui_setup_monitor.pixel_draw(728, 72, &gui_setup_monitor);
    EXPECT_EQ(row->value, c.value) << c.controllers.size();
    EXPECT_EQ(gui_setup_learn, c.value ? 2 : 1);
  }
  // The last case leaves the learn state at 1, and it is a global, so it is cleared for the tests
  // that follow.
  gui_setup_learn = 0;
}

TEST_F(SetupScreen, MonitorNamesTheLastActiveRowAndFlashesBoth) {
  load({"midi_control_device=x", "midi_mixer_xfade=7", "midi_mixer_contrast=7"});
  gui_setup_midi_is_open = midi_open_yes;
  config_key* blur = gui_config_key_find(config_keys_midi_mixer, "midi_mixer_blur");
  // The row carries the controller number of the second entry but is not active, so it must
  // neither give that entry a name nor flash.
  blur->value = 9;  // inactive
  eng_time_ms = 5000;
  midi_monitor.list[0].controller = 7;
  midi_monitor.list[1].controller = 9;
  midi_monitor.list_count = 2;
  midi_monitor.count = 2;
  gui_setup_monitor_translate();
  // Controller 7 belongs to both xfade and contrast. The later row gives the name, without its
  // "midi_" prefix, while both rows are marked as hit.
  EXPECT_STREQ(gui_setup_monitor_translation(0), "mixer_contrast");
  EXPECT_STREQ(gui_setup_monitor_translation(1), "");
  EXPECT_EQ(gui_config_key_find(config_keys_midi_mixer, "midi_mixer_xfade")->hit, 1);
  EXPECT_EQ(gui_config_key_find(config_keys_midi_mixer, "midi_mixer_contrast")->hit, 1);
  EXPECT_EQ(blur->hit, 0);
}

TEST_F(SetupScreen, UnansweredQuestionIsWithdrawnAfterTenSeconds) {
  load({});
  eng_time_ms = 1000;
  gui_setup_prompt = 1;
  gui_setup_prompt_time = 1000;
  eng_time_ms = 11000;
  // Building the question line is also what checks the timeout. At exactly 10000 ms the question
  // stays; one millisecond later it is withdrawn.
  gui_setup_prompt_line(0, nullptr);
  EXPECT_EQ(gui_setup_prompt, 1);
  eng_time_ms = 11001;
  gui_setup_prompt_line(0, nullptr);
  EXPECT_EQ(gui_setup_prompt, 0);
}

TEST_F(SetupScreen, BringUpSizesTheScreenAndForgetsPendingInput) {
  struct Case {
    int32_t w, h, cols, rows;
  };
  // A cell is 8 by 8 pixels and partial cells are dropped: 1366 / 8 = 170.75 gives 170 columns.
  // The clip limits checked below stay in pixels, so there the last one is 1365.
  const Case cases[] = {{800, 600, 100, 75}, {1366, 768, 170, 96}, {960, 640, 120, 80}};
  for (const Case& c : cases) {
    gui_display_width = c.w;
    gui_display_height = c.h;
    // Plants a held capture and a pending click, as left over from another screen. If init did not
    // clear them, the new screen would act on input meant for the old one.
    gui_capture.held = 1;
    gui_input.kind = 1;
    gui_input.left_pressed = 1;
    gui_setup_init(0);
    EXPECT_EQ(gui_area.w, c.cols);
    EXPECT_EQ(gui_area.h, c.rows);
    EXPECT_EQ(gui_cols, c.cols);
    EXPECT_EQ(gui_surface.clip_x1, c.w - 1);
    EXPECT_EQ(gui_surface.clip_y1, c.h - 1);
    EXPECT_EQ(gui_pointer_x, 512);
    EXPECT_EQ(gui_pointer_y, 384);
    EXPECT_EQ(gui_capture.held, 0);
    EXPECT_EQ(gui_input.kind, 0);
    EXPECT_EQ(gui_input.left_pressed, 0);
    EXPECT_EQ(gui_setup_main_window.open, 1);
  }
}

TEST_F(SetupScreen, QuestionLineCyclesItsColours) {
  load({});
  gui_setup_prompt_time = 0;
  struct Case {
    uint8_t question;
    int32_t now;
    const char* head;  // the first characters
    const char* tail;  // the hint frame's last character
  };
  // The tail spells the hint as character codes, each behind its own colour: ~40~ ~32~ ~32~ ~89~
  // ~41~ is "(  Y)". The time moves both the colours and the hint's frame, so each case pairs its
  // time with its own text.
  const Case cases[] = {
      // t = 0, hint "(  Y)"; its last character is character 28 of the line
      {1, 0, "#08# #0a# #0c# #0f# #01#S#07#A", "#08#~40~#0a#~32~#0c#~32~#0f#~89~#01#~41~"},
      {2, 201, "#0a#S#0c#A#0f#V#01#E", "#0a#~40~#0c#~32~#0f#~89~#01#~47~#07#~41~"},  // t = 1, "( Y/)"
      {3, 7 + 400, "#0f# #08#F#0a#O", "#04# #0f#~40~#08#~89~#0a#~47~#0c#~78~#0f#~41~"},  // t = 7, "(Y/N)"
  };
  for (const Case& c : cases) {
    gui_setup_prompt = c.question;
    gui_setup_answer = 0;
    // The question is asked at the current time, so its age is 0 and the ten-second timeout cannot
    // withdraw it here.
    gui_setup_prompt_time = c.now;
    eng_time_ms = c.now;
    const std::string line = gui_setup_prompt_line(0, nullptr);
    EXPECT_EQ(line.rfind(c.head, 0), 0u) << line;
    EXPECT_EQ(line.substr(line.size() - std::strlen(c.tail)), c.tail) << line;
  }
}

TEST_F(SetupScreen, BannerColoursRunAlongTheText) {
  eng_time_ms = 3;
  const std::string b = gui_setup_banner(0, nullptr);
  EXPECT_EQ(b.rfind("#0f#T#01#O#07#L#04#V#0f#E#08#K", 0), 0u) << b;
  // Each character, spaces included, has a four-character colour code in front, which makes five
  // characters of output for one of text.
  EXPECT_EQ(b.size(), std::strlen("TOLVEK presents - Q5R HD - xmas 2015 release") * 5);
}

// The toggle changes just the first token between "fs" and "win"; the others stay as they are. The
// flag is a global and is set back to 1 at the end.
TEST_F(SetupScreen, LaunchTokensFollowTheToggle) {
  gui_launch_fullscreen = 1;
  EXPECT_EQ(gui_setup_launch_tokens(), "fs hdr fgpu");
  gui_launch_fullscreen = 0;
  EXPECT_EQ(gui_setup_launch_tokens(), "win hdr fgpu");
  gui_launch_fullscreen = 1;
}
}  // namespace
