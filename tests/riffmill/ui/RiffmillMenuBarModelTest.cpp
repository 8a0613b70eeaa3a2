/*
 * Builds a real panel with a menu bar model over it and checks both directions between them: what
 * the menus show for a given panel state, and what choosing an item does to the panel. Menus are
 * flattened to lines of text so that ids, wording, ticks and disabled items can be compared at
 * once. Choices are sent as an item id plus a menu index, and their effect is read from the
 * recorded hook calls, the sketch's JSON, the undo history or the editor windows. Some ids, such
 * as those of the progressions, count only after the menu that lists them has been built, so
 * several tests build a menu before choosing from it.
 */
#include "app/Toast.h"
#include "app/UserGuide.h"
#include "riffmill/model/SketchFiles.h"
#include "riffmill/ui/FillPatternEditorWindow.h"
#include "riffmill/ui/PitchedPatternEditorWindows.h"
#include "riffmill/ui/RiffmillMenuBarModel.h"
#include "riffmill/ui/RiffmillNativePanel.h"
#include "riffmill/ui/SectionRow.h"

#include "../engine/RenderTestSongs.h"
#include "../model/ModelTestHost.h"

#include <gtest/gtest.h>

namespace
{
/** Each item of a menu as "id text", with "[x]" when ticked and "(off)" when disabled; submenus indented. */
juce::StringArray itemsOf (const juce::PopupMenu& menu, const juce::String& indent = {})
{
    juce::StringArray out;

    // The iterator stays on one level by default; submenus are reached by the recursion below,
    // which is what gives them their indent.
    for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
    {
        const auto& item = items.getItem();

        if (item.isSeparator)
        {
            out.add (indent + "-");
            continue;
        }

        // A submenu shows ">" in place of its id, and the tick comes before the off mark. The
        // second sketch, when shown, reads "101 Beta [x]" after its indent.
        out.add (indent + (item.subMenu != nullptr ? juce::String (">") : juce::String (item.itemID)) + " " + item.text +
                 (item.isTicked ? " [x]" : "") + (item.isEnabled ? "" : " (off)"));

        if (item.subMenu != nullptr)
            out.addArray (itemsOf (*item.subMenu, indent + "  "));
    }

    return out;
}

// Holds one panel and model pair at a time, and a list of the hooks that were called. makePanel
// can replace the pair in the middle of a test, so set-up code should reach the panel through the
// member and not keep a pointer to it.
class RiffmillMenuBarTest : public ::testing::Test
{
protected:
    RiffmillMenuBarTest()
    {
        makePanel();
    }

    /** A new panel and menu bar over the same data folder. */
    void makePanel()
    {
        // The panel before writes its sketch as it goes; the new one starts from the default song without sketches.
        model.reset();
        panel.reset();
        riffmill::sketchesFolder().deleteRecursively();
        riffmill::scratchSketchFile().deleteFile();
        panel = std::make_unique<RiffmillNativePanel>();
        // Drops the callback it is given, so work the panel puts off through this hook does not
        // run during a test.
        panel->previewCallAfter = [] (int, std::function<void()>) {};
        // The hooks write to calls, which makePanel does not clear; a test that compares the whole
        // list has to clear it or know what came before.
        panel->onSaveProject = [this] { calls.add ("save project"); };
        panel->onSyncPlay = [this] (const riffmill::Bed&, bool on) { calls.add (on ? "sync on" : "sync off"); };
        model = std::make_unique<RiffmillMenuBarModel> (*panel);
    }

    ~RiffmillMenuBarTest() override
    {
        // The panel goes before the files are deleted, since a live panel could write its sketch
        // again. Toasts are removed here in the body, while gui still exists: members are
        // destroyed after it.
        model.reset();
        panel.reset();
        zell::Toast::deleteAllLiveToasts();
        riffmill::sketchesFolder().deleteRecursively();
        riffmill::scratchSketchFile().deleteFile();
    }

    // Members are built in this order and destroyed in reverse, so host and gui are there before
    // the first panel is made and outlive the last one.
    riffmill::test::ModelTestHost host;
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<RiffmillNativePanel> panel;
    std::unique_ptr<RiffmillMenuBarModel> model;
    juce::StringArray calls;
};
} // namespace

// The steps share one panel and build on each other: the sketch name, the undo step and the Sync
// Play state stay set for the menus checked later. Whole lists are compared, so an item that is
// added, moved or reworded fails here.
TEST_F (RiffmillMenuBarTest, TheMenusAreBuiltAsTheyOpenWithTheirStatesOfThatMoment)
{
    EXPECT_EQ (model->getMenuBarNames(),
               juce::StringArray ({"Sketch", "Edit", "Song", "Patterns", "Perform", "Help"}));

    // With no sketch in the library, Open is an empty, disabled submenu and Delete is off.
    EXPECT_EQ (itemsOf (model->getMenuForIndex (0, "Sketch")).joinIntoString ("\n"),
               "10 Save project  (Ctrl+S)\n11 Save project as...  (Ctrl+Shift+S)\n-\n1 New Sketch\n"
               "12 New song from Song starter...\n> Open (off)\n-\n"
               "2 Save sketch\n3 Save sketch as...\n4 Rename...\n5 Delete... (off)\n8 Open Songs Folder...\n-\n"
               "6 Send to Zellbox\n7 Export as MIDI file (.mid)...\n9 Export chords for Band-in-a-Box (.mid)...");

    // Two sketches in the library, the second shown: Open lists both, the shown one ticked.
    riffmill::sketchesFolder().createDirectory();

    for (const auto* name : {"Alpha", "Beta"})
        ASSERT_TRUE (riffmill::writeSketchFile (riffmill::sketchFileFor (name),
                                                riffmill::sketchJsonText (panel->currentSong(), {}, {}, {})));

    // Setting the name is enough for the tick; the sketch itself is not opened.
    panel->getState().sketchName = "Beta";
    const auto sketch = itemsOf (model->getMenuForIndex (0, "Sketch"));
    EXPECT_TRUE (sketch.contains ("> Open"));
    // The Open entries count up from 100 in the order of getSketchNames: 100 is Alpha at index 0,
    // 101 is Beta at index 1.
    EXPECT_TRUE (sketch.contains ("  100 Alpha"));
    EXPECT_TRUE (sketch.contains ("  101 Beta [x]"));
    EXPECT_TRUE (sketch.contains ("5 Delete..."));
    EXPECT_EQ (model->getSketchNames(), juce::StringArray ({"Alpha", "Beta"}));

    // Ids repeat from menu to menu (1 is New Sketch in the first and Undo here), which is why a
    // choice is always sent with its menu index.
    EXPECT_EQ (itemsOf (model->getMenuForIndex (1, "Edit")),
               juce::StringArray ({"1 Undo   (Ctrl+Z) (off)", "2 Redo   (Ctrl+Y) (off)", "-", "3 Add Section",
                                   "4 Paste Chords...", "6 Copy chords for Band-in-a-Box", "> Templates",
                                   "  > Add progression", "    100 I - V - vi - IV  (pop)",
                                   "    101 I - vi - IV - V  (doo-wop)", "    102 I - IV - V",
                                   "    103 ii - V - I  (jazz)", "    104 vi - IV - I - V", "    105 12-bar blues",
                                   "  > Song structure",
                                   "    200 Verse - Chorus", "    201 Verse - Chorus - Verse - Chorus - Bridge",
                                   "    202 A - A - B - A", "-", "5 Lyrics Prompt..."}));
    EXPECT_EQ (model->getProgressionChoices().size(), 6u);
    // The pair's first part is the progression's key, written with hyphens, not the label "12-bar
    // blues" that the menu shows under id 105.
    EXPECT_EQ (model->getProgressionChoices()[5].first, "12-bar-blues");
    // Recording a step enables Undo even though the song itself has not changed.
    panel->recordUndoStep();
    EXPECT_EQ (itemsOf (model->getMenuForIndex (1, "Edit"))[0], "1 Undo   (Ctrl+Z)");

    // The ids do not follow the order on screen: Classic is 24 but stands before Fade out, 23, and
    // None is 35 but heads the intro list. Match items by id, not by position.
    EXPECT_EQ (itemsOf (model->getMenuForIndex (2, "Song")),
               juce::StringArray ({"50 Sync Play - the band plays along with Zellbox",
                                   "-",
                                   "1 Full chord voicings",
                                   "> Ending",
                                   "  20 None [x]",
                                   "  21 Hold (ring out)",
                                   "  22 Button (short stinger)",
                                   "  24 Classic (big-band tag)",
                                   "  23 Fade out",
                                   "> Intro (count-in)",
                                   "  35 None (song has its own intro)",
                                   "  30 Stick count (1-2-3-4) [x]",
                                   "  31 Count-in (1 & 2 & 1 2 3 4)",
                                   "  32 Tom roll",
                                   "  34 Cymbal swell",
                                   "  33 Groove fill",
                                   "  -",
                                   "  > Count-in volume",
                                   "    40 Full",
                                   "    41 Medium [x]",
                                   "    42 Soft",
                                   "    43 Very soft",
                                   "-",
                                   "5 Feature Tracks...",
                                   "6 Pattern Blocks...",
                                   "8 Melody Maker...",
                                   "7 Import Chart (chords over lyrics)...",
                                   "-",
                                   "3 Transpose up a semitone",
                                   "4 Transpose down a semitone"}));
    panel->writeMelody (-1, 1);
    EXPECT_TRUE (itemsOf (model->getMenuForIndex (2, "Song")).contains ("8 Melody Maker (melody written)..."));
    // Takes the melody back, so the Song menu is read below without it.
    panel->undo();
    // The button is set without a notification, so the sync hook stays quiet. The exact comparison
    // of calls further down depends on that.
    panel->getSyncPlayButton().setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (itemsOf (model->getMenuForIndex (2, "Song"))[0], "50 Sync Play - the band plays along with Zellbox [x]");
    // The bar has six menus, 0 to 5, so index 6 gives an empty menu.
    EXPECT_TRUE (model->getMenuForIndex (6, "").getNumItems() == 0);

    // Patterns and Perform offer an item once the command or hook behind it is there; Pad Mapping calls its hook.
    EXPECT_EQ (itemsOf (model->getMenuForIndex (3, "Patterns")),
               juce::StringArray ({"1 Drum patterns...",
                                   "2 Bass patterns...",
                                   "3 Guitar patterns...",
                                   "4 Piano patterns...",
                                   "5 Melody phrases...",
                                   "-",
                                   "6 Drum fills...",
                                   "-",
                                   "10 Save current sound as Style...",
                                   "11 Delete a saved Style... (off)",
                                   "12 Export a Style (a whole band sound) to share...",
                                   "13 Import a Style...",
                                   "-",
                                   "14 Export patterns (drums, bass, guitar, piano...) to share...",
                                   "15 Import patterns..."}));
    EXPECT_EQ (itemsOf (model->getMenuForIndex (4, "Perform")),
               juce::StringArray ({"6 Play whole song (Song Mode) (not available yet) (off)",
                                   "8 Set List... (not available yet) (off)",
                                   "2 Performance Panel... (not available yet) (off)", "-",
                                   "7 Band SoundFont (better sounds)... (not available yet) (off)",
                                   "1 Pad Mapping (MIDI-learn)... (not available yet) (off)"}));
    // Setting the hook is enough: the next time the menu is built, the item loses its "(not
    // available yet)" and its off mark. It is at index 5 because the separator takes up a line
    // too.
    panel->onOpenPadMapping = [this] { calls.add ("pad mapping"); };
    EXPECT_EQ (itemsOf (model->getMenuForIndex (4, "Perform"))[5], "1 Pad Mapping (MIDI-learn)...");
    model->menuItemSelected (RiffmillMenuBarModel::padMapping, 4);
    EXPECT_EQ (calls, juce::StringArray ({"pad mapping"}));

    EXPECT_EQ (itemsOf (model->getMenuForIndex (5, "Help")),
               juce::StringArray ({"1 Riffmill guide", "2 Arranger quick start (your first cover)",
                                   "3 The Arranger - play the band live", "-", "4 Making your own patterns",
                                   "5 Drum patterns", "6 Bass, guitar and piano patterns", "7 Drum fills", "-",
                                   "8 Melody Maker", "9 Feature Track and Pattern Blocks",
                                   "10 Song Mode (whole song, hands-free)", "11 Set list from MIDI files"}));
}

TEST_F (RiffmillMenuBarTest, ChoicesActOnThePanelAndUnknownOnesDoNothing)
{
    // Compared as changed or unchanged, so the test does not depend on which key the default song
    // has.
    const auto keyBefore = panel->currentSong().key;
    model->menuItemSelected (RiffmillMenuBarModel::transposeUp, 2);
    EXPECT_NE (panel->currentSong().key, keyBefore);
    model->menuItemSelected (RiffmillMenuBarModel::undo, 1);
    EXPECT_EQ (panel->currentSong().key, keyBefore) << "Edit > Undo takes the transpose back";
    model->menuItemSelected (RiffmillMenuBarModel::redo, 1);
    EXPECT_NE (panel->currentSong().key, keyBefore);

    // Unlike setting the button quietly, the menu choice switches it on and also reaches the hook.
    model->menuItemSelected (RiffmillMenuBarModel::syncPlay, 2);
    EXPECT_TRUE (panel->getSyncPlayButton().getToggleState());
    EXPECT_TRUE (calls.contains ("sync on")) << calls.joinIntoString (", ");

    model->menuItemSelected (RiffmillMenuBarModel::saveProject, 0);
    EXPECT_TRUE (calls.contains ("save project"));

    // Ids no menu lists, menus past the bar and Open entries past the names the menu showed change nothing.
    const auto before = panel->sketchToJson();
    // Cleared because "sync on" and "save project" are already recorded, and the check at the end
    // wants an empty list.
    calls.clear();
    // Builds the list that Open ids are looked up in. The library is empty here, so firstOpenItem
    // + 3 lies past its end.
    model->getMenuForIndex (0, "Sketch");
    model->menuItemSelected (77, 0);
    model->menuItemSelected (RiffmillMenuBarModel::firstOpenItem + 3, 0);
    // These two ids are real ones, sent with menu indexes past the last menu, 5. They must not act
    // as they would in their own menu.
    model->menuItemSelected (RiffmillMenuBarModel::newSketch, 6);
    model->menuItemSelected (RiffmillMenuBarModel::transposeUp, 9);
    EXPECT_EQ (panel->sketchToJson(), before);
    EXPECT_TRUE (calls.isEmpty()) << calls.joinIntoString (", ");
}

// Each state a menu item shows is read from the panel as the menu opens: one case per state, on a fresh panel.
TEST_F (RiffmillMenuBarTest, EveryItemStateFollowsThePanelAsTheMenuOpens)
{
    // Saves the panel's current song under the given name and returns whether the write worked.
    const auto writeSketch = [this] (const char* name)
    {
        riffmill::sketchesFolder().createDirectory();
        return riffmill::writeSketchFile (riffmill::sketchFileFor (name),
                                          riffmill::sketchJsonText (panel->currentSong(), {}, {}, {}));
    };
    // Empty functions will do, since the menu asks only whether a hook is set. The Set List item
    // has no hook among these and stays unavailable even after this call.
    const auto fillEveryHook = [this]
    {
        panel->promptForStyleName = panel->promptDeleteStyle =
            panel->promptExportStyle = panel->promptImportStyle = panel->promptExportPatterns =
                panel->promptImportPatterns = panel->onToggleSongMode = panel->onOpenPerform =
                    panel->onChooseBandSoundFont = panel->onOpenPadMapping = [] {};
    };
    // Makes the set-up step for one count-in level. The cases sit on the edges between the names:
    // 86 ticks Full and 85 Medium, while 55 and 21 both tick Soft and 20 ticks Very soft.
    const auto countIn = [this] (int level) { return [this, level] { panel->getSongState().countInLevel = level; }; };

    // The expected lines are a selection: each must appear somewhere in the menu, and the other
    // lines are not looked at.
    struct Case
    {
        const char* what;
        std::function<void()> setUp;
        int menu;
        juce::StringArray expected;
    };

    const Case cases[] = {
        {"no sketches", [] {}, 0, {"> Open (off)", "5 Delete... (off)"}},
        {"a sketch file added while the menu was closed, shown",
         [&]
         {
             // Building the menu before the file exists would expose a list kept from the first
             // opening. The ASSERT inside leaves only this lambda, so the case still goes on to
             // its menu check.
             model->getMenuForIndex (0, "Sketch");
             ASSERT_TRUE (writeSketch ("Gamma"));
             panel->getState().sketchName = "Gamma";
         },
         0,
         {"> Open", "  100 Gamma [x]", "5 Delete..."}},
        {"one step in the history", [this] { panel->recordUndoStep(); }, 1,
         {"1 Undo   (Ctrl+Z)", "2 Redo   (Ctrl+Y) (off)"}},
        {"that step undone",
         [this]
         {
             // Undoing the one step there is moves it to the redo side, so the two items swap
             // their states.
             panel->recordUndoStep();
             panel->undo();
         },
         1,
         {"1 Undo   (Ctrl+Z) (off)", "2 Redo   (Ctrl+Y)"}},
        {"a feature track with MIDI",
         [this]
         {
             // Four bytes are no complete MIDI file; having any data at all marks the track as in
             // use.
             panel->getState().song.features[2].midi.append ("MThd", 4);
         },
         2,
         {"5 Feature Tracks (in use)...", "6 Pattern Blocks..."}},
        {"a feature track with an audio path",
         [this]
         {
             // The path alone marks the track as in use; no such file is made here.
             panel->getState().song.features[0].audio = "take.wav";
         },
         2,
         {"5 Feature Tracks (in use)..."}},
        {"a pattern block with MIDI",
         [this]
         {
             panel->ensurePatternBlocks();
             panel->patternBlock (3).midi.append ("MThd", 4);
         },
         2,
         {"5 Feature Tracks...", "6 Pattern Blocks (in use)..."}},
        {"a melody written", [this] { panel->writeMelody (-1, 1); }, 2, {"8 Melody Maker (melody written)..."}},
        {"an empty ending style with add-ending set",
         [this]
         {
             // With the ending style empty, addEnding decides the tick: true gives Hold, and
             // false, in the next case, gives None.
             panel->getState().song.endingStyle = {};
             panel->getState().song.addEnding = true;
         },
         2,
         {"  21 Hold (ring out) [x]", "  20 None"}},
        {"an empty ending style without add-ending",
         [this]
         {
             panel->getState().song.endingStyle = {};
             panel->getState().song.addEnding = false;
         },
         2,
         {"  20 None [x]", "  21 Hold (ring out)"}},
        {"count-in 85", countIn (85), 2, {"    41 Medium [x]", "    40 Full"}},
        {"count-in 86", countIn (86), 2, {"    40 Full [x]", "    41 Medium"}},
        {"count-in 55", countIn (55), 2, {"    42 Soft [x]"}},
        {"count-in 21", countIn (21), 2, {"    42 Soft [x]", "    43 Very soft"}},
        {"count-in 20", countIn (20), 2, {"    43 Very soft [x]"}},
        {"every command and hook there, no saved style", fillEveryHook, 3,
         {"1 Drum patterns...", "2 Bass patterns...", "3 Guitar patterns...", "4 Piano patterns...",
          "5 Melody phrases...", "6 Drum fills...", "10 Save current sound as Style...",
          "11 Delete a saved Style... (off)", "12 Export a Style (a whole band sound) to share...",
          "13 Import a Style...", "14 Export patterns (drums, bass, guitar, piano...) to share...",
          "15 Import patterns..."}},
        {"a saved style but no delete dialog",
         [this]
         {
             // The panel starts with its own style dialogs, as the first test shows, so this one
             // has to be removed by hand. A missing dialog adds "(not available yet)", whereas a
             // missing saved style just turns the item off.
             panel->promptDeleteStyle = nullptr;
             panel->getLibraryState().user.styles.add ({"50s", "Mine"});
         },
         3,
         {"11 Delete a saved Style... (not available yet) (off)"}},
        {"a saved style and the delete dialog",
         [&]
         {
             fillEveryHook();
             panel->getLibraryState().user.styles.add ({"50s", "Mine"});
         },
         3,
         {"11 Delete a saved Style..."}},
        {"no hook at all: the pattern editors are the panel's own", [] {}, 3,
         {"1 Drum patterns...", "4 Piano patterns...", "5 Melody phrases...", "6 Drum fills..."}},
        {"every hook there, Song Mode stopped", fillEveryHook, 4,
         {"6 Play whole song (Song Mode)", "8 Set List... (not available yet) (off)", "2 Performance Panel...",
          "7 Band SoundFont (better sounds)...", "1 Pad Mapping (MIDI-learn)..."}},
        {"Song Mode playing",
         [&]
         {
             // The wording and the enabled state have separate sources: isSongModePlaying changes
             // the text to "Stop Song", and onToggleSongMode makes the item available. The last
             // case sets the first without the second.
             fillEveryHook();
             panel->isSongModePlaying = [] { return true; };
         },
         4,
         {"6 Stop Song"}},
        {"Song Mode playing without the toggle", [this] { panel->isSongModePlaying = [] { return true; }; }, 4,
         {"6 Stop Song (not available yet) (off)"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The fresh panel has to come before setUp, whose changes would otherwise be lost with the
        // old one.
        makePanel();
        c.setUp();
        // The name is left empty: the index alone picks the menu.
        const auto items = itemsOf (model->getMenuForIndex (c.menu, {}));

        for (const auto& line : c.expected)
            EXPECT_TRUE (items.contains (line)) << line << " not in\n" << items.joinIntoString ("\n");
    }
}

// The Patterns and Perform items reach the stand-ins and hooks behind them (the editors by the lane menus' own
// keys); "Delete a saved Style..." does nothing without a saved style.
TEST_F (RiffmillMenuBarTest, EachPatternsAndPerformItemReachesItsCommand)
{
    // Makes a hook that adds its name to calls, so a choice can be traced to the hook it reached.
    const auto record = [this] (const char* name) { return [this, name] { calls.add (name); }; };
    panel->promptForStyleName = record ("save style");
    panel->promptDeleteStyle = record ("delete style");
    panel->promptExportStyle = record ("export style");
    panel->promptImportStyle = record ("import style");
    panel->promptExportPatterns = record ("export patterns");
    panel->promptImportPatterns = record ("import patterns");
    panel->onToggleSongMode = record ("song mode");
    panel->onOpenPerform = record ("perform");
    panel->onChooseBandSoundFont = record ("soundfont");
    panel->onOpenPadMapping = record ("pad mapping");

    // Menu index, item id and expected call. Deleting a style is missing here because it also
    // needs a saved style; it is checked further down.
    const std::tuple<int, int, const char*> cases[] = {
        {3, 10, "save style"},          {3, 12, "export style"},         {3, 13, "import style"},
        {3, 14, "export patterns"},     {3, 15, "import patterns"},      {4, 6, "song mode"},
        {4, 2, "perform"},              {4, 7, "soundfont"},             {4, 1, "pad mapping"},
    };

    for (const auto& [menu, id, call] : cases)
    {
        calls.clear();
        model->menuItemSelected (id, menu);
        // Comparing the whole list also catches a choice that reaches a second hook or calls its
        // own twice.
        EXPECT_EQ (calls, juce::StringArray (call)) << menu << " " << id;
    }

    // The drum, bass, guitar, piano and melody editors are the panel's own: their items open the windows.
    calls.clear();
    model->menuItemSelected (1, 3);
    model->menuItemSelected (2, 3);
    model->menuItemSelected (3, 3);
    model->menuItemSelected (4, 3);
    model->menuItemSelected (5, 3);
    EXPECT_TRUE (calls.isEmpty()) << calls.joinIntoString (", ");
    EXPECT_NE (panel->getDrumEditorWindow(), nullptr);
    EXPECT_NE (panel->getBassEditorWindow(), nullptr);
    EXPECT_NE (panel->getGuitarEditorWindow(), nullptr);
    EXPECT_NE (panel->getPianoEditorWindow(), nullptr);
    EXPECT_NE (panel->getMelodyEditorWindow(), nullptr);

    // So is the fill editor.
    model->menuItemSelected (6, 3);
    EXPECT_TRUE (calls.isEmpty()) << calls.joinIntoString (", ");
    EXPECT_NE (panel->getFillEditorWindow(), nullptr);

    calls.clear();
    model->menuItemSelected (RiffmillMenuBarModel::deleteStyle, 3);
    EXPECT_TRUE (calls.isEmpty()) << "no saved style";
    // The style goes straight into the library state, with no file written, and the same choice
    // now reaches the dialog.
    panel->getLibraryState().user.styles.add ({"50s", "Mine"});
    model->menuItemSelected (RiffmillMenuBarModel::deleteStyle, 3);
    EXPECT_EQ (calls, juce::StringArray ("delete style"));

    // Ids these menus do not list, the Set List stand-in and menus past the bar reach nothing.
    calls.clear();

    // In the Patterns menu, 7 and 9 fall in the gap between 6 and 10, and 0 and 16 lie just
    // outside its ids. In Perform, 8 is the Set List item, which is listed but disabled.
    for (const auto& [menu, id] : {std::pair{3, 0}, {3, 7}, {3, 9}, {3, 16}, {4, 3}, {4, 8}, {4, 9}, {6, 1}, {7, 6}})
        model->menuItemSelected (id, menu);

    EXPECT_TRUE (calls.isEmpty()) << calls.joinIntoString (", ");
}

// Each Help item hands its anchor to the guide's opener, in the order of the menu; other ids open nothing.
TEST_F (RiffmillMenuBarTest, EachHelpItemOpensTheGuideAtItsSection)
{
    juce::StringArray opened;
    // The opener is shared beyond this test and holds a reference to the local list, so it has to
    // be put back before the test ends.
    zell::setUserGuideOpener (
        [&opened] (const juce::File& page)
        {
            // The page handed over sends the browser on to the guide's section.
            const auto text = page.loadFileAsString();
            // Takes the text between the first "#" and the next quote mark: a link ending in
            // #pat-drums" gives "pat-drums".
            opened.add (text.fromFirstOccurrenceOf ("#", false, false).upToFirstOccurrenceOf ("\"", false, false));
            return true;
        });

    // The menu lists 1 to 11; 0 and 12 lie just outside, so thirteen choices must give exactly the
    // eleven anchors below.
    for (int id = 0; id <= 12; ++id)
        model->menuItemSelected (id, 5);

    zell::setUserGuideOpener ({});
    EXPECT_EQ (opened, juce::StringArray ({"riffmill", "arranger-quickstart", "arranger", "patterns", "pat-drums",
                                           "pat-bass", "pat-fills", "melody-maker", "real-parts", "song-mode",
                                           "set-list"}));
}

// A progression template becomes one new section named after the sections there, in the song's key and mode, as one
// undo step; an index past the list the menu showed, or before any Edit menu was built, does nothing.
TEST_F (RiffmillMenuBarTest, AProgressionTemplateAddsASectionInTheSongsKey)
{
    const auto before = panel->sketchToJson();
    model->menuItemSelected (RiffmillMenuBarModel::firstProgression, 1);
    EXPECT_EQ (panel->sketchToJson(), before) << "the Edit menu was never built";

    model->getMenuForIndex (1, "Edit");
    // Counted after the choice that did nothing and before the ones past the end, so a step
    // recorded by any of those would also spoil the count of one below.
    const auto steps = panel->getSongState().history.undoCount();

    // The six progressions have ids 100 to 105, so 106 is the first past the list, and 199 is the
    // last before the song structures start at 200.
    for (const auto id : {106, 150, 199})
        model->menuItemSelected (id, 1);

    EXPECT_EQ (panel->sketchToJson(), before);

    model->menuItemSelected (RiffmillMenuBarModel::firstProgression + 5, 1);
    const auto& rows = panel->getSectionRows();
    ASSERT_EQ (rows.size(), 2);
    const auto& blues = rows[1]->section;
    EXPECT_EQ (blues.id, "Section");
    EXPECT_EQ (blues.chords.size(), 12);
    EXPECT_TRUE (std::all_of (blues.chords.begin(), blues.chords.end(), [] (const auto& c) { return c.quality == "dom7"; }));
    // The fifth bar moves to F, the fourth degree in C, which shows that the chords were worked
    // out from a key and not just repeated.
    EXPECT_EQ (blues.chords[4].note, "F");
    EXPECT_EQ (blues.repeats, 1);
    EXPECT_FALSE (blues.muted);
    // A single step, so the one undo below removes the whole section with its twelve chords.
    EXPECT_EQ (panel->getSongState().history.undoCount(), steps + 1);
    EXPECT_EQ (panel->getPartBox().getNumItems(), 3) << "the part chooser lists it";

    // blues refers to the section of the row that this undo takes away, so it must not be read
    // after this point.
    panel->undo();
    EXPECT_EQ (panel->getSectionRows().size(), 1);

    // In A minor, after the current part's row, while the preview plays: a re-preview is asked for.
    int rePreviews = 0;
    // Counts the requests in place of the fixture's stub, still without running the callback.
    panel->previewCallAfter = [&rePreviews] (int, std::function<void()>) { ++rePreviews; };
    panel->getState().song.key = "A";
    panel->getState().song.mode = "minor";
    // A second row lets the position be told: after the current part at row 0 the new section
    // lands at index 1, while one added at the end would be at index 2.
    panel->addSection ("Section");
    panel->setCurrentPartRow (panel->getSectionRows()[0]);
    panel->getPreviewState().playing = true;
    // Set back to zero after the preparation, so that the count covers the menu choice alone.
    rePreviews = 0;
    model->menuItemSelected (RiffmillMenuBarModel::firstProgression, 1);
    ASSERT_EQ (panel->getSectionRows().size(), 3);
    const auto& pop = panel->getSectionRows()[1]->section;
    // "Section" is taken by the row added above, so the new one gets the next number.
    EXPECT_EQ (pop.id, "Section 2");
    juce::StringArray chords;

    for (const auto& c : pop.chords)
        chords.add (c.note + " " + c.quality);

    // I - V - vi - IV read in A minor: degrees 1, 5, 6 and 4 of the scale are A, E, F and D, with
    // the minor key's own chord qualities.
    EXPECT_EQ (chords, juce::StringArray ({"A min", "E min", "F maj", "D min"}));
    EXPECT_EQ (rePreviews, 1);
    panel->getPreviewState().playing = false;

    // A progression the engine does not know: one C major chord, again after the current part's row.
    panel->addProgression ("no-such-progression");
    // Inserted at index 1 again, which moves "Section 2" down to index 2.
    const auto& fallback = panel->getSectionRows()[1]->section;
    EXPECT_EQ (fallback.id, "Section 3");
    ASSERT_EQ (fallback.chords.size(), 1);
    // The fallback chord equals a default-built Chord in all that its comparison covers, not just
    // in its root.
    EXPECT_EQ (fallback.chords[0], riffmill::Chord());
}
