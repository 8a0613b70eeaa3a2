#pragma once

#include "engine/model/TempoMap.h"

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace engine
{

/** Keeps the edit's content on its beats across a tempo change.

    capture() records, under the map in force before the change, where everything timed in seconds sits in beats:
    the start and end of every clip on every audio track (folders included), every marker and every chord clip; the
    beats between a clip's start and where its content begins (MIDI, chord and marker clips with an offset); and
    every automation point of every plugin. Snapshot::apply() writes them back as seconds through the new map, clamped
    to the edit's 0..172,800 s, touching only values that really change.

    Left alone: audio clip offsets, which are seconds of source (an auto-tempo clip's offset turns into beats through
    its LOOPINFO bpm, which a tempo change does not touch); arranger clips, loop ranges, fades and warp markers; and
    MIDI notes, key changes and time signatures, which sit in beats already.

    It works on the EDIT value tree, so it needs no Edit object; the overloads taking an edit call it with the edit's
    state and its tempo sequence's map. Message thread only.
*/
class EditTimeRemapper
{
public:
    class Snapshot
    {
    public:
        /** Writes the captured positions back through newMap, using um for undo (nullptr for none). */
        void apply (const TempoMap& newMap, juce::UndoManager* um) const;

        /** The same, through the edit's current tempo map. */
        template <typename EditType>
        requires requires (EditType& e) { e.tempoSequence.getTempoMap(); }
        void apply (EditType& edit, juce::UndoManager* um) const { apply (*edit.tempoSequence.getTempoMap(), um); }

        int getNumClips() const noexcept { return (int)clips.size(); }
        int getNumAutomationPoints() const noexcept { return (int)points.size(); }

    private:
        friend class EditTimeRemapper;

        enum class OffsetKind
        {
            unchanged, // seconds of source (audio), or no offset at all
            beatSpan   // beats between where the content begins and the clip start
        };

        struct ClipEntry
        {
            juce::ValueTree clip;
            double startBeat = 0.0, endBeat = 0.0;
            OffsetKind offsetKind = OffsetKind::unchanged;
            double offsetBeats = 0.0;
        };

        struct PointEntry
        {
            juce::ValueTree point;
            double beat = 0.0;
        };

        std::vector<ClipEntry> clips;
        std::vector<PointEntry> points;
    };

    /** Records the content of an EDIT tree in beats, under the map in force now. */
    static Snapshot capture (const juce::ValueTree& editState, const TempoMap& currentMap);

    /** The same, for an edit object (its state and its tempo sequence's map). */
    template <typename EditType>
    requires requires (EditType& e)
    {
        e.state;
        e.tempoSequence.getTempoMap();
    }
    static Snapshot capture (EditType& edit) { return capture (edit.state, *edit.tempoSequence.getTempoMap()); }

    /** Edit positions are kept within 0..48 hours. */
    static constexpr double maxEditSeconds = 172800.0;

private:
    static void captureNode (const juce::ValueTree&, const TempoMap&, Snapshot&);
};

} // namespace engine
