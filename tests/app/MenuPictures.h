#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// Where a menu's words and rows stand in a picture of the program, for tests that click menus as a user does.
namespace programtest
{
/** The centres of the words of the menu bar (light text on the dark bar), left to right. */
inline std::vector<int> menuBarWordsIn (const juce::Image& shot)
{
    std::vector<int> centres;
    int start = -1, lastLit = -100;

    for (int x = 0; x < shot.getWidth(); ++x)
    {
        auto lit = false;

        for (int y = 6; y < 24 && !lit; ++y)
            lit = shot.getPixelAt (x, y).getBrightness() > 0.6f;

        if (!lit)
            continue;

        if (x - lastLit > 10)
        {
            if (start >= 0)
                centres.push_back ((start + lastLit) / 2);

            start = x;
        }

        lastLit = x;
    }

    if (start >= 0)
        centres.push_back ((start + lastLit) / 2);

    return centres;
}

/** The centres of a menu's rows of text (its items, offered or greyed, and its headers), top to bottom: rows of
    pixels brighter than the menu's ground, taller than a separator line. */
inline std::vector<int> menuRowsIn (const juce::Image& shot)
{
    std::vector<int> centres;
    int start = -1;

    const auto rowLit = [&] (int y)
    {
        for (int x = 4; x < std::min (shot.getWidth() - 4, 260); ++x)
            if (shot.getPixelAt (x, y).getBrightness() > 0.45f)
                return true;

        return false;
    };

    for (int y = 0; y <= shot.getHeight(); ++y)
    {
        const auto lit = y < shot.getHeight() && rowLit (y);

        if (lit && start < 0)
            start = y;

        if (!lit && start >= 0)
        {
            if (y - start >= 5)
                centres.push_back ((start + y - 1) / 2);

            start = -1;
        }
    }

    return centres;
}
} // namespace programtest
