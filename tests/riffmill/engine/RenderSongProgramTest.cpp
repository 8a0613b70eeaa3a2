#include "riffmill/model/Song.h"
#include "riffmill/model/SongJson.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#ifdef ZELLBOX_RENDER_SONG_PATH

namespace
{

int runProgram (const juce::StringArray& arguments, juce::String& output)
{
    juce::ChildProcess process;
    juce::StringArray command{ZELLBOX_RENDER_SONG_PATH};
    command.addArray (arguments);

    if (!process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return -1;

    output = process.readAllProcessOutput();
    return process.waitForProcessToFinish (60000) ? (int)process.getExitCode() : -2;
}

TEST (RenderSongProgram, WritesTheBandOrSaysWhyNot)
{
    // A folder of its own under the temporary folder, whatever HOME is.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("zellbox-render-song", "", false);
    ASSERT_TRUE (folder.createDirectory());

    riffmill::Song song;
    riffmill::Section verse;
    verse.id = "Verse";

    for (auto root : {"C", "A", "F", "G"})
    {
        riffmill::Chord chord;
        chord.note = root;
        verse.chords.add (chord);
    }

    song.sections.add (verse);
    const auto sketch = folder.getChildFile ("song.json");
    ASSERT_TRUE (sketch.replaceWithText (juce::JSON::toString (riffmill::songToVar (song))));

    const auto notJson = folder.getChildFile ("notes.json");
    ASSERT_TRUE (notJson.replaceWithText ("shopping list: eggs"));
    const auto noChords = folder.getChildFile ("empty.json");
    ASSERT_TRUE (noChords.replaceWithText (juce::JSON::toString (riffmill::songToVar (riffmill::Song{}))));

    const auto out = folder.getChildFile ("band.mid");
    ASSERT_TRUE (out.replaceWithText ("older file"));

    struct Case
    {
        juce::File sketch;
        int exitCode;
        const char* expectedText;
    };

    const Case cases[] = {
        {folder.getChildFile ("missing.json"), 1, "cannot find the sketch file"},
        {notJson, 1, "is not a song sketch"},
        {noChords, 1, "nothing was written"},
        {sketch, 0, "Rendered in"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sketch.getFileName().toStdString());
        juce::String output;
        EXPECT_EQ (runProgram ({c.sketch.getFullPathName(), out.getFullPathName()}, output), c.exitCode);
        EXPECT_TRUE (output.contains (c.expectedText)) << output;

        // A refused sketch leaves the older file as it was.
        if (c.exitCode != 0)
            EXPECT_EQ (out.loadFileAsString(), "older file");
    }

    // The written file is a MIDI file another reader accepts.
    juce::ChildProcess mido;
    ASSERT_TRUE (mido.start (juce::StringArray{ZELLBOX_TEST_PYTHON, "-c",
                                               "import mido, sys; f = mido.MidiFile(sys.argv[1]); "
                                               "print(f.type, len(f.tracks) > 1)",
                                               out.getFullPathName()}));
    EXPECT_EQ (mido.readAllProcessOutput().trim(), "1 True");

    juce::String usage;
    EXPECT_NE (runProgram ({sketch.getFullPathName()}, usage), 0);
    EXPECT_TRUE (usage.contains ("usage")) << usage;
    folder.deleteRecursively();
}

} // namespace

#endif
