/*
 * Runs the program at ZELLBOX_RIFFMILL_PATH with its "timing" command on small song sketches and
 * checks the bar times, chord lines and error messages it prints. The fixture writes each sketch
 * as JSON into a temporary folder, and the tests pass that file's path on the command line and
 * read the output back line by line. One test also renders the same sketch to MIDI with a second
 * program and compares the two lengths. The tests are compiled in only when both program paths are
 * defined.
 */
#include "riffmill/model/SongJson.h"

#include "engine/EngineTestSupport.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#if defined(ZELLBOX_RIFFMILL_PATH) && defined(ZELLBOX_RENDER_SONG_PATH)

namespace
{
// The tests reuse one output string over several runs and count its lines, so a call has to
// replace the old text, not add to it.
int runProgram (const char* program, const juce::StringArray& arguments, juce::String& output)
{
    juce::StringArray command{program};
    command.addArray (arguments);
    return engine::test::runProgram (command, output, 60000);
}

// Each number is one chord's length in bars, so {0.5, 1.0} gives a half-bar chord and then a full
// one. The other chord fields keep their defaults.
riffmill::Section sectionOf (const juce::String& name, std::initializer_list<double> chordBars)
{
    riffmill::Section section;
    section.id = name;

    for (const auto bars : chordBars)
    {
        riffmill::Chord chord;
        chord.barFraction = bars;
        section.chords.add (chord);
    }

    return section;
}

/** Where the MIDI file ends, in seconds, as mido reads it. */
const char* const midiLength = R"(
import sys, mido
print('%.6f' % mido.MidiFile(sys.argv[1]).length)
)";

class RiffmillTimingProgram : public ::testing::Test
{
protected:
    // The folder's initialiser has already picked an unused name when this body runs. Googletest
    // builds a new fixture for each test, so no sketches are shared between tests.
    RiffmillTimingProgram() { folder.createDirectory(); }
    ~RiffmillTimingProgram() override { folder.deleteRecursively(); }

    juce::File sketch (const juce::String& name, juce::Array<riffmill::Section> sections)
    {
        riffmill::Song song;
        song.bpm = 120;
        song.sections = sections;
        const auto file = folder.getChildFile (name + ".json");
        // EXPECT rather than ASSERT, because ASSERT returns without a value and would not compile
        // in a method that returns a file.
        EXPECT_TRUE (file.replaceWithText (juce::JSON::toString (riffmill::songToVar (song))));
        return file;
    }

    juce::File folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("riffmill-timing", {});
};
} // namespace

TEST_F (RiffmillTimingProgram, PrintsTheBarTimesChordsAndOffsetOfWhatPlays)
{
    const auto twoParts = sketch ("two", {sectionOf ("Verse", {1.0, 1.0}), sectionOf ("Chorus", {0.5, 1.0})});
    juce::String output;

    ASSERT_EQ (runProgram (ZELLBOX_RIFFMILL_PATH, {"timing", twoParts.getFullPathName()}, output), 0) << output;
    auto lines = juce::StringArray::fromLines (output.trim());
    ASSERT_EQ (lines.size(), 6) << output;
    EXPECT_TRUE (lines[0].startsWith ("Generated ")) << output;
    // A bar lasts 2 s at 120. The four chords take 2 + 2 + 1 + 2 = 7 s, so the bar begun at 6 is
    // cut short at 7, and from there the times go on in steps of 2.
    EXPECT_EQ (lines[1], "bars: 0.000000 2.000000 4.000000 6.000000 7.000000 9.000000 11.000000 13.000000 15.000000 "
                         "17.000000 19.000000 21.000000 23.000000");
    EXPECT_EQ (lines[2], "0.000000 2.000000 0 0");
    EXPECT_EQ (lines[5], "5.000000 7.000000 1 1");

    ASSERT_EQ (runProgram (ZELLBOX_RIFFMILL_PATH, {"timing", twoParts.getFullPathName(), "Chorus"}, output), 0)
        << output;
    lines = juce::StringArray::fromLines (output.trim());
    ASSERT_EQ (lines.size(), 5) << output;
    EXPECT_TRUE (lines[1].startsWith ("bars: 0.000000 2.000000 3.000000 5.000000 ")) << output;
    // With a section named, times start again from 0 but the section index stays 1, its place in
    // the whole song. The offset line is added after the chords.
    EXPECT_EQ (lines[2], "0.000000 1.000000 1 0");
    EXPECT_EQ (lines[4], "offset: 2");
}

TEST_F (RiffmillTimingProgram, ALongChordEndsWhereTheRenderedMidiEnds)
{
    const auto drone = sketch ("drone", {sectionOf ("Drone", {100.0})});
    juce::String output;

    ASSERT_EQ (runProgram (ZELLBOX_RIFFMILL_PATH, {"timing", drone.getFullPathName()}, output), 0) << output;
    const auto lines = juce::StringArray::fromLines (output.trim());
    ASSERT_EQ (lines.size(), 3) << output;
    const auto end = juce::StringArray::fromTokens (lines[2], " ", {})[1].getDoubleValue();
    // The sketch asks for 100 bars, which would be 200 s; held to 64 bars it ends at 64 * 2 = 128.
    EXPECT_DOUBLE_EQ (end, 128.0) << "64 bars at 120, the longest chord the band plays";

    const auto midi = folder.getChildFile ("drone.mid");
    ASSERT_EQ (runProgram (ZELLBOX_RENDER_SONG_PATH, {drone.getFullPathName(), midi.getFullPathName()}, output), 0)
        << output;
    ASSERT_EQ (engine::test::runPython (midiLength, {midi.getFullPathName()}, output), 0) << output;
    EXPECT_NEAR (output.trim().getDoubleValue(), end, 0.01) << output;
}

TEST_F (RiffmillTimingProgram, FailsCleanlyOnBadInput)
{
    const auto good = sketch ("good", {sectionOf ("Verse", {1.0})});
    const auto notJson = folder.getChildFile ("notes.json");
    ASSERT_TRUE (notJson.replaceWithText ("just words"));
    // A section without chords is a readable sketch, so this case gets past the file and JSON
    // errors.
    const auto silent = sketch ("silent", {riffmill::Section()});

    struct Case
    {
        juce::StringArray arguments;
        const char* says;
    };
    const Case cases[] = {
        {{}, "usage:"},
        {{"render", good.getFullPathName()}, "usage:"},
        {{"timing"}, "usage:"},
        {{"timing", good.getFullPathName(), "Verse", "extra"}, "usage:"},
        {{"timing", folder.getChildFile ("missing.json").getFullPathName()}, "cannot read the sketch file"},
        {{"timing", notJson.getFullPathName()}, "is not a song sketch"},
        {{"timing", silent.getFullPathName()}, "renders no band"},
        {{"timing", good.getFullPathName(), "Bridge"}, "no section named \"Bridge\""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        juce::String output;
        EXPECT_EQ (runProgram (ZELLBOX_RIFFMILL_PATH, c.arguments, output), 1) << output;
        EXPECT_TRUE (output.contains (c.says)) << output;
        // A failing run must not print any timing lines beside its message.
        EXPECT_FALSE (output.contains ("bars:")) << output;
    }
}

#endif
