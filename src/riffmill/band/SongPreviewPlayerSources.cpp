/*
 * Sends channel commands to whatever plays a channel and renders the sources of a block into work.
 * Notes go to the lane's instrument if it has one, otherwise to the lane's synthesiser copy or the
 * main synthesiser. Synthesiser commands pass through synthOp, while instrument messages gather in
 * laneMidi until renderSource hands them over. renderSources renders the sources in turn or on the
 * pool, sums them into work[0] and work[1] and adds the reverb. audioDeviceAboutToStart has to
 * size the buffers before the first block.
 */
#include "riffmill/band/SongPreviewPlayer.h"

#include "engine/RenderThreadPool.h"
#include "engine/devices/NullAudioIODevice.h"

// The band's sound sources: the main synthesiser, the six lane copies and the lane instruments, the channel
// operations the callback sends them, and the render of a block.

namespace
{
int clampByte (int v) noexcept
{
    return juce::jlimit (0, 127, v);
}
} // namespace

// Channels without a lane, and lanes without a copy, fall back to the main synthesiser. Null means
// that no set is loaded, which callers must test.
zell::SoundFontSynth* SongPreviewPlayer::synthForChannel (int channel) const noexcept
{
    if (synths == nullptr)
        return nullptr;

    if (const auto lane = laneForChannel (channel); lane >= 0 && synths->lanes[(size_t)lane] != nullptr)
        return synths->lanes[(size_t)lane].get();

    return synths->main.get();
}

// Reads blockSlots, as renderSource does, so commands and rendering agree on who holds the lane.
SongPreviewPlayer::LaneInstrumentSlot* SongPreviewPlayer::instrumentForChannel (int channel) const noexcept
{
    const auto lane = laneForChannel (channel);
    return lane >= 0 ? blockSlots[(size_t)lane] : nullptr;
}

// Events are put at frame 0, the start of the block. The 16 bytes leave room for a three-byte
// message, which takes nine in a MidiBuffer.
void SongPreviewPlayer::addLaneMidi (int lane, const juce::MidiMessage& m) noexcept
{
    auto& buffer = laneMidi[(size_t)lane];

    // The reserved room is never outgrown on the audio thread; a flood beyond it is dropped.
    if (buffer.data.size() + 16 <= laneMidiBytes)
        buffer.addEvent (m, 0);
}

void SongPreviewPlayer::noteOn (int channel, int note, float velocity) noexcept
{
    if (channel < 0 || channel > 15)
        return;

    note = clampByte (note);

    if (auto* slot = instrumentForChannel (channel))
    {
        // The floor of 0.01 becomes velocity 1, because a note on with velocity 0 means note off
        // in MIDI.
        const auto v = (juce::uint8)std::lround (juce::jlimit (0.01f, 1.0f, velocity) * 127.0f);
        // Instruments get their messages on MIDI channel 1, whichever band channel they play.
        addLaneMidi (laneForChannel (channel), juce::MidiMessage::noteOn (1, note, v));
        juce::ignoreUnused (slot);

        if (listener != nullptr)
            listener->noteSent (channel, note, v);

        return;
    }

    // A faint note still sounds: 0.001 rounds to 0 and is lifted to 1. Only a velocity of zero or
    // less becomes a note off.
    const auto v = velocity > 0 ? juce::jlimit (1, 127, (int)std::lround (velocity * 127.0f)) : 0;

    if (v == 0)
    {
        noteOff (channel, note);
        // noteOff has told the listener already, so a second call here would report the note
        // twice.
        return;
    }

    if (auto* s = synthForChannel (channel))
        synthOp (*s, opNoteOn, channel, note, v);

    if (listener != nullptr)
        listener->noteSent (channel, note, v);
}

void SongPreviewPlayer::noteOff (int channel, int note) noexcept
{
    if (channel < 0 || channel > 15)
        return;

    note = clampByte (note);

    if (instrumentForChannel (channel) != nullptr)
        addLaneMidi (laneForChannel (channel), juce::MidiMessage::noteOff (1, note, (juce::uint8)0));
    else if (auto* s = synthForChannel (channel))
        synthOp (*s, opNoteOff, channel, note);

    if (listener != nullptr)
        listener->noteSent (channel, note, 0);
}

void SongPreviewPlayer::controller (int channel, int number, int value) noexcept
{
    if (channel < 0 || channel > 15)
        return;

    number = clampByte (number);
    value = clampByte (value);

    // Sent even while an instrument holds the lane, so the synthesiser has the current values when
    // the lane comes back to it.
    if (auto* s = synthForChannel (channel))
        synthOp (*s, opController, channel, number, value);

    // Controller 7 reaches an instrument only as the lane's gain.
    if (number != 7 && instrumentForChannel (channel) != nullptr)
        addLaneMidi (laneForChannel (channel), juce::MidiMessage::controllerEvent (1, number, value));

    if (listener != nullptr)
        listener->controllerSent (channel, number, value);
}

void SongPreviewPlayer::programChange (int channel, int program) noexcept
{
    if (channel < 0 || channel > 15)
        return;

    program = clampByte (program);

    if (auto* s = synthForChannel (channel))
    {
        if (channel == drumChannel)
            synthOp (*s, opProgram, channel, program);
        else
            synthOp (*s, opMelodicProgram, channel, program);
    }

    // Remembered even when no synthesiser is loaded; resetSynths sets it back to -1.
    if (channel != drumChannel)
        lastProgram[(size_t)channel] = program;

    if (listener != nullptr)
        listener->programSent (channel, program);
}

void SongPreviewPlayer::channelNotesOff (int channel) noexcept
{
    if (channel < 0 || channel > 15)
        return;

    if (auto* s = synthForChannel (channel))
        synthOp (*s, opRelease, channel);

    // Controller 123 is MIDI's all notes off.
    if (instrumentForChannel (channel) != nullptr)
        addLaneMidi (laneForChannel (channel), juce::MidiMessage::controllerEvent (1, 123, 0));

    if (listener != nullptr)
        listener->channelReleased (channel);
}

void SongPreviewPlayer::releaseAllNotes() noexcept
{
    // The lead keeps playing.
    for (int ch = 0; ch < 16; ++ch)
    {
        if (ch == leadChannel)
            continue;

        recordHeldNotesOff (ch);
        channelNotesOff (ch);

        // The sustain pedal is lifted too; otherwise released notes would ring on under it.
        if (auto* s = synthForChannel (ch))
            synthOp (*s, opController, ch, 64, 0);

        if (instrumentForChannel (ch) != nullptr)
            addLaneMidi (laneForChannel (ch), juce::MidiMessage::controllerEvent (1, 64, 0));
    }
}

void SongPreviewPlayer::sendToInstruments (int number, int value) noexcept
{
    for (int lane = 0; lane < numLanes; ++lane)
        if (blockSlots[(size_t)lane] != nullptr)
            addLaneMidi (lane, juce::MidiMessage::controllerEvent (1, number, value));
}

// Unlike releaseAllNotes this silences the lead as well. Channel -1 addresses the whole
// synthesiser, but the pedal is lifted channel by channel.
void SongPreviewPlayer::allNotesOff() noexcept
{
    if (synths != nullptr)
    {
        auto release = [this] (zell::SoundFontSynth& s)
        {
            synthOp (s, opRelease, -1);

            for (int ch = 0; ch < 16; ++ch)
                synthOp (s, opController, ch, 64, 0);
        };

        release (*synths->main);

        for (auto& lane : synths->lanes)
            if (lane != nullptr)
                release (*lane);
    }

    // Pedal first: an instrument may keep notes sounding after controller 123 while the pedal is
    // down.
    sendToInstruments (64, 0);
    sendToInstruments (123, 0);

    if (listener != nullptr)
        listener->everythingReleased();
}

void SongPreviewPlayer::resetSynths() noexcept
{
    if (synths != nullptr)
    {
        synthOp (*synths->main, opReset, -1);

        for (auto& lane : synths->lanes)
            if (lane != nullptr)
                synthOp (*lane, opReset, -1);
    }

    lastProgram.fill (-1);
    sendToInstruments (64, 0);
    sendToInstruments (123, 0);

    if (listener != nullptr)
        listener->synthsReset();
}

//======================================================================================================================
void SongPreviewPlayer::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    if (device == nullptr)
        return;

    const auto rate = device->getCurrentSampleRate() > 0 ? device->getCurrentSampleRate() : 44100.0;
    const auto blockSize = juce::jmax (1, device->getCurrentBufferSizeSamples());
    // Null for a real device; renderSources uses it to tell offline rendering from live.
    nullDevice.store (dynamic_cast<engine::NullAudioIODevice*> (device));

    // The callback is stopped while this runs: the work lists and a new rate's synthesisers are made here, and
    // the live path is tried anew for the new setup.
    liveTrial.reset();
    livePathChosen.store (false);
    livePool.store (false);
    // The capacity never shrinks, and a device block adds at most 8192 frames to it: after 1024, a
    // block of 512 leaves 1024.
    workCapacity = juce::jmax (workCapacity, juce::jmin (blockSize, 8192));
    work.resize (2 * (1 + numLanes));

    for (auto& w : work)
        w.assign ((size_t)juce::jmax (workCapacity, (int)stretchFrames), 0.0f);

    for (auto& bus : reverbBus)
        bus.assign ((size_t)juce::jmax (workCapacity, (int)stretchFrames), 0.0f);

    prepareEffects (rate, blockSize);

    prepareStretch();

    // Compared before sampleRate is overwritten. Two device rates with the same playable rate and
    // factor can keep the same synthesisers.
    const auto rateChanged =
        zell::SoundFontSynth::playableRate (rate) != zell::SoundFontSynth::playableRate (sampleRate) ||
        zell::SoundFontSynth::upsamplingFactor (rate) != zell::SoundFontSynth::upsamplingFactor (sampleRate);
    sampleRate = rate;

    // If the new set cannot be made, the old one stays. Its programs are chosen before the swap,
    // and the raised generation marks the set as new.
    if (rateChanged && synths != nullptr && bandFont != nullptr)
        if (auto set = makeSynthSet (bandFont, rate))
        {
            selectStartPrograms (*set);
            synths = std::move (set);
            ++synthGeneration;
        }

    // The pad's spread is made again, run by hand, for the synthesiser and the setup it then finds.
    padSpread.reset();
    padSpreading = false;
    padSpreadFailedGeneration = 0;

    {
        const juce::SpinLock::ScopedLockType sl (mailbox.lock);

        // A set still waiting to be taken over may have been made for the old rate; it is remade
        // from its own font, or left as it is if that fails.
        if (mailbox.synthsPending && mailbox.synths != nullptr &&
            mailbox.synths->main->getSampleRate() != zell::SoundFontSynth::playableRate (rate))
            if (auto set = makeSynthSet (mailbox.synths->main->getFont(), rate))
                mailbox.synths = std::move (set);
    }

    for (auto& slot : laneSlots)
    {
        if (slot == nullptr || slot->processor == nullptr)
            continue;

        // A smaller device block needs nothing, since renderSource splits by the slot's block
        // size, which only grows.
        if (slot->sampleRate != rate || slot->blockSize < blockSize)
        {
            // Held while the processor is taken down and prepared; renderSource only tries this
            // lock and plays silence if it is taken.
            const juce::ScopedLock sl (slot->processor->getCallbackLock());
            slot->processor->releaseResources();
            prepareInstrument (*slot, rate, juce::jmax (slot->blockSize, blockSize));
        }
    }
}

// Source 0 is the main synthesiser and source s is lane s - 1. A call writes only its own pair of
// work buffers, which lets calls run side by side. The synthesiser set must exist.
void SongPreviewPlayer::renderSource (int source, int n, int offset) noexcept
{
    auto* left = work[(size_t)(2 * source)].data() + offset;
    auto* right = work[(size_t)(2 * source + 1)].data() + offset;

    if (source == 0)
    {
        synths->main->render (left, right, n);
        return;
    }

    const auto lane = source - 1;
    auto* slot = blockSlots[(size_t)lane];
    auto* copy = synths->lanes[(size_t)lane].get();

    if (slot != laneSlotSeen[(size_t)lane])
    {
        // The lane changed hands: its copy's voices must not ring on under the instrument.
        if (lane == 0 && padSpreading)
            spreadOp ({0, opRelease, -1, 0, 0}, 0);
        else if (copy != nullptr)
            copy->releaseNotes (-1);

        laneSlotSeen[(size_t)lane] = slot;
    }

    if (slot == nullptr)
    {
        if (copy != nullptr)
        {
            if (lane == 0 && padSpreading)
                renderPadSpread (left, right, n);
            else
                copy->render (left, right, n);

            treatLane (lane, left, right, n, false);
        }
        else
        {
            // Played on the main synthesiser, without a strip of its own.
            std::fill_n (left, n, 0.0f), std::fill_n (right, n, 0.0f);
            // Its notes are already in the main synthesiser's sound, so the lane must add neither
            // signal nor send.
            laneSend[(size_t)lane] = 0.0f;
        }

        return;
    }

    auto& p = *slot->processor;
    // The audio thread must not wait for whoever holds the lock, so the lane is silent for this
    // block.
    const juce::ScopedTryLock sl (p.getCallbackLock());

    if (!sl.isLocked() || p.isSuspended())
    {
        std::fill_n (left, n, 0.0f);
        std::fill_n (right, n, 0.0f);
        // Dropped, or these notes would sound late in the next block.
        laneMidi[(size_t)lane].clear();
        treatLane (lane, left, right, n, true);
        return;
    }

    // The instrument is never given more than it was prepared for: with 512, a block of 1200 runs
    // as 512, 512 and 176. The messages belong to the start, so only the first chunk gets them.
    for (int done = 0; done < n;)
    {
        const auto chunk = juce::jmin (slot->blockSize, n - done);
        juce::AudioBuffer<float> audio (slot->buffer.getArrayOfWritePointers(), slot->buffer.getNumChannels(), chunk);
        audio.clear();
        p.processBlock (audio, done == 0 ? laneMidi[(size_t)lane] : slot->emptyMidi);
        // An instrument with one output is copied to both sides.
        const auto stereo = p.getTotalNumOutputChannels() >= 2 && audio.getNumChannels() >= 2;
        std::copy_n (audio.getReadPointer (0), chunk, left + done);
        std::copy_n (audio.getReadPointer (stereo ? 1 : 0), chunk, right + done);
        done += chunk;
    }

    laneMidi[(size_t)lane].clear();
    // Lane 5 is the drums; the other lanes use the channel of their own number. The gain is
    // linear, 100 giving 1, and stands in for controller 7, which the instrument is not sent.
    const auto channel = lane == 5 ? drumChannel : lane;
    const auto gain = juce::jlimit (0.0f, 1.27f, channelVolume[(size_t)channel] / 100.0f);
    juce::FloatVectorOperations::multiply (left, gain, n);
    juce::FloatVectorOperations::multiply (right, gain, n);
    treatLane (lane, left, right, n, true);
}

void SongPreviewPlayer::renderSources (int n, bool playing) noexcept
{
    constexpr int numSources = 1 + numLanes;
    auto* null = nullDevice.load();
    auto& pool = engine::RenderThreadPool::getInstance();
    const auto offline = null != nullptr && null->isManualMode();

    // With no audio thread to keep on time the sources render side by side; live, on the pool only once it has
    // proved faster there. The sum below is the same either way.
    auto parallel = offline ? offlineParallel.load() : liveTrial.usesPool();
    // Blocks are timed only live, while playing, until the trial has decided, and only if the pool
    // has more than one thread to offer.
    const auto timed = !offline && playing && !liveTrial.isDecided() && pool.getConcurrency() > 1;

    if (timed)
        parallel = liveTrial.nextIsPooled();

    const auto started = timed ? juce::Time::getHighResolutionTicks() : 0;

    if (parallel)
        pool.parallelFor (numSources, [this, n] (int s) { renderSource (s, n); });
    else
        for (int s = 0; s < numSources; ++s)
            renderSource (s, n);

    if (timed)
    {
        // Handed over in microseconds: 0.0005 s is 500.
        liveTrial.add (parallel, (float)(1.0e6 * juce::Time::highResolutionTicksToSeconds (
                                                     juce::Time::getHighResolutionTicks() - started)));

        if (liveTrial.isDecided())
        {
            // The choice is stored before the flag, so a reader that sees the flag set also finds
            // the result.
            livePool.store (liveTrial.usesPool());
            livePathChosen.store (true);
        }
    }

    // Adding leaves the lanes' own buffers as they were, and mixBandReverb still needs them for
    // the sends.
    for (int s = 1; s < numSources; ++s)
    {
        juce::FloatVectorOperations::add (work[0].data(), work[(size_t)(2 * s)].data(), n);
        juce::FloatVectorOperations::add (work[1].data(), work[(size_t)(2 * s + 1)].data(), n);
    }

    mixBandReverb (n);
}
