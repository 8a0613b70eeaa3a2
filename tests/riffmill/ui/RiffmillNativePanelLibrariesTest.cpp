#include "riffmill/engine/PatternCatalogue.h"
#include "riffmill/engine/UserPatternRegistry.h"
#include "riffmill/ui/RiffmillNativePanel.h"

#include "app/Toast.h"

#include "../model/ModelTestHost.h"
#include "../patterns/EngineLibraries.h"

#include <gtest/gtest.h>

namespace
{
/** A data folder seeded with the user's libraries, styles and a band rig of three lanes. */
class PanelLibrariesTest : public ::testing::Test
{
protected:
    PanelLibrariesTest()
    {
        seed ("drum_patterns.json", R"([{"name": "My beat", "kick": [0, 8], "perc": {"63": [4]}}, {"name": "Two"}])");
        seed ("fill_patterns.json", R"([{"name": "Roll", "snare": [12, 13, 14, 15]}])");
        seed ("guitar_patterns.json", R"([{"name": "Chop", "steps": [2, 6], "voices": [7]}])");
        seed ("bass_patterns.json", R"([{"name": "Walk", "steps": [0, 4], "degs": [0, 7]}])");
        seed ("piano_patterns.json", R"([{"name": "Comp", "lhSteps": [0], "lhVoices": [3]}])");
        seed ("riffmill_melodies.json", R"([{"name": "Hook", "bars": 2, "steps": [0], "degs": [5]}])");
        seed ("styles.json", R"([{"genre": "surf", "variation": "Reverb Wall", "drums": "My beat", "bpm": 168}])");
        seed ("band_rig.json", R"({"name": "Stage", "masterGain": 0.5, "lanes": [{"gmProgram": 1},
            {"kind": "VSTi", "pluginId": "x", "pluginName": "Test Bass", "fx": [{"pluginId": "reverb", "name": "Reverb"}]},
            {"kind": "SoundFont"}]})");
    }

    ~PanelLibrariesTest() override
    {
        zell::Toast::deleteAllLiveToasts();
        librarytest::clearEngineLibraries();
    }

    void seed (const juce::String& name, const char* text)
    {
        ASSERT_TRUE (host.dataFolder().getChildFile (name).replaceWithText (text));
    }

    /** Every library, style and rig file of the data folder with its bytes. */
    std::map<juce::String, juce::MemoryBlock> files() const
    {
        std::map<juce::String, juce::MemoryBlock> found;

        for (const auto& file : host.dataFolder().findChildFiles (juce::File::findFiles, false, "*.json*"))
            if (file.getFileName() != "scratch_sketch.json")
                file.loadFileAsData (found[file.getFileName()]);

        return found;
    }

    static juce::StringArray toastTexts()
    {
        juce::StringArray texts;

        for (auto* toast : zell::Toast::liveToasts())
            texts.add (toast->getText());

        return texts;
    }

    riffmill::test::ModelTestHost host;
    juce::ScopedJuceInitialiser_GUI gui;
};
} // namespace

// Built over the user's data folder, the panel holds every library, the engine plays them, the lane buttons show
// the rig, the Genre box lists the user's genre after the built-in ones, and nothing is written.
TEST_F (PanelLibrariesTest, HoldsTheUserLibrariesAndWritesNothingWhileBuilt)
{
    const auto before = files();
    RiffmillNativePanel panel;

    EXPECT_EQ (panel.getLibraryState().user.drums.size(), 2);
    EXPECT_EQ (panel.getLibraryState().user.drums[0].perc.at (63), (riffmill::StepList{4}));
    EXPECT_EQ (riffmill::userDrumPatterns(), panel.getLibraryState().user.drums);
    EXPECT_EQ (riffmill::userFillPatterns(), panel.getLibraryState().user.fills);
    EXPECT_EQ (riffmill::userGuitarPatterns(), panel.getLibraryState().user.guitars);
    EXPECT_EQ (panel.getLibraryState().user.guitars[0].voices, (juce::Array<int>{7, 6}));
    EXPECT_EQ (riffmill::userBassPatterns(), panel.getLibraryState().user.basses);
    EXPECT_EQ (riffmill::userPianoPatterns(), panel.getLibraryState().user.pianos);
    EXPECT_EQ (riffmill::userMelodyPatterns(), panel.getLibraryState().user.melodies);
    EXPECT_EQ (panel.getLibraryState().user.melodies[0].bars, 2);
    ASSERT_EQ (panel.getLibraryState().user.styles.size(), 1);
    EXPECT_EQ (riffmill::userStylePresets(), panel.getLibraryState().user.styles);
    EXPECT_TRUE (panel.hasUserFillPattern ("Roll"));

    EXPECT_EQ (panel.getLibraryState().bandRig.name, "Stage");
    EXPECT_EQ (panel.getLibraryState().bandRig.lanes[2].kind, 1);
    EXPECT_EQ (panel.getLibraryState().bandRig.lanes[3].kind, 0) << "lanes past the file's three keep their defaults";
    EXPECT_EQ (panel.getInstrumentButtons()[1]->getButtonText(), juce::String::fromUTF8 ("Test Bass  \xe2\x97\x8f"));
    EXPECT_EQ (panel.getInstrumentButtons()[0]->getButtonText(), "String Ensemble 1")
        << "the song's program, not the rig's";
    EXPECT_EQ (panel.getInstrumentButtons()[3]->getButtonText(), "Acoustic Guitar (steel)");

    const auto genres = riffmill::genreNames();
    EXPECT_EQ (genres[genres.size() - 1], "surf");
    ASSERT_EQ (panel.getGenreBox().getNumItems(), genres.size());
    EXPECT_EQ (panel.getGenreBox().getItemText (panel.getGenreBox().getNumItems() - 1), "surf");

    EXPECT_EQ (files(), before);

    // A rig written from the panel tells the main window.
    int changed = 0;
    panel.onBandRigChanged = [&changed] { ++changed; };
    panel.getLibraryState().bandRig.lanes[0].gmProgram = 5;
    panel.saveBandRig();
    EXPECT_EQ (changed, 1);
    EXPECT_EQ (juce::JSON::parse (host.dataFolder().getChildFile ("band_rig.json"))["lanes"][0]["gmProgram"],
               juce::var (5));
    EXPECT_TRUE (toastTexts().isEmpty());
}

// Without a usable rig file the panel keeps the default rig, its buttons show it, and no file is made or changed.
TEST_F (PanelLibrariesTest, MakesNoRigFileWhereThereWasNone)
{
    const auto rigFile = host.dataFolder().getChildFile ("band_rig.json");
    const char* texts[] = {nullptr, "{\"name\": \"Stage\"", "[{\"name\": \"Stage\"}]"};

    for (const auto* text : texts)
    {
        SCOPED_TRACE (text != nullptr ? text : "no file");
        rigFile.deleteFile();

        if (text != nullptr)
            seed ("band_rig.json", text);

        {
            RiffmillNativePanel panel;
            EXPECT_EQ (panel.getLibraryState().bandRig.name, "Default (GM)");
            EXPECT_EQ (panel.getInstrumentButtons()[1]->getButtonText(), "Electric Bass (finger)");
        }

        EXPECT_EQ (rigFile.exists(), text != nullptr);

        if (text != nullptr)
            EXPECT_EQ (rigFile.loadFileAsString(), text);
    }
}

// An unreadable library is kept aside with one toast at its first rewrite; a write that fails says which file in a
// toast and leaves the old file whole.
TEST_F (PanelLibrariesTest, ToastsAFileKeptAsideAndAFailedWrite)
{
    seed ("drum_patterns.json", "[{\"name\": \"cut short\"");
    RiffmillNativePanel panel;
    EXPECT_TRUE (panel.getLibraryState().user.drums.isEmpty());

    panel.getLibraryState().user.drums.add ({"New"});
    panel.saveUserDrumPatterns();
    auto toasts = toastTexts();
    ASSERT_EQ (toasts.size(), 1);
    EXPECT_TRUE (toasts[0].contains ("drum_patterns.json.unreadable-")) << toasts[0];
    const auto aside =
        host.dataFolder().findChildFiles (juce::File::findFiles, false, "drum_patterns.json.unreadable-*");
    ASSERT_EQ (aside.size(), 1);
    EXPECT_EQ (aside[0].loadFileAsString(), "[{\"name\": \"cut short\"");
    EXPECT_EQ (aside[0].getFileName().length(),
               juce::String ("drum_patterns.json.unreadable-yyyyMMdd-HHmmss").length());

    zell::Toast::deleteAllLiveToasts();
    const auto fillsFile = host.dataFolder().getChildFile ("fill_patterns.json");
    const auto oldFills = fillsFile.loadFileAsString();
    // A data folder that cannot be made: its parent is a file.
    panel.getLibraryFolder() =
        riffmill::LibraryFolder (host.dataFolder().getChildFile ("styles.json").getChildFile ("data"));
    const auto outcome = panel.storeUserFillPattern ("Roll", {0}, {}, {}, {}, {}, {}, {});
    EXPECT_TRUE (outcome.failed());
    toasts = toastTexts();
    ASSERT_EQ (toasts.size(), 1);
    EXPECT_EQ (toasts[0], riffmill::couldNotSaveText ("fill_patterns.json", outcome));
    EXPECT_TRUE (toasts[0].startsWith ("Couldn't save \"fill_patterns.json\" - the folder ")) << toasts[0];
    EXPECT_FALSE (toasts[0].containsIgnoreCase ("saved \"")) << toasts[0];
    EXPECT_EQ (panel.getLibraryState().user.fills[0].snare, (riffmill::StepList{0})) << "the list keeps the change";

    // A rig that cannot be written is still the one the band plays.
    zell::Toast::deleteAllLiveToasts();
    int changed = 0;
    panel.onBandRigChanged = [&changed] { ++changed; };
    EXPECT_TRUE (panel.saveBandRig().failed());
    EXPECT_EQ (changed, 1);
    EXPECT_EQ (toastTexts().size(), 1);
    EXPECT_TRUE (panel.saveUserStyles().failed());
    EXPECT_EQ (fillsFile.loadFileAsString(), oldFills);
    EXPECT_EQ (riffmill::userFillPatterns(), panel.getLibraryState().user.fills) << "the band plays what the user made";
}

// After an import the panel reads the six libraries and the styles again: its lists, the engine's copies and the
// Genre and Variation boxes follow the files, and the song's genre stays chosen.
TEST_F (PanelLibrariesTest, ReloadsEveryLibraryAndRefillsTheGenreAndVariationBoxes)
{
    RiffmillNativePanel panel;
    panel.getState().song.genre = "surf";
    panel.getState().song.variation = 1;

    seed ("drum_patterns.json", R"([{"name": "A"}, {"name": "B"}, {"name": "C"}])");
    seed ("bass_patterns.json", "[]");
    seed ("riffmill_melodies.json", R"([{"name": "Tune", "spb": 16}])");
    seed ("fill_patterns.json", R"([{"name": "Crash"}])");
    seed ("styles.json", R"([{"genre": "surf", "variation": "Reverb Wall"}, {"genre": "surf", "variation": "Dry"},
                            {"genre": "lofi", "variation": "Dusty"}])");
    panel.reloadUserLibraries();

    EXPECT_EQ (panel.getLibraryState().user.drums.size(), 3);
    EXPECT_EQ (riffmill::userDrumPatterns(), panel.getLibraryState().user.drums);
    EXPECT_TRUE (riffmill::userBassPatterns().isEmpty());
    EXPECT_EQ (riffmill::userMelodyPatterns(), panel.getLibraryState().user.melodies);
    EXPECT_EQ (panel.getLibraryState().user.melodies[0].spBeat, 4);
    EXPECT_TRUE (panel.hasUserFillPattern ("Crash"));
    EXPECT_FALSE (panel.hasUserFillPattern ("Roll"));
    EXPECT_EQ (riffmill::userStylePresets(), panel.getLibraryState().user.styles);

    // The lane boxes offer the grooves just read.
    const auto offers = [&panel] (const juce::String& text)
    {
        for (auto* box : panel.getLanePatternBoxes())
            for (int i = 0; box != nullptr && i < box->getNumItems(); ++i)
                if (box->getItemText (i) == text)
                    return true;

        return false;
    };
    EXPECT_TRUE (offers ("A") && offers ("C"));

    const auto genres = riffmill::genreNames();
    ASSERT_EQ (panel.getGenreBox().getNumItems(), genres.size());
    EXPECT_EQ (panel.getGenreBox().getItemText (genres.size() - 1), "lofi");
    EXPECT_EQ (panel.getGenreBox().getText(), "surf");
    EXPECT_EQ (panel.getVariationBox().getNumItems(), 2);
    EXPECT_EQ (panel.getVariationBox().getText(), "Dry");

    // A genre no longer listed selects the first.
    panel.getState().song.genre = "gone";
    panel.refreshGenres();
    EXPECT_EQ (panel.getGenreBox().getSelectedItemIndex(), 0);
}
