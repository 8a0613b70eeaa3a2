#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

// The real program on an X server of its own with a window manager (a bare server maximises nothing), so that no
// other test's window meets openbox.
namespace
{
bool waitFor (const std::function<bool()>& condition, int timeoutMs)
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

/** Runs a command to its end and returns its standard output; empty when it could not start. */
juce::String run (const juce::StringArray& command)
{
    juce::ChildProcess process;

    if (!process.start (command, juce::ChildProcess::wantStdOut))
        return {};

    auto out = process.readAllProcessOutput();
    process.waitForProcessToFinish (20000);
    return out;
}

/** Xvfb on a display number it picks itself, with openbox, and a home of its own for the program. */
struct DisplayWithWindowManager
{
    DisplayWithWindowManager()
    {
        home = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                   .getNonexistentChildFile ("zellbox-main-window-program", {}, false);
        home.createDirectory();

        if (!xvfb.start (
                juce::StringArray{"Xvfb", "-displayfd", "1", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"},
                juce::ChildProcess::wantStdOut))
            return;

        juce::String number;
        char c = 0;

        while (xvfb.readProcessOutput (&c, 1) == 1 && c != '\n')
            number += juce::String::charToString (c);

        if (number.trim().isEmpty())
            return;

        display = ":" + number.trim();
        wm.start (juce::StringArray{"/bin/sh", "-c", "DISPLAY=" + display + " exec openbox >/dev/null 2>&1"}, 0);
        ready = waitFor (
            [this] {
                return x ({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).contains ("window id");
            },
            30000);
    }

    ~DisplayWithWindowManager()
    {
        wm.kill();
        xvfb.kill();
        home.deleteRecursively();
    }

    /** A command of the X tools against this display. */
    juce::String x (const juce::StringArray& command) const
    {
        juce::StringArray withDisplay{"/usr/bin/env", "DISPLAY=" + display};
        withDisplay.addArray (command);
        return run (withDisplay);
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
    Program (const DisplayWithWindowManager& screen, const juce::StringArray& arguments, const juce::File& log)
    {
        auto script = "DISPLAY=" + screen.display + " HOME='" + screen.home.getFullPathName() + "' XDG_CONFIG_HOME='" +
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
struct WindowInfo
{
    int width = 0, height = 0, x = 0, y = 0;
    bool maximised = false;
};

WindowInfo windowInfo (const DisplayWithWindowManager& screen, const juce::String& id)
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

/** The share of pixels in a band of the screenshot within a small distance of the colour. */
double shareNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int near = 0, all = 0;

    for (int y = area.getY(); y < area.getBottom(); y += 4)
        for (int x = area.getX(); x < area.getRight(); x += 4, ++all)
        {
            const auto c = image.getPixelAt (x, y);
            near += std::abs (c.getRed() - colour.getRed()) + std::abs (c.getGreen() - colour.getGreen()) +
                        std::abs (c.getBlue() - colour.getBlue()) <
                    12;
        }

    return all == 0 ? 0.0 : (double)near / all;
}
} // namespace

// A first start fills the screen; the bounds the user left come back at the next start, not maximised.
TEST (MainWindowProgram, FirstStartIsMaximisedAndTheNextKeepsTheStoredBounds)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";
    const auto log = screen.home.getChildFile ("first.log");

    {
        Program first (screen, {}, log);
        ASSERT_TRUE (waitFor ([&] { return screen.mainWindow().isNotEmpty(); }, 20000)) << log.loadFileAsString();
        const auto id = screen.mainWindow();
        ASSERT_TRUE (waitFor ([&] { return windowInfo (screen, id).maximised; }, 5000))
            << screen.x ({"xwininfo", "-wm", "-id", id});
        EXPECT_GE (windowInfo (screen, id).width, 1500);
        EXPECT_EQ (screen.x ({"xprop", "-id", id, "WM_NAME"}).fromFirstOccurrenceOf ("= ", false, false).trim(),
                   "\"Untitled  -  Zellbox " + juce::String (ZELLBOX_VERSION) + "\"");

        // Leave the window smaller and elsewhere, then close it as the user would.
        // A double click on openbox's title bar gives the window its size from before.
        screen.x ({"xdotool", "mousemove", "800", "8", "click", "--repeat", "2", "--delay", "80", "1"});
        ASSERT_TRUE (waitFor ([&] { return !windowInfo (screen, id).maximised; }, 5000));
        screen.x ({"xdotool", "windowsize", id, "1100", "700"});
        screen.x ({"xdotool", "windowmove", id, "150", "120"});
        ASSERT_TRUE (waitFor ([&] { return windowInfo (screen, id).width == 1100; }, 5000));
        screen.x ({"xdotool", "key", "--window", id, "alt+F4"});
        ASSERT_TRUE (first.process.waitForProcessToFinish (20000)) << "the window did not close";
    }

    const auto settings =
        screen.home.getChildFile (".config").findChildFiles (juce::File::findFiles, true, "Zellbox.settings");
    ASSERT_EQ (settings.size(), 1);
    EXPECT_TRUE (settings[0].loadFileAsString().contains ("win_main")) << settings[0].loadFileAsString();

    Program second (screen, {}, screen.home.getChildFile ("second.log"));
    ASSERT_TRUE (waitFor ([&] { return screen.mainWindow().isNotEmpty(); }, 20000));
    const auto id = screen.mainWindow();
    juce::Thread::sleep (500);
    const auto info = windowInfo (screen, id);
    EXPECT_FALSE (info.maximised);
    // The framework's own round trip of the state may move the size by the window manager's frame.
    EXPECT_NEAR (info.width, 1100, 30);
    EXPECT_NEAR (info.height, 700, 30);

    // Transport bar across the top under the menu bar, the timeline under it, the mixer along the bottom.
    const auto shot = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("zellbox-main-window.png"); // kept for a look after the run
    double transportShare = 0, timelineShare = 0, mixerShare = 0;
    const auto layoutShows = [&]
    {
        screen.x ({"import", "-window", "root", shot.getFullPathName()});
        const auto image = juce::ImageFileFormat::loadFrom (shot);

        if (!image.isValid())
            return false;

        const auto band = [&] (float left, float top, float right, float bottom)
        {
            return juce::Rectangle<float> (left, top, right - left, bottom - top)
                .transformedBy (juce::AffineTransform::scale ((float)info.width, (float)info.height)
                                    .translated ((float)info.x, (float)info.y))
                .toNearestInt();
        };
        transportShare = shareNear (image, band (0.0f, 0.05f, 1.0f, 0.09f), juce::Colour (0xff2c3442));
        timelineShare = shareNear (image, band (0.0f, 0.2f, 1.0f, 0.5f), juce::Colour (0xff1c2a23));
        mixerShare = shareNear (image, band (0.0f, 0.8f, 0.85f, 0.97f), juce::Colour (0xff2a2236));
        return transportShare > 0.9 && timelineShare > 0.9 && mixerShare > 0.9;
    };
    EXPECT_TRUE (waitFor (layoutShows, 10000))
        << "transport bar " << transportShare << ", timeline " << timelineShare << ", mixer " << mixerShare;
}

// The window manager places and maximises a first start while the framework still reads the window's area; the
// content must come to fill the maximised window every time, not keep the size it had on the way.
TEST (MainWindowProgram, EveryFirstStartFillsTheMaximisedWindowWithItsContent)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";
    const auto shot = screen.home.getChildFile ("first-start.png");

    for (int start = 0; start < 5; ++start)
    {
        SCOPED_TRACE (start);
        screen.home.getChildFile (".config").deleteRecursively(); // no stored bounds: a first start
        const auto log = screen.home.getChildFile ("start.log");
        Program program (screen, {}, log);
        ASSERT_TRUE (waitFor ([&] { return screen.mainWindow().isNotEmpty(); }, 20000)) << log.loadFileAsString();
        const auto id = screen.mainWindow();
        ASSERT_TRUE (waitFor ([&] { return windowInfo (screen, id).maximised; }, 5000));

        // The timeline reaches the window's right edge and the mixer its bottom.
        double right = 0, bottom = 0;
        const auto filled = [&]
        {
            const auto info = windowInfo (screen, id);
            screen.x ({"import", "-window", "root", shot.getFullPathName()});
            const auto image = juce::ImageFileFormat::loadFrom (shot);

            if (!image.isValid())
                return false;

            right = shareNear (image, {info.x + info.width - 60, info.y + info.height / 4, 40, info.height / 4},
                               juce::Colour (0xff1c2a23));
            bottom = shareNear (image, {info.x + info.width / 4, info.y + info.height - 60, info.width / 2, 40},
                                juce::Colour (0xff2a2236));
            return right > 0.9 && bottom > 0.9;
        };
        EXPECT_TRUE (waitFor (filled, 5000)) << "timeline at the right " << right << ", mixer at the bottom " << bottom;
    }
}

// A second start hands its files over and ends; the first opens the project, then gives the timeline the take.
TEST (MainWindowProgram, HandedOverFilesOpenTheProjectThenDropTheMedia)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";
    const auto files = screen.home.getChildFile ("files");
    ASSERT_TRUE (files.getChildFile ("a folder").createDirectory());
    const auto project = files.getChildFile ("other.zellbox"), take = files.getChildFile ("take.wav");
    ASSERT_TRUE (
        project.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EDIT appVersion=\"0.1.0\"/>\n"));
    ASSERT_TRUE (take.replaceWithText ("not looked into yet"));

    const auto firstLog = screen.home.getChildFile ("first.log");
    Program first (screen, {}, firstLog);
    ASSERT_TRUE (waitFor ([&] { return screen.mainWindow().isNotEmpty(); }, 20000)) << firstLog.loadFileAsString();

    {
        Program second (screen,
                        {project.getFullPathName(), take.getFullPathName(),
                         files.getChildFile ("missing.wav").getFullPathName(),
                         files.getChildFile ("a folder").getFullPathName()},
                        screen.home.getChildFile ("second.log"));
        ASSERT_TRUE (second.process.waitForProcessToFinish (20000)) << "the second start did not hand over";
        EXPECT_EQ (second.process.getExitCode(), 0u);
    }

    EXPECT_TRUE (waitFor ([&] { return screen.mainWindow ("^other  -  Zellbox [0-9.]+$").isNotEmpty(); }, 20000))
        << firstLog.loadFileAsString();
    const auto id = screen.mainWindow();
    EXPECT_EQ (screen.x ({"xprop", "-id", id, "WM_NAME"}).fromFirstOccurrenceOf ("= ", false, false).trim(),
               "\"other  -  Zellbox " + juce::String (ZELLBOX_VERSION) + "\"");

    ASSERT_TRUE (waitFor ([&] { return firstLog.loadFileAsString().contains ("Timeline drop: "); }, 5000));
    juce::StringArray drops;
    for (const auto& line : juce::StringArray::fromLines (firstLog.loadFileAsString()))
        if (line.startsWith ("Timeline drop: "))
            drops.add (line);
    EXPECT_EQ (drops, juce::StringArray ("Timeline drop: " + take.getFullPathName() + " at (0, 0)"));
    EXPECT_TRUE (first.process.isRunning());
}
