#pragma once

#include "engine/RealtimeSnapshot.h"
#include "engine/model/PitchSetting.h"
#include "engine/model/SequenceSettingList.h"

#include <memory>
#include <vector>

namespace engine
{

/** The edit's key changes: a view over its PITCHSEQUENCE node.

    Keeps a PitchSetting for each PITCH child, sorted by start beat. The sequence is never empty: a missing PITCH is
    added at construction, without undo, as C major at beat 0, and the first key change can be neither removed nor
    moved. Key changes sit in beats, so tempo changes never move them. After every change of the node (undo
    included) a small KeyMap is rebuilt and published for the audio thread. Children of other types are kept.

    Message thread only, except getKeyMapForAudioThread() and the KeyMap it returns.
*/
class PitchSequence : private juce::ValueTree::Listener
{
public:
    /** Takes the PITCHSEQUENCE node (an invalid one is replaced by a detached default node) and the undo manager its
        mutators use unless they are given another; nullptr means no undo. */
    PitchSequence (juce::ValueTree pitchSequenceState, juce::UndoManager* undoManager);
    ~PitchSequence() override;

    /** A PITCHSEQUENCE node holding C major at beat 0. */
    static juce::ValueTree createDefaultState();

    juce::UndoManager* getUndoManager() const noexcept { return undoManager; }

    int getNumPitches() const;
    PitchSetting* getPitch (int index) const;
    /** The key in force at a beat: the last change at or before it, else the first. */
    PitchSetting& getPitchAtBeat (double beat) const;

    /** Adds a key change copying the key in force there, or returns the one already at that beat. Returns nullptr
        for a negative beat. */
    PitchSetting::Ptr insertPitch (double beat);
    PitchSetting::Ptr insertPitch (double beat, juce::UndoManager*);

    /** Adds a key change with the given key, or gives the one already at that beat that key. Returns nullptr for a
        negative beat. */
    PitchSetting::Ptr insertPitch (double beat, int pitch, int scale, bool sharps);
    PitchSetting::Ptr insertPitch (double beat, int pitch, int scale, bool sharps, juce::UndoManager*);

    /** Removes a key change; refuses the first (and so the only one). Returns true when it was removed. */
    bool removePitch (PitchSetting&);
    bool removePitch (PitchSetting&, juce::UndoManager*);

    /** The sorted index of a key change of this sequence, else -1. */
    int indexOf (const PitchSetting&) const;

    //==================================================================================================================
    /** One key change, as the audio thread sees it. */
    struct KeyChange
    {
        double startBeat = 0.0;
        int pitch = 60;
        int scale = 0;
        bool sharps = true;
    };

    /** The key changes in beat order, never empty. Safe to read on any thread. */
    struct KeyMap
    {
        std::vector<KeyChange> changes;

        /** The last change at or before the beat, else the first. */
        const KeyChange& getKeyAtBeat (double beat) const noexcept;
    };

    std::shared_ptr<const KeyMap> getKeyMap() const { return currentKeyMap; }

    /** The published key map, valid for the current and the next device block. Never null. [audio, any thread] */
    const KeyMap* getKeyMapForAudioThread() const noexcept { return published.getForAudioThread(); }

    juce::ValueTree state;

    /** Key changes closer than this to a neighbour are pushed apart when moved, in beats. */
    static constexpr double minimumGapBeats = 1.0e-6;

private:
    juce::UndoManager* undoManager;
    SequenceSettingList<PitchSetting> pitches;
    std::shared_ptr<const KeyMap> currentKeyMap;
    RealtimeSnapshot<KeyMap> published;
    mutable PitchSetting::Ptr fallbackPitch;

    friend class PitchSetting;
    void moveStart (PitchSetting&, double newBeat, juce::UndoManager*);
    void rebuildKeyMap();
    void rebuildAll();

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;
    void valueTreeRedirected (juce::ValueTree&) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchSequence)
};

} // namespace engine
