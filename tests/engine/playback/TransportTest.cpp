/*
 * Drives a live playback setup block by block and checks the transport against what the audio side
 * renders. Most tests start a context with startLive, change something on the calling thread, call
 * runBlocks and then compare the position, the playhead snapshot or the returned samples. A posted
 * change shows in the snapshot only after a block has run, while the transport's own getters
 * answer at once, so the order of these calls is part of what is tested. The last test needs no
 * device: it renders two contexts directly, one of them from a second thread.
 */
#include "engine/audio/AudioFileManager.h"
#include "engine/model/TimeSigSetting.h"
#include "engine/playback/ClickGenerator.h"
#include "engine/playback/LivePlaybackFixture.h"

#include <thread>

namespace engine::test
{

struct TransportTest : public LivePlaybackFixture
{
    /** Sample offsets where a sound starts after at least `gap` silent samples, with its dominant zero-crossing
        frequency over the first 20 ms. */
    static std::vector<std::pair<int, double>> findOnsets (const std::vector<float>& x, int gap = 2000)
    {
        // Zero crossings give the pitch: a tone crosses zero twice per cycle, so at 48 kHz the 20
        // ms window is 960 samples, and 40 crossings give 40 / 2 / 0.02 = 1000 Hz. One crossing
        // more or less moves the result by 25 Hz.
        std::vector<std::pair<int, double>> onsets;
        // Starting at `gap` rather than 0 lets a sound on the very first sample count as an onset.
        int silent = gap;

        for (int i = 0; i < (int)x.size(); ++i)
        {
            if (std::abs (x[(size_t)i]) <= 1.0e-6f)
            {
                // A tone's own zero samples land here too, but they add only one or two to the
                // count before the next audible sample resets it, so they never reach `gap` and
                // split a sound in two.
                ++silent;
                continue;
            }

            if (silent >= gap)
            {
                // The window is cut short when the sound starts less than 20 ms before the end.
                // The frequency below divides by this actual length, so it stays in Hz, only
                // coarser.
                const auto length = std::min ((int)x.size() - i, (int)(0.02 * rate));
                int crossings = 0;

                for (int k = i + 1; k < i + length; ++k)
                    if ((x[(size_t)k - 1] < 0.0f) != (x[(size_t)k] < 0.0f))
                        ++crossings;

                onsets.push_back ({i, crossings / 2.0 / (length / rate)});
            }

            silent = 0;
        }

        return onsets;
    }
};

TEST_F (TransportTest, StopSetPositionPlayIsSynchronousAndTheAudioThreadFollows)
{
    auto& edit = createEdit();
    auto& transport = edit.getTransport();
    auto& context = startLive (edit);

    transport.play();
    runBlocks (10);
    EXPECT_NEAR (transport.getPosition(), 9 * blockSize / rate, 1.0e-9); // the audible block is the last one

    transport.stop();
    transport.setPosition (3.0);
    transport.play();
    EXPECT_TRUE (transport.isPlaying());
    EXPECT_EQ (transport.getPosition(), 3.0); // before any block ran

    runBlocks (1);
    EXPECT_EQ (context.getPlayheadSnapshot().renderTime, 3.0);
    runBlocks (1);
    EXPECT_NEAR (transport.getPosition(), 3.0 + blockSize / rate, 1.0e-9);

    transport.setPosition (1.0); // a jump while playing
    EXPECT_EQ (transport.getPosition(), 1.0);
    runBlocks (1);
    EXPECT_EQ (context.getPlayheadSnapshot().renderTime, 1.0);

    transport.stop();
    EXPECT_FALSE (transport.isPlaying());
    // Where playback ended is not assumed. The position is sampled right after the stop, and must
    // then hold through five more blocks and be the value stored in the edit's TRANSPORT state.
    const auto stoppedAt = transport.getPosition();
    runBlocks (5);
    EXPECT_EQ (transport.getPosition(), stoppedAt);
    EXPECT_FALSE (context.getPlayheadSnapshot().playing);
    EXPECT_EQ ((double)edit.state.getChildWithName (IDs::TRANSPORT)[IDs::position], stoppedAt);
}

// Renders 60 blocks over a loop of 0.1 s and compares each output sample with the file. A wrap
// handled only at block boundaries would shift everything after the first lap and fail the
// comparison.
TEST_F (TransportTest, LoopWrapsInsideTheBlockWithoutAGap)
{
    auto& edit = createEdit();
    auto track = addTrack (edit);
    const auto file = makeSine ("loop-source", 1000.0, 2.0, 48000);
    addWaveClip (*track, file, 0.0, 2.0);

    auto& transport = edit.getTransport();
    transport.setLoopRange ({1.0, 1.1}); // 4800 samples: wraps fall inside blocks
    transport.setLooping (true);
    transport.setPosition (1.0);
    auto& context = startLive (edit);
    transport.play();
    // The comparison includes the very first output sample, so the file's audio has to be ready
    // before the first block is rendered.
    context.primeReaders (1.0, 2000);

    std::vector<float> out;

    for (int b = 0; b < 60; ++b)
    {
        auto block = runBlocks (1);
        out.insert (out.end(), block.begin(), block.end());
        // The snapshot holds the start of the block just rendered. The loop is half open: 1.0 may
        // appear, but 1.1 must already have wrapped back to 1.0.
        const auto snapshot = context.getPlayheadSnapshot();
        ASSERT_GE (snapshot.renderTime, 1.0) << "block " << b;
        ASSERT_LT (snapshot.renderTime, 1.1) << "block " << b;
    }

    // Every output sample is the source sample its looped position names: no gap, no repeat.
    auto reader = edit.engine.getAudioFileManager().createReaderFor (file);
    // The clip starts at 0.0, so the loop start at 1.0 s is file sample 48000, and one lap is the
    // 4800 samples from there. Output sample k must then equal source[k % 4800]; for example,
    // sample 4800 is the loop's first sample again.
    juce::AudioBuffer<float> source (1, 4800);
    reader->read (&source, 0, 4800, 48000, true, false);
    float worst = 0.0f;

    for (size_t k = 0; k < out.size(); ++k)
        worst = std::max (worst, std::abs (out[k] - source.getSample (0, (int)(k % 4800))));

    EXPECT_LT (worst, 1.0e-6f);
    // The position is the start of the last block, so 59 block lengths have passed since 1.0,
    // folded back into the 4800-sample loop.
    EXPECT_EQ (transport.getPosition(), 1.0 + (double)((60 - 1) * blockSize % 4800) / rate);
}

// Live notes must reach the instrument without playback. Silence is checked first, so the level
// after the note-on can only come from the injected note, and the transport must still be stopped
// afterwards.
TEST_F (TransportTest, InjectedNoteSoundsInTheNextBlockWhileStopped)
{
    auto& edit = createEdit();
    auto track = addTrack (edit);
    addTestSine (*track);
    startLive (edit);

    EXPECT_EQ (peakOf (runBlocks (2)), 0.0f);
    EXPECT_TRUE (track->injectLiveMidiMessage (juce::MidiMessage::noteOn (1, 69, (juce::uint8)127),
                                               MidiMessageArray::createUniqueMPESourceID()));
    EXPECT_FALSE (edit.getTransport().isPlaying());
    EXPECT_NEAR (peakOf (runBlocks (1)), TestSinePlugin::maxLevel, 0.01);

    track->injectLiveMidiMessage (juce::MidiMessage::noteOff (1, 69), {});
    runBlocks (3); // 10 ms release
    EXPECT_EQ (peakOf (runBlocks (1)), 0.0f);
}

// The expected start is the record point less the length of the counted bars. BPM counts quarter
// notes: a 6/8 bar is three quarters, 1.5 s at 120, so 3.0 becomes 1.5. Two 4/4 bars last 4 s, so
// 1.0 becomes -3.0, which shows that a start before zero is not clamped. No bars means no count-in
// at all.
TEST_F (TransportTest, CountInStartsTheBarsBeforeTheRecordPoint)
{
    struct Case
    {
        int bars;
        const char* timeSig;
        double bpm, recordPoint, expectedStart;
    };

    const Case cases[]{{1, "4/4", 120.0, 2.0, 0.0},
                       {2, "4/4", 120.0, 1.0, -3.0},
                       {1, "6/8", 120.0, 3.0, 1.5},
                       {1, "3/4", 90.0, 2.0, 0.0},
                       {0, "4/4", 120.0, 2.0, 2.0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.bars) + " bars of " + c.timeSig + " at " + juce::String (c.bpm));
        auto& edit = createEdit();
        edit.tempoSequence.getTempo (0)->setBpm (c.bpm);
        edit.tempoSequence.getTimeSig (0)->setStringTimeSig (c.timeSig);
        engine.setCountInMode (c.bars);
        auto& transport = edit.getTransport();
        transport.setPosition (c.recordPoint);

        // Only the first case opens the device. Later cases find it running and just need a
        // playback context for their new edit.
        if (device == nullptr)
            startLive (edit);
        else
            transport.ensureContextAllocated();

        EXPECT_FALSE (transport.record().wasOk()); // nothing armed
        EXPECT_FALSE (transport.isPlaying());

        // With nothing armed the plain call above fails, while this one succeeds with true as its
        // second argument. The count-in can thus be tested without any input.
        ASSERT_TRUE (transport.record (false, true).wasOk());
        EXPECT_EQ (transport.isCountingIn(), c.bars > 0);
        runBlocks (1);
        EXPECT_NEAR (edit.getCurrentPlaybackContext()->getPlayheadSnapshot().renderTime, c.expectedStart, 1.0e-9);
        EXPECT_EQ (transport.isCountingIn(), c.bars > 0);

        // One block has already run, and the position is the start of the latest block. The extra
        // block therefore puts it past the record point even when the count-in is a whole number
        // of blocks, or zero.
        runBlocks ((int)std::ceil ((c.recordPoint - c.expectedStart) * rate / blockSize) + 1);
        EXPECT_FALSE (transport.isCountingIn());
        EXPECT_GT (transport.getPosition(), c.recordPoint);
        transport.stop();
        EXPECT_FALSE (transport.isRecording());
        transport.freePlaybackContext();
    }
}

TEST_F (TransportTest, ClickSoundsOnEveryStepWithTheBarStartHigher)
{
    struct Case
    {
        const char* timeSig;
        std::vector<double> clickTimes;
        std::vector<bool> barStarts;
    };

    // At 120 BPM: 4/4 clicks quarters; 3/4 too, with shorter bars; 6/8 clicks dotted quarters, two per bar.
    const Case cases[]{{"4/4", {0.0, 0.5, 1.0, 1.5, 2.0}, {true, false, false, false, true}},
                       {"3/4", {0.0, 0.5, 1.0, 1.5, 2.0}, {true, false, false, true, false}},
                       {"6/8", {0.0, 0.75, 1.5}, {true, false, true}}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.timeSig);
        auto& edit = createEdit();
        edit.tempoSequence.getTimeSig (0)->setStringTimeSig (c.timeSig);
        auto& transport = edit.getTransport();
        transport.setClickEnabled (true);
        transport.setClickGain (0.5f);

        if (device == nullptr)
            startLive (edit);
        else
            transport.ensureContextAllocated();

        transport.play();
        // 2.2 s takes in the last listed click and ends before the next one, which would come at
        // 2.5 s for quarters and at 2.25 s for 6/8.
        const auto out = runBlocks ((int)(2.2 * rate / blockSize));
        const auto onsets = findOnsets (out);
        ASSERT_EQ (onsets.size(), c.clickTimes.size());

        for (size_t i = 0; i < onsets.size(); ++i)
        {
            SCOPED_TRACE ("click " + juce::String ((int)i));
            EXPECT_NEAR (onsets[i].first, c.clickTimes[i] * rate + 1, 1); // sin (0) is silent
            // The measured frequency moves in steps of 25 Hz, so the tolerance of 60 Hz allows for
            // two miscounted crossings.
            EXPECT_NEAR (onsets[i].second,
                         c.barStarts[i] ? ClickGenerator::barFrequency : ClickGenerator::beatFrequency, 60.0);
            const auto level = peakOf (out, (size_t)onsets[i].first, (size_t)onsets[i].first + 200);
            EXPECT_NEAR (level, c.barStarts[i] ? 0.5f : 0.5f * ClickGenerator::beatLevel, 0.05f);
        }

        transport.freePlaybackContext();
    }
}

// Track b has no clip, so soloing it must silence a; soloing a as well brings it back. The steps
// build on each other and must run in this order. The unchanged rebuild count shows that the
// switches act on the graph already running.
TEST_F (TransportTest, MuteAndSoloReachTheRunningGraphWithoutARebuild)
{
    auto& edit = createEdit();
    auto a = addTrack (edit);
    auto b = addTrack (edit);
    addWaveClip (*a, makeSine ("mute-a", 1000.0, 2.0, 48000), 0.0, 2.0);
    auto& context = startLive (edit);
    auto& transport = edit.getTransport();
    transport.play();
    context.primeReaders (0.0, 2000);

    const auto rebuilds = context.getNumRebuilds();
    EXPECT_GT (peakOf (runBlocks (4)), 0.9f);

    struct Step
    {
        const char* what;
        std::function<void()> change;
        bool audible;
    };

    const std::vector<Step> steps{{"mute a", [&] { a->setMute (true); }, false},
                                  {"unmute a", [&] { a->setMute (false); }, true},
                                  {"solo b", [&] { b->setSolo (true); }, false},
                                  {"solo a too", [&] { a->setSolo (true); }, true}};

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.change();
        runBlocks (2); // the 5 ms ramp
        EXPECT_EQ (peakOf (runBlocks (4)) > 0.9f, step.audible);
    }

    EXPECT_EQ (context.getNumRebuilds(), rebuilds);
}

// Fifty note insertions in a row must be gathered into a single rebuild. It is due only once the
// message loop runs, hence the 50 ms of dispatching before the count is read.
TEST_F (TransportTest, EditsRebuildTheGraphOnceAndAreHeard)
{
    auto& edit = createEdit();
    auto track = addTrack (edit);
    addTestSine (*track);
    auto clip = track->insertMIDIClip ({0.0, 4.0});
    auto& context = startLive (edit);
    const auto rebuilds = context.getNumRebuilds();

    for (int i = 0; i < 50; ++i)
        clip->getSequence().addNote (60 + i % 12, i * 0.25, 0.25, 100, 0, nullptr);

    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (context.getNumRebuilds(), rebuilds + 1);

    edit.getTransport().play();
    EXPECT_GT (peakOf (runBlocks (8)), 0.1f);
}

TEST_F (TransportTest, EachPlaybackContextKeepsItsOwnLastPlayhead)
{
    // Two edits' contexts without a device: this thread renders the first, a writer thread keeps rendering the
    // second, so reads of the second often find its writer in the way.
    auto& first = createEdit();
    auto& second = createEdit();
    first.getTransport().ensureContextAllocated();
    second.getTransport().ensureContextAllocated();
    auto& a = *first.getCurrentPlaybackContext();
    auto& b = *second.getCurrentPlaybackContext();

    std::array<std::array<float, 16>, 2> silence{};
    float* outputs[]{silence[0].data(), silence[1].data()};
    DeviceBlock block;
    block.outputs = outputs;
    block.numOutputs = 2;
    block.numSamples = 16;

    // Neither context is playing, so both playheads stay where they are put however many blocks
    // are rendered. Any reading other than 3.0 and 100.0 is therefore wrong.
    a.postSetPosition (3.0);
    b.postSetPosition (100.0);
    a.renderBlock (block);
    b.renderBlock (block);
    ASSERT_EQ (b.getPlayheadSnapshot().renderTime, 100.0);

    std::atomic<bool> stop{false};
    std::thread writer (
        [&]
        {
            std::array<std::array<float, 16>, 2> own{};
            float* ownOutputs[]{own[0].data(), own[1].data()};
            // Copying the block copies only the pointer to the outputs, so the thread swaps in
            // buffers of its own.
            auto ownBlock = block;
            ownBlock.outputs = ownOutputs;

            while (!stop.load())
                b.renderBlock (ownBlock);
        });

    // Mismatches are counted and judged after the join. An ASSERT inside the loop could return
    // early and destroy a thread that is still joinable, which ends the program.
    int wrong = 0;

    for (int i = 0; i < 200000; ++i)
    {
        wrong += a.getPlayheadSnapshot().renderTime != 3.0;
        wrong += b.getPlayheadSnapshot().renderTime != 100.0;
    }

    stop = true;
    writer.join();
    EXPECT_EQ (wrong, 0) << "a read of one edit's playhead gave another's";
}

} // namespace engine::test
