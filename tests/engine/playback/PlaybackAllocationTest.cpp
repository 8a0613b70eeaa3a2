/*
 * Plays looping edits live, one device block at a time, and checks that the blocks allocate
 * nothing once the first has run. Both tests build an edit, start it, prime the file readers and
 * run one block uncounted; then 400 blocks follow, each under its own allocation counter. Every 50
 * blocks notes, faders, mutes or gains change before the counter starts, so the cost of the change
 * itself stays out of the count while its effect on playback is covered.
 */
#include "engine/playback/RoutingTestSupport.h"
#include "engine/playback/SeenOnAudioThread.h"

namespace engine::test
{

struct PlaybackAllocationTest : public LivePlaybackFixture
{
};

TEST_F (PlaybackAllocationTest, TheAudioThreadAllocatesNothingAfterItsFirstBlock)
{
    auto& edit = createEdit();
    auto wave = addTrack (edit);
    auto clip = addWaveClip (*wave, makeSine ("alloc-wave", 440.0, 2.0, 44100), 0.0, 2.0); // resampled to 48 kHz
    clip->setFadeIn (0.1);
    clip->setFadeOut (0.1);
    wave->getVolumePlugin()->setVolumeDb (-3.0f);

    auto synth = addTrack (edit);
    addTestSine (*synth);
    auto midi = synth->insertMIDIClip ({0.0, 2.0});

    for (int i = 0; i < 16; ++i)
        midi->getSequence().addNote (60 + i % 7, i * 0.25, 0.2, 100, 0, nullptr);

    auto& transport = edit.getTransport();
    transport.setLoopRange ({0.25, 1.0}); // wraps inside blocks
    transport.setLooping (true);
    transport.setClickEnabled (true);
    auto& context = startLive (edit);
    transport.play();
    context.primeReaders (0.0, 2000);
    runBlocks (1);

    // This begins after the first block, so whatever start-up allocates is left out.
    SeenOnAudioThread seen (engine);

    for (int b = 0; b < 400; ++b)
    {
        if (b % 50 == 0) // live notes and fader moves while it plays
        {
            synth->injectLiveMidiMessage (juce::MidiMessage::noteOn (1, 72, (juce::uint8)90), {});
            // The values alternate: blocks 0, 100, 200 and 300 mute the track at -12 dB, blocks
            // 50, 150, 250 and 350 unmute it at 0 dB. The run therefore ends unmuted.
            wave->getVolumePlugin()->setVolumeDb (b % 100 == 0 ? -12.0f : 0.0f);
            wave->setMute (b % 100 == 0);
        }

        const ScopedAllocationCounter counter;
        ASSERT_EQ (device->processBlocks (1), 1);
        seen.add (counter.getCounts());
    }

    EXPECT_TRUE (seen.isClean()) << seen.describe();
    // A silent run could pass without doing the work, so the last block must have sound.
    EXPECT_GT (device->getLastOutput().getMagnitude (0, 0, blockSize), 0.0f);

    const ScopedAllocationCounter counter;
    // One allocation must read as exactly one; a counter that stayed at zero would let the loop
    // above pass whatever happened.
    std::unique_ptr<int> probe (new int (1)); // the counter does count
    EXPECT_EQ (counter.getCount(), 1);
}

struct RoutingAllocationTest : public RoutingFixture
{
};

TEST_F (RoutingAllocationTest, RoutingSendsAutomationAndDelayCompensationAllocateNothing)
{
    auto& edit = createEdit();
    auto source = addTrack (edit);
    auto clip = addWaveClip (*source, makeSine ("alloc-route", 440.0, 2.0, 44100), 0.0, 2.0);
    // At 48 kHz this reads 1.5 x 44100 / 48000 = 1.378 source frames per output frame, above 1, so
    // the resampler has to limit the band. Up to the loop's end it uses 1.5 s of the 2 s file.
    clip->setSpeedRatio (1.5); // band-limited resampling
    insert<TestLatencyPlugin> (*source, "testLatency", 0);
    addSend (*source, 4);

    auto bus = addTrack (edit);
    auto* bypassed = insert<TestLatencyPlugin> (*bus, "testLatency", 0);
    bypassed->setEnabled (false);
    ASSERT_TRUE (source->getOutput().setOutputToTrack (bus.get()));
    addTestSine (*bus); // its notes wait for the latent audio routed in
    auto notes = bus->insertMIDIClip ({0.0, 2.0});

    for (int i = 0; i < 16; ++i)
        notes->getSequence().addNote (60 + i % 5, i * 0.25, 0.2, 100, 0, nullptr);

    auto ret = addTrack (edit);
    addReturn (*ret, 4);
    insert<Plugin> (*ret, "reverb", 1);

    auto folder = edit.insertNewFolderTrack ({}, true);
    auto child = addTrack (edit);
    edit.moveTrack (child, {folder.get(), nullptr});
    addWaveClip (*child, makeSine ("alloc-child", 220.0, 2.0, 48000), 0.0, 2.0);

    auto& curve = bus->getVolumePlugin()->volParam->getCurve();
    curve.addPoint (0.0, 0.2f, 0.0f, nullptr);
    curve.addPoint (1.0, 0.8f, 0.0f, nullptr);

    auto& transport = edit.getTransport();
    // One pass is 0.75 s, 36000 samples or 140.625 blocks of 256, so wraps fall inside blocks. The
    // 401 blocks cover more than two passes.
    transport.setLoopRange ({0.25, 1.0});
    transport.setLooping (true);
    // Touch mode is set before playback so that the gestures below, made on this track's fader,
    // reach the automation recording while blocks run.
    source->setAutomationMode (AutomationMode::touch);
    auto& context = startLive (edit);
    transport.play();
    context.primeReaders (0.0, 2000);
    runBlocks (1);

    SeenOnAudioThread seen (engine);
    auto* fader = source->getVolumePlugin()->volParam;

    for (int b = 0; b < 400; ++b)
    {
        if (b % 50 == 0) // clip gain, mutes and a recorded gesture while it plays
        {
            clip->setGainDB (b % 100 == 0 ? -6.0f : 0.0f);
            bus->setMute (b % 100 == 0);
            fader->parameterChangeGestureBegin();
            fader->setParameter (b % 100 == 0 ? 0.3f : 0.6f, juce::sendNotification);
            fader->parameterChangeGestureEnd();
        }

        const ScopedAllocationCounter counter;
        ASSERT_EQ (device->processBlocks (1), 1);
        seen.add (counter.getCounts());
    }

    EXPECT_TRUE (seen.isClean()) << seen.describe();
    EXPECT_GT (device->getLastOutput().getMagnitude (0, 0, blockSize), 0.0f);
}

} // namespace engine::test
