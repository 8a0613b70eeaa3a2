/*
 * Turns the message thread's requests for the band into work the audio thread picks up at a block.
 * MIDI files are read into event lists before the mailbox lock is taken, then swapped into a slot
 * and marked pending, so the lock covers little more than a few swaps. Calls that post music go
 * through ensureStarted first, which loads the synthesisers and registers the callback, and they
 * post nothing when it fails. What the audio thread may still be using, a lane's instrument or a
 * synced edit, is let go in two steps: its atomic pointer is changed, then waitForCallbacks lets
 * running blocks pass.
 */
#include "riffmill/band/SongPreviewPlayer.h"

#include "engine/Engine.h"
#include "engine/devices/DeviceManager.h"
#include "engine/devices/NullAudioIODevice.h"
#include "engine/model/Edit.h"
#include "riffmill/band/BandMidiReader.h"

void SongPreviewPlayer::ChaseSet::clear() noexcept
{
    std::fill (&velocity[0][0], &velocity[0][0] + 16 * 128, 0.0f);
    // Programs and controllers are cleared to -1 because 0 is a valid value for both; a velocity
    // of 0 can stand for no note.
    std::fill (std::begin (program), std::end (program), -1);
    std::fill (&controller[0][0], &controller[0][0] + 16 * 128, -1);
}

SongPreviewPlayer::SongPreviewPlayer (engine::Engine& e, zell::SoundFontCache* cache)
    : engine (e)
    , fonts (cache != nullptr ? *cache : zell::SoundFontCache::getInstance())
    , chase (new ChaseSet[2])
{
    channelVolume.fill (100.0f);
    // -1 means the channel has had no program yet, and selectStartPrograms then leaves it alone.
    lastProgram.fill (-1);

    for (auto& p : laneSlotPointers)
        p.store (nullptr);

    for (auto& p : featureSlots)
        p.store (nullptr);

    // Every lane gets its entry now because StringArray::set appends when the index is past the
    // end: without these, naming lane 3 first would put the name at index 0.
    for (int i = 0; i < numLanes; ++i)
    {
        laneNames.add ({});
        laneKeys.add ({});
    }
}

SongPreviewPlayer::~SongPreviewPlayer()
{
    // A running take is closed whole first.
    stopAudioTake();
    recordThread.stopThread (2000);

    // The callback is removed before the lane pointers are cleared and the instruments released,
    // since a block works with both.
    if (registered)
        engine.getDeviceManager().removeAudioCallback (this);

    registered = false;

    for (auto& p : laneSlotPointers)
        p.store (nullptr);

    for (auto& slot : laneSlots)
        if (slot != nullptr && slot->processor != nullptr)
            slot->processor->releaseResources();

    for (auto& p : featureSlots)
        p.store (nullptr);
}

int SongPreviewPlayer::laneForChannel (int channel) noexcept
{
    if (channel >= 0 && channel <= 4)
        return channel;

    return channel == drumChannel ? 5 : -1;
}

//======================================================================================================================
std::unique_ptr<SongPreviewPlayer::SynthSet> SongPreviewPlayer::makeSynthSet (const zell::SharedSoundFontPtr& font,
                                                                              double rate) const
{
    auto set = std::make_unique<SynthSet>();
    // Only the main synthesiser decides whether the set is usable, because a lane without its own
    // falls back on it.
    set->main = zell::SoundFontSynth::create (font, rate);

    if (set->main == nullptr)
        return {};

    // A copy that cannot be made leaves its lane on the main synthesiser.
    for (auto& lane : set->lanes)
        lane = zell::SoundFontSynth::create (font, rate);

    return set;
}

// Applies the same programs to the main synthesiser and each lane's copy, skipping lanes that have
// none, so a channel sounds alike whichever of them plays it.
void SongPreviewPlayer::selectStartPrograms (SynthSet& set) const
{
    auto forEach = [&set] (auto&& f)
    {
        f (*set.main);

        for (auto& lane : set.lanes)
            if (lane != nullptr)
                f (*lane);
    };

    // Channel 10 starts on the first drum kit, the lead on its program, every channel on the program it had.
    forEach (
        [this] (zell::SoundFontSynth& s)
        {
            s.programChange (drumChannel, 0);

            for (int ch = 0; ch < 16; ++ch)
                if (ch != drumChannel && lastProgram[(size_t)ch] >= 0)
                    s.selectMelodicProgram (ch, lastProgram[(size_t)ch]);

            // Comes after the loop so that the chosen lead program wins over the last one channel
            // 6 had; -1 leaves the channel as the loop set it.
            if (play.leadProgram >= 0)
                s.selectMelodicProgram (leadChannel, play.leadProgram);
        });
}

// Works in two independent steps, each done once: loading the synthesisers and registering the
// callback. A failure in the first returns before anything is registered, so a later call tries
// again from there.
bool SongPreviewPlayer::ensureStarted()
{
    collectReturned();

    if (synths == nullptr)
    {
        const auto path = getBandSoundFont();
        const auto font = zell::isUsableFontPath (path) ? fonts.load (path) : fonts.getDefaultFont();

        if (font == nullptr)
            return false;

        auto& devices = engine.getDeviceManager();

        // Without a running device the rate stays at its last value, 44100 at first.
        if (auto* device = devices.getCurrentDevice(); device != nullptr && device->getCurrentSampleRate() > 0)
            sampleRate = device->getCurrentSampleRate();

        auto set = makeSynthSet (font, sampleRate);

        if (set == nullptr)
            return false;

        // The members change only once the whole set exists, so a failed load leaves synths null.
        bandFont = font;
        synths = std::move (set);
        ++synthGeneration;
    }

    if (!registered)
    {
        auto* device = engine.getDeviceManager().getCurrentDevice();
        // The effects must be prepared before the callback is added, because from then on a block
        // may run and their state is the audio thread's. With no device a block of 512 samples is
        // assumed.
        prepareEffects (sampleRate, device != nullptr ? device->getCurrentBufferSizeSamples() : 512);
        engine.getDeviceManager().addAudioCallback (this);
        registered = true;
    }

    return true;
}

bool SongPreviewPlayer::setBandSoundFont (const juce::File& file)
{
    collectReturned();
    const auto path = file.getFullPathName();

    if (path.isEmpty() || !zell::isUsableFontPath (path))
        return false;

    auto font = fonts.load (path);

    // The cache answers an unloadable file with its default font.
    if (font == nullptr || font->path != path)
        return false;

    {
        // The path has its own lock, so reading or storing it does not hold up the mailbox.
        const juce::SpinLock::ScopedLockType sl (pathLock);
        bandFontPath = path;
    }

    // Nothing plays yet, so there is nothing to swap: ensureStarted will load the path just
    // remembered.
    if (synths == nullptr)
        return true;

    auto set = makeSynthSet (font, sampleRate);

    if (set == nullptr)
        return false;

    bandFont = font;
    std::unique_ptr<SynthSet> old;

    {
        // Whatever set the mailbox held comes out into old, whether one given back or one still
        // pending, so of two choices made before the next block only the second is heard. The old
        // set is declared outside this scope and is freed after the lock is let go.
        const juce::SpinLock::ScopedLockType sl (mailbox.lock);
        std::swap (old, mailbox.synths);
        mailbox.synths = std::move (set);
        mailbox.synthsPending = true;
    }

    return true;
}

juce::String SongPreviewPlayer::getBandSoundFont() const
{
    const juce::SpinLock::ScopedLockType sl (pathLock);
    return bandFontPath;
}

// Frees the synthesisers the audio thread has given back. The pending flag tells the two uses of
// the slot apart: while it is set, the slot holds a new set still to be taken, which must stay.
// The deletion happens on return, after the lock's scope has ended.
void SongPreviewPlayer::collectReturned()
{
    std::unique_ptr<SynthSet> old;

    {
        const juce::SpinLock::ScopedLockType sl (mailbox.lock);

        if (!mailbox.synthsPending)
            std::swap (old, mailbox.synths);
    }
}

//======================================================================================================================
template <typename Store>
void SongPreviewPlayer::postBlock (const juce::MemoryBlock& midiFile, Store&& store)
{
    if (!ensureStarted())
        return;

    double length = 0;
    // Reading comes before the lock because the audio thread only tries it: a lock held through
    // the reading would make blocks miss their mail.
    auto events = readBlock (midiFile, length);

    // The slot's old list comes out into events and is freed here once the lock is let go.
    const juce::SpinLock::ScopedLockType sl (mailbox.lock);
    store (events, length);
}

void SongPreviewPlayer::playLoop (const juce::MemoryBlock& midiFile, double barSeconds)
{
    postBlock (midiFile,
               [this, barSeconds] (BandEventList& events, double length)
               {
                   std::swap (mailbox.loop.events, events);
                   mailbox.loop.length = length;
                   mailbox.loop.bar = juce::jmax (0.0, barSeconds);
                   mailbox.loop.pending = true;
               });
}

void SongPreviewPlayer::setLooping (bool shouldLoop)
{
    const juce::SpinLock::ScopedLockType sl (mailbox.lock);
    mailbox.looping.value = shouldLoop;
    mailbox.looping.pending = true;
}

// Both ways of queueing share one slot, so a second call before the audio thread has taken the
// first replaces its events and its timing together.
void SongPreviewPlayer::postQueued (const juce::MemoryBlock& midiFile, bool immediate)
{
    postBlock (midiFile,
               [this, immediate] (BandEventList& events, double length)
               {
                   std::swap (mailbox.queued.events, events);
                   mailbox.queued.length = length;
                   mailbox.queued.immediate = immediate;
                   mailbox.queued.pending = true;
               });
}

void SongPreviewPlayer::queueLoop (const juce::MemoryBlock& midiFile)
{
    postQueued (midiFile, false);
}

void SongPreviewPlayer::queueLoopNow (const juce::MemoryBlock& midiFile)
{
    postQueued (midiFile, true);
}

void SongPreviewPlayer::stopBand()
{
    const juce::SpinLock::ScopedLockType sl (mailbox.lock);
    mailbox.stop = true;
}

void SongPreviewPlayer::queueFill (const juce::MemoryBlock& midiFile, bool ending)
{
    postBlock (midiFile,
               [this, ending] (BandEventList& events, double length)
               {
                   std::swap (mailbox.fill.events, events);
                   mailbox.fill.length = length;
                   mailbox.fill.ending = ending;
                   mailbox.fill.pending = true;
               });
}

// Does not use postBlock because it posts two lists. Both are read first and swapped in under one
// lock, so the audio thread cannot take an intro without the block that follows it.
void SongPreviewPlayer::playIntroThenLoop (const juce::MemoryBlock& intro, const juce::MemoryBlock& main,
                                           double barSeconds, bool looping)
{
    if (!ensureStarted())
        return;

    double introLength = 0, mainLength = 0;
    auto introEvents = readBlock (intro, introLength);
    auto mainEvents = readBlock (main, mainLength);

    const juce::SpinLock::ScopedLockType sl (mailbox.lock);
    std::swap (mailbox.intro.intro, introEvents);
    std::swap (mailbox.intro.main, mainEvents);
    mailbox.intro.introLength = introLength;
    mailbox.intro.mainLength = mainLength;
    mailbox.intro.bar = juce::jmax (0.0, barSeconds);
    mailbox.intro.looping = looping;
    mailbox.intro.pending = true;
}

void SongPreviewPlayer::replaceAtBoundary (const juce::MemoryBlock& midiFile, std::vector<double> switchTimes)
{
    postBlock (midiFile,
               [this, &switchTimes] (BandEventList& events, double length)
               {
                   std::swap (mailbox.swap.events, events);
                   // The slot's old times come out into the caller's by-value parameter, which
                   // outlives postBlock and so is freed after the lock is released.
                   std::swap (mailbox.swap.times, switchTimes);
                   mailbox.swap.length = length;
                   mailbox.swap.pending = true;
               });
}

void SongPreviewPlayer::playSynced (const juce::MemoryBlock& midiFile, engine::Edit& edit, double loopBeats,
                                    double barBeats)
{
    if (!ensureStarted())
        return;

    auto events = readSyncedEvents (midiFile);

    const juce::SpinLock::ScopedLockType sl (mailbox.lock);
    std::swap (mailbox.syncedStart.events, events);
    mailbox.syncedStart.edit = &edit;
    mailbox.syncedStart.transport = &edit.getTransport();
    mailbox.syncedStart.tempo = &edit.tempoSequence;
    // The comparison turns negative lengths and NaN alike into 0, meaning none.
    mailbox.syncedStart.loopBeats = loopBeats > 0 ? loopBeats : 0.0;
    mailbox.syncedStart.barBeats = barBeats > 0 ? barBeats : 0.0;
    mailbox.syncedStart.pending = true;
    // A stop not yet taken is withdrawn, so it cannot end the playback just posted.
    mailbox.syncedStop = false;
}

void SongPreviewPlayer::queueSynced (const juce::MemoryBlock& midiFile)
{
    if (!ensureStarted())
        return;

    auto events = readSyncedEvents (midiFile);

    const juce::SpinLock::ScopedLockType sl (mailbox.lock);
    std::swap (mailbox.syncedNext.events, events);
    mailbox.syncedNext.pending = true;
}

void SongPreviewPlayer::stopSynced()
{
    {
        const juce::SpinLock::ScopedLockType sl (mailbox.lock);
        mailbox.syncedStop = true;
        // A start not yet taken is withdrawn with its pointers; otherwise the next block could
        // take up an edit the caller is about to delete.
        mailbox.syncedStart.pending = false;
        mailbox.syncedStart.edit = nullptr;
        mailbox.syncedStart.transport = nullptr;
        mailbox.syncedStart.tempo = nullptr;

        // The audio thread sets this only under the lock, so from here on it cannot take the edit up again.
        if (syncedEdit.exchange (nullptr) == nullptr)
            return;
    }

    // A block that read the edit before the exchange may still run: wait until a later one has begun.
    waitForCallbacks (2, 1000);
}

// Waits until the callback counter has risen by count, polling every 5 ms, and returns false when
// time runs out first. With the counter at 41 and a count of 2 it waits for 43; a limit of 250 ms
// allows 50 sleeps. True also covers the cases where no block can be running, so those return at
// once.
bool SongPreviewPlayer::waitForCallbacks (int count, int maxMilliseconds) const
{
    if (!registered)
        return true;

    // Without an audio thread (a stopped device, or the Null device run by hand) no block can be running.
    auto* device = engine.getDeviceManager().getCurrentDevice();

    if (device == nullptr || !device->isPlaying())
        return true;

    if (auto* null = dynamic_cast<engine::NullAudioIODevice*> (device); null != nullptr && null->isManualMode())
        return true;

    const auto target = callbackCounter.load() + (juce::uint64)count;

    for (int waited = 0; callbackCounter.load() < target; waited += 5)
    {
        if (waited >= maxMilliseconds)
            return false;

        juce::Thread::sleep (5);
    }

    return true;
}

// Only sets a flag, so it takes no lock, and several calls before the next block count as one.
void SongPreviewPlayer::panic() noexcept
{
    panicRequested.store (true);
}

void SongPreviewPlayer::setChannelMuted (int channel, bool muted)
{
    const juce::SpinLock::ScopedLockType sl (mailbox.lock);
    // Changes are appended rather than overwritten, so several made between two blocks all arrive,
    // in order.
    mailbox.mutes.emplace_back (channel, muted);
}

void SongPreviewPlayer::setChannelVolume (int channel, int value)
{
    const juce::SpinLock::ScopedLockType sl (mailbox.lock);
    mailbox.volumes.emplace_back (channel, juce::jlimit (0, 127, value));
}

void SongPreviewPlayer::setLeadProgram (int program)
{
    const juce::SpinLock::ScopedLockType sl (mailbox.lock);
    mailbox.leadProgram = juce::jlimit (-1, 127, program);
    // Needs its own flag because -1 is a real request here, to release the lead, and cannot also
    // mean that nothing is waiting.
    mailbox.leadProgramPending = true;
}

void SongPreviewPlayer::postLeadNote (bool on, int note, int velocity)
{
    const juce::SpinLock::ScopedLockType sl (mailbox.lock);
    // A note-off is given velocity 0 whatever the caller passed.
    mailbox.leadNotes.push_back ({on, juce::jlimit (0, 127, note), on ? juce::jlimit (0, 127, velocity) : 0});
}

void SongPreviewPlayer::postDrumHit (int note, int velocity, bool on)
{
    const juce::SpinLock::ScopedLockType sl (mailbox.lock);
    // Velocity is at least 1 even for a release, so on and off must be told apart by the flag,
    // unlike a lead note, whose velocity is 0 when off.
    mailbox.drumHits.push_back ({on, juce::jlimit (0, 127, note), juce::jlimit (1, 127, velocity)});
}

void SongPreviewPlayer::setMasterGain (float gain) noexcept
{
    // NaN would pass through jlimit, since every comparison with it is false, so a value that is
    // not finite becomes 0 first. Infinity therefore gives silence, not full gain.
    masterGain.store (juce::jlimit (0.0f, 1.0f, std::isfinite (gain) ? gain : 0.0f));
}

//======================================================================================================================
void SongPreviewPlayer::setLaneInstrument (int lane, std::unique_ptr<juce::AudioProcessor> instrument,
                                           const juce::String& displayName, const juce::String& key)
{
    if (lane < 0 || lane >= numLanes)
        return; // the instrument is deleted here

    // The lanes' MIDI buffers get their room once, before the first instrument is published, so
    // that the audio thread need not allocate when it adds notes.
    if (!laneMidiReserved)
    {
        for (auto& m : laneMidi)
            m.ensureSize (laneMidiBytes);

        laneMidiReserved = true;
    }

    std::unique_ptr<LaneInstrumentSlot> slot;

    if (instrument != nullptr)
    {
        auto* device = engine.getDeviceManager().getCurrentDevice();
        const auto deviceRate = device != nullptr ? device->getCurrentSampleRate() : 0.0;
        // Takes the device's rate, then the player's own, then 48000, whichever is first above 0.
        const auto rate = deviceRate > 0 ? deviceRate : sampleRate > 0 ? sampleRate : 48000.0;
        // At least 1024 samples: a device with blocks of 256 still gives 1024, one with 2048 gives
        // 2048.
        const auto blockSize = juce::jmax (1024, device != nullptr ? device->getCurrentBufferSizeSamples() : 512);

        slot = std::make_unique<LaneInstrumentSlot>();
        slot->processor = std::move (instrument);
        slot->emptyMidi.ensureSize (256);
        prepareInstrument (*slot, rate, blockSize);
    }

    // The old slot is kept alive in a local, since a running block may still hold its pointer.
    auto old = std::move (laneSlots[(size_t)lane]);
    laneSlots[(size_t)lane] = std::move (slot);
    laneNames.set (lane, laneSlots[(size_t)lane] != nullptr ? displayName : juce::String());
    laneKeys.set (lane, laneSlots[(size_t)lane] != nullptr ? key : juce::String());
    // Publishing comes last, when the new instrument is fully prepared; blocks that load the
    // pointer from here on get the new one or null.
    laneSlotPointers[(size_t)lane].store (laneSlots[(size_t)lane].get());

    if (old == nullptr)
        return;

    waitForCallbacks (2, 250);

    // A stalled audio thread may still be inside processBlock after the wait: its callback lock says when it left.
    const juce::ScopedLock sl (old->processor->getCallbackLock());
    // The lock belongs to the processor about to be deleted. It is declared after old, so it is
    // released before old goes; the other order would unlock a destroyed lock.
    old->processor->releaseResources();
}

juce::String SongPreviewPlayer::getLaneInstrumentName (int lane) const
{
    // StringArray answers an index out of range with an empty string, so a wrong lane needs no
    // check.
    return laneNames[lane];
}

const juce::AudioProcessor* SongPreviewPlayer::getLaneInstrument (int lane) const
{
    if (lane < 0 || lane >= numLanes || laneSlots[(size_t)lane] == nullptr)
        return nullptr;

    return laneSlots[(size_t)lane]->processor.get();
}

void SongPreviewPlayer::prepareInstrument (LaneInstrumentSlot& slot, double rate, int blockSize)
{
    auto& p = *slot.processor;
    slot.blockSize = blockSize;
    slot.sampleRate = rate;
    // Set before prepareToPlay so that the processor can already ask for its rate and block size
    // there.
    p.setRateAndBufferSizeDetails (rate, blockSize);
    p.prepareToPlay (rate, blockSize);
    // JUCE processors work in place, with inputs and outputs sharing one buffer, so it needs the
    // larger of the two counts: 2 in and 6 out take 6 channels. Two is the least, for stereo.
    const auto channels = juce::jmax (2, p.getTotalNumInputChannels(), p.getTotalNumOutputChannels());
    slot.buffer.setSize (channels, blockSize);
}

void SongPreviewPlayer::measureCallbacks (int capacity)
{
    // A capacity of 0 or less drops the list, which ends the measuring; any other starts an empty
    // one, allocated here and not in the callback.
    callbackTimes.reset (capacity > 0 ? new float[(size_t)capacity]() : nullptr);
    callbackTimesCapacity = juce::jmax (0, capacity);
    numCallbackTimes.store (0);
}

std::vector<float> SongPreviewPlayer::getCallbackTimes() const
{
    if (callbackTimes == nullptr)
        return {};

    // Copies only the entries counted so far, not the whole capacity.
    return {callbackTimes.get(), callbackTimes.get() + numCallbackTimes.load()};
}
