/*
 * Calls the zell::browser functions directly and compares what they return with fixed
 * expectations. The search and folder tests work in a real directory that the fixture creates for
 * each test and removes afterwards, while the plugin row and text tests need only literal data.
 * File results are reduced to sorted names where names are compared, so those checks don't depend
 * on the order in which a folder is walked.
 */
#include "mixer/BrowserRules.h"

#include <gtest/gtest.h>

#include <unistd.h>

// The browser's rules without a window: the browsed folder, the file search, the plugin rows and the texts.
namespace
{
struct BrowserRules : public ::testing::Test
{
    // TemporaryFile only picks an unused path; the constructor makes a directory there. It must
    // stay declared before root, which is initialised from it.
    juce::TemporaryFile place;
    juce::File root = place.getFile();

    BrowserRules() { root.createDirectory(); }
    // The directory has to go with its contents, and deleteRecursively() doesn't follow links by
    // default, so the link back to root in the cycle test isn't entered.
    ~BrowserRules() override { root.deleteRecursively(); }

    juce::File make (const juce::String& path)
    {
        const auto file = root.getChildFile (path);
        file.getParentDirectory().createDirectory();
        file.create();
        return file;
    }

    // Folder names are dropped, so two files of the same name in different folders look alike
    // here.
    static juce::StringArray names (const juce::Array<juce::File>& files)
    {
        juce::StringArray out;

        for (const auto& f : files)
            out.add (f.getFileName());

        out.sort (true);
        return out;
    }
};

juce::PluginDescription plugin (const juce::String& name, const juce::String& maker, bool instrument)
{
    juce::PluginDescription d;
    d.name = name;
    d.manufacturerName = maker;
    d.isInstrument = instrument;
    return d;
}

TEST_F (BrowserRules, SearchFindsFilesByNameIgnoringCaseAndNeverFolders)
{
    make ("drums/kick_drum.wav");
    make ("midi/Drums.MID");
    make ("drums/drum notes.txt"); // not an audio or MIDI file
    make ("bass.flac");
    // This folder's name contains the search text, yet it must not appear among the results.
    root.getChildFile ("more drums").createDirectory();

    EXPECT_EQ (names (zell::browser::searchFiles (root, "DRUM")).joinIntoString (","), "Drums.MID,kick_drum.wav");
    EXPECT_EQ (names (zell::browser::searchFiles (root, "  bass ")).joinIntoString (","), "bass.flac");
    // A search of spaces alone finds nothing, unlike the plugin filter below, where a blank search
    // keeps every row.
    EXPECT_TRUE (zell::browser::searchFiles (root, "   ").isEmpty());
    EXPECT_TRUE (zell::browser::searchFiles (root.getChildFile ("gone"), "drum").isEmpty());
}

TEST_F (BrowserRules, SearchStopsAtTheThousandthMatch)
{
    // 11 folders of 100 files make 1100 matches, 100 more than the default limit lets through.
    for (int folder = 0; folder < 11; ++folder)
        for (int i = 0; i < 100; ++i)
            make ("f" + juce::String (folder) + "/take " + juce::String (i) + ".wav");

    EXPECT_EQ (zell::browser::searchFiles (root, "take").size(), 1000);
    EXPECT_EQ (zell::browser::searchFiles (root, "take", 10).size(), 10);
}

TEST_F (BrowserRules, ALinkCycleEndsTheWalk)
{
    make ("a/b/loop.wav");
    // The link leads back to root, so a/b/up/a/b/up and so on is an endless path to the same
    // loop.wav.
    ASSERT_EQ (symlink (root.getFullPathName().toRawUTF8(), root.getChildFile ("a/b/up").getFullPathName().toRawUTF8()),
               0);

    const auto found = zell::browser::searchFiles (root, "loop");
    EXPECT_GE (found.size(), 1);
    EXPECT_LT (found.size(), 10) << "the walk went round the cycle";
}

TEST_F (BrowserRules, TheBrowsedFolderFallsBackToMusicThenHome)
{
    const auto music = root.getChildFile ("Music");
    music.createDirectory();
    const auto chosen = root.getChildFile ("Loops");
    chosen.createDirectory();

    // The arguments are the remembered path, the music folder and the home folder, whose part root
    // plays here.
    EXPECT_EQ (zell::browser::chooseBrowsedFolder (chosen.getFullPathName(), music, root), chosen);
    EXPECT_EQ (zell::browser::chooseBrowsedFolder (root.getChildFile ("deleted").getFullPathName(), music, root),
               music);
    EXPECT_EQ (zell::browser::chooseBrowsedFolder ({}, root.getChildFile ("no music"), root), root);
}

TEST (BrowserPluginRows, ViewsAndSearchKeepListOrder)
{
    const juce::Array<juce::PluginDescription> types{plugin ("Verb", "Acme", false),
                                                     plugin ("Keys", "Zellbox Tests", true),
                                                     plugin ("Gain", "Zellbox Tests", false)};
    struct Case
    {
        // Views 0 and 1 show everything, 2 instruments and 3 the rest. The rows are indexes into
        // types, not positions in the filtered list: "TESTS" matches the maker of rows 1 and 2,
        // and view 3 then drops the instrument, leaving {2}.
        int view;
        const char* search;
        juce::Array<int> rows;
    };

    for (const auto& c :
         {Case{1, "", {0, 1, 2}}, Case{2, "", {1}}, Case{3, "", {0, 2}}, Case{1, "TESTS", {1, 2}},
          Case{3, " tests ", {2}}, Case{1, "   ", {0, 1, 2}}, Case{2, "verb", {}}, Case{0, "", {0, 1, 2}}})
    {
        SCOPED_TRACE (juce::String (c.view) + " '" + c.search + "'");
        EXPECT_EQ (zell::browser::filterPluginRows (types, c.view, c.search), c.rows);
    }
}

TEST (BrowserPluginRows, FailedEntriesMatchTheirNameOrFolder)
{
    const juce::StringArray failed{"/home/u/.vst3/Crash.vst3", "/opt/Hang Pack/Hang.vst3", "bare-id"};

    EXPECT_EQ (zell::browser::filterFailedRows (failed, "").size(), 3);
    // Only the folder contains this text; the file itself is Hang.vst3.
    EXPECT_EQ (zell::browser::filterFailedRows (failed, "hang pack").joinIntoString (","), failed[1]);
    EXPECT_EQ (zell::browser::filterFailedRows (failed, "CRASH").joinIntoString (","), failed[0]);
    EXPECT_EQ (zell::browser::failedEntryName (failed[1]), "Hang.vst3");
    EXPECT_EQ (zell::browser::failedEntryName ("bare-id"), "bare-id");
}

TEST (BrowserPluginRows, TheRevealRunsNoShellAndKeepsTheFolderWhole)
{
    const juce::File file ("/tmp/pack; rm -rf ~ $(touch owned)/Crash.vst3");
    const auto arguments = zell::browser::revealArguments (file);

    // The program and the folder are separate elements, so the spaces and the semicolon stay part
    // of one argument.
    ASSERT_EQ (arguments.size(), 2);
    EXPECT_EQ (arguments[0], "xdg-open");
    EXPECT_EQ (arguments[1], "/tmp/pack; rm -rf ~ $(touch owned)");
}

TEST (BrowserTexts, CountsAndRetryNames)
{
    EXPECT_EQ (zell::browser::scanCompleteText (1, 0), "Plugin scan complete - 1 plugins");
    EXPECT_EQ (zell::browser::scanCompleteText (2, 2), "Plugin scan complete - 2 plugins, 2 failed (use Retry failed)");
    EXPECT_EQ (zell::browser::pluginStatusText (1, 0), "1 plugin");
    EXPECT_EQ (zell::browser::pluginStatusText (0, 0), "0 plugins");
    EXPECT_EQ (zell::browser::pluginStatusText (3, 1), "3 plugins  -  1 failed (Retry failed)");
    EXPECT_EQ (zell::browser::retryButtonText (2), "Retry failed (2)");
    // Only the file name's last extension is cut, so the dot in the folder b.c doesn't matter; a
    // name that begins with its only dot is kept whole.
    EXPECT_EQ (zell::browser::retryDisplayName ("/a/b.c/ZellTestCrash.vst3"), "ZellTestCrash");
    EXPECT_EQ (zell::browser::retryDisplayName ("/a/.hidden"), ".hidden");
}
} // namespace
