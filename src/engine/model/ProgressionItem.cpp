/*
 * Reads and writes the properties of one chord node. Getters repair missing or out-of-range values
 * without writing them back, and setters apply the same limits before storing through the given
 * undo manager.
 */
#include "engine/model/ProgressionItem.h"

#include "engine/Identifiers.h"
#include "engine/ValueTreeUtilities.h"

namespace engine
{

ProgressionItem::ProgressionItem (const juce::ValueTree& v)
    : state (v)
{
}

juce::String ProgressionItem::getChordName() const
{
    // A chordName that is present wins even when empty; name is only the fallback.
    if (const auto* chordName = state.getPropertyPointer (IDs::chordName))
        return chordName->toString();

    return state[IDs::name].toString();
}

juce::String ProgressionItem::normaliseChordName (const juce::String& text)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty())
        return {};

    const auto first = trimmed[0];

    if (first == 'I' || first == 'V' || first == 'i' || first == 'v')
        return trimmed; // a roman numeral, case as written

    // Only the root letter changes, so "bb7" becomes "Bb7" and the flat stays lower case.
    if (first >= 'a' && first <= 'g')
        return juce::String::charToString (juce::CharacterFunctions::toUpperCase (first)) + trimmed.substring (1);

    return trimmed;
}

void ProgressionItem::setChordName (const juce::String& text, juce::UndoManager* um)
{
    state.setProperty (IDs::chordName, normaliseChordName (text), um);

    // Stored pitches described the previous chord and would contradict the new name.
    if (state.hasProperty (IDs::pitches))
        removePropertyKeepingOrder (state, IDs::pitches, um);
}

juce::String ProgressionItem::getPitches() const
{
    return state[IDs::pitches].toString();
}

double ProgressionItem::getLengthBeats() const
{
    const auto l = (double)state.getProperty (IDs::length, 4.0);
    // A missing, zero, negative or non-finite length reads as 4 beats; 20000 reads as 10000.
    return std::isfinite (l) && l > 0.0 ? std::min (l, 1.0e4) : 4.0;
}

void ProgressionItem::setLengthBeats (double beats, juce::UndoManager* um)
{
    // An unusable length is ignored, so the node keeps its previous one.
    if (std::isfinite (beats) && beats > 0.0)
        state.setProperty (IDs::length, std::min (beats, 1.0e4), um);
}

int ProgressionItem::getOctave() const
{
    // A missing property converts to 0, meaning no shift.
    return juce::jlimit (-4, 4, (int)state[IDs::octave]);
}

void ProgressionItem::setOctave (int octave, juce::UndoManager* um)
{
    state.setProperty (IDs::octave, juce::jlimit (-4, 4, octave), um);
}

int ProgressionItem::getInversion() const
{
    return juce::jlimit (0, 8, (int)state[IDs::inversion]);
}

void ProgressionItem::setInversion (int inversion, juce::UndoManager* um)
{
    state.setProperty (IDs::inversion, juce::jlimit (0, 8, inversion), um);
}

} // namespace engine
