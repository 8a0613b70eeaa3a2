#include "engine/EngineTestSupport.h"

#include "DrumTestFiles.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#ifdef ZELLBOX_PATTERNS_PATH

// zellbox-patterns: a drum file's first bar as the editor imports it, and the editor's loop written for a pattern.

namespace
{
juce::String runTool (const juce::StringArray& args, int& exitCode)
{
    juce::StringArray command{ZELLBOX_PATTERNS_PATH};
    command.addArray (args);
    juce::ChildProcess tool;

    if (!tool.start (command))
        return "could not start";

    const auto output = tool.readAllProcessOutput();
    tool.waitForProcessToFinish (30000);
    exitCode = (int)tool.getExitCode();
    return output;
}

using drumtest::writeDrums;
} // namespace

TEST (PatternsTool, ReadsADrumBarAndWritesThePreviewLoop)
{
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto bar = folder.getFile().getChildFile ("bar.mid");
    writeDrums (bar, {{0, 36}, {960, 36}, {0, 63}, {960, 63}, {480, 45}, {3840, 38}});

    int exitCode = -1;
    EXPECT_EQ (runTool ({"read-drum-bar", bar.getFullPathName()}, exitCode),
               "kick 0 8\nperc 63 0 8\nhits 4 outside 2\n");
    EXPECT_EQ (exitCode, 0);

    const auto late = folder.getFile().getChildFile ("late.mid");
    writeDrums (late, {{1920, 36}});
    EXPECT_EQ (runTool ({"read-drum-bar", late.getFullPathName()}, exitCode).trim(),
               "Couldn't read a drum bar from that MIDI file.");
    EXPECT_EQ (exitCode, 1);

    const auto pattern = folder.getFile().getChildFile ("pattern.json");
    ASSERT_TRUE (pattern.replaceWithText (R"({"name": "Two", "kick": [0, 8], "perc": {"63": [4]}})"));
    const auto loop = folder.getFile().getChildFile ("loop.mid");
    EXPECT_EQ (runTool ({"preview", "drums", pattern.getFullPathName(), loop.getFullPathName(), "--tempo", "90",
                         "--meter", "3/4"},
                        exitCode),
               "5760 ticks, 6 notes\n");
    EXPECT_EQ (exitCode, 0);

    juce::String output;
    ASSERT_EQ (
        engine::test::runPython ("import sys, mido\n"
                                 "f = mido.MidiFile(sys.argv[1])\n"
                                 "print([m.tempo for m in f.tracks[0] if m.type == 'set_tempo'], round(f.length, 3))\n",
                                 {loop.getFullPathName()}, output),
        0)
        << output;
    EXPECT_EQ (output.trim(), "[666667] 4.0") << "two 3/4 bars at 90 BPM last four seconds";
}

// The fill editor's bar and loop: the snares after the hats of a one-bar groove, and one bar of 4/4 at a tempo.
TEST (PatternsTool, ReadsAFillBarAndWritesTheFillLoop)
{
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto bar = folder.getFile().getChildFile ("bar.mid");
    writeDrums (bar, {{0, 42}, {480, 42}, {960, 38}, {1200, 45}, {1680, 49}});

    int exitCode = -1;
    EXPECT_EQ (runTool ({"read-fill-bar", bar.getFullPathName()}, exitCode),
               "snare 8\ntomMid 10\ncrash 14\nbar 1 of 1\nImported 3 hits of bar.mid - the fill starts on beat 3; "
               "the groove before it is left to the band. Review and Save.\n");
    EXPECT_EQ (exitCode, 0);

    const auto kick = folder.getFile().getChildFile ("kick.mid");
    writeDrums (kick, {{0, 36}});
    EXPECT_EQ (runTool ({"read-fill-bar", kick.getFullPathName()}, exitCode).trim(),
               "No snare, tom or crash hits found in that MIDI file.");
    EXPECT_EQ (exitCode, 1);

    const auto fill = folder.getFile().getChildFile ("fill.json");
    ASSERT_TRUE (fill.replaceWithText (R"({"name": "End", "snare": [12, 14], "crash": [15]})"));
    const auto loop = folder.getFile().getChildFile ("loop.mid");
    EXPECT_EQ (runTool ({"preview", "fills", fill.getFullPathName(), loop.getFullPathName(), "--tempo", "90"},
                        exitCode),
               "3840 ticks, 3 notes\n");
    EXPECT_EQ (exitCode, 0);

    juce::String output;
    ASSERT_EQ (
        engine::test::runPython ("import sys, mido\n"
                                 "f = mido.MidiFile(sys.argv[1])\n"
                                 "print([m.tempo for m in f.tracks[0] if m.type == 'set_tempo'], round(f.length, 3))\n",
                                 {loop.getFullPathName()}, output),
        0)
        << output;
    EXPECT_EQ (output.trim(), "[666667] 2.667") << "one 4/4 bar at 90 BPM";
}

#endif
