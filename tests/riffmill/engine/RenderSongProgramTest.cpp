#include "riffmill/model/Song.h"
#include "riffmill/model/SongJson.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <sys/mount.h>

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

/** A folder of its own under the temporary folder, whatever HOME is. */
juce::File freshFolder (const juce::String& name)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (name, "", false);
}

/** A song of four chords as a sketch file. */
void writeSketch (const juce::File& file)
{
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
    ASSERT_TRUE (file.replaceWithText (juce::JSON::toString (riffmill::songToVar (song))));
}

TEST (RenderSongProgram, WritesTheBandOrSaysWhyNot)
{
    const auto folder = freshFolder ("render-song");
    ASSERT_TRUE (folder.createDirectory());

    const auto sketch = folder.getChildFile ("song.json");
    writeSketch (sketch);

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
        {folder.getChildFile ("missing.json"), 1, "cannot read the sketch file"},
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

TEST (RenderSongProgram, RefusesAFolderOrItsInputAndKeepsALinkedOutputsLink)
{
    const auto folder = freshFolder ("render-song-out");
    ASSERT_TRUE (folder.createDirectory());
    const auto sketch = folder.getChildFile ("song.json");
    writeSketch (sketch);
    const auto sketchText = sketch.loadFileAsString();

    const auto emptyFolder = folder.getChildFile ("band.mid");
    ASSERT_TRUE (emptyFolder.createDirectory());
    const auto sketchLink = folder.getChildFile ("song-link.mid");
    ASSERT_TRUE (sketch.createSymbolicLink (sketchLink, true));

    struct Case
    {
        const char* name;
        juce::File out;
        const char* expected;
    };
    const Case cases[] = {
        {"an empty folder", emptyFolder, "is a folder"},
        {"the sketch itself", sketch, "is the sketch itself"},
        {"a link to the sketch", sketchLink, "is the sketch itself"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::String output;
        EXPECT_EQ (runProgram ({sketch.getFullPathName(), c.out.getFullPathName()}, output), 1);
        EXPECT_TRUE (output.contains (c.expected)) << output;
        EXPECT_TRUE (emptyFolder.isDirectory());
        EXPECT_EQ (sketch.loadFileAsString(), sketchText);
    }

    // An output that is a link keeps its link; the file it leads to gets the band.
    const auto real = folder.getChildFile ("real.mid");
    const auto link = folder.getChildFile ("link.mid");
    ASSERT_TRUE (real.replaceWithText ("older file"));
    ASSERT_TRUE (real.createSymbolicLink (link, true));
    juce::String output;
    ASSERT_EQ (runProgram ({sketch.getFullPathName(), link.getFullPathName()}, output), 0) << output;
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_TRUE (real.loadFileAsString().startsWith ("MThd"));
    folder.deleteRecursively();
}

// A render killed part-way leaves its hidden part; the next render of the same file removes it.
TEST (RenderSongProgram, ANextRenderRemovesTheStalePartOfAKilledOne)
{
    const auto folder = freshFolder ("render-song-part");
    ASSERT_TRUE (folder.createDirectory());
    const auto sketch = folder.getChildFile ("song.json");
    writeSketch (sketch);

    const auto stale = folder.getChildFile (".band.mid.5eed0123abcd.part");
    ASSERT_TRUE (stale.replaceWithText (juce::String::repeatedString ("x", 100000)));

    juce::String output;
    ASSERT_EQ (runProgram ({sketch.getFullPathName(), folder.getChildFile ("band.mid").getFullPathName()}, output), 0)
        << output;
    EXPECT_FALSE (stale.exists());
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*"), 2);
    folder.deleteRecursively();
}

// On a disk with no room left the program says so, exits non-zero and leaves the old file whole.
TEST (RenderSongProgram, AFullDiskFailsAndKeepsTheOldFile)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("zellbox-full-disk", {}, false);
    ASSERT_TRUE (folder.createDirectory());
    const auto sketch = folder.getSiblingFile (folder.getFileName() + "-song.json");
    writeSketch (sketch);

    if (::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", 0, "size=64k") != 0)
    {
        sketch.deleteFile();
        folder.deleteRecursively();
        GTEST_SKIP() << "a small file system cannot be mounted here (needs root)";
    }

    const auto out = folder.getChildFile ("band.mid");
    ASSERT_TRUE (out.replaceWithText ("older file"));

    // The rest of the disk is filled up.
    {
        juce::FileOutputStream filler (folder.getChildFile ("filler"));
        const juce::String block = juce::String::repeatedString ("f", 4096);
        while (filler.writeText (block, false, false, nullptr) && filler.getStatus().wasOk())
            filler.flush();
    }

    juce::String output;
    EXPECT_EQ (runProgram ({sketch.getFullPathName(), out.getFullPathName()}, output), 1);
    EXPECT_TRUE (output.contains ("cannot write")) << output;
    EXPECT_EQ (out.loadFileAsString(), "older file");
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*"), 2);

    ::umount (folder.getFullPathName().toRawUTF8());
    sketch.deleteFile();
    folder.deleteRecursively();
}

} // namespace

#endif
