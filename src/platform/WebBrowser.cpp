/*
 * Starts the desktop's opener program on an address through two forks. findOpener picks the
 * executable, and openInWebBrowser then waits for the short-lived middle child, whose exit code
 * tells whether the second fork worked. A true result therefore means that the opener's process
 * was made, not that the exec succeeded or that a page appeared.
 */
#include "platform/WebBrowser.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace zell::platform
{
static juce::File findOpener()
{
    const auto searchPath = juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/local/bin:/usr/bin:/bin");

    for (const auto& folder : juce::StringArray::fromTokens (searchPath, ":", ""))
    {
        // An empty or relative PATH entry would make the choice depend on the current folder, so
        // it is passed over.
        if (folder.isEmpty() || !juce::File::isAbsolutePath (folder))
            continue;

        const auto candidate = juce::File (folder).getChildFile ("xdg-open");

        if (candidate.existsAsFile() && access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate;
    }

    const juce::File fallback ("/etc/alternatives/x-www-browser");

    if (fallback.existsAsFile() && access (fallback.getFullPathName().toRawUTF8(), X_OK) == 0)
        return fallback;

    return {};
}

bool openInWebBrowser (const juce::String& address)
{
    if (address.isEmpty())
        return false;

    const auto opener = findOpener();

    if (opener == juce::File())
        return false;

    // Everything the child needs is prepared here: after fork only async-signal-safe calls are made.
    std::string program = opener.getFullPathName().toStdString();
    std::string argument = address.toStdString();
    // The array points into the two strings above, which live until the exec in the grandchild's
    // copy of the memory.
    char* const argv[] = {program.data(), argument.data(), nullptr};

    const auto child = fork();

    if (child < 0)
        return false;

    if (child == 0)
    {
        // The intermediate child leaves at once, so the opener is adopted by init and never left a zombie here.
        setsid();
        const auto grandchild = fork();

        if (grandchild == 0)
        {
            const int devNull = open ("/dev/null", O_RDONLY);

            if (devNull >= 0)
            {
                dup2 (devNull, STDIN_FILENO);
                close (devNull);
            }

            close_range (3, ~0u, 0);
            execv (argv[0], argv);
            // Reached when execv fails; nobody waits for this process, so the code does not reach
            // the caller.
            _exit (127);
        }

        _exit (grandchild < 0 ? 1 : 0);
    }

    int status = 0;

    // A signal may interrupt the wait before the child has been collected, so EINTR means trying
    // again.
    while (waitpid (child, &status, 0) < 0)
        if (errno != EINTR)
            return false;

    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}
} // namespace zell::platform
