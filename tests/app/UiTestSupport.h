#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

// From Xlib, declared here so that its macros stay out of the tests.
extern "C" struct _XDisplay* XOpenDisplay (const char*);
extern "C" int XCloseDisplay (struct _XDisplay*);

namespace uitest
{
/** A transparent software image to paint into, so pixels read back exactly as drawn. */
inline juce::Image blankImage (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

/** The largest difference of the red, green and blue channels. */
inline int rgbDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs ((int) a.getRed() - (int) b.getRed()),
                       std::abs ((int) a.getGreen() - (int) b.getGreen()),
                       std::abs ((int) a.getBlue() - (int) b.getBlue()));
}

/** Pixels of the area within tolerance of a colour, at least half opaque. */
inline int countPixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int count = 0;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (const auto c = image.getPixelAt (x, y); c.getAlpha() >= 128 && rgbDistance (c, colour) <= tolerance)
                ++count;

    return count;
}

/** Whether DISPLAY names an X server that accepts a connection. */
inline bool haveDisplay()
{
    static const bool reachable = []
    {
        const char* display = std::getenv ("DISPLAY");

        if (display == nullptr || *display == 0)
            return false;

        auto* connection = XOpenDisplay (nullptr);

        if (connection == nullptr)
            return false;

        XCloseDisplay (connection);
        return true;
    }();

    return reachable;
}
} // namespace uitest

#define UITEST_REQUIRE_DISPLAY()                                                                                    \
    if (! uitest::haveDisplay())                                                                                    \
    GTEST_SKIP() << "needs an X display (DISPLAY is not set or not reachable)"
