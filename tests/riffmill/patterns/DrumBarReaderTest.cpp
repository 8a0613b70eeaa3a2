/*
 * Writes small MIDI files, reads them back through the drum bar reader and compares rows, step
 * numbers and counts. At 480 ticks a quarter a step is 120 ticks, so tick 1440 is step 12 and a
 * 4/4 bar ends before tick 1920. The first three tests go through readDrumBarFromMidi; the last
 * builds its file by hand, for events that writeDrums can't make, and calls readMidiNoteSteps.
 * Each test writes to its fixture's own temporary path, and a file has to be closed before it is
 * read.
 */
#include "riffmill/patterns/DrumBarReader.h"

#include "DrumTestFiles.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

namespace
{
using drumtest::writeDrums;

class DrumBarReaderTest : public ::testing::Test
{
protected:
    juce::TemporaryFile temp{".mid"};
};
} // namespace

TEST_F (DrumBarReaderTest, ReadsTheFirstBarIntoRowsAndCountsWhatItLeavesOut)
{
    // Two kicks on one step, both snares, a side stick, a conga's second sound, a note of no drum and bar 2's
    // downbeat.
    writeDrums (temp.getFile(), {{0, 36}, {10, 35}, {480, 40}, {1440, 38}, {240, 37}, {720, 62}, {0, 90}, {1920, 36}});

    std::vector<int> kick, snare, hat, openHat, ride, sideStick, rideBell;
    int hits = 0, outside = 0;
    std::map<int, std::vector<int>> percussion;

    ASSERT_TRUE (riffmill::readDrumBarFromMidi (temp.getFile(), kick, snare, hat, openHat, ride, sideStick, rideBell,
                                                hits, outside, &percussion));
    // Ticks 0 and 10 both round to step 0, so the row holds it once although both kicks count as
    // hits.
    EXPECT_EQ (kick, std::vector<int> ({0}));
    EXPECT_EQ (snare, std::vector<int> ({4, 12}));
    EXPECT_EQ (sideStick, std::vector<int> ({2}));
    EXPECT_EQ (percussion, (std::map<int, std::vector<int>>{{62, {6}}}));
    EXPECT_EQ (hits, 6);
    EXPECT_EQ (outside, 2);

    // Without a map the conga is left out.
    ASSERT_TRUE (riffmill::readDrumBarFromMidi (temp.getFile(), kick, snare, hat, openHat, ride, sideStick, rideBell,
                                                hits, outside, nullptr));
    // The same variables went in again: 5, not 11, shows that the counts start afresh on each
    // call.
    EXPECT_EQ (hits, 5);
    EXPECT_EQ (outside, 3);
}

TEST_F (DrumBarReaderTest, TheBarIsAsLongAsTheTimeSignatureAtTheStart)
{
    struct Case
    {
        const char* what;
        int numerator, denominator;
        std::vector<int> kick;
        int steps;
    };

    // The kicks are at steps 0, 8, 12, 16 and 25. A bar has numerator * 16 / denominator steps:
    // 6/8 gives 12, and 7/4 gives 28, which is cut to 24, so step 25 is left out.
    const Case cases[] = {
        {"3/4 leaves bar 2's downbeat out", 3, 4, {0, 8}, 12},
        {"no signature is 4/4", 0, 4, {0, 8, 12}, 16},
        {"6/8", 6, 8, {0, 8}, 12},
        {"7/4 is cut at 24 steps", 7, 4, {0, 8, 12, 16}, 24},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        writeDrums (temp.getFile(), {{0, 36}, {960, 36}, {1440, 36}, {1920, 36}, {3000, 36}}, c.numerator,
                    c.denominator);
        riffmill::DrumBar bar;
        ASSERT_TRUE (riffmill::readDrumBarFromMidi (temp.getFile(), bar));
        EXPECT_EQ (bar.kick, c.kick);
        EXPECT_EQ (bar.steps, c.steps);
    }
}

TEST_F (DrumBarReaderTest, FailsOnFilesWithoutDrums)
{
    riffmill::DrumBar bar;
    EXPECT_FALSE (riffmill::readDrumBarFromMidi (temp.getFile().getSiblingFile ("missing.mid"), bar));

    temp.getFile().replaceWithText ("not a midi file");
    EXPECT_FALSE (riffmill::readDrumBarFromMidi (temp.getFile(), bar));

    writeDrums (temp.getFile(), {{0, 90}, {1920, 36}});
    EXPECT_FALSE (riffmill::readDrumBarFromMidi (temp.getFile(), bar));
    // The count is filled in even when the read fails: note 90 is no drum and tick 1920 is past
    // the bar.
    EXPECT_EQ (bar.outside, 2);
}

// The reader the drum bar and the fills share: every note-on at its step, note-offs of either kind left out.
TEST_F (DrumBarReaderTest, TheStepReaderTakesEveryNoteOnAtItsSixteenthAndRefusesSmpteTime)
{
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::timeSignatureMetaEvent (3, 4), 0.0);
    track.addEvent (juce::MidiMessage::noteOn (10, 38, (juce::uint8)100), 130.0); // nearer the second sixteenth
    // A note-on at velocity 0 is a note-off in MIDI, so it must not become a note.
    track.addEvent (juce::MidiMessage::noteOn (10, 42, (juce::uint8)0), 240.0);
    track.addEvent (juce::MidiMessage::noteOff (10, 38), 360.0);
    track.addEvent (juce::MidiMessage::noteOn (1, 90, (juce::uint8)1), 4800.0);
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (track);
    {
        juce::FileOutputStream out (temp.getFile());
        ASSERT_TRUE (midi.writeTo (out));
    }

    const auto read = riffmill::readMidiNoteSteps (temp.getFile());
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (read->firstBarSteps, 12);
    ASSERT_EQ (read->notes.size(), 2u);
    EXPECT_EQ (read->notes[0].note, 38);
    EXPECT_EQ (read->notes[0].step, 1);
    EXPECT_EQ (read->notes[1].note, 90);
    EXPECT_EQ (read->notes[1].step, 40) << "a note past any bar is still taken";

    midi.setSmpteTimeFormat (25, 40);
    // FileOutputStream appends to a file that exists, so without this the reader would still find
    // the old header first.
    temp.getFile().deleteFile();
    {
        juce::FileOutputStream out (temp.getFile());
        ASSERT_TRUE (midi.writeTo (out));
    }

    juce::String why;
    EXPECT_FALSE (riffmill::readMidiNoteSteps (temp.getFile(), &why).has_value());
    EXPECT_TRUE (why.isEmpty()) << "the file was read; its time is what does not count";
}
