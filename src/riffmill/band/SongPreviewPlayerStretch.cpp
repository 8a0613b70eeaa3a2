#include "riffmill/band/SongPreviewPlayer.h"

#include "engine/RenderThreadPool.h"
#include "engine/devices/NullAudioIODevice.h"

// Offline stretches: the block logic of several device blocks at once, the synthesiser commands it gives kept per
// source, then every source's stretch as one job of the render pool. Audio thread (the thread that runs the Null
// device by hand), except prepareStretch.

void SongPreviewPlayer::prepareStretch()
{
    // The callback is stopped while this runs.
    for (auto& list : deferred)
        list.resize ((size_t)commandsPerSource);

    for (auto& mix : stretchFeatureMix)
        mix.assign ((size_t)stretchFrames, 0.0f);

    deferredCount.fill (0);
    stretchServed = stretchBlocks = 0;
}

int SongPreviewPlayer::stretchLength (int n) const noexcept
{
    auto* null = nullDevice.load();

    // Only where nothing from outside can come between the blocks: a run of blocks asked for at once on the Null
    // device run by hand, the band's own block playback (not the project's transport), no lane instrument.
    if (null == nullptr || !null->isManualMode() || !offlineParallel.load() || n > workCapacity ||
        n * 2 > stretchFrames || deferred[0].empty() || (synced.active && syncedEdit.load() != nullptr))
        return 1;

    for (const auto* slot : blockSlots)
        if (slot != nullptr)
            return 1;

    const auto wanted = std::min ({stretchFrames / n, (int)maxStretchBlocks, 1 + null->getBlocksLeftInRun()});
    return wanted * n >= 2048 ? wanted : 1;
}

int SongPreviewPlayer::sourceOf (const zell::SoundFontSynth* s) const noexcept
{
    if (synths == nullptr || s == nullptr)
        return -1;

    if (s == synths->main.get())
        return 0;

    for (int lane = 0; lane < numLanes; ++lane)
        if (s == synths->lanes[(size_t)lane].get())
            return 1 + lane;

    return -1;
}

void SongPreviewPlayer::applyOp (zell::SoundFontSynth& s, const SourceCommand& c) noexcept
{
    const int channel = c.channel, a = c.a, b = c.b;

    switch (c.op)
    {
    case opNoteOn:
        return s.noteOn (channel, a, b);
    case opNoteOff:
        return s.noteOff (channel, a);
    case opController:
        return s.controller (channel, a, b);
    case opProgram:
        return s.programChange (channel, a);
    case opMelodicProgram:
        return s.selectMelodicProgram (channel, a);
    case opRelease:
        return s.releaseNotes (channel);
    case opSoundsOff:
        return s.soundsOff (channel);
    case opReset:
        return s.systemReset();
    case opKick:
        return;
    }
}

void SongPreviewPlayer::synthOp (zell::SoundFontSynth& s, SourceOp op, int channel, int a, int b) noexcept
{
    const SourceCommand command{deferBlock, op, (juce::int8)channel, (juce::int16)a, (juce::int16)b};
    const auto source = deferring ? sourceOf (&s) : -1;

    if (source < 0)
    {
        if (padSpreading && &s == synths->lanes[0].get())
            spreadOp (command, 0);
        else
            applyOp (s, command);

        return;
    }

    // A full list is played out up to here first, so no command is ever lost and none waits past its block.
    if (deferredCount[(size_t)source] >= commandsPerSource)
        catchUp (source, deferBlock);

    deferred[(size_t)source][(size_t)deferredCount[(size_t)source]++] = command;
}

zell::SoundFontSynth* SongPreviewPlayer::synthOfSource (int source) const noexcept
{
    return source == 0 ? synths->main.get() : synths->lanes[(size_t)(source - 1)].get();
}

void SongPreviewPlayer::catchUp (int source, int uptoBlock) noexcept
{
    // Each block's commands, then its sound; the commands of uptoBlock given so far are applied but its sound is
    // left for later.
    auto* synth = synthOfSource (source);
    auto& list = deferred[(size_t)source];
    const auto count = deferredCount[(size_t)source];
    int next = 0;

    if (source == 1 && padSpreading)
    {
        // The spread takes each command at its block's first frame and renders the whole stretch at its end.
        for (; next < count; ++next)
            spreadOp (list[(size_t)next], list[(size_t)next].block * stretchBlockSize);

        deferredCount[(size_t)source] = 0;

        if (uptoBlock < stretchRun)
            return;

        auto* left = work[2].data();
        auto* right = work[3].data();
        renderPadSpread (left, right, uptoBlock * stretchBlockSize);

        for (int block = 0; block < uptoBlock; ++block)
            treatLane (0, left + block * stretchBlockSize, right + block * stretchBlockSize, stretchBlockSize, false);

        return;
    }

    for (;; ++renderedBlocks[(size_t)source])
    {
        const auto block = renderedBlocks[(size_t)source];

        for (; next < count && list[(size_t)next].block <= block; ++next)
        {
            if (const auto& c = list[(size_t)next]; c.op == opKick)
                ducker.hit ((float)c.a / 1000.0f);
            else if (synth != nullptr)
                applyOp (*synth, c);
        }

        if (block >= uptoBlock)
            break;

        renderSource (source, stretchBlockSize, block * stretchBlockSize);
    }

    deferredCount[(size_t)source] = 0;
}

void SongPreviewPlayer::renderStretch (int n, int blocks) noexcept
{
    constexpr int numSources = 1 + numLanes;
    stretchBlockSize = n;
    stretchBlocks = 0;
    stretchRun = blocks;

    // Stretches run without lane instruments: a pad just handed back from one is let go before the stretch.
    if (padSpreading && laneSlotSeen[0] != nullptr)
    {
        spreadOp ({0, opRelease, -1, 0, 0}, 0);
        laneSlotSeen[0] = nullptr;
    }
    deferredCount.fill (0);
    renderedBlocks.fill (0);
    deferring = true;

    for (int block = 0; block < blocks; ++block)
    {
        deferBlock = block;
        featureMixed = false;
        runBlockLogic (n);
        stretchPlaying[(size_t)block] = play.playing;
        stretchFeatures[(size_t)block] = featureMixed;

        if (featureMixed)
            for (int ch = 0; ch < 2; ++ch)
                std::copy_n (featureMix[(size_t)ch].data(), n, stretchFeatureMix[(size_t)ch].data() + block * n);
    }

    deferring = false;
    deferBlock = 0;
    engine::RenderThreadPool::getInstance().parallelFor (numSources, [this, blocks] (int s) { catchUp (s, blocks); });

    // Summed as block by block sums them: the sources in order, then the recordings.
    const auto total = blocks * n;

    for (int s = 1; s < numSources; ++s)
    {
        juce::FloatVectorOperations::add (work[0].data(), work[(size_t)(2 * s)].data(), total);
        juce::FloatVectorOperations::add (work[1].data(), work[(size_t)(2 * s + 1)].data(), total);
    }

    mixBandReverb (total);

    for (int block = 0; block < blocks; ++block)
        if (stretchFeatures[(size_t)block])
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::add (work[(size_t)ch].data() + block * n,
                                                  stretchFeatureMix[(size_t)ch].data() + block * n, n);

    stretchBlocks = blocks;
}

//======================================================================================================================
void SongPreviewPlayer::choosePadSpread() noexcept
{
    auto* null = nullDevice.load();
    auto* pad = synths != nullptr ? synths->lanes[0].get() : nullptr;

    // Run by hand only; above 96 kHz its first blocks could not be corrected, so the pad keeps to one there.
    const auto count = pad == nullptr || null == nullptr || !null->isManualMode() || !offlineParallel.load() ||
                               pad->getUpsamplingFactor() != 1 || padSpreadFailedGeneration == synthGeneration + 1
                           ? 1
                           : zell::SoundFontSpread::countFor (padSynths.load());

    if (count < 2)
    {
        // Its helpers have not played along meanwhile, so a spread taken up again is made afresh.
        if (padSpreading)
            padSpread->drop();

        padSpreading = false;
        return;
    }

    if (padSpread != nullptr && padSpread->isPrepared() && padSpreadGeneration == synthGeneration &&
        padSpread->getNumSynths() == count)
    {
        padSpreading = true;
        return;
    }

    // Run by hand, no audio thread waits while the helpers are made.
    if (padSpread == nullptr)
        padSpread = std::make_unique<zell::SoundFontSpread>();

    padHeld = {};
    padSpreading = padSpread->prepare (*pad, padHeld, count, juce::jmax (workCapacity, (int)stretchFrames), sampleRate);
    padSpreadGeneration = synthGeneration;

    if (!padSpreading)
        padSpreadFailedGeneration = synthGeneration + 1;
}

void SongPreviewPlayer::spreadOp (const SourceCommand& c, int at) noexcept
{
    auto& spread = *padSpread;

    const auto send = [&] (int channel, int status, int a, int b)
    {
        const juce::uint8 data[3]{(juce::uint8) (status | channel), (juce::uint8)a, (juce::uint8)b};
        spread.add (at, data, 3);
    };

    switch (c.op)
    {
    case opNoteOn:
        return send (c.channel, 0x90, c.a, c.b);
    case opNoteOff:
        return send (c.channel, 0x80, c.a, 0);
    case opController:
        return send (c.channel, 0xb0, c.a, c.b);
    case opProgram:
        return send (c.channel, 0xc0, c.a, 0);
    case opMelodicProgram:
        send (c.channel, 0xb0, 0, 0); // bank 0
        return send (c.channel, 0xc0, c.a, 0);
    case opRelease:
        for (int channel = 0; channel < 16; ++channel)
            if (c.channel < 0 || c.channel == channel)
                send (channel, 0xb0, 123, 0);
        return;
    case opSoundsOff:
        return spread.addSoundsOff (at, c.channel);
    case opReset:
        return spread.addReset (at);
    case opKick:
        return;
    }
}

void SongPreviewPlayer::renderPadSpread (float* left, float* right, int n) noexcept
{
    padSpread->render (n);
    const auto& outputs = padSpread->getOutputs();
    std::copy_n (outputs.front().left.data(), n, left);
    std::copy_n (outputs.front().right.data(), n, right);

    for (size_t i = 1; i < outputs.size(); ++i)
    {
        juce::FloatVectorOperations::add (left, outputs[i].left.data(), n);
        juce::FloatVectorOperations::add (right, outputs[i].right.data(), n);
    }
}
