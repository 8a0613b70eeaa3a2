#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace riffmill
{
/** Where the Riffmill window opens. */
struct WindowPlacement
{
    juce::Rectangle<int> bounds;
    bool fullScreen = false;

    /** The window manager's frame as the stored state gave it ("frame" and four numbers), kept with a kept
        rectangle so that the window comes back where it was rather than moved by its frame. */
    juce::String frame;

    /** The framework's window-state text for the placement: "fs " before the bounds when full screen, the frame
        after them. */
    juce::String stateText() const;

    bool operator== (const WindowPlacement&) const = default;
};

/** The size the window opens at when no usable state is stored. */
constexpr int defaultWindowWidth = 1120, defaultWindowHeight = 760;

/** Reads a stored window state ("fs" in any case first for full screen, then x y width height) and keeps its
    rectangle when it is at least 640 x 420 and overlaps the displays' bounding box by at least 200 x 100;
    otherwise the default size centred on the main display's centre, or on (700, 450) when there is none. An empty
    state gives the default, not full screen. */
WindowPlacement placementFromState (const juce::String& state, juce::Rectangle<int> displaysBoundingBox,
                                    std::optional<juce::Point<int>> mainDisplayCentre);
} // namespace riffmill
