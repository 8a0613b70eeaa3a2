#pragma once

#include "app/EngineStartup.h"
#include "engine/Engine.h"
#include "engine/model/Edit.h"
#include "engine/model/WaveAudioClip.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <unistd.h>
#include <vector>

namespace benchsupport
{
/** 16 stereo 24-bit tracks of 4 minutes at 48 kHz, made by sox once per run in a temporary folder (deleted at
    exit), on an edit of the program's offline engine. */
struct SixteenTrackSong
{
    static constexpr int numTracks = 16;
    static constexpr double trackSeconds = 240.0, sampleRate = 48000.0;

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

        engine = zell::makeOfflineEngine();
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

    bool isReady() const { return edit != nullptr && files.size() == numTracks; }

    /** `sox -m` of the 16 files into out, at the tracks' rate, stereo, 24 bits; false when it failed. */
    bool mixWithSox (const juce::File& out) const
    {
        juce::StringArray command{"sox", "-m"};

        for (const auto& file : files)
            command.add (file.getFullPathName());

        command.addArray ({"-b", "24", "-r", "48000", "-c", "2", out.getFullPathName()});
        juce::ChildProcess sox;
        return sox.start (command, 0) && sox.waitForProcessToFinish (600000) && sox.getExitCode() == 0;
    }

    /** `cat` of the 16 files into /dev/null: how fast the inputs come from the page cache at all. */
    bool catToNowhere() const
    {
        juce::StringArray command{"/bin/sh", "-c", "exec cat \"$@\" > /dev/null", "sh"};

        for (const auto& file : files)
            command.add (file.getFullPathName());

        juce::ChildProcess cat;
        return cat.start (command, 0) && cat.waitForProcessToFinish (600000) && cat.getExitCode() == 0;
    }

    static SixteenTrackSong& get()
    {
        static SixteenTrackSong song;
        return song;
    }

    juce::File folder;
    juce::Array<juce::File> files;
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<engine::Edit> edit;
    juce::String error;
};

inline double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

/** The middle one of some times (the mean of the middle two for an even count); 0 for none. */
inline double medianOf (std::vector<double> times)
{
    if (times.empty())
        return 0.0;

    std::sort (times.begin(), times.end());
    const auto middle = times.size() / 2;
    return times.size() % 2 != 0 ? times[middle] : 0.5 * (times[middle - 1] + times[middle]);
}

/** Each iteration times ours (seconds, negative with the reason in error on failure), then `sox -m` of the same
    files into a file of the extension and `cat` of them into /dev/null, so all see the same machine and page cache;
    the benchmark's time is ours. Counters, from the medians over the iterations (a machine shared with other work
    swings): ours_s, sox_s, cat_s, ours_x_realtime, sox_x_realtime, cat_x_realtime and speedup (sox's time /
    ours). */
template <typename Ours>
void timeAgainstSox (benchmark::State& state, SixteenTrackSong& song, const juce::String& extension, Ours&& ours)
{
    std::vector<double> oursTimes, soxTimes, catTimes;

    for (auto _ : state)
    {
        juce::String error;
        const auto oursThisTime = ours (error);

        if (oursThisTime < 0.0)
            return state.SkipWithError (error.toRawUTF8());

        oursTimes.push_back (oursThisTime);
        const auto start = std::chrono::steady_clock::now();

        if (!song.mixWithSox (song.folder.getChildFile ("sox" + extension)))
            return state.SkipWithError ("sox -m failed");

        soxTimes.push_back (secondsSince (start));
        const auto catStart = std::chrono::steady_clock::now();

        if (!song.catToNowhere())
            return state.SkipWithError ("cat of the tracks failed");

        catTimes.push_back (secondsSince (catStart));
        state.SetIterationTime (oursThisTime);
    }

    const auto oursMedian = medianOf (oursTimes), soxMedian = medianOf (soxTimes), catMedian = medianOf (catTimes);
    state.counters["ours_s"] = oursMedian;
    state.counters["sox_s"] = soxMedian;
    state.counters["cat_s"] = catMedian;
    state.counters["ours_x_realtime"] = SixteenTrackSong::trackSeconds / oursMedian;
    state.counters["sox_x_realtime"] = SixteenTrackSong::trackSeconds / soxMedian;
    state.counters["cat_x_realtime"] = SixteenTrackSong::trackSeconds / catMedian;
    state.counters["speedup"] = soxMedian / oursMedian;
}
} // namespace benchsupport
