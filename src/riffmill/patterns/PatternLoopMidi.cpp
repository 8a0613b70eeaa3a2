/*
 * Closes a finished note track with the marker that fixes the loop's length, pairs its note-ons
 * with note-offs and returns the MIDI file's bytes.
 */
#include "riffmill/patterns/PatternLoopMidi.h"

namespace riffmill
{
juce::MemoryBlock finishPatternLoop (juce::MidiMessageSequence& track, int channel, int endTick)
{
    track.addEvent (juce::MidiMessage::controllerEvent (channel, 123, 0), (double)endTick);
    track.updateMatchedPairs();

    juce::MidiFile file;
    file.setTicksPerQuarterNote (960);
    file.addTrack (track);
    juce::MemoryOutputStream out;
    file.writeTo (out, 1);
    return out.getMemoryBlock();
}
} // namespace riffmill
