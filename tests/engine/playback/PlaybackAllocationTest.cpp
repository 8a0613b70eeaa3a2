#include "engine/AllocationCounter.h"
#include "engine/playback/LivePlaybackFixture.h"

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

    long long allocations = 0;

    for (int b = 0; b < 400; ++b)
    {
        if (b % 50 == 0) // live notes and fader moves while it plays
        {
            synth->injectLiveMidiMessage (juce::MidiMessage::noteOn (1, 72, (juce::uint8)90), {});
            wave->getVolumePlugin()->setVolumeDb (b % 100 == 0 ? -12.0f : 0.0f);
            wave->setMute (b % 100 == 0);
        }

        const ScopedAllocationCounter counter;
        ASSERT_EQ (device->processBlocks (1), 1);
        allocations += counter.getCount();
    }

    EXPECT_EQ (allocations, 0);
    EXPECT_GT (device->getLastOutput().getMagnitude (0, 0, blockSize), 0.0f);

    const ScopedAllocationCounter counter;
    std::unique_ptr<int> probe (new int (1)); // the counter does count
    EXPECT_EQ (counter.getCount(), 1);
}

} // namespace engine::test
