#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace engine
{

class TempoSequence;

/** One time signature: a thin view over a TIMESIG node of the tempo sequence.

    Reads repair out-of-range values (numerator 1..32, denominator snapped to 1, 2, 4, 8, 16 or 32) without writing
    them back; the first signature always reads as starting at beat 0. A bar lasts numerator * 4 / denominator beats
    (quarter notes). `triplets` is stored and copied only. Changing a signature moves no content and no beat, only bar
    lines. A signature removed from its sequence stays valid, detached: it reads its node and its setters do nothing.

    Message thread only.
*/
class TimeSigSetting : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<TimeSigSetting>;

    TimeSigSetting (TempoSequence&, const juce::ValueTree&);
    ~TimeSigSetting() override;

    double getStartBeat() const;
    /** The start in seconds, through the sequence's current map; 0 once detached. */
    double getStartTime() const;
    int getNumerator() const;
    int getDenominator() const;
    bool hasTriplets() const;

    void setNumerator (int);
    void setNumerator (int, juce::UndoManager*);
    void setDenominator (int);
    void setDenominator (int, juce::UndoManager*);
    void setTriplets (bool);
    void setTriplets (bool, juce::UndoManager*);

    /** Moves the signature to a beat; the first stays at beat 0. The content keeps its seconds. */
    void setStartBeat (double beat, juce::UndoManager*);

    /** Sets both from text such as "6/8". Returns false, changing nothing, unless the numerator is 1..32 and the
        denominator one of 1, 2, 4, 8, 16 or 32. */
    bool setStringTimeSig (const juce::String& numeratorOverDenominator);
    bool setStringTimeSig (const juce::String& numeratorOverDenominator, juce::UndoManager*);
    juce::String getStringTimeSig() const;

    /** numerator * 4 / denominator. */
    double getBarLengthBeats() const;
    /** Compound meters (6/8, 9/8, 12/16 ...) are counted in dotted notes. */
    bool isCompound() const;

    /** Position in the sequence's sorted list, or -1 once removed. */
    int getIndex() const noexcept { return sortedIndex; }
    bool isPartOfSequence() const noexcept { return sequence != nullptr; }

    juce::ValueTree state;

    /** The start beat written in the node, repaired, without the first-signature rule. */
    double getStoredStartBeat() const;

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

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimeSigSetting)
};

} // namespace engine
