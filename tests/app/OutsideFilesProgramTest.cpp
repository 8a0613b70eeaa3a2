#include "ChildProcessSupport.h"
#include "ProgramOnDisplay.h"

#include <sys/stat.h>

// The real program on an X server of its own with pipes and a runaway file where it keeps its own files.
namespace
{
using namespace programtest;

bool isPipe (const juce::File& file)
{
    struct stat info
    {
    };
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode);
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
    const auto home = screen.home.getFullPathName().toStdString();
    const auto pid = childtest::startProgram (
        ZELLBOX_APP_PATH,
        {"DISPLAY=" + screen.display.toStdString(), "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config"},
        log.getFullPathName().toStdString());
    ASSERT_GT (pid, 0);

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

    ::kill (pid, SIGINT);
    const auto ending = childtest::waitForChild (pid, 5000);
    EXPECT_TRUE (ending.ended) << "the program did not end on Ctrl+C";
    EXPECT_EQ (ending.exitCode, 0);

    EXPECT_TRUE (isPipe (plugins));
    EXPECT_TRUE (isPipe (recent));
    // The engine's project file is rewritten, the unreadable one kept beside it.
    EXPECT_TRUE (project.getSiblingFile ("Zellbox.tracktion.unreadable").loadFileAsString() == deep);
}
