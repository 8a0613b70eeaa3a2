#include "riffmill/engine/UserPatternRegistry.h"

namespace riffmill
{
namespace
{
juce::Array<UserDrumPattern>& drumRegistry()
{
    static juce::Array<UserDrumPattern> registry;
    return registry;
}

juce::Array<UserFillPattern>& fillRegistry()
{
    static juce::Array<UserFillPattern> registry;
    return registry;
}

juce::Array<UserGuitarPattern>& guitarRegistry()
{
    static juce::Array<UserGuitarPattern> registry;
    return registry;
}

juce::Array<UserBassPattern>& bassRegistry()
{
    static juce::Array<UserBassPattern> registry;
    return registry;
}

juce::Array<UserPianoPattern>& pianoRegistry()
{
    static juce::Array<UserPianoPattern> registry;
    return registry;
}

juce::Array<UserMelodyPattern>& melodyRegistry()
{
    static juce::Array<UserMelodyPattern> registry;
    return registry;
}

} // namespace

const juce::Array<UserDrumPattern>& userDrumPatterns()
{
    return drumRegistry();
}

const juce::Array<UserFillPattern>& userFillPatterns()
{
    return fillRegistry();
}

const juce::Array<UserGuitarPattern>& userGuitarPatterns()
{
    return guitarRegistry();
}

const juce::Array<UserBassPattern>& userBassPatterns()
{
    return bassRegistry();
}

const juce::Array<UserPianoPattern>& userPianoPatterns()
{
    return pianoRegistry();
}

const juce::Array<UserMelodyPattern>& userMelodyPatterns()
{
    return melodyRegistry();
}

const juce::Array<UserDrumPattern>& setUserDrumPatterns (const juce::Array<UserDrumPattern>& patterns)
{
    return detail::replaceRegistry (drumRegistry(), patterns);
}

const juce::Array<UserFillPattern>& setUserFillPatterns (const juce::Array<UserFillPattern>& patterns)
{
    return detail::replaceRegistry (fillRegistry(), patterns);
}

const juce::Array<UserGuitarPattern>& setUserGuitarPatterns (const juce::Array<UserGuitarPattern>& patterns)
{
    return detail::replaceRegistry (guitarRegistry(), patterns);
}

const juce::Array<UserBassPattern>& setUserBassPatterns (const juce::Array<UserBassPattern>& patterns)
{
    return detail::replaceRegistry (bassRegistry(), patterns);
}

const juce::Array<UserPianoPattern>& setUserPianoPatterns (const juce::Array<UserPianoPattern>& patterns)
{
    return detail::replaceRegistry (pianoRegistry(), patterns);
}

const juce::Array<UserMelodyPattern>& setUserMelodyPatterns (const juce::Array<UserMelodyPattern>& patterns)
{
    return detail::replaceRegistry (melodyRegistry(), patterns);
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
