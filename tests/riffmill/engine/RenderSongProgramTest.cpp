#include "riffmill/engine/PatternCatalogue.h"
#include "riffmill/engine/StyleCatalogue.h"
#include "riffmill/model/Song.h"
#include "riffmill/model/SongJson.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include "../../engine/EngineTestSupport.h"

#include <sys/mount.h>

#ifdef ZELLBOX_RENDER_SONG_PATH

namespace
{

int runProgram (const juce::StringArray& arguments, juce::String& output)
{
    juce::StringArray command{ZELLBOX_RENDER_SONG_PATH};
    command.addArray (arguments);
    return engine::test::runProgram (command, output, 60000);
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

/** A song of four C major bars in the meter. Naming a groove or a piano pattern turns every other lane off;
    naming neither leaves the lanes to the style. */
void writeLibrarySketch (const juce::File& file, int beatsPerBar, const juce::String& drums, const juce::String& piano,
                         int variation)
{
    riffmill::Song song;
    song.beatsPerBar = beatsPerBar;
    song.variation = variation;
    riffmill::Section verse;
    verse.id = "Verse";

    for (int bar = 0; bar < 4; ++bar)
        verse.chords.add (riffmill::Chord{});

    song.sections.add (verse);
    auto& lanes = song.songLanePatterns;

    if (drums.isNotEmpty() || piano.isNotEmpty())
    {
        lanes.pad = lanes.bass = lanes.guitar = lanes.melody = "off";
        lanes.drums = drums.isNotEmpty() ? drums : "off";
        lanes.piano = piano.isNotEmpty() ? piano : "off";
    }
    else
    {
        lanes.drums = "off";
    }

    ASSERT_TRUE (file.replaceWithText (juce::JSON::toString (riffmill::songToVar (song))));
}

/** What python3-mido finds on one channel of a band file: the notes as "note@step", the step being the nearest
    sixteenth counted from the start of its bar (a hit played a little early counts for the step it stands for),
    each pair once, sorted. */
juce::String notesByStep (const juce::File& midi, int beatsPerBar, int channel)
{
    juce::ChildProcess mido;
    const auto script = "import mido, sys\n"
                        "f = mido.MidiFile(sys.argv[1]); bar = f.ticks_per_beat * int(sys.argv[2])\n"
                        "found = {}\n"
                        "for track in f.tracks:\n"
                        "    t = 0\n"
                        "    for m in track:\n"
                        "        t += m.time\n"
                        "        if m.type == 'note_on' and m.velocity > 0 and m.channel == int(sys.argv[3]):\n"
                        "            step = round((t % bar) * 4 / f.ticks_per_beat) % (4 * int(sys.argv[2]))\n"
                        "            found[(m.note, step)] = 1\n"
                        "print(' '.join('%d@%d' % n for n in sorted(found)), end='')";

    if (!mido.start (juce::StringArray{ZELLBOX_TEST_PYTHON, "-c", script, midi.getFullPathName(),
                                       juce::String (beatsPerBar), juce::String (channel)}))
        return "<no python>";

    return mido.readAllProcessOutput();
}

// The band plays the user's records from a library folder as the panel hands them over: a groove's steps at their
// ticks in 4/4 and 2/4, a percussion key below the kit as note 27, nothing for a step past the bar or outside any
// bar, and a user style's bass lane playing the user bass pattern it names.
TEST (RenderSongProgram, PlaysTheUserLibrariesOfAFolder)
{
    const auto folder = freshFolder ("render-song-library");
    const auto library = folder.getChildFile ("library");
    ASSERT_TRUE (library.createDirectory());
    const std::pair<const char*, const char*> files[] = {
        {"drum_patterns.json",
         R"([{"name": "Edge groove", "kick": [0, 12], "perc": {"20": [2, -1, 2147483647, 6]}}, {"name": ""}])"},
        {"fill_patterns.json", R"([{"name": "Roll", "snare": [12, 13, 14, 15]}])"},
        {"bass_patterns.json", R"([{"name": "Style bass", "steps": [0, 6, 10], "degs": [0, 7, 12]}])"},
        {"piano_patterns.json",
         R"([{"name": "Edge piano", "lhSteps": [2147483647, 4, -2147483648], "lhVoices": [3, 3, 3]}])"},
        {"styles.json", R"([{"genre": "pop", "variation": "Library style", "bass": "Style bass"}])"},
    };

    for (const auto& [name, text] : files)
        ASSERT_TRUE (library.getChildFile (name).replaceWithText (text));

    // The position the panel's Variation box gives the user style.
    riffmill::StylePreset style;
    style.genre = "pop";
    style.variation = "Library style";
    riffmill::setUserStylePresets ({style});
    const auto styleIndex = riffmill::variationNamesForGenre ("pop").indexOf ("Library style");
    riffmill::setUserStylePresets ({});
    ASSERT_GT (styleIndex, 0);

    struct Case
    {
        const char* what;
        int beatsPerBar;
        const char* drums;
        const char* piano;
        int variation;
        int channel; ///< counted from 0: the drums on 9, the bass on 1
        const char* expected;
    };
    // Steps 0 and 12 of the kick; key 20 as note 27 on steps 2 and 6, never on -1 (the bar's last step, were it
    // wrapped) nor 2147483647; in 2/4 the kick's step 12 lies past the bar. The open hat on 14 closes each phrase.
    // The style's bass plays root, fifth and octave on steps 0, 6 and 10 of each C bar. The piano's left hand plays
    // the whole chord on step 4 only.
    const Case cases[] = {
        {"4/4 groove", 4, "Edge groove", "", 0, 9, "27@2 27@6 36@0 36@12 46@14"},
        {"2/4 groove", 2, "Edge groove", "", 0, 9, "27@2 27@6 36@0"},
        {"user style", 4, "", "", styleIndex, 1, "36@0 43@6 48@10"},
        {"piano steps at the ends of the range", 4, "", "Edge piano", 0, 2, "48@4 55@4 60@4 64@4"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto sketch = folder.getChildFile ("song.json");
        const auto out = folder.getChildFile ("band.mid");
        writeLibrarySketch (sketch, c.beatsPerBar, c.drums, c.piano, c.variation);
        juce::String output;
        ASSERT_EQ (
            runProgram ({"--library", library.getFullPathName(), sketch.getFullPathName(), out.getFullPathName()},
                        output),
            0)
            << output;
        EXPECT_TRUE (output.contains ("user patterns: drums 1, fills 1, guitar 0, bass 1, piano 1, melodies 0, "
                                      "styles 1\n"))
            << output;
        EXPECT_EQ (notesByStep (out, c.beatsPerBar, c.channel), juce::String (c.expected));
    }

    juce::String output;
    EXPECT_EQ (runProgram ({"--library", folder.getChildFile ("none").getFullPathName(),
                            folder.getChildFile ("song.json").getFullPathName(),
                            folder.getChildFile ("other.mid").getFullPathName()},
                           output),
               1);
    EXPECT_TRUE (output.contains ("is not a folder")) << output;
    EXPECT_FALSE (folder.getChildFile ("other.mid").exists());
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
