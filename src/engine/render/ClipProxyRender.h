#pragma once

#include "engine/ThreadPoolJobWithProgress.h"
#include "engine/plugins/Plugin.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

namespace engine
{
class CheckedAudioFileWriter;

/** Writes the audio a clip plays in place of its source: the whole source reversed, or the whole source through a
    chain of effect plugins, as a 32-bit float WAV at the source's rate and channel count.

    The file goes through a checked temporary sibling renamed into place once complete, so a proxy only ever
    appears whole; a cancelled or failed render removes its partial file. The plugins are the render's own copies,
    made on the message thread; the steps run on any thread, and the job is deleted on the message thread (it
    releases the plugins). */
class ClipProxyRender : public ThreadPoolJobWithProgress
{
public:
    enum class Kind
    {
        reverse,
        effects
    };

    /** Opens the destination's temporary file; check getError() before running it. */
    ClipProxyRender (const juce::String& jobName, Kind, std::unique_ptr<juce::AudioFormatReader> source,
                     const juce::File& destination, std::vector<Plugin::Ptr> effects = {});
    ~ClipProxyRender() override;

    /** One step of about a second of audio; jobHasFinished when the file is in place, failed or cancelled. */
    JobStatus runJob() override;
    float getCurrentTaskProgress() override { return progress.load(); }
    bool canCancel() const override { return true; }

    /** Runs every step on the calling thread; true when the file is in place. */
    bool renderNow();

    bool succeeded() const noexcept { return done; }
    const juce::String& getError() const noexcept { return error; }
    const juce::File& getDestination() const noexcept { return destination; }

    /** Frames a step reads and writes. */
    static constexpr int framesPerStep = 65536;

private:
    void processEffects (int numFrames);

    Kind kind;
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::File destination;
    std::vector<Plugin::Ptr> plugins;
    std::unique_ptr<CheckedAudioFileWriter> output;
    juce::AudioBuffer<float> buffer;
    juce::int64 framesDone = 0;
    std::atomic<float> progress{0.0f};
    bool done = false, finished = false, pluginsReady = false;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClipProxyRender)
};

} // namespace engine
