#include "riffmill/engine/PatternNameLookups.h"

#include "riffmill/engine/MelodyPatterns.h"
#include "riffmill/engine/UserPatternRegistry.h"
#include "riffmill/model/SongPatternLookups.h"

namespace riffmill
{
void installSongPatternLookups()
{
    SongPatternLookups lookups;

    lookups.isMelodyPatternName = [] (const juce::String& name)
    { return detail::findByName (userMelodyPatterns(), name) != nullptr || melodyMotifIds().contains (name, false); };

    lookups.isUserDrumPatternName = [] (const juce::String& name)
    { return detail::findByName (userDrumPatterns(), name) != nullptr; };

    setSongPatternLookups (std::move (lookups));
}
} // namespace riffmill
