#include "riffmill/model/SongPatternLookups.h"

#include "riffmill/engine/UserPatternRegistry.h"

namespace riffmill
{
bool isMelodyPatternName (const juce::String& name)
{
    static const juce::StringArray builtInMotifs{"riseAndFall", "call", "answer", "stepUp", "hook"};

    return detail::findByName (userMelodyPatterns(), name) != nullptr || builtInMotifs.contains (name, false);
}

bool isUserDrumPatternName (const juce::String& name)
{
    return detail::findByName (userDrumPatterns(), name) != nullptr;
}
} // namespace riffmill
