/*
 * Runs the zellbox-riffmill program as a separate process and holds its files and messages against
 * what riffmill's own functions make of the same song. The song is saved as a sketch and also
 * rendered here, then exported as each of the three kinds. A table of refusals follows, where a
 * run must fail with its message and leave no file. The test is built only when
 * ZELLBOX_RIFFMILL_PATH names the program to start.
 */
#include "riffmill/engine/SongRenderer.h"
#include "riffmill/model/SongJson.h"
#include "riffmill/ui/ChordExportRules.h"

#include "../engine/RenderTestSongs.h"
#include "engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#if defined(ZELLBOX_RIFFMILL_PATH)

namespace
{
/** zellbox-riffmill export on a sketch: its exit status, its output in output. */
int exportWith (const juce::File& sketch, const juce::String& kind, const juce::File& target, juce::String& output)
{
    return engine::test::runProgram (
        {ZELLBOX_RIFFMILL_PATH, "export", sketch.getFullPathName(), kind, target.getFullPathName()}, output, 120000);
}
} // namespace

// The tool writes the song text, the chord-marker file and the Format 0 file the panel makes for a sketch and prints
// the panel's confirmation; nothing to export, a missing sketch and an unknown export fail with their message.
TEST (RiffmillExportTool, WritesTheThreeExportsAndRefusesWhatItCannot)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("riffmill-export-tool", {}, false);
    ASSERT_TRUE (folder.createDirectory());
    const auto song = rendertest::songOf (
        {rendertest::section ("Verse", {"C", "G", "Am", "F"}), rendertest::section ("Chorus", {"F", "G", "C", "C"})});
    // The song's title comes from this file name without its extension. Square brackets delimit
    // fields in the song text, so "[Demo] Take 2" must appear there as "Demo Take 2".
    const auto sketch = folder.getChildFile ("[Demo] Take 2.json");
    ASSERT_TRUE (sketch.replaceWithText (juce::JSON::toString (riffmill::songToVar (song))));
    // The program renders the sketch again by itself, so the comparisons below need rendering to
    // give the same result for the same song.
    const auto bed = riffmill::renderSong (song);

    // Shared by all the runs: the exact comparisons hold only because each run replaces the
    // previous text.
    juce::String output;
    const auto text = folder.getChildFile ("song.txt");
    ASSERT_EQ (exportWith (sketch, "biab", text, output), 0) << output;
    const auto expected = riffmill::biabSongText (song, "[Demo] Take 2", bed);
    EXPECT_EQ (text.loadFileAsString(), expected.text);
    EXPECT_TRUE (expected.text.startsWith ("[Song] [Title Demo Take 2]\n"));
    EXPECT_EQ (output.trim(), expected.confirmation);

    const auto markers = folder.getChildFile ("markers.mid");
    ASSERT_EQ (exportWith (sketch, "markers", markers, output), 0) << output;
    juce::MemoryBlock bytes;
    markers.loadFileAsData (bytes);
    EXPECT_EQ (bytes, riffmill::chordMarkerBytes (song, bed).bytes);
    EXPECT_EQ (output.trim(), "Chord markers written to " + markers.getFullPathName());

    const auto single = folder.getChildFile ("band.mid");
    ASSERT_EQ (exportWith (sketch, "format0", single, output), 0) << output;
    EXPECT_EQ (output.trim(), "Format 0 MIDI file written to " + single.getFullPathName());
    // Here mido, an independent reader, judges the file's structure: type 0 with a single track
    // prints "0 1".
    ASSERT_EQ (
        engine::test::runPython ("import sys, mido\nf = mido.MidiFile(sys.argv[1])\nprint(f.type, len(f.tracks))",
                                 {single.getFullPathName()}, output),
        0)
        << output;
    EXPECT_EQ (output.trim(), "0 1");

    // Muting every section leaves a sketch that reads well but has nothing to export, so the first
    // three refusals come from the content and not from the file.
    auto silent = song;
    for (auto& section : silent.sections)
        section.muted = true;
    const auto empty = folder.getChildFile ("silent.json");
    ASSERT_TRUE (empty.replaceWithText (juce::JSON::toString (riffmill::songToVar (silent))));

    struct Refusal
    {
        juce::File sketch;
        const char* kind;
        const char* message;
    };

    // Each row has one thing wrong; the last pairs the good sketch with an unknown kind.
    for (const auto& r : {Refusal{empty, "biab", "No chords to copy yet (or every lane is off)."},
                          Refusal{empty, "markers", "No chords to send yet (or every lane is off)."},
                          Refusal{empty, "format0", "the song renders no band MIDI"},
                          Refusal{folder.getChildFile ("missing.json"), "biab", "cannot read the sketch file"},
                          Refusal{sketch, "wav", "unknown export \"wav\"; give biab, markers or format0."}})
    {
        // One target serves every row, so a file left by one refusal would also fail the rows
        // after it.
        const auto target = folder.getChildFile ("refused.out");
        EXPECT_NE (exportWith (r.sketch, r.kind, target, output), 0) << r.kind;
        EXPECT_TRUE (output.contains (r.message)) << output;
        EXPECT_FALSE (target.exists());
    }

    folder.deleteRecursively();
}

#endif
