#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace engine
{

/** One note of a MIDI sequence: a view over a NOTE tree (p pitch, b start beat, l length in beats, v velocity,
    c colour index, m mute). Reads repair bad values; setters clamp (pitch and velocity 0..127, length > 0).
    Message thread only. */
class MidiNote
{
public:
    explicit MidiNote (const juce::ValueTree&);

    juce::ValueTree state;

    int getNoteNumber() const;
    double getStartBeat() const;
    double getLengthBeats() const;
    double getEndBeat() const { return getStartBeat() + getLengthBeats(); }
    int getVelocity() const;
    int getColour() const;
    bool isMute() const;

    void setNoteNumber (int, juce::UndoManager*);
    void setStartAndLength (double startBeat, double lengthBeats, juce::UndoManager*);
    void setVelocity (int, juce::UndoManager*);
    void setColour (int, juce::UndoManager*);
    void setMute (bool, juce::UndoManager*);

    /** The shortest note a setter writes, in beats. */
    static constexpr double minimumLengthBeats = 1.0e-6;

    /** A NOTE tree with clamped values. */
    static juce::ValueTree createState (int pitch, double startBeat, double lengthBeats, int velocity, int colourIndex);

    static double sanitiseBeat (double);
    static double sanitiseLength (double);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiNote)
};

} // namespace engine
