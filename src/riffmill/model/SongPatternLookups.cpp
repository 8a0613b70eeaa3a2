/*
 * Holds one program-wide set of callbacks, which the setter exchanges and the two name queries
 * read afresh on every call.
 */
#include "riffmill/model/SongPatternLookups.h"

#include "platform/CallSlot.h"

namespace riffmill
{
namespace
{
SongPatternLookups& installedLookups()
{
    // Built on first use, so even another file's static initialiser can install answers.
    static SongPatternLookups lookups;
    return lookups;
}
} // namespace

SongPatternLookups setSongPatternLookups (SongPatternLookups lookups)
{
    // The swap leaves the former set in the parameter, so a caller can keep it and reinstall it
    // later.
    std::swap (installedLookups(), lookups);
    return lookups;
}

bool isMelodyPatternName (const juce::String& name)
{
    return zell::askSlot (installedLookups().isMelodyPatternName, false, name);
}

bool isUserDrumPatternName (const juce::String& name)
{
    // Asks its own slot, independent of the melody one; false is the answer for an empty slot.
    return zell::askSlot (installedLookups().isUserDrumPatternName, false, name);
}
} // namespace riffmill
