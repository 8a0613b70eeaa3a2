/*
 * Picks a track's display colour, and the track overload only supplies the colour and ID text to
 * the other.
 */
#include "mixer/TrackColour.h"

#include "engine/model/Track.h"

#include <array>
#include <cstdlib>

juce::Colour zell::trackColour (juce::Colour own, const juce::String& key)
{
    static constexpr std::array<juce::uint32, 8> palette{0xff1abc9c, 0xff3498db, 0xff9b59b6, 0xffe67e22,
                                                         0xff2ecc71, 0xffe74c3c, 0xfff1c40f, 0xff16a3bc};

    // ARGB above 0xffffff means a non-zero alpha byte, so 0x01000000 counts as a colour and
    // 0x00ffffff does not.
    if (own.getARGB() > 0xffffffu)
        return own;

    // A hash of -13 gives 13 % 8 = 5, hence 0xffe74c3c.
    const auto hash = key.hashCode();
    // The most negative hash has no positive counterpart; it picks the first colour.
    const auto index = hash == std::numeric_limits<int>::min() ? 0 : std::abs (hash) % 8;
    return juce::Colour (palette[(size_t)index]);
}

juce::Colour zell::trackColour (const engine::Track& track)
{
    return trackColour (track.getColour(), track.itemID.toString());
}
