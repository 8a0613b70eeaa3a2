/*
 * Reads and edits one time signature held in a tree node. The number getters take the raw
 * property, with a default for a missing one, and pass it through the TempoMap sanitisers on each
 * call, so nothing is cached. Setters called without an undo manager take the sequence's and
 * forward to the overload that does the work. Numerator, denominator and start beat are written
 * inside the sequence's performTempoChange(); the triplets flag is written directly. Once the
 * sequence pointer is null, the setters return before touching the node.
 */
#include "engine/model/TimeSigSetting.h"

#include "engine/Identifiers.h"
#include "engine/model/TempoSequence.h"

namespace engine
{

namespace
{
bool isAllowedDenominator (int d)
{
    return d == 1 || d == 2 || d == 4 || d == 8 || d == 16 || d == 32;
}
} // namespace

TimeSigSetting::TimeSigSetting (TempoSequence& owner, const juce::ValueTree& v)
    : state (v)
    , sequence (&owner)
{
}

TimeSigSetting::~TimeSigSetting() = default;

double TimeSigSetting::getStoredStartBeat() const
{
    return TempoMap::sanitiseStartBeat ((double)state.getProperty (IDs::startBeat, 0.0));
}

double TimeSigSetting::getStartBeat() const
{
    return sortedIndex == 0 ? 0.0 : getStoredStartBeat();
}

double TimeSigSetting::getStartTime() const
{
    if (sequence == nullptr)
        return 0.0;

    const auto map = sequence->getTempoMap();
    const auto& sections = map->getTimeSigSections();
    // The sorted index doubles as an index into the map's sections. An index of -1, or one past
    // the sections the map holds, falls back to converting the start beat.
    return juce::isPositiveAndBelow (sortedIndex, (int)sections.size()) ? sections[(size_t)sortedIndex].startTime
                                                                        : map->toTime (getStartBeat());
}

int TimeSigSetting::getNumerator() const
{
    return TempoMap::sanitiseNumerator ((int)state.getProperty (IDs::numerator, 4));
}

int TimeSigSetting::getDenominator() const
{
    return TempoMap::sanitiseDenominator ((int)state.getProperty (IDs::denominator, 4));
}

bool TimeSigSetting::hasTriplets() const
{
    return (bool)state.getProperty (IDs::triplets, false);
}

double TimeSigSetting::getBarLengthBeats() const
{
    // The 4.0 keeps the division in floating point: 7/8 gives 28.0 / 8 = 3.5 beats, where integers
    // would give 3.
    return getNumerator() * 4.0 / getDenominator();
}

bool TimeSigSetting::isCompound() const
{
    const int n = getNumerator();
    // 6/8 and 12/16 pass; 3/8 fails on n > 5 and 6/4 on the denominator.
    return getDenominator() >= 8 && n > 5 && n % 3 == 0;
}

juce::String TimeSigSetting::getStringTimeSig() const
{
    return juce::String (getNumerator()) + "/" + juce::String (getDenominator());
}

void TimeSigSetting::setNumerator (int n)
{
    if (sequence != nullptr)
        setNumerator (n, sequence->getUndoManager());
}

void TimeSigSetting::setNumerator (int n, juce::UndoManager* um)
{
    if (sequence == nullptr)
        return;

    n = TempoMap::sanitiseNumerator (n);
    // The 4 is the default getNumerator() uses for a missing property, and the two must stay
    // equal.
    sequence->performTempoChange (false, um, [&] { setNumberIfDifferent (state, IDs::numerator, n, 4, um); });
}

void TimeSigSetting::setStartBeat (double beat, juce::UndoManager* um)
{
    // Index 0 reads as beat 0 whatever its node holds, so a beat written there would not show in
    // getStartBeat().
    if (sequence == nullptr || sortedIndex == 0)
        return;

    beat = TempoMap::sanitiseStartBeat (beat);
    sequence->performTempoChange (false, um, [&] { setNumberIfDifferent (state, IDs::startBeat, beat, 0.0, um); });
}

void TimeSigSetting::setDenominator (int d)
{
    if (sequence != nullptr)
        setDenominator (d, sequence->getUndoManager());
}

void TimeSigSetting::setDenominator (int d, juce::UndoManager* um)
{
    if (sequence == nullptr)
        return;

    d = TempoMap::sanitiseDenominator (d);
    sequence->performTempoChange (false, um, [&] { setNumberIfDifferent (state, IDs::denominator, d, 4, um); });
}

void TimeSigSetting::setTriplets (bool t)
{
    if (sequence != nullptr)
        setTriplets (t, sequence->getUndoManager());
}

void TimeSigSetting::setTriplets (bool t, juce::UndoManager* um)
{
    // getBarLengthBeats() takes nothing from this flag, so it is written without
    // performTempoChange().
    if (sequence != nullptr)
        setNumberIfDifferent (state, IDs::triplets, t, false, um);
}

bool TimeSigSetting::setStringTimeSig (const juce::String& text)
{
    return sequence != nullptr && setStringTimeSig (text, sequence->getUndoManager());
}

bool TimeSigSetting::setStringTimeSig (const juce::String& text, juce::UndoManager* um)
{
    if (sequence == nullptr)
        return false;

    const auto numeratorText = text.upToFirstOccurrenceOf ("/", false, false).trim();
    const auto denominatorText = text.fromFirstOccurrenceOf ("/", false, false).trim();
    const juce::String digits ("0123456789");

    // Spaces around either number are accepted, signs are not. Splitting at the first slash leaves
    // "8/4" as the denominator of "6/8/4", which the digit test then refuses. Three characters at
    // most keep getIntValue() far from overflow.
    if (!text.containsChar ('/') || numeratorText.isEmpty() || denominatorText.isEmpty() ||
        !numeratorText.containsOnly (digits) || !denominatorText.containsOnly (digits) || numeratorText.length() > 3 ||
        denominatorText.length() > 3)
        return false;

    const int n = numeratorText.getIntValue();
    const int d = denominatorText.getIntValue();

    // Text is refused here, not repaired as in the number setters: "0/4" and "4/3" return false
    // with the node untouched.
    if (n < 1 || n > TempoMap::maxNumerator || !isAllowedDenominator (d))
        return false;

    // Both numbers go into one change, so going from 4/4 to 6/8 does not pass through a separate
    // change to 6/4.
    sequence->performTempoChange (false, um,
                                  [&]
                                  {
                                      setNumberIfDifferent (state, IDs::numerator, n, 4, um);
                                      setNumberIfDifferent (state, IDs::denominator, d, 4, um);
                                  });
    return true;
}

} // namespace engine
