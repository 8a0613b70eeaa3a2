#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <optional>

namespace engine
{

/** One controller event of a MIDI sequence: a view over a CONTROL tree (b beat, type, val, note).

    type 0..127 is a CC; the others are below. val is 14-bit: the pitch wheel uses 0..16383 (centre 8192), every
    other type the 7-bit value x 128, so val >> 7 is the MIDI value. Message thread only. */
class MidiControllerEvent
{
public:
    explicit MidiControllerEvent (const juce::ValueTree&);

    enum SpecialType
    {
        programChangeType = 4098,
        aftertouchType = 4099, // poly pressure, with "note"
        channelPressureType = 4100,
        pitchWheelType = 4101
    };

    juce::ValueTree state;

    double getBeatPosition() const;
    int getType() const;
    int getControllerValue() const;

    /** The note of a poly pressure event, else -1. */
    int getNoteNumber() const;

    void setBeatPosition (double, juce::UndoManager*);
    void setControllerValue (int, juce::UndoManager*);

    static bool isValidType (int type);
    static int clampValue (int type, int value);
    /** noteNumber is kept for a poly pressure event only. */
    static juce::ValueTree createState (double beat, int type, int value, int noteNumber = -1);

    /** What a sequence keeps of a channel message: its type, 14-bit value and (poly pressure) note. */
    struct Kept
    {
        int type = 0, value = 0, noteNumber = -1;
    };

    /** The event a MIDI message becomes in a sequence: controllers, programs, the pitch wheel and pressure; none
        for notes and every other message. */
    static std::optional<Kept> fromMessage (const juce::MidiMessage&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiControllerEvent)
};

} // namespace engine
