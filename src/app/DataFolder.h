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
} // namespace zell
