/*
 * Checks the pure geometry of the docked main window: which rectangle each band gets for a given
 * root size and set of shown or floating panels, and how far a splitter drag may change a panel's
 * height. Both tests are tables of plain integers run through one call per row, so no window or
 * display is opened. The first compares whole rectangles, the second a single resulting height.
 */
#include "project/DockingLayout.h"

#include <gtest/gtest.h>

namespace
{
using Rect = juce::Rectangle<int>;
using Band = std::optional<Rect>;

// Turns an optional band into text for failure messages, so an absent band reads "none" and can be
// told from a present one of zero size.
std::string show (const Band& band)
{
    return band ? band->toString().toStdString() : std::string ("none");
}

TEST (DockingLayout, BandsStackFromTheBottomUp)
{
    struct Case
    {
        const char* name;
        zell::DockingLayoutInput in;
        Rect transport, timeline;
        // An empty optional means the band is not laid out at all, which differs from a present
        // rectangle of zero height. The rows fill these fields by position, so reordering them
        // would still compile but check the wrong bands.
        Band browser, pianoRollBar, pianoRoll, mixerBar, mixer, master, keyboard;
    };

    // Starts from the default input and applies only the row's change, so each row also depends on
    // the defaults of the fields it leaves alone.
    const auto input = [] (int w, int h, auto&& change)
    {
        zell::DockingLayoutInput in;
        in.width = w;
        in.height = h;
        change (in);
        return in;
    };
    const auto asStarted = [] (zell::DockingLayoutInput&) {};

    // Heights are taken from the bottom up. In the first row the mixer's 220 puts it at 600 - 220
    // = 380, its 6 pixel bar at 374, and the timeline keeps 374 - 48 = 326 below the transport.
    const Case cases[] = {
        {"mixer docked and shown",
         input (1000, 600, asStarted),
         {0, 0, 1000, 48},
         {0, 48, 1000, 326},
         {},
         {},
         {},
         Rect (0, 374, 1000, 6),
         Rect (0, 380, 880, 220),
         Rect (880, 380, 120, 220),
         {}},
        {"a low root keeps the mixer row",
         input (1000, 300, asStarted),
         {0, 0, 1000, 48},
         {0, 48, 1000, 26},
         {},
         {},
         {},
         Rect (0, 74, 1000, 6),
         Rect (0, 80, 880, 220),
         Rect (880, 80, 120, 220),
         {}},
        {"browser column",
         input (1000, 600, [] (auto& in) { in.browserShown = true; }),
         {0, 0, 1000, 48},
         {200, 48, 800, 326},
         Rect (0, 48, 200, 326),
         {},
         {},
         Rect (0, 374, 1000, 6),
         Rect (0, 380, 880, 220),
         Rect (880, 380, 120, 220),
         {}},
        {"keyboard under the mixer",
         input (1000, 600, [] (auto& in) { in.keyboardShown = true; }),
         {0, 0, 1000, 48},
         {0, 48, 1000, 256},
         {},
         {},
         {},
         Rect (0, 304, 1000, 6),
         Rect (0, 310, 880, 220),
         Rect (880, 310, 120, 220),
         Rect (0, 530, 1000, 70)},
        {"floating keyboard and mixer leave the timeline",
         input (1000, 600,
                [] (auto& in)
                {
                    // Shown but floating panels take no height here, so the timeline gets all of
                    // 600 - 48 = 552.
                    in.keyboardShown = in.keyboardFloating = true;
                    in.mixerFloating = true;
                }),
         {0, 0, 1000, 48},
         {0, 48, 1000, 552},
         {},
         {},
         {},
         {},
         {},
         {},
         {}},
        {"hidden mixer",
         input (1000, 600, [] (auto& in) { in.mixerShown = false; }),
         {0, 0, 1000, 48},
         {0, 48, 1000, 552},
         {},
         {},
         {},
         {},
         {},
         {},
         {}},
        {"docked piano roll in place of the mixer",
         input (1000, 600,
                [] (auto& in)
                {
                    in.mixerShown = false;
                    in.pianoRollDocked = true;
                }),
         {0, 0, 1000, 48},
         {0, 48, 1000, 306},
         {},
         Rect (0, 354, 1000, 6),
         Rect (0, 360, 1000, 240),
         {},
         {},
         {},
         {}},
        {"everything at once",
         input (1000, 800,
                [] (auto& in)
                {
                    in.browserShown = in.keyboardShown = in.pianoRollDocked = true;
                    // Heights other than the default 220 and 240 show that the input's values are
                    // used: 800 - 70 = 730 for the keyboard, then 530 for the mixer and 274 for
                    // the piano roll.
                    in.mixerHeight = 200;
                    in.pianoRollHeight = 250;
                }),
         {0, 0, 1000, 48},
         {200, 48, 800, 220},
         Rect (0, 48, 200, 220),
         Rect (0, 268, 1000, 6),
         Rect (0, 274, 1000, 250),
         Rect (0, 524, 1000, 6),
         Rect (0, 530, 880, 200),
         Rect (880, 530, 120, 200),
         Rect (0, 730, 1000, 70)},
        {"a tiny root gives what it has from the bottom",
         input (80, 60, [] (auto& in) { in.browserShown = in.keyboardShown = in.pianoRollDocked = true; }),
         {0, 0, 80, 48},
         {80, 48, 0, 0},
         Rect (0, 48, 80, 0),
         Rect (0, 48, 80, 0),
         Rect (0, 48, 80, 0),
         Rect (0, 48, 80, 0),
         Rect (0, 48, 0, 0),
         Rect (0, 48, 80, 0),
         Rect (0, 48, 80, 12)},
    };

    for (const auto& c : cases)
    {
        // Names the row in each failure; the expectations don't stop the test, so one run reports
        // every band that differs.
        SCOPED_TRACE (c.name);
        const auto bands = zell::layOutDockingBands (c.in);
        EXPECT_EQ (bands.transport, c.transport) << bands.transport.toString();
        EXPECT_EQ (bands.timeline, c.timeline) << bands.timeline.toString();
        EXPECT_EQ (bands.browser, c.browser) << show (bands.browser);
        EXPECT_EQ (bands.pianoRollBar, c.pianoRollBar) << show (bands.pianoRollBar);
        EXPECT_EQ (bands.pianoRoll, c.pianoRoll) << show (bands.pianoRoll);
        EXPECT_EQ (bands.mixerBar, c.mixerBar) << show (bands.mixerBar);
        EXPECT_EQ (bands.mixer, c.mixer) << show (bands.mixer);
        EXPECT_EQ (bands.master, c.master) << show (bands.master);
        EXPECT_EQ (bands.keyboard, c.keyboard) << show (bands.keyboard);
    }
}

TEST (DockingLayout, SplitterDragsStayWithinTheirLimits)
{
    struct Case
    {
        const char* name;
        zell::DockingSplitter splitter;
        // The distance is positive downwards, and dragging down shrinks the panel below the
        // splitter: 220 with -30 gives 250.
        int startHeight, distance, rootHeight, expected;
    };

    // The upper limit is applied before the lower one. In the last row 220 + 50 = 270 is cut to
    // 300 - 260 = 40, then raised to 120.
    const Case cases[] = {
        {"mixer dragged up a little", zell::DockingSplitter::mixer, 220, -30, 600, 250},
        {"mixer dragged far up stops 260 below the top", zell::DockingSplitter::mixer, 220, -500, 600, 340},
        {"mixer dragged far down stops at 120", zell::DockingSplitter::mixer, 220, 500, 600, 120},
        {"piano roll dragged far up stops 320 below the top", zell::DockingSplitter::pianoRoll, 240, -500, 600, 280},
        {"piano roll dragged down", zell::DockingSplitter::pianoRoll, 240, 40, 600, 200},
        {"the lower limit wins in a small root", zell::DockingSplitter::mixer, 220, -50, 300, 120},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (zell::dragSplitter (c.splitter, c.startHeight, c.distance, c.rootHeight), c.expected);
    }
}
} // namespace
