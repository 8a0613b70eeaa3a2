#include "project/RecentProjects.h"

#include "app/DataFolder.h"
#include "platform/WholeFileWriter.h"

namespace zell
{
namespace
{
void writeRecentProjects (const juce::StringArray& paths)
{
    const auto file = recentProjectsFile();
    file.getParentDirectory().createDirectory();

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

    if (const auto file = recentProjectsFile(); file.existsAsFile())
        paths.addLines (file.loadFileAsString());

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
