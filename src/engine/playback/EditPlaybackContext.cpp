/*
 * Connects an edit to the audio device: it builds playback graphs on the message thread and
 * renders the current one block by block on the audio thread. Transport requests travel through a
 * FIFO of numbered commands that renderBlock applies first, while loop, click and recording
 * settings are atomics. Changes in the edit's tree either update the running graph in place or ask
 * for a rebuild, which publishes a replacement. Position and the pending flags belong to the block
 * rendering, and what it reached is handed back through atomics and a playhead snapshot.
 */
#include "engine/playback/EditPlaybackContext.h"

#include "engine/Identifiers.h"
#include "engine/audio/ClipStreamReader.h"
#include "engine/model/Edit.h"
#include "engine/model/WaveAudioClip.h"
#include "engine/playback/GraphBuilder.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/PluginCache.h"
#include "engine/recording/InputDeviceInstance.h"
#include "engine/recording/RecordingWriter.h"

namespace engine
{

EditPlaybackContext::EditPlaybackContext (TransportControl& t)
    : edit (t.edit)
    , transport (t)
{
    renderBuffer.setSize (2, blockSize);
    click.prepare (sampleRate);
    edit.state.addListener (this);
    // Replaced graphs are collected from this timer on the message thread, four times a second,
    // which keeps that work out of the audio callback.
    startTimer (retireTimer, 250);
}

EditPlaybackContext::~EditPlaybackContext()
{
    // Timers, the pending update and the tree listener go first, so none of them can start a
    // rebuild or touch members while the rest is taken apart.
    stopTimer (retireTimer);
    stopTimer (midiDrainTimer);
    cancelPendingUpdate();
    edit.state.removeListener (this);

    // A recording still running is stopped while the graph and the stream exist.
    if (writer != nullptr)
        stopRecording (false);

    releaseGraph();

    if (streamRunning)
        RealtimeSnapshotClock::getInstance().streamStopped (stream);

    masterReference.clear();
}

void EditPlaybackContext::releaseGraph()
{
    if (auto graph = graphs.get())
        for (auto& p : graph->getPlugins())
            if (p->isInitialised())
                p->deinitialise();

    graphs.publish (nullptr);
}

//======================================================================================================================
void EditPlaybackContext::deviceAboutToStart (double newRate, int maxBlockSize, int outputLatencySamples,
                                              int inputLatencySamples)
{
    // Unusable device values are ignored and the previous setup stays as it was.
    if (newRate <= 0.0 || maxBlockSize <= 0)
        return;

    // The position is counted in samples, so it is rescaled to stay at the same edit time: 88200
    // at 44100 Hz becomes 96000 at 48000 Hz, both 2 s. This needs the old rate and so comes before
    // sampleRate is replaced.
    if (newRate != sampleRate)
        position = (juce::int64)std::llround ((double)position * newRate / sampleRate);

    sampleRate = newRate;
    blockSize = maxBlockSize;
    outputLatency = std::max (0, outputLatencySamples);
    inputLatency.store (std::max (0, inputLatencySamples));
    renderBuffer.setSize (2, blockSize);
    click.prepare (sampleRate);

    // The device may be set up again without a stop in between, and the stream is then registered
    // just once.
    if (!streamRunning)
    {
        stream = RealtimeSnapshotClock::getInstance().streamStarted();
        streamRunning = true;
    }

    // This has to be set before the rebuild, which returns early while it is false.
    prepared = true;
    rebuildGraphNow();
}

void EditPlaybackContext::deviceStopped()
{
    prepared = false;
    graphs.publish (nullptr);

    if (streamRunning)
    {
        RealtimeSnapshotClock::getInstance().streamStopped (stream);
        streamRunning = false;
    }

    // Collection comes last, after the graph has been withdrawn and the clock told that the stream
    // ended.
    graphs.collectRetired();
}

//======================================================================================================================
void EditPlaybackContext::rebuildGraphNow()
{
    // An update still waiting would only repeat this build, which already takes in the changes
    // behind it.
    cancelPendingUpdate();

    if (!prepared)
        return;

    // The options carry a raw pointer to the previous graph, and this shared pointer keeps that
    // graph alive until the build is done.
    const auto previous = graphs.get();
    GraphOptions options;
    options.sampleRate = sampleRate;
    options.blockSize = blockSize;
    options.previous = previous.get();
    options.monitoredInputs = getMonitoredInputs();

    std::shared_ptr<PlaybackGraph> graph = GraphBuilder::build (edit, options);
    graph->masterLevels = &masterLevels;

    double longestTail = 0.0;

    // The longest plugin tail decides how long the output must stay quiet before the graph may
    // rest, so a long reverb isn't cut short.
    for (auto& p : graph->getPlugins())
        longestTail = std::max (longestTail, p->getTailLengthSeconds());

    graph->quietSecondsBeforeRest = GraphRest::quietSecondsFor (longestTail);

    for (auto& track : graph->tracks)
        graph->hearsInputs = graph->hearsInputs || !track->monitoredInputs.empty();
    // From here on the audio thread can pick the graph up, so its levels, rest time and input flag
    // have to be filled in above.
    graphs.publish (std::move (graph));
    ++numRebuilds;
}

void EditPlaybackContext::triggerRebuild()
{
    // Several changes in a row collapse into one asynchronous rebuild. Before a device is prepared
    // nothing is queued, as deviceAboutToStart builds the graph itself.
    if (prepared)
        triggerAsyncUpdate();
}

void EditPlaybackContext::handleAsyncUpdate()
{
    rebuildGraphNow();
}

void EditPlaybackContext::timerCallback (int timerID)
{
    if (timerID == retireTimer)
    {
        graphs.collectRetired();
        return;
    }

    // A MIDI take's messages come off the MIDI thread's FIFO every 20 ms.
    for (auto* instance : inputInstances)
        if (instance->owner.isMidi())
            instance->drainRecordedMidi();
}

void EditPlaybackContext::updateAudibleGains()
{
    // The gains are changed inside the published graph, which saves a rebuild for each mute or
    // solo.
    if (auto graph = graphs.get())
        GraphBuilder::updateAudibleGains (edit, const_cast<PlaybackGraph&> (*graph));
}

//======================================================================================================================
juce::int64 EditPlaybackContext::toSamples (double seconds) const noexcept
{
    return (juce::int64)std::llround (seconds * sampleRate);
}

juce::uint64 EditPlaybackContext::post (Command command)
{
    // The number lets a caller tell when its command has run, by comparing it with
    // commandsApplied, which the audio thread sets.
    command.sequence = ++nextSequence;
    const auto scope = commandFifo.write (1);

    if (scope.blockSize1 + scope.blockSize2 == 0)
    {
        // Only a device that stopped calling us lets the FIFO fill up; the newest command still wins.
        jassertfalse;
        return command.sequence;
    }

    // The single slot lies in the first or the second block, depending on where the FIFO wraps.
    // The scoped write releases it when scope is destroyed, so the audio thread can't see a
    // command that is half copied.
    commands[(size_t)(scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)] = command;
    return command.sequence;
}

juce::uint64 EditPlaybackContext::postPlay (double startSeconds, bool withCountIn, double recordSeconds)
{
    Command c;
    c.type = Command::Type::play;
    c.seconds = startSeconds;
    c.countIn = withCountIn;

    // The count-in is worked out here, at the record point, so the audio thread receives finished
    // numbers. In 4/4 at 120 quarter notes a minute, stepBeats is 1 and stepSeconds 1 / 2 = 0.5;
    // in 6/8 at that tempo they are 1.5 and 0.75.
    if (withCountIn)
    {
        const auto map = edit.tempoSequence.getTempoMap();
        const auto& section = map->getTimeSigSectionAt (recordSeconds);
        c.countInInfo.recordTime = recordSeconds;
        c.countInInfo.stepBeats = ClickGenerator::getStepBeats (section.numerator, section.denominator);
        c.countInInfo.barLengthBeats = section.barLengthBeats;
        c.countInInfo.stepSeconds = c.countInInfo.stepBeats / map->getBeatsPerSecondAt (recordSeconds);
    }

    return post (c);
}

juce::uint64 EditPlaybackContext::postStop()
{
    Command c;
    c.type = Command::Type::stop;
    return post (c);
}

juce::uint64 EditPlaybackContext::postSetPosition (double seconds)
{
    Command c;
    c.type = Command::Type::locate;
    c.seconds = seconds;
    return post (c);
}

void EditPlaybackContext::setLoop (bool shouldLoop, TimeRange range) noexcept
{
    // The range is stored before the switch, so a block that sees looping turn on also finds the
    // new range.
    loopStart.store (range.start);
    loopEnd.store (range.end);
    looping.store (shouldLoop);
}

void EditPlaybackContext::setClick (bool enabled, float gain) noexcept
{
    // The gain goes in before the switch, so the first click after enabling already has the right
    // level.
    clickGain.store (gain);
    clickEnabled.store (enabled);
}

void EditPlaybackContext::setRecording (bool r) noexcept
{
    recording.store (r);
}

void EditPlaybackContext::primeReaders (double seconds, int timeoutMs)
{
    const auto graph = graphs.get();

    if (graph == nullptr)
        return;

    // There is one deadline for all clips together, so the wait doesn't grow with their number. A
    // negative timeout counts as 0.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)std::max (0, timeoutMs);
    const auto start = toSamples (seconds);
    const auto ls = toSamples (loopStart.load()), le = toSamples (loopEnd.load());
    const bool loopOn = looping.load() && le > ls;

    // Every clip learns what it will want from there (nothing, for most of a long edit); then the wait is for the
    // clips due within the first moments.
    for (auto& track : graph->tracks)
        for (auto& clip : track->waveClips)
            if (auto& reader = clip->getReader(); reader != nullptr)
                reader->requestWindow (clip->getWindowAt (start, loopOn ? ls : 0, loopOn ? le : 0));

    // Waiting begins after the requests have gone to all clips, so the later ones can load while
    // an earlier one is waited for.
    for (auto& track : graph->tracks)
        for (auto& clip : track->waveClips)
            if (auto& reader = clip->getReader(); reader != nullptr)
                if (const auto window = clip->getWindowAt (start);
                    !window.isEmpty() && window.ranges[0].leadSeconds < ClipStreamReader::urgentSeconds)
                {
                    // The time is read again for each clip to find what is left: with 200 ms
                    // allowed and 150 spent on the first clip, the next may wait 50. Past the
                    // deadline the wait is 0.
                    const auto now = juce::Time::getMillisecondCounter();
                    reader->waitUntilLoaded (std::max<juce::int64> (0, window.ranges[0].start),
                                             now < deadline ? (int)(deadline - now) : 0);
                }
}

PlayheadSnapshot EditPlaybackContext::getPlayheadSnapshot() const noexcept
{
    return playhead.read();
}

bool EditPlaybackContext::injectLiveMidiMessage (AudioTrack& track, const juce::MidiMessage& message,
                                                 MPESourceID source)
{
    return track.injectLiveMidiMessage (message, source);
}

//======================================================================================================================
void EditPlaybackContext::applyCommands() noexcept
{
    // Everything queued is applied in posting order before the block renders, so with a play and a
    // locate in the same block the later position holds.
    const auto scope = commandFifo.read (commandFifo.getNumReady());

    scope.forEach (
        [this] (int index)
        {
            const auto& c = commands[(size_t)index];

            switch (c.type)
            {
            case Command::Type::play:
                position = toSamples (c.seconds);
                // Starting to play marks a jump, resets the plugins and begins a new input pass,
                // even if playback was already running.
                playing = pendingJump = pendingReset = pendingInputReset = true;
                countingIn = c.countIn;
                countIn = c.countInInfo;
                // This silences the remainder of a click from before the start.
                click.reset();
                break;

            case Command::Type::stop:
                // Notes are released just when playback was really running, so a second stop
                // doesn't send them off again.
                if (playing)
                    pendingNotesOff = true;

                playing = countingIn = false;
                break;

            case Command::Type::locate:
                position = toSamples (c.seconds);
                // While stopped, a locate moves the position without resetting plugins, so tails
                // that are still ringing go on.
                pendingJump = pendingReset = playing;
                pendingInputReset = true;
                countingIn = false;
                break;
            }

            // The number is stored after the command has taken effect on the state, so whoever
            // reads it can count on that.
            commandsApplied.store (c.sequence);
        });
}

void EditPlaybackContext::renderBlock (const DeviceBlock& block) noexcept
{
    // This marks the new block before the tempo map and the graph are fetched, as both are raw
    // pointers that stay in use until the block ends.
    RealtimeSnapshotClock::getInstance().blockStarted (stream);
    applyCommands();

    const auto* map = edit.tempoSequence.getTempoMapForAudioThread();
    auto* graph = const_cast<PlaybackGraph*> (graphs.getForAudioThread()); // the audio thread is its only user
    const auto blockStart = position;
    const auto latency = graph != nullptr ? graph->latencySamples : 0;
    const auto wallClock = juce::Time::getMillisecondCounterHiRes() * 0.001;
    const bool playingThisBlock = playing;

    // Incoming sound was played to what was heard earlier, so the input position lies behind by
    // all latencies together. At position 48000, with 256 samples each for input and output and 64
    // for the graph, it is 48000 - 576 = 47424.
    if (pendingInputReset)
    {
        // A play or a jump: a new pass, so a locate while recording never writes over what a take holds.
        inputPosition = position - (appliedInputLatency + outputLatency + latency);
        appliedGraphLatency = latency;
        // This matches renderChunk, where playback that starts at or past the loop end runs on
        // without wrapping.
        inputMayWrap = position < toSamples (loopEnd.load());
        ++inputPass;
        pendingInputReset = false;
    }
    else if (graph != nullptr && latency != appliedGraphLatency)
    {
        // A rebuild changed what is heard when (a latent plugin came or went): the input follows, so a take
        // goes on lining up with what is heard.
        inputPosition -= latency - appliedGraphLatency;
        appliedGraphLatency = latency;
    }

    if (prepared && graph != nullptr && map != nullptr)
    {
        // A new graph or running playback ends any rest, so a fresh graph gets the chance to sound
        // before it may rest.
        if (graph != restingGraph || playing)
        {
            rest.wake();
            restingGraph = graph;
        }

        // A pending note-off, reset or jump keeps the graph awake, since those reach the plugins
        // through the next rendered segment.
        const bool stopped = !playing && !pendingNotesOff && !pendingReset && !pendingJump;
        const bool resting =
            rest.mayRest (stopped, stopped && isGraphWanted (*graph), graph->quietSecondsBeforeRest, sampleRate);
        restingNow.store (resting, std::memory_order_relaxed);

        if (!resting)
        {
            soundedThisBlock = false;

            // The render buffer holds blockSize samples, so a larger device block is cut up: 1200
            // samples with a blockSize of 512 become 512, 512 and 176.
            for (int done = 0; done < block.numSamples;)
            {
                const auto n = std::min (blockSize, block.numSamples - done);
                renderChunk (block, done, n, *graph, *map);
                done += n;
            }

            rest.rendered (block.numSamples, soundedThisBlock);
        }
    }
    else if (playing)
    {
        // With no graph to render, the position still advances, so the transport keeps moving.
        position += block.numSamples;
    }

    if (playingThisBlock)
        captureInput (block.numSamples);

    // While playing, the listener hears what was rendered earlier, so graph and output latency
    // come off the block's start. When stopped, the position itself is reported.
    const auto audible =
        playing ? (double)(blockStart - latency - outputLatency) / sampleRate : (double)position / sampleRate;
    // The audible time going backwards during playback means that a loop wrap or a jump back has
    // now reached the listener. Asking for two playing blocks in a row keeps an ordinary start
    // from counting.
    if (playing && playedLastBlock && audible < lastAudible)
        audiblePass.fetch_add (1);

    lastAudible = audible;
    playedLastBlock = playing;
    audiblePosition.store (audible);
    playingNow.store (playing);
    countingInNow.store (countingIn);

    PlayheadSnapshot s;
    s.playing = playing;
    s.recording = recording.load() && playing;
    s.looping = looping.load();
    s.renderTime = (double)blockStart / sampleRate;
    s.audibleTime = audible;
    s.blockSeconds = block.numSamples / sampleRate;
    s.loopStart = loopStart.load();
    s.loopEnd = loopEnd.load();
    s.blockCounter = block.blockCounter;
    s.wallClockSeconds = wallClock;
    playhead.write (s);
}

bool EditPlaybackContext::isGraphWanted (const PlaybackGraph& graph) const noexcept
{
    if (graph.hearsInputs)
        return true;

    // Live MIDI waiting in a track's queue is reason enough to render while stopped, since a
    // resting graph wouldn't drain it. Tracks without an audio track have no such queue.
    for (auto& track : graph.tracks)
        if (track->audioTrack != nullptr && track->audioTrack->getLiveMidiFifo().getNumQueued() > 0)
            return true;

    return false;
}

void EditPlaybackContext::renderChunk (const DeviceBlock& block, int chunkStart, int numSamples, PlaybackGraph& graph,
                                       const TempoMap& map) noexcept
{
    const auto ls = toSamples (loopStart.load()), le = toSamples (loopEnd.load());
    // Loops shorter than 0.1 ms are ignored. Since le must also be above ls, a slice cut at the
    // loop end holds at least one sample and the loop below moves forward.
    const bool loopOn = looping.load() && loopEnd.load() - loopStart.load() >= 0.0001 && le > ls;
    const auto gain = clickGain.load();
    bool first = true;

    for (int offset = 0; offset < numSamples;)
    {
        auto len = numSamples - offset;

        // The slice ends exactly at the loop end. With le at 48000, position 47900 and 256 samples
        // to render, it is 100 long, and the other 156 play from ls.
        if (playing && loopOn && position < le && position + len > le)
            len = (int)(le - position);

        GraphSegment seg;
        seg.startSample = offset;
        seg.numSamples = len;
        seg.inputStart = chunkStart + offset;
        seg.editSample = position;
        seg.playing = playing;
        seg.jumped = pendingJump;
        // Live MIDI is drained by the first slice of the first chunk, so once per device block
        // however often that block is divided.
        seg.drainLiveMidi = first && chunkStart == 0;
        seg.allNotesOff = first && pendingNotesOff;
        seg.resetPlugins = first && pendingReset;
        seg.loopStartSample = loopOn ? ls : 0;
        seg.loopEndSample = loopOn ? le : 0;
        seg.tempoMap = &map;
        graph.process (renderBuffer, seg);

        if (playing)
        {
            auto clickFrom = 0;

            if (countingIn)
            {
                // This is the part of the slice ahead of the record point: with the point at
                // 48000, position 47800 and 512 samples, 200 belong to the count-in and 312 to the
                // normal metronome.
                const auto before = (int)juce::jlimit<juce::int64> (0, len, toSamples (countIn.recordTime) - position);

                // The count-in clicks without looking at clickEnabled, so it is heard with the
                // metronome switched off too.
                if (before > 0)
                    click.process (renderBuffer, offset, before, position, map, gain, &countIn);

                if (before < len)
                    countingIn = false;

                clickFrom = before;
            }

            if (clickEnabled.load() && clickFrom < len)
                click.process (renderBuffer, offset + clickFrom, len - clickFrom, position + clickFrom, map, gain,
                               nullptr);
        }

        // The flag is cleared after the slice that carried it and set again on a wrap below. A
        // wrap at the very end of a block thus marks the first slice of the next one.
        pendingJump = false;

        if (first)
            pendingReset = pendingNotesOff = false;

        if (playing)
        {
            position += len;

            // Testing for equality is enough, because the slice was shortened to land on le.
            if (loopOn && position == le)
            {
                position = ls;
                pendingJump = true;
            }
        }

        offset += len;
        first = false;
    }

    // The level matters for resting and is measured just while stopped. The search ends at the
    // first channel or chunk above the quiet level.
    for (int ch = 0; ch < 2 && !playing && !soundedThisBlock; ++ch)
        soundedThisBlock = renderBuffer.getMagnitude (ch, 0, numSamples) > GraphRest::quietLevel;

    // The result is added to the device buffers, leaving what is already in them. Outputs beyond
    // the second are not written.
    if (block.numOutputs >= 2)
    {
        for (int ch = 0; ch < 2; ++ch)
            if (block.outputs[ch] != nullptr)
                juce::FloatVectorOperations::add (block.outputs[ch] + chunkStart, renderBuffer.getReadPointer (ch),
                                                  numSamples);
    }
    else if (block.numOutputs == 1 && block.outputs[0] != nullptr)
    {
        // A mono device gets half of each channel, so a signal that is equal on both keeps its
        // level.
        juce::FloatVectorOperations::addWithMultiply (block.outputs[0] + chunkStart, renderBuffer.getReadPointer (0),
                                                      0.5f, numSamples);
        juce::FloatVectorOperations::addWithMultiply (block.outputs[0] + chunkStart, renderBuffer.getReadPointer (1),
                                                      0.5f, numSamples);
    }
}

//======================================================================================================================
void EditPlaybackContext::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (Edit::isInsideVolatileSubtree (tree) || tree == edit.state)
        return;

    if (tree.hasType (IDs::TRACK) || tree.hasType (IDs::FOLDERTRACK))
    {
        // Mute and solo are handled as gains in the running graph, and the routing properties need
        // a rebuild. Other track properties end at the return below and have no effect here.
        if (property == IDs::mute || property == IDs::solo)
            updateAudibleGains();
        else if (property == IDs::outputTrack || property == IDs::frozen || property == IDs::submix)
            triggerRebuild();

        return;
    }

    // Parameters reach the running graph through their atomics; what the graph is built from rebuilds it.
    if (tree.hasType (IDs::PLUGIN))
    {
        // A plugin tree may have no live plugin in the cache, in which case the static rule for
        // all plugins decides.
        const auto plugin = edit.getPluginCache().getPluginFor (tree);

        if (plugin != nullptr ? plugin->isReadByPlaybackGraph (property)
                              : Plugin::isReadByEveryPlaybackGraph (property))
            triggerRebuild();

        return;
    }

    // The walk up starts at the tree itself, so a change to a curve or to a point inside one is
    // caught and causes no rebuild.
    for (auto v = tree; v.isValid(); v = v.getParent())
        if (v.hasType (IDs::AUTOMATIONCURVE))
            return;

    // Clip gain and fade lengths reach the playing clip through its atomics.
    if (tree.hasType (IDs::AUDIOCLIP) && (property == IDs::gain || property == IDs::fadeIn || property == IDs::fadeOut))
        if (updateClipValues (tree))
            return;

    // These properties don't affect the sound. Whatever isn't filtered out by now rebuilds the
    // graph, so a new property that needs no rebuild has to be excluded explicitly.
    if (property == IDs::name || property == IDs::colour || property == IDs::automationMode)
        return;

    triggerRebuild();
}

// Returning false tells the caller that nothing was updated, and the change then goes on to a
// rebuild.
bool EditPlaybackContext::updateClipValues (const juce::ValueTree& clipState)
{
    const auto graph = graphs.get();
    auto* clip = dynamic_cast<WaveAudioClip*> (edit.getClipCache().findFor (clipState));

    if (graph == nullptr || clip == nullptr)
        return false;

    auto* node = graph->findWaveClip (clip->itemID);

    if (node == nullptr)
        return false; // not playing (muted, missing file): a rebuild sorts it out

    // At or below the minimum the gain becomes exactly 0. Above it, the -1000 dB floor keeps
    // decibelsToGain from cutting to silence at its default of -100 dB; 0 dB gives 1.0.
    const auto db = clip->getGainDB();
    node->setGain (db <= AudioClipBase::minGainDb ? 0.0f : juce::Decibels::decibelsToGain (db, -1000.0f));
    node->setFades (clip->getFadeIn(), clip->getFadeOut());
    return true;
}

void EditPlaybackContext::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    // Points come and go as curves are edited and don't change the graph's structure, so they are
    // left out, as are changes the edit's dirty rule ignores.
    if (!Edit::isStructuralChangeIgnoredByDirtyRule (parent, child) && !child.hasType (IDs::POINT))
        triggerRebuild();
}

void EditPlaybackContext::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    // Removal follows the same rule as adding, so deleting a point doesn't rebuild either.
    if (!Edit::isStructuralChangeIgnoredByDirtyRule (parent, child) && !child.hasType (IDs::POINT))
        triggerRebuild();
}

void EditPlaybackContext::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    // A new order of children outside the volatile subtrees rebuilds the graph.
    if (!Edit::isInsideVolatileSubtree (parent))
        triggerRebuild();
}

} // namespace engine
