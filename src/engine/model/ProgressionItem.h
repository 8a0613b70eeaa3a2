#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace engine
{

/** One chord of a chord clip's progression: a view over a PROGRESSIONITEM tree (chordName, pitches, length in
    beats, octave, inversion). An item carrying only "name" reads as that chord name. Message thread only. */
class ProgressionItem
{
public:
    explicit ProgressionItem (const juce::ValueTree&);

    juce::ValueTree state;

    juce::String getChordName() const;

    /** Sets the name and clears "pitches". Names starting with I, V, i or v are roman numerals and kept as written;
        other names get an upper-case root letter ("am7" -> "Am7"). */
    void setChordName (const juce::String&, juce::UndoManager*);

    /** The name as the setter stores it. */
    static juce::String normaliseChordName (const juce::String&);

    juce::String getPitches() const;
    double getLengthBeats() const;
    void setLengthBeats (double, juce::UndoManager*);
    int getOctave() const;
    void setOctave (int, juce::UndoManager*);
    int getInversion() const;
    void setInversion (int, juce::UndoManager*);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgressionItem)
};

} // namespace engine
