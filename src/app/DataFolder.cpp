#include "app/DataFolder.h"

#include "app/FileWork.h"
#include "platform/UserFolders.h"
#include "platform/WholeFileReader.h"
#include "platform/WholeFileWriter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <set>
#include <vector>

namespace zell
{
namespace
{
const char* const portableMarkerName = "Zellbox.portable";
const char* const portableDataName = "ZellboxData";
const char* const perUserName = "Zellbox";
const char* const libraryCopiedName = ".library-copied";
const char* const engineSettingsName = "Settings.xml";

juce::File executableFolder()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
}

juce::String realPathOf (const juce::File& f)
{
    char resolved[PATH_MAX];

    if (::realpath (f.getFullPathName().toRawUTF8(), resolved) != nullptr)
        return juce::String::fromUTF8 (resolved);

    return f.getFullPathName();
}

// Linux paths differ by case, so the same folder is the same path with case, or the same folder behind links.
bool isSameFolder (const juce::File& a, const juce::File& b)
{
    return a == b || realPathOf (a) == realPathOf (b);
}

bool isExcludedFromLibraryCopy (const juce::String& name)
{
    static const juce::StringArray excluded{
        "WaveCache",    "Temporary",       "Temp",          "Rendered",        "Exported",
        "Imported",     "Archived",        "Recorded",      "RiffmillWebView", "Zellbox.tracktion",
        "CrashLog.txt", "DragDropLog.txt", "PluginLog.txt", "FreezeLog.txt",   "AudioDeviceLog.txt"};

    return excluded.contains (name) || name.startsWith ("_") || name.startsWith ("recovery_") ||
           name.endsWithIgnoreCase (".tracktionedit");
}

/** Discards the reports of copies made during start-up. */
class SilentProgress : public FileWorkProgress
{
public:
    void report (double, const juce::String&) override {}
};

bool copyRegularFile (const juce::File& source, const juce::File& target)
{
    // A pipe or device is not library data, and opening a pipe would wait for a writer for ever.
    if (!platform::isRegularFile (source))
        return false;

    std::vector<FileCopy> copy{FileCopy{source, target}};
    SilentProgress progress;
    copyFiles (copy, 0, progress);
    return copy.front().ok;
}

/** Copies a folder's whole contents. A folder met again through a link is left out, so a link back into the
    folder does not copy it over and over. */
bool copyFolder (const juce::File& source, const juce::File& target, std::set<juce::String>& visited)
{
    if (!visited.insert (realPathOf (source)).second)
        return true;

    if (!target.createDirectory())
        return false;

    for (const auto& child :
         source.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
    {
        const auto childTarget = target.getChildFile (child.getFileName());
        const bool copied =
            child.isDirectory() ? copyFolder (child, childTarget, visited) : copyRegularFile (child, childTarget);

        if (!copied)
            return false;
    }

    return true;
}

/** Copies a file or a whole folder to a target that does not exist yet. The copy is made under a hidden
    temporary name beside the target and renamed when complete, so a failed copy leaves nothing behind. */
bool copyItem (const juce::File& source, const juce::File& target)
{
    const auto temporary =
        target.getParentDirectory().getNonexistentChildFile ("." + target.getFileName() + ".copying", {}, false);

    std::set<juce::String> visited;
    const bool copied =
        source.isDirectory() ? copyFolder (source, temporary, visited) : copyRegularFile (source, temporary);

    if (copied && !target.exists() && temporary.moveFileTo (target))
        return true;

    temporary.deleteRecursively();
    return false;
}
} // namespace

juce::File perUserDataFolder()
{
    const auto base = platform::UserFolders::system().applicationData();
    return base == juce::File() ? juce::File() : base.getChildFile (perUserName);
}

bool isPortableInstallIn (const juce::File& folder)
{
    return folder.getChildFile (portableMarkerName).existsAsFile();
}

juce::File resolveDataFolder (const juce::File& folder, const juce::File& applicationDataBase)
{
    if (isPortableInstallIn (folder))
        return folder.getChildFile (portableDataName);

    // With no home to be found the program keeps its data beside itself rather than in the root folder.
    if (applicationDataBase == juce::File())
        return folder.getChildFile (portableDataName);

    return applicationDataBase.getChildFile (perUserName);
}

juce::File dataFolder()
{
    static const juce::File folder = []
    {
        auto resolved = resolveDataFolder (executableFolder(), platform::UserFolders::system().applicationData());
        resolved.createDirectory();
        return resolved;
    }();

    return folder;
}

bool isPortableInstall()
{
    return isPortableInstallIn (executableFolder());
}

juce::File tempFolder()
{
    const auto data = dataFolder();
    const auto folder = data.getChildFile ("Temp");
    const auto pathText = folder.getFullPathName();
    const auto* path = pathText.toRawUTF8();

    data.createDirectory();
    ::mkdir (path, 0700);

    // A folder made earlier, or by another program, may be open to others; temporary files stay private.
    struct stat info = {};

    if (::lstat (path, &info) == 0 && S_ISDIR (info.st_mode) && info.st_uid == ::geteuid() &&
        (info.st_mode & 07777) != 0700)
        ::chmod (path, 0700);

    return folder;
}

int copyLibraryForPortableFirstRun (const juce::File& data, const juce::File& perUser)
{
    const bool separateFolders = perUser != juce::File() && !isSameFolder (data, perUser);

    data.createDirectory();

    const auto engineSettings = perUser.getChildFile (engineSettingsName);

    if (separateFolders && engineSettings.existsAsFile() && !data.getChildFile (engineSettingsName).exists())
        copyItem (engineSettings, data.getChildFile (engineSettingsName));

    const auto marker = data.getChildFile (libraryCopiedName);

    if (marker.existsAsFile())
        return 0;

    int count = 0;
    const bool freshFolder =
        !data.getChildFile ("Sketches").isDirectory() && !data.getChildFile ("Zellbox.settings").existsAsFile();

    if (freshFolder && separateFolders && perUser.isDirectory())
    {
        for (const auto& child : perUser.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        {
            const auto name = child.getFileName();
            const auto target = data.getChildFile (name);

            if (isExcludedFromLibraryCopy (name) || target.exists() || target.isSymbolicLink())
                continue;

            if (copyItem (child, target))
                ++count;
        }
    }

    const auto note = ("Zellbox copied " + juce::String (count) + " items from " + perUser.getFullPathName() + " on " +
                       juce::Time::getCurrentTime().toString (true, true) + "\r\n")
                          .toStdString();
    platform::writeWholeFile (marker, note.data(), note.size());
    return count;
}

int copyLibraryForPortableFirstRun()
{
    if (!isPortableInstall())
        return 0;

    return copyLibraryForPortableFirstRun (dataFolder(), perUserDataFolder());
}

juce::String portableCopyToastText (const juce::File& data, const juce::File& perUser, const juce::File& home)
{
    auto shownPerUser = perUser.getFullPathName();

    if (home != juce::File() && perUser.isAChildOf (home))
        shownPerUser = "~/" + perUser.getRelativePathFrom (home);

    return "Portable install: your Zellbox library was copied from " + shownPerUser + " into " +
           data.getFullPathName() + ". The copy in " + shownPerUser + " is untouched - delete it when you're happy.";
}

juce::String portableCopyToastText()
{
    return portableCopyToastText (dataFolder(), perUserDataFolder(), platform::UserFolders::system().home());
}
} // namespace zell
