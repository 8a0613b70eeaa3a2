/*
 * Holds one process-wide list for each kind of user pattern and finds fills by name. Readers and
 * setters reach the same function-local static array through registryOf; the readers return it as
 * const, while the setters pass it to detail::replaceRegistry, which swaps in a copy of the new
 * list. A fill lookup asks the user's fills first and those of drumFills() second, so a user fill
 * hides a built-in one of the same name.
 */
#include "riffmill/engine/UserPatternRegistry.h"

namespace riffmill
{
namespace
{
/** The one registry of each record type, created empty on first use; only the setters below change it. */
template <typename Record>
juce::Array<Record>& registryOf()
{
    // Each Record type gets its own static from the template, so the lists stay apart although
    // they share this one function.
    static juce::Array<Record> registry;
    return registry;
}
} // namespace

const juce::Array<UserDrumPattern>& userDrumPatterns()
{
    return registryOf<UserDrumPattern>();
}

const juce::Array<UserFillPattern>& userFillPatterns()
{
    return registryOf<UserFillPattern>();
}

const juce::Array<UserGuitarPattern>& userGuitarPatterns()
{
    return registryOf<UserGuitarPattern>();
}

const juce::Array<UserBassPattern>& userBassPatterns()
{
    return registryOf<UserBassPattern>();
}

const juce::Array<UserPianoPattern>& userPianoPatterns()
{
    return registryOf<UserPianoPattern>();
}

const juce::Array<UserMelodyPattern>& userMelodyPatterns()
{
    return registryOf<UserMelodyPattern>();
}

const juce::Array<UserDrumPattern>& setUserDrumPatterns (const juce::Array<UserDrumPattern>& patterns)
{
    return detail::replaceRegistry (registryOf<UserDrumPattern>(), patterns);
}

const juce::Array<UserFillPattern>& setUserFillPatterns (const juce::Array<UserFillPattern>& patterns)
{
    return detail::replaceRegistry (registryOf<UserFillPattern>(), patterns);
}

const juce::Array<UserGuitarPattern>& setUserGuitarPatterns (const juce::Array<UserGuitarPattern>& patterns)
{
    return detail::replaceRegistry (registryOf<UserGuitarPattern>(), patterns);
}

const juce::Array<UserBassPattern>& setUserBassPatterns (const juce::Array<UserBassPattern>& patterns)
{
    return detail::replaceRegistry (registryOf<UserBassPattern>(), patterns);
}

const juce::Array<UserPianoPattern>& setUserPianoPatterns (const juce::Array<UserPianoPattern>& patterns)
{
    return detail::replaceRegistry (registryOf<UserPianoPattern>(), patterns);
}

const juce::Array<UserMelodyPattern>& setUserMelodyPatterns (const juce::Array<UserMelodyPattern>& patterns)
{
    return detail::replaceRegistry (registryOf<UserMelodyPattern>(), patterns);
}

juce::Array<UserDrumPattern> userDrumPatternList()
{
    // Returning by value copies the array here, so a later replacement leaves the caller's list as
    // it was.
    return userDrumPatterns();
}

juce::Array<UserGuitarPattern> userGuitarPatternList()
{
    return userGuitarPatterns();
}

juce::Array<UserPianoPattern> userPianoPatternList()
{
    return userPianoPatterns();
}

const FillSteps* findFillPattern (const juce::String& name, FillSteps& scratch)
{
    // This test comes before both lookups, so a user fill called "none" cannot be reached by name.
    if (name.isEmpty() || name == "none")
        return nullptr;

    if (const auto* user = detail::findByName (userFillPatterns(), name))
    {
        // The user record is converted into the caller's storage, because a pointer to a local
        // result would dangle after the return.
        scratch = drumFillFromUser (*user);
        return &scratch;
    }

    const auto& builtIn = drumFills();
    if (const auto it = builtIn.find (name); it != builtIn.end())
        return &it->second;

    return nullptr;
}
std::optional<DrumFill> findFill (const juce::String& name)
{
    FillSteps scratch;
    // The pointer may lead into the local scratch, so the rows are copied into the result before
    // scratch is destroyed.
    if (const auto* fill = findFillPattern (name, scratch))
        return *fill;
    return std::nullopt;
}
} // namespace riffmill
