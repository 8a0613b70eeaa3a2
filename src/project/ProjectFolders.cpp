/*
 * Works out where projects and recordings belong and what their files are called. The functions
 * agree on one layout: a song folder holds the project file, with the recordings in a folder
 * beside it. The last project folder is the only thing stored, in the settings, and is tested
 * again when it is read back.
 */
#include "project/ProjectFolders.h"

#include "app/DataFolder.h"
#include "app/Settings.h"
#include "platform/UserFolders.h"

namespace zell
{
namespace
{
const char* const recordingsFolderName = "Recordings";
} // namespace

juce::File defaultRecordingsFolder()
{
    if (isPortableInstall())
        return dataFolder().getChildFile (recordingsFolderName);

    return platform::UserFolders::system().music().getChildFile ("Zellbox").getChildFile (recordingsFolderName);
}

juce::File editFileForProject (const juce::File& projectFile)
{
    const auto folder = projectFile != juce::File()
                            ? projectFile.getParentDirectory().getChildFile (recordingsFolderName)
                            : defaultRecordingsFolder();
    return folder.getChildFile ("project.tracktionedit");
}

void rememberProjectFolder (const juce::File& projectFile)
{
    if (projectFile == juce::File())
        return;

    const auto songFolder = projectFile.getParentDirectory();
    const auto holder = songFolder.getParentDirectory();
    // "Songs/Night Drive/Night Drive.zellbox" stores "Songs". The root of a file system is its own
    // parent, which the comparison catches, so there the song folder itself is stored.
    const auto folder = holder.isDirectory() && holder != songFolder ? holder : songFolder;

    if (folder.isDirectory())
        settings::setString (lastProjectDirKey, folder.getFullPathName());
}

juce::File lastProjectFolder()
{
    const auto stored = settings::getString (lastProjectDirKey, {});

    // The path is tested as text first, because juce::File expects an absolute path and the
    // setting may be empty.
    if (juce::File::isAbsolutePath (stored) && juce::File (stored).isDirectory())
        return juce::File (stored);

    if (const auto documents = platform::UserFolders::system().documents(); documents.isDirectory())
        return documents;

    return {};
}

juce::File projectFileForSaveAsChoice (const juce::File& chosen)
{
    const auto named = chosen.withFileExtension (projectFileExtension);
    return named.getParentDirectory()
        .getChildFile (named.getFileNameWithoutExtension())
        .getChildFile (named.getFileName());
}

juce::String copyCandidateName (const juce::File& original, int attempt)
{
    // Attempts of 0 or less count as the first.
    if (attempt <= 1)
        return original.getFileName();

    return original.getFileNameWithoutExtension() + " (" + juce::String (attempt) + ")" + original.getFileExtension();
}
} // namespace zell
