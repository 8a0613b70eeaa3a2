// The offline render of 16 stereo 24-bit tracks of 4 minutes each to a 24-bit, 48 kHz WAV file, beside `sox -m`
// mixing the same 16 files into the same kind of file in the same run. Counters: ours_s and sox_s (seconds per
// mix), ours_x_realtime and sox_x_realtime, and speedup (sox's time / ours). The fixture files are made by sox once
// per run in a temporary folder and deleted at exit.

#include "engine/Engine.h"
#include "engine/model/Edit.h"
#include "engine/model/WaveAudioClip.h"
#include "engine/render/Renderer.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <unistd.h>

namespace
{
constexpr int numTracks = 16;
constexpr double trackSeconds = 240.0, sampleRate = 48000.0;

/** A benchmark opens no audio device. */
struct OfflineBehaviour : public engine::EngineBehaviour
{
    bool autoInitialiseDeviceManager() override { return false; }
};

struct SixteenTrackSong
{
    SixteenTrackSong()
    {
        juce::MessageManager::getInstance();
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("zellbox-render-bench-" + juce::String ((int)getpid()));
        folder.createDirectory();

        for (int i = 0; i < numTracks; ++i)
        {
            const auto file = folder.getChildFile ("track-" + juce::String (i + 1).paddedLeft ('0', 2) + ".wav");
            juce::ChildProcess sox;

            if (!sox.start (juce::StringArray{"sox", "-n", "-r", "48000", "-c", "2", "-b", "24", file.getFullPathName(),
                                              "synth", juce::String (trackSeconds), "sine",
                                              juce::String (110 * (i + 1)), "sine", juce::String (165 * (i + 1)),
                                              "gain", "-24"},
                            0) ||
                !sox.waitForProcessToFinish (120000) || sox.getExitCode() != 0)
            {
                error = "sox could not make " + file.getFullPathName();
                return;
            }
            files.add (file);
        }

        engine = std::make_unique<engine::Engine> (nullptr, nullptr, std::make_unique<OfflineBehaviour>());
        engine::Edit::Options options{*engine, engine::Edit::createEmptyEditState ("0.1.0"), {}};
        edit = engine::Edit::createEdit (options, &error);

        if (edit == nullptr)
            return;

        for (const auto& file : files)
        {
            auto track = edit->insertNewAudioTrack ({nullptr, edit->getAudioTracks().getLast()});
            track->insertWaveClip (file.getFileNameWithoutExtension(), file.getFullPathName(),
                                   {{0.0, trackSeconds}, 0.0});
        }
    }

    ~SixteenTrackSong()
    {
        edit.reset();
        engine.reset();
        folder.deleteRecursively();
    }

    juce::File folder;
    juce::Array<juce::File> files;
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<engine::Edit> edit;
    juce::String error;
};

double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

SixteenTrackSong& getSong()
{
    static SixteenTrackSong song;
    return song;
}

/** Our export and sox's mix, one after the other in each iteration, so both see the same machine and page cache. */
void renderSixteenTracksAgainstSox (benchmark::State& state)
{
    auto& song = getSong();

    if (song.edit == nullptr || song.files.size() != numTracks)
        return state.SkipWithError (song.error.toRawUTF8());

    juce::WavAudioFormat wav;
    engine::Renderer::Parameters parameters;
    parameters.edit = song.edit.get();
    parameters.engine = song.engine.get();
    parameters.tracksToDo.setRange (0, song.edit->getAllTracks().size(), true);
    parameters.destFile = song.folder.getChildFile ("render.wav");
    parameters.audioFormat = &wav;
    parameters.bitDepth = 24;
    parameters.sampleRateForAudio = sampleRate;
    parameters.time = {0.0, trackSeconds};
    parameters.renderInParallel = state.range (0) == 1;

    juce::StringArray command{"sox", "-m"};

    for (const auto& file : song.files)
        command.add (file.getFullPathName());

    command.addArray ({"-b", "24", "-r", "48000", "-c", "2", song.folder.getChildFile ("sox.wav").getFullPathName()});
    double ours = 0.0, theirs = 0.0;

    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        juce::String error;

        if (!engine::Renderer::renderToFile (parameters, &error))
            return state.SkipWithError (error.toRawUTF8());

        const auto oursThisTime = secondsSince (start);
        ours += oursThisTime;

        start = std::chrono::steady_clock::now();
        juce::ChildProcess sox;

        if (!sox.start (command, 0) || !sox.waitForProcessToFinish (600000) || sox.getExitCode() != 0)
            return state.SkipWithError ("sox -m failed");

        theirs += secondsSince (start);
        state.SetIterationTime (oursThisTime);
    }

    const auto n = (double)state.iterations();
    state.counters["ours_s"] = ours / n;
    state.counters["sox_s"] = theirs / n;
    state.counters["ours_x_realtime"] = trackSeconds * n / ours;
    state.counters["sox_x_realtime"] = trackSeconds * n / theirs;
    state.counters["speedup"] = theirs / ours;
}
} // namespace

// Argument 1: independent tracks render in parallel (as an export does); 0: one after the other.
BENCHMARK (renderSixteenTracksAgainstSox)
    ->Arg (1)
    ->Arg (0)
    ->Unit (benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations (5);
