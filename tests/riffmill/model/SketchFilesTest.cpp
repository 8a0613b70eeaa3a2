/*
 * Checks how sketches get from typed names to files and back: name cleaning, paths under the model
 * host's data folder, the library list, and reading and writing whole files. The fixture's host
 * supplies that data folder, so it has to be installed before a path function is called; one test
 * runs with no host and expects empty paths. The tests put raw text or written sketches on the
 * real disk, then compare bytes, parsed content and the number of files left behind.
 */
#include <gtest/gtest.h>

#include "ModelTestHost.h"

#include "riffmill/model/SketchFiles.h"
#include "riffmill/model/WholeTextFile.h"

namespace
{
using namespace riffmill;

/** A clean library in a data folder of its own. */
class SketchFilesTest : public ::testing::Test
{
protected:
    // The host member is built before SetUp runs, so these paths already lie in its own fresh
    // folder, not in a user's library.
    void SetUp() override
    {
        sketchesFolder().deleteRecursively();
        scratchSketchFile().deleteFile();
        sketchesFolder().createDirectory();
    }

    void TearDown() override { sketchesFolder().deleteRecursively(); }

    // The lyrics hold a line break on purpose: it must come back as a plain LF although the file's
    // own line breaks are CR LF.
    static Song songWithVerse()
    {
        Song song;
        Section verse;
        verse.id = "Verse";
        verse.lyrics = "Line one\nLine two";
        Chord chord;
        chord.note = "A";
        chord.quality = "min";
        verse.chords.add (chord);
        song.sections.add (verse);
        song.key = "A";
        song.mode = "minor";
        return song;
    }

    // Returns the script's exit code, or -1 when the interpreter does not start. The script gets
    // the args as sys.argv[1] onwards, since "-c" takes the first place.
    static int runPython (const juce::String& script, const juce::StringArray& args, juce::String& output)
    {
        juce::StringArray command{ZELLBOX_TEST_PYTHON, "-c", script};
        command.addArray (args);
        juce::ChildProcess process;

        if (!process.start (command))
            return -1;

        // Reading to the end comes before waiting: a process that fills its output pipe would
        // otherwise block and never finish. Error output is captured as well, so a failed Python
        // assert shows up in the test's message.
        output = process.readAllProcessOutput();
        process.waitForProcessToFinish (20000);
        return (int)process.getExitCode();
    }

    // Built before SetUp and destroyed after TearDown, so both still see this host's data folder.
    test::ModelTestHost host;
};

TEST_F (SketchFilesTest, TypedNamesAreCleanedIntoFileNames)
{
    const juce::String hundred = juce::String::repeatedString ("abcdefghij", 10);
    // The 64th character is the blank: cutting "xxx... tail" to 64 leaves 63 letters and a blank,
    // which is then trimmed to 63.
    const juce::String blankAt64 = juce::String::repeatedString ("x", 63) + " tail";

    const std::pair<juce::String, juce::String> cases[] = {
        {"  My:Song?  ", "MySong"},
        {"????", "Untitled"},
        {"", "Untitled"},
        {"a/b\\c\"d#e@f,g;h<i>j*k^l|m", "abcdefghijklm"},
        {hundred, hundred.substring (0, 64)},
        {blankAt64, juce::String::repeatedString ("x", 63)}, // a cut name does not end in a blank
        {"Chorus Idea", "Chorus Idea"},
    };

    for (const auto& [typed, cleaned] : cases)
    {
        SCOPED_TRACE (typed);
        EXPECT_EQ (cleanSketchName (typed), cleaned);
        // Cleaning a cleaned name must change nothing, or a name taken from the library would lead
        // to a different file when used again.
        EXPECT_EQ (cleanSketchName (cleaned), cleaned);
    }

    EXPECT_EQ (sketchFileFor ("My:Song?"), sketchesFolder().getChildFile ("MySong.json"));
    EXPECT_EQ (sketchesFolder(), host.dataFolder().getChildFile ("Sketches"));
    EXPECT_EQ (scratchSketchFile().getParentDirectory(), host.dataFolder());
}

// Uses TEST and not the fixture, because the fixture's host would supply a data folder.
TEST (SketchFilesWithoutHost, NothingIsNamedReadOrWrittenWithoutADataFolder)
{
    ASSERT_EQ (modelDataFolder(), juce::File());

    // An unknown data folder must not turn "Sketches" into a folder at the root.
    for (const auto& file : {sketchesFolder(), scratchSketchFile(), legacySketchFile(), sketchFileFor ("Blue")})
        EXPECT_EQ (file, juce::File());

    EXPECT_FALSE (writeSketchFile (sketchFileFor ("Blue"), sketchJsonText (Song(), {}, {}, {})));
    EXPECT_FALSE (readSketchFile (scratchSketchFile()).has_value());
    EXPECT_TRUE (listSketchNames().isEmpty());
}

TEST_F (SketchFilesTest, TheLibraryListsJsonFilesSortedIgnoringCase)
{
    // Of these, "Zed.JSON" is left out for its capitals, "x.json.part" because .json is not its
    // ending, and "notes.txt" for its type.
    for (const auto* name : {"b.json", "A.json", "chorus idea.json", "notes.txt", "Zed.JSON", "x.json.part"})
        sketchesFolder().getChildFile (name).replaceWithText ("{}");

    // The list covers the library folder itself, neither its subfolders nor the data folder above
    // it.
    sketchesFolder().getChildFile ("sub").createDirectory();
    sketchesFolder().getChildFile ("sub/deep.json").replaceWithText ("{}");
    host.dataFolder().getChildFile ("outside.json").replaceWithText ("{}");

    EXPECT_EQ (listSketchNames(), juce::StringArray ("A", "b", "chorus idea"));

    // A library folder that does not exist gives an empty list, not an error.
    sketchesFolder().deleteRecursively();
    EXPECT_TRUE (listSketchNames().isEmpty());
    host.dataFolder().getChildFile ("outside.json").deleteFile();
}

TEST_F (SketchFilesTest, SketchFilesAreCrLfJsonThatOthersCanRead)
{
    const auto file = sketchFileFor ("Blue");
    ASSERT_TRUE (writeSketchFile (file, sketchJsonText (songWithVerse(), "Rain", "leaving home", "wistful")));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto text = bytes.toString();
    EXPECT_NE ((unsigned char)bytes[0], 0xef); // no byte-order mark
    EXPECT_TRUE (text.contains ("\r\n"));
    // With the CR LF pairs taken out, an LF still present would be a bare one.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')); // every line break is CR LF

    // Python's own reader sees the song's keys with the three lyric fields after them.
    juce::String output;
    const auto script = "import json,sys\n"
                        "d=json.load(open(sys.argv[1],encoding='utf-8'))\n"
                        "keys=list(d.keys())\n"
                        "assert keys[-3:]==['lyricTitle','lyricTheme','lyricMood'],keys\n"
                        "print(d['lyricTitle'],'|',d['lyricMood'],'|',d['key'],'|',d['sections'][0]['lyrics'])\n";
    ASSERT_EQ (runPython (script, {file.getFullPathName()}, output), 0) << output;
    // The lyric's line break is stored as an escape inside a JSON string, so the CR LF conversion
    // of the file's text does not touch it.
    EXPECT_EQ (output.trim(), "Rain | wistful | A | Line one\nLine two");

    const auto content = readSketchFile (file);
    ASSERT_TRUE (content.has_value());
    EXPECT_EQ (content->song.sections, songWithVerse().sections);
    EXPECT_EQ (content->song.mode, "minor");
    EXPECT_EQ (content->lyricTitle, "Rain");
    EXPECT_EQ (content->lyricTheme, "leaving home");
    EXPECT_EQ (content->lyricMood, "wistful");
}

TEST_F (SketchFilesTest, BrokenOrEmptySketchesAreNotRead)
{
    // A null text means that no file is written at all. The other texts fail either as JSON or for
    // want of a filled sections array.
    const std::pair<const char*, const char*> cases[] = {
        {"missing", nullptr},
        {"not json", "{ \"sections\": [ "},
        {"not an object", "[1, 2, 3]"},
        {"no sections", "{ \"key\": \"D\" }"},
        {"empty sections", "{ \"sections\": [] }"},
        {"sections of the wrong type", "{ \"sections\": \"Verse\" }"},
    };

    for (const auto& [name, text] : cases)
    {
        SCOPED_TRACE (name);
        const auto file = sketchesFolder().getChildFile ("case.json");
        // Removes the file of the case before, so that a "missing" file really is missing wherever
        // it stands in the list.
        file.deleteFile();

        if (text != nullptr)
            file.replaceWithText (text);

        EXPECT_FALSE (readSketchFile (file).has_value());
        EXPECT_FALSE (sketchFileHasSections (file));
    }

    // A sketch without lyric fields reads them as empty.
    const auto file = sketchesFolder().getChildFile ("plain.json");
    // A section with an id and no chords is enough to be read, and the number 7 is taken as the
    // text "7" instead of refusing the file.
    file.replaceWithText ("{ \"sections\": [ { \"id\": \"Intro\" } ], \"lyricTitle\": 7 }");
    const auto content = readSketchFile (file);
    ASSERT_TRUE (content.has_value());
    EXPECT_EQ (content->song.sections[0].id, "Intro");
    EXPECT_EQ (content->lyricTitle, "7");
    EXPECT_EQ (content->lyricTheme, "");
    EXPECT_TRUE (sketchFileHasSections (file));
}

TEST_F (SketchFilesTest, AFailedWriteLeavesTheOldFileWhole)
{
    const auto file = sketchesFolder().getChildFile ("keep.json");
    ASSERT_TRUE (writeWholeTextFile (file, "old\ntext"));
    EXPECT_EQ (file.loadFileAsString(), "old\r\ntext");

    // A folder that is not there, and a target that is a folder, cannot be written.
    EXPECT_FALSE (writeWholeTextFile (sketchesFolder().getChildFile ("missing/new.json"), "x"));
    sketchesFolder().getChildFile ("folder.json").createDirectory();
    EXPECT_FALSE (writeWholeTextFile (sketchesFolder().getChildFile ("folder.json"), "x"));

    // CR LF stays as it is, while a lone CR and a lone LF each become CR LF.
    ASSERT_TRUE (writeWholeTextFile (file, "new\r\nlines\rmixed\n"));
    EXPECT_EQ (file.loadFileAsString(), "new\r\nlines\r\nmixed\r\n");
    // "\r\r\n\n" holds three breaks: a lone CR, a CR LF pair and a lone LF. The letters around
    // them check that multi-byte text is kept.
    EXPECT_EQ (withCrLfLineBreaks (juce::String::fromUTF8 ("\xc3\xa9\r\r\n\n\xe4\xb8\xad")),
               juce::String::fromUTF8 ("\xc3\xa9\r\n\r\n\r\n\xe4\xb8\xad"));

    // Nothing of the temporary files is left beside the target.
    EXPECT_EQ (sketchesFolder().getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, "*"), 1);
    // Counted again with hidden files, since a temporary file could be one. "folder.json" is a
    // directory, so "keep.json" is the one file.
    EXPECT_EQ (sketchesFolder().getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
}

TEST_F (SketchFilesTest, CaseFoldingIsProbedWithoutLeavingFiles)
{
    // The test machines use case-sensitive file systems.
    EXPECT_FALSE (folderFoldsCase (sketchesFolder()));
    // A folder that does not exist counts as not folding case, and probing it must not create it.
    EXPECT_FALSE (folderFoldsCase (sketchesFolder().getChildFile ("missing")));
    EXPECT_EQ (sketchesFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
}
} // namespace
