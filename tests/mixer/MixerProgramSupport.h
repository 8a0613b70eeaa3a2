#pragma once

#include "../app/ProgramOnDisplay.h"
#include "tracks/ClipComponentTestSupport.h"

#include <functional>

namespace mixertest
{
/** The top-left corner of the leftmost block of a strip's colour bar (114 x 8 pixels of the colour), or (-1, -1). */
inline juce::Point<int> barCorner (const juce::Image& image, juce::Colour colour)
{
    const auto matches = [&] (int x, int y) { return cliptest::distance (image.getPixelAt (x, y), colour) <= 6; };

    for (int x = 0; x + 114 <= image.getWidth(); ++x)
        for (int y = 0; y + 8 <= image.getHeight(); ++y)
            if (matches (x, y) && !matches (x, y - 1) && !matches (x - 1, y) && matches (x + 113, y) &&
                matches (x, y + 7) && matches (x + 113, y + 7) && !matches (x + 114, y))
                return {x, y};

    return {-1, -1};
}

/** A picture of the screen under a name, or an invalid image. */
using ShootScreen = std::function<juce::Image (const juce::String& name)>;

/** Strip A's origin on the screen (where its colour bar's corner says, less one pixel), once two shots agree; (-1, -1)
    when it never settled. The panels' split can settle after a window is shown, so one shot is not enough. */
inline juce::Point<int> settledStrip (const ShootScreen& shoot, juce::Colour colour, const juce::String& shotName,
                                      int timeoutMs, std::function<bool (juce::Point<int>)> accept = {})
{
    juce::Point<int> strip{-1, -1}, before{-1, -2};
    const auto settled = programtest::waitFor (
        [&]
        {
            const auto image = shoot (shotName);

            if (!image.isValid())
                return false;

            strip = barCorner (image, colour) - juce::Point<int> (1, 1);
            const auto same = strip == before && strip.x >= 0 && (accept == nullptr || accept (strip));
            before = strip;
            return same;
        },
        timeoutMs);

    return settled ? strip : juce::Point<int> (-1, -1);
}

/** Drags the docked mixer's splitter bar (just above the panel, whose strips stand 6 px down from it) up to topY in
    steps, so the whole rack shows, and returns strip A's new origin once it settled at least 200 px higher; (-1, -1)
    when the mixer did not grow. */
inline juce::Point<int> raiseMixer (const programtest::DisplayWithWindowManager& screen, const ShootScreen& shoot,
                                    juce::Colour colour, juce::Point<int> strip, int topY)
{
    const auto bar = juce::Point<int> (800, strip.y - 6 - 3);
    screen.x ({"xdotool", "mousemove", juce::String (bar.x), juce::String (bar.y), "mousedown", "1"});

    for (int step = 1; step <= 8; ++step)
    {
        juce::Thread::sleep (60);
        screen.x ({"xdotool", "mousemove", juce::String (bar.x), juce::String (bar.y - (bar.y - topY) * step / 8)});
    }

    screen.x ({"xdotool", "mouseup", "1"});
    return settledStrip (shoot, colour, "tall", 10000, [low = strip.y] (juce::Point<int> p) { return p.y < low - 200; });
}
} // namespace mixertest
