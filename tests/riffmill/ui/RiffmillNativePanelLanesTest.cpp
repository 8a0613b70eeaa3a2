/*
 * Drives the lane rows of a RiffmillNativePanel that is never put in a window and checks what each
 * action does to the song, the band rig, the controls and the hooks. The fixture turns hook calls
 * into lines in one shared list, so a test usually clears the list, acts through a box, button or
 * slider, and compares the lines in order. Lanes are indexed 0 to 5, while the mute and level
 * hooks speak in channels, where the drum lane 5 becomes 9. Free functions that map lanes to song
 * fields and texts are tested first, without a panel.
 */
#include "app/Toast.h"
#include "riffmill/engine/GeneralMidiTables.h"
#include "riffmill/engine/PatternCatalogue.h"
#include "riffmill/model/SongJson.h"
#include "riffmill/ui/HeaderRules.h"
#include "riffmill/ui/PitchedPatternEditorWindows.h"
#include "riffmill/ui/RiffmillNativePanel.h"

#include "../../app/ProgramTestSupport.h"
#include "../model/ModelTestHost.h"
#include "../patterns/EngineLibraries.h"

#include <gtest/gtest.h>

namespace
{
// Expected label colours, compared exactly: the first for a lane that is muted or set to "off",
// the second for one that is heard.
const juce::Colour silentLabel{0xffc97a72u}, audibleLabel{0xff97a0abu};

/** A windowless panel whose hooks record each call as a line of text. */
class PanelLanesTest : public ::testing::Test
{
protected:
    PanelLanesTest()
    {
        panel = std::make_unique<RiffmillNativePanel>();
        // Mute and level lines carry a channel, whereas the instrument and effects lines below
        // carry a lane index; the two differ for the drums.
        panel->onLaneMute = [this] (int channel, bool muted)
        { calls.add ("mute " + juce::String (channel) + " " + juce::String ((int)muted)); };
        panel->onLaneLevel = [this] (int channel, int level)
        { calls.add ("level " + juce::String (channel) + " " + juce::String (level)); };
        panel->onLiveSongChanged = [this] { calls.add ("live"); };
        panel->onChooseLaneVst = [this] (int lane) { calls.add ("vst " + juce::String (lane)); };
        panel->onShowLaneVst = [this] (int lane) { calls.add ("patch " + juce::String (lane)); };
        panel->onEditLaneEffects = [this] (int lane) { calls.add ("fx " + juce::String (lane)); };
        panel->onBandRigChanged = [this] { calls.add ("rig"); };
    }

    ~PanelLanesTest() override
    {
        // Members are destroyed in reverse order, so without this reset the list of calls would go
        // before the panel whose hooks append to it. It also ends the panel before the toasts and
        // engine libraries are cleared.
        panel.reset();
        zell::Toast::deleteAllLiveToasts();
        librarytest::clearEngineLibraries();
    }

    /** Picks the item of a lane's box whose id is given, as the user does. */
    void choose (int lane, const juce::String& id)
    {
        // Ids are stored from 0 but box items are numbered from 1, because JUCE keeps item id 0
        // for "nothing selected". "off" at index 1 is therefore item 2.
        const auto index = panel->getLanePatternIds (lane).indexOf (id);
        ASSERT_GE (index, 0) << id;
        // Synchronous notification runs the panel's handler before this returns, so a test can
        // check the song on its next line.
        panel->getLanePatternBoxes()[lane]->setSelectedId (index + 1, juce::sendNotificationSync);
    }

    // The whole song as one line of text, so that a single comparison shows whether any stored
    // field moved.
    juce::String songJson() { return juce::JSON::toString (riffmill::songToVar (panel->currentSong()), true); }

    juce::Colour labelColour (int lane) { return panel->getLaneLabels()[lane]->findColour (juce::Label::textColourId); }

    // Declaration order matters: the host and JUCE's initialiser exist before the constructor body
    // builds the panel, and both outlive it.
    riffmill::test::ModelTestHost host;
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<RiffmillNativePanel> panel;
    juce::StringArray calls;
};

// Lists the top level only, since the iterator does not enter submenus unless asked. Separators
// are left out so that the first and last entries are real texts.
juce::StringArray menuTexts (const juce::PopupMenu& menu)
{
    juce::StringArray texts;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (!it.getItem().isSeparator)
            texts.add (it.getItem().text);

    return texts;
}
} // namespace

TEST (LaneRules, TheLaneTableAndItsTexts)
{
    struct Case
    {
        int lane, channel;
        const char* engineId;
        const char* editItem;
    };

    // Lane 7 lies past the rig's six lanes: it falls back to the drums' channel and engine id but
    // gets no edit item. The pad has no edit item either.
    for (const auto& c :
         {Case{0, 0, "pad", ""}, Case{1, 1, "bass", "__editbass__"}, Case{2, 2, "piano", "__editpiano__"},
          Case{3, 3, "guitar", "__editguitar__"}, Case{4, 4, "melody", "__editmelody__"},
          Case{5, 9, "drums", "__editdrums__"}, Case{7, 9, "drums", ""}})
    {
        SCOPED_TRACE (c.lane);
        EXPECT_EQ (riffmill::laneChannelOf (c.lane), c.channel);
        EXPECT_EQ (riffmill::laneEngineId (c.lane), c.engineId);
        EXPECT_EQ (riffmill::laneEditItemIdOf (c.lane), c.editItem);
    }

    riffmill::Song song;
    // The accessors return references into the song, so assigning writes the field itself. Indexes
    // 9 and 6 are no lanes of their own and land on the drum fields.
    riffmill::lanePatternOf (song, 9) = "beat";
    riffmill::laneMutedOf (song, 6) = true;
    riffmill::laneProgramOf (song, 3) = 30;
    // Lane 5 has no program field, so this overwrites the 30 just stored for the guitar with 31.
    riffmill::laneProgramOf (song, 5) = 31;
    EXPECT_EQ (song.songLanePatterns.drums, "beat");
    EXPECT_TRUE (song.muteDrums);
    EXPECT_EQ (song.patchGuitar, 31) << "a lane without its own program reaches the guitar's";

    EXPECT_EQ (riffmill::lanePatternText (""), "Auto (follow style)");
    EXPECT_EQ (riffmill::lanePatternText ("off"), "Off (mute)");
    EXPECT_EQ (riffmill::lanePatternText ("__editmelody__"), "+ New / edit melodies...");
    EXPECT_EQ (riffmill::lanePatternText ("__editdrums__"), "+ New / edit patterns...");
    EXPECT_EQ (riffmill::lanePatternText ("arpUp"), "Arp Up");
    EXPECT_FALSE (riffmill::isLaneEditItem (""));
    // Having the "__edit" shape is not enough: the pad has no editor, so its would-be id is
    // refused.
    EXPECT_FALSE (riffmill::isLaneEditItem ("__editpad__"));
    EXPECT_TRUE (riffmill::isLaneEditItem ("__editguitar__"));
}

TEST_F (PanelLanesTest, TheBoxesListAutoOffTheLanesPatternsAndItsEditItem)
{
    for (int lane = 0; lane < BandRig::numLanes; ++lane)
    {
        SCOPED_TRACE (lane);
        const auto& ids = panel->getLanePatternIds (lane);
        auto& box = *panel->getLanePatternBoxes()[lane];
        // Ids and box items must run in parallel, because a selected item is turned back into a
        // pattern by its position.
        ASSERT_EQ (box.getNumItems(), ids.size());
        EXPECT_EQ (ids[0], "");
        EXPECT_EQ (ids[1], "off");
        EXPECT_EQ (box.getItemText (0), "Auto (follow style)");
        EXPECT_EQ (box.getItemText (1), "Off (mute)");
        EXPECT_TRUE (ids.contains (riffmill::patternIdsForLane (riffmill::laneEngineId (lane))[0]));
    }

    EXPECT_FALSE (panel->getLanePatternIds (0).joinIntoString (",").contains ("__edit")) << "the pad has no editor";
    EXPECT_EQ (panel->getLanePatternBoxes()[1]->getItemText (panel->getLanePatternBoxes()[1]->getNumItems() - 1),
               "+ New / edit patterns...");
    EXPECT_EQ (panel->getLanePatternBoxes()[4]->getItemText (panel->getLanePatternBoxes()[4]->getNumItems() - 1),
               "+ New / edit melodies...");
}

TEST_F (PanelLanesTest, TheEditItemOpensTheEditorAndChangesNothing)
{
    // A real pattern is chosen first, so that the box has something other than Auto to return to
    // after the edit item.
    choose (1, riffmill::patternIdsForLane ("bass")[0]);
    const auto before = songJson();
    const auto shown = panel->getLanePatternBoxes()[1]->getSelectedId();
    calls.clear();

    choose (1, "__editbass__");

    EXPECT_EQ (songJson(), before);
    // The edit item acts as a command: the box must go back to the pattern it showed, not stay on
    // the edit text.
    EXPECT_EQ (panel->getLanePatternBoxes()[1]->getSelectedId(), shown);
    EXPECT_TRUE (calls.isEmpty()) << "the bass editor is the panel's own";
    EXPECT_NE (panel->getBassEditorWindow(), nullptr);

    choose (2, "__editpiano__");
    EXPECT_EQ (songJson(), before);
    EXPECT_TRUE (calls.isEmpty()) << "so is the piano editor";
    EXPECT_NE (panel->getPianoEditorWindow(), nullptr);

    choose (4, "__editmelody__");
    EXPECT_EQ (songJson(), before);
    EXPECT_TRUE (calls.isEmpty()) << "and the melody editor";
    EXPECT_NE (panel->getMelodyEditorWindow(), nullptr);
}

TEST_F (PanelLanesTest, AGrooveNoLongerOfferedShowsAuto)
{
    panel->getState().song.songLanePatterns.drums = "Deleted groove";
    panel->rebuildFromSong();

    // Item 1 is Auto, the fallback for a name the box cannot find; the song's own field is left
    // alone so the name is not lost by showing it.
    EXPECT_EQ (panel->getLanePatternBoxes()[5]->getSelectedId(), 1);
    EXPECT_EQ (panel->getLanePatternBoxes()[5]->getText(), "Auto (follow style)");
    EXPECT_EQ (panel->getState().song.songLanePatterns.drums, "Deleted groove") << "kept until another choice";
}

TEST_F (PanelLanesTest, AutoLanesNameWhatTheStylePlays)
{
    panel->getState().song.songLanePatterns.piano = "off";
    panel->rebuildFromSong();

    juce::String voicing;
    double swing = -1.0;
    // Sections are cleared on a copy, so the expected style comes from the song without them and
    // the panel's own song is untouched.
    auto bare = panel->getState().song;
    bare.sections.clear();
    const auto style = riffmill::currentStyleParts (bare, voicing, swing);
    ASSERT_TRUE (style.bass.isNotEmpty());

    // The arrow is outside ASCII, so its bytes must go through fromUTF8 to compare equal with the
    // box text.
    EXPECT_EQ (panel->getLanePatternBoxes()[1]->getText(),
               juce::String::fromUTF8 ("Auto \xe2\x86\x92 ") + riffmill::lanePatternText (style.bass));
    EXPECT_EQ (panel->getLanePatternBoxes()[2]->getText(), "Off (mute)") << "only lanes that follow the style";
}

TEST_F (PanelLanesTest, OffThenMuteBringsBackTheEarlierPattern)
{
    const auto earlier = riffmill::patternIdsForLane ("piano")[1];
    choose (2, earlier);
    choose (2, "off");
    EXPECT_EQ (labelColour (2), silentLabel);
    EXPECT_TRUE (panel->getMuteButtons()[2]->getToggleState());
    calls.clear();

    // Calling onClick directly does not flip the button as a mouse click would. The handler has to
    // work from the song and set the toggle itself.
    panel->getMuteButtons()[2]->onClick();

    EXPECT_EQ (panel->getState().song.songLanePatterns.piano, earlier);
    EXPECT_EQ (panel->getLanePatternBoxes()[2]->getText(), riffmill::lanePatternText (earlier));
    EXPECT_EQ (labelColour (2), audibleLabel);
    EXPECT_FALSE (panel->getMuteButtons()[2]->getToggleState());
    // The band hears of the unmute before the changed song, and each is sent once.
    EXPECT_EQ (calls, juce::StringArray ({"mute 2 0", "live"}));

    // A lane loaded as off, with nothing chosen in its box since the panel was built, goes back to Auto.
    panel->getState().song.songLanePatterns.guitar = "off";
    panel->rebuildFromSong();
    panel->getMuteButtons()[3]->onClick();
    EXPECT_TRUE (panel->getState().song.songLanePatterns.guitar.isEmpty());
}

TEST_F (PanelLanesTest, AChoiceInAMutedLaneUnmutesIt)
{
    // The lane is muted by its button here, not by choosing "off", so the flag in the song is what
    // the next choice has to clear.
    panel->getMuteButtons()[1]->onClick();
    EXPECT_TRUE (panel->getState().song.muteBass);
    EXPECT_EQ (labelColour (1), silentLabel);
    calls.clear();

    choose (1, riffmill::patternIdsForLane ("bass")[0]);

    EXPECT_FALSE (panel->getState().song.muteBass);
    EXPECT_FALSE (panel->getMuteButtons()[1]->getToggleState());
    EXPECT_EQ (calls, juce::StringArray ({"mute 1 0", "live"}));
}

TEST_F (PanelLanesTest, LevelSlidersReachTheBandOnTheLanesChannels)
{
    // Each lane gets its own value, so a level sent to the wrong lane would show. Lane 5 sends 95
    // on channel 9, and no "live" line follows a level.
    for (int lane = 0; lane < BandRig::numLanes; ++lane)
        panel->getLaneLevelSliders()[lane]->setValue (90 + lane, juce::sendNotificationSync);

    EXPECT_EQ (calls, juce::StringArray (
                          {"level 0 90", "level 1 91", "level 2 92", "level 3 93", "level 4 94", "level 9 95"}));
    EXPECT_EQ (panel->getState().song.lvlDrums, 95);
    EXPECT_EQ (panel->getState().song.lvlMelody, 94);
}

TEST_F (PanelLanesTest, TheInstrumentMenuAndItsResults)
{
    // This reference points into the panel's own rig, so the checks after each choice read what
    // the panel changed.
    auto& bass = panel->getLibraryState().bandRig.lanes[1];
    bass.kind = 2;
    bass.pluginId = "vst3:bass";
    bass.pluginName = "Big Bass";
    bass.pluginState = "state";
    bass.pluginProgram = 3;
    bass.fx.add ({"reverb", "Reverb", {}, false});
    bass.fx.add ({"eq", "EQ", {}, false});
    panel->refreshInstrumentButton (1);
    // The dot marks a lane with a plugin or effects: it stays after the plugin is dropped because
    // two effects remain, and lane 2, with neither, shows none.
    const auto dot = juce::String::fromUTF8 ("  \xe2\x97\x8f");
    EXPECT_EQ (panel->getInstrumentButtons()[1]->getButtonText(), "Big Bass" + dot);

    const auto texts = menuTexts (panel->buildInstrumentMenu (1));
    EXPECT_EQ (texts[0], "General MIDI");
    EXPECT_TRUE (texts.contains ("VST instrument: Big Bass  (change)"));
    EXPECT_TRUE (texts.contains ("Choose Big Bass patch..."));
    EXPECT_TRUE (texts.contains ("Back to General MIDI"));
    EXPECT_TRUE (texts.contains ("Effects (2)..."));
    EXPECT_EQ (texts[texts.size() - 1], "VST / FX apply when you Send to Zellbox");
    EXPECT_TRUE (menuTexts (panel->buildInstrumentMenu (5)).isEmpty()) << "the drums have no instrument button";

    const auto plain = menuTexts (panel->buildInstrumentMenu (0));
    EXPECT_TRUE (plain.contains ("VST instrument..."));
    EXPECT_TRUE (plain.contains ("Effects..."));
    EXPECT_FALSE (plain.contains ("Back to General MIDI"));

    // The first three ids only call a hook. JUCE menus return 0 when dismissed, so 0 and negative
    // results must do nothing.
    for (const auto item : {200000, 200003, 200002, 0, -1})
        panel->applyInstrumentChoice (1, item);
    EXPECT_EQ (calls, juce::StringArray ({"vst 1", "patch 1", "fx 1"}));
    calls.clear();

    panel->applyInstrumentChoice (1, 200001);
    EXPECT_EQ (bass.kind, 0);
    EXPECT_TRUE (bass.pluginName.isEmpty() && bass.pluginId.isEmpty() && bass.pluginState.isEmpty());
    EXPECT_EQ (bass.pluginProgram, -1);
    EXPECT_EQ (bass.fx.size(), 2) << "the effects stay";
    EXPECT_EQ (panel->getInstrumentButtons()[1]->getButtonText(), riffmill::gmProgramNames()[33] + dot);
    EXPECT_EQ (calls, juce::StringArray ({"rig"}));
    calls.clear();

    // Program items are numbered one above the program, leaving 0 for a dismissed menu: item 5
    // stores program 4 in both song and rig.
    panel->applyInstrumentChoice (2, 5);
    EXPECT_EQ (panel->getState().song.patchPiano, 4);
    EXPECT_EQ (panel->getLibraryState().bandRig.lanes[2].gmProgram, 4);
    EXPECT_EQ (panel->getInstrumentButtons()[2]->getButtonText(), riffmill::gmProgramNames()[4]);
    EXPECT_EQ (calls, juce::StringArray ({"rig", "live"}));

    // The rig file, as another program reads it.
    const auto rig = host.dataFolder().getChildFile ("band_rig.json");
    ASSERT_TRUE (rig.existsAsFile());
    // The file holds the kind as the text "GM" where memory holds 0. Python's end='' drops the
    // newline so the output matches exactly.
    EXPECT_EQ (programtest::run ({"/usr/bin/python3", "-c",
                                  "import sys, json; l = json.load(open(sys.argv[1]))['lanes']; "
                                  "print(l[2]['kind'], l[2]['gmProgram'], l[1]['kind'], len(l[1]['fx']), end='')",
                                  rig.getFullPathName()}),
               "GM 4 GM 2");
}
