#include "riffmill/engine/UserPatternRegistry.h"

namespace riffmill
{
juce::Array<UserDrumPattern>& userDrumPatterns()
{
    static juce::Array<UserDrumPattern> registry;
    return registry;
}

juce::Array<UserFillPattern>& userFillPatterns()
{
    static juce::Array<UserFillPattern> registry;
    return registry;
}

juce::Array<UserGuitarPattern>& userGuitarPatterns()
{
    static juce::Array<UserGuitarPattern> registry;
    return registry;
}

juce::Array<UserBassPattern>& userBassPatterns()
{
    static juce::Array<UserBassPattern> registry;
    return registry;
}

juce::Array<UserPianoPattern>& userPianoPatterns()
{
    static juce::Array<UserPianoPattern> registry;
    return registry;
}

juce::Array<UserMelodyPattern>& userMelodyPatterns()
{
    static juce::Array<UserMelodyPattern> registry;
    return registry;
}

juce::Array<UserDrumPattern>& setUserDrumPatterns (const juce::Array<UserDrumPattern>& patterns)
{
    return detail::replaceRegistry (userDrumPatterns(), patterns);
}

juce::Array<UserFillPattern>& setUserFillPatterns (const juce::Array<UserFillPattern>& patterns)
{
    return detail::replaceRegistry (userFillPatterns(), patterns);
}

juce::Array<UserGuitarPattern>& setUserGuitarPatterns (const juce::Array<UserGuitarPattern>& patterns)
{
    return detail::replaceRegistry (userGuitarPatterns(), patterns);
}

juce::Array<UserBassPattern>& setUserBassPatterns (const juce::Array<UserBassPattern>& patterns)
{
    return detail::replaceRegistry (userBassPatterns(), patterns);
}

juce::Array<UserPianoPattern>& setUserPianoPatterns (const juce::Array<UserPianoPattern>& patterns)
{
    return detail::replaceRegistry (userPianoPatterns(), patterns);
}

juce::Array<UserMelodyPattern>& setUserMelodyPatterns (const juce::Array<UserMelodyPattern>& patterns)
{
    return detail::replaceRegistry (userMelodyPatterns(), patterns);
}

juce::Array<UserDrumPattern> userDrumPatternList()
{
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
    if (name.isEmpty() || name == "none")
        return nullptr;

    if (const auto* user = detail::findByName (userFillPatterns(), name))
    {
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
    if (const auto* fill = findFillPattern (name, scratch))
        return *fill;
    return std::nullopt;
}
} // namespace riffmill
