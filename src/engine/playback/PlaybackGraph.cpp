#include "engine/playback/PlaybackGraph.h"

#include "engine/audio/ClipStreamReader.h"
#include "engine/model/TempoMap.h"
#include "engine/playback/LiveMidiFifo.h"

namespace engine
{

namespace
{
/** 4-point, 3rd-order Hermite interpolation between y0 and y1 (ym1 and y2 are the outer neighbours). */
inline float hermite (float ym1, float y0, float y1, float y2, float x) noexcept
{
    const auto c1 = 0.5f * (y1 - ym1);
    const auto c2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
    const auto c3 = 0.5f * (y2 - ym1) + 1.5f * (y0 - y1);
    return ((c3 * x + c2) * x + c1) * x + y0;
}

constexpr double muteRampSeconds = 0.005;
} // namespace

//======================================================================================================================
WaveClipNode::WaveClipNode (const Description& d, std::shared_ptr<ClipStreamReader> r, double rate, int blockSize)
    : desc (d)
    , reader (std::move (r))
    , sampleRate (rate)
{
    fileRate = reader != nullptr && reader->isValid() ? reader->getInfo().sampleRate : sampleRate;
    step = juce::jlimit (0.1, 10.0, desc.speedRatio) * fileRate / sampleRate;
    loopStartFrame = desc.loopStartSeconds * fileRate;
    loopLengthFrames = desc.loopLengthSeconds * fileRate;
    clipEndSample = (juce::int64)std::llround (desc.endSeconds * sampleRate);
    clipStartSample = (juce::int64)std::llround (desc.startSeconds * sampleRate);
    maxChunk = std::max (1, blockSize);
    scratch.setSize (2, maxChunk + (int)std::ceil (maxChunk * step) + 8); // output, then source frames
}

float WaveClipNode::fadeGain (AudioFadeCurve curve, double x) noexcept
{
    x = juce::jlimit (0.0, 1.0, x);

    switch (curve)
    {
    case AudioFadeCurve::convex:
        return (float)std::sin (x * juce::MathConstants<double>::halfPi);
    case AudioFadeCurve::concave:
        return (float)(1.0 - std::cos (x * juce::MathConstants<double>::halfPi));
    case AudioFadeCurve::sCurve:
        return (float)(0.5 - 0.5 * std::cos (x * juce::MathConstants<double>::pi));
    case AudioFadeCurve::linear:
    default:
        return (float)x;
    }
}

double WaveClipNode::sourceFrameAt (juce::int64 editSample) const noexcept
{
    // Worked in samples, so a clip at speed 1 on a sample boundary maps to whole source frames exactly.
    const auto contentFrames = ((double)editSample - desc.startSeconds * sampleRate) * step;
    const auto phase = desc.offsetSeconds * fileRate + contentFrames;

    if (loopLengthFrames <= 0.0)
        return phase;

    auto inLoop = std::fmod (phase, loopLengthFrames);

    if (inLoop < 0.0)
        inLoop += loopLengthFrames;

    return loopStartFrame + inLoop;
}

juce::int64 WaveClipNode::getSourceFrameFor (double editSeconds) const noexcept
{
    const auto s = std::max<juce::int64> (clipStartSample, (juce::int64)std::llround (editSeconds * sampleRate));
    return (juce::int64)std::floor (sourceFrameAt (s));
}

void WaveClipNode::process (juce::AudioBuffer<float>& buffer, const GraphSegment& seg) noexcept
{
    if (reader == nullptr || !reader->isValid() || !seg.playing)
        return;

    const auto segEnd = seg.editSample + seg.numSamples;
    const auto loopHint = loopLengthFrames > 0.0 ? (juce::int64)loopStartFrame : (juce::int64)-1;

    if (segEnd <= clipStartSample)
    {
        reader->setReadPosition ((juce::int64)sourceFrameAt (clipStartSample), loopHint);
        return;
    }

    const auto s0 = std::max (seg.editSample, clipStartSample);
    const auto s1 = std::min (segEnd, clipEndSample);

    auto s = s0;

    while (s < s1)
    {
        auto num = (int)std::min<juce::int64> (s1 - s, maxChunk);

        if (loopLengthFrames > 0.0)
        {
            const auto remaining = loopStartFrame + loopLengthFrames - sourceFrameAt (s);
            num =
                (int)std::min<juce::int64> (num, std::max<juce::int64> (1, (juce::int64)std::ceil (remaining / step)));
        }

        renderChunk (buffer, seg.startSample + (int)(s - seg.editSample), num, s);
        s += num;
    }

    if (s1 > s0)
        reader->setReadPosition ((juce::int64)sourceFrameAt (s1), loopHint);
}

void WaveClipNode::renderChunk (juce::AudioBuffer<float>& buffer, int destStart, int num,
                                juce::int64 editSample) noexcept
{
    const auto p0 = sourceFrameAt (editSample);
    float* tmp[2]{scratch.getWritePointer (0), scratch.getWritePointer (1)};
    const bool aligned = std::abs (step - 1.0) < 1.0e-9 && std::abs (p0 - std::round (p0)) < 1.0e-6;
    float* out[2]{tmp[0], tmp[1]};

    if (aligned)
    {
        reader->readFrames ((juce::int64)std::llround (p0), num, tmp);
    }
    else
    {
        const auto first = (juce::int64)std::floor (p0) - 1;
        const auto last = (juce::int64)std::floor (p0 + (num - 1) * step) + 2;
        const auto count = (int)std::min<juce::int64> (last - first + 1, scratch.getNumSamples() - num);
        float* src[2]{tmp[0] + num, tmp[1] + num}; // the interpolated output goes in front of the source frames
        reader->readFrames (first, count, src);

        for (int i = 0; i < num; ++i)
        {
            const auto x = p0 + i * step - (double)first;
            const auto index = juce::jlimit (1, count - 3, (int)x);
            const auto frac = (float)(x - index);

            for (int ch = 0; ch < 2; ++ch)
                out[ch][i] = hermite (src[ch][index - 1], src[ch][index], src[ch][index + 1], src[ch][index + 2], frac);
        }
    }

    const auto relStart = (double)editSample - desc.startSeconds * sampleRate; // samples into the clip
    const auto fadeInSamples = desc.fadeInSeconds * sampleRate;
    const auto fadeOutSamples = desc.fadeOutSeconds * sampleRate;
    const auto clipSamples = (desc.endSeconds - desc.startSeconds) * sampleRate;
    const bool inFade = relStart < fadeInSamples || relStart + num > clipSamples - fadeOutSamples;

    if (!inFade)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.addFrom (ch, destStart, out[ch], num, desc.gain);

        return;
    }

    for (int i = 0; i < num; ++i)
    {
        const auto r = relStart + i;
        auto g = desc.gain;

        if (r < fadeInSamples)
            g *= fadeGain (desc.fadeInType, r / fadeInSamples);

        if (r > clipSamples - fadeOutSamples)
            g *= fadeGain (desc.fadeOutType, (clipSamples - r) / fadeOutSamples);

        for (int ch = 0; ch < 2; ++ch)
            buffer.addSample (ch, destStart + i, out[ch][i] * g);
    }
}

//======================================================================================================================
MidiClipNode::MidiClipNode (EditItemID id, std::vector<Event> sortedEvents, juce::uint16 channelsUsed)
    : clipID (id)
    , events (std::move (sortedEvents))
    , channels (channelsUsed)
{
}

void MidiClipNode::process (MidiMessageArray& midi, const GraphSegment& seg, double sampleRate) noexcept
{
    if (!seg.playing || seg.tempoMap == nullptr)
        return;

    if (seg.jumped)
        for (int ch = 1; ch <= 16; ++ch)
            if ((channels & (1u << (ch - 1))) != 0)
                midi.addController (ch, 123, 0, 0.0);

    const auto& map = *seg.tempoMap;
    const auto b0 = map.toBeats ((double)seg.editSample / sampleRate);
    const auto b1 = map.toBeats ((double)(seg.editSample + seg.numSamples) / sampleRate);

    auto it =
        std::lower_bound (events.begin(), events.end(), b0, [] (const Event& e, double beat) { return e.beat < beat; });

    for (; it != events.end() && it->beat < b1; ++it)
    {
        const auto offset = map.toTime (it->beat) * sampleRate - (double)seg.editSample;
        midi.addRaw (it->data, it->size, juce::jlimit (0.0, (double)(seg.numSamples - 1), std::floor (offset + 0.5)));
    }
}

//======================================================================================================================
TrackNode::TrackNode (AudioTrack::Ptr t, int blockSize)
    : track (std::move (t))
    , buffer (2, std::max (1, blockSize))
{
}

void TrackNode::process (juce::AudioBuffer<float>& dest, const GraphSegment& seg, double sampleRate,
                         bool isRendering) noexcept
{
    const auto start = seg.startSample, n = seg.numSamples;
    buffer.clear (start, n);
    midi.clear();

    if (seg.drainLiveMidi && track != nullptr)
        track->getLiveMidiFifo().drainInto (midi, 0.0);

    if (seg.allNotesOff)
        for (int ch = 1; ch <= 16; ++ch)
        {
            midi.addController (ch, 123, 0, 0.0);
            midi.addController (ch, 64, 0, 0.0);
        }

    for (auto& clip : waveClips)
        clip->process (buffer, seg);

    for (auto& clip : midiClips)
        clip->process (midi, seg, sampleRate);

    midi.sortByTimestamp();

    PluginRenderContext context;
    context.destBuffer = &buffer;
    context.bufferStartSample = start;
    context.bufferNumSamples = n;
    context.bufferForMidiMessages = &midi;
    context.editTime = {(double)seg.editSample / sampleRate, (double)(seg.editSample + n) / sampleRate};
    context.isPlaying = seg.playing;
    context.isRendering = isRendering;

    for (auto& p : plugins)
    {
        if (seg.resetPlugins)
            p.plugin->reset();

        if (!p.enabled)
            continue;

        if (p.clearsInput)
            buffer.clear (start, n);

        p.plugin->applyToBuffer (context);
    }

    const auto target = audibleTarget.load (std::memory_order_relaxed);

    if (audibleCurrent == target)
    {
        if (target > 0.0f)
            for (int ch = 0; ch < 2; ++ch)
                dest.addFrom (ch, start, buffer, ch, start, n, target);

        return;
    }

    const auto maxChange = (float)(n / (muteRampSeconds * sampleRate));
    const auto next = target > audibleCurrent ? std::min (target, audibleCurrent + maxChange)
                                              : std::max (target, audibleCurrent - maxChange);

    for (int ch = 0; ch < 2; ++ch)
        dest.addFromWithRamp (ch, start, buffer.getReadPointer (ch, start), n, audibleCurrent, next);

    audibleCurrent = next;
}

//======================================================================================================================
PlaybackGraph::PlaybackGraph (double rate, int block, bool rendering)
    : sampleRate (rate)
    , blockSize (block)
    , isRendering (rendering)
    , masterMidi (256)
{
}

PlaybackGraph::~PlaybackGraph() = default;

void PlaybackGraph::process (juce::AudioBuffer<float>& output, const GraphSegment& seg) noexcept
{
    const auto start = seg.startSample, n = seg.numSamples;

    for (int ch = 0; ch < std::min (2, output.getNumChannels()); ++ch)
        output.clear (ch, start, n);

    for (auto& track : tracks)
        track->process (output, seg, sampleRate, isRendering);

    masterMidi.clear();
    PluginRenderContext context;
    context.destBuffer = &output;
    context.bufferStartSample = start;
    context.bufferNumSamples = n;
    context.bufferForMidiMessages = &masterMidi;
    context.editTime = {(double)seg.editSample / sampleRate, (double)(seg.editSample + n) / sampleRate};
    context.isPlaying = seg.playing;
    context.isRendering = isRendering;

    for (auto& p : masterPlugins)
    {
        if (seg.resetPlugins)
            p.plugin->reset();

        if (p.enabled)
            p.plugin->applyToBuffer (context);
    }

    if (masterVolume != nullptr)
    {
        if (seg.resetPlugins)
            masterVolume->reset();

        masterVolume->applyToBuffer (context);
    }

    if (masterLevels != nullptr)
        masterLevels->processBuffer (output, start, n);
}

std::vector<Plugin::Ptr> PlaybackGraph::getPlugins() const
{
    std::vector<Plugin::Ptr> result;

    for (auto& t : tracks)
        for (auto& p : t->plugins)
            result.push_back (p.plugin);

    for (auto& p : masterPlugins)
        result.push_back (p.plugin);

    if (masterVolume != nullptr)
        result.push_back (masterVolume);

    return result;
}

std::shared_ptr<ClipStreamReader> PlaybackGraph::findReader (EditItemID clip, const juce::File& file) const
{
    for (auto& t : tracks)
        for (auto& w : t->waveClips)
            if (w->getDescription().clipID == clip && w->getReader() != nullptr && w->getReader()->getFile() == file)
                return w->getReader();

    return {};
}

TrackNode* PlaybackGraph::findTrackNode (const AudioTrack& track) const
{
    for (auto& t : tracks)
        if (t->track.get() == &track)
            return t.get();

    return nullptr;
}

} // namespace engine
