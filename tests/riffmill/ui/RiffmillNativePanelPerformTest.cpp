/*
 * Drives a windowless panel through the queries and commands of live performing: stepping through
 * parts, mutes, the chord chart, set-list capos, loading a song and opening or saving sketches.
 * The fixture's hooks append words to one shared list, so a test can check which hooks ran and in
 * which order. Sketches are real files in the sketch folder, which is emptied before and after
 * each test. The stop hook also writes down what the scratch file holds at that moment, which ties
 * stopping to saving. Song Mode is one flag that the panel both toggles and reads through hooks.
 */
#include "app/Settings.h"
#include "app/Toast.h"
#include "riffmill/model/SketchFiles.h"
#include "riffmill/model/SongJson.h"
#include "riffmill/ui/PerformHooks.h"
#include "riffmill/ui/RiffmillNativePanel.h"
#include "riffmill/ui/SectionRow.h"

#include "../engine/RenderTestSongs.h"
#include "engine/EngineTestSupport.h"
#include "../model/ModelTestHost.h"

#include <gtest/gtest.h>

namespace
{
using rendertest::section;

/** A windowless panel over a clean sketch library, with hooks that write down what they are asked. */
class PanelPerformTest : public ::testing::Test
{
protected:
    PanelPerformTest()
    {
        riffmill::sketchesFolder().deleteRecursively();
        riffmill::scratchSketchFile().deleteFile();
        panel = std::make_unique<RiffmillNativePanel>();
        // Delayed preview calls are dropped here, so no render that the panel puts off can run
        // later and add entries to the list.
        panel->previewCallAfter = [] (int, std::function<void()>) {};
        // The scratch file is read when the hook runs, not when the test checks the list, so the
        // entry shows what had been saved by the time the band was told to stop.
        panel->onStopAllPlayback = [this] { calls.add ("stop all " + storedScratchSection()); };
        panel->onSketchJoinsProject = [this] { calls.add ("joins"); };
        panel->onSketchLeavesProject = [this] { calls.add ("leaves"); };
        // One hook both starts and stops Song Mode. It flips the flag that isSongModePlaying
        // reads, so the panel sees the effect of its own call at once.
        panel->onToggleSongMode = [this]
        {
            calls.add ("song mode");
            songMode = !songMode;
        };
        panel->isSongModePlaying = [this] { return songMode; };
        panel->onLivePartChanged = [this] { calls.add ("part " + panel->getSongState().currentPart); };
        panel->onRefreshPerform = [this] { calls.add ("refresh"); };
    }

    ~PanelPerformTest() override
    {
        // The call list is declared after the panel and would be destroyed before it. Resetting
        // the panel by hand keeps everything its hooks write to alive until it is gone.
        panel.reset();
        zell::Toast::deleteAllLiveToasts();
        riffmill::sketchesFolder().deleteRecursively();
        riffmill::scratchSketchFile().deleteFile();
    }

    void show (const riffmill::Song& song)
    {
        // The song goes into the state first, because the rebuild takes no argument and makes the
        // rows from what the state holds.
        panel->getState().song = song;
        panel->rebuildFromSong();
    }

    // Gives the id of the first section in the scratch file, or "-" when the file can't be read or
    // holds no sections.
    static juce::String storedScratchSection()
    {
        const auto content = riffmill::readSketchFile (riffmill::scratchSketchFile());
        return content.has_value() && !content->song.sections.isEmpty() ? content->song.sections[0].id
                                                                          : juce::String ("-");
    }

    static void storeSketch (const juce::String& name, const riffmill::Song& song)
    {
        // The fixture deletes the whole folder, so it has to be made again before a file can be
        // written into it.
        riffmill::sketchesFolder().createDirectory();
        ASSERT_TRUE (riffmill::writeSketchFile (riffmill::sketchFileFor (name),
                                                riffmill::sketchJsonText (song, {}, {}, {})));
    }

    riffmill::test::ModelTestHost host;
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<RiffmillNativePanel> panel;
    juce::StringArray calls;
    bool songMode = false;
};
} // namespace

TEST_F (PanelPerformTest, PartsStepThroughTheSongAndTheOtherPerformQueries)
{
    show (rendertest::songOf ({section ("A", {"C"}), section ("B", {"F"}), section ("C", {"G"})}));

    // An empty current part means the whole song; it is written as "whole" so that it stays
    // visible in the joined text.
    juce::StringArray forward;

    for (int step = 0; step < 5; ++step)
    {
        panel->stepPerformPart (1);
        forward.add (panel->getSongState().currentPart.isEmpty() ? "whole" : panel->getSongState().currentPart);
    }

    // Three parts and the whole song make a cycle of four stops, so the fifth step is back at A.
    EXPECT_EQ (forward.joinIntoString (" "), "A B C whole A");
    EXPECT_EQ (panel->currentPartIndex(), 0);
    panel->clearPerformPart();
    EXPECT_EQ (panel->currentPartIndex(), -1);
    // Stepping back from the whole song, index -1, wraps to the last part, index 2.
    panel->stepPerformPart (-1);
    EXPECT_EQ (panel->getSongState().currentPart, "C");
    EXPECT_EQ (panel->currentPartIndex(), 2);
    EXPECT_TRUE (calls.contains ("part C"));
    EXPECT_EQ (riffmill::nextPerformPart (-1, 0, 1), -1) << "no rows";

    // Mutes: a lane's button flips and mutes it; an index past the six lanes does nothing.
    const auto before = riffmill::songToVar (panel->currentSong());
    panel->toggleMute (7);
    EXPECT_EQ (juce::JSON::toString (riffmill::songToVar (panel->currentSong())), juce::JSON::toString (before));
    // Lane 1 is the bass, both in the row of mute buttons and in the song's own flag.
    panel->toggleMute (1);
    EXPECT_TRUE (panel->currentSong().muteBass);
    EXPECT_TRUE (panel->getMuteButtons()[1]->getToggleState());
    panel->toggleMute (1);
    EXPECT_FALSE (panel->currentSong().muteBass);

    // The setting is stored as text and read into the range 0 to 2: "5" comes down to 2, "-1"
    // comes up to 0, "1.7" loses its fraction and "nan" counts as 0.
    for (const auto& [stored, mode] : {std::pair<const char*, int>{"5", 2}, {"-1", 0}, {"1.7", 1}, {"nan", 0}})
    {
        SCOPED_TRACE (stored);
        zell::settings::setString ("perfRecordMode", stored);
        EXPECT_EQ (RiffmillNativePanel::perfRecordMode(), mode);
    }

    // Two semitones up from A is B. A shift of 15 gives the same name as 11, so large shifts are
    // limited and not taken round the octave, where 15 would match 3. Three up from A# passes the
    // end of the scale and gives C#.
    auto song = panel->currentSong();
    song.key = "A";
    show (song);
    EXPECT_EQ (panel->transposedKeyName (2), "B");
    EXPECT_EQ (panel->transposedKeyName (15), panel->transposedKeyName (11));
    song.key = "A#";
    show (song);
    EXPECT_EQ (panel->transposedKeyName (3), "C#");

    EXPECT_FALSE (panel->songModePlaying());
    // The flag changes without the panel being told, and the next query still sees it, so the
    // answer comes from the hook and not from a copy.
    songMode = true;
    EXPECT_TRUE (panel->songModePlaying());
    EXPECT_FALSE (panel->isPerformShowing());
}

TEST_F (PanelPerformTest, TheChartHoldsEachRowsChordsAndLyricLines)
{
    auto verse = section ("Verse", {"C", "Am", "G/B"});
    // The middle line holds only spaces and is left out of the chart. The bridge's lyrics are
    // nothing but white space, which gives an empty list, and its mute marks the row without
    // removing it from the chart.
    verse.lyrics = "First line\n   \nSecond line";
    auto bridge = section ("Bridge", {"F"});
    bridge.lyrics = "  \n \t ";
    bridge.muted = true;
    show (rendertest::songOf ({verse, bridge}));

    const auto chart = panel->chartSections();
    ASSERT_EQ (chart.size(), 2u);
    EXPECT_EQ (chart[0].name, "Verse");
    EXPECT_EQ (chart[0].chords.joinIntoString (" "), "C Am G/B");
    EXPECT_EQ (chart[0].lyrics, juce::StringArray ({"First line", "Second line"}));
    EXPECT_FALSE (chart[0].muted);
    EXPECT_TRUE (chart[1].lyrics.isEmpty());
    EXPECT_TRUE (chart[1].muted);
}

TEST_F (PanelPerformTest, TheSetListGetsCapoesFromTheirFilesOnlyWhenTheyChange)
{
    auto capoed = rendertest::songOf ({section ("Verse", {"C"})});
    capoed.capo = 2;
    storeSketch ("Other", capoed);
    EXPECT_EQ (panel->getCapo ("Other"), 2);

    // The file changes: the cache answers until its time moves on.
    const auto file = riffmill::sketchFileFor ("Other");
    // Rewriting the file gives it a new time, so the old one is kept and put back. The text then
    // says 9 while the time still matches the cached entry.
    const auto time = file.getLastModificationTime();
    ASSERT_TRUE (file.replaceWithText (file.loadFileAsString().replace ("\"capo\": 2", "\"capo\": 9")));
    file.setLastModificationTime (time);
    EXPECT_EQ (panel->getCapo ("Other"), 2) << "the same time: read from the cache";
    // Five seconds on, the time no longer matches and the file is read again. Its 9 is above the
    // highest capo, so the answer is 7.
    file.setLastModificationTime (time + juce::RelativeTime::seconds (5));
    EXPECT_EQ (panel->getCapo ("Other"), 7) << "9 clamped";

    EXPECT_EQ (panel->getCapo ("Missing"), 0);
    EXPECT_EQ (riffmill::capoOfSketchText ("not json"), 0);

    // No file is stored under "Shown Song", so the 4 can only come from the song in the panel's
    // state.
    auto shown = rendertest::songOf ({section ("Shown", {"D"})});
    shown.capo = 4;
    show (shown);
    panel->getState().sketchName = "Shown Song";
    EXPECT_EQ (panel->getCapo ("Shown Song"), 4) << "the shown sketch's own capo";

    EXPECT_EQ (panel->getSketchNames(), juce::StringArray ({"Other"}));
    panel->onChanged();
    // The list is compared as a whole: none of the capo or name queries above called a hook that
    // records, only onChanged did.
    EXPECT_EQ (calls, juce::StringArray ({"refresh"}));
}

TEST_F (PanelPerformTest, LoadingASetListSongStopsSavesLoadsAndPlaysIt)
{
    storeSketch ("Next", rendertest::songOf ({section ("Next verse", {"G"})}));
    show (rendertest::songOf ({section ("Shown verse", {"C"})}));
    songMode = true;
    calls.clear();

    panel->onLoadSong ("");
    EXPECT_TRUE (calls.isEmpty()) << "an empty name does nothing";

    panel->onLoadSong ("Next");
    // The first toggle stops Song Mode, the sketch then leaves the project, and the second toggle
    // starts the loaded song. Two flips bring the flag back to true.
    EXPECT_EQ (calls, juce::StringArray ({"song mode", "leaves", "song mode"})) << calls.joinIntoString (", ");
    EXPECT_EQ (storedScratchSection(), "Shown verse") << "the shown sketch is written first";
    EXPECT_EQ (panel->getState().sketchName, "Next");
    EXPECT_EQ (panel->getSectionRows()[0]->section.id, "Next verse");
    EXPECT_TRUE (songMode);

    // A sketch that cannot be loaded stops there, after stopping the band.
    calls.clear();
    // Only the stopping toggle runs, so Song Mode is now off and the sketch that was shown stays.
    panel->onLoadSong ("Missing");
    EXPECT_EQ (calls, juce::StringArray ({"song mode"}));
    EXPECT_EQ (panel->getState().sketchName, "Next");

    calls.clear();
    // The hook is a toggle, so calling it while Song Mode is off would start the band. Stop
    // therefore has to look at the state first.
    panel->onStop();
    EXPECT_TRUE (calls.isEmpty()) << "Song Mode already stopped";
    songMode = true;
    panel->onStop();
    EXPECT_EQ (calls, juce::StringArray ({"song mode"}));
}

TEST_F (PanelPerformTest, SketchCommandsStopTheBandFirstAndJoinTheProject)
{
    show (rendertest::songOf ({section ("Scratch", {"C"})}));
    panel->saveSketch();
    storeSketch ("Library", rendertest::songOf ({section ("Library verse", {"F"})}));
    calls.clear();

    // Open: the band stops before the shown sketch is written, then the opened sketch joins the project.
    show (rendertest::songOf ({section ("Scratch edited", {"C"})}));
    // With no work marked in the scratch sketch, the command can leave it without asking and
    // completes within the call.
    panel->getState().scratchHasWork = false;
    panel->getSketchSession().setNamesFoldCase (false);
    panel->getSketchSession().saveSketch();
    calls.clear();
    panel->getSketchSession().cmdOpenSketch ("Library");
    EXPECT_EQ (calls, juce::StringArray ({"stop all Scratch edited", "joins"})) << calls.joinIntoString (", ");

    // New Sketch from a named sketch: the band stops first.
    calls.clear();
    panel->getSketchSession().cmdNewSketch();
    ASSERT_FALSE (calls.isEmpty());
    EXPECT_TRUE (calls[0].startsWith ("stop all")) << calls.joinIntoString (", ");
    EXPECT_TRUE (panel->getState().sketchName.isEmpty());

    // Save As joins the project.
    calls.clear();
    panel->getSketchSession().saveSketchAs ("Kept");
    EXPECT_TRUE (calls.contains ("joins")) << calls.joinIntoString (", ");

    // One capo, the song's: a sketch in A with capo 3 opens with the note.
    auto capoed = rendertest::songOf ({section ("Verse", {"A"})});
    // A raised by three semitones is C, which is the key the title names as the one the band
    // sounds in.
    capoed.key = "A";
    capoed.capo = 3;
    storeSketch ("Capo", capoed);
    panel->getSketchSession().cmdOpenSketch ("Capo");
    EXPECT_EQ (panel->getTitleLabel().getText(), "Riffmill  -  Capo   (Capo 3: band sounds in C)");

    // The project's copy: the song's keys and the four of the sketch, on several lines.
    const auto json = panel->sketchToJson();
    EXPECT_TRUE (json.containsChar ('\n'));
    const auto parsed = juce::JSON::parse (json);
    EXPECT_EQ (parsed["sketchName"].toString(), "Capo");
    EXPECT_TRUE (parsed.hasProperty ("lyricTitle") && parsed.hasProperty ("lyricTheme") &&
                 parsed.hasProperty ("lyricMood"));
    EXPECT_EQ ((int)parsed["capo"], 3);

    const auto file = juce::File::createTempFile (".json");
    ASSERT_TRUE (file.replaceWithText (json));
    juce::String output;
    // A second JSON parser reads the project's copy, so the text is checked against more than the
    // library that wrote it. The script prints one line of facts, compared below, and its output
    // is shown if it fails to run. Its lines start at the left edge because Python counts the
    // indentation inside the raw string.
    ASSERT_EQ (engine::test::runPython (R"(
import sys, json
text = open(sys.argv[1]).read()
song = json.loads(text)
print(text.count('\n') > 10, song['sketchName'], song['capo'], song['key'], len(song['sections']),
      all(k in song for k in ('lyricTitle', 'lyricTheme', 'lyricMood', 'bpm', 'genre')))
)",
                                        {file.getFullPathName()}, output),
               0)
        << output;
    file.deleteFile();
    EXPECT_EQ (output.trim(), "True Capo 3 A 1 True");
    // The panel accepts the text it wrote itself and reports false for text that ends in the
    // middle of an object.
    EXPECT_TRUE (panel->loadSketchJson (json));
    EXPECT_FALSE (panel->loadSketchJson ("{"));
}
