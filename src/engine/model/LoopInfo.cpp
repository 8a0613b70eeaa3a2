/*
 * Reads and writes the loop facts in a clip's LOOPINFO child without keeping copies, so a getter
 * sees the tree as it is now. Getters replace missing or invalid values with a fallback, and
 * setters create the child when needed.
 */
#include "engine/model/LoopInfo.h"

#include "engine/Identifiers.h"

namespace engine
{

LoopInfo::LoopInfo (juce::ValueTree clip, juce::UndoManager* um)
    : clipState (clip)
    , undoManager (um)
{
}

juce::ValueTree LoopInfo::getState() const
{
    return clipState.getChildWithName (IDs::LOOPINFO);
}

juce::ValueTree LoopInfo::getOrCreateState()
{
    auto existing = getState();

    if (existing.isValid())
        return existing;

    juce::ValueTree info (IDs::LOOPINFO);
    clipState.appendChild (info, undoManager);
    return info;
}

// With no child or property the value converts to 0, which fails the range test, so unknown and
// invalid tempos both give 0.
double LoopInfo::getBpm() const
{
    const auto bpm = (double)getState()[IDs::bpm];
    return std::isfinite (bpm) && bpm >= minBpm && bpm <= maxBpm ? bpm : 0.0;
}

void LoopInfo::setBpm (double bpm)
{
    if (std::isfinite (bpm) && bpm >= minBpm && bpm <= maxBpm)
        getOrCreateState().setProperty (IDs::bpm, bpm, undoManager);
}

int LoopInfo::getRootNote() const
{
    // A missing property would convert to 0, which is a valid note, so absence has to be told
    // apart first.
    const auto* value = getState().getPropertyPointer (IDs::rootNote);

    if (value == nullptr)
        return -1;

    const auto note = (int)*value;
    return note >= 0 && note <= 127 ? note : -1;
}

void LoopInfo::setRootNote (int note)
{
    // A note outside 0..127 clears the setting by storing -1.
    getOrCreateState().setProperty (IDs::rootNote, note >= 0 && note <= 127 ? note : -1, undoManager);
}

int LoopInfo::getNumerator() const
{
    return juce::jlimit (1, 32, (int)getState().getProperty (IDs::numerator, 4));
}

int LoopInfo::getDenominator() const
{
    const auto d = (int)getState().getProperty (IDs::denominator, 4);
    return juce::Array<int>{1, 2, 4, 8, 16, 32}.contains (d) ? d : 4;
}

// The numerator is clamped but an unsupported denominator becomes 4, so 7/6 is stored as 7/4.
void LoopInfo::setTimeSignature (int numerator, int denominator)
{
    auto info = getOrCreateState();
    info.setProperty (IDs::numerator, juce::jlimit (1, 32, numerator), undoManager);
    info.setProperty (IDs::denominator, juce::Array<int>{1, 2, 4, 8, 16, 32}.contains (denominator) ? denominator : 4,
                      undoManager);
}

} // namespace engine
