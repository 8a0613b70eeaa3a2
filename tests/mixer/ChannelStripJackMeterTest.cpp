#include "engine/devices/SineEditFixture.h"
#include "tracks/ClipComponentTestSupport.h"

#include "engine/plugins/AutomatableParameter.h"
#include "engine/plugins/CompressorPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "mixer/ChannelStripEditor.h"
#include "plugins/OwnPluginTypes.h"

// The channel-strip editor's IN and OUT meters fed by a track playing in real time on a JACK server (tools/test
// starts one with the dummy back end).
namespace
{
using namespace engine::test;

struct JackStripMeter : public cliptest::GuiFirst, public SineEditFixture
{
    void SetUp() override
    {
        if (!jackServerAnswers())
            GTEST_SKIP() << "No JACK server answers; start one (jackd -d dummy) and point JACK_DEFAULT_SERVER at it.";

        jackLock = std::make_unique<ScopedJackTestLock>();
        zell::registerOwnPluginTypes (engine);
    }

    std::unique_ptr<ScopedJackTestLock> jackLock;
};

// The test sine is a quarter of full scale: -12 dBFS.
TEST_F (JackStripMeter, SixDecibelsOfInputGainReadOnInAndOutFollowsTheCompressor)
{
    zell::addChannelStrip (track->pluginList, track->pluginList.indexOf (track->getVolumePlugin()));
    const auto parts = zell::findStripParts (track->pluginList);
    ASSERT_NE (parts.meter, nullptr);
    ChannelStripEditor editor (parts);
    editor.getKnob (ChannelStripEditor::gainKnob).setValue (6.0, juce::sendNotificationSync);
    ASSERT_NEAR (parts.volume->getVolumeDb(), 6.0f, 0.01f);

    devices.initialise();
    ASSERT_EQ (devices.getCurrentDeviceTypeName(), "JACK") << devices.getLastError();
    transport().ensureContextAllocated();
    editor.timerCallback();
    transport().play();

    // With the compressor at its flat setting (0 dB threshold) OUT reads what IN reads.
    ASSERT_TRUE (playUntil (1.0));
    editor.timerCallback();
    EXPECT_NEAR (editor.getInMeter()->getLeftDb(), -6.0f, 0.5f);
    EXPECT_NEAR (editor.getInMeter()->getHeldPeakDb(), -6.0f, 0.5f);
    EXPECT_NEAR (editor.getOutMeter()->getLeftDb(), -6.0f, 0.5f);

    // A threshold of -20 dB at 4:1 turns the -6 dBFS sine down to about -16.5 dBFS.
    parts.comp->thresholdParam->setParameter (0.1f, juce::sendNotification);
    parts.comp->ratioParam->setParameter (0.25f, juce::sendNotification);
    // The bars fall 1.2 dB a tick, so the editor's timer runs as it would for a second and a half.
    ASSERT_TRUE (playUntil (2.0));

    for (int tick = 0; tick < 45; ++tick)
    {
        juce::Thread::sleep (33);
        editor.timerCallback();
    }

    // A tick between two of the server's periods sees no new block, so a bar may have fallen by one step.
    EXPECT_NEAR (editor.getInMeter()->getLeftDb(), -6.0f, 1.5f);
    EXPECT_NEAR (editor.getOutMeter()->getLeftDb(), -16.5f, 2.0f);
    EXPECT_NEAR (editor.getOutMeter()->getRightDb(), -16.5f, 2.0f);
    EXPECT_EQ (StripLevelMeter::readoutText (editor.getInMeter()->getHeldPeakDb()), "-6.0");

    transport().stop (false, false);
    devices.closeDevices();
}
} // namespace
