/*
 * Runs a table of stored window states through placementFromState, with a fixed display area and
 * an optional main-display centre, and compares the placement that comes back. Two further checks
 * go the other way and turn a placement into its text with stateText. No window or display server
 * is involved, so the size and overlap limits can be tested to the pixel.
 */
#include <gtest/gtest.h>

#include "riffmill/ui/RiffmillWindowBounds.h"

TEST (RiffmillWindowBounds, AStoredStateIsKeptOnlyWhenLargeEnoughAndOnScreen)
{
    using Rect = juce::Rectangle<int>;
    const Rect displays (0, 0, 1600, 1000);
    const juce::Point<int> mainCentre (800, 500);
    // The default 1120 x 760 around mainCentre: 800 - 560 = 240 and 500 - 380 = 120.
    const Rect centred (240, 120, 1120, 760);

    struct Case
    {
        const char* name;
        juce::String state;
        std::optional<juce::Point<int>> centre;
        riffmill::WindowPlacement expected;
    };

    // Rejected rectangles expect the centred default. With displays ending at x = 1600, a left
    // edge of 1450 leaves 150 pixels showing and is refused, while 1400 leaves 200 and is kept. A
    // bare "fs" still sets the full-screen flag.
    const Case cases[] = {
        {"no state", "", mainCentre, {centred, false, {}}},
        {"a kept rectangle", "100 80 900 600", mainCentre, {{100, 80, 900, 600}, false, {}}},
        {"the framework's frame is kept with it",
         "151 140 1057 700 frame 20 1 5 1",
         mainCentre,
         {{151, 140, 1057, 700}, false, "frame 20 1 5 1"}},
        {"639 x 800 is too narrow", "100 80 639 800", mainCentre, {centred, false, {}}},
        {"640 x 420 is large enough", "100 80 640 420", mainCentre, {{100, 80, 640, 420}, false, {}}},
        {"an overlap 150 wide", "1450 100 900 600", mainCentre, {centred, false, {}}},
        {"an overlap 200 wide and 100 high", "1400 900 900 600", mainCentre, {{1400, 900, 900, 600}, false, {}}},
        {"off every display", "-3000 -3000 900 600", mainCentre, {centred, false, {}}},
        {"full screen in capitals", "FS 10 10 900 600", mainCentre, {{10, 10, 900, 600}, true, {}}},
        {"full screen spread over lines and tabs",
         "fs\t10\r\n10  900\n600",
         mainCentre,
         {{10, 10, 900, 600}, true, {}}},
        {"no numbers", "fs", mainCentre, {centred, true, {}}},
        {"words, not numbers", "left top wide high", mainCentre, {centred, false, {}}},
        {"no main display", "", std::nullopt, {{140, 70, 1120, 760}, false, {}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto placement = riffmill::placementFromState (c.state, displays, c.centre);
        EXPECT_EQ (placement.bounds, c.expected.bounds);
        EXPECT_EQ (placement.fullScreen, c.expected.fullScreen);
        EXPECT_EQ (placement.frame, c.expected.frame);
    }

    // The flag is written in lower case although reading accepts capitals, and an empty frame adds
    // no trailing text.
    EXPECT_EQ ((riffmill::WindowPlacement{{10, 10, 900, 600}, true, {}}).stateText(), "fs 10 10 900 600");
    EXPECT_EQ ((riffmill::WindowPlacement{{1, 2, 700, 500}, false, "frame 20 1 5 1"}).stateText(),
               "1 2 700 500 frame 20 1 5 1");
}
