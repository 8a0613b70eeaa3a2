#pragma once

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "ProgramTestSupport.h"

// The real program on an X server of its own with a window manager (a bare server maximises nothing), so that no
// other test's window meets openbox.
namespace programtest
{
inline bool waitFor (const std::function<bool()>& condition, int timeoutMs)
{
    for (const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;
         juce::Time::getMillisecondCounter() < end;)
    {
        if (condition())
            return true;

        juce::Thread::sleep (50);
    }

    return condition();
}

/** Xvfb on a display number it picks itself (of the size startXvfb takes), with openbox, and a home of its own for
    the program. */
struct DisplayWithWindowManager
{
    explicit DisplayWithWindowManager (const juce::String& screen = "1600x1000x24")
    {
        home = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                   .getNonexistentChildFile ("zellbox-program", {}, false);
        home.createDirectory();

        display = startXvfb (xvfb, screen);

        if (display.isEmpty())
            return;

        ready = startWindowManager (wm, display);
    }

    /** Starts openbox on the display and waits until it manages the screen. On a loaded machine a window manager
        can give up while the server is still busy with other clients, so one that has ended is started again. */
    static bool startWindowManager (juce::ChildProcess& manager, const juce::String& onDisplay)
    {
        const auto command =
            juce::StringArray{"/bin/sh", "-c", "DISPLAY=" + onDisplay + " exec openbox >/dev/null 2>&1"};
        return waitFor (
            [&]
            {
                if (!manager.isRunning())
                    manager.start (command, 0);

                return run ({"/usr/bin/env", "DISPLAY=" + onDisplay, "xprop", "-root", "_NET_SUPPORTING_WM_CHECK"})
                    .contains ("window id");
            },
            60000);
    }

    ~DisplayWithWindowManager()
    {
        wm.kill();
        stopXvfb (xvfb, display);
        home.deleteRecursively();
    }

    /** A command of the X tools against this display; one stuck for limitSeconds is killed. */
    juce::String x (const juce::StringArray& command, int limitSeconds = 60) const
    {
        juce::StringArray withDisplay{"/usr/bin/env", "DISPLAY=" + display};
        withDisplay.addArray (command);
        return run (withDisplay, limitSeconds);
    }

    /** The visible main window's id, or empty. */
    juce::String mainWindow (const juce::String& namePattern = "  -  Zellbox [0-9.]+$") const
    {
        return juce::StringArray::fromLines (
            x ({"xdotool", "search", "--onlyvisible", "--name", namePattern}).trim())[0];
    }

    juce::ChildProcess xvfb, wm;
    juce::String display;
    juce::File home;
    bool ready = false;
};

/** A start of the program on the display, its standard error in a file. */
struct Program
{
    /** environment holds further KEY=value pairs; a value may span lines but holds no single quote. */
    Program (const DisplayWithWindowManager& screen, const juce::StringArray& arguments, const juce::File& log,
             const juce::StringArray& environment = {})
    {
        juce::String script;

        for (const auto& pair : environment)
            script << pair.upToFirstOccurrenceOf ("=", false, false) << "='"
                   << pair.fromFirstOccurrenceOf ("=", false, false) << "' ";

        script << "DISPLAY=" + screen.display + " HOME='" + screen.home.getFullPathName() + "' XDG_CONFIG_HOME='" +
                      screen.home.getFullPathName() + "/.config' ZELLBOX_STARTUP_LOG=1 exec '" +
                      juce::String (ZELLBOX_APP_PATH) + "'";

        for (const auto& argument : arguments)
            script << " '" << argument << "'";

        EXPECT_TRUE (
            process.start (juce::StringArray{"/bin/sh", "-c", script + " 2>'" + log.getFullPathName() + "'"}, 0));
    }

    ~Program()
    {
        if (process.isRunning())
            process.kill();

        process.waitForProcessToFinish (5000);
    }

    juce::ChildProcess process;
};

/** The geometry and state lines of xwininfo for a window. */
/** A picture of a window (an X id, or "root") written to a file, and copied into the folder that
    $ZELLBOX_KEEP_SCREENSHOTS names when it is set, for a look after the run; an invalid image when none came. */
inline juce::Image shootWindow (const DisplayWithWindowManager& screen, const juce::String& window,
                                const juce::File& file)
{
    // import asked for a window that has gone (a menu that closed) waits for a click on the screen instead of
    // failing: it is killed after a while, and the picture is then empty.
    file.deleteFile();
    screen.x ({"import", "-window", window, file.getFullPathName()}, 20);

    if (const char* keep = std::getenv ("ZELLBOX_KEEP_SCREENSHOTS"); keep != nullptr && *keep != 0)
        file.copyFileTo (juce::File (keep).getChildFile (file.getFileName()));

    return juce::ImageFileFormat::loadFrom (file);
}

struct WindowInfo
{
    int width = 0, height = 0, x = 0, y = 0;
    bool maximised = false;
};

/** What follows key on the first line of a program's log that starts with it, trimmed; empty when no line does. */
inline juce::String logValue (const juce::File& log, const juce::String& key)
{
    for (const auto& line : juce::StringArray::fromLines (log.loadFileAsString()))
        if (line.startsWith (key))
            return line.fromFirstOccurrenceOf (key, false, false).trim();

    return {};
}

/** The same of the index'th such line (counted from 0); empty when there is none yet. */
inline juce::String nthLogValue (const juce::File& log, const juce::String& key, int index)
{
    for (const auto& line : juce::StringArray::fromLines (log.loadFileAsString()))
        if (line.startsWith (key) && index-- == 0)
            return line.fromFirstOccurrenceOf (key, false, false).trim();

    return {};
}

inline WindowInfo windowInfo (const DisplayWithWindowManager& screen, const juce::String& id)
{
    const auto text = screen.x ({"xwininfo", "-wm", "-stats", "-id", id});
    WindowInfo info;
    const auto value = [&] (const char* key) { return text.fromFirstOccurrenceOf (key, false, false).getIntValue(); };
    info.x = value ("Absolute upper-left X:");
    info.y = value ("Absolute upper-left Y:");
    info.width = value ("Width:");
    info.height = value ("Height:");
    info.maximised = text.contains ("Maximized Vert") && text.contains ("Maximized Horz");
    return info;
}

/** The share of pixels in a band of the screenshot within a small distance of the colour (the sum of the three
    channels' differences below tolerance; a shaded button face wants a wider one). */
inline double shareNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 12)
{
    int near = 0, all = 0;

    for (int y = area.getY(); y < area.getBottom(); y += 4)
        for (int x = area.getX(); x < area.getRight(); x += 4, ++all)
        {
            const auto c = image.getPixelAt (x, y);
            near += std::abs (c.getRed() - colour.getRed()) + std::abs (c.getGreen() - colour.getGreen()) +
                        std::abs (c.getBlue() - colour.getBlue()) <
                    tolerance;
        }

    return all == 0 ? 0.0 : (double)near / all;
}
} // namespace programtest
