#pragma once

#include "engine/RealtimeSnapshot.h"
#include "engine/model/BarsAndBeats.h"
#include "engine/model/SequenceSettingList.h"
#include "engine/model/TempoMap.h"
#include "engine/model/TempoSetting.h"
#include "engine/model/TimeSigSetting.h"

#include <functional>
#include <memory>

namespace engine
{

/** The edit's tempo points and time signatures: a view over its TEMPOSEQUENCE node.

    The sequence keeps TempoSetting and TimeSigSetting objects for the node's TEMPO and TIMESIG children, sorted by
    start beat, and compiles them into an immutable TempoMap after every change of the node, including undo and
    redo. The map is published for the audio thread through a RealtimeSnapshot. A missing TEMPO or TIMESIG child is
    added at construction, without undo, with the defaults (120 BPM, 4/4 at beat 0); out-of-range values are repaired
    in memory and left in the tree until they are next written. Children of other types are kept untouched.

    Tempo changes that remap the edit (TempoSetting::set and setBpm, removeTempo) keep the content's beats: they
    capture the content before the change and put it back through the new map after it, in the same undo
    transaction. By default this uses EditTimeRemapper on the EDIT node above this sequence; setEditRemapper()
    replaces it.

    Message thread only, except getTempoMapForAudioThread() and the TempoMap it returns.
*/
class TempoSequence : private juce::ValueTree::Listener
{
public:
    /** Takes the TEMPOSEQUENCE node (an invalid one is replaced by a detached default node) and the undo manager
        its mutators use unless they are given another; nullptr means no undo. */
    TempoSequence (juce::ValueTree tempoSequenceState, juce::UndoManager* undoManager);
    ~TempoSequence() override;

    /** A TEMPOSEQUENCE node holding the defaults: 120 BPM and 4/4 at beat 0. */
    static juce::ValueTree createDefaultState();

    juce::UndoManager* getUndoManager() const noexcept { return undoManager; }

    //==================================================================================================================
    int getNumTempos() const;
    TempoSetting* getTempo (int index) const;
    /** The tempo point in force at a time: the last starting at or before it, else the first. */
    TempoSetting* getTempoAt (double seconds) const;
    TempoSetting* getTempoAtBeat (double beats) const;

    /** Adds a tempo point, or updates the one already at that beat. Returns nullptr for a negative beat. Content
        keeps its seconds. */
    TempoSetting::Ptr insertTempo (double beat, double bpm, float curve);
    TempoSetting::Ptr insertTempo (double beat, double bpm, float curve, juce::UndoManager*);

    /** Removes a tempo point; the first is never removed. With remapEdit the content keeps its beats. */
    void removeTempo (int index, bool remapEdit);
    void removeTempo (int index, bool remapEdit, juce::UndoManager*);

    /** Moves a tempo point by deltaBeats, optionally to a whole beat, keeping it strictly between its neighbours.
        The first never moves. Content keeps its seconds. */
    void moveTempoStart (int index, double deltaBeats, bool snapToBeat);
    void moveTempoStart (int index, double deltaBeats, bool snapToBeat, juce::UndoManager*);

    //==================================================================================================================
    int getNumTimeSigs() const;
    TimeSigSetting* getTimeSig (int index) const;
    /** The signature in force at a time: the last starting at or before it, else the first. */
    TimeSigSetting& getTimeSigAt (double seconds) const;
    TimeSigSetting& getTimeSigAtBeat (double beats) const;

    /** Adds a signature at the start of the bar holding `seconds`, copying the one in force there, or returns the
        one that already starts at that bar. Returns nullptr for a time that is not finite. */
    TimeSigSetting::Ptr insertTimeSig (double seconds);
    TimeSigSetting::Ptr insertTimeSig (double seconds, juce::UndoManager*);

    /** Removes a signature; the first is never removed. */
    void removeTimeSig (int index);
    void removeTimeSig (int index, juce::UndoManager*);

    /** Moves a signature by deltaBeats, keeping it strictly between its neighbours. The first never moves. */
    void moveTimeSigStart (int index, double deltaBeats);
    void moveTimeSigStart (int index, double deltaBeats, juce::UndoManager*);

    //==================================================================================================================
    double toBeats (double seconds) const;
    double toTime (double beats) const;
    BarsAndBeats toBarsAndBeats (double seconds) const;
    double toTime (BarsAndBeats) const;
    double toBeats (BarsAndBeats) const;
    double getBarStartTime (int barIndex) const;
    double getBpmAt (double seconds) const;
    double getBpmAtBeat (double beats) const;
    double getBeatsPerSecondAt (double seconds) const;

    /** The current map, for message-thread code or for a worker that keeps it alive while it runs. */
    std::shared_ptr<const TempoMap> getTempoMap() const;

    /** The published map, valid for the current and the next device block. Never null. [audio, any thread] */
    const TempoMap* getTempoMapForAudioThread() const noexcept { return published.getForAudioThread(); }

    //==================================================================================================================
    /** Captures where the edit's content sits, just before a tempo change that remaps the edit, and returns the step
        that puts it back through the new map (called with the change's undo manager). */
    using EditRemapper = std::function<std::function<void (juce::UndoManager*)>()>;

    /** Replaces the default remapping (EditTimeRemapper over the parent EDIT node). An empty function restores the
        default. */
    void setEditRemapper (EditRemapper);

    /** Runs a change with the edit remapped around it when remapEdit is true; the map is rebuilt once, after the
        change. Used by the settings' mutators. */
    void performTempoChange (bool remapEdit, juce::UndoManager*, const std::function<void()>& change);

    /** Releases replaced maps that no audio thread can still use (also done on every publish). */
    void collectRetiredMaps() { published.collectRetired(); }

    juce::ValueTree state;

    /** Points closer than this to a neighbour are pushed apart by the move operations, in beats. */
    static constexpr double minimumGapBeats = 1.0e-6;

private:
    juce::UndoManager* undoManager;
    SequenceSettingList<TempoSetting> tempos;
    SequenceSettingList<TimeSigSetting> timeSigs;
    EditRemapper editRemapper;

    mutable std::shared_ptr<const TempoMap> currentMap;
    mutable RealtimeSnapshot<TempoMap> published;
    mutable bool mapDirty = true;
    mutable TimeSigSetting::Ptr fallbackTimeSig;
    int batchDepth = 0;

    struct ScopedBatch;

    void addMissingDefaults();
    void rebuildAll();
    void changed();
    void rebuildMapIfNeeded() const;
    std::function<void (juce::UndoManager*)> captureForRemap();
    void moveStart (juce::ValueTree node, double newBeat, double lowerBeat, double upperBeat, juce::UndoManager*);
    int getInsertIndexAfter (const juce::ValueTree& predecessor) const;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;
    void valueTreeRedirected (juce::ValueTree&) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TempoSequence)
};

} // namespace engine
