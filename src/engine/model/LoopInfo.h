#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace engine
{

/** The tempo and key facts of an audio clip's source: a view over the clip's LOOPINFO child, which is made (with
    undo) the first time a value is written. Message thread only. */
class LoopInfo
{
public:
    LoopInfo (juce::ValueTree clipState, juce::UndoManager*);

    /** 0 when unknown. */
    double getBpm() const;

    /** Values outside 30..1000 BPM are ignored. */
    void setBpm (double bpm);
    static constexpr double minBpm = 30.0, maxBpm = 1000.0;

    double getBeatsPerSecond() const { return getBpm() / 60.0; }

    /** The number of beats in a source of this length. */
    double getNumBeats (double sourceLengthSeconds) const { return sourceLengthSeconds * getBeatsPerSecond(); }

    /** -1 when unset, else 0..127. */
    int getRootNote() const;
    void setRootNote (int);

    int getNumerator() const;
    int getDenominator() const;
    void setTimeSignature (int numerator, int denominator);

    juce::ValueTree getState() const;

private:
    juce::ValueTree clipState;
    juce::UndoManager* undoManager;

    juce::ValueTree getOrCreateState();
};

} // namespace engine
