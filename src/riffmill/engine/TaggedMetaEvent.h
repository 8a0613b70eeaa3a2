#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/*  The program's own records inside standard MIDI files: sequencer-specific meta events (FF 7F) whose data start
    with a four-letter tag ("ZBAU" an audio reference of a rendered band, "ZBPS" the song place of an exported clip)
    followed by key=value pairs joined by ";". A "path" pair always comes last and runs to the end of the text, so
    a path may hold ";" and "=". Stateless; any thread. */

namespace riffmill
{
/** The event FF 7F <length> <tag> <text as UTF-8>, with time stamp 0. The tag should be four ASCII characters. */
juce::MidiMessage makeTaggedMetaEvent (const juce::String& tag, const juce::String& text);

/** When the message is a tagged meta event with this tag, sets one pair per key of its text and returns true;
    otherwise returns false and leaves the pairs alone. Pairs already present stay unless their key is set again. */
bool readTaggedMetaEvent (const juce::MidiMessage& message, const juce::String& tag, juce::StringPairArray& pairs);

/** A "ZBAU" event whose text holds a "path" pair. */
bool isAudioReferenceEvent (const juce::MidiMessage& message, juce::StringPairArray& pairs);
} // namespace riffmill
