/*
 * Plays one sound file at a time through a Player that two threads share. The time-slice thread
 * pulls the file through a resampler into a ring buffer, and the audio callback copies from the
 * ring to the outputs; the fifo tracks which part of the ring belongs to which side. play builds
 * and pre-fills the Player before attaching it to both threads, and stop detaches it from both
 * before freeing it.
 */
#include "mixer/BrowserPreview.h"

#include "engine/devices/DeviceManager.h"

/** Reads on the time-slice thread into the ring; plays on the audio thread. */
class BrowserPreview::Player : public juce::AudioIODeviceCallback, public juce::TimeSliceClient
{
public:
    Player (juce::AudioFormatReader* reader, double deviceRate)
        : fileSource (reader, true)
        , resampler (&fileSource, false, 2)
        , fileLength (reader->lengthInSamples)
        , mono (reader->numChannels == 1)
    {
        // The ratio is file samples used per device sample: a 44100 Hz file on a 48000 Hz device
        // gives 0.91875.
        resampler.setResamplingRatio (reader->sampleRate / deviceRate);
        resampler.prepareToPlay (chunk, deviceRate);
        // As large as the fifo, so the fifo's indices are used as ring positions unchanged.
        ring.setSize (2, fifo.getTotalSize());
        scratch.setSize (2, chunk);
    }

    /** [read-ahead thread] */
    int useTimeSlice() override
    {
        // Works in whole chunks. The fifo keeps one slot empty, so 32767 samples fit: after 31
        // chunks, 31744, there are 1023 free and the loop stops.
        while (!sourceEnded && fifo.getFreeSpace() >= chunk)
        {
            scratch.clear();
            resampler.getNextAudioBlock ({&scratch, 0, chunk});

            if (mono)
                scratch.copyFrom (1, 0, scratch, 0, 0, chunk);

            const auto scope = fifo.write (chunk);
            copyIn (scope.startIndex1, 0, scope.blockSize1);
            copyIn (scope.startIndex2, scope.blockSize1, scope.blockSize2);

            // The resampler reads a little ahead of what it gives: the end is known by the file's position.
            if (fileSource.getNextReadPosition() >= fileLength)
                sourceEnded = true;
        }

        // Milliseconds until the next call. A full ring lasts about 0.66 s at 48 kHz, so 5 leaves
        // ample margin; after the end there is nothing left to read.
        return sourceEnded ? 100 : 5;
    }

    /** [audio thread] */
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        // Takes no more than is ready, so when the reader falls behind, old ring contents are not
        // played again.
        const auto scope = fifo.read (juce::jmin (numSamples, fifo.getNumReady()));
        copyOut (outputs, numOutputs, scope.startIndex1, 0, scope.blockSize1);
        copyOut (outputs, numOutputs, scope.startIndex2, scope.blockSize1, scope.blockSize2);

        // The samples read above still count as ready until scope ends, so the flag is set in a
        // later callback than the one that emptied the ring.
        if (sourceEnded && fifo.getNumReady() == 0)
            finished = true;
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    std::atomic<bool> finished{false};

private:
    static constexpr int chunk = 1024;

    void copyIn (int ringStart, int from, int count)
    {
        for (int channel = 0; channel < 2 && count > 0; ++channel)
            ring.copyFrom (channel, ringStart, scratch, channel, from, count);
    }

    void copyOut (float* const* outputs, int numOutputs, int ringStart, int to, int count)
    {
        // A device with one output plays the left channel alone; outputs past the second are not
        // written.
        for (int channel = 0; channel < juce::jmin (2, numOutputs) && count > 0; ++channel)
            if (outputs[channel] != nullptr)
                juce::FloatVectorOperations::copy (outputs[channel] + to, ring.getReadPointer (channel, ringStart),
                                                   count);
    }

    // Declared before the resampler, which keeps a pointer to it, so it is built first and
    // destroyed last. It owns the reader.
    juce::AudioFormatReaderSource fileSource;
    juce::ResamplingAudioSource resampler;
    const juce::int64 fileLength;
    const bool mono;
    juce::AbstractFifo fifo{BrowserPreview::readAheadSamples};
    juce::AudioBuffer<float> ring, scratch;
    std::atomic<bool> sourceEnded{false};
};

BrowserPreview::BrowserPreview (engine::DeviceManager& deviceManager, juce::TimeSliceThread& readAhead)
    : devices (deviceManager)
    , thread (readAhead)
{
    formats.registerBasicFormats();
}

BrowserPreview::~BrowserPreview()
{
    stop();
}

bool BrowserPreview::play (const juce::File& file)
{
    stop();

    if (file.getFullPathName().isEmpty() || file.isDirectory())
        return false;

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr || reader->sampleRate <= 0.0 || reader->numChannels < 1)
        return false;

    // The fallback keeps the resampling ratio from dividing by zero when the device reports no
    // rate.
    const auto deviceRate = devices.getSampleRate() > 0.0 ? devices.getSampleRate() : 44100.0;
    player = std::make_unique<Player> (reader.release(), deviceRate);
    // Filled before it plays, so the first blocks are sound rather than silence.
    player->useTimeSlice();
    // Added after the direct call above, so two threads do not fill the ring at once.
    thread.addTimeSliceClient (player.get());
    devices.addAudioCallback (player.get());
    return true;
}

void BrowserPreview::stop()
{
    if (player == nullptr)
        return;

    // Both threads must have let go of the player before reset frees it.
    devices.removeAudioCallback (player.get());
    thread.removeTimeSliceClient (player.get());
    player.reset();
}

bool BrowserPreview::hasFinished() const
{
    return player != nullptr && player->finished.load();
}
