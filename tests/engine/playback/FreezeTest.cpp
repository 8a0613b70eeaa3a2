/*
 * Freezes tracks to audio files and checks what is then played, what a refused, failed or
 * cancelled freeze leaves behind, and that the message thread keeps running meanwhile. Asking for
 * a freeze starts a background job, and the track counts as frozen only once that job has
 * succeeded. Its end is awaited by turning the message loop, not by blocking. Tests compare
 * offline renders from before and after, and a gate effect in the track sets how long a freeze
 * lasts.
 */
#include "engine/playback/RoutingTestSupport.h"
#include "engine/playback/TrackFreezer.h"

#include <csignal>
#include <sys/resource.h>
#include <thread>

namespace engine::test
{

/** A test-only effect that holds the render until the test opens it, then passes the audio, sleeping a little per
    block when asked to, so that a freeze lasts as long as a test needs. Type "testGate". */
class TestGatePlugin : public Plugin
{
public:
    explicit TestGatePlugin (const PluginCreationInfo& info)
        : Plugin (info)
    {
    }

    ~TestGatePlugin() override { notifyListenersOfDeletion(); }

    static constexpr const char* xmlTypeName = "testGate";
    juce::String getName() const override { return "Test Gate"; }
    juce::String getPluginType() const override { return xmlTypeName; }

    void applyToBuffer (const PluginRenderContext&) override
    {
        // Holds the rendering thread, so whoever closes the gate must open it again or the render
        // never moves on.
        while (!open)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        if (sleepPerBlockMs > 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (sleepPerBlockMs));
    }

    // Atomic because the test sets these on the message thread while a render reads them. By
    // default the gate neither holds nor slows anything.
    std::atomic<bool> open{true};
    std::atomic<int> sleepPerBlockMs{0};
};

struct FreezeTest : public RoutingFixture
{
    FreezeTest()
    {
        engine.getPluginManager().createBuiltInType ({TestGatePlugin::xmlTypeName, [] (const PluginCreationInfo& info)
                                                      { return Plugin::Ptr (new TestGatePlugin (info)); }});
    }

    /** Turns the message loop until the track's freeze has ended. */
    static bool waitForFreeze (const AudioTrack& track, int timeoutMs = 30000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;

        while (track.isFreezing())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            // Short slices of the message loop let the job's messages be delivered; a plain sleep
            // would hold up the thread that they need.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }

        // Ended does not mean succeeded: a failed or cancelled freeze gets here too, so callers
        // check isFrozen afterwards.
        return true;
    }

    /** The files in the track's freeze folder, hidden ones too. */
    static juce::StringArray listFreezeFolder (const AudioTrack& track)
    {
        juce::StringArray names;

        for (const auto& f :
             TrackFreezer::getFreezeFile (track).getParentDirectory().findChildFiles (juce::File::findFiles, false))
            names.add (f.getFileName());

        // Directory order is not fixed, so the names are sorted to let two listings be compared.
        names.sort (false);
        return names;
    }

    static juce::String soxi (const juce::String& option, const juce::File& file)
    {
        juce::ChildProcess process;

        if (!process.start (juce::StringArray{"soxi", option, file.getFullPathName()}, juce::ChildProcess::wantStdOut))
            return {};

        // The output is read to its end before waiting for the exit, so the process can't get
        // stuck on a full pipe. Any failure gives an empty string, which matches none of the
        // expected values.
        auto text = process.readAllProcessOutput().trim();
        return process.waitForProcessToFinish (10000) && process.getExitCode() == 0 ? text : juce::String();
    }
};

TEST_F (FreezeTest, AFrozenTrackPlaysItsFileUpToTheFaderAndTheFaderStaysLive)
{
    constexpr double offlineRate = 44100.0;
    auto& edit = createEdit();
    auto track = addTrack (edit);
    addWaveClip (*track, makeSine ("freeze", 440.0, 1.0), 0.1, 0.5);
    auto* halve = insert<TestLatencyPlugin> (*track, "testLatency", 0); // before the fader
    // With no delay, the effect's polarity serves as a plain gain. At 0.5 the frozen file holds
    // the clip at half level.
    halve->delaySamples = 0;
    halve->polarity = 0.5f;
    track->getVolumePlugin()->setVolumeDb (-6.0f);
    const auto live = renderOffline (edit, {0.0, 0.8}, offlineRate);

    // Freezing needs the live context freed.
    edit.getTransport().ensureContextAllocated();
    // Refused while the context is allocated; the same call succeeds below once it is freed.
    track->setFrozen (true, FreezeType::individual);
    EXPECT_FALSE (track->isFrozen (FreezeType::individual));
    edit.getTransport().freePlaybackContext();

    const auto file = TrackFreezer::getFreezeFile (*track);
    EXPECT_FALSE (file.exists());
    track->setFrozen (true, FreezeType::individual);
    // The call only starts the job, so the track is freezing at this point and not yet frozen.
    EXPECT_TRUE (track->isFreezing());
    ASSERT_TRUE (waitForFreeze (*track));
    ASSERT_TRUE (track->isFrozen (FreezeType::individual));
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getFileName(), "freeze_" + track->itemID.toString() + ".wav");
    EXPECT_EQ (soxi ("-r", file), "44100");
    EXPECT_EQ (soxi ("-c", file), "2");
    // The clip starts at 0.1 s and lasts 0.5 s, and the silence before it is part of the file: 0.1
    // + 0.5 = 0.6.
    EXPECT_NEAR (soxi ("-D", file).getDoubleValue(), 0.6, 0.001) << "from 0 to the clip's end";

    struct Case
    {
        const char* name;
        float preFaderGain, faderDb;
        bool deleteFile;
        float expectedScale; // of the unfrozen render
    };

    // The reference has gain 0.5 before the fader and -6 dB on it. The file keeps that 0.5, so the
    // new 0.25 changes nothing; a fader at -12 dB is 6 dB lower, about half. With the file gone,
    // 0.25 is heard in place of 0.5, again half. The deleting case comes last because the others
    // need the file.
    const Case cases[] = {
        {"a change before the fader is not heard", 0.25f, -6.0f, false, 1.0f},
        {"the fader is live", 0.25f, -12.0f, false, 0.5f},
        {"a missing freeze file plays live", 0.25f, -6.0f, true, 0.5f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        halve->polarity = c.preFaderGain;
        track->getVolumePlugin()->setVolumeDb (c.faderDb);

        if (c.deleteFile)
            ASSERT_TRUE (file.deleteFile());

        const auto out = renderOffline (edit, {0.0, 0.8}, offlineRate);
        ASSERT_EQ (out.getNumSamples(), live.getNumSamples());
        float worst = 0.0f;

        for (int i = 0; i < out.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (out.getSample (0, i) - live.getSample (0, i) * c.expectedScale));

        EXPECT_LT (worst, 2.0e-3f);
    }
}

TEST_F (FreezeTest, ATrackWithNothingToRenderStaysUnfrozen)
{
    auto& edit = createEdit();
    auto empty = addTrack (edit);
    auto notesNoInstrument = addTrack (edit);
    // A note with no instrument to play it gives no audio, so this track counts as empty although
    // it has a clip.
    notesNoInstrument->insertMIDIClip ({0.0, 1.0})->getSequence().addNote (60, 0.0, 1.0, 100, 0, nullptr);

    for (auto* track : {empty.get(), notesNoInstrument.get()})
    {
        track->setFrozen (true, FreezeType::individual);
        EXPECT_FALSE (track->isFreezing()) << "refused at once";
        EXPECT_FALSE (track->isFrozen (FreezeType::individual));
        EXPECT_FALSE (TrackFreezer::getFreezeFile (*track).exists());
    }
}

TEST_F (FreezeTest, AFreezeThatCannotWriteItsFileFailsAndLeavesTheTrackLiveAndTheOlderFileWhole)
{
    auto& edit = createEdit();
    auto track = addTrack (edit);
    addWaveClip (*track, makeSine ("freeze-full", 440.0, 1.0), 0.0, 1.0);
    auto* preFader = insert<TestLatencyPlugin> (*track, "testLatency", 0);
    preFader->delaySamples = 0;
    const auto live = renderOffline (edit, {0.0, 1.0});
    track->setFrozen (true, FreezeType::individual);
    ASSERT_TRUE (waitForFreeze (*track));
    ASSERT_TRUE (track->isFrozen (FreezeType::individual));

    const auto file = TrackFreezer::getFreezeFile (*track);
    juce::MemoryBlock older;
    ASSERT_TRUE (file.loadFileAsData (older));
    // The file must be far larger than the 64 KiB limit set below, so that a second freeze of the
    // same length is sure to run into it.
    ASSERT_GT (older.getSize(), 256u * 1024u);
    const auto filesBefore = listFreezeFolder (*track);

    // Unfreezing keeps the file on disk. The changed gain would give a new file other contents, so
    // finding the old bytes later shows that it was not replaced.
    track->setFrozen (false, FreezeType::individual);
    preFader->polarity = 0.25f;

    // A disk that fills up mid-write, even for root: with a file-size limit every write past 64 KiB fails. Only the
    // freeze writes while it is set.
    struct Log : public juce::Logger
    {
        void logMessage (const juce::String& message) override { lines.add (message); }
        juce::StringArray lines;
    } log;

    juce::Logger::setCurrentLogger (&log);
    rlimit previous{};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &previous), 0);
    // By default this signal ends the process when a write goes past the limit. Ignored, the write
    // just returns an error, as on a full disk.
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard one stays as it was, since a process without
    // privileges could not raise it again.
    const rlimit small{64 * 1024, previous.rlim_max};
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &small), 0);

    track->setFrozen (true, FreezeType::individual);
    const auto ended = waitForFreeze (*track);

    // The limit, the handler and the logger are put back before the result is asserted, because a
    // failed ASSERT leaves the function at once. The logger also has to be unset before the local
    // log object goes.
    setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, previousHandler);
    juce::Logger::setCurrentLogger (nullptr);

    ASSERT_TRUE (ended);
    EXPECT_FALSE (track->isFrozen (FreezeType::individual));
    ASSERT_EQ (log.lines.size(), 1) << log.lines.joinIntoString ("\n");
    EXPECT_TRUE (log.lines[0].startsWith ("Freeze: Could not freeze \"" + track->getName() + "\"")) << log.lines[0];
    EXPECT_TRUE (log.lines[0].contains ("failed")) << log.lines[0];

    juce::MemoryBlock after;
    ASSERT_TRUE (file.loadFileAsData (after));
    EXPECT_TRUE (after == older) << "the older freeze file is whole";
    EXPECT_EQ (listFreezeFolder (*track), filesBefore) << "no temporary file is left";

    // And the track plays live: the change before the fader is heard.
    const auto out = renderOffline (edit, {0.0, 1.0});
    // Gain 0.25 against the first render gives a ratio of 0.25; playing the older file would give
    // about 1.
    EXPECT_NEAR (rmsBetween (out, 44100.0, 0.2, 0.8) / rmsBetween (live, 44100.0, 0.2, 0.8), 0.25, 0.01);
}

TEST_F (FreezeTest, TheMessageThreadAnswersWhileAFreezeRunsAndItsProgressShows)
{
    auto& edit = createEdit();
    auto track = addTrack (edit);
    addWaveClip (*track, makeSine ("freeze-timer", 440.0, 1.0), 0.0, 1.0);
    auto* gate = insert<TestGatePlugin> (*track, TestGatePlugin::xmlTypeName, 0);
    // Closed before the freeze starts, so that the job is held at its first block.
    gate->open = false;

    // The freeze cannot end before the gate opens, and only the timer opens it, after a few ticks.
    struct Ticker : public juce::Timer
    {
        void timerCallback() override
        {
            // Timer callbacks run on the message thread, so the fifth tick comes only if the
            // freeze leaves that thread free. If the freeze blocked it, the gate would stay shut.
            if (++ticks == 5)
                gate->open = true;

            // Samples the progress at each tick. Once the job has gone from the list, nothing more
            // is added.
            for (const auto& job : jobs->getJobs())
                progressSeen.push_back (job.progress);
        }

        TestGatePlugin* gate = nullptr;
        BackgroundJobManager* jobs = nullptr;
        int ticks = 0;
        std::vector<float> progressSeen;
    } ticker;

    ticker.gate = gate;
    ticker.jobs = &engine.getBackgroundJobs();
    // Slows the render after the gate opens, so that several ticks fall within it and see the
    // progress rise.
    gate->sleepPerBlockMs = 1;
    ticker.startTimer (10);

    bool finishedOnMessageThread = false;
    // Starts as a failure, so a callback that never comes fails the test.
    juce::Result result = juce::Result::fail ("not finished");
    BackgroundJobManager::JobID id = 0;
    // Started directly and not through setFrozen, to get the callback and the job's id. The
    // callback writes to locals by reference, which is why the loop below waits for the job to
    // end.
    const auto started = TrackFreezer::start (
        *track,
        [&] (const juce::Result& r, bool)
        {
            result = r;
            finishedOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        },
        &id);

    ASSERT_TRUE (started.wasOk()) << started.getErrorMessage();
    const auto jobs = engine.getBackgroundJobs().getJobs();
    ASSERT_EQ (jobs.size(), 1u);
    EXPECT_EQ (jobs[0].name, "Freezing \"" + track->getName() + "\"");

    const auto end = juce::Time::getMillisecondCounter() + 30000;

    while (engine.getBackgroundJobs().isJobRunning (id) && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    ticker.stopTimer();
    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_TRUE (finishedOnMessageThread);
    EXPECT_GE (ticker.ticks, 5);
    ASSERT_GE (ticker.progressSeen.size(), 2u);
    // Progress may stand still between ticks, as it does behind the closed gate, but must not go
    // back.
    EXPECT_TRUE (std::is_sorted (ticker.progressSeen.begin(), ticker.progressSeen.end()));
    EXPECT_GT (ticker.progressSeen.back(), ticker.progressSeen.front()) << "progress grows while it runs";
    EXPECT_TRUE (TrackFreezer::getFreezeFile (*track).existsAsFile());
}

TEST_F (FreezeTest, ACancelledFreezeLeavesTheTrackLiveAndNoFileBehind)
{
    struct Case
    {
        const char* name;
        // Empty for the case that deletes the edit, which the loop handles in its own branch.
        std::function<void (Edit&, AudioTrack&)> cancel;
    };

    const Case cases[] = {
        {"unfrozen while it renders", [] (Edit&, AudioTrack& t) { t.setFrozen (false, FreezeType::individual); }},
        {"the live context allocated", [] (Edit& e, AudioTrack&) { e.getTransport().ensureContextAllocated(); }},
        {"the edit deleted", {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& edit = createEdit();
        auto track = addTrack (edit);
        addWaveClip (*track, makeSine ("freeze-cancel", 440.0, 5.0), 0.0, 5.0);
        auto* gate = insert<TestGatePlugin> (*track, TestGatePlugin::xmlTypeName, 0);
        gate->sleepPerBlockMs = 2; // about a second for the whole freeze
        // The folder and file are looked up now because the last case destroys the track before
        // they are checked.
        const auto folder = TrackFreezer::getFreezeFile (*track).getParentDirectory();
        const auto file = TrackFreezer::getFreezeFile (*track);

        track->setFrozen (true, FreezeType::individual);
        ASSERT_TRUE (track->isFreezing());

        if (c.cancel)
        {
            c.cancel (edit, *track);
            // Cancelling need not take effect at once, so the end of the job is awaited before the
            // file is looked for.
            ASSERT_TRUE (waitForFreeze (*track));
            EXPECT_FALSE (track->isFrozen (FreezeType::individual));
            EXPECT_FALSE (file.exists());
            // The second case cancels by allocating the live context, so it is freed again before
            // the offline render.
            edit.getTransport().freePlaybackContext();
            // Half a second at 44100 Hz is 22050 samples.
            EXPECT_EQ (renderOffline (edit, {0.0, 0.5}).getNumSamples(), 22050) << "it renders again";
        }
        else
        {
            // The test drops its own pointer first, so that the track does not outlive the edit
            // removed next.
            track = nullptr;
            edits.pop_back(); // waits for the freeze's current step
        }

        // After the edit's deletion no message loop is turned, so in that case the job must
        // already be gone when the deletion returns.
        EXPECT_TRUE (engine.getBackgroundJobs().getJobs().empty());
        EXPECT_FALSE (file.exists());
        // The pattern finds names with a leading dot, which the check of the final file does not
        // cover.
        EXPECT_TRUE (folder.findChildFiles (juce::File::findFiles, false, ".*").isEmpty()) << "no temporary file";
    }
}

} // namespace engine::test
