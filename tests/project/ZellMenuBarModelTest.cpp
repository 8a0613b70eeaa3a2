/*
 * Builds the program's six menus over a transport bar whose callbacks are replaced by recorders,
 * and checks both directions: what each menu shows for a given state, and which command each item
 * id sets off. The fixture's fields are the state; the bar's queries read them whenever a menu is
 * built, and the bar's commands append a line of text to one shared list. A test therefore sets
 * the fields, builds a menu or selects an id, then compares text. For the File menu the order
 * matters, since its recent and example ids are resolved against the lists taken when it was last
 * built.
 */
#include "../engine/EngineTestSupport.h"
#include "MenuTestSupport.h"

#include "app/Settings.h"
#include "project/ZellMenuBarModel.h"
#include "tracks/TransportBar.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// A base class rather than a member of the fixture: bases are constructed in the order they are
// listed, so JUCE is initialised before the engine fixture is built and shut down after it is
// gone.
struct GuiFirst
{
    juce::ScopedJuceInitialiser_GUI gui;
};

/** A transport bar whose queries answer as the test sets them and whose commands note their calls. */
struct MenuFixture : protected GuiFirst, public engine::test::EngineFixture
{
    MenuFixture()
    {
        auto& b = bar;
        // The text is captured by value because the returned function runs long after the
        // parameter has gone.
        const auto note = [this] (const juce::String& what) { return [this, what] { calls.add (what); }; };
        // For commands that are handed the new state, so that the test sees which way the switch
        // went: "mixer" with true is noted as "mixer on".
        const auto noteFlag = [this] (const juce::String& what)
        { return [this, what] (bool on) { calls.add (what + (on ? " on" : " off")); }; };
        // Reads the flag at each call, so a test that changes it after construction changes the
        // answer of every query set to this.
        const auto yes = [this] { return ticks; };

        b.getRecentProjects = [this] { return recent; };
        b.getExampleSongs = [this] { return examples; };
        b.onNewProject = note ("new");
        b.onOpenProject = note ("open");
        b.onOpenRecentProject = [this] (const juce::String& p) { calls.add ("open recent " + p); };
        b.onRemoveRecentProject = [this] (const juce::String& p) { calls.add ("remove recent " + p); };
        b.onClearRecentProjects = note ("clear recent");
        b.onOpenExampleSong = [this] (const juce::String& n) { calls.add ("example " + n); };
        b.onSave = note ("save");
        b.onSaveAs = note ("save as");
        b.onExportMix = note ("export mix");
        b.onExportStems = note ("export stems");
        b.onExportMidi = note ("export midi");
        b.onQuit = note ("quit");
        // All Edit menu commands arrive through this one callback with the item's id, so Undo is
        // noted as "edit 1".
        b.onEditCommand = [this] (int id) { calls.add ("edit " + juce::String (id)); };
        b.onTempoAndTimeSignature = note ("tempo map");
        b.onOpenRiffmill = note ("riffmill");
        b.onShowUserGuide = note ("guide");
        b.onShowNoSoundCheck = note ("no sound");
        b.onCheckForUpdates = note ("check updates");
        b.onShowAbout = note ("about");
        b.onZoomToFit = note ("zoom to fit");
        b.onShowAudioSettings = note ("audio settings");
        b.onShowMidiMonitor = note ("midi monitor");
        // The toggles take no argument, unlike the show and float commands, so their notes carry
        // no on or off.
        b.onToggleGlobalWarp = note ("warp");
        b.onToggleEdgeFades = note ("fades");
        b.onToggleHoverHints = note ("hints");
        b.onToggleUpdateCheck = note ("update check");
        b.onToggleKeyboardFollowsSelection = note ("keyboard follows");
        b.onMidiRecordReplace = noteFlag ("replace");
        b.onWaveformZoom = [this] (float z) { calls.add ("waveform " + juce::String (z)); };
        b.onUiScale = [this] (float s) { calls.add ("ui " + juce::String (s)); };
        b.getWaveformZoom = [this] { return waveformZoom; };
        b.getUiScale = [this] { return uiScale; };
        b.isMidiRecordReplace = yes;
        b.onShowBrowser = noteFlag ("browser");
        b.onShowMixer = noteFlag ("mixer");
        b.onShowKeyboard = noteFlag ("keyboard");
        b.onShowTempoTrack = noteFlag ("tempo track");
        b.onShowKeyTrack = noteFlag ("key track");
        b.onShowChordTrack = noteFlag ("chord track");
        b.onShowMasterMeter = noteFlag ("master meter");
        b.onFloatMixer = noteFlag ("float mixer");
        b.onFloatKeyboard = noteFlag ("float keyboard");

        // The braced list compiles only while all these queries have the same type. The last one
        // enables an item of the Edit menu instead of ticking one.
        for (auto* query :
             {&b.isBrowserShown, &b.isMixerShown, &b.isKeyboardShown, &b.isTempoTrackShown, &b.isKeyTrackShown,
              &b.isChordTrackShown, &b.isMasterMeterShown, &b.isMixerFloating, &b.isKeyboardFloating, &b.isGlobalWarpOn,
              &b.isEdgeFadesOn, &b.isHoverHintsOn, &b.isUpdateCheckOn, &b.isKeyboardFollowingSelection,
              &b.hasTurnedOffPlugins})
            *query = yes;
    }

    // The return-to-start command writes this setting outside the fixture, so it is blanked after
    // each test to keep one test's choice from reaching the next.
    ~MenuFixture() override { zell::settings::setString ("returnToStart", {}); }

    // Builds the menu afresh on each call, from the state the fields have at that moment.
    juce::StringArray menu (int index) { return MenuLines::of (model.getMenuForIndex (index, {})); }

    TransportBar bar{engine};
    // Holds on to the bar, so it must be declared after it.
    ZellMenuBarModel model{bar};
    juce::StringArray calls, recent, examples;
    bool ticks = true;
    // The zoom matches an entry exactly, while the scale lies slightly off 1.25 to show that the
    // tick allows for a small difference.
    float waveformZoom = 4.0f, uiScale = 1.255f;
};
} // namespace

TEST_F (MenuFixture, EveryMenuShowsItsItemsTicksAndStates)
{
    // The paths are shown by name alone. Entry i gets id 20 + i to open it and 40 + i to remove
    // it, so Demo at index 1 has 21 and 41; example songs count up from 200.
    recent = {"/songs/Night Drive/Night Drive.zellbox", "/songs/Demo/Demo.zellbox"};
    examples = {"Night Drive", "Song 2"};
    // This tick comes from the bar's own flag and not from a query, so it has to be set here.
    bar.setReturnToStart (true);

    struct Case
    {
        int index;
        juce::StringArray lines;
    };

    // In the expected lines "> " opens a submenu, two spaces mark each level inside it, "---" is a
    // separator, "[x]" a tick and "(off)" a disabled item. Ids repeat between menus and mean
    // something only together with the menu's index.
    const Case cases[] = {
        {0,
         {"1 New",
          "2 Open...",
          "> Open Recent",
          "  > Night Drive",
          "    20 Open",
          "    40 Remove from list",
          "  > Demo",
          "    21 Open",
          "    41 Remove from list",
          "  ---",
          "  19 Clear all recent",
          "> Open example song",
          "  200 Night Drive",
          "  201 Song 2",
          "---",
          "3 Save  (Ctrl+S)",
          "4 Save As...  (Ctrl+Shift+S)",
          "---",
          "> Export",
          "  5 Mix (audio: WAV / FLAC / OGG / MP3)...",
          "  6 Stems (one audio file per track)...",
          "  8 Song as MIDI file...",
          "---",
          "7 Exit"}},
        {1,
         {"1 Undo   (Ctrl+Z)",
          "2 Redo   (Ctrl+Y)",
          "---",
          "3 Cut    (Ctrl+X)",
          "4 Copy   (Ctrl+C)",
          "5 Paste  (Ctrl+V)",
          "6 Duplicate  (Ctrl+D)",
          "7 Delete (Del)",
          "---",
          "8 Split at playhead  (S)",
          "9 Glue selected clips  (G)",
          "---",
          "10 Delete region  (Alt-drag ruler, then Del)",
          "11 Ripple delete region  (close the gap on tracks, chords + tempo)",
          "12 Insert bars...  (blank bars; everything after moves later)",
          "---",
          "13 Duplicate section  (a copy right after it)",
          "14 Copy section to...",
          "15 Move section to...",
          "16 Delete section  (close the gap)",
          "---",
          "17 Turn plugins on again  (those that crashed or stopped Zellbox)",
          "---",
          "99 Tip: right-click a track or clip for more editing options (off)"}},
        {2,
         {"1 Browser [x]", "2 Mixer [x]", "3 Keyboard [x]", "4 Tempo track [x]", "6 Key track [x]", "5 Chord track [x]",
          "---", "12 Floating master (meter, volume, mono check) [x]", "---", "20 Zoom to fit (show all)   F",
          "> Waveform size (display only)", "  40 Normal (true size)", "  41 2x taller", "  42 4x taller [x]",
          "  43 8x taller", "---", "10 Float mixer [x]", "11 Float keyboard [x]"}},
        {3,
         {"1 Audio & input settings...", "3 MIDI monitor (diagnostic)...", "---", "> UI size (accessibility)",
          "  30 100%", "  31 125% [x]", "  32 150%", "  33 175%", "---", "4 On Stop, go back to where play started [x]",
          "5 Warp audio to project tempo (all clips) [x]", "6 Short fades at cut edges (stops clicks) [x]",
          "7 Show hover hints [x]", "8 Check for updates (once a week) [x]",
          "9 Selected track plays from your MIDI keyboard [x]", "---", "> MIDI recording: Replace",
          "  40 Overdub - a new pass merges into the clip", "  41 Replace - a new pass overwrites what was there [x]"}},
        {4, {"2 Tempo & time signature...", "1 Riffmill..."}},
        {5, {"1 User guide...", "5 Why is there no sound?...", "3 Check for updates now", "---", "4 About Zellbox..."}},
    };

    EXPECT_EQ (model.getMenuBarNames(), juce::StringArray ({"File", "Edit", "View", "Preferences", "Song", "Help"}));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        // Comparing the joined text also catches a wrong order, a missing line or an extra one.
        EXPECT_EQ (menu (c.index).joinIntoString ("\n"), c.lines.joinIntoString ("\n"));
    }
}

TEST_F (MenuFixture, EmptyListsAndQueriesLeaveItemsOffAndUnticked)
{
    ticks = false;
    // Both lists are still empty here, so their submenus are disabled rather than left out.
    const auto file = menu (0);
    EXPECT_TRUE (file.contains ("> Open Recent (off)")) << file.joinIntoString ("\n");
    EXPECT_TRUE (file.contains ("> Open example song (off)"));
    // Searched in the joined text because the line itself would carry an indent and an id.
    EXPECT_FALSE (file.joinIntoString ("\n").contains ("Clear all recent"));
    EXPECT_TRUE (menu (3).contains ("> MIDI recording: Overdub"));

    // Empty queries read as off, and a switch then goes on.
    bar.isMixerShown = nullptr;
    // The match is on the whole line, so a ticked "2 Mixer [x]" would not pass.
    EXPECT_TRUE (menu (2).contains ("2 Mixer"));
    model.menuItemSelected (2, 2);
    EXPECT_EQ (calls, juce::StringArray ("mixer on"));

    struct Case
    {
        float scale;
        const char* ticked;
    };

    // 1.255 is near enough to 1.25 to tick 125%, but 1.3 is 0.05 away and ticks nothing.
    const Case scales[] = {{1.3f, ""}, {1.255f, "  31 125% [x]"}, {1.0f, "  30 100% [x]"}, {1.75f, "  33 175% [x]"}};

    for (const auto& c : scales)
    {
        SCOPED_TRACE (c.scale);
        uiScale = c.scale;
        juce::StringArray ticked;

        // Only the UI size lines of this menu contain a percent sign, so ticks on other items are
        // left out. A second ticked size would show up in the joined text.
        for (const auto& line : menu (3))
            if (line.endsWith ("[x]") && line.contains ("%"))
                ticked.add (line);

        EXPECT_EQ (ticked.joinIntoString ("|"), c.ticked);
    }
}

TEST_F (MenuFixture, EveryItemCallsItsCommand)
{
    recent = {"/songs/A/A.zellbox", "/songs/B/B.zellbox"};
    examples = {"Night Drive"};
    // With every query answering false, a switch is expected to go on, hence the "on" in the cases
    // below.
    ticks = false;

    struct Case
    {
        int index, id;
        const char* call;
    };

    // An empty call means the id sets nothing off, as with the tip, 99. The two recording modes
    // give a fixed state whatever the query says, and an unknown id in the Help menu, 77, opens
    // the guide.
    const Case cases[] = {
        {0, 1, "new"},
        {0, 2, "open"},
        {0, 21, "open recent /songs/B/B.zellbox"},
        {0, 40, "remove recent /songs/A/A.zellbox"},
        {0, 19, "clear recent"},
        {0, 200, "example Night Drive"},
        {0, 3, "save"},
        {0, 4, "save as"},
        {0, 5, "export mix"},
        {0, 6, "export stems"},
        {0, 8, "export midi"},
        {0, 7, "quit"},
        {1, 1, "edit 1"},
        {1, 16, "edit 16"},
        {1, 99, ""},
        {1, 17, "edit 17"},
        {1, 18, ""},
        {2, 1, "browser on"},
        {2, 6, "key track on"},
        {2, 5, "chord track on"},
        {2, 12, "master meter on"},
        {2, 20, "zoom to fit"},
        {2, 40, "waveform 1"},
        {2, 43, "waveform 8"},
        {2, 10, "float mixer on"},
        {2, 11, "float keyboard on"},
        {3, 1, "audio settings"},
        {3, 3, "midi monitor"},
        {3, 31, "ui 1.25"},
        {3, 33, "ui 1.75"},
        {3, 5, "warp"},
        {3, 6, "fades"},
        {3, 7, "hints"},
        {3, 8, "update check"},
        {3, 9, "keyboard follows"},
        {3, 40, "replace off"},
        {3, 41, "replace on"},
        {4, 2, "tempo map"},
        {4, 1, "riffmill"},
        {5, 1, "guide"},
        {5, 5, "no sound"},
        {5, 3, "check updates"},
        {5, 4, "about"},
        {5, 77, "guide"},
    };

    menu (0); // the File menu keeps the lists it was built with

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.index) + "/" + juce::String (c.id));
        calls.clear();
        model.menuItemSelected (c.id, c.index);
        EXPECT_EQ (calls.joinIntoString ("|"), c.call);
    }

    // The recorded calls show only the callback; this checks that the bar's own button went on
    // with it when the case {2, 5} switched the chord track on.
    EXPECT_TRUE (bar.chordTrackButton.getToggleState());

    // The list shrank since the menu was built: an entry beyond it names nothing.
    recent = {"/songs/A/A.zellbox"};
    // Rebuilding takes in the shorter list. Ids 21 and 41 now mean index 1 of a single recent
    // project, and 201 means index 1 of a single example, so each is one past the end.
    menu (0);
    calls.clear();
    model.menuItemSelected (21, 0);
    model.menuItemSelected (41, 0);
    model.menuItemSelected (201, 0);
    EXPECT_TRUE (calls.isEmpty()) << calls.joinIntoString ("|");

    // Return to start flips the bar's flag and is kept at once.
    model.menuItemSelected (4, 3);
    EXPECT_TRUE (bar.isReturningToStart());
    // The default given is the opposite of the expected value, here and below, so a setting that
    // was not written cannot pass.
    EXPECT_TRUE (zell::settings::getBool ("returnToStart", false));
    model.menuItemSelected (4, 3);
    EXPECT_FALSE (bar.isReturningToStart());
    EXPECT_FALSE (zell::settings::getBool ("returnToStart", true));
}
