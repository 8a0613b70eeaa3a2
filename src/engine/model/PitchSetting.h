#pragma once

#include "engine/model/ScaleType.h"

#include <juce_data_structures/juce_data_structures.h>

namespace engine
{

class PitchSequence;

/** One key change: a thin view over a PITCH node of the pitch sequence.

    The key is the pitch folded to 0..11. Reads repair out-of-range values without writing them back: a pitch is
    limited to 0..127, an unknown scale reads as major, and the first key change always reads as starting at beat 0.
    A key change removed from its sequence stays valid, detached: it reads its node and its setters do nothing.

    Message thread only.
*/
class PitchSetting : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<PitchSetting>;

    PitchSetting (PitchSequence&, const juce::ValueTree&);
    ~PitchSetting() override;

    double getStartBeat() const;
    /** Moves the key change, keeping it strictly between its neighbours; the first stays at beat 0. */
    void setStartBeat (double beat);
    void setStartBeat (double beat, juce::UndoManager*);

    int getPitch() const;
    /** The key's root, 0 (C) to 11 (B). */
    int getKey() const { return getPitch() % 12; }
    void setPitch (int pitch);
    void setPitch (int pitch, juce::UndoManager*);

    int getScale() const;
    ScaleType getScaleType() const { return (ScaleType)getScale(); }
    bool isMinor() const { return isMinorScale (getScale()); }
    void setScale (int scale);
    void setScale (int scale, juce::UndoManager*);

    /** Whether the key is spelled with sharps rather than flats. */
    bool isSharp() const;
    void setSharp (bool sharps);
    void setSharp (bool sharps, juce::UndoManager*);

    /** Position in the sequence's sorted list, or -1 once removed. */
    int getIndex() const noexcept { return sortedIndex; }
    bool isPartOfSequence() const noexcept { return sequence != nullptr; }

    juce::ValueTree state;

    /** The start beat written in the node, repaired, without the first-key rule. */
    double getStoredStartBeat() const;

    static int sanitisePitch (int pitch) noexcept;
    static int sanitiseScale (int scale) noexcept;

private:
    friend class PitchSequence;
    template <typename>
    friend class SequenceSettingList;

    PitchSequence* sequence;
    int sortedIndex = -1;

    void detachFromSequence() noexcept
    {
        sequence = nullptr;
        sortedIndex = -1;
    }
    void setSortedIndex (int i) noexcept { sortedIndex = i; }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchSetting)
};

} // namespace engine
