// zellbox-clip-readers [--long-takes]: the cost of wave clip readers in a large edit. It builds the edit benchmark's
// shape, 200 tracks of 10 clips (3.5 s each, every 4 s), all of them wave clips here, each track playing its own take
// made by sox (mono and stereo in turn, 16-bit at 44.1 kHz): by default a 3.5 s take that every clip of the track
// repeats, with --long-takes a 40 s take that the clips cut in turn, so no two clips play the same audio. It reports
// resident memory (VmRSS) and open files (/proc/self/fd) after the edit is made, after its live graph is built and
// after the first block, the time from the build to the first block, and then plays the first 60 s on the Null device
// in manual mode, paced at real time, reporting the readers' underruns and the callback's cost.

#include "ToolSupport.h"

#include "engine/Engine.h"
#include "engine/EngineBehaviour.h"
#include "engine/PluginManager.h"
#include "engine/PropertyStorage.h"
#include "engine/audio/AudioFileManager.h"
#include "engine/audio/ClipStreamReader.h"
#include "engine/devices/DeviceManager.h"
#include "engine/devices/NullAudioIODevice.h"
#include "engine/devices/NullAudioIODeviceType.h"
#include "engine/model/Edit.h"
#include "engine/model/WaveAudioClip.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace
{
// Clips lie 4 s apart and last 3.5 s, so a half-second gap follows each one. The tenth starts at
// 36 s and ends at 39.5 s, and the rest of the 60 s plays past the last clip.
constexpr int numTracks = 200, clipsPerTrack = 10, blockSize = 256;
constexpr double sampleRate = 44100.0, clipSpacing = 4.0, clipLength = 3.5, playSeconds = 60.0;

struct Behaviour : public engine::EngineBehaviour
{
    // run() opens the device itself, once it has stored the Null device's setup and chosen manual
    // mode.
    bool autoInitialiseDeviceManager() override { return false; }
};

// The kernel gives VmRSS in kB: from "VmRSS:   204800 kB" the text after the colon is trimmed, its
// leading digits are read as 204800, and dividing by 1024 gives 200 MB. Without such a line the
// result is 0.
double residentMegabytes()
{
    const auto status = juce::File ("/proc/self/status").loadFileAsString();

    for (const auto& line : juce::StringArray::fromLines (status))
        if (line.startsWith ("VmRSS:"))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue() / 1024.0;

    return 0.0;
}

// Counts the entries of /proc/self/fd, one per descriptor of the process, so the standard streams,
// pipes and sockets are included beside the audio files.
int openFiles()
{
    return juce::File ("/proc/self/fd").getNumberOfChildFiles (juce::File::findFilesAndDirectories) -
           1; // the scan's own
}

void report (const char* stage)
{
    std::printf ("%-28s resident %8.1f MB   open files %5d\n", stage, residentMegabytes(), openFiles());
}

// Waits for sox to finish, and takes a start that fails, a run beyond 30 s or a non-zero exit code
// as failure. Even tracks get mono takes and odd ones stereo; the pitch rises 7 Hz per track, from
// 110 Hz for track 0 to 1503 Hz for track 199.
bool makeTake (const juce::File& file, int track, double seconds)
{
    juce::ChildProcess sox;
    const juce::StringArray command{"sox",
                                    "-n",
                                    "-r",
                                    "44100",
                                    "-b",
                                    "16",
                                    "-c",
                                    track % 2 == 0 ? "1" : "2",
                                    file.getFullPathName(),
                                    "synth",
                                    juce::String (seconds),
                                    "sine",
                                    juce::String (110 + track * 7)};
    return sox.start (command) && sox.waitForProcessToFinish (30000) && sox.getExitCode() == 0;
}

double millisecondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

int run (const juce::File& folder, bool longTakes)
{
    // A long take is 10 x 4 = 40 s, enough for the last clip, which reads from 36 s to 39.5 s of
    // it.
    const auto takeSeconds = longTakes ? clipsPerTrack * clipSpacing : clipLength;

    std::printf ("%d tracks x %d wave clips, %d takes of %.1f s, %.0f Hz, %d-sample blocks\n", numTracks, clipsPerTrack,
                 numTracks, takeSeconds, sampleRate, blockSize);

    for (int t = 0; t < numTracks; ++t)
        if (!makeTake (folder.getChildFile ("take" + juce::String (t) + ".wav"), t, takeSeconds))
        {
            std::fprintf (stderr, "zellbox-clip-readers: sox could not make the takes; is sox installed?\n");
            return 1;
        }

    report ("start");
    engine::Engine engine (std::make_unique<benchsupport::FolderPropertyStorage> (folder), nullptr, std::make_unique<Behaviour>());
    engine.getPluginManager().registerEngineBuiltInTypes();

    int result = 0;

    {
        // This scope ends the edit's life before the plugin deleter is emptied below, and before
        // the engine that the edit refers to is destroyed.
        engine::Edit::Options options{engine, engine::Edit::createEmptyEditState ("0.1.0"), {}};
        auto edit = engine::Edit::createEdit (options);

        for (int t = 0; t < numTracks; ++t)
        {
            auto track = edit->insertNewAudioTrack ({nullptr, edit->getAudioTracks().getLast()});
            const auto take = folder.getChildFile ("take" + juce::String (t) + ".wav").getFullPathName();

            // With long takes the offset into the file equals the clip's start: clip 3 plays from
            // 12 s to 15.5 s and clip 4 from 16 s, so their audio never overlaps. With short takes
            // each clip starts at offset 0.
            for (int c = 0; c < clipsPerTrack; ++c)
                track->insertWaveClip (
                    "Take", take, {{c * clipSpacing, c * clipSpacing + clipLength}, longTakes ? c * clipSpacing : 0.0});
        }

        // Clearing the history first keeps the undo records of the insertions out of the state
        // that is measured next.
        edit->getUndoManager().clearUndoHistory();
        report ("edit made");

        // The setup and the manual mode come before initialise(), which creates the device; the
        // mode is set for new devices. In manual mode blocks run when processBlocks() is called,
        // so this thread decides their timing.
        engine.getPropertyStorage().setXmlProperty (engine::SettingID::audiosettings,
                                                    benchsupport::nullDeviceSetup (sampleRate, blockSize));
        auto& devices = engine.getDeviceManager();
        devices.getNullDeviceType().setManualModeForNewDevices (true);
        devices.initialise (2, 2);
        auto* device = devices.getNullDevice();

        if (device == nullptr)
        {
            std::fprintf (stderr, "zellbox-clip-readers: no Null device: %s\n", devices.getLastError().toRawUTF8());
            return 1;
        }

        auto& transport = edit->getTransport();
        const auto buildStarted = std::chrono::steady_clock::now();
        transport.ensureContextAllocated(); // compiles the live graph
        const auto buildMs = millisecondsSince (buildStarted);
        report ("graph built");

        transport.play();
        device->processBlocks (1);
        // Counted from the same start as the build time, so it includes the build, the "graph
        // built" report and the call to play().
        const auto firstBlockMs = millisecondsSince (buildStarted);
        report ("first block");
        std::printf ("graph build %.1f ms, build to first block %.1f ms\n", buildMs, firstBlockMs);

        // 60 x 44100 / 256 is 10335.9, cut to 10335 blocks of about 5.8 ms each.
        const auto numBlocks = (int)(playSeconds * sampleRate / blockSize);
        const auto blockPeriod = std::chrono::duration<double> (blockSize / sampleRate);
        const auto started = std::chrono::steady_clock::now();
        std::vector<double> costs;
        costs.reserve ((size_t)numBlocks);
        double peakResident = residentMegabytes();
        int peakOpen = openFiles();
        float peak = 0.0f;

        // Starts at 1 because the first block has already been processed above; its cost is
        // therefore not among the callback figures.
        for (int b = 1; b < numBlocks; ++b)
        {
            // Each deadline is reckoned from the common start, not from the previous block, so
            // late wake-ups and processing time do not add up: block 1000 is due 5.805 s in,
            // whatever came before. After an overrun the deadline has passed, the sleep returns at
            // once and the loop catches up.
            std::this_thread::sleep_until (
                started + std::chrono::duration_cast<std::chrono::steady_clock::duration> (blockPeriod * b));
            const auto before = std::chrono::steady_clock::now();
            device->processBlocks (1);
            costs.push_back (millisecondsSince (before));
            // Taken after the cost is stored, so scanning the output is not timed. Only channel 0
            // is looked at, which is enough to tell sound from silence.
            peak = std::max (peak, device->getLastOutput().getMagnitude (0, 0, blockSize));

            // 44100 / 256 is cut to 172, so memory and files are sampled about once a second,
            // outside the timed span; reading /proc at every block would disturb the pacing.
            if (b % (int)(sampleRate / blockSize) == 0)
            {
                peakResident = std::max (peakResident, residentMegabytes());
                peakOpen = std::max (peakOpen, openFiles());
            }
        }

        report ("after 60 s");
        std::printf ("during play: peak resident %.1f MB, peak open files %d\n", peakResident, peakOpen);

        long long underruns = 0;

        // The readers are reached through the live graph, so the sum must be taken before
        // freePlaybackContext(). Without a context or graph it stays 0.
        if (auto* context = edit->getCurrentPlaybackContext())
            if (auto graph = context->getCurrentGraph())
                for (auto& track : graph->tracks)
                    for (auto& clip : track->waveClips)
                        underruns += clip->getReader()->getNumUnderruns();

        auto& files = engine.getAudioFileManager();
        std::printf ("at the end: pool blocks in use %d (made %d), decoders open %d of at most %d\n",
                     files.getNumBlocksInUse(), files.getNumBlocksMade(), files.getNumOpenFiles(),
                     files.getMaxOpenFiles());
        // Sorting lets the figures be picked by index: of 10334 costs the median is number 5167,
        // the 99th percentile number 10230 and the maximum the last.
        std::sort (costs.begin(), costs.end());
        const auto periodMs = blockPeriod.count() * 1000.0;
        std::printf ("underruns %lld, output peak %.3f\n", underruns, peak);
        std::printf ("callback median %.3f ms (%.1f %% of the block), p99 %.3f ms, max %.3f ms\n",
                     costs[costs.size() / 2], 100.0 * costs[costs.size() / 2] / periodMs,
                     costs[costs.size() * 99 / 100], costs.back());

        // A silent run would report costs that say nothing about reading clips, so it fails. The
        // code is kept in result instead of returned here, so that the teardown below still runs.
        if (peak <= 0.0f)
        {
            std::fprintf (stderr, "zellbox-clip-readers: the edit played nothing\n");
            result = 1;
        }

        // The playback context is released first, while the edit and the device it played on still
        // exist.
        transport.freePlaybackContext();
        devices.closeDevices();
    }

    // Runs after the edit has gone and while the engine is still alive, so plugins handed over
    // during the edit's destruction are covered too.
    engine.getPluginDeleter().deleteAllNow();
    return result;
}
} // namespace

// The message manager is created before the engine and deleted last, after JUCE's shutdown
// objects. The engine is local to run(), so it has gone by the time the folder with its takes is
// deleted, and a failed run is cleaned up the same way.
int main (int argc, char* argv[])
{
    const bool longTakes = argc > 1 && juce::String (argv[1]) == "--long-takes";

    juce::MessageManager::getInstance();
    // Picks a name not yet in use, so a folder left by another run is neither reused nor deleted.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("zellbox-clip-readers", {}, false);
    folder.createDirectory();
    const auto result = run (folder, longTakes);
    folder.deleteRecursively();
    juce::DeletedAtShutdown::deleteAll();
    juce::MessageManager::deleteInstance();
    return result;
}
