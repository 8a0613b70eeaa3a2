/*
 * Renders one segment of an edit: track nodes turn clips, live MIDI and monitored inputs into
 * audio, run their plugin chains and add the result to another track's input or to the master,
 * which then has its own chain. PlaybackGraph::process clears the shared buffers, runs the tracks
 * and finishes with the master, cutting the segment into pieces of at most one block for
 * automation, ramps and plugins. Tracks share the send buses and their destinations' inputs, so
 * the order of the nodes matters; in parallel, waitsFor and passesDone keep that order. Delay
 * lines align paths of different latency.
 */
#include "engine/playback/PlaybackGraph.h"

#include "engine/RenderThreadPool.h"

#include "engine/audio/ClipStreamReader.h"
#include "engine/devices/WaveInputDevice.h"
#include "engine/model/TempoMap.h"
#include "engine/playback/LiveMidiFifo.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include <chrono>
#include <thread>
#include <unordered_map>

namespace engine
{

namespace
{
// The time a full change between silent and audible takes: 240 samples at 48 kHz.
constexpr double muteRampSeconds = 0.005;

/** How many graphs hold each plugin; message thread only. */
std::unordered_map<const Plugin*, int>& getGraphUsers()
{
    // A plugin may be held by an old and a new graph at once; the count lets the last one to go
    // deinitialise it.
    static std::unordered_map<const Plugin*, int> users;
    return users;
}

/** What a plugin chain is given for a segment: the buffer and MIDI it works on, the segment's edit time. */
PluginRenderContext contextFor (const GraphSegment& seg, juce::AudioBuffer<float>& buffer, MidiMessageArray& midi,
                                double sampleRate, bool isRendering) noexcept
{
    PluginRenderContext context;
    // The context points at the caller's buffer and MIDI array, so it must not outlive them.
    context.destBuffer = &buffer;
    context.bufferStartSample = seg.startSample;
    context.bufferNumSamples = seg.numSamples;
    context.bufferForMidiMessages = &midi;
    context.editTime = {(double)seg.editSample / sampleRate, (double)(seg.editSample + seg.numSamples) / sampleRate};
    context.isPlaying = seg.playing;
    context.isRendering = isRendering;
    return context;
}
} // namespace

//======================================================================================================================
void DelayLine::prepare (int delaySamples)
{
    delay = std::max (0, delaySamples);
    // A fresh State, rather than a cleared one, leaves alone any other line that shares the old
    // one through continueFrom.
    state = std::make_shared<State>();
    state->ring.setSize (2, std::max (1, delay));
    state->ring.clear();
}

// Shares the previous line's ring instead of copying it, so the sound still inside comes out after
// a change of graph. The delays must be equal because the ring is exactly as long as the delay.
void DelayLine::continueFrom (const DelayLine& previous) noexcept
{
    if (previous.delay == delay && delay > 0 && previous.state != nullptr)
        state = previous.state;
}

void DelayLine::clear() noexcept
{
    if (state == nullptr)
        return;

    state->ring.clear();
    state->writePos = 0;
}

void DelayLine::process (juce::AudioBuffer<float>& buffer, int start, int numSamples) noexcept
{
    if (delay <= 0 || state == nullptr)
        return;

    auto& ring = state->ring;
    const auto writePos = state->writePos;
    int pos = writePos;

    for (int ch = 0; ch < std::min (2, buffer.getNumChannels()); ++ch)
    {
        auto* samples = buffer.getWritePointer (ch, start);
        auto* r = ring.getWritePointer (ch);
        pos = writePos;

        for (int i = 0; i < numSamples; ++i)
        {
            // The slot about to be overwritten holds the sample from delay steps ago. With a delay
            // of 3, the sample stored at position 0 is read when pos returns there three samples
            // later.
            const auto delayed = r[pos];
            r[pos] = samples[i];
            samples[i] = delayed;

            if (++pos == delay)
                pos = 0;
        }
    }

    // Each channel starts from the same writePos and ends at the same pos, so the position is
    // stored once, after both.
    state->writePos = pos;
}

//======================================================================================================================
void MidiDelayLine::prepare (int delaySamples, int capacity)
{
    delay = std::max (0, delaySamples);
    state.reset();

    // Without a delay there is no State, and process leaves the MIDI untouched.
    if (delay > 0)
    {
        state = std::make_shared<State>();
        state->ring.resize ((size_t)std::max (1, capacity));
    }
}

void MidiDelayLine::continueFrom (const MidiDelayLine& previous) noexcept
{
    // The ring sizes must match too, as a smaller ring taken over would hold fewer messages than
    // this line was prepared for.
    if (previous.delay == delay && delay > 0 && previous.state != nullptr && state != nullptr &&
        previous.state->ring.size() == state->ring.size())
        state = previous.state;
}

void MidiDelayLine::clear() noexcept
{
    // The clock runs on: due times are measured against it, and with the store empty nothing
    // refers to its old values.
    if (state != nullptr)
        state->head = state->count = 0;
}

void MidiDelayLine::process (MidiMessageArray& midi, int numSamples) noexcept
{
    if (delay <= 0 || state == nullptr)
        return;

    auto& s = *state;
    const auto capacity = s.ring.size();

    for (const auto& e : midi)
    {
        // The ring never grows here. Once it is full, the rest of this segment's messages are
        // dropped by the clear below.
        if (s.count == capacity)
            break;

        // With the clock at 1000, a message at offset 10 and a delay of 100 is due at 1110. In
        // segments of 64 it leaves in the one that starts at 1064, at offset 46.
        s.ring[(s.head + s.count) % capacity] = {s.clock + e.sampleOffset + delay, e};
        ++s.count;
    }

    midi.clear();
    const auto end = s.clock + numSamples;

    // Everything waits the same time, so the store is in the order things fall due.
    while (s.count > 0 && s.ring[s.head].due < end)
    {
        const auto& p = s.ring[s.head];
        const auto offset = juce::jlimit (0.0, (double)(numSamples - 1), p.due - s.clock);
        midi.addRaw (p.event.data, p.event.size, offset, p.event.source);
        s.head = (s.head + 1) % capacity;
        --s.count;
    }

    s.clock = end;
}

//======================================================================================================================
void ControllerChase::clear() noexcept
{
    // Emptying the channel mask is enough, because set refills a channel's values the first time
    // it meets that channel again.
    channels = 0;
}

bool ControllerChase::isChased (const juce::uint8* data) noexcept
{
    const auto status = data[0] & 0xf0;
    // Only state that lasts is kept: controllers below numControllers, program changes and pitch
    // bend. Notes and pressure are left out.
    return (status == 0xb0 && data[1] < numControllers) || status == 0xc0 || status == 0xe0;
}

void ControllerChase::set (const juce::uint8* data) noexcept
{
    if (!isChased (data))
        return;

    const auto ch = (size_t)(data[0] & 0x0f);

    if ((channels & (1u << ch)) == 0)
    {
        // Marks all of the channel's values as not seen, since -1 lies outside the range of each;
        // addTo sends only those at 0 or above.
        controllers[ch].fill (-1);
        program[ch] = -1;
        pitchWheel[ch] = -1;
        channels = (juce::uint16) (channels | (1u << ch));
    }

    switch (data[0] & 0xf0)
    {
    case 0xb0:
        controllers[ch][data[1]] = (juce::int8) (data[2] & 0x7f);
        break;
    case 0xc0:
        program[ch] = (juce::int8) (data[1] & 0x7f);
        break;
    default:
        // Joins two 7-bit halves, low one first: bytes 0x00 and 0x40 give 8192, the centre. The
        // highest value, 16383, fits the signed 16 bits.
        pitchWheel[ch] = (juce::int16) ((data[1] & 0x7f) | ((data[2] & 0x7f) << 7));
        break;
    }
}

void ControllerChase::addTo (MidiMessageArray& midi, double sampleOffset) const noexcept
{
    for (int ch = 0; ch < 16; ++ch)
    {
        if ((channels & (1u << ch)) == 0)
            continue;

        const auto& cc = controllers[(size_t)ch];
        const auto channel = ch + 1;

        // Bank select goes out before the program change, because a synth applies the bank to the
        // program change that follows. The loop at the end skips both numbers so that they aren't
        // sent twice.
        for (const int bank : {0, 32})
            if (cc[(size_t)bank] >= 0)
                midi.addController (channel, bank, cc[(size_t)bank], sampleOffset);

        if (const auto p = program[(size_t)ch]; p >= 0)
        {
            const juce::uint8 data[]{(juce::uint8) (0xc0 | ch), (juce::uint8)p};
            midi.addRaw (data, 2, sampleOffset);
        }

        if (const auto pw = pitchWheel[(size_t)ch]; pw >= 0)
        {
            const juce::uint8 data[]{(juce::uint8) (0xe0 | ch), (juce::uint8) (pw & 0x7f), (juce::uint8) (pw >> 7)};
            midi.addRaw (data, 3, sampleOffset);
        }

        for (int number = 0; number < numControllers; ++number)
            if (number != 0 && number != 32 && cc[(size_t)number] >= 0)
                midi.addController (channel, number, cc[(size_t)number], sampleOffset);
    }
}

//======================================================================================================================
MidiClipNode::MidiClipNode (EditItemID id, double clipStartBeat, std::vector<Event> sortedEvents,
                            juce::uint16 channelsUsed)
    : clipID (id)
    , startBeat (clipStartBeat)
    , events (std::move (sortedEvents))
    , channels (channelsUsed)
{
    // Keeps the chaseable events apart, still sorted by beat, so a jump needn't walk through every
    // note of the clip.
    for (const auto& e : events)
        if (ControllerChase::isChased (e.data))
            chasedEvents.push_back (e);
}

// Replays the events from the start of the clip into the chase, each overwriting the value before
// it, so the last one before the position stands. An event exactly on beforeBeat is left to
// process, which starts at that beat.
void MidiClipNode::chase (ControllerChase& chase, double beforeBeat) const noexcept
{
    for (const auto& e : chasedEvents)
    {
        if (e.beat >= beforeBeat)
            break;

        chase.set (e.data);
    }
}

void MidiClipNode::process (MidiMessageArray& midi, const GraphSegment& seg, double sampleRate) noexcept
{
    if (!seg.playing || seg.tempoMap == nullptr)
        return;

    const auto& map = *seg.tempoMap;
    // Both ends come from the same formula, so one segment's b1 is the next one's b0. As the range
    // includes b0 but not b1, an event on the border plays once.
    const auto b0 = map.toBeats ((double)seg.editSample / sampleRate);
    const auto b1 = map.toBeats ((double)(seg.editSample + seg.numSamples) / sampleRate);

    auto it =
        std::lower_bound (events.begin(), events.end(), b0, [] (const Event& e, double beat) { return e.beat < beat; });

    for (; it != events.end() && it->beat < b1; ++it)
    {
        const auto offset = map.toTime (it->beat) * sampleRate - (double)seg.editSample;
        // Rounds to the nearest sample and keeps it inside the segment: at offset 511.7 of 512
        // samples, rounding gives 512 and the clamp 511.
        midi.addRaw (it->data, it->size, juce::jlimit (0.0, (double)(seg.numSamples - 1), std::floor (offset + 0.5)));
    }
}

//======================================================================================================================
void GraphPlugin::prepareWidth (int blockSize)
{
    const auto width = juce::jlimit (1, 64, plugin->getNumOutputChannelsGivenInputs (2));

    // Without an own buffer, apply lets the plugin work on the track's stereo buffer directly. The
    // own buffer is indexed with the same start sample as that one, so blockSize has to reach the
    // end of the furthest range apply is given.
    if (width != 2)
    {
        ownBuffer = std::make_unique<juce::AudioBuffer<float>> (width, std::max (1, blockSize));
        ownBuffer->clear();
    }
}

void GraphPlugin::apply (const PluginRenderContext& context) noexcept
{
    if (ownBuffer == nullptr || context.destBuffer == nullptr)
    {
        plugin->applyToBuffer (context);
        return;
    }

    auto& stereo = *context.destBuffer;
    auto& own = *ownBuffer;
    const auto start = context.bufferStartSample, n = context.bufferNumSamples;
    const auto width = own.getNumChannels();

    if (width == 1)
    {
        // A mono plugin gets the average of both sides: 0.8 on the left and 0.4 on the right make
        // 0.6.
        own.copyFromWithRamp (0, start, stereo.getReadPointer (0, start), n, 0.5f, 0.5f);
        own.addFrom (0, start, stereo, 1, start, n, 0.5f);
    }
    else
    {
        // A wider plugin finds the stereo signal in its first two channels and silence in the
        // others, not what it left there last time.
        for (int ch = 0; ch < width; ++ch)
            if (ch < 2)
                own.copyFrom (ch, start, stereo, ch, start, n);
            else
                own.clear (ch, start, n);
    }

    auto inOwnWidth = context;
    // Only the buffer is exchanged; the MIDI, the sample range and the edit time stay those of the
    // track.
    inOwnWidth.destBuffer = &own;
    plugin->applyToBuffer (inOwnWidth);

    // For a mono plugin the index stays at 0, so its one channel goes to both sides. Of a wider
    // one, the first two channels are kept.
    for (int ch = 0; ch < 2; ++ch)
        stereo.copyFrom (ch, start, own, std::min (ch, width - 1), start, n);
}

//======================================================================================================================
TrackNode::TrackNode (Track::Ptr t, int block, int blocksPerPass)
    : track (std::move (t))
    , audioTrack (dynamic_cast<AudioTrack*> (track.get()))
    , blockSize (std::max (1, block))
    , buffer (2, blockSize * std::max (1, blocksPerPass))
    , input (2, blockSize * std::max (1, blocksPerPass))
    , scratch (2, blockSize * std::max (1, blocksPerPass))
    , pieceGains ((size_t)std::max (1, blocksPerPass) + 1)
{
    // A new AudioBuffer's contents are undefined. scratch is left as it is, since runChain writes
    // the range it uses before reading it.
    buffer.clear();
    input.clear();
}

// The serial path. Summing straight after rendering fills a destination's input before that node,
// later in the order, comes to render.
void TrackNode::process (juce::AudioBuffer<float>& master, PlaybackGraph& graph, const GraphSegment& seg) noexcept
{
    render (graph, seg);
    sumInto (master, seg);
}

bool TrackNode::usesBuses() const noexcept
{
    return std::any_of (plugins.begin(), plugins.end(),
                        [] (const GraphPlugin& p) { return p.sendBus >= 0 || p.returnBus >= 0; });
}

namespace
{
/** The piece of a segment that starts `offset` samples into it; only the first piece starts, jumps or stops. */
GraphSegment pieceOf (const GraphSegment& seg, int offset, int length) noexcept
{
    auto piece = seg;
    piece.startSample += offset;
    piece.inputStart += offset;
    piece.editSample += offset;
    // A segment of 1200 samples in blocks of 512 becomes pieces of 512, 512 and 176.
    piece.numSamples = std::min (length, seg.numSamples - offset);

    // Repeating these flags would chase the controllers, silence notes and reset plugins again in
    // the middle of the segment.
    if (offset > 0)
        piece.jumped = piece.drainLiveMidi = piece.allNotesOff = piece.resetPlugins = false;

    return piece;
}
} // namespace

// Renders the segment piece by piece into buffer without adding it anywhere. The fade of each
// piece is kept in pieceGains, because the summing may happen later, when audibleCurrent has
// already moved on.
void TrackNode::render (PlaybackGraph& graph, const GraphSegment& seg) noexcept
{
    size_t index = 0;

    for (int offset = 0; offset < seg.numSamples && index < pieceGains.size(); offset += blockSize, ++index)
    {
        const auto piece = pieceOf (seg, offset, blockSize);
        graph.applyAutomation (automatedParameters, (double)(piece.editSample + piece.numSamples) / graph.sampleRate);
        // Taken before the call, since renderPiece advances audibleCurrent through its reference.
        const auto from = audibleCurrent;
        renderPiece (graph.buses, piece, graph.sampleRate, graph.isRendering, audibleCurrent);
        pieceGains[index] = {from, audibleCurrent};
    }
}

// Gathers the MIDI first, then the track's own audio, and delays both to match what the routed
// tracks bring. Only then are those tracks and the monitored inputs added and the plugin chain
// run, so the order of these steps is part of the alignment. The fade is only worked out here:
// sends apply it in runChain and the track's output gets it in sumPiecesInto.
void TrackNode::renderPiece (GraphBuses& buses, const GraphSegment& seg, double sampleRate, bool isRendering,
                             float& audible) noexcept
{
    const auto start = seg.startSample, n = seg.numSamples;
    midi.clear();

    // A track whose first clip plays through the whole piece has it written over the last piece's sound, rather
    // than cleared first and added to.
    const auto firstReplaces = !waveClips.empty() && waveClips.front()->fillsWhole (seg);

    if (!firstReplaces)
        buffer.clear (start, n);

    if (seg.drainLiveMidi && audioTrack != nullptr)
        audioTrack->getLiveMidiFifo().drainInto (midi, 0.0);

    // Stop and every jump (start, relocation, loop wrap) release held notes and the sustain pedal.
    if (hasInstrument && (seg.allNotesOff || seg.jumped))
        for (int ch = 1; ch <= 16; ++ch)
        {
            midi.addController (ch, 123, 0, 0.0);
            midi.addController (ch, 64, 0, 0.0);
        }

    // Each channel's controllers as they stand at the position, so a jump sounds as playing up to it would.
    if (seg.jumped && seg.playing && seg.tempoMap != nullptr && !midiClips.empty())
    {
        // Clips that have already ended are chased too, so a controller they left set still holds.
        // Where clips share a channel, the later one in midiClips wins.
        const auto beat = seg.tempoMap->toBeats ((double)seg.editSample / sampleRate);
        chase.clear();

        for (auto& clip : midiClips)
            if (clip->getStartBeat() < beat)
                clip->chase (chase, beat);

        chase.addTo (midi, 0.0);
    }

    for (size_t i = 0; i < waveClips.size(); ++i)
        waveClips[i]->process (buffer, seg, monoContent ? 1 : 2, i == 0 && firstReplaces);

    // Has to come before the routed tracks and inputs are added, as it overwrites the right
    // channel.
    if (monoContent)
        buffer.copyFrom (1, start, buffer, 0, start, n);

    for (auto& clip : midiClips)
        clip->process (midi, seg, sampleRate);

    // Live, chased and clip messages were appended source by source. midiDelay needs them in time
    // order, because it releases from the head of its ring only.
    midi.sortByTimestamp();

    if (seg.resetPlugins) // a relocation: nothing from before it comes out of the alignment delays
    {
        contentDelay.clear();
        outputDelay.clear();
        midiDelay.clear();
    }

    // An instrument's notes wait for the routed tracks as the clips do; its own latency is in the chain.
    midiDelay.process (midi, n);

    // The own content waits for what the routed tracks bring with their latency.
    contentDelay.process (buffer, start, n);

    // The feeding tracks have already added themselves to input, with their fades applied.
    for (int ch = 0; ch < 2 && fed; ++ch)
        buffer.addFrom (ch, start, input, ch, start, n);

    // Monitored inputs go through the chain like the track's own content; a mono input feeds both sides.
    for (auto& in : monitoredInputs)
    {
        const auto& block = in->getLastBlock();
        // The device's last block may be shorter than the segment. Once inputStart passes its end,
        // len is zero or less and nothing is added.
        const auto len = std::min (n, in->getLastBlockSize() - seg.inputStart);

        for (int ch = 0; ch < 2 && len > 0; ++ch)
            buffer.addFrom (ch, start, block, std::min (ch, block.getNumChannels() - 1), seg.inputStart, len);
    }

    // Read once, so the whole piece fades towards one target even if it is changed meanwhile.
    const auto target = audibleTarget.load (std::memory_order_relaxed);
    auto next = target;

    if (audible != target)
    {
        // The step is limited by the length of the piece: at 48 kHz, 64 samples allow about 0.27,
        // so going from 0 to 1 takes four pieces, while 512 samples do it in one.
        const auto maxChange = (float)(n / (muteRampSeconds * sampleRate));
        next = target > audible ? std::min (target, audible + maxChange) : std::max (target, audible - maxChange);
    }

    const auto context = contextFor (seg, buffer, midi, sampleRate, isRendering);
    runChain (buses, context, seg.resetPlugins, audible, next);

    outputDelay.process (buffer, start, n);
    audible = next;
}

void TrackNode::sumInto (juce::AudioBuffer<float>& master, const GraphSegment& seg) noexcept
{
    sumPiecesInto (master, seg, 0, (int)pieceGains.size());
}

// Adds a range of pieces to the destination, each with the fade that render stored for it. It
// changes nothing in this node and touches only the samples of its own pieces, so calls for
// separate ranges can run at the same time.
void TrackNode::sumPiecesInto (juce::AudioBuffer<float>& master, const GraphSegment& seg, int firstPiece,
                               int endPiece) noexcept
{
    if (sendsOnly)
        return;

    // A routed track goes into its destination's input, and reaches the master only through that
    // track.
    auto& dest = destination != nullptr ? destination->input : master;
    auto index = (size_t)std::max (0, firstPiece);
    const auto end = std::min (pieceGains.size(), (size_t)std::max (0, endPiece));

    for (auto offset = (int)index * blockSize; offset < seg.numSamples && index < end; offset += blockSize, ++index)
    {
        const auto start = seg.startSample + offset, n = std::min (blockSize, seg.numSamples - offset);
        const auto [from, to] = pieceGains[index];

        // A steady gain needs no ramp, and a piece that is silent throughout is skipped.
        if (from == to)
        {
            if (to > 0.0f)
                for (int ch = 0; ch < 2; ++ch)
                    dest.addFrom (ch, start, buffer, ch, start, n, to);
        }
        else
        {
            for (int ch = 0; ch < 2; ++ch)
                dest.addFromWithRamp (ch, start, buffer.getReadPointer (ch, start), n, from, to);
        }
    }
}

// Takes the plugins in order on the track's buffer. Sends and returns are handled here and never
// reach apply; a disabled plugin is replaced by its delay. A reset covers the delays as well as
// the plugin, or sound from before a jump would still come out of them.
void TrackNode::runChain (GraphBuses& buses, const PluginRenderContext& context, bool resetPlugins, float audibleFrom,
                          float audibleTo) noexcept
{
    const auto start = context.bufferStartSample, n = context.bufferNumSamples;

    for (auto& p : plugins)
    {
        if (resetPlugins)
        {
            p.plugin->reset();

            if (p.delay != nullptr)
                p.delay->clear();

            if (p.ownDelay != nullptr)
                p.ownDelay->clear();
        }

        if (p.sendBus >= 0)
        {
            // A send taps the signal here; a muted or unsoloed track sends nothing.
            const auto db = VolumeAndPanPlugin::positionToDb (p.sendGain->getCurrentValue());
            const auto gain = p.enabled && db > -90.0f ? juce::Decibels::decibelsToGain (db) : 0.0f;

            // A negative value means that no piece has been sent yet, so the first starts at its
            // own gain instead of fading in.
            if (p.lastSendGain < 0.0f)
                p.lastSendGain = gain;

            // The track's buffer hasn't been faded yet, so the send includes the fade itself: a
            // gain of 0.5 on a track going silent ramps from 0.5 to 0.
            const auto g0 = p.lastSendGain * audibleFrom, g1 = gain * audibleTo;
            p.lastSendGain = gain;

            // A silent send may be skipped only without a delay: a delay must go on running to let
            // out what it holds and stay in time.
            if (g0 == 0.0f && g1 == 0.0f && p.delay == nullptr)
                continue;

            for (int ch = 0; ch < 2; ++ch)
                scratch.copyFromWithRamp (ch, start, buffer.getReadPointer (ch, start), n, g0, g1);

            if (p.delay != nullptr)
                p.delay->process (scratch, start, n);

            auto& bus = buses.buffers[(size_t)p.sendBus];

            for (int ch = 0; ch < 2; ++ch)
                bus.addFrom (ch, start, scratch, ch, start, n);

            continue;
        }

        if (p.returnBus >= 0)
        {
            // ownDelay holds back the track's own signal, and delay the bus, before the two are
            // added. Both run even when the return is disabled, so switching it on finds them up
            // to date.
            if (p.ownDelay != nullptr)
                p.ownDelay->process (buffer, start, n);

            auto& bus = buses.buffers[(size_t)p.returnBus];

            if (p.delay != nullptr)
            {
                // Delayed in scratch, as the bus itself may still be read by another return.
                for (int ch = 0; ch < 2; ++ch)
                    scratch.copyFrom (ch, start, bus, ch, start, n);

                p.delay->process (scratch, start, n);

                if (p.enabled)
                    for (int ch = 0; ch < 2; ++ch)
                        buffer.addFrom (ch, start, scratch, ch, start, n);
            }
            else if (p.enabled)
            {
                for (int ch = 0; ch < 2; ++ch)
                    buffer.addFrom (ch, start, bus, ch, start, n);
            }

            continue;
        }

        if (!p.enabled)
        {
            // Bypass keeps the plugin's latency, so timing never shifts.
            if (p.delay != nullptr)
                p.delay->process (buffer, start, n);

            continue;
        }

        // The plugin starts from silence, so nothing that comes earlier in the chain passes
        // through it.
        if (p.clearsInput)
            buffer.clear (start, n);

        p.apply (context);
    }
}

//======================================================================================================================
PlaybackGraph::PlaybackGraph (double rate, int block, bool rendering, int blocksPerPass)
    : sampleRate (rate)
    , blockSize (std::max (1, block))
    , isRendering (rendering)
    , maxSegmentSamples (blockSize * std::max (1, blocksPerPass))
    , masterMidi (256)
{
}

// Gives back what acquirePlugins counted, by walking the same list again; the chains must
// therefore not change in between. A graph that never acquired its plugins leaves them alone.
PlaybackGraph::~PlaybackGraph()
{
    if (!pluginsAcquired)
        return;

    auto& users = getGraphUsers();

    for (auto& p : getPlugins())
        if (auto it = users.find (p.get()); it != users.end() && --it->second <= 0)
        {
            users.erase (it);

            if (p->isInitialised())
                p->deinitialise();
        }
}

// Counts each place a plugin has in the graph. Calling it again does nothing, so one release in
// the destructor balances it.
void PlaybackGraph::acquirePlugins()
{
    if (pluginsAcquired)
        return;

    pluginsAcquired = true;
    auto& users = getGraphUsers();

    for (auto& p : getPlugins())
        ++users[p.get()];
}

// Without a readAutomation flag the curves are always followed. With the flag off, each parameter
// is told to leave its automation instead.
void PlaybackGraph::applyAutomation (const std::vector<AutomatableParameter::Ptr>& parameters,
                                     double editTime) const noexcept
{
    if (readAutomation == nullptr || readAutomation->load (std::memory_order_relaxed))
    {
        for (auto& param : parameters)
            param->applyAutomation (editTime);
    }
    else
    {
        for (auto& param : parameters)
            param->leaveAutomation();
    }
}

// Buses and track inputs are added to by several nodes, so they are cleared before any track runs.
// The master chain needs the complete sum and starts after the last track.
void PlaybackGraph::process (juce::AudioBuffer<float>& output, const GraphSegment& seg) noexcept
{
    const auto start = seg.startSample, n = seg.numSamples;

    for (int ch = 0; ch < std::min (2, output.getNumChannels()); ++ch)
        output.clear (ch, start, n);

    for (size_t bus = 0; bus < buses.buffers.size(); ++bus)
        if (buses.used[bus])
            buses.buffers[bus].clear (start, n);

    for (auto& track : tracks)
        track->clearInput (start, n);

    processTracks (output, seg);

    // The master chain in the same pieces as the tracks, its curves read at each piece's end and the faders ramping
    // to them across it.
    for (int offset = 0; offset < n; offset += blockSize)
    {
        const auto piece = pieceOf (seg, offset, blockSize);
        applyAutomation (automatedParameters, (double)(piece.editSample + piece.numSamples) / sampleRate);
        // The master chain has no MIDI source; clearing the array per piece keeps anything written
        // to it from reaching the next one.
        masterMidi.clear();
        const auto context = contextFor (piece, output, masterMidi, sampleRate, isRendering);

        for (auto& p : masterPlugins)
        {
            if (piece.resetPlugins)
            {
                p.plugin->reset();

                if (p.delay != nullptr)
                    p.delay->clear();
            }

            if (p.enabled)
                p.apply (context);
            else if (p.delay != nullptr)
                p.delay->process (output, piece.startSample, piece.numSamples);
        }

        if (masterVolume != nullptr)
        {
            if (piece.resetPlugins)
                masterVolume->reset();

            masterVolume->applyToBuffer (context);
        }
    }

    // Measured after the master volume, so the levels are those of the finished output.
    if (masterLevels != nullptr)
        masterLevels->processBuffer (output, start, n);
}

void PlaybackGraph::renderInParallel (RenderThreadPool* threads)
{
    // A null pool selects the serial path, as one thread or a single track has nothing to share
    // out.
    pool = threads != nullptr && threads->getConcurrency() > 1 && tracks.size() > 1 ? threads : nullptr;

    for (size_t j = 0; j < tracks.size(); ++j)
    {
        auto& node = *tracks[j];
        node.waitsFor.clear();
        node.feeders.clear();

        // The nodes come fed before feeding; one that would come later (a route cut at a loop) adds nothing here
        // in the serial order either.
        for (size_t i = 0; i < j; ++i)
            if (tracks[i]->destination == &node && !tracks[i]->sendsOnly)
            {
                node.waitsFor.push_back ((int)i);
                node.feeders.push_back (tracks[i].get());
            }

        for (size_t i = 0; i < j; ++i)
        {
            // Two sends to one bus must not overlap either: both add to the same buffer, and the
            // order of float additions affects the result. If tracks 0 and 2 send to a bus and
            // track 3 returns it, 2 waits for 0, and 3 for both.
            bool sharesABus = false;

            for (const auto& mine : node.plugins)
                for (const auto& theirs : tracks[i]->plugins)
                    for (const auto bus : {mine.sendBus, mine.returnBus})
                        sharesABus = sharesABus || (bus >= 0 && (bus == theirs.sendBus || bus == theirs.returnBus));

            if (sharesABus && std::find (node.waitsFor.begin(), node.waitsFor.end(), (int)i) == node.waitsFor.end())
                node.waitsFor.push_back ((int)i);
        }
    }
}

void PlaybackGraph::processTracks (juce::AudioBuffer<float>& output, const GraphSegment& seg) noexcept
{
    if (pool == nullptr)
    {
        for (auto& track : tracks)
            track->process (output, *this, seg);

        return;
    }

    // The number grows with each pass, so passesDone never has to be set back between passes.
    const auto pass = ++passes;

    pool->parallelForInOrder ((int)tracks.size(),
                              [this, &seg, &output, pass] (int index)
                              {
                                  auto& node = *tracks[(size_t)index];

                                  // Waits only for nodes of lower index, so two nodes can't wait
                                  // for each other. After 64 yields it sleeps for 20 microseconds
                                  // at a time, to leave the processor to the threads that are
                                  // rendering.
                                  for (const auto earlier : node.waitsFor)
                                      for (int round = 0;
                                           tracks[(size_t)earlier]->passesDone.load (std::memory_order_acquire) < pass;
                                           ++round)
                                          if (round < 64)
                                              std::this_thread::yield();
                                          else
                                              std::this_thread::sleep_for (std::chrono::microseconds (20));

                                  // The receiving node adds its feeders itself, so one thread
                                  // writes its input, in graph order.
                                  for (auto* feeder : node.feeders)
                                      feeder->sumInto (output, seg);

                                  node.render (*this, seg);
                                  // Pairs with the acquire above: a waiting thread that sees this
                                  // pass also sees the node's finished buffer, gains and bus
                                  // contributions.
                                  node.passesDone.store (pass, std::memory_order_release);
                              });

    // The master's inputs in graph order, sample for sample as the serial render adds them, with the segment cut
    // into runs of blocks summed on the pool: one thread adding every track alone is a large part of a render.
    const auto numPieces = (seg.numSamples + blockSize - 1) / blockSize;
    const auto piecesPerRun = std::max (1, samplesPerSumRun / blockSize);
    // Rounded up, so a remainder gets its own run: 100 pieces in runs of 8 make 13 runs, the last
    // with 4.
    const auto numRuns = (numPieces + piecesPerRun - 1) / piecesPerRun;

    pool->parallelFor (numRuns,
                       [this, &seg, &output, piecesPerRun] (int run)
                       {
                           // Each run takes the tracks in the same order but writes its own
                           // stretch of samples, so no two threads add to the same one. Routed
                           // tracks were added by their destinations.
                           for (auto& track : tracks)
                               if (track->destination == nullptr)
                                   track->sumPiecesInto (output, seg, run * piecesPerRun, (run + 1) * piecesPerRun);
                       });
}

// Lists a plugin once for each place it has in the graph, as the counting in acquirePlugins and
// the destructor relies on both seeing the same entries.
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

// Both the clip and the file must match, since a clip may have been given another file. The shared
// pointer keeps the reader alive even after this graph is gone.
std::shared_ptr<ClipStreamReader> PlaybackGraph::findReader (EditItemID clip, const juce::File& file) const
{
    for (auto& t : tracks)
        for (auto& w : t->waveClips)
            if (w->getDescription().clipID == clip && w->getReader() != nullptr && w->getReader()->getFile() == file)
                return w->getReader();

    return {};
}

// The pointer belongs to the graph and is valid only as long as the graph is; null when the track
// has no node here.
TrackNode* PlaybackGraph::findTrackNode (const Track& track) const
{
    for (auto& t : tracks)
        if (t->track.get() == &track)
            return t.get();

    return nullptr;
}

WaveClipNode* PlaybackGraph::findWaveClip (EditItemID clip) const
{
    for (auto& t : tracks)
        for (auto& w : t->waveClips)
            if (w->getDescription().clipID == clip)
                return w.get();

    return nullptr;
}

} // namespace engine
