#pragma once

#include "../app/ChildProcessSupport.h"
#include "../app/ProgramTestSupport.h"
#include "../app/UiTestSupport.h"
#include "../engine/devices/DeviceTestSupport.h"
#include "OwnDisplayProgram.h"

#include <csignal>
#include <functional>

// What the real program's tests on JACK share: X tools, shots of a window with the transport bar found in them,
// and a stopper that leaves the JACK server free for the next test.
namespace transportbartest
{
/** Starts the program with its home and settings under home (settings in home/.config), the test steps and its
    output going to log; returns its process id, 0 or less when it did not start. */
inline pid_t startProgramIn (const juce::File& home, const juce::String& steps, const juce::File& log)
{
    return childtest::startProgram (ZELLBOX_APP_PATH,
                                    {"HOME=" + home.getFullPathName().toStdString(),
                                     "XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName().toStdString(),
                                     "ZELLBOX_TEST_STEPS=" + steps.toStdString()},
                                    log.getFullPathName().toStdString());
}

/** A display of the test's own for the program and the X tools, as long as it lives. On the shared test display a
    window of a test running beside it may cover the program's, and a click meant for the program lands there. */
struct OwnProgramDisplay
{
    OwnProgramDisplay()
    {
        if (own.display.isNotEmpty())
            setenv ("DISPLAY", own.display.toRawUTF8(), 1);
    }

    ~OwnProgramDisplay() { setenv ("DISPLAY", shared.toRawUTF8(), 1); }

    bool isReady() const { return own.display.isNotEmpty(); }

    const juce::String shared = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
    programtest::OwnDisplay own;
};

/** Why a test of the real program on the display and JACK cannot run here, or empty when it can. */
inline juce::String whyNoDisplayOrJack()
{
    if (!uitest::haveDisplay())
        return "needs a display";

    if (!engine::test::jackServerAnswers())
        return "No JACK server answers; start one (jackd -d dummy) and point JACK_DEFAULT_SERVER at it.";

    return {};
}

/** An X tool's standard output; a tool that hangs is stopped after 20 s. Its warnings stay out: xdotool's about a
    window that went while it searched would otherwise read as the first window found. */
inline juce::String x (const juce::StringArray& command)
{
    juce::StringArray bounded{"timeout", "20"};
    bounded.addArray (command);
    return programtest::run (bounded);
}

/** The top of the transport bar in a shot of the window: the counter box starts 5 pixels below it. */
inline int barTopIn (const juce::Image& shot)
{
    const juce::Colour counterFill (0xff15171c);

    for (int y = 0; y + 20 < shot.getHeight(); ++y)
    {
        int run = 0;

        while (run < 20 && uitest::rgbDistance (shot.getPixelAt (10, y + run), counterFill) <= 4)
            ++run;

        if (run == 20)
            return y - 5;
    }

    return -1;
}

/** Pictures of a window, taken by shootWindow into a file until one shows the transport bar: its top, or -1 when
    none did within the time. */
inline int waitForBarTop (const std::function<void (const juce::File&)>& shootWindow, const juce::File& file,
                          int timeoutMs = 10000)
{
    int barTop = -1;

    for (const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;
         barTop < 0 && juce::Time::getMillisecondCounter() < end; juce::Thread::sleep (50))
    {
        shootWindow (file);
        const auto image = juce::ImageFileFormat::loadFrom (file);
        barTop = image.isValid() ? barTopIn (image) : -1;
    }

    return barTop;
}

struct Shot
{
    juce::Image image;
    int barTop = -1;
};

inline Shot shoot (const juce::String& windowId, const juce::File& file)
{
    x ({"import", "-window", windowId, file.getFullPathName()});
    Shot shot{juce::ImageFileFormat::loadFrom (file)};

    if (shot.image.isValid())
        shot.barTop = barTopIn (shot.image);

    return shot;
}

/** Ends the program however the test ends. The next JACK test starts as soon as this one ends, so the program's
    client must be gone from the server by then. */
struct ProgramStopper
{
    pid_t program;

    void stop()
    {
        if (program <= 0)
            return;

        kill (program, SIGTERM);
        childtest::waitForChild (program, 20000);
        program = 0;
        EXPECT_TRUE (engine::test::waitForJackClientToGo ("Zellbox")) << engine::test::runTool ({"jack_lsp"});
    }

    ~ProgramStopper() { stop(); }
};

inline bool isNear (const Shot& shot, int px, int py, juce::uint32 argb, int tolerance = 8)
{
    return uitest::rgbDistance (shot.image.getPixelAt (px, shot.barTop + py), juce::Colour (argb)) <= tolerance;
}
} // namespace transportbartest
