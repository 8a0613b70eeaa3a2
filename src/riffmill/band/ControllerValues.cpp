#include "riffmill/band/ControllerValues.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/MidiClip.h"
#include "engine/model/MidiControllerEvent.h"
#include "engine/model/MidiList.h"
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

void controllerValuesAt (engine::Edit& edit, double seconds)
{
    static const auto source = engine::MidiMessageArray::createUniqueMPESourceID();

    // The beat conversion may be off by a little; an event at the very time still counts.
    const auto limit = seconds + 0.000001;

    for (auto* track : edit.getAudioTracks())
    {
        if (!playsMidi (*track))
            continue;

        int channel = 1;
        std::map<int, KnownValue> known;
        std::map<int, bool> used;

        for (auto* clip : track->getClips())
        {
            auto* midiClip = dynamic_cast<engine::MidiClip*> (clip);

            if (midiClip == nullptr)
                continue;

            auto& sequence = midiClip->getSequence();

            if (midiClip->getNumTakes() > 0 && juce::isPositiveAndBelow (sequence.getMidiChannel() - 1, 16))
                channel = sequence.getMidiChannel();

            for (auto* event : sequence.getControllerEvents())
            {
                const auto type = event->getType();

                if (!juce::isPositiveAndBelow (type, 128))
                    continue;

                used[type] = true;
                const auto eventSeconds =
                    edit.tempoSequence.toTime (midiClip->getContentStartBeat() + event->getBeatPosition());

                if (eventSeconds > limit)
                    continue;

                const auto found = known.find (type);

                if (found == known.end() || found->second.seconds < eventSeconds)
                    known[type] = {(event->getControllerValue() >> 7) & 0x7f, eventSeconds};
            }
        }

        channel = juce::jlimit (1, 16, channel);
        track->injectLiveMidiMessage (juce::MidiMessage::controllerEvent (channel, 123, 0), source);

        for (const auto& [controller, _] : used)
        {
            const auto found = known.find (controller);
            const auto value = found != known.end() ? found->second.value : restingControllerValue (controller);
            track->injectLiveMidiMessage (juce::MidiMessage::controllerEvent (channel, controller & 0x7f, value & 0x7f),
                                          source);
        }
    }
}
