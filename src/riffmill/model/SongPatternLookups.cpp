#include "riffmill/model/SongPatternLookups.h"

namespace riffmill
{
namespace
{
SongPatternLookups& installedLookups()
{
    static SongPatternLookups lookups;
    return lookups;
}
} // namespace

SongPatternLookups setSongPatternLookups (SongPatternLookups lookups)
{
    std::swap (installedLookups(), lookups);
    return lookups;
}

bool isMelodyPatternName (const juce::String& name)
{
    const auto& ask = installedLookups().isMelodyPatternName;
    return ask != nullptr && ask (name);
}

bool isUserDrumPatternName (const juce::String& name)
{
    const auto& ask = installedLookups().isUserDrumPatternName;
    return ask != nullptr && ask (name);
}
} // namespace riffmill
