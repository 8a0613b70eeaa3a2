#pragma once

#include "tracks/ClipComponentTestSupport.h"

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
} // namespace mixertest
