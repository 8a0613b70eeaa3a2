#include "riffmill/band/ControllerValues.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/MidiClip.h"
#include "engine/model/MidiList.h"
#include "engine/playback/GraphBuilder.h"
#include "engine/plugins/MidiMessageArray.h"
#include "engine/plugins/Plugin.h"

#include <map>

namespace
{
bool playsMidi (engine::AudioTrack& track)
{
    for (auto* plugin : track.getPluginList()->getPlugins())
        if (plugin->isSynth() || plugin->takesMidiInput())
            return true;

    return false;
}

struct KnownValue
{
    int value = 0;
    double seconds = 0.0;
};

/** The controllers a track's clips use, and the value each last had at or before a time. */
struct ChasedControllers
{
    int channel = 1;
    std::map<int, KnownValue> known;
    std::map<int, bool> used;
};

/** Takes an event at an edit beat: the latest one at or before the limit sets the value. */
void consider (ChasedControllers& found, const engine::Edit& edit, int controller, int value, double beat, double limit)
{
    found.used[controller] = true;
    const auto eventSeconds = edit.tempoSequence.toTime (beat);

    if (eventSeconds > limit)
        return;

    const auto known = found.known.find (controller);

    if (known == found.known.end() || known->second.seconds < eventSeconds)
        found.known[controller] = {value & 0x7f, eventSeconds};
}

ChasedControllers chase (engine::Edit& edit, engine::AudioTrack& track, double limit)
{
    ChasedControllers found;

    for (auto* clip : track.getClips())
    {
        auto* midiClip = dynamic_cast<engine::MidiClip*> (clip);

        if (midiClip == nullptr)
            continue;

        const auto& sequence = midiClip->getSequence();

        if (const auto channel = sequence.getMidiChannel();
            midiClip->getNumTakes() > 0 && juce::isPositiveAndBelow (channel - 1, 16))
            found.channel = channel;

        // Only what playback plays counts: an event trimmed out of the clip, or in a muted one, never sounds.
        if (midiClip->isMuted())
            continue;

        // A loop plays its events again on every pass: those come as playback compiles them.
        if (midiClip->isLooping())
        {
            juce::uint16 channelsUsed = 0;

            for (const auto& event : engine::GraphBuilder::compileMidiClip (*midiClip, channelsUsed))
                if ((event.data[0] & 0xf0) == 0xb0)
                    consider (found, edit, event.data[1], event.data[2], event.beat, limit);

            continue;
        }

        // Without a loop the events play where they lie, inside the clip's range as playback takes it; read in
        // place, so a long clip is not copied on every jump.
        const auto contentStart = midiClip->getContentStartBeat();
        const auto range = engine::GraphBuilder::playedBeats (*midiClip);

        for (auto* event : sequence.getControllerEvents())
        {
            const auto type = event->getType();
            const auto beat = contentStart + event->getBeatPosition();

            if (juce::isPositiveAndBelow (type, 128) && range.contains (beat))
                consider (found, edit, type, event->getControllerValue() >> 7, beat, limit);
        }
    }

    return found;
}
} // namespace

int restingControllerValue (int controller)
{
    switch (controller)
    {
    case 7:
        return 100;
    case 10:
        return 64;
    case 11:
        return 127;
    default:
        return 0;
    }
}

void forEachChasedController (engine::Edit& edit, double seconds,
                              const std::function<void (engine::AudioTrack&, const juce::MidiMessage&)>& send)
{
    // The beat conversion may be off by a little; an event at the very time still counts.
    const auto limit = seconds + 0.000001;

    for (auto* track : edit.getAudioTracks())
    {
        if (!playsMidi (*track))
            continue;

        const auto found = chase (edit, *track, limit);
        const auto channel = juce::jlimit (1, 16, found.channel);
        send (*track, juce::MidiMessage::controllerEvent (channel, 123, 0));

        for (const auto& [controller, _] : found.used)
        {
            const auto known = found.known.find (controller);
            const auto value = known != found.known.end() ? known->second.value : restingControllerValue (controller);
            send (*track, juce::MidiMessage::controllerEvent (channel, controller & 0x7f, value & 0x7f));
        }
    }
}

void controllerValuesAt (engine::Edit& edit, double seconds)
{
    static const auto source = engine::MidiMessageArray::createUniqueMPESourceID();

    forEachChasedController (edit, seconds,
                             [] (engine::AudioTrack& track, const juce::MidiMessage& message)
                             { track.injectLiveMidiMessage (message, source); });
}
