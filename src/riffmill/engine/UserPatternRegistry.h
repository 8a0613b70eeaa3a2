#pragma once

#include "riffmill/engine/DrumPatterns.h"
#include "riffmill/model/UserPatterns.h"

#include <optional>

namespace riffmill
{
/*  The process-wide registries of the user's own patterns. The pattern libraries hand each one its complete list
    after every load and change; generators, lookups and the lane choosers read them. Each registry is created
    empty on first use and lives until the process ends.

    Readers get a read-only view; only the setters change a registry, and always as a whole, so that no caller can
    leave one half-changed. Message thread only: the registries carry no lock. A reference into a registry is valid
    only until that registry is next replaced; keep a copy to outlive a replacement. The style preset registry
    lives with the style catalogue (StyleCatalogue.h). */

/** The user drum groove registry, read-only. */
const juce::Array<UserDrumPattern>& userDrumPatterns();
/** The user fill registry, read-only. */
const juce::Array<UserFillPattern>& userFillPatterns();
/** The user guitar pattern registry, read-only. */
const juce::Array<UserGuitarPattern>& userGuitarPatterns();
/** The user bass pattern registry, read-only. */
const juce::Array<UserBassPattern>& userBassPatterns();
/** The user piano pattern registry, read-only. */
const juce::Array<UserPianoPattern>& userPianoPatterns();
/** The user melody pattern registry, read-only. */
const juce::Array<UserMelodyPattern>& userMelodyPatterns();

/** Replaces the whole drum groove registry with a copy of the list and returns the registry. Handing the registry
    its own content does nothing. */
const juce::Array<UserDrumPattern>& setUserDrumPatterns (const juce::Array<UserDrumPattern>& patterns);
/** Replaces the whole fill registry; see setUserDrumPatterns. */
const juce::Array<UserFillPattern>& setUserFillPatterns (const juce::Array<UserFillPattern>& patterns);
/** Replaces the whole guitar pattern registry; see setUserDrumPatterns. */
const juce::Array<UserGuitarPattern>& setUserGuitarPatterns (const juce::Array<UserGuitarPattern>& patterns);
/** Replaces the whole bass pattern registry; see setUserDrumPatterns. */
const juce::Array<UserBassPattern>& setUserBassPatterns (const juce::Array<UserBassPattern>& patterns);
/** Replaces the whole piano pattern registry; see setUserDrumPatterns. */
const juce::Array<UserPianoPattern>& setUserPianoPatterns (const juce::Array<UserPianoPattern>& patterns);
/** Replaces the whole melody pattern registry; see setUserDrumPatterns. */
const juce::Array<UserMelodyPattern>& setUserMelodyPatterns (const juce::Array<UserMelodyPattern>& patterns);

/** A copy of the user drum groove registry. */
juce::Array<UserDrumPattern> userDrumPatternList();
/** A copy of the user guitar pattern registry. */
juce::Array<UserGuitarPattern> userGuitarPatternList();
/** A copy of the user piano pattern registry. */
juce::Array<UserPianoPattern> userPianoPatternList();

/** The step rows of the fill a style, section or chord names: nullptr for an empty name or "none"; else the first
    user fill of that exact name, copied into the caller's scratch record and returned as a pointer to it; else a
    pointer to the built-in fill of that id; else nullptr. The pointer lives as long as scratch, or for a built-in
    fill as long as the process. */
const FillSteps* findFillPattern (const juce::String& name, FillSteps& scratch);

/** The same lookup as findFillPattern, handing out a copy of the fill's rows; none for an empty name, "none" or a
    name found nowhere. */
std::optional<DrumFill> findFill (const juce::String& name);

namespace detail
{
/** Copy, swap, then destroy the old records, so that a reader never sees a half-filled registry. */
template <typename Record>
juce::Array<Record>& replaceRegistry (juce::Array<Record>& registry, const juce::Array<Record>& list)
{
    if (&list == &registry)
        return registry;

    juce::Array<Record> copy (list);
    registry.swapWith (copy);
    return registry;
}

/** The first record of a registry whose name equals the text exactly, or nullptr. */
template <typename Record>
const Record* findByName (const juce::Array<Record>& registry, const juce::String& name)
{
    for (const auto& record : registry)
        if (record.name == name)
            return &record;
    return nullptr;
}
} // namespace detail
} // namespace riffmill
