/*
 * Computes pane rectangles and splitter limits from plain numbers, keeping no state. The transport
 * bar is cut from the top first, then bands from the bottom up, so the timeline is what remains
 * and gives way first in a small window.
 */
#include "project/DockingLayout.h"

namespace
{
constexpr int transportHeight = 48;
constexpr int keyboardHeight = 70;
constexpr int splitterBarHeight = 6;
constexpr int masterWidth = 120;
constexpr int browserWidth = 200;
constexpr int smallestPaneBelowSplitter = 120;
} // namespace

zell::DockingBands zell::layOutDockingBands (const DockingLayoutInput& in)
{
    DockingBands bands;
    const auto w = in.width;
    const auto h = in.height;

    const auto t = juce::jmin (transportHeight, h);
    bands.transport = {0, 0, w, t};
    auto r = h - t;

    // Each band below takes the bottom of what is left, with its bar directly above it.
    const auto takeBottom = [&] (int wanted)
    {
        const auto taken = juce::jmin (r, wanted);
        r -= taken;
        return juce::Rectangle<int> (0, t + r, w, taken);
    };

    if (in.keyboardShown && !in.keyboardFloating)
        bands.keyboard = takeBottom (keyboardHeight);

    if (in.mixerShown && !in.mixerFloating)
    {
        auto row = takeBottom (in.mixerHeight);
        bands.master = row.removeFromRight (juce::jmin (w, masterWidth));
        bands.mixer = row;
        bands.mixerBar = takeBottom (splitterBarHeight);
    }

    if (in.pianoRollDocked)
    {
        bands.pianoRoll = takeBottom (in.pianoRollHeight);
        bands.pianoRollBar = takeBottom (splitterBarHeight);
    }

    auto rest = juce::Rectangle<int> (0, t, w, r);

    if (in.browserShown)
        bands.browser = rest.removeFromLeft (juce::jmin (w, browserWidth));

    bands.timeline = rest;
    return bands;
}

int zell::dragSplitter (DockingSplitter splitter, int startHeight, int distance, int rootHeight)
{
    // In a root 600 high the mixer may reach 340: from 220, dragging up by 50 gives 270 and by 200
    // gives 340.
    const auto highest = juce::jmax (smallestPaneBelowSplitter, rootHeight - static_cast<int> (splitter));
    return juce::jlimit (smallestPaneBelowSplitter, highest, startHeight - distance);
}
