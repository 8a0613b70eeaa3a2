/*
 * Checks the text form of project item ids and how a project file survives saving, reopening and
 * damage. The file tests write through one ProjectManager and read back through another, so the
 * second has to take its answers from disk. A file that can't be read stays in place until the
 * first save, which moves it aside under a new name before the project is written.
 */
#include "EngineTestSupport.h"

#include "TestWatchdog.h"

#include <sys/stat.h>

using namespace engine;

TEST (EngineProjectItemIDText, ParsesOnlyTwoPositiveNumbers)
{
    struct Case
    {
        const char* text;
        int projectID, itemID;
    };

    // Both numbers must be positive and fit an int: 2147483647 passes and one more gives 0 for
    // both halves. File paths can hold underscores too, so "audio/take_1.wav" must not pass for an
    // id.
    const Case cases[] = {
        {"12_34", 12, 34},
        {" 7_1 ", 7, 1},
        {"2147483647_1", 2147483647, 1},
        {"2147483648_1", 0, 0},
        {"0_5", 0, 0},
        {"5_0", 0, 0},
        {"-1_5", 0, 0},
        {"5_", 0, 0},
        {"_5", 0, 0},
        {"5", 0, 0},
        {"a_b", 0, 0},
        {"1_2_3", 0, 0},
        {"audio/take_1.wav", 0, 0},
        {"", 0, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto id = ProjectItemID::fromString (c.text);
        EXPECT_EQ (id.projectID, c.projectID);
        EXPECT_EQ (id.itemID, c.itemID);
        EXPECT_EQ (id.isValid(), c.projectID != 0);

        if (id.isValid())
            EXPECT_EQ (ProjectItemID::fromString (id.toString()), id);
    }
}

using EngineProject = test::EngineFixture;

TEST_F (EngineProject, ProjectFileKeepsItsIdAndItems)
{
    const auto folder = getTempFolder ("EngineProject");
    // Clears what an earlier run may have left, since the check that a new project is saved at
    // once needs the file to be absent first.
    folder.deleteRecursively();
    const auto file = folder.getChildFile ("Zellbox.project");

    int projectID = 0;
    ProjectItemID song, take;

    {
        // This manager ends with the scope, so the one created after it must load the id and the
        // items from the file.
        ProjectManager manager;
        auto project = manager.findOrCreateProject (file);
        ASSERT_TRUE (file.existsAsFile()) << "a new project is saved at once";
        projectID = project->getProjectID();
        EXPECT_GE (projectID, 1);
        EXPECT_EQ (manager.findOrCreateProject (file), project);

        song = project->addItem (folder.getChildFile ("song.zellbox"));
        take = project->addItem (folder.getChildFile ("take.wav"), "wave");
        // Adding a file again returns the id it already has, which is why the saved file holds two
        // items and not three.
        EXPECT_EQ (project->addItem (folder.getChildFile ("song.zellbox")), song);
        EXPECT_NE (song, take);
        ASSERT_TRUE (project->save());
    }

    ProjectManager manager;
    auto project = manager.findOrCreateProject (file);
    EXPECT_EQ (project->getProjectID(), projectID);
    EXPECT_TRUE (project->getLoadError().isEmpty());
    EXPECT_EQ (project->getFileForItem (song), folder.getChildFile ("song.zellbox"));
    EXPECT_EQ (manager.findFileForItem (take), folder.getChildFile ("take.wav"));
    // Both halves of an id have to match: a known item number under another project id finds no
    // file.
    EXPECT_EQ (manager.findFileForItem ({projectID + 1, take.itemID}), juce::File());
    EXPECT_EQ (project->getFileForItem ({projectID, 999}), juce::File());

    // Readable by a tool nobody here wrote.
    juce::String output;
    ASSERT_EQ (test::runPython ("import sys, xml.etree.ElementTree as ET\n"
                                "r = ET.parse(sys.argv[1]).getroot()\n"
                                "print(r.tag, r.get('projectID'), len(r.findall('ITEM')))\n",
                                {file.getFullPathName()}, output),
               0)
        << output;
    EXPECT_EQ (output.trim(), "PROJECT " + juce::String (projectID) + " 2");
}

TEST_F (EngineProject, AnUnreadableProjectFileIsKeptAside)
{
    const auto folder = getTempFolder ("EngineProjectBroken");
    folder.deleteRecursively();
    folder.createDirectory();
    const auto file = folder.getChildFile ("Zellbox.project");
    // The element is never closed, so this does not parse as XML.
    file.replaceWithText ("<PROJECT projectID=\"not a number\">");

    ProjectManager manager;
    auto project = manager.findOrCreateProject (file);
    EXPECT_TRUE (project->getLoadError().contains ("could not be read")) << project->getLoadError();
    EXPECT_EQ (file.loadFileAsString(), "<PROJECT projectID=\"not a number\">") << "nothing is lost before a save";

    project->addItem (folder.getChildFile ("a.wav"));
    ASSERT_TRUE (project->save());
    // withFileExtension replaces only the last extension, so the old content ends up in
    // Zellbox.project.unreadable beside the project file.
    EXPECT_EQ (file.withFileExtension (".project.unreadable").loadFileAsString(),
               "<PROJECT projectID=\"not a number\">");
    // A fresh manager reads the saved file, which shows that the id given in place of the
    // unreadable one lasts.
    EXPECT_EQ (ProjectManager().findOrCreateProject (file)->getProjectID(), project->getProjectID());

    // A pipe in the file's place is moved aside rather than copied, which would wait for ever.
    const auto piped = folder.getChildFile ("Piped.project");
    ASSERT_EQ (::mkfifo (piped.getFullPathName().toRawUTF8(), 0600), 0);
    // Opening a pipe to read waits until something opens it to write, and nothing here does. The
    // watchdog covers the load and the save below.
    const TestWatchdog watchdog ("a pipe as the project file", std::chrono::seconds (10));
    auto pipedProject = manager.findOrCreateProject (piped);
    EXPECT_TRUE (pipedProject->getLoadError().contains ("it is a pipe, not a regular file"))
        << pipedProject->getLoadError();
    ASSERT_TRUE (pipedProject->save());
    EXPECT_TRUE (piped.withFileExtension (".project.unreadable").exists());
    EXPECT_EQ (ProjectManager().findOrCreateProject (piped)->getProjectID(), pipedProject->getProjectID());
}
