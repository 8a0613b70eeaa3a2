#pragma once

#include <juce_core/juce_core.h>

namespace zell::platform
{
/** Opens a web address in the desktop's default browser.

    The address is handed to xdg-open (or, without it, the desktop's x-www-browser) as one argument of a program
    started directly, never through a shell, so no character of it can turn into a command. The opener runs
    detached from this process and inherits none of its files beyond the standard streams. Returns false when no
    opener could be started. Any thread.
*/
bool openInWebBrowser (const juce::String& address);
} // namespace zell::platform
