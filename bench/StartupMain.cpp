// zellbox-startup [RUNS [EARLIER_ZELLBOX]]: how long Zellbox takes from its start to the map of its main window, beside
// xmessage (a small X program that opens one window) started the same way in the same run, and the ratio of the two
// medians; and, from the program's own start-up log, the median time from its process start to "main window made". Each
// start gets a fresh home folder, so no earlier settings or session change what it does. Needs DISPLAY. Given the path
// of another build of Zellbox, times it in the same turns too, so a change is measured against the build before it on
// the same machine at the same moment. Target: Zellbox at most 100 ms. Five runs unless told otherwise.

#include <X11/Xlib.h>
#include <X11/Xatom.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;

std::string windowName (Display* display, Window window)
{
    // Read as it is stored: the framework stores WM_NAME as UTF8_STRING, which XFetchName does not take.
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string name;

    if (XGetWindowProperty (display, window, XA_WM_NAME, 0, 1024, False, AnyPropertyType, &type, &format, &count,
                            &after, &data) == Success &&
        data != nullptr && format == 8)
        name.assign (reinterpret_cast<const char*> (data), count);

    if (data != nullptr)
        XFree (data);

    return name;
}

/** The milliseconds the start-up log gives a step, or nothing when it is not there. */
std::optional<double> loggedStep (const juce::File& log, const juce::String& step)
{
    for (const auto& line : juce::StringArray::fromLines (log.loadFileAsString()))
        if (line.endsWith (" ms  " + step))
            return line.upToFirstOccurrenceOf (" ms  ", false, false).trim().getDoubleValue();

    return std::nullopt;
}

/** A start's times: to the map of its window and, when it logs its start-up, to "main window made". */
struct StartTimes
{
    std::optional<double> mapped, windowMade;
};

/** Starts a program with a fresh home and returns the milliseconds to the map of its first top-level window whose
    name starts with namePrefix (any window when it is empty); nothing when it did not map within 20 s. */
StartTimes timeToMappedWindow (Display* display, const std::vector<std::string>& command, const std::string& namePrefix)
{
    const auto home = juce::File::createTempFile ("zellbox-startup-home");
    home.createDirectory();

    XSelectInput (display, DefaultRootWindow (display), SubstructureNotifyMask);
    XSync (display, True); // drops whatever came before

    const auto started = Clock::now();
    const pid_t child = fork();

    if (child == 0)
    {
        const auto homePath = home.getFullPathName().toStdString();
        setenv ("HOME", homePath.c_str(), 1);
        setenv ("XDG_CONFIG_HOME", (homePath + "/.config").c_str(), 1);
        setenv ("XDG_DATA_HOME", (homePath + "/.local/share").c_str(), 1);
        setenv ("ZELLBOX_STARTUP_LOG", "1", 1);
        std::vector<char*> argv;

        for (const auto& part : command)
            argv.push_back (const_cast<char*> (part.c_str()));

        argv.push_back (nullptr);
        execv (argv[0], argv.data());
        _exit (127);
    }

    // A window gets its name just after its map: mapped windows are remembered until one of them is named.
    std::vector<std::pair<Window, double>> mapped;
    std::optional<double> result;
    const auto deadline = started + std::chrono::seconds (20);

    while (!result && Clock::now() < deadline)
    {
        for (const auto& [window, milliseconds] : mapped)
            if (namePrefix.empty() || windowName (display, window).rfind (namePrefix, 0) == 0)
                result = milliseconds;

        if (result)
            break;

        if (XPending (display) == 0)
        {
            int status = 0;

            if (waitpid (child, &status, WNOHANG) == child)
                break;

            usleep (200);
            continue;
        }

        XEvent event;
        XNextEvent (display, &event);

        if (event.type == MapNotify && !event.xmap.override_redirect)
            mapped.emplace_back (event.xmap.window,
                                 std::chrono::duration<double, std::milli> (Clock::now() - started).count());

        if (event.type == DestroyNotify)
            mapped.erase (std::remove_if (mapped.begin(), mapped.end(),
                                          [&] (const auto& entry)
                                          { return entry.first == event.xdestroywindow.window; }),
                          mapped.end());
    }

    kill (child, SIGTERM);

    for (int i = 0; i < 500 && waitpid (child, nullptr, WNOHANG) == 0; ++i)
        usleep (10000);

    kill (child, SIGKILL);
    waitpid (child, nullptr, 0);
    const auto windowMade = loggedStep (home.getChildFile (".config/Zellbox/StartupLog.txt"), "main window made");
    home.deleteRecursively();
    return {result, windowMade};
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}
} // namespace

int main (int argc, char** argv)
{
    const int runs = argc > 1 ? std::max (1, std::atoi (argv[1])) : 5;
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
    {
        std::cerr << "zellbox-startup: cannot open the display; set DISPLAY to a running X server." << std::endl;
        return 1;
    }

    // A window that went away between its map and the look at its name is no error here.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

    const auto zellbox =
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("Zellbox").getFullPathName();
    const std::string earlier = argc > 2 ? argv[2] : "";
    std::vector<double> ours, peers, windowMade, earliers;

    // Taken in turns, so both see the same machine.
    for (int run = 0; run < runs; ++run)
    {
        const auto own = timeToMappedWindow (display, {zellbox.toStdString()}, "Zellbox ");
        const auto peer = timeToMappedWindow (display, {"/usr/bin/xmessage", "Zellbox start-up peer"}, {});

        if (!own.mapped || !peer.mapped)
        {
            std::cerr << "zellbox-startup: " << (own.mapped ? "xmessage" : "Zellbox")
                      << " mapped no window within 20 s." << std::endl;
            return 1;
        }

        if (!own.windowMade)
        {
            std::cerr << "zellbox-startup: Zellbox logged no \"main window made\"." << std::endl;
            return 1;
        }

        ours.push_back (*own.mapped);
        peers.push_back (*peer.mapped);
        windowMade.push_back (*own.windowMade);

        if (!earlier.empty())
        {
            const auto before = timeToMappedWindow (display, {earlier}, "Zellbox ");

            if (!before.mapped)
            {
                std::cerr << "zellbox-startup: " << earlier << " mapped no window within 20 s." << std::endl;
                return 1;
            }

            earliers.push_back (*before.mapped);
        }
    }

    XCloseDisplay (display);
    const auto ourMedian = median (ours), peerMedian = median (peers);
    std::cout << "Start to the mapped main window, median of " << runs << " runs: Zellbox "
              << juce::String (ourMedian, 1) << " ms, xmessage " << juce::String (peerMedian, 1) << " ms, ratio "
              << juce::String (ourMedian / peerMedian, 2) << std::endl;
    std::cout << "Process start to \"main window made\", median of " << runs
              << " runs: " << juce::String (median (windowMade), 1) << " ms" << std::endl;

    if (!earliers.empty())
        std::cout << "The same runs, " << earlier << ": " << juce::String (median (earliers), 1) << " ms, ratio "
                  << juce::String (median (earliers) / peerMedian, 2) << " to xmessage" << std::endl;
    return 0;
}
