#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace zell::platform
{
/** Where the display server has a top-level window now, in physical pixels from the screen's top-left corner: its
    own area, without the window manager's frame. None when the handle names no window or there is no display.
    Message thread only. */
std::optional<juce::Rectangle<int>> nativeWindowBounds (void* nativeHandle);
} // namespace zell::platform
