/*
 * Gives typed access to one TEMPO node. Getters repair stored values on every read without writing
 * them back. All setters end in the set() that takes an undo manager, which repairs its arguments
 * and writes them in one performTempoChange, so three properties cost one map rebuild. When
 * sequence is null the setters do nothing, but the node's values can still be read.
 */
#include "engine/model/TempoSetting.h"

#include "engine/Identifiers.h"
#include "engine/model/TempoSequence.h"

#include <cmath>

namespace engine
{

TempoSetting::TempoSetting (TempoSequence& owner, const juce::ValueTree& v)
    : state (v)
    , sequence (&owner)
{
}

TempoSetting::~TempoSetting() = default;

juce::var TempoSetting::curveToVar (float curve)
{
    // Written as a double, 0.3f would read "0.30000001192092896" in the file.
    return juce::String (curve).getDoubleValue();
}

double TempoSetting::getStoredStartBeat() const
{
    return TempoMap::sanitiseStartBeat ((double)state.getProperty (IDs::startBeat, 0.0));
}

double TempoSetting::getStartBeat() const
{
    // Matches TempoMap, which places the first point at beat 0: a first node stored at beat 2
    // reads as 0 here.
    return sortedIndex == 0 ? 0.0 : getStoredStartBeat();
}

double TempoSetting::getStartTime() const
{
    if (sequence == nullptr)
        return 0.0;

    const auto map = sequence->getTempoMap();
    const auto& times = map->getTempoPointTimes();
    // The table is indexed in the list's sorted order. An index outside it falls back to
    // converting the beat.
    return juce::isPositiveAndBelow (sortedIndex, (int)times.size()) ? times[(size_t)sortedIndex]
                                                                     : map->toTime (getStartBeat());
}

double TempoSetting::getBpm() const
{
    return TempoMap::sanitiseBpm ((double)state.getProperty (IDs::bpm, TempoMap::defaultBpm));
}

float TempoSetting::getCurve() const
{
    return TempoMap::sanitiseCurve ((float)(double)state.getProperty (IDs::curve, 1.0));
}

void TempoSetting::set (double startBeat, double bpm, float curve, bool remapEdit)
{
    if (sequence != nullptr)
        set (startBeat, bpm, curve, remapEdit, sequence->getUndoManager());
}

void TempoSetting::set (double startBeat, double bpm, float curve, bool remapEdit, juce::UndoManager* um)
{
    if (sequence == nullptr)
        return;

    // The first point is pinned to 0. For the others a start beat that is not finite means keep
    // the present one, whereas sanitiseStartBeat would turn it into 0.
    if (sortedIndex == 0)
        startBeat = 0.0;
    else if (!std::isfinite (startBeat))
        startBeat = getStoredStartBeat();
    else
        startBeat = TempoMap::sanitiseStartBeat (startBeat);

    // Finiteness is tested first because sanitiseBpm would turn NaN into 120 instead of keeping
    // the present tempo. A finite 500 is limited to 300.
    bpm = std::isfinite (bpm) ? TempoMap::sanitiseBpm (bpm) : getBpm();
    curve = std::isfinite (curve) ? TempoMap::sanitiseCurve (curve) : getCurve();

    sequence->performTempoChange (remapEdit, um,
                                  [&]
                                  {
                                      setNumberIfDifferent (state, IDs::startBeat, startBeat, 0.0, um);
                                      setNumberIfDifferent (state, IDs::bpm, bpm, TempoMap::defaultBpm, um);
                                      setNumberIfDifferent (state, IDs::curve, curveToVar (curve), 1.0, um);
                                  });
}

void TempoSetting::setBpm (double bpm)
{
    if (sequence != nullptr)
        setBpm (bpm, sequence->getUndoManager());
}

void TempoSetting::setBpm (double bpm, juce::UndoManager* um)
{
    // Remaps the edit, so content keeps its beats and moves in seconds.
    set (getStartBeat(), bpm, getCurve(), true, um);
}

void TempoSetting::setCurve (float curve)
{
    if (sequence != nullptr)
        setCurve (curve, sequence->getUndoManager());
}

void TempoSetting::setCurve (float curve, juce::UndoManager* um)
{
    // Unlike setBpm this does not remap: content keeps its seconds.
    set (getStartBeat(), getBpm(), curve, false, um);
}

} // namespace engine
