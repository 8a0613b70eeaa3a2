#include "engine/playback/GraphRest.h"
#include "engine/playback/LivePlaybackFixture.h"
#include "engine/playback/SeenOnAudioThread.h"
#include "engine/recording/RecordingTestSupport.h"

namespace engine::test
{

TEST (GraphRest, RestsOnlyWhenStoppedQuietLongEnoughAndNotNeeded)
{
    constexpr double rate = 1000.0;

    struct Case
    {
        const char* what;
        bool stopped, needed;
        int quietSamples;
        double tailSeconds;
        bool rests;
    };

    const Case cases[]{
        {"stopped and quiet for a second", true, false, 1000, 0.0, true},
        {"quiet, but not yet for a second", true, false, 999, 0.0, false},
        {"playing", false, false, 5000, 0.0, false},
        {"something waits for it", true, true, 5000, 0.0, false},
        {"a tail longer than the second rings on", true, false, 2999, 3.0, false},
        {"and rests once it has rung out", true, false, 3000, 3.0, true},
        {"an endless tail never rests", true, false, 1 << 30, std::numeric_limits<double>::infinity(), false},
    };

    for (const auto& c : cases)
    {
        GraphRest rest;
        rest.rendered (c.quietSamples, false);
        EXPECT_EQ (rest.mayRest (c.stopped, c.needed, GraphRest::quietSecondsFor (c.tailSeconds), rate), c.rests)
            << c.what;
    }

    GraphRest rest;
    rest.rendered (5000, false);
    rest.rendered (10, true); // a sound counts the quiet from its end
    EXPECT_FALSE (rest.mayRest (true, false, 1.0, rate));
    rest.rendered (1000, false);
    EXPECT_TRUE (rest.mayRest (true, false, 1.0, rate));
    rest.wake();
    EXPECT_FALSE (rest.mayRest (true, false, 1.0, rate));
}

struct GraphRestTest : public LivePlaybackFixture
{
    static constexpr int blocksPerSecond = (int)rate / blockSize + 1;

    /** Runs blocks until the graph rests, at most the given count; how many it took, or -1. */
    int blocksUntilResting (EditPlaybackContext& context, int most)
    {
        for (int b = 1; b <= most; ++b)
        {
            EXPECT_EQ (device->processBlocks (1), 1);

            if (context.isGraphResting())
                return b;
        }

        return -1;
    }
};

// A stopped edit rests once its instrument has rung out; a live note, play and a new graph wake it at once, and
// neither resting nor waking allocates on the audio thread.
TEST_F (GraphRestTest, AStoppedGraphRestsUntilSomethingNeedsIt)
{
    auto& edit = createEdit();
    auto synth = addTrack (edit);
    addTestSine (*synth);
    auto wave = addTrack (edit);
    addWaveClip (*wave, makeSine ("rest-wave", 440.0, 2.0, 48000), 0.0, 2.0);
    auto& context = startLive (edit);
    context.primeReaders (0.0, 2000);

    const auto rested = blocksUntilResting (context, 3 * blocksPerSecond);
    ASSERT_GT (rested, blocksPerSecond - 2) << "rests only after a second of quiet";
    EXPECT_EQ (device->getLastOutput().getMagnitude (0, blockSize), 0.0f);

    SeenOnAudioThread seen (engine);
    const auto block = [&]
    {
        const ScopedAllocationCounter counter;
        EXPECT_EQ (device->processBlocks (1), 1);
        seen.add (counter.getCounts());
        return device->getLastOutput().getMagnitude (0, 0, blockSize);
    };

    // A live note is heard in the next block; its release rings out before the graph rests again.
    synth->injectLiveMidiMessage (juce::MidiMessage::noteOn (1, 69, (juce::uint8)127), {});
    EXPECT_GT (block(), 0.1f);
    EXPECT_FALSE (context.isGraphResting());

    for (int b = 0; b < 2 * blocksPerSecond; ++b)
        EXPECT_FALSE ((block(), context.isGraphResting())) << "a held note keeps it awake";

    synth->injectLiveMidiMessage (juce::MidiMessage::noteOff (1, 69), {});
    EXPECT_GT (block(), 0.0f); // the release
    int quietBlocks = 0;

    while (!context.isGraphResting() && quietBlocks < 3 * blocksPerSecond)
    {
        block();
        ++quietBlocks;
    }

    EXPECT_TRUE (context.isGraphResting());
    EXPECT_GE (quietBlocks, blocksPerSecond - 2);

    // Play: the clip is heard from the first block.
    edit.getTransport().play();
    EXPECT_GT (block(), 0.1f);
    EXPECT_FALSE (context.isGraphResting());
    EXPECT_TRUE (seen.isClean()) << seen.describe();

    // Stopped again it rests a second later; a new graph starts the count again.
    edit.getTransport().stop();
    EXPECT_GT (blocksUntilResting (context, 3 * blocksPerSecond), 0);
    context.rebuildGraphNow();
    block();
    EXPECT_FALSE (context.isGraphResting());
}

using GraphRestMonitoringTest = RecordingFixture;

// A monitored input keeps a stopped graph awake: it is still heard seconds later; unmonitored, the graph rests.
TEST_F (GraphRestMonitoringTest, AMonitoredInputKeepsTheStoppedGraphAwake)
{
    start();
    useStereoPair (false);
    auto* wave = engine.getDeviceManager().findWaveInputDevice ("wavein:0");
    ASSERT_NE (wave, nullptr);
    ASSERT_TRUE (findInput ("wavein:0")->setTarget (track->itemID, false, nullptr).wasOk());
    feedConstant (0.25f);

    for (const auto monitored : {true, false})
    {
        SCOPED_TRACE (monitored ? "monitored" : "not monitored");
        wave->setMonitorMode (monitored ? MonitorMode::on : MonitorMode::off);
        context->rebuildGraphNow();
        runBlocks (3 * (int)rate / blockSize);

        EXPECT_EQ (context->isGraphResting(), !monitored);
        EXPECT_EQ (device->getLastOutput().getMagnitude (0, 0, blockSize) > 0.1f, monitored);
    }
}

} // namespace engine::test
