/*
 * Finds the user's home, configuration, music and documents folders from environment variables,
 * the password database and user-dirs.dirs. Each lookup falls back step by step: HOME gives way to
 * the password database, XDG_CONFIG_HOME to .config in the home folder, and a missing music or
 * documents entry to the home folder itself. An invalid juce::File stands for "not found"
 * throughout, so callers must expect one when no home can be had. Results aren't cached; each call
 * looks again.
 */
#include "platform/LinuxUserFolders.h"

#include "platform/WholeFileReader.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace zell::platform
{
namespace
{
// Only a path from the root counts: the framework would expand a leading "~" through HOME again.
bool isRootedPath (const juce::String& path)
{
    return path.startsWithChar ('/');
}

juce::String processEnvironment (const char* name)
{
    // An unset variable becomes an empty string, which then fails the rooted-path test like any
    // other unusable value.
    if (const char* value = std::getenv (name))
        return juce::String::fromUTF8 (value);

    return {};
}

juce::File passwordDatabaseHome()
{
    auto bufferSize = sysconf (_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when the system states no limit, and the fixed size takes over.
    std::vector<char> buffer ((size_t)(bufferSize > 0 ? bufferSize : 16384));
    passwd entry{};
    passwd* found = nullptr;

    // getpwuid_r also returns 0 when the user has no entry, so found needs its own check. The
    // entry's texts lie in buffer and must be copied before it goes.
    if (getpwuid_r (getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr)
    {
        const auto path = juce::String::fromUTF8 (found->pw_dir);

        if (isRootedPath (path))
            return juce::File (path);
    }

    return {};
}

/** The value of a shell assignment as user-dirs.dirs writes it: double quotes removed, backslash escapes undone. */
juce::String unquoteShellValue (const juce::String& raw)
{
    auto text = raw.trim();

    // An unquoted value is only trimmed; its backslashes stay as they are.
    if (!text.startsWithChar ('"'))
        return text;

    juce::String result;
    auto p = text.getCharPointer();
    ++p;

    while (!p.isEmpty())
    {
        auto c = p.getAndAdvance();

        // The first unescaped quote ends the value and anything after it is ignored.
        if (c == '"')
            break;

        if (c == '\\' && !p.isEmpty())
            c = p.getAndAdvance();

        result += juce::String::charToString (c);
    }

    return result;
}
} // namespace

LinuxUserFolders::LinuxUserFolders()
    : LinuxUserFolders (processEnvironment)
{
}

// The lookup is called without a check, so it must hold a function.
LinuxUserFolders::LinuxUserFolders (EnvironmentLookup lookup)
    : environment (std::move (lookup))
{
}

juce::File LinuxUserFolders::home() const
{
    const auto fromEnvironment = environment ("HOME");

    if (isRootedPath (fromEnvironment))
        return juce::File (fromEnvironment);

    return passwordDatabaseHome();
}

juce::File LinuxUserFolders::applicationData() const
{
    // The base-directory rules ignore a relative XDG_CONFIG_HOME.
    const auto configHome = environment ("XDG_CONFIG_HOME");

    if (isRootedPath (configHome))
        return juce::File (configHome);

    // Without this test an unknown home would be used as the parent of .config.
    const auto homeFolder = home();
    return homeFolder == juce::File() ? juce::File() : homeFolder.getChildFile (".config");
}

juce::File LinuxUserFolders::music() const
{
    return userDir ("XDG_MUSIC_DIR");
}

juce::File LinuxUserFolders::documents() const
{
    return userDir ("XDG_DOCUMENTS_DIR");
}

juce::File LinuxUserFolders::userDir (const char* key) const
{
    const auto homeFolder = home();
    const auto config = applicationData();

    if (config != juce::File())
    {
        // Anything but a small regular file reads as no entries.
        juce::String userDirs;
        readWholeTextFile (config.getChildFile ("user-dirs.dirs"), 1024 * 1024, userDirs);
        const auto named = parseUserDir (userDirs, key, homeFolder);

        // An entry naming a folder that doesn't exist is passed over in favour of the home folder.
        if (named != juce::File() && named.isDirectory())
            return named;
    }

    return homeFolder;
}

juce::File LinuxUserFolders::parseUserDir (const juce::String& userDirsText, const juce::String& key,
                                           const juce::File& home)
{
    juce::String value;
    bool found = false;

    // As in the shell, the last assignment of a key counts.
    for (const auto& rawLine : juce::StringArray::fromLines (userDirsText))
    {
        const auto line = rawLine.trim();

        if (line.isEmpty() || line.startsWithChar ('#'))
            continue;

        const auto equals = line.indexOfChar ('=');

        // Drops lines without an equals sign or with nothing before it, and those for other keys.
        if (equals <= 0 || line.substring (0, equals).trim() != key)
            continue;

        value = unquoteShellValue (line.substring (equals + 1));
        found = true;
    }

    if (!found)
        return {};

    // Only these two forms are expanded. "$HOMEWORK" matches neither and is later refused as not
    // rooted.
    if (value == "$HOME" || value.startsWith ("$HOME/"))
    {
        if (home == juce::File())
            return {};

        // Skipping the five characters of "$HOME" turns "$HOME/Music" with home /home/u into
        // "/home/u/Music".
        value = home.getFullPathName() + value.substring (5);
    }

    if (!isRootedPath (value))
        return {};

    return juce::File (value);
}

const UserFolders& UserFolders::system()
{
    // Built once, on the first call, but it stores only the lookup, so later changes to the
    // environment are still seen.
    static const LinuxUserFolders folders;
    return folders;
}
} // namespace zell::platform
