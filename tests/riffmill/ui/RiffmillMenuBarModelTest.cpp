#include "app/Toast.h"
#include "riffmill/model/SketchFiles.h"
#include "riffmill/ui/RiffmillMenuBarModel.h"
#include "riffmill/ui/RiffmillNativePanel.h"

#include "../engine/RenderTestSongs.h"
#include "../model/ModelTestHost.h"

#include <gtest/gtest.h>

namespace
{
/** Each item of a menu as "id text", with "[x]" when ticked and "(off)" when disabled; submenus indented. */
juce::StringArray itemsOf (const juce::PopupMenu& menu, const juce::String& indent = {})
{
    juce::StringArray out;

    for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
    {
        const auto& item = items.getItem();

        if (item.isSeparator)
        {
            out.add (indent + "-");
            continue;
        }

        out.add (indent + (item.subMenu != nullptr ? juce::String (">") : juce::String (item.itemID)) + " " + item.text +
                 (item.isTicked ? " [x]" : "") + (item.isEnabled ? "" : " (off)"));

        if (item.subMenu != nullptr)
            out.addArray (itemsOf (*item.subMenu, indent + "  "));
    }

    return out;
}

class RiffmillMenuBarTest : public ::testing::Test
{
protected:
    RiffmillMenuBarTest()
    {
        riffmill::sketchesFolder().deleteRecursively();
        panel = std::make_unique<RiffmillNativePanel>();
        panel->previewCallAfter = [] (int, std::function<void()>) {};
        panel->onSaveProject = [this] { calls.add ("save project"); };
        panel->onSyncPlay = [this] (const riffmill::Bed&, bool on) { calls.add (on ? "sync on" : "sync off"); };
        model = std::make_unique<RiffmillMenuBarModel> (*panel);
    }

    ~RiffmillMenuBarTest() override
    {
        model.reset();
        panel.reset();
        zell::Toast::deleteAllLiveToasts();
        riffmill::sketchesFolder().deleteRecursively();
        riffmill::scratchSketchFile().deleteFile();
    }

    riffmill::test::ModelTestHost host;
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<RiffmillNativePanel> panel;
    std::unique_ptr<RiffmillMenuBarModel> model;
    juce::StringArray calls;
};
} // namespace

TEST_F (RiffmillMenuBarTest, TheMenusAreBuiltAsTheyOpenWithTheirStatesOfThatMoment)
{
    EXPECT_EQ (model->getMenuBarNames(), juce::StringArray ({"Sketch", "Edit", "Song", "Perform"}));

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

    panel->getState().sketchName = "Beta";
    const auto sketch = itemsOf (model->getMenuForIndex (0, "Sketch"));
    EXPECT_TRUE (sketch.contains ("> Open"));
    EXPECT_TRUE (sketch.contains ("  100 Alpha"));
    EXPECT_TRUE (sketch.contains ("  101 Beta [x]"));
    EXPECT_TRUE (sketch.contains ("5 Delete..."));
    EXPECT_EQ (model->getSketchNames(), juce::StringArray ({"Alpha", "Beta"}));

    EXPECT_EQ (itemsOf (model->getMenuForIndex (1, "Edit")),
               juce::StringArray ({"1 Undo   (Ctrl+Z) (off)", "2 Redo   (Ctrl+Y) (off)", "-", "3 Add Section",
                                   "4 Paste Chords...", "6 Copy chords for Band-in-a-Box", "> Templates",
                                   "  > Add progression (not available yet) (off)", "  > Song structure",
                                   "    200 Verse - Chorus", "    201 Verse - Chorus - Verse - Chorus - Bridge",
                                   "    202 A - A - B - A", "-", "5 Lyrics Prompt..."}));
    panel->recordUndoStep();
    EXPECT_EQ (itemsOf (model->getMenuForIndex (1, "Edit"))[0], "1 Undo   (Ctrl+Z)");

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
    panel->undo();
    panel->getSyncPlayButton().setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (itemsOf (model->getMenuForIndex (2, "Song"))[0], "50 Sync Play - the band plays along with Zellbox [x]");
    EXPECT_TRUE (model->getMenuForIndex (6, "").getNumItems() == 0);

    // Perform offers an item once the hook behind it is filled; Pad Mapping calls its hook.
    EXPECT_EQ (itemsOf (model->getMenuForIndex (3, "Perform")),
               juce::StringArray ({"6 Play whole song (Song Mode) (not available yet) (off)",
                                   "8 Set List... (not available yet) (off)",
                                   "2 Performance Panel... (not available yet) (off)", "-",
                                   "7 Band SoundFont (better sounds)... (not available yet) (off)",
                                   "1 Pad Mapping (MIDI-learn)... (not available yet) (off)"}));
    panel->onOpenPadMapping = [this] { calls.add ("pad mapping"); };
    EXPECT_EQ (itemsOf (model->getMenuForIndex (3, "Perform"))[5], "1 Pad Mapping (MIDI-learn)...");
    model->menuItemSelected (RiffmillMenuBarModel::padMapping, 3);
    EXPECT_EQ (calls, juce::StringArray ({"pad mapping"}));
}

TEST_F (RiffmillMenuBarTest, ChoicesActOnThePanelAndUnknownOnesDoNothing)
{
    const auto keyBefore = panel->currentSong().key;
    model->menuItemSelected (RiffmillMenuBarModel::transposeUp, 2);
    EXPECT_NE (panel->currentSong().key, keyBefore);
    model->menuItemSelected (RiffmillMenuBarModel::undo, 1);
    EXPECT_EQ (panel->currentSong().key, keyBefore) << "Edit > Undo takes the transpose back";
    model->menuItemSelected (RiffmillMenuBarModel::redo, 1);
    EXPECT_NE (panel->currentSong().key, keyBefore);

    model->menuItemSelected (RiffmillMenuBarModel::syncPlay, 2);
    EXPECT_TRUE (panel->getSyncPlayButton().getToggleState());
    EXPECT_TRUE (calls.contains ("sync on")) << calls.joinIntoString (", ");

    model->menuItemSelected (RiffmillMenuBarModel::saveProject, 0);
    EXPECT_TRUE (calls.contains ("save project"));

    // Ids no menu lists, menus past the bar and Open entries past the names the menu showed change nothing.
    const auto before = panel->sketchToJson();
    calls.clear();
    model->getMenuForIndex (0, "Sketch");
    model->menuItemSelected (77, 0);
    model->menuItemSelected (RiffmillMenuBarModel::firstOpenItem + 3, 0);
    model->menuItemSelected (RiffmillMenuBarModel::newSketch, 6);
    model->menuItemSelected (RiffmillMenuBarModel::transposeUp, 9);
    EXPECT_EQ (panel->sketchToJson(), before);
    EXPECT_TRUE (calls.isEmpty()) << calls.joinIntoString (", ");
}
