/*
 * Runs an audio device in software: open() checks the format and sizes the buffers, start()
 * installs a callback, and runBlock() then makes the input, calls the callback and advances the
 * sample position. Either threadLoop(), on the device's own thread, or processBlocks(), on the
 * caller's, drives runBlock(). The callback pointer doubles as the playing flag. Buffers and
 * format are plain members read by the running thread, so it has to be joined before they change.
 */
#include "engine/devices/NullAudioIODevice.h"

#include <chrono>

namespace engine
{

NullAudioIODevice::NullAudioIODevice (const juce::String& deviceTypeName, bool startInManualMode)
    : juce::AudioIODevice ("Null Device", deviceTypeName)
    , manualMode (startInManualMode)
{
}

NullAudioIODevice::~NullAudioIODevice()
{
    // Destroying a std::thread that is still joinable would end the program, so it is joined here.
    close();
}

juce::Array<double> NullAudioIODevice::getSupportedSampleRates()
{
    return {44100.0, 48000.0, 88200.0, 96000.0};
}

juce::Array<int> NullAudioIODevice::getSupportedBlockSizes()
{
    // Every multiple of 32 in range, plus 441 (10 ms at 44.1 kHz) for tests that want whole milliseconds.
    juce::Array<int> sizes;

    for (int size = minBlockSize; size <= maxBlockSize; size += 32)
    {
        // 441 goes in just before 448, which keeps the list ascending; contains() stops later
        // sizes from adding it again.
        if (size > 441 && !sizes.contains (441))
            sizes.add (441);

        sizes.add (size);
    }

    return sizes;
}

void NullAudioIODevice::setSpeed (double newSpeed) noexcept
{
    // NaN and infinity fall back to 1, real time, while -2 becomes 0, which threadLoop() treats as
    // unpaced.
    speed.store (std::isfinite (newSpeed) ? juce::jmax (0.0, newSpeed) : 1.0);
}

void NullAudioIODevice::setLatencies (int inputSamples, int outputSamples) noexcept
{
    inputLatency.store (juce::jmax (0, inputSamples));
    outputLatency.store (juce::jmax (0, outputSamples));
}

void NullAudioIODevice::setInputGenerator (InputGenerator newGenerator)
{
    // Swap under the lock, destroy the old one outside it.
    InputGenerator old;
    {
        // runBlock() only tries this lock, so a block that collides with the swap gets silent
        // input instead of waiting.
        const juce::SpinLock::ScopedLockType sl (generatorLock);
        std::swap (old, generator);
        generator = std::move (newGenerator);
    }
}

void NullAudioIODevice::setManualMode (bool shouldBeManual)
{
    if (manualMode.exchange (shouldBeManual) == shouldBeManual)
        return;

    // While playing, only the thread changes: the callback stays installed, gets no stop or start
    // call, and the sample position carries on.
    if (isPlaying())
    {
        if (shouldBeManual)
            stopThread();
        else
            startThread();
    }
}

juce::StringArray NullAudioIODevice::getOutputChannelNames()
{
    juce::StringArray names;

    for (int i = 1; i <= maxChannels; ++i)
        names.add ("Output " + juce::String (i));

    return names;
}

juce::StringArray NullAudioIODevice::getInputChannelNames()
{
    juce::StringArray names;

    for (int i = 1; i <= maxChannels; ++i)
        names.add ("Input " + juce::String (i));

    return names;
}

juce::String NullAudioIODevice::open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                                      double newSampleRate, int bufferSizeSamples)
{
    // A format rejected below therefore leaves the device closed, even if it was open before, with
    // the previous rate and block size still reported.
    close();
    lastError.clear();

    if (!getSupportedSampleRates().contains (newSampleRate))
    {
        lastError = "The Null Device cannot run at " + juce::String (newSampleRate) +
                    " Hz; choose 44100, 48000, "
                    "88200 or 96000 Hz.";
        return lastError;
    }

    if (bufferSizeSamples < minBlockSize || bufferSizeSamples > maxBlockSize)
    {
        lastError =
            "The Null Device cannot use blocks of " + juce::String (bufferSizeSamples) + " samples; choose 64 to 4096.";
        return lastError;
    }

    sampleRate = newSampleRate;
    blockSize = bufferSizeSamples;

    // Channel bits from 32 up are dropped, which keeps the counts within the fixed pointer arrays.
    activeInputs = inputChannels.getBitRange (0, maxChannels);
    activeOutputs = outputChannels.getBitRange (0, maxChannels);
    numInputs = activeInputs.countNumberOfSetBits();
    numOutputs = activeOutputs.countNumberOfSetBits();

    inputBuffer.setSize (juce::jmax (1, numInputs), blockSize);
    outputBuffer.setSize (juce::jmax (1, numOutputs), blockSize);
    inputPointers.fill (nullptr);
    outputPointers.fill (nullptr);

    // Pointers are packed: with channels 2 and 5 active, entries 0 and 1 are set and the rest stay
    // null.
    for (int i = 0; i < numInputs; ++i)
        inputPointers[(size_t)i] = inputBuffer.getWritePointer (i);

    for (int i = 0; i < numOutputs; ++i)
        outputPointers[(size_t)i] = outputBuffer.getWritePointer (i);

    deviceOpen = true;
    return {};
}

void NullAudioIODevice::close()
{
    stop();
    deviceOpen = false;
}

void NullAudioIODevice::start (juce::AudioIODeviceCallback* newCallback)
{
    if (!deviceOpen || newCallback == nullptr)
        return;

    stop();
    samplePosition.store (0);
    // The callback is prepared before it is published and before the thread starts, so no block
    // can reach it early.
    newCallback->audioDeviceAboutToStart (this);
    callback.store (newCallback);

    if (!manualMode.load())
        startThread();
}

void NullAudioIODevice::stop()
{
    // Joining first means the thread cannot be inside the callback, or enter it again, when
    // audioDeviceStopped() is called.
    stopThread();

    if (auto* previous = callback.exchange (nullptr))
        previous->audioDeviceStopped();
}

int NullAudioIODevice::processBlocks (int numBlocks,
                                      const std::function<void (const juce::AudioBuffer<float>&)>& afterEachBlock)
{
    if (!manualMode.load() || !isPlaying())
        return 0;

    int done = 0;

    // Playing is checked before each block because the callback or afterEachBlock may stop the
    // device; the result then counts only the blocks that ran.
    for (; done < numBlocks && isPlaying(); ++done)
    {
        blocksLeftInRun.store (numBlocks - done - 1, std::memory_order_relaxed);
        runBlock();

        if (afterEachBlock)
            afterEachBlock (outputBuffer);
    }

    // Matters when the loop ends early: a stop after the first of 3 blocks would otherwise leave 2
    // here.
    blocksLeftInRun.store (0, std::memory_order_relaxed);
    return done;
}

void NullAudioIODevice::runBlock() noexcept
{
    auto* cb = callback.load();

    if (cb == nullptr)
        return;

    const auto position = samplePosition.load();
    bool generated = false;

    {
        const juce::SpinLock::ScopedTryLockType tl (generatorLock);

        if (tl.isLocked() && generator)
        {
            generator (inputPointers.data(), numInputs, blockSize, position);
            generated = true;
        }
    }

    // Without this the callback would hear the samples generated for an earlier block.
    if (!generated)
        inputBuffer.clear();

    // The outputs are not cleared beforehand, so the callback has to fill each one itself.
    cb->audioDeviceIOCallbackWithContext (inputPointers.data(), numInputs, outputPointers.data(), numOutputs, blockSize,
                                          {});
    samplePosition.store (position + blockSize);
}

void NullAudioIODevice::startThread()
{
    if (thread.joinable())
        return;

    threadShouldExit.store (false);
    thread = std::thread ([this] { threadLoop(); });
}

// Must not be called on the device's own thread, which cannot join itself.
void NullAudioIODevice::stopThread()
{
    if (!thread.joinable())
        return;

    // Both signals are needed: at speed 0 the loop does not wait on the semaphore and sees only
    // the flag, while a paced loop may be asleep and needs the release.
    threadShouldExit.store (true);
    wakeUp.release();
    thread.join();

    // The thread may have left without taking the wake-up; the next start begins with none.
    (void)wakeUp.try_acquire();
}

void NullAudioIODevice::threadLoop()
{
    using Clock = std::chrono::steady_clock;
    auto next = Clock::now();

    while (!threadShouldExit.load())
    {
        runBlock();

        const auto currentSpeed = speed.load();

        if (currentSpeed <= 0.0)
        {
            std::this_thread::yield();
            // Keeps the deadline current, so a later change to a paced speed starts from here.
            next = Clock::now();
            continue;
        }

        // 480 samples at 48000 Hz and speed 2 give 480 / 96000 s, a period of 5 ms.
        const auto period = std::chrono::duration<double> ((double)blockSize / (sampleRate * currentSpeed));
        // Counting from the previous deadline rather than from now keeps small wake-up delays from
        // adding up; a lag of up to 100 ms is made up by running blocks back to back.
        next += std::chrono::duration_cast<Clock::duration> (period);

        // After a stall (a debugger, an overloaded machine) carry on from now instead of racing to catch up.
        const auto now = Clock::now();

        if (next < now - std::chrono::milliseconds (100))
            next = now;

        if (wakeUp.try_acquire_until (next))
            break;
    }
}

} // namespace engine
