#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace engine
{

class TempoSequence;

/** One tempo point: a thin view over a TEMPO node of the tempo sequence.

    Reads repair out-of-range values (BPM 20..300, curve -1..1) without writing them back; the first point always
    reads as starting at beat 0. The curve shapes the tempo from this point to the next: +1 or -1 hold it (a step), 0
    is a straight ramp, anything between is a glide. A point removed from its sequence stays valid, detached: it reads
    its node and its setters do nothing.

    Message thread only.
*/
class TempoSetting : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<TempoSetting>;

    TempoSetting (TempoSequence&, const juce::ValueTree&);
    ~TempoSetting() override;

    double getStartBeat() const;
    /** The start in seconds, through the sequence's current map; 0 once detached. */
    double getStartTime() const;
    double getBpm() const;
    float getCurve() const;

    /** Sets all three at once. With remapEdit the edit's content keeps its beats; otherwise it keeps its seconds.
        The first point stays at beat 0. */
    void set (double startBeat, double bpm, float curve, bool remapEdit);
    void set (double startBeat, double bpm, float curve, bool remapEdit, juce::UndoManager*);

    /** Changes the tempo, keeping start beat and curve, and remaps the edit so content keeps its beats. */
    void setBpm (double bpm);
    void setBpm (double bpm, juce::UndoManager*);

    void setCurve (float curve);
    void setCurve (float curve, juce::UndoManager*);

    /** Position in the sequence's sorted list, or -1 once removed. */
    int getIndex() const noexcept { return sortedIndex; }
    bool isPartOfSequence() const noexcept { return sequence != nullptr; }
    TempoSequence* getSequence() const noexcept { return sequence; }

    juce::ValueTree state;

    /** The start beat written in the node, repaired, without the first-point rule. */
    double getStoredStartBeat() const;

    /** A curve as it is written to the tree: the shortest decimal that reads back as the same float. */
    static juce::var curveToVar (float curve);

private:
    friend class TempoSequence;
    template <typename>
    friend class SequenceSettingList;

    TempoSequence* sequence;
    int sortedIndex = -1;

    void detachFromSequence() noexcept
    {
        sequence = nullptr;
        sortedIndex = -1;
    }
    void setSortedIndex (int i) noexcept { sortedIndex = i; }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TempoSetting)
};

} // namespace engine
