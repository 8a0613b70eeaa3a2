#include "project/RecentProjects.h"

#include "app/DataFolder.h"
#include "platform/WholeFileReader.h"
#include "platform/WholeFileWriter.h"

namespace zell
{
namespace
{
// Eight paths; a file far beyond this is no list of ours.
constexpr juce::int64 maxRecentProjectsBytes = 1024 * 1024;

/** The lines of the list, or why it cannot be read; a missing list is an empty one. */
juce::Result readRecentProjects (juce::StringArray& lines)
{
    const auto file = recentProjectsFile();

    if (!file.exists() && !file.isSymbolicLink())
        return juce::Result::ok();

    juce::String text;

    if (const auto read = platform::readWholeTextFile (file, maxRecentProjectsBytes, text); read.failed())
        return juce::Result::fail ("The list of recent projects " + file.getFullPathName() +
                                   " cannot be read: " + read.getErrorMessage() + ".");

    lines.addLines (text);
    return juce::Result::ok();
}

/** Logs a refusal once, not at every look at the menu. */
void tellOnce (const juce::Result& result)
{
    static juce::String lastTold;

    if (result.failed() && result.getErrorMessage() != lastTold)
        juce::Logger::writeToLog (result.getErrorMessage());

    lastTold = result.getErrorMessage();
}

void writeRecentProjects (const juce::StringArray& paths)
{
    const auto file = recentProjectsFile();
    file.getParentDirectory().createDirectory();

    // A list that is there but cannot be read is moved aside rather than replaced, so nothing of it is lost.
    if (juce::StringArray unused; readRecentProjects (unused).failed())
        if (!file.moveFileTo (file.getSiblingFile (file.getFileName() + ".unreadable")))
            return;

    const auto text = paths.joinIntoString ("\r\n");
    zell::platform::writeWholeFile (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}
} // namespace

juce::File recentProjectsFile()
{
    return dataFolder().getChildFile ("recent_projects.txt");
}

juce::StringArray recentProjects()
{
    juce::StringArray paths;
    tellOnce (readRecentProjects (paths));

    for (int i = paths.size(); --i >= 0;)
    {
        const auto& path = paths[i];

        // A line that is no full path names no file, whatever the folder the program runs in.
        if (path.trim().isEmpty() || !juce::File::isAbsolutePath (path) || !juce::File (path).existsAsFile())
            paths.remove (i);
    }

    return paths;
}

void addRecentProject (const juce::File& projectFile)
{
    if (projectFile == juce::File() || !projectFile.existsAsFile())
        return;

    const auto path = projectFile.getFullPathName();
    auto paths = recentProjects();
    paths.removeString (path, false);
    paths.insert (0, path);

    while (paths.size() > maxRecentProjects)
        paths.remove (paths.size() - 1);

    writeRecentProjects (paths);
}

void removeRecentProject (const juce::String& fullPath)
{
    auto paths = recentProjects();
    paths.removeString (fullPath, false);
    writeRecentProjects (paths);
}

void clearRecentProjects()
{
    recentProjectsFile().deleteFile();
}
} // namespace zell
