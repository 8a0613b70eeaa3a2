#include "engine/devices/SineEditFixture.h"
#include "tracks/ClipComponentTestSupport.h"

#include "engine/model/MidiClip.h"
#include "mixer/MixerChannelStrip.h"

// The mixer's meter and peak readout fed by a track playing in real time on a JACK server (tools/test starts one
// with the dummy back end).
namespace
{
using namespace engine::test;

/** The test sine is a quarter of full scale, and voices of one pitch started together add in phase: two of them
    make a -6 dBFS sine, four a full-scale one. */
struct JackMixerMeter : public cliptest::GuiFirst, public SineEditFixture
{
    void SetUp() override
    {
        if (!jackServerAnswers())
            GTEST_SKIP() << "No JACK server answers; start one (jackd -d dummy) and point JACK_DEFAULT_SERVER at it.";

        jackLock = std::make_unique<ScopedJackTestLock>();
    }

    /** Voices of A4 from start for length seconds (the tempo is 120: two beats a second). */
    void addVoices (int count, double startSeconds, double lengthSeconds)
    {
        auto& sequence = dynamic_cast<engine::MidiClip&> (*track->getClips()[0]).getSequence();

        for (int i = 0; i < count; ++i)
            sequence.addNote (69, 2.0 * startSeconds, 2.0 * lengthSeconds, 127, 0, nullptr);
    }

    std::unique_ptr<ScopedJackTestLock> jackLock;
};

TEST_F (JackMixerMeter, AMinusSixDbSineReadsMinusSixAndFullScaleLatchesTheClipLightUntilAClick)
{
    auto& sequence = dynamic_cast<engine::MidiClip&> (*track->getClips()[0]).getSequence();
    sequence.clear (nullptr);
    addVoices (2, 0.0, 1.2);
    addVoices (4, 2.0, 1.0);

    MixerPanel panel (engine);
    panel.setSize (600, 400);
    panel.setEdit (edit.get());
    ASSERT_EQ (panel.getStrips().size(), 1);
    auto& strip = *panel.getStrips()[0];

    devices.initialise();
    ASSERT_EQ (devices.getCurrentDeviceTypeName(), "JACK") << devices.getLastError();
    transport().ensureContextAllocated();
    panel.tick();
    transport().play();

    // One second of the -6 dBFS sine, read once: the meter and the readout show its peak.
    ASSERT_TRUE (playUntil (1.0));
    panel.tick();
    EXPECT_NEAR (strip.meter.getLeftLevel(), -6.02f, 0.5f);
    EXPECT_NEAR (strip.meter.getRightLevel(), -6.02f, 0.5f);
    EXPECT_NEAR (strip.peakReadout.peakDb, -6.02f, 0.1f);
    EXPECT_FALSE (strip.meter.clipLeft || strip.meter.clipRight);

    // The full-scale sine lights both clip boxes, which stay lit through the silence after it.
    ASSERT_TRUE (playUntil (1.9));
    panel.tick();
    ASSERT_TRUE (playUntil (3.1));
    panel.tick();
    EXPECT_TRUE (strip.meter.clipLeft && strip.meter.clipRight);
    EXPECT_NEAR (strip.peakReadout.peakDb, 0.0f, 0.1f);

    ASSERT_TRUE (playUntil (3.6));
    panel.tick();
    EXPECT_LT (strip.meter.getLeftLevel(), -40.0f);
    EXPECT_TRUE (strip.meter.clipLeft && strip.meter.clipRight);

    const auto now = juce::Time::getCurrentTime();
    strip.meter.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {5.0f, 50.0f},
                                             juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                             &strip.meter, &strip.meter, now, {5.0f, 50.0f}, now, 1, false));
    EXPECT_FALSE (strip.meter.clipLeft || strip.meter.clipRight);

    transport().stop (false, false);
    devices.closeDevices();
}
} // namespace
