/*
 * Turns the properties of one NOTE node into values within range and writes them back clamped. Two
 * sanitisers hold the limits for beats and lengths; the getters, setStartAndLength and createState
 * share them, so a damaged node reads as if it had been repaired. Nothing is cached, so undo needs
 * no handling here.
 */
#include "engine/model/MidiNote.h"

#include "engine/Identifiers.h"

namespace engine
{

namespace
{
// 172800 seconds at 5 beats per second give 864000 beats; the limit applies on both sides of 0.
constexpr double maxBeat = 172800.0 * 5.0; // 48 h at 300 BPM
}

MidiNote::MidiNote (const juce::ValueTree& v)
    : state (v)
{
}

double MidiNote::sanitiseBeat (double b)
{
    return std::isfinite (b) ? juce::jlimit (-maxBeat, maxBeat, b) : 0.0;
}

double MidiNote::sanitiseLength (double l)
{
    // NaN, zero and negative lengths become the minimum, and so does infinity: it gives the
    // shortest note, not the longest.
    return std::isfinite (l) && l > minimumLengthBeats ? std::min (l, maxBeat) : minimumLengthBeats;
}

int MidiNote::getNoteNumber() const
{
    return juce::jlimit (0, 127, (int)state[IDs::p]);
}

double MidiNote::getStartBeat() const
{
    return sanitiseBeat (state[IDs::b]);
}

double MidiNote::getLengthBeats() const
{
    return sanitiseLength (state[IDs::l]);
}

int MidiNote::getVelocity() const
{
    return juce::jlimit (0, 127, (int)state.getProperty (IDs::v, 100));
}

int MidiNote::getColour() const
{
    return std::max (0, (int)state[IDs::c]);
}

bool MidiNote::isMute() const
{
    return (bool)state[IDs::m];
}

void MidiNote::setNoteNumber (int pitch, juce::UndoManager* um)
{
    state.setProperty (IDs::p, juce::jlimit (0, 127, pitch), um);
}

void MidiNote::setStartAndLength (double startBeat, double lengthBeats, juce::UndoManager* um)
{
    // One bad value rejects both. Otherwise listeners hear of the new start first, while the old
    // length still applies.
    if (!std::isfinite (startBeat) || !std::isfinite (lengthBeats))
        return;

    state.setProperty (IDs::b, sanitiseBeat (startBeat), um);
    state.setProperty (IDs::l, sanitiseLength (lengthBeats), um);
}

void MidiNote::setVelocity (int velocity, juce::UndoManager* um)
{
    state.setProperty (IDs::v, juce::jlimit (0, 127, velocity), um);
}

void MidiNote::setColour (int colourIndex, juce::UndoManager* um)
{
    state.setProperty (IDs::c, std::max (0, colourIndex), um);
}

void MidiNote::setMute (bool shouldMute, juce::UndoManager* um)
{
    state.setProperty (IDs::m, shouldMute, um);
}

juce::ValueTree MidiNote::createState (int pitch, double startBeat, double lengthBeats, int velocity, int colourIndex)
{
    juce::ValueTree note (IDs::NOTE);
    note.setProperty (IDs::p, juce::jlimit (0, 127, pitch), nullptr);
    note.setProperty (IDs::b, sanitiseBeat (startBeat), nullptr);
    note.setProperty (IDs::l, sanitiseLength (lengthBeats), nullptr);
    note.setProperty (IDs::v, juce::jlimit (0, 127, velocity), nullptr);

    // Left out for 0 or less, since getColour reads a missing index as 0.
    if (colourIndex > 0)
        note.setProperty (IDs::c, colourIndex, nullptr);

    return note;
}

} // namespace engine
