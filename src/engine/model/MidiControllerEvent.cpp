/*
 * Reads and writes one controller event straight from its tree, so nothing is cached and an undo
 * shows at the next read. Reads repair what is stored, while value writes go through clampValue,
 * which picks the range by type. fromMessage turns a MIDI message into the same type numbers and
 * value scale that createState takes to build a detached node.
 */
#include "engine/model/MidiControllerEvent.h"

#include "engine/Identifiers.h"
#include "engine/model/MidiNote.h"

namespace engine
{

MidiControllerEvent::MidiControllerEvent (const juce::ValueTree& v)
    : state (v)
{
}

bool MidiControllerEvent::isValidType (int type)
{
    return (type >= 0 && type <= 127) || type == programChangeType || type == aftertouchType ||
           type == channelPressureType || type == pitchWheelType;
}

// Outside the pitch wheel, the mask drops the low seven bits once the range is cut: 12900 becomes
// 12800 (100 x 128) and 20000 becomes 16256 (127 x 128).
int MidiControllerEvent::clampValue (int type, int value)
{
    if (type == pitchWheelType)
        return juce::jlimit (0, 16383, value);

    // 7-bit values stored as value x 128.
    return juce::jlimit (0, 127 << 7, value) & ~0x7f;
}

double MidiControllerEvent::getBeatPosition() const
{
    return MidiNote::sanitiseBeat (state[IDs::b]);
}

int MidiControllerEvent::getType() const
{
    const auto type = (int)state[IDs::type];
    return isValidType (type) ? type : 0;
}

int MidiControllerEvent::getControllerValue() const
{
    return juce::jlimit (0, 16383, (int)state[IDs::val]);
}

int MidiControllerEvent::getNoteNumber() const
{
    if (getType() != aftertouchType || !state.hasProperty (IDs::note))
        return -1;

    return juce::jlimit (0, 127, (int)state[IDs::note]);
}

void MidiControllerEvent::setBeatPosition (double beat, juce::UndoManager* um)
{
    // sanitiseBeat turns NaN into 0, so without this check a bad beat would throw the event back
    // to beat 0.
    if (std::isfinite (beat))
        state.setProperty (IDs::b, MidiNote::sanitiseBeat (beat), um);
}

void MidiControllerEvent::setControllerValue (int value, juce::UndoManager* um)
{
    state.setProperty (IDs::val, clampValue (getType(), value), um);
}

juce::ValueTree MidiControllerEvent::createState (double beat, int type, int value, int noteNumber)
{
    juce::ValueTree event (IDs::CONTROL);
    event.setProperty (IDs::b, MidiNote::sanitiseBeat (beat), nullptr);
    event.setProperty (IDs::type, isValidType (type) ? type : 0, nullptr);
    // clampValue gets the raw type, but an unknown one still takes the 7-bit branch, which suits
    // the type 0 stored above.
    event.setProperty (IDs::val, clampValue (type, value), nullptr);

    if (type == aftertouchType && noteNumber >= 0)
        event.setProperty (IDs::note, juce::jlimit (0, 127, noteNumber), nullptr);
    return event;
}

std::optional<MidiControllerEvent::Kept> MidiControllerEvent::fromMessage (const juce::MidiMessage& message)
{
    if (message.isController())
        return Kept{message.getControllerNumber(), message.getControllerValue() << 7};
    // The wheel value is already 14-bit, so it is not shifted like the others.
    if (message.isPitchWheel())
        return Kept{pitchWheelType, message.getPitchWheelValue()};
    if (message.isChannelPressure())
        return Kept{channelPressureType, message.getChannelPressureValue() << 7};
    if (message.isAftertouch())
        return Kept{aftertouchType, message.getAfterTouchValue() << 7, message.getNoteNumber()};
    if (message.isProgramChange())
        return Kept{programChangeType, message.getProgramChangeNumber() << 7};

    return std::nullopt;
}

} // namespace engine
