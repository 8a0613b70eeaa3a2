#include "engine/playback/GraphBuilder.h"

#include "engine/Engine.h"
#include "engine/audio/AudioFileManager.h"
#include "engine/audio/ClipStreamReader.h"
#include "engine/model/Edit.h"
#include "engine/model/MidiClip.h"
#include "engine/model/WaveAudioClip.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

namespace engine
{

namespace
{
float dbToGain (float db)
{
    return db <= AudioClipBase::minGainDb ? 0.0f : juce::Decibels::decibelsToGain (db, -1000.0f);
}

GraphPlugin makeGraphPlugin (Plugin& p)
{
    return {&p, p.isEnabled(), p.isSynth() && !p.takesAudioInput()};
}

std::unique_ptr<WaveClipNode> makeWaveNode (Edit& edit, WaveAudioClip& clip, const GraphOptions& options)
{
    const auto file = clip.getOriginalFile();

    if (file == juce::File() || !file.existsAsFile())
        return {};

    std::shared_ptr<ClipStreamReader> reader;

    if (options.previous != nullptr && !options.isRendering)
        reader = options.previous->findReader (clip.itemID, file);

    if (reader == nullptr)
        reader = std::make_shared<ClipStreamReader> (edit.engine.getAudioFileManager(), file, options.isRendering);

    if (!reader->isValid())
        return {};

    WaveClipNode::Description d;
    d.clipID = clip.itemID;
    d.startSeconds = clip.getStart();
    d.endSeconds = clip.getEnd();
    d.offsetSeconds = clip.getOffset();
    d.speedRatio = clip.getSpeedRatio();

    if (clip.getLoopLength() > 0.0)
    {
        d.loopStartSeconds = clip.getLoopStart();
        d.loopLengthSeconds = clip.getLoopLength();
    }

    d.gain = dbToGain (clip.getGainDB());
    d.fadeInSeconds = clip.getFadeIn();
    d.fadeOutSeconds = clip.getFadeOut();
    d.fadeInType = clip.getFadeInType();
    d.fadeOutType = clip.getFadeOutType();
    return std::make_unique<WaveClipNode> (d, std::move (reader), options.sampleRate, options.blockSize);
}

int channelOf (const MidiList& list)
{
    const auto c = list.getMidiChannel();
    return c >= 1 && c <= 16 ? c : 1;
}

MidiClipNode::Event makeEvent (double beat, juce::uint8 a, juce::uint8 b, juce::uint8 c, juce::uint8 size)
{
    MidiClipNode::Event e;
    e.beat = beat;
    e.data[0] = a;
    e.data[1] = b;
    e.data[2] = c;
    e.size = size;
    return e;
}

/** Note-offs sound before controllers, and those before note-ons, at the same beat. */
int eventOrder (const MidiClipNode::Event& e)
{
    const auto status = e.data[0] & 0xf0;
    return status == 0x80 ? 0 : status == 0x90 ? 2 : 1;
}
} // namespace

std::vector<MidiClipNode::Event> GraphBuilder::compileMidiClip (const MidiClip& clip, juce::uint16& channelsUsed)
{
    std::vector<MidiClipNode::Event> events;
    const auto sequence = clip.createSequenceLooped();
    const auto channel = channelOf (clip.getSequence());
    const auto status = (juce::uint8) (channel - 1);
    const auto contentStart = clip.getContentStartBeat();
    const auto clipStart = clip.getStartBeat(), clipEnd = clip.getEndBeat();
    constexpr double tolerance = 1.0e-9;

    for (auto* note : sequence->getNotes())
    {
        if (note->isMute())
            continue;

        const auto on = contentStart + note->getStartBeat();
        const auto off = std::min (clipEnd, contentStart + note->getEndBeat());

        if (on < clipStart - tolerance || on >= clipEnd - tolerance || off <= on)
            continue;

        const auto key = (juce::uint8)juce::jlimit (0, 127, note->getNoteNumber());
        events.push_back (
            makeEvent (on, 0x90 | status, key, (juce::uint8)juce::jlimit (1, 127, note->getVelocity()), 3));
        events.push_back (makeEvent (off, 0x80 | status, key, 0, 3));
    }

    for (auto* e : sequence->getControllerEvents())
    {
        const auto beat = contentStart + e->getBeatPosition();

        if (beat < clipStart - tolerance || beat >= clipEnd - tolerance)
            continue;

        const auto type = e->getType();
        const auto value = e->getControllerValue();
        const auto value7 = (juce::uint8)juce::jlimit (0, 127, value >> 7);

        if (type >= 0 && type <= 127)
            events.push_back (makeEvent (beat, 0xb0 | status, (juce::uint8)type, value7, 3));
        else if (type == MidiControllerEvent::pitchWheelType)
            events.push_back (
                makeEvent (beat, 0xe0 | status, (juce::uint8) (value & 0x7f), (juce::uint8) ((value >> 7) & 0x7f), 3));
        else if (type == MidiControllerEvent::programChangeType)
            events.push_back (makeEvent (beat, 0xc0 | status, value7, 0, 2));
        else if (type == MidiControllerEvent::channelPressureType)
            events.push_back (makeEvent (beat, 0xd0 | status, value7, 0, 2));
        else if (type == MidiControllerEvent::aftertouchType && e->getNoteNumber() >= 0)
            events.push_back (
                makeEvent (beat, 0xa0 | status, (juce::uint8)juce::jlimit (0, 127, e->getNoteNumber()), value7, 3));
    }

    std::stable_sort (events.begin(), events.end(),
                      [] (const auto& a, const auto& b)
                      { return a.beat < b.beat || (a.beat == b.beat && eventOrder (a) < eventOrder (b)); });

    if (!events.empty())
        channelsUsed |= (juce::uint16) (1u << (channel - 1));

    return events;
}

std::unique_ptr<PlaybackGraph> GraphBuilder::build (Edit& edit, const GraphOptions& options)
{
    auto graph = std::make_unique<PlaybackGraph> (options.sampleRate, options.blockSize, options.isRendering);
    int maxTrackLatency = 0;

    for (auto* track : edit.getAudioTracks())
    {
        auto node = std::make_unique<TrackNode> (AudioTrack::Ptr (track), options.blockSize);
        bool hasNotes = false;

        for (auto* clip : track->getClips())
        {
            if (clip->isMuted() || (!options.allowedClips.isEmpty() && !options.allowedClips.contains (clip->itemID)))
                continue;

            if (auto* wave = dynamic_cast<WaveAudioClip*> (clip))
            {
                if (auto waveNode = makeWaveNode (edit, *wave, options))
                {
                    node->waveClips.push_back (std::move (waveNode));
                    graph->hasAudioSource = true;
                }
            }
            else if (auto* midi = dynamic_cast<MidiClip*> (clip))
            {
                juce::uint16 channels = 0;
                auto events = compileMidiClip (*midi, channels);

                if (!events.empty())
                {
                    hasNotes = true;
                    node->midiClips.push_back (
                        std::make_unique<MidiClipNode> (midi->itemID, std::move (events), channels));
                }
            }
        }

        if (options.usePlugins)
        {
            for (auto* plugin : track->pluginList.getPlugins())
            {
                if (!plugin->isProcessingEnabled())
                    continue;

                node->plugins.push_back (makeGraphPlugin (*plugin));

                if (plugin->isSynth() && plugin->isEnabled() && hasNotes)
                    graph->hasAudioSource = true;
            }
        }

        graph->tracks.push_back (std::move (node));
    }

    if (options.useMasterPlugins)
    {
        for (auto* plugin : edit.getMasterPluginList().getPlugins())
            if (plugin->isProcessingEnabled())
                graph->masterPlugins.push_back (makeGraphPlugin (*plugin));

        graph->masterVolume = edit.getMasterVolumePlugin();
    }

    const PluginInitialisationInfo info{options.sampleRate, options.blockSize, 0.0};

    for (auto& p : graph->getPlugins())
        if (!p->isInitialised() || p->getSampleRate() != options.sampleRate || p->getBlockSize() != options.blockSize)
            p->initialise (info);

    // Latency is read after initialising, as it can depend on the rate. A plain sum for now: the slowest track plus
    // the master chain.
    for (auto& t : graph->tracks)
    {
        double latencySeconds = 0.0;

        for (auto& p : t->plugins)
            latencySeconds += p.plugin->getLatencySeconds();

        t->latencySamples = juce::roundToInt (latencySeconds * options.sampleRate);
        maxTrackLatency = std::max (maxTrackLatency, t->latencySamples);
    }

    int masterLatency = 0;

    for (auto& p : graph->masterPlugins)
        masterLatency += juce::roundToInt (p.plugin->getLatencySeconds() * options.sampleRate);

    graph->latencySamples = maxTrackLatency + masterLatency;

    updateAudibleGains (edit, *graph, options.tracksToDo);

    for (auto& t : graph->tracks)
        t->jumpToTarget();

    return graph;
}

void GraphBuilder::updateAudibleGains (Edit& edit, PlaybackGraph& graph, const juce::BigInteger& tracksToDo)
{
    const auto allTracks = edit.getAllTracks();
    const bool anySolo = std::any_of (allTracks.begin(), allTracks.end(), [] (Track* t) { return t->isSolo (false); });

    auto isRendered = [&] (const Track& track)
    {
        if (tracksToDo.isZero())
            return true;

        for (auto* t = &track; t != nullptr; t = t->getParentTrack())
            if (tracksToDo[allTracks.indexOf (const_cast<Track*> (t))])
                return true;

        return false;
    };

    for (auto& node : graph.tracks)
    {
        const auto& track = *node->track;
        const bool audible =
            track.isPartOfEdit() && !track.isMuted (true) && (!anySolo || track.isSolo (true)) && isRendered (track);
        node->audibleTarget.store (audible ? 1.0f : 0.0f);
    }
}

} // namespace engine
