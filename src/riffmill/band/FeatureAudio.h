#pragma once

#include "engine/audio/TimeStretcher.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>

namespace engine
{
class AudioFileManager;
class ClipStreamReader;
} // namespace engine

/** One recording a rendered band plays on a feature channel, opened for one path, channel and start offset. The
    first seconds from its start frame are held in memory; the rest streams through the engine's lock-free reader,
    which reads ahead on the engine's file-reader thread.

    open, prime and destruction on the message thread; follow and read on the audio thread. */
struct FeatureSource
{
    static constexpr double prerollSeconds = 6.0, aheadSeconds = 10.0;

    /** The recording, or null when no format reads it or it holds no frames. Reads the preroll. */
    static std::unique_ptr<FeatureSource> open (engine::AudioFileManager&, const juce::String& path, int channel,
                                                double fileOffset);
    ~FeatureSource();

    /** Asks for the frames from one on to be read ahead (nothing at or past the end). */
    void prime (juce::int64 frame);

    /** [audio] The frames playback reads from now on; jumped: the first read after a (re)start. */
    void follow (juce::int64 frame, bool jumped) noexcept;

    /** [audio] Frames [start, start + count) into two lists: silence outside the recording, the preroll inside it,
        the reader's frames elsewhere (silence where it has not read yet); a mono recording on both. */
    void read (juce::int64 start, int count, float* left, float* right) noexcept;

    juce::String path;
    int channel = -1;
    double fileOffset = 0.0;
    double sampleRate = 44100.0;
    juce::int64 length = 0;
    int channels = 1;
    std::unique_ptr<engine::ClipStreamReader> reader;
    juce::AudioBuffer<float> preroll;
    int prerollLength = 0;
    juce::int64 startFrame = 0;
    std::atomic<juce::uint32> lastUsed{0};
    juce::uint32 created = 0;
};

/** The playing state of one MIDI channel's feature audio: where it reads, its stretchers, resamplers and the frames
    waiting between them. A mono recording is stretched once and copied to both sides: the stretch is nearly all of
    a channel's cost, and it costs the same for each channel it is given. Set up once on the message thread (before the
   audio thread may use it), then the audio thread's. */
struct FeatureChannel
{
    static constexpr int fifoFrames = 16384, stretchBlock = 512;

    /** Sizes everything the audio thread uses; false when the stretcher cannot be made. */
    bool setUp();

    /** The stretcher that plays this recording: the one-channel one for a mono recording. */
    engine::TimeStretcher& stretcherFor (const FeatureSource& s) noexcept
    {
        return s.channels == 1 ? monoStretcher : stretcher;
    }

    std::atomic<bool> initialised{false};
    bool playing = false, ended = false;
    int sourceIndex = -1;
    double startTime = 0.0, speed = 1.0, expectedNext = 0.0;
    juce::int64 readPosition = 0;
    engine::TimeStretcher stretcher, monoStretcher;
    juce::LagrangeInterpolator resamplers[2];
    juce::AudioBuffer<float> stretchIn, stretchOut, fifo;
    int fifoCount = 0;
};
