#pragma once

#include "engine/ThreadPoolJobWithProgress.h"
#include "engine/model/TimeRange.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>
#include <memory>

namespace engine
{
class Clip;
class Edit;
class CheckedAudioFileWriter;
class Engine;
class OfflineGraphRenderer;

/** Offline renders of an edit into audio files: WAV, FLAC and Ogg Vorbis through the framework's formats, MP3
    through the framework's LAME format running the lame program.

    A render writes to a hidden temporary sibling of the destination and renames it over the destination only when
    every byte is on disk, so a refused, cancelled or failed render leaves no file behind and any older file at the
    destination as it was. A render whose file would not fit in the free space of the destination's file system
    (and, for MP3, of the temporary folder the encoder reads from) is refused before anything is written.
*/
class Renderer
{
public:
    /** What to render, and into what. */
    struct Parameters
    {
        Edit* edit = nullptr;
        Engine* engine = nullptr;        // null: the edit's engine
        juce::BigInteger tracksToDo;     // bits over Edit::getAllTracks(); empty = every track
        juce::Array<Clip*> allowedClips; // empty = every clip; otherwise every other clip is muted
        juce::File destFile;
        juce::AudioFormat* audioFormat = nullptr; // the caller owns the format
        int bitDepth = 24;                        // the nearest depth the format can write is used (see chooseBitDepth)
        double sampleRateForAudio = 44100;
        int quality = 0; // index into the format's quality options
        juce::StringPairArray metadata;
        TimeRange time;
        double endAllowance = 0; // seconds rendered past time.end, for tails
        int blockSizeForAudio = 512;
        bool usePlugins = true, useMasterPlugins = true, mustRenderInMono = false, canRenderInMono = true,
             checkNodesForAudio = false;
        bool renderInParallel = true; // independent tracks render on the render thread pool, with the same result
        std::function<bool()> shouldStop; // asked before each step on the render's thread; true cancels the render
        // Accepted for callers that set them; a render always behaves as if they were false.
        bool normalise = false, trimSilenceAtEnds = false, realTimeRender = false, ditheringEnabled = false,
             createMidiFile = false;
    };

    class RenderTask;

    /** The refusal of a render with checkNodesForAudio whose tracks make no sound. */
    static constexpr const char* nothingToRenderMessage =
        "Nothing to render: the chosen tracks hold no clip or instrument that makes a sound.";

    /** Runs a whole render through the engine's UIBehaviour::runTaskWithProgressBar (inline by default). True when
        the file is in place; otherwise false with the reason in error. */
    static bool renderToFile (const Parameters&, juce::String* error = nullptr);

    /** Where the lame encoder may be: "lame" beside the executable, else Debian's /usr/bin/lame. PATH is never
        searched, so what runs never depends on the environment. */
    struct LameLocations
    {
        juce::File besideExecutable, system;

        static LameLocations standard();
    };

    /** The format for a file extension (".wav", ".flac", ".ogg" or ".mp3", any case, the dot optional); null with a
        reason in error for any other extension, or for ".mp3" when no lame program is found. */
    static std::unique_ptr<juce::AudioFormat>
    createFormatForExtension (const juce::String& extension, juce::String* error = nullptr,
                              const LameLocations& lame = LameLocations::standard());

    /** An extension as the formats are chosen by: trimmed, lower case, without leading dots ("..FLAC " gives
        "flac"). */
    static juce::String bareExtension (const juce::String& extension);

    /** The first of the locations that is an executable file; {} when neither is. Any thread. */
    static juce::File findLameEncoder (const LameLocations& = LameLocations::standard());

    /** The bit depth a render in this format is written at: the wanted one when the format offers it, else the
        deepest the format offers below it, else its shallowest. */
    static int chooseBitDepth (juce::AudioFormat&, int wantedBitDepth);

    /** The bytes a render of this many frames needs free where it writes: every sample at the bytes it is written
        with (one byte for the lossy formats, above the highest rate Vorbis or MP3 reach), plus a margin for
        headers and the file system's own blocks. */
    static juce::int64 bytesNeededFor (juce::AudioFormat&, juce::int64 frames, int numChannels, int bitDepth);

    /** The refusal of a render that needs more bytes than are free in a folder's file system, naming both; empty
        when they fit. freeBytes below 0 means the file system did not say, and refuses nothing. */
    static juce::String describeLackOfSpace (const juce::File& folder, juce::int64 neededBytes, juce::int64 freeBytes);

    /** The bytes an unprivileged writer may still use on the file system holding a folder; -1 when it cannot be
        asked. Any thread. */
    static juce::int64 freeBytesIn (const juce::File& folder);

    /** Lowest and highest sample rates a render accepts. */
    static constexpr double minSampleRate = 8000.0, maxSampleRate = 384000.0;
};

/** One render as a job run step by step: each runJob() renders about one second of audio and hands it to the
    task's writer thread, which writes it while the next second renders.

    The constructor checks the parameters, compiles the graph on the message thread (a task made on another thread
    waits for the message thread through MessageManager::callFunctionOnMessageThread, so that thread's loop must be
    running) and opens the writer on the temporary file. errorMessage non-empty straight after construction means
    the render was refused and nothing was written.

    runJob() runs on one thread at a time. signalJobShouldExit() cancels at the next step; deleting the task before
    it completes abandons it. Either way the temporary file goes and the destination is untouched. The task may be
    deleted on any thread; its graph is released on the message thread.
*/
class Renderer::RenderTask : public ThreadPoolJobWithProgress
{
public:
    RenderTask (const juce::String& name, const Renderer::Parameters&, std::atomic<float>* progressToUpdate = nullptr);
    ~RenderTask() override;

    /** Why the render was refused or failed; empty while it goes well and after it completes. */
    juce::String errorMessage;

    /** jobNeedsRunningAgain until the render has completed, failed or been cancelled. */
    JobStatus runJob() override;

    /** 0..1; 1 once the file is in place. Any thread. */
    float getCurrentTaskProgress() override;

    bool canCancel() const override { return true; }

    /** True once the rendered file is in place at the destination. */
    bool isComplete() const noexcept { return complete.load(); }

    /** True when the render stopped because the job was asked to exit. */
    bool wasCancelled() const noexcept { return cancelled.load(); }

    /** The bit depth and channel count the file is written with. */
    int getBitDepth() const noexcept { return bitDepth; }
    int getNumChannels() const noexcept { return numChannels; }

    /** Samples per channel rendered and handed to the writer so far, and in the whole render. */
    juce::int64 getSamplesWritten() const noexcept { return samplesWritten; }
    juce::int64 getTotalSamples() const noexcept { return totalSamples; }

private:
    void prepare();
    void createGraph();
    void finish();
    void fail (const juce::String& reason);
    void discardOutput();
    void setProgress (float);

    Renderer::Parameters params;
    std::unique_ptr<OfflineGraphRenderer> graph;
    std::unique_ptr<CheckedAudioFileWriter> output;
    struct StepWriter;
    std::unique_ptr<StepWriter> stepWriter;
    juce::AudioBuffer<float> blockBuffer, stepBuffers[2]; // one renders while the writer thread writes the other
    int stepIndex = 0;
    int bitDepth = 0, numChannels = 2, blockSize = 512, samplesPerStep = 44100;
    juce::int64 samplesWritten = 0, totalSamples = 0;
    std::atomic<float> progress{0.0f};
    std::atomic<float>* progressToUpdate = nullptr;
    std::atomic<bool> complete{false}, cancelled{false};
    bool finished = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RenderTask)
};

} // namespace engine
