/*
 * Tests how signals find their way between tracks: delay compensation, output routing, sends and
 * returns, submix folders, and what happens when the graph is replaced during playback. Offline
 * tests render an edit and compare peaks in time windows that tell the paths apart. Live tests run
 * blocks by hand, so a rebuild or a jump falls between two known blocks. A test latency plugin, by
 * default 1000 samples late, makes misaligned paths visible, and the test sine turns note timing
 * into audio.
 */
#include "engine/model/FolderTrack.h"
#include "engine/playback/GraphBuilder.h"
#include "engine/playback/RoutingTestSupport.h"
#include "engine/plugins/ReverbPlugin.h"

namespace engine::test
{

struct RoutingTest : public RoutingFixture
{
    // The offline rate; the live tests run at 48 kHz. The plugin's 1000 samples are 22.7 ms here
    // and 20.8 ms there.
    static constexpr double offlineRate = 44100.0;

    // Builds a graph of its own just to read the latency and drops it again at the end of the
    // statement.
    int graphLatency (Edit& edit)
    {
        GraphOptions options;
        options.sampleRate = offlineRate;
        return GraphBuilder::build (edit, options)->latencySamples;
    }

    /** A track with a 1000-sample plugin routed into a test-sine track that plays one note (beats at 120 BPM). */
    AudioTrack::Ptr addInstrumentFedThroughLatency (Edit& edit, double startBeat, double lengthInBeats)
    {
        auto latent = addTrack (edit);
        auto keys = addTrack (edit);
        insert<TestLatencyPlugin> (*latent, "testLatency", 0);
        EXPECT_TRUE (latent->getOutput().setOutputToTrack (keys.get()));
        addTestSine (*keys);
        keys->insertMIDIClip ({0.0, 1.0})->getSequence().addNote (69, startBeat, lengthInBeats, 127, 0, nullptr);
        return keys;
    }
};

TEST_F (RoutingTest, DelayCompensationNullsAClipAgainstItsInvertedCopy)
{
    const auto sine = makeSine ("pdc", 441.0, 1.0);

    struct Case
    {
        const char* name;
        // The factor that makes the copy cancel everything arriving over the delayed path: -1 for
        // one arrival, -2 when the direct sound and the return both arrive (1 + 1 - 2 = 0).
        float copyPolarity;
        std::function<void (RoutingTest&, Edit&, AudioTrack& delayed)> route;
    };

    const Case cases[] = {
        {"latency plugin on the track", -1.0f,
         [] (RoutingTest& f, Edit&, AudioTrack& t) { f.insert<TestLatencyPlugin> (t, "testLatency", 0); }},
        {"the plugin bypassed", -1.0f,
         [] (RoutingTest& f, Edit&, AudioTrack& t)
         { f.insert<TestLatencyPlugin> (t, "testLatency", 0)->setEnabled (false); }},
        {"routed into a track with the plugin", -1.0f,
         [] (RoutingTest& f, Edit& e, AudioTrack& t)
         {
             auto bus = f.addTrack (e);
             f.insert<TestLatencyPlugin> (*bus, "testLatency", 0);
             ASSERT_TRUE (t.getOutput().setOutputToTrack (bus.get()));
         }},
        {"in a submix folder with the plugin", -1.0f,
         [] (RoutingTest&, Edit& e, AudioTrack& t)
         {
             auto folder = e.insertNewFolderTrack ({}, true);
             folder->pluginList.insertPlugin (e.getPluginCache().createNewPlugin ("testLatency", {}), 0);
             e.moveTrack (&t, {folder.get(), nullptr});
         }},
        {"direct and through a send to a return with the plugin", -2.0f,
         [] (RoutingTest& f, Edit& e, AudioTrack& t)
         {
             f.addSend (t, 2);
             auto ret = f.addTrack (e);
             f.addReturn (*ret, 2);
             f.insert<TestLatencyPlugin> (*ret, "testLatency", 1);
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& edit = createEdit();
        auto delayed = addTrack (edit);
        auto copy = addTrack (edit);
        addWaveClip (*delayed, sine, 0.1, 0.5);
        addWaveClip (*copy, sine, 0.1, 0.5);
        // The copy runs through the same kind of plugin, set to no delay, which here serves only
        // to flip and scale it.
        auto* invert = insert<TestLatencyPlugin> (*copy, "testLatency", 0);
        invert->delaySamples = 0;
        invert->polarity = c.copyPolarity;
        // The route comes last because it changes only the delayed track; the copy has to be lined
        // up with it by the graph.
        c.route (*this, edit, *delayed);

        const auto sum = renderOffline (edit, {0.0, 0.8}, offlineRate);
        ASSERT_GT (sum.getNumSamples(), 0);
        // -100 dB is a peak of 0.00001. Two full-scale sines even one sample apart would leave far
        // more.
        EXPECT_LT (toDb (sum.getMagnitude (0, 0, sum.getNumSamples())), -100.0);
        // This holds for the bypassed plugin too, so switching bypass does not shift the track in
        // time.
        EXPECT_EQ (graphLatency (edit), 1000);

        // Without the copy the delayed path must be audible, otherwise the sum above could be
        // quiet because nothing played. The early window ends at 0.099 s, 44 samples before the
        // clip's start at sample 4410.
        copy->setMute (true);
        const auto alone = renderOffline (edit, {0.0, 0.8}, offlineRate);
        EXPECT_GT (peakBetween (alone, offlineRate, 0.1, 0.6), 0.5f) << "the delayed path sounds";
        EXPECT_LT (peakBetween (alone, offlineRate, 0.0, 0.099), 1.0e-6f) << "and starts where its clip starts";
    }
}

TEST_F (RoutingTest, AnInstrumentWaitsForTheLatentAudioRoutedIntoItsTrack)
{
    // The routed track makes the instrument track's input 1000 samples late; the instrument's note waits with it,
    // so after the graph's compensation it sounds where it is written (0.1 s to 0.3 s), not 1000 samples early.
    auto& edit = createEdit();
    // At 120 BPM beat 0.2 is 0.1 s and 0.4 beats last 0.2 s. A note that did not wait would come
    // out 22.7 ms early, at about 0.077 s, inside the first window checked below.
    addInstrumentFedThroughLatency (edit, 0.2, 0.4);
    ASSERT_EQ (graphLatency (edit), 1000);

    const auto notes = renderOffline (edit, {0.0, 0.8}, offlineRate);
    EXPECT_LT (peakBetween (notes, offlineRate, 0.0, 0.099), 1.0e-6f) << "the note starts no earlier";
    EXPECT_GT (peakBetween (notes, offlineRate, 0.1, 0.11), 0.2f) << "the note sounds at its start";
    // The release ends at 0.31 s; the check starts at 0.32 s.
    EXPECT_LT (peakBetween (notes, offlineRate, 0.32, 0.8), 1.0e-6f) << "and has ended 10 ms after its end";
}

TEST_F (RoutingTest, ARebuildWhilePlayingLeavesNoGapInTheAlignedTracks)
{
    // A 1000-sample plugin on one track delays every other track's output by 1000 samples; the graph that replaces
    // a playing one goes on from the delay lines of the old one instead of 1000 samples of silence.
    auto& edit = createEdit();
    auto latent = addTrack (edit);
    auto plain = addTrack (edit);
    insert<TestLatencyPlugin> (*latent, "testLatency", 0);
    addWaveClip (*plain, makeSine ("steady", 1000.0, 2.0, 48000), 0.0, 2.0);
    auto& context = startLive (edit);
    edit.getTransport().play();
    context.primeReaders (0.0, 2000);

    // 12 blocks of 256 are 3072 samples, so the 1000-sample delay line is full of sine before the
    // first rebuild.
    auto out = runBlocks (12);

    for (int rebuild = 0; rebuild < 3; ++rebuild)
    {
        context.rebuildGraphNow();
        const auto more = runBlocks (6);
        out.insert (out.end(), more.begin(), more.end());
    }

    // One rebuild from starting playback and three from the loop.
    ASSERT_GE (context.getNumRebuilds(), 4);

    // One period of the 1 kHz sine is 48 samples: every period after the delay has its full peak.
    float quietest = 1.0f;

    // The 30 blocks give 7680 samples, or 137 whole periods from sample 1100. A gap of 1000
    // samples would silence about 20 of them, and one quiet period is enough to fail.
    for (size_t from = 1100; from + 48 <= out.size(); from += 48)
        quietest = std::min (quietest, peakOf (out, from, from + 48));

    EXPECT_GT (quietest, 0.9f);
}

TEST_F (RoutingTest, ANoteOffWaitingForRoutedLatencyOutlivesARebuild)
{
    // The note ends at 2400 samples and waits 1000 more for the latent audio routed into its track; the graph is
    // rebuilt in between, and the note still stops.
    auto& edit = createEdit();
    addInstrumentFedThroughLatency (edit, 0.0, 0.1); // 0 to 0.05 s
    auto& context = startLive (edit);
    // The only sound is the test sine's, so unlike the tests with wave clips this one has no file
    // readers to prime.
    edit.getTransport().play();

    auto out = runBlocks (11); // 2816 samples: the note-off is in the delay
    // By now the clip has passed the note's end at 2400, but the note-off is due at 3400, 584
    // samples after this rebuild. If it were lost, the voice would sound on to the end.
    context.rebuildGraphNow();
    const auto more = runBlocks (20);
    out.insert (out.end(), more.begin(), more.end());

    EXPECT_GT (peakOf (out, 1000, 3400), 0.2f) << "the note sounds, 1000 samples late";
    EXPECT_LT (peakOf (out, 0, 1000), 1.0e-6f);
    // The release takes 480 samples at 48 kHz and ends near 3880, so 4000 leaves a little room.
    EXPECT_LT (peakOf (out, 3400 + 600), 1.0e-6f) << "and has stopped after its release";
}

TEST_F (RoutingTest, SendsFeedReturnsAndMutedBusesSilenceTheMaster)
{
    const auto sine = makeSine ("send", 440.0, 1.0);

    struct Case
    {
        const char* name;
        bool throughSend, muteBus, expectSound;
    };

    const Case cases[] = {
        {"pre-fader send to a wet reverb return", true, false, true},
        {"the same with the return muted", true, true, false},
        {"output routed into a bus", false, false, true},
        {"output routed into a muted bus", false, true, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& edit = createEdit();
        auto source = addTrack (edit);
        auto bus = addTrack (edit);
        addWaveClip (*source, sine, 0.1, 0.5);

        if (c.throughSend)
        {
            addSend (*source, 3, 0);
            // The send sits before the fader and is not turned down with it. The case with the
            // return muted asks for exact zeros, so -100 dB has to come out as true silence on the
            // direct path.
            source->getVolumePlugin()->setVolumeDb (-100.0f); // only the send is heard
            addReturn (*bus, 3);
            auto* reverb = insert<ReverbPlugin> (*bus, "reverb", 1);
            // With the reverb fully wet, what the return plays is the reverb's own output, which
            // makes the tail a clear sign of the path taken.
            reverb->getAutomatableParameterByID ("wet level")->setParameter (1.0f, juce::sendNotification);
            reverb->getAutomatableParameterByID ("dry level")->setParameter (0.0f, juce::sendNotification);
        }
        else
        {
            ASSERT_TRUE (source->getOutput().setOutputToTrack (bus.get()));
        }

        bus->setMute (c.muteBus);
        const auto out = renderOffline (edit, {0.0, 1.5}, offlineRate);

        if (!c.expectSound)
        {
            // Muting has to give exact zeros, not just a low level.
            EXPECT_EQ (out.getMagnitude (0, 0, out.getNumSamples()), 0.0f);
            continue;
        }

        EXPECT_GT (rmsBetween (out, offlineRate, 0.2, 0.6), 0.01);

        // The clip ends at 0.6 s. Through the send the reverb rings on after that; through the
        // plain bus nothing may follow.
        if (c.throughSend)
            EXPECT_GT (rmsBetween (out, offlineRate, 0.7, 1.0), 1.0e-4) << "the reverb's tail outlasts the clip";
        else
            EXPECT_LT (peakBetween (out, offlineRate, 0.62, 1.5), 1.0e-6f);
    }
}

TEST_F (RoutingTest, RenderingChosenTracksBringsInWhatFeedsThem)
{
    // Each source plays in a window of its own: A routed into the bus B (which has a clip of its own), C inside a
    // submix folder F, D sending 20 dB down to bus 5, which R returns. D's own output goes to the master.
    const auto sine = makeSine ("stems", 440.0, 1.0);
    auto& edit = createEdit();
    auto a = addTrack (edit);
    auto b = addTrack (edit);
    auto folder = edit.insertNewFolderTrack ({}, true);
    auto c = addTrack (edit);
    edit.moveTrack (c.get(), {folder.get(), nullptr});
    auto d = addTrack (edit);
    auto r = addTrack (edit);

    addWaveClip (*a, sine, 0.0, 0.1);
    addWaveClip (*b, sine, 0.2, 0.1);
    addWaveClip (*c, sine, 0.4, 0.1);
    addWaveClip (*d, sine, 0.6, 0.1);
    ASSERT_TRUE (a->getOutput().setOutputToTrack (b.get()));
    addSend (*d, 5, 0)->setGainDb (-20.0f);
    addReturn (*r, 5);

    const auto full = renderOffline (edit, {0.0, 0.8}, offlineRate);
    // The level that the shares below refer to: the peak of A's clip, which reaches the master
    // through B. The check after it also keeps the later division away from zero.
    const float direct = peakBetween (full, offlineRate, 0.0, 0.1);
    ASSERT_GT (direct, 0.1f);

    struct Case
    {
        const char* name;
        std::vector<Track*> chosen;
        float a, b, c, d; // expected peak in each window, as a share of a direct clip's
    };

    const Case cases[] = {
        {"a track routed into a bus left out plays into the master", {a.get()}, 1, 0, 0, 0},
        {"a bus brings in what is routed into it", {b.get()}, 1, 1, 0, 0},
        {"a submix folder brings in its children", {folder.get()}, 0, 0, 1, 0},
        {"a track inside a folder left out plays into the master", {c.get()}, 0, 0, 1, 0},
        {"a return brings in only the sends to it", {r.get()}, 0, 0, 0, 0.1f},
        {"a sending track alone is its dry sound", {d.get()}, 0, 0, 0, 1},
        {"everything", {a.get(), b.get(), folder.get(), d.get(), r.get()}, 1, 1, 1, 1.1f},
    };

    const auto allTracks = edit.getAllTracks();

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.name);
        OfflineRenderOptions options;

        // A bit stands for a place in getAllTracks(), folders included, so the index is looked up
        // instead of counted by hand.
        for (auto* t : test.chosen)
            options.tracksToDo.setBit (allTracks.indexOf (t));

        const auto out = renderOffline (edit, {0.0, 0.8}, offlineRate, 512, options);
        const float windows[] = {test.a, test.b, test.c, test.d};

        for (int w = 0; w < 4; ++w)
        {
            SCOPED_TRACE (w);
            const auto start = 0.2 * w;
            // The windows start at 0, 0.2, 0.4 and 0.6 s, and the clips last 0.1 s; 10 ms at
            // either end are left out to keep clear of the edges.
            EXPECT_NEAR (peakBetween (out, offlineRate, start + 0.01, start + 0.09) / direct, windows[w], 0.02);
        }
    }
}

TEST_F (RoutingTest, SendsThatWouldFeedTheirOwnTrackAreDropped)
{
    const auto sine = makeSine ("cycle", 440.0, 1.0);
    auto& edit = createEdit();
    auto a = addTrack (edit);
    auto b = addTrack (edit);
    addWaveClip (*a, sine, 0.0, 0.5);

    addReturn (*a, 0);
    auto* selfSend = addSend (*a, 0); // into its own return
    auto* loopSend = addSend (*a, 1);
    addReturn (*b, 1);
    ASSERT_TRUE (b->getOutput().setOutputToTrack (a.get())); // b feeds a, so a's send to b closes a loop

    GraphOptions options;
    auto graph = GraphBuilder::build (edit, options);
    auto* node = graph->findTrackNode (*a);
    ASSERT_NE (node, nullptr);

    // A send that was dropped keeps its plugin in the chain but has a sendBus of -1. Both the
    // direct loop and the one that goes round through b count.
    for (auto& p : node->plugins)
        if (p.plugin.get() == selfSend || p.plugin.get() == loopSend)
            EXPECT_EQ (p.sendBus, -1) << p.plugin->getName();

    // The graph is released before the renderer builds its own for the same plugins; node belongs
    // to it and must not be used after this.
    graph.reset();
    const auto out = renderOffline (edit, {0.0, 0.5});
    // Had a send come back into the track, its sound would be added to the clip's and the peak
    // would leave 1.0.
    EXPECT_NEAR (peakBetween (out, 44100.0, 0.1, 0.4), 1.0f, 0.01f) << "the track still plays, once";
}

TEST_F (RoutingTest, APluginLeavingTheGraphIsDeinitialisedOnceTheLastGraphHoldingItGoes)
{
    auto& edit = createEdit();
    auto track = addTrack (edit);
    // The reference keeps the plugin alive after it leaves the track, so its state can still be
    // asked for.
    Plugin::Ptr plugin = insert<TestLatencyPlugin> (*track, "testLatency", 0);
    auto& context = startLive (edit);
    EXPECT_TRUE (plugin->isInitialised());

    context.rebuildGraphNow(); // a second graph holding it: still running
    // The blocks let playback move on to the new graph; the next rebuild can then collect the old
    // one. The plugin must survive that, because the newer graph holds it too.
    runBlocks (4);
    context.rebuildGraphNow();
    EXPECT_TRUE (plugin->isInitialised());

    // Leaving the track is not enough to stop the plugin: older graphs still hold it until
    // playback has moved on and a further rebuild has collected them.
    plugin->deleteFromParent();
    context.rebuildGraphNow();
    runBlocks (4);
    context.rebuildGraphNow(); // collects the graphs that held it
    EXPECT_FALSE (plugin->isInitialised());
    EXPECT_TRUE (track->getVolumePlugin()->isInitialised());
}

TEST_F (RoutingTest, JumpsReleaseNotesAndTheSustainPedalOnEveryChannel)
{
    auto& edit = createEdit();
    auto track = addTrack (edit);
    auto* probe = insert<TestMidiProbePlugin> (*track, "testMidiProbe", 0);
    auto& transport = edit.getTransport();
    transport.setLoopRange ({0.0, 0.1});
    transport.setLooping (true);
    startLive (edit);

    // Counts from the first message the probe has stored, so results are running totals and the
    // checks compare them with earlier ones.
    auto countReleases = [probe]
    {
        int cc123 = 0, cc64 = 0;

        for (int i = 0; i < probe->count.load(); ++i)
        {
            const auto& c = probe->controllers[(size_t)i];
            cc123 += c.number == 123;
            // Only a value of 0 lifts the pedal; other values of controller 64 are not releases.
            cc64 += c.number == 64 && c.value == 0;
        }

        return std::pair{cc123, cc64};
    };

    transport.play();
    runBlocks (1); // the start
    // One all-notes-off and one pedal-up for each of the 16 MIDI channels.
    EXPECT_EQ (countReleases(), std::pair (16, 16));

    // The loop is 4800 samples, or 18.75 blocks, and 21 blocks have run by the end of this call,
    // so the second set of 16 must have arrived.
    runBlocks (20); // 0.1 s of loop is under 19 blocks: at least one wrap
    const auto afterWrap = countReleases();
    EXPECT_GE (afterWrap.first, 32);
    EXPECT_EQ (afterWrap.first, afterWrap.second);

    // Looping goes off first because 2.0 s lies outside the loop; the jump is then the one cause
    // of new releases.
    transport.setLooping (false);
    transport.setPosition (2.0);
    runBlocks (1);
    EXPECT_EQ (countReleases().first, afterWrap.first + 16) << "a relocation";
}

TEST_F (RoutingTest, ASendMovedWhilePlayingIsHeardInItsNewReturnWithinTwoBlocks)
{
    // The file has the device's rate, so no rate conversion takes part.
    const auto sine = makeSine ("moved send", 440.0, 2.0, (int)rate);
    auto& edit = createEdit();
    auto source = addTrack (edit);
    auto left = addTrack (edit);
    auto right = addTrack (edit);
    addWaveClip (*source, sine, 0.0, 2.0);
    auto* send = addSend (*source, 1, 0);
    source->getVolumePlugin()->setVolumeDb (-100.0f); // only the send is heard
    addReturn (*left, 1);
    addReturn (*right, 2);
    // Hard left and hard right give each return a channel of its own, so the two peaks tell which
    // bus is being heard.
    left->getVolumePlugin()->setPan (-1.0f);
    right->getVolumePlugin()->setPan (1.0f);
    auto& context = startLive (edit);
    edit.getTransport().play();

    auto nextBlockPeaks = [this]
    {
        EXPECT_EQ (device->processBlocks (1), 1);
        const auto& out = device->getLastOutput();
        return std::pair{out.getMagnitude (0, 0, out.getNumSamples()), out.getMagnitude (1, 0, out.getNumSamples())};
    };

    // Start-up is left out of the measurement: 8 blocks are 2048 samples.
    for (int i = 0; i < 8; ++i)
        nextBlockPeaks();

    const auto before = nextBlockPeaks();
    EXPECT_GT (before.first, 0.1f) << "bus 1 comes back on the left";
    EXPECT_LT (before.second, 1.0e-3f);

    const auto rebuilds = context.getNumRebuilds();
    send->setBusNumber (2);
    // The rebuild after a change of bus comes through the message loop, which has to run here. One
    // change must lead to exactly one rebuild.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (context.getNumRebuilds(), rebuilds + 1);

    // The first block after the change is not checked, as the old path may still be heard in it;
    // the second must carry the new one alone.
    nextBlockPeaks();
    const auto after = nextBlockPeaks();
    EXPECT_LT (after.first, 1.0e-3f);
    EXPECT_GT (after.second, 0.1f) << "bus 2 comes back on the right";
}

} // namespace engine::test
