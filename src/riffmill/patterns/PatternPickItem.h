#pragma once

#include <juce_core/juce_core.h>

namespace riffmill
{
/** One user pattern the user can tick for a pattern exchange file. */
struct PatternPickItem
{
    juce::String lane;      ///< a key of riffmillLibraryFiles: "drums", "bass", "guitar", "piano", "melody", "fills"
    juce::String laneLabel; ///< laneDisplayName of the key
    juce::String name;      ///< the pattern's name in its library file

    bool operator== (const PatternPickItem& other) const
    {
        return lane == other.lane && laneLabel == other.laneLabel && name == other.name;
    }
};

/** Every named pattern of the six libraries in the folder, lane by lane in riffmillLibraryFiles order, each in
    library order; a missing or unusable library gives nothing. */
std::vector<PatternPickItem> gatherPatternPickItems (const juce::File& dataFolder);
} // namespace riffmill
