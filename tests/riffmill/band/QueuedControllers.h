/*
 * Lets a test compare the controllers waiting in a track's live MIDI FIFO as plain text, by
 * draining them into a list of strings.
 */
#pragma once

#include "engine/model/AudioTrack.h"
#include "engine/plugins/MidiMessageArray.h"

namespace controllertest
{
/** The controller messages queued for the track, as "channel:controller=value". */
inline juce::StringArray queuedControllers (engine::AudioTrack& track)
{
    engine::MidiMessageArray messages;
    track.getLiveMidiFifo().drainInto (messages, 0.0);
    juce::StringArray found;

    // Other messages are skipped; controller 7 at 100 on channel 1 becomes "1:7=100".
    for (const auto& event : messages)
        if (event.isController())
            found.add (juce::String (event.getChannel()) + ":" + juce::String (event.getControllerNumber()) + "=" +
                       juce::String (event.getControllerValue()));

    return found;
}
} // namespace controllertest
