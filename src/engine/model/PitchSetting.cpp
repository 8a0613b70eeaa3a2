/*
 * Gives one key change typed access to its PITCH node, with the same clamps for pitch and scale on
 * reads and writes. Setters called without an undo manager pass on the sequence's own. Start beats
 * take a detour through the sequence, which knows the neighbours a move must not cross. With no
 * sequence pointer, the setters do nothing, while the getters still read the node.
 */
#include "engine/model/PitchSetting.h"

#include "engine/Identifiers.h"
#include "engine/model/PitchSequence.h"
#include "engine/model/TempoMap.h"

#include <algorithm>

namespace engine
{

PitchSetting::PitchSetting (PitchSequence& owner, const juce::ValueTree& v)
    : state (v)
    , sequence (&owner)
{
}

PitchSetting::~PitchSetting() = default;

int PitchSetting::sanitisePitch (int pitch) noexcept
{
    return std::clamp (pitch, 0, 127);
}

int PitchSetting::sanitiseScale (int scale) noexcept
{
    // Not clamped like a pitch: a number out of range at either end becomes major.
    return juce::isPositiveAndBelow (scale, numScaleTypes) ? scale : (int)ScaleType::major;
}

double PitchSetting::getStoredStartBeat() const
{
    return TempoMap::sanitiseStartBeat ((double)state.getProperty (IDs::startBeat, 0.0));
}

double PitchSetting::getStartBeat() const
{
    // The first change also covers the beats before its stored start, so it reports 0 even if its
    // node holds 4.
    return sortedIndex == 0 ? 0.0 : getStoredStartBeat();
}

void PitchSetting::setStartBeat (double beat)
{
    if (sequence != nullptr)
        setStartBeat (beat, sequence->getUndoManager());
}

void PitchSetting::setStartBeat (double beat, juce::UndoManager* um)
{
    // moveStart checks the thread and may stop the beat short of a neighbour, so the start that
    // results can differ from the one asked for.
    if (sequence != nullptr)
        sequence->moveStart (*this, beat, um);
}

int PitchSetting::getPitch() const
{
    return sanitisePitch ((int)state.getProperty (IDs::pitch, 60));
}

void PitchSetting::setPitch (int pitch)
{
    if (sequence != nullptr)
        setPitch (pitch, sequence->getUndoManager());
}

void PitchSetting::setPitch (int pitch, juce::UndoManager* um)
{
    assertModelThread();

    // 60 is also the default in getPitch; keep the two equal.
    if (sequence != nullptr)
        setNumberIfDifferent (state, IDs::pitch, sanitisePitch (pitch), 60, um);
}

int PitchSetting::getScale() const
{
    return sanitiseScale ((int)state.getProperty (IDs::scale, 0));
}

void PitchSetting::setScale (int scale)
{
    if (sequence != nullptr)
        setScale (scale, sequence->getUndoManager());
}

void PitchSetting::setScale (int scale, juce::UndoManager* um)
{
    assertModelThread();

    if (sequence != nullptr)
        setNumberIfDifferent (state, IDs::scale, sanitiseScale (scale), 0, um);
}

bool PitchSetting::isSharp() const
{
    // A node without the property counts as sharp, the same default that setSharp passes on.
    return (bool)state.getProperty (IDs::accidentalsSharp, true);
}

void PitchSetting::setSharp (bool sharps)
{
    if (sequence != nullptr)
        setSharp (sharps, sequence->getUndoManager());
}

void PitchSetting::setSharp (bool sharps, juce::UndoManager* um)
{
    assertModelThread();

    if (sequence != nullptr)
        setNumberIfDifferent (state, IDs::accidentalsSharp, sharps, true, um);
}

} // namespace engine
