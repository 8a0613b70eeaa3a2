#pragma once

#include <juce_core/juce_core.h>

namespace zell
{
/** The per-user data folder: "ZellboxData" beside the executable in a portable install, otherwise "Zellbox" in
    the XDG config folder (~/.config/Zellbox). Resolved once, created when missing; any thread. */
juce::File dataFolder();

/** Whether "Zellbox.portable" stands beside the executable as a file; tested again at every call. */
bool isPortableInstall();

/** The data folder's "Temp" (created with mode 0700 at every call). */
juce::File tempFolder();

/** The portable first-run copy of the per-user library into the portable data folder.
    Returns the number of items copied; 0 when the install is not portable or the copy was done before. */
int copyLibraryForPortableFirstRun();

//==============================================================================
/** The per-user folder that a non-portable install uses: "Zellbox" in the XDG config folder; an empty path when
    no config folder can be named. Any thread. */
juce::File perUserDataFolder();

/** Whether "Zellbox.portable" stands as a file in an executable folder. */
bool isPortableInstallIn (const juce::File& executableFolder);

/** The data folder for an executable folder and the per-user base folder (the XDG config folder): the rule behind
    dataFolder(). Without a base, the executable folder's "ZellboxData" is used. Nothing is created. */
juce::File resolveDataFolder (const juce::File& executableFolder, const juce::File& applicationDataBase);

/** The portable first-run copy from perUserFolder into dataFolder, as copyLibraryForPortableFirstRun() does it
    (whether the install is portable is not asked): copies "Settings.xml" when the data folder lacks it and, unless
    ".library-copied" is there, the library of a fresh data folder, then writes that marker.
    Returns the number of library items copied. Message thread (start-up). */
int copyLibraryForPortableFirstRun (const juce::File& dataFolder, const juce::File& perUserFolder);

/** The toast shown after a portable first-run copy that copied something, naming the per-user folder and the
    data folder. */
juce::String portableCopyToastText();

/** The toast text for given folders; a per-user folder inside home is shown as "~/...". */
juce::String portableCopyToastText (const juce::File& dataFolder, const juce::File& perUserFolder,
                                    const juce::File& homeFolder);
} // namespace zell
