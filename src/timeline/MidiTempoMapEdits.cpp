/*
 * Compares a file's tempo map with the edit's, and writes it into the edit. The comparison looks
 * both ways: whether the map's points hold in the edit, then whether the edit has changes between
 * them that the map lacks. Writing keeps a fixed order: capture where the content lies, remove old
 * points, insert tempos, then meters, and put the content back onto its beats.
 */
#include "timeline/MidiTempoMapEdits.h"

#include "engine/model/Edit.h"
#include "engine/model/EditTimeRemapper.h"

#include <cmath>

namespace zell
{
namespace
{
constexpr double sameBpm = 0.05;        // a tempo this close is the file's tempo
constexpr double sameBeat = 0.001;      // points this close stand at one beat
// Beats below this count as the song's start; it is also the slack for rounding errors when old
// points are picked for removal.
constexpr double songStart = 1.0e-6;
} // namespace

bool tempoMapMatchesEdit (const engine::Edit& edit, const MidiTempoMap& map, double offset)
{
    const auto& tempo = edit.tempoSequence;

    for (const auto& point : map.tempos)
        if (std::abs (tempo.getTempoAtBeat (offset + point.quarterNote)->getBpm() - point.bpm) > sameBpm)
            return false;

    for (const auto& sig : map.timeSigs)
    {
        const auto& inForce = tempo.getTimeSigAtBeat (offset + sig.quarterNote);

        if (inForce.getNumerator() != sig.numerator || inForce.getDenominator() != sig.denominator)
            return false;
    }

    // The span ends at the map's last point, and extra song changes there or later are not looked
    // at. A map with points only at beat 0 has a span of 0, so nothing lies inside.
    const auto span = std::max (map.timeSigs.isEmpty() ? 0.0 : map.timeSigs.getLast().quarterNote,
                                map.tempos.isEmpty() ? 0.0 : map.tempos.getLast().quarterNote);
    const auto inside = [&] (double beat) { return beat > offset + sameBeat && beat < offset + span - sameBeat; };

    for (int i = 0; i < tempo.getNumTempos(); ++i)
    {
        const auto* point = tempo.getTempo (i);
        const auto beat = point->getStartBeat();

        if (!inside (beat))
            continue;

        const auto inMap = std::any_of (map.tempos.begin(), map.tempos.end(), [&] (const auto& p)
                                        { return std::abs (offset + p.quarterNote - beat) <= sameBeat; });

        // A point that changes nothing is tolerated.
        if (!inMap && std::abs (point->getBpm() - tempo.getTempoAtBeat (beat - sameBeat)->getBpm()) > sameBpm)
            return false;
    }

    for (int i = 0; i < tempo.getNumTimeSigs(); ++i)
    {
        const auto beat = tempo.getTimeSig (i)->getStartBeat();

        // Stricter than for tempos: an extra meter fails the match even if it repeats the one in
        // force.
        if (inside (beat) && std::none_of (map.timeSigs.begin(), map.timeSigs.end(), [&] (const auto& s)
                                           { return std::abs (offset + s.quarterNote - beat) <= sameBeat; }))
            return false;
    }

    return true;
}

bool applyTempoMapAt (engine::Edit& edit, const MidiTempoMap& map, double offset)
{
    if (map.tempos.isEmpty() && map.timeSigs.isEmpty())
        return false;

    auto& tempo = edit.tempoSequence;
    auto* um = &edit.getUndoManager();
    // Has to be taken before the first change, while the old map still tells which beats the
    // content lies on.
    const auto snapshot = engine::EditTimeRemapper::capture (edit);
    const auto start = std::max (offset, 0.0);

    // Only what the map brings is replaced: a file with meters alone keeps the song's tempo changes, and back.
    if (!map.tempos.isEmpty())
        for (int i = tempo.getNumTempos(); --i >= 1;)
            if (tempo.getTempo (i)->getStartBeat() >= start - songStart)
                tempo.removeTempo (i, false, um);

    // Counting down keeps the indices still to be visited valid, and stopping at 1 keeps the
    // song's first meter, which is rewritten rather than removed.
    if (!map.timeSigs.isEmpty())
        for (int i = tempo.getNumTimeSigs(); --i >= 1;)
            if (tempo.getTimeSig (i)->getStartBeat() >= start - songStart)
                tempo.removeTimeSig (i, um);

    for (const auto& point : map.tempos)
    {
        // With start 8, a point at quarter note 4 goes to beat 12, and is left out when the tempo
        // in force there is already within 0.01 bpm.
        const auto beat = start + point.quarterNote;

        if (beat < songStart)
            tempo.getTempo (0)->set (0.0, point.bpm, 1.0f, false, um);
        else if (std::abs (tempo.getTempoAtBeat (beat)->getBpm() - point.bpm) > 0.01)
            tempo.insertTempo (beat, point.bpm, 1.0f, um);
    }

    for (const auto& sig : map.timeSigs)
    {
        const auto beat = start + sig.quarterNote;
        const auto& inForce = tempo.getTimeSigAtBeat (beat);

        if (beat >= songStart && inForce.getNumerator() == sig.numerator &&
            inForce.getDenominator() == sig.denominator)
            continue;

        // The insertion takes a time, so the beat is converted with the tempos inserted above;
        // this is why meters come after tempos.
        engine::TimeSigSetting::Ptr target = beat < songStart ? tempo.getTimeSig (0)
                                                              : tempo.insertTimeSig (tempo.toTime (beat), um);

        if (target != nullptr)
            target->setStringTimeSig (juce::String (sig.numerator) + "/" + juce::String (sig.denominator), um);
    }

    // The content goes back onto the beats it had under the old map.
    snapshot.apply (edit, um);
    return true;
}
} // namespace zell
