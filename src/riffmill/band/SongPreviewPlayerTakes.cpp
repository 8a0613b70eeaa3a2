#include "riffmill/band/SongPreviewPlayer.h"

#include "engine/Engine.h"
#include "engine/devices/DeviceManager.h"
#include "platform/WholeFileWriter.h"

// Perform takes: the audio take's hand-over to the "PerformRec" thread and the note take. The audio thread's parts
// (recordNote and the take clock) only try the note lock and never wait.

juce::Result SongPreviewPlayer::startAudioTake (const juce::File& file)
{
    stopAudioTake();

    // The device's rate, also before the band first played.
    auto rate = sampleRate;

    if (auto* device = engine.getDeviceManager().getCurrentDevice();
        device != nullptr && device->getCurrentSampleRate() > 0)
        rate = device->getCurrentSampleRate();

    auto result = juce::Result::ok();
    auto take = band::AudioTakeWriter::open (file, rate, result);

    if (take == nullptr)
        return result;

    if (!recordThread.isThreadRunning())
        recordThread.startThread();

    audioTake = std::move (take);
    recordThread.addTimeSliceClient (audioTake.get());
    liveTake.store (audioTake.get());
    audioTakeOn.store (true);
    return result;
}

juce::String SongPreviewPlayer::stopAudioTake()
{
    audioTakeOn.store (false);
    liveTake.store (nullptr);

    // A block that picked the take up before it was withdrawn is handing over its last samples.
    while (takeInUse.load())
        std::this_thread::yield();

    if (audioTake == nullptr)
        return {};

    recordThread.removeTimeSliceClient (audioTake.get());
    audioTake->finish();
    const auto path = audioTake->getFile().getFullPathName();
    audioTake.reset();
    return path;
}

void SongPreviewPlayer::startNoteTake()
{
    {
        const juce::SpinLock::ScopedLockType sl (noteLock);
        takeEvents.clear();

        if (takeEvents.capacity() < (size_t)noteTakeCapacity)
            takeEvents.reserve ((size_t)noteTakeCapacity);

        for (auto& channel : heldNotes)
            channel.fill (0);

        takeClock.store (0);
        takeStarted.store (false);
    }

    capturing.store (true);
}

void SongPreviewPlayer::startTakeClockIfWaiting() noexcept
{
    if (capturing.load() && !takeStarted.load())
    {
        takeClock.store (0);
        takeStarted.store (true);
    }
}

void SongPreviewPlayer::recordNote (bool on, int channel, int note, int velocity) noexcept
{
    if (!capturing.load() || !takeStarted.load() || channel < 0 || channel > 15 || note < 0 || note > 127)
        return;

    const juce::SpinLock::ScopedTryLockType sl (noteLock);

    if (!sl.isLocked())
        return;

    const auto v = on ? juce::jlimit (1, 127, velocity) : 0;

    // The room was reserved when the take started; the list never grows here.
    if (takeEvents.size() < takeEvents.capacity())
        takeEvents.push_back ({(double)takeClock.load() / sampleRate, on ? 1 : 0, channel, note, v});

    heldNotes[(size_t)channel][(size_t)note] = (juce::uint8)v;
}

void SongPreviewPlayer::recordHeldNotesOff (int channel) noexcept
{
    if (!capturing.load() || !takeStarted.load() || channel < 0 || channel > 15)
        return;

    const juce::SpinLock::ScopedTryLockType sl (noteLock);

    // Busy: the notes keep their marks and are closed later.
    if (!sl.isLocked())
        return;

    const auto time = (double)takeClock.load() / sampleRate;

    for (int note = 0; note < 128; ++note)
    {
        auto& held = heldNotes[(size_t)channel][(size_t)note];

        if (held == 0)
            continue;

        if (takeEvents.size() < takeEvents.capacity())
            takeEvents.push_back ({time, 0, channel, note, 0});

        held = 0;
    }
}

SongPreviewPlayer::NoteTakeSaved SongPreviewPlayer::saveNoteTake (const juce::File& file, double bpm)
{
    capturing.store (false);
    std::vector<band::TakeEvent> events;

    {
        const juce::SpinLock::ScopedLockType sl (noteLock);

        // Notes still held end where the take's clock ended, which is after every note it recorded.
        const auto end = (double)takeClock.load() / sampleRate;

        for (int channel = 0; channel < 16; ++channel)
            for (int note = 0; note < 128; ++note)
                if (auto& held = heldNotes[(size_t)channel][(size_t)note]; held != 0)
                {
                    takeEvents.push_back ({end, 0, channel, note, 0});
                    held = 0;
                }

        events = takeEvents;
    }

    if (events.empty())
        return {NoteTakeSaved::nothingCaptured, {}};

    const auto bytes = band::noteTakeMidiFile (std::move (events), bpm);

    if (!zell::platform::writeWholeFile (file, bytes.getData(), bytes.getSize()))
        return {NoteTakeSaved::failed, "Zellbox could not write the note take to \"" + file.getFullPathName() +
                                           "\". Check that the folder exists, is writable and has space; the notes "
                                           "are kept, so it can be saved elsewhere."};

    const juce::SpinLock::ScopedLockType sl (noteLock);
    takeEvents.clear();
    return {NoteTakeSaved::written, {}};
}
