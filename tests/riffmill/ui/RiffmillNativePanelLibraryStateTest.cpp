/*
 * Checks the functions that change songs, pattern libraries and band rigs on plain values, with no
 * panel, files or JUCE GUI set up. Naming comes first: an added pattern must get a name free in
 * its own library, and a drum bar then becomes a groove under such a name. The last test moves rig
 * lanes back to General MIDI and checks what survives.
 */
#include "riffmill/ui/RiffmillNativePanelLibraryState.h"

#include <gtest/gtest.h>

namespace
{
riffmill::UserLibraries withFills (const juce::StringArray& names)
{
    riffmill::UserLibraries libraries;

    for (const auto& name : names)
    {
        riffmill::UserFillPattern fill;
        fill.name = name;
        libraries.fills.add (fill);
    }

    return libraries;
}
} // namespace

TEST (RiffmillPanelLibraryState, AnImportedFillOrGrooveTakesTheFirstNameItsLibraryDoesNotHoldExactly)
{
    struct Case
    {
        const char* file;
        juce::StringArray held;
        const char* name;
    };

    // Pattern names count case, so "groove" leaves "Groove" free.
    for (const auto& c : {Case{"Roll", {}, "Roll"}, Case{"Roll", {"Roll", "Roll 2"}, "Roll 3"},
                          Case{"Roll", {"roll"}, "Roll"}, Case{"Roll", {"Roll", "roll 2"}, "Roll 2"},
                          Case{"  Big: roll ", {"Big roll"}, "Big roll 2"}, Case{"", {}, "Untitled"}})
    {
        SCOPED_TRACE (c.file);
        // With "Roll" and "Roll 2" held, the search goes on to "Roll 3". "  Big: roll " is first
        // tidied to "Big roll", which is taken, so it becomes "Big roll 2".
        auto libraries = withFills (c.held);
        EXPECT_EQ (riffmill::freeFillName (libraries, c.file), c.name);

        // Fills and grooves are separate lists, so the same names are put among the drums before
        // the groove is added.
        for (const auto& name : c.held)
        {
            riffmill::UserDrumPattern groove;
            groove.name = name;
            libraries.drums.add (groove);
        }

        // The returned name must be the one stored, since it may differ from the name asked for.
        EXPECT_EQ (riffmill::addDrumGroove (libraries, {}, c.file), c.name);
        EXPECT_EQ (libraries.drums.getLast().name, c.name);
    }
}

TEST (RiffmillPanelLibraryState, ADrumBarBecomesAGrooveNamedApartFromTheOthers)
{
    riffmill::UserLibraries libraries;
    riffmill::UserDrumPattern existing;
    existing.name = "Funk";
    libraries.drums.add (existing);

    riffmill::DrumBar bar;
    bar.kick = {0, 8};
    bar.snare = {4, 12};
    bar.hat = {0, 2, 4, 6};
    bar.rideBell = {15};
    bar.percussion[63] = {3, 11};

    EXPECT_EQ (riffmill::addDrumGroove (libraries, bar, "Funk"), "Funk 2");
    ASSERT_EQ (libraries.drums.size(), 2);

    // Taken only after the groove is added, as a growing array may move its elements.
    const auto& groove = libraries.drums.getReference (1);
    EXPECT_EQ (groove.kick, (riffmill::StepList{0, 8}));
    EXPECT_EQ (groove.snare, (riffmill::StepList{4, 12}));
    EXPECT_EQ (groove.hat, (riffmill::StepList{0, 2, 4, 6}));
    EXPECT_EQ (groove.rideBell, (riffmill::StepList{15}));
    EXPECT_TRUE (groove.ride.isEmpty());
    // Percussion keeps its key, and only the one filled in the bar appears.
    ASSERT_EQ (groove.perc.size(), 1u);
    EXPECT_EQ (groove.perc.at (63), (riffmill::StepList{3, 11}));
}

TEST (RiffmillPanelLibraryState, GeneralMidiDropsThePluginButKeepsTheLanesMix)
{
    riffmill::Song song;
    BandRig rig;
    auto& piano = rig.lanes[2];
    piano.kind = 2;
    piano.pluginId = "vst3:piano";
    piano.pluginName = "Grand";
    piano.pluginState = "state";
    piano.pluginProgram = 7;
    piano.gmProgram = 4;
    piano.level = 0.5f;
    piano.fx.add ({"reverb", "Reverb", {}, false});

    riffmill::backToGeneralMidi (piano);
    EXPECT_EQ (piano.kind, 0);
    EXPECT_TRUE (piano.pluginId.isEmpty() && piano.pluginName.isEmpty() && piano.pluginState.isEmpty());
    EXPECT_EQ (piano.pluginProgram, -1);
    // Program 4 was kept beside the plugin, so the lane has a General MIDI sound to return to.
    EXPECT_EQ (piano.gmProgram, 4);
    EXPECT_EQ (piano.level, 0.5f);
    EXPECT_EQ (piano.fx.size(), 1);

    // Starts from a kind that is neither General MIDI nor a plugin, to show that choosing a
    // program resets it too.
    rig.lanes[4].kind = 1;
    riffmill::chooseGeneralMidiProgram (song, rig, 4, 73);
    EXPECT_EQ (song.patchMelody, 73);
    EXPECT_EQ (rig.lanes[4].kind, 0);
    EXPECT_EQ (rig.lanes[4].gmProgram, 73);
    EXPECT_EQ (rig.lanes[3].gmProgram, 0) << "only the chosen lane changes";
}
