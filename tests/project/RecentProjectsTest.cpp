/*
 * Checks the list of recent projects from both ends: its text file, fed directly with good and
 * damaged content, and the project manager, whose opens and saves must add to it. The list
 * functions share one file, so each test clears it before relying on its content. What the program
 * writes is compared byte for byte by python3, so a mistake made alike in reading and writing
 * cannot hide. Entries must be existing files for the list to return them, which is why the tests
 * create real projects first.
 */
#include "project/ProjectManagerTestSupport.h"

#include "engine/model/EditFileOperations.h"
#include "platform/WholeFileReader.h"
#include "project/RecentProjects.h"

#include <sys/stat.h>

using projecttest::ProjectManagerFixture;

namespace
{
struct RecentProjectsTest : public ::testing::Test
{
    // Clears the folder and the list before the test, so the remains of a run that ended before
    // its destructor cannot count as entries.
    RecentProjectsTest()
    {
        folder.deleteRecursively();
        folder.createDirectory();
        zell::clearRecentProjects();
    }

    ~RecentProjectsTest() override { folder.deleteRecursively(); }

    /** A project file that exists. */
    juce::File project (const juce::String& name) const
    {
        // The list looks only for the file, so a bare root element is enough. Calling this again
        // with the same name rewrites that file.
        const auto file = folder.getChildFile (name + ".zellbox");
        file.replaceWithText ("<EDIT/>");
        return file;
    }

    static void writeListBytes (const juce::String& text)
    {
        zell::recentProjectsFile().getParentDirectory().createDirectory();
        // The null line ending makes JUCE write the text as given. Its default would turn each
        // line end into CR LF, and the LF and CR cases would no longer test anything of their own.
        ASSERT_TRUE (zell::recentProjectsFile().replaceWithText (text, false, false, nullptr));
    }

    /** Whether python3 finds the list file to be exactly the paths joined by CR LF, as UTF-8 without a BOM. */
    static bool fileHoldsExactly (const juce::StringArray& paths)
    {
        // Raw bytes are compared, so a BOM, a line end after the last path or a lone LF counts as
        // a difference. On a mismatch print returns None, so "or 1" supplies the exit code 1.
        const auto script = "import sys\n"
                            "data = open(sys.argv[1], 'rb').read()\n"
                            "expected = b'\\r\\n'.join(p.encode('utf-8') for p in sys.argv[2:])\n"
                            "sys.exit(0 if data == expected else print(repr(data)) or 1)\n";
        juce::StringArray command{ZELLBOX_TEST_PYTHON, "-c", script, zell::recentProjectsFile().getFullPathName()};
        // Each path is an argument of its own and passes through no shell, so the spaces in the
        // names need no quoting.
        command.addArray (paths);

        juce::ChildProcess python;

        if (!python.start (command))
            return false;

        // The output is read to its end before the wait; a child blocked on a full pipe would not
        // exit.
        const auto output = python.readAllProcessOutput();
        python.waitForProcessToFinish (20000);
        // This expectation puts the bytes python3 found into the test's message; the result alone
        // would only say that they differ.
        EXPECT_EQ (python.getExitCode(), 0u) << output;
        return python.getExitCode() == 0;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("recent-tests");
};

juce::StringArray pathsOf (std::initializer_list<juce::File> files)
{
    juce::StringArray paths;

    for (const auto& file : files)
        paths.add (file.getFullPathName());

    return paths;
}
} // namespace

// Each text holds the same three usable paths in the same order, so one expected list serves all
// the cases.
TEST_F (RecentProjectsTest, AnyLineEndAndBlankLinesReadAlikeAndAreWrittenBackWithCrLf)
{
    // The bytes c3 b6 are one letter in UTF-8, so a path written in another encoding fails the
    // comparison of bytes.
    const auto a = project ("Night Drive"), b = project (juce::CharPointer_UTF8 ("S\xc3\xb6ng")), c = project ("Third");
    const auto pa = a.getFullPathName(), pb = b.getFullPathName(), pc = c.getFullPathName();

    struct Case
    {
        const char* name;
        juce::String text;
    };

    // In the last case "Third.zellbox" is dropped although the folder has such a file, because the
    // line is not a full path. The line ending in ".gone" is a full path to no file.
    const Case cases[] = {
        {"CR LF", pa + "\r\n" + pb + "\r\n" + pc},
        {"LF", pa + "\n" + pb + "\n" + pc + "\n"},
        {"CR", pa + "\r" + pb + "\r" + pc + "\r"},
        {"blank lines", "\r\n  \r\n" + pa + "\n\n\t\n" + pb + "\r\n\r\n" + pc + "\r\n\r\n"},
        {"relative and missing lines", pa + "\nThird.zellbox\n" + pb + "\n" + pa + ".gone\n" + pc},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writeListBytes (c.text);

        EXPECT_EQ (zell::recentProjects(), juce::StringArray (pa, pb, pc));

        // Removing what is not there still writes the list back in its own form.
        zell::removeRecentProject ("/not/in/the/list.zellbox");
        // The LF case ends in a line feed, yet is written back as three paths with two CR LF
        // between them and none after the last.
        EXPECT_TRUE (fileHoldsExactly ({pa, pb, pc}));
    }
}

// The steps build on one another: each starts from the list the one before it left, so their order
// matters.
TEST_F (RecentProjectsTest, NewestFirstOnceEachAtMostEightAndGoneFilesLeaveAtTheNextWrite)
{
    juce::Array<juce::File> projects;

    for (int i = 1; i <= 9; ++i)
        projects.add (project ("Song " + juce::String (i)));

    for (const auto& p : projects)
        zell::addRecentProject (p);

    // The ninth drops the oldest.
    juce::StringArray expected;

    // projects[i] is "Song i+1", so this runs from "Song 9" down to "Song 2". "Song 1", added
    // first, is the one that fell out.
    for (int i = 8; i >= 1; --i)
        expected.add (projects[i].getFullPathName());

    EXPECT_EQ (zell::recentProjects(), expected);
    EXPECT_TRUE (fileHoldsExactly (expected));

    // Added again, a path moves to the front and stays once.
    zell::addRecentProject (projects[4]);
    EXPECT_EQ (zell::recentProjects()[0], projects[4].getFullPathName());
    EXPECT_EQ (zell::recentProjects().size(), 8);
    // The search starts at index 1, behind the front entry, so -1 shows that the old place of
    // "Song 5" was given up.
    EXPECT_EQ (zell::recentProjects().indexOf (projects[4].getFullPathName(), false, 1), -1);

    // Paths that differ in case only are two files on Linux and two entries.
    const auto lower = project ("song 8");
    // The list is full, so this entry pushes out "Song 2", the last one. "Song 8" stays, and a
    // comparison that ignored case would have replaced it.
    zell::addRecentProject (lower);
    EXPECT_EQ (zell::recentProjects()[0], lower.getFullPathName());
    EXPECT_TRUE (zell::recentProjects().contains (projects[7].getFullPathName()));

    // A deleted project vanishes from what is read at once, and from the file at the next write.
    const auto gone = projects[8];
    ASSERT_TRUE (gone.deleteFile());
    EXPECT_FALSE (zell::recentProjects().contains (gone.getFullPathName()));
    // Reading filters the result but leaves the file alone, so the deleted path is still in the
    // text.
    EXPECT_TRUE (zell::recentProjectsFile().loadFileAsString().contains (gone.getFullPathName()));

    zell::removeRecentProject (lower.getFullPathName());
    EXPECT_FALSE (zell::recentProjectsFile().loadFileAsString().contains (gone.getFullPathName()));
    EXPECT_FALSE (zell::recentProjects().contains (lower.getFullPathName()));

    // Missing files and folders are never added.
    const auto before = zell::recentProjects();
    // Three things that are no project file: a path with nothing there, a folder and an empty
    // File.
    zell::addRecentProject (folder.getChildFile ("never saved.zellbox"));
    zell::addRecentProject (folder);
    zell::addRecentProject (juce::File());
    EXPECT_EQ (zell::recentProjects(), before);

    zell::clearRecentProjects();
    EXPECT_FALSE (zell::recentProjectsFile().exists());
    EXPECT_TRUE (zell::recentProjects().isEmpty());
}

// A list that cannot be read is kept beside the new one, whatever it is; the next write starts afresh.
TEST_F (RecentProjectsTest, AListThatCannotBeReadIsMovedAsideByTheNextWrite)
{
    const auto list = zell::recentProjectsFile();
    const auto aside = list.getSiblingFile ("recent_projects.txt.unreadable");
    const auto a = project ("Night Drive");
    // Two megabytes of plain ASCII, one byte a character, so the text passes one megabyte whatever
    // the exact limit.
    const auto oversized = juce::String::repeatedString ("x", 2 * 1024 * 1024);

    struct Case
    {
        const char* name;
        std::function<bool()> make;
        std::function<bool()> keptAside;
    };
    // An ordinary open of a pipe without a writer would wait for one, so the first case also shows
    // that reading the list does not hang. Only the second can compare content; the pipe is known
    // by its kind.
    const Case cases[] = {
        {"a pipe", [&] { return ::mkfifo (list.getFullPathName().toRawUTF8(), 0600) == 0; },
         [&] { return aside.exists() && !zell::platform::isRegularFile (aside); }},
        {"over a megabyte", [&] { return list.replaceWithText (oversized); },
         [&] { return aside.loadFileAsString() == oversized; }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Both names must be free: mkfifo fails on an existing path, and a file kept from the case
        // before would satisfy keptAside.
        zell::clearRecentProjects();
        aside.deleteFile();
        ASSERT_TRUE (c.make());

        EXPECT_TRUE (zell::recentProjects().isEmpty());
        zell::addRecentProject (a);
        EXPECT_TRUE (c.keptAside());
        EXPECT_EQ (zell::recentProjects(), juce::StringArray (a.getFullPathName()));
    }

    aside.deleteFile();
}

TEST_F (ProjectManagerFixture, OpensAndSavesPutTheProjectAtTheFrontOfTheRecentList)
{
    zell::clearRecentProjects();
    const auto song = root.getChildFile ("Opened/Opened.zellbox");
    song.getParentDirectory().createDirectory();
    // Saved without the manager, so the open below is what puts the song in the list.
    ASSERT_TRUE (engine::EditFileOperations::saveEdit (edit(), song).wasOk());

    ASSERT_TRUE (manager->openProject (song).wasOk());
    EXPECT_EQ (zell::recentProjects(), juce::StringArray (song.getFullPathName()));

    // A failed open or save adds nothing.
    EXPECT_TRUE (manager->openProject (root.getChildFile ("missing.zellbox")).failed());
    // An empty File is the answer of a dialog in which nothing was chosen.
    dialogs->fileToSave = juce::File();
    EXPECT_FALSE (save (true));
    EXPECT_EQ (zell::recentProjects().size(), 1);

    dialogs->fileToSave = root.getChildFile ("Songs/Copy.zellbox");
    ASSERT_TRUE (save (true)) << manager->getLastSaveError();
    // The manager gives the project a folder of its own, and the list must name the file really
    // written, not the path chosen in the dialog.
    const auto copy = root.getChildFile ("Songs/Copy/Copy.zellbox");
    EXPECT_EQ (zell::recentProjects(), juce::StringArray (copy.getFullPathName(), song.getFullPathName()));

    // Opening moves the song back to the front, and saving it in place must neither add a second
    // entry nor disturb the copy.
    ASSERT_TRUE (manager->openProject (song).wasOk());
    ASSERT_TRUE (save());
    EXPECT_EQ (zell::recentProjects(), juce::StringArray (song.getFullPathName(), copy.getFullPathName()));
}
