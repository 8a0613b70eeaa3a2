#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <functional>
#include <semaphore>
#include <thread>

namespace engine
{

/** An audio device with no hardware behind it, for tests and machines without sound.

    It runs its callback on a thread of its own, paced with sleep_until at the chosen speed, or, in manual mode, only
    when processBlocks() is called, on the calling thread, so tests step it block by block. Input comes from an
    optional generator; without one the inputs are silent.

    Threads: open, close, start, stop and the setters run on the message thread; processBlocks on the thread that
    drives a manual device (normally the message thread too).
*/
class NullAudioIODevice : public juce::AudioIODevice
{
public:
    static constexpr int maxChannels = 32;
    static constexpr int minBlockSize = 64;
    static constexpr int maxBlockSize = 4096;

    /** Fills the input channels of one block: (channels, numChannels, numSamples, samplePosition of the block). */
    using InputGenerator = std::function<void (float* const*, int, int, juce::int64)>;

    NullAudioIODevice (const juce::String& deviceTypeName, bool startInManualMode);
    ~NullAudioIODevice() override;

    static juce::Array<double> getSupportedSampleRates();
    static juce::Array<int> getSupportedBlockSizes();

    /** 1 is real time, N runs N times faster, 0 as fast as the callback allows. Negative values count as 0. */
    void setSpeed (double newSpeed) noexcept;
    double getSpeed() const noexcept { return speed.load(); }

    /** Supplies the inputs from now on; an empty function makes them silent again. */
    void setInputGenerator (InputGenerator);

    /** In manual mode the device runs no thread and blocks happen only through processBlocks(). Switching while
        started stops or starts the thread. */
    void setManualMode (bool shouldBeManual);
    bool isManualMode() const noexcept { return manualMode.load(); }

    /** Runs n callbacks on the calling thread. Only in manual mode while started; returns how many ran. After each
        block, afterEachBlock (when given) sees its output. */
    int processBlocks (int numBlocks, const std::function<void (const juce::AudioBuffer<float>&)>& afterEachBlock = {});

    /** [callback] How many more blocks the processBlocks call running this callback will run after it: a callback
        may do the work of those ahead, since nothing from outside comes between them. 0 when run on the thread. */
    int getBlocksLeftInRun() const noexcept { return blocksLeftInRun.load (std::memory_order_relaxed); }

    /** The output of the last block, one channel per active output. Read it only while no block runs (in manual
        mode, between processBlocks calls). */
    const juce::AudioBuffer<float>& getLastOutput() const noexcept { return outputBuffer; }

    /** Samples delivered since the device was started. */
    juce::int64 getSamplePosition() const noexcept { return samplePosition.load(); }

    // juce::AudioIODevice
    juce::StringArray getOutputChannelNames() override;
    juce::StringArray getInputChannelNames() override;
    juce::Array<double> getAvailableSampleRates() override { return getSupportedSampleRates(); }
    juce::Array<int> getAvailableBufferSizes() override { return getSupportedBlockSizes(); }
    int getDefaultBufferSize() override { return 256; }
    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double sampleRate,
                       int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override { return deviceOpen; }
    void start (juce::AudioIODeviceCallback*) override;
    void stop() override;
    bool isPlaying() override { return callback.load() != nullptr; }
    juce::String getLastError() override { return lastError; }
    int getCurrentBufferSizeSamples() override { return blockSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return outputLatency.load(); }
    int getInputLatencyInSamples() override { return inputLatency.load(); }

    /** The latencies the device reports (0 by default), so tests can check what compensates for them. Takes effect
        for renderers when the device next starts. */
    void setLatencies (int inputSamples, int outputSamples) noexcept;
    int getXRunCount() const noexcept override { return 0; }

private:
    void runBlock() noexcept;
    void startThread();
    void stopThread();
    void threadLoop();

    juce::String lastError;
    bool deviceOpen = false;
    double sampleRate = 48000.0;
    int blockSize = 256;
    juce::BigInteger activeInputs, activeOutputs;
    int numInputs = 0, numOutputs = 0;

    juce::AudioBuffer<float> inputBuffer, outputBuffer;
    std::array<float*, maxChannels> inputPointers{}, outputPointers{};

    std::atomic<juce::AudioIODeviceCallback*> callback{nullptr};
    std::atomic<bool> manualMode;
    std::atomic<double> speed{1.0};
    std::atomic<int> inputLatency{0}, outputLatency{0};
    std::atomic<juce::int64> samplePosition{0};
    std::atomic<int> blocksLeftInRun{0};

    juce::SpinLock generatorLock;
    InputGenerator generator;

    std::thread thread;
    std::atomic<bool> threadShouldExit{false};
    // Released by stopThread, so a stop need not wait out the block period the thread sleeps in.
    std::binary_semaphore wakeUp{0};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NullAudioIODevice)
};

} // namespace engine
