// The clip analysis and proxy paths beside the tool a user would otherwise reach for, on the same 4-minute stereo
// 44.1 kHz file in the same run (medians over the iterations, as multiples of real time):
// - tempo detection (TempoDetect, as a clip's tempo command runs it) against `aubio tempo` on the file. Counters:
//   ours_x_realtime, aubio_x_realtime, ratio (aubio's time / ours).
// - a clip-effects proxy through an EQ and a compressor (ClipProxies, as the clip plays it) against
//   `sox IN OUT equalizer 1000 1q 6 compand 0.01,0.2 -60,-60,-20,-10,0,-6`. Counters: ours_x_realtime,
//   sox_x_realtime, ratio (sox's time / ours).

#include "SixteenTrackSong.h"

#include "app/EngineStartup.h"
#include "engine/audio/AudioFileManager.h"
#include "engine/audio/TempoDetect.h"
#include "engine/model/AudioTrack.h"
#include "engine/plugins/PluginCache.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace
{
using benchsupport::secondsSince;
constexpr double fileSeconds = 240.0;

/** A 4-minute stereo file of clicks over a quiet chord, made by sox once per run, on an edit of the offline engine. */
struct FourMinuteClip
{
    FourMinuteClip()
    {
        juce::MessageManager::getInstance();
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("zellbox-proxy-bench-" + juce::String ((int)getpid()));
        folder.createDirectory();
        file = folder.getChildFile ("clip.wav");

        if (!run ({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", file.getFullPathName(), "synth", "0.02",
                   "whitenoise", "vol", "0.7", "pad", "0", "0.48", "repeat", juce::String (fileSeconds * 2 - 1)}))
        {
            error = "sox could not make " + file.getFullPathName();
            return;
        }

        engine = zell::makeOfflineEngine();
        edit = engine::Edit::createEdit ({*engine, engine::Edit::createEmptyEditState ("0.1.0"), {}}, &error);

        if (edit == nullptr)
            return;

        auto track = edit->insertNewAudioTrack ({});
        clip = track->insertWaveClip ("Clip", file.getFullPathName(), {{0.0, fileSeconds}, 0.0});
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        for (const auto* type : {"4bandEq", "compressor"})
            clip->getClipEffects()->addEffect (edit->getPluginCache().createNewPlugin (type, {}));

        clip->enableEffects (true);
    }

    ~FourMinuteClip()
    {
        clip = nullptr;
        edit.reset();
        engine.reset();
        folder.deleteRecursively();
    }

    static bool run (const juce::StringArray& command)
    {
        juce::ChildProcess process;
        return process.start (command, 0) && process.waitForProcessToFinish (600000) && process.getExitCode() == 0;
    }

    static FourMinuteClip& get()
    {
        static FourMinuteClip clip;
        return clip;
    }

    juce::File folder, file;
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<engine::Edit> edit;
    engine::WaveAudioClip::Ptr clip;
    juce::String error;
};

/** Runs ours and theirs once per iteration and reports both as multiples of real time. */
template <typename Ours, typename Theirs>
void timeAgainst (benchmark::State& state, const char* peerName, Ours&& ours, Theirs&& theirs)
{
    std::vector<double> ourTimes, theirTimes;

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();

        if (!ours())
            return state.SkipWithError ("our run failed");

        ourTimes.push_back (secondsSince (start));
        const auto peerStart = std::chrono::steady_clock::now();

        if (!theirs())
            return state.SkipWithError ((juce::String (peerName) + " failed").toRawUTF8());

        theirTimes.push_back (secondsSince (peerStart));
        state.SetIterationTime (ourTimes.back());
    }

    const auto median = [] (std::vector<double> v)
    {
        std::sort (v.begin(), v.end());
        return v[v.size() / 2];
    };

    const auto ourMedian = median (ourTimes), theirMedian = median (theirTimes);
    state.counters["ours_x_realtime"] = fileSeconds / ourMedian;
    state.counters[std::string (peerName) + "_x_realtime"] = fileSeconds / theirMedian;
    state.counters["ratio"] = theirMedian / ourMedian;
}

void tempoDetectionAgainstAubio (benchmark::State& state)
{
    auto& fixture = FourMinuteClip::get();

    if (fixture.clip == nullptr)
        return state.SkipWithError (fixture.error.toRawUTF8());

    timeAgainst (
        state, "aubio",
        [&]
        {
            auto reader = fixture.engine->getAudioFileManager().createReaderFor (fixture.file);
            return reader != nullptr && engine::TempoDetect::detect (*reader, {0, reader->lengthInSamples}).ok;
        },
        [&] { return FourMinuteClip::run ({"aubio", "tempo", fixture.file.getFullPathName()}); });
}

void effectsProxyAgainstSox (benchmark::State& state)
{
    auto& fixture = FourMinuteClip::get();

    if (fixture.clip == nullptr)
        return state.SkipWithError (fixture.error.toRawUTF8());

    auto& proxies = fixture.clip->getProxies();
    const auto soxOut = fixture.folder.getChildFile ("sox.wav");

    timeAgainst (
        state, "sox",
        [&]
        {
            proxies.getEffectsProxyFile().deleteFile();
            return proxies.makeReadyNow() && proxies.getEffectsProxyFile().existsAsFile();
        },
        [&]
        {
            return FourMinuteClip::run ({"sox", fixture.file.getFullPathName(), "-b", "32", "-e", "floating-point",
                                         soxOut.getFullPathName(), "equalizer", "1000", "1q", "6", "compand",
                                         "0.01,0.2", "-60,-60,-20,-10,0,-6"});
        });
}
} // namespace

BENCHMARK (tempoDetectionAgainstAubio)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (3);
BENCHMARK (effectsProxyAgainstSox)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (3);
