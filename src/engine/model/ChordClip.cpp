#include "engine/model/ChordClip.h"

#include "engine/Identifiers.h"

namespace engine
{

ChordClip::ChordClip (Edit& e, const juce::ValueTree& v)
    : Clip (e, v, ClipType::chord)
{
}

ChordClip::~ChordClip()
{
    notifyListenersOfDeletion();
}

PatternGenerator* ChordClip::getPatternGenerator()
{
    auto generator = state.getChildWithName (IDs::PATTERNGENERATOR);

    if (!generator.isValid())
    {
        generator = juce::ValueTree (IDs::PATTERNGENERATOR);
        state.appendChild (generator, nullptr);
    }

    if (!generator.getChildWithName (IDs::PROGRESSION).isValid())
        generator.appendChild (juce::ValueTree (IDs::PROGRESSION), nullptr);

    if (patternGenerator == nullptr || patternGenerator->state != generator)
        patternGenerator = std::make_unique<PatternGenerator> (generator);

    return patternGenerator.get();
}

} // namespace engine
