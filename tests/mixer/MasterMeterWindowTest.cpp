/*
 * Checks the master meter window together with the mono check it switches, which sits in the
 * engine's device manager as the global output processor and not in the window. The window is
 * opened, used and destroyed within each test, since destroying it is what saves its bounds and
 * turns the check off. Button clicks arrive asynchronously and need settle() before their effect
 * is read, and changes made outside the window show only after refresh().
 */
#include "mixer/MixerRackTestSupport.h"

#include "app/Settings.h"
#include "engine/devices/DeviceManager.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "mixer/MasterMeterWindow.h"
#include "mixer/MonoCheckProcessor.h"

namespace
{
struct MasterMeterTest : public mixertest::RackFixture
{
    // The check belongs to the engine, so it is switched off here even when a failed assertion
    // ended the test early.
    ~MasterMeterTest() override { zell::MonoCheckProcessor::setOn (engine, false); }

    // The window asks for the edit through a callback that captures the fixture, so it must be
    // gone before the fixture is.
    std::unique_ptr<MasterMeterWindow> open()
    {
        return std::make_unique<MasterMeterWindow> (engine, [this] { return &edit; });
    }
};

TEST (MonoCheckProcessor, SumsEachPairAndLeavesAnOddLastChannel)
{
    for (const auto channels : {1, 2, 3, 4})
    {
        juce::AudioBuffer<float> buffer (channels, 4);
        // Channel n carries the amplitude n + 1 with alternating sign, so each channel can be told
        // apart in the sum.
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < 4; ++i)
                buffer.setSample (ch, i, (float)(ch + 1) * (i % 2 == 0 ? 1.0f : -1.0f));

        juce::MidiBuffer midi;
        zell::MonoCheckProcessor().processBlock (buffer, midi);

        for (int ch = 0; ch < channels; ++ch)
        {
            // With three channels, 0 and 1 both become (1 + 2) / 2 = 1.5 and channel 2 keeps its
            // 3; with four, the second pair becomes (3 + 4) / 2 = 3.5.
            const auto pairs = ch < channels - channels % 2;
            const auto expected = pairs ? (float)(ch - ch % 2 + 1 + ch - ch % 2 + 2) / 2.0f : (float)(ch + 1);
            EXPECT_FLOAT_EQ (buffer.getSample (ch, 0), expected) << channels << " channels, channel " << ch;
            EXPECT_FLOAT_EQ (buffer.getSample (ch, 1), -expected) << channels << " channels, channel " << ch;
        }
    }
}

TEST_F (MasterMeterTest, TheMonoCheckLastsAsLongAsTheWindowAndTheStateIsKept)
{
    // Replaces what an earlier run kept, as the default size is expected next.
    zell::settings::saveWindowState ("mastermeter", "");
    auto window = open();
    EXPECT_EQ (window->getName(), "Master");
    EXPECT_EQ (window->getContentComponent()->getWidth(), 260);
    EXPECT_EQ (window->getContentComponent()->getHeight(), 480);
    auto& meter = window->getMeterComponent();
    EXPECT_EQ (zell::mixer::meterPeakText (meter.getPeak()), "Peak  --");
    EXPECT_FALSE (meter.isClipLatched());

    meter.getMonoButton().triggerClick();
    settle();
    EXPECT_TRUE (zell::MonoCheckProcessor::isOn (engine));
    EXPECT_NE (dynamic_cast<zell::MonoCheckProcessor*> (engine.getDeviceManager().getGlobalOutputAudioProcessor()),
               nullptr);

    window->setBounds (40, 50, 300, 520);
    // Taken before the window is destroyed, to compare with what its destruction stores.
    const auto kept = window->getWindowStateAsString();
    window = nullptr;
    EXPECT_FALSE (zell::MonoCheckProcessor::isOn (engine));
    EXPECT_EQ (zell::settings::restoreWindowState ("mastermeter"), kept);

    window = open();
    EXPECT_EQ (window->getWindowStateAsString(), kept);
    EXPECT_FALSE (window->getMeterComponent().getMonoButton().getToggleState());

    // A check turned off elsewhere shows off on the next tick.
    window->getMeterComponent().getMonoButton().triggerClick();
    settle();
    zell::MonoCheckProcessor::setOn (engine, false);
    window->getMeterComponent().refresh();
    EXPECT_FALSE (window->getMeterComponent().getMonoButton().getToggleState());
}

TEST_F (MasterMeterTest, TheFaderFollowsTheMasterVolumeAndTheScaleSkipsCrowdedLabels)
{
    auto window = open();
    auto& meter = window->getMeterComponent();
    auto* volume = edit.getMasterVolumePlugin();
    ASSERT_NE (volume, nullptr);

    meter.getFader().setValue (-6.0, juce::sendNotificationSync);
    EXPECT_NEAR (volume->getVolumeDb(), -6.0f, 0.01f);
    // A volume changed at the plugin reaches the fader only through refresh().
    volume->setVolumeDb (-12.0f);
    meter.refresh();
    EXPECT_NEAR (meter.getFader().getValue(), -12.0, 0.01);

    using zell::mixer::meterScaleMarks;
    EXPECT_TRUE (meterScaleMarks ({0, 0, 30, 50}, {40, 0, 20, 50}, 13).empty());
    EXPECT_TRUE (meterScaleMarks ({0, 0, 13, 300}, {40, 0, 20, 300}, 13).empty());

    juce::Array<int> tall, small;
    for (const auto& m : meterScaleMarks ({0, 0, 30, 660}, {40, 0, 20, 664}, 13))
        tall.add (m.db);
    for (const auto& m : meterScaleMarks ({0, 0, 30, 100}, {40, 0, 20, 100}, 13))
        small.add (m.db);
    // The order is that of importance, not of position. On the small meter -6, 6, -3, -9 and -18
    // stand too close to marks already placed and are dropped altogether, while -36, 12 dB from
    // both -24 and -48, still fits.
    EXPECT_EQ (tall, juce::Array<int> ({0, -12, -24, -48, -6, 6, -3, -9, -18, -36}));
    EXPECT_EQ (small, juce::Array<int> ({0, -12, -24, -48, -36}));

    const auto layout = zell::mixer::masterMeterLayout ({0, 0, 260, 480});
    // A 10 px margin runs all round: 260 - 20 = 240 wide, and the mono button ends at 436 + 34 =
    // 470 of 480.
    EXPECT_EQ (layout.clip, juce::Rectangle<int> (10, 10, 240, 38));
    EXPECT_EQ (layout.mono, juce::Rectangle<int> (10, 436, 240, 34));
    EXPECT_EQ (layout.readout.getHeight(), 18);
    EXPECT_EQ (layout.scale.getX(), 10);
    EXPECT_EQ (layout.meter.getX(), layout.scale.getRight());
    EXPECT_EQ (layout.meter.getRight() + 8, layout.fader.getX());
}
} // namespace
