/*
 * Gives a chord clip its progression and turns chord names into pitch classes. getPatternGenerator
 * fills in missing subtrees and keeps one wrapper over them, while getChordName walks the same
 * path without writing. chordRootOf needs no clip and works on text alone.
 */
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

    // Rebuilding destroys the previous generator, so a pointer kept from an earlier call dies once
    // the PATTERNGENERATOR child has been replaced.
    if (patternGenerator == nullptr || patternGenerator->state != generator)
        patternGenerator = std::make_unique<PatternGenerator> (generator);

    return patternGenerator.get();
}

juce::String ChordClip::getChordName() const
{
    // A missing child yields an invalid tree whose own lookups are invalid too, so the chain needs
    // one check at its end.
    const auto item = state.getChildWithName (IDs::PATTERNGENERATOR)
                          .getChildWithName (IDs::PROGRESSION)
                          .getChildWithName (IDs::PROGRESSIONITEM);

    if (item.isValid())
        if (const auto name = ProgressionItem (item).getChordName(); name.isNotEmpty())
            return name;

    return getName();
}

int chordRootOf (const juce::String& chordName)
{
    const auto text = chordName.trimStart();

    if (text.isEmpty())
        return -1;

    static constexpr int naturals[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    const auto letter = juce::CharacterFunctions::toUpperCase (text[0]);

    if (letter < 'A' || letter > 'G')
        return -1;

    auto root = naturals[letter - 'A'];
    const auto accidental = text[1];

    if (accidental == '#' || accidental == (juce::juce_wchar)0x266f)
        ++root;
    else if (accidental == 'b' || accidental == (juce::juce_wchar)0x266d)
        --root;

    // Adding 12 before the modulo keeps the result in 0..11: "Cb" is 0 - 1 = -1 and gives 11, "B#"
    // is 12 and gives 0.
    return (root + 12) % 12;
}

} // namespace engine
