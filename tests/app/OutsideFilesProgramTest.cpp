#include "ProgramOnDisplay.h"

#include "platform/WholeFileReader.h"

#include <sys/stat.h>

// The real program on an X server of its own with pipes and a runaway file where it keeps its own files.
namespace
{
using namespace programtest;

/** Whether the path still holds what the test put there: something, but no regular file. */
bool isStillAPipe (const juce::File& file)
{
    return file.exists() && !zell::platform::isRegularFile (file);
}
} // namespace

// Start-up reads the plugin list and the engine's project file, and the File menu the recent projects: pipes that
// nothing writes to and 300,000 nested elements there are each refused with a word in the log, the main window
// shows, and the untitled project still quits at once on Ctrl+C, losing nothing of the files.
TEST (OutsideFilesProgram, StartUpAndTheFileMenuPassPipesAndADeepFileInTheDataFolder)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";
    const auto data = screen.home.getChildFile (".config").getChildFile ("Zellbox");
    ASSERT_TRUE (data.createDirectory());
    const auto plugins = data.getChildFile ("known_plugins.xml"), recent = data.getChildFile ("recent_projects.txt"),
               project = data.getChildFile ("Zellbox.tracktion");
    ASSERT_EQ (::mkfifo (plugins.getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_EQ (::mkfifo (recent.getFullPathName().toRawUTF8(), 0600), 0);
    const auto deep = juce::String::repeatedString ("<a>", 300000);
    ASSERT_TRUE (project.replaceWithText (deep));

    const auto log = screen.home.getChildFile ("program.log");
    Program program (screen, {}, log);
    ASSERT_TRUE (waitFor ([&] { return screen.mainWindow().isNotEmpty(); }, 30000)) << log.loadFileAsString();
    const auto id = screen.mainWindow();
    ASSERT_TRUE (waitFor ([&] { return windowInfo (screen, id).maximised; }, 5000));
    const auto info = windowInfo (screen, id);
    screen.x ({"xdotool", "mousemove", juce::String (info.x + 25), juce::String (info.y + 12), "click", "1"});
    EXPECT_TRUE (waitFor ([&] { return screen.mainWindow ("^menu$").isNotEmpty(); }, 10000))
        << "the File menu did not open";
    screen.x ({"xdotool", "key", "Escape"});

    for (const auto& line :
         {"The plugin list " + plugins.getFullPathName() + " cannot be read: it is a pipe, not a regular file.",
          "The project file " + project.getFullPathName() +
              " could not be read (its elements are nested more than 256 deep)",
          "The list of recent projects " + recent.getFullPathName() +
              " cannot be read: it is a pipe, not a regular file."})
        EXPECT_TRUE (waitFor ([&] { return log.loadFileAsString().contains (line); }, 10000)) << line << "\nnot in:\n"
                                                                                              << log.loadFileAsString();

    ::kill (screen.x ({"xdotool", "getwindowpid", id}).trim().getIntValue(), SIGINT);
    EXPECT_TRUE (program.process.waitForProcessToFinish (5000)) << "the program did not end on Ctrl+C";
    EXPECT_EQ (program.process.getExitCode(), 0u);

    EXPECT_TRUE (isStillAPipe (plugins));
    EXPECT_TRUE (isStillAPipe (recent));
    // The engine's project file is rewritten, the unreadable one kept beside it.
    EXPECT_TRUE (project.getSiblingFile ("Zellbox.tracktion.unreadable").loadFileAsString() == deep);
}
