#include "engine/devices/SineEditFixture.h"
#include "tracks/ClipComponentTestSupport.h"

#include "engine/plugins/VolumeAndPanPlugin.h"
#include "mixer/MasterMeterWindow.h"
#include "mixer/MasterPanel.h"
#include "mixer/MonoCheckProcessor.h"

// The master panel's meter, the master meter window and its mono check on a JACK server (tools/test starts one with
// the dummy back end), with what the program sends out recorded by jack_rec.
namespace
{
using namespace engine::test;

/** numpy on a WAV that jack_rec wrote: the peaks of both channels between 0.1 s and 0.9 s and the largest
    difference between them there, as "LEFT RIGHT DIFFERENCE". */
const char* const channelPeaks = R"(
import sys, wave
import numpy as np
w = wave.open(sys.argv[1], 'rb')
assert w.getsampwidth() == 2 and w.getnchannels() == 2
rate = w.getframerate()
a = np.frombuffer(w.readframes(w.getnframes()), dtype='<i2').reshape(-1, 2) / 32768.0
seg = a[int(0.1 * rate):int(0.9 * rate)]
print(np.max(np.abs(seg[:, 0])), np.max(np.abs(seg[:, 1])), np.max(np.abs(seg[:, 0] - seg[:, 1])))
)";

struct Take
{
    float left = 0.0f, right = 0.0f, difference = 1.0f;
    juce::String said;
};

/** The test sine is a quarter of full scale, and voices of one pitch started together add in phase: with the track
    panned hard left, two of them make a -6 dBFS sine on the left only, four a full-scale one. */
struct JackMasterMeter : public cliptest::GuiFirst, public SineEditFixture
{
    void SetUp() override
    {
        if (!jackServerAnswers())
            GTEST_SKIP() << "No JACK server answers; start one (jackd -d dummy) and point JACK_DEFAULT_SERVER at it.";

        jackLock = std::make_unique<ScopedJackTestLock>();
        track->getVolumePlugin()->setPan (-1.0f);
        auto& sequence = dynamic_cast<engine::MidiClip&> (*track->getClips()[0]).getSequence();
        sequence.clear (nullptr);
        addVoices (4, 0.0, 0.5);
        addVoices (2, 1.0, 25.0);
    }

    void TearDown() override
    {
        if (jackLock == nullptr)
            return;

        zell::MonoCheckProcessor::setOn (engine, false);
        transport().stop (false, false);
        devices.closeDevices();
    }

    /** Voices of A4 from start for length seconds (the tempo is 120: two beats a second). */
    void addVoices (int count, double startSeconds, double lengthSeconds)
    {
        auto& sequence = dynamic_cast<engine::MidiClip&> (*track->getClips()[0]).getSequence();

        for (int i = 0; i < count; ++i)
            sequence.addNote (69, 2.0 * startSeconds, 2.0 * lengthSeconds, 127, 0, nullptr);
    }

    /** One second of the program's two outputs. jack_rec on a busy server now and then closes before it has written
        its header, or records a port it has not yet connected as silence: a take without the sine is taken again. */
    Take record (const juce::StringArray& outputs)
    {
        const auto file = folder.getChildFile ("jack-out.wav");
        Take take;

        for (int attempt = 0; attempt < 3; ++attempt)
        {
            file.deleteFile();
            take.said =
                runTool ({"jack_rec", "-f", file.getFullPathName(), "-d", "1", "-b", "16", outputs[0], outputs[1]});
            juce::String output;

            if (runPython (channelPeaks, {file.getFullPathName()}, output) != 0)
            {
                take.said << "\n" << output;
                continue;
            }

            const auto fields = juce::StringArray::fromTokens (output.trim(), " ", {});

            if (fields.size() == 3 && fields[0].getFloatValue() > 0.1f)
                return {fields[0].getFloatValue(), fields[1].getFloatValue(), fields[2].getFloatValue(), output};

            take.said << "\n" << output;
        }

        return take;
    }

    static void click (juce::Component& c, juce::Point<int> at)
    {
        const auto now = juce::Time::getCurrentTime();
        const auto p = at.toFloat();
        c.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p,
                                       juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                                       now, p, now, 1, false));
    }

    static void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil (50); }

    std::unique_ptr<ScopedJackTestLock> jackLock;
};

TEST_F (JackMasterMeter, BothMetersReadTheLeftSineTheMonoCheckSumsTheOutputsAndFullScaleLatchesClip)
{
    MasterPanel panel (engine);
    panel.setSize (140, 600);
    panel.setEdit (edit.get());
    auto meterWindow = std::make_unique<MasterMeterComponent> (engine);
    meterWindow->getEdit = [this] { return edit.get(); };
    auto& big = *meterWindow;
    const auto tick = [&]
    {
        panel.refresh();
        big.refresh();
    };

    const auto portsBefore = portsBeforeOpening();
    devices.initialise();
    ASSERT_EQ (devices.getCurrentDeviceTypeName(), "JACK") << devices.getLastError();
    const auto outputs = waitForNewOutputPorts (portsBefore);
    ASSERT_EQ (outputs.size(), 2) << outputs.joinIntoString (", ");
    transport().ensureContextAllocated();
    tick();
    transport().play();

    // The full-scale half second: CLIP latches and both peaks turn red, and stay so through the silence after it.
    ASSERT_TRUE (playUntil (0.6));
    tick();
    ASSERT_TRUE (playUntil (0.9));
    tick();
    EXPECT_TRUE (big.isClipLatched());
    EXPECT_GE (big.getPeak(), 0.0f);
    EXPECT_GE (panel.getPeak(), 0.0f);
    EXPECT_EQ (panel.getPeakButton().findColour (juce::TextButton::textColourOffId), juce::Colour (0xffff2a2a));
    EXPECT_LT (big.getMeter().getLeftLevel(), -40.0f);

    // A click on CLIP, and one on the panel's peak, clears them.
    click (big, big.getLayout().clip.getCentre());
    EXPECT_FALSE (big.isClipLatched());
    EXPECT_EQ (big.getPeak(), -100.0f);
    panel.getPeakButton().triggerClick();
    settle();
    EXPECT_EQ (panel.getPeak(), -100.0f);
    EXPECT_EQ (panel.getPeakButton().getButtonText(), "Peak  --");

    // The -6 dBFS sine on the left only, read by both meters.
    ASSERT_TRUE (playUntil (1.5));
    tick();
    ASSERT_TRUE (playUntil (2.0));
    tick();
    for (auto* meter : {&panel.getMeter(), &big.getMeter()})
    {
        EXPECT_NEAR (meter->getLeftLevel(), -6.02f, 0.5f);
        EXPECT_LE (meter->getRightLevel(), -60.0f);
    }
    EXPECT_NEAR (panel.getPeak(), -6.02f, 0.5f);
    EXPECT_NEAR (big.getPeak(), -6.02f, 0.5f);
    EXPECT_FALSE (big.isClipLatched());
    EXPECT_EQ (panel.getPeakButton().findColour (juce::TextButton::textColourOffId), juce::Colour (0xffeceef2));

    // Without the check the right output is silent.
    const auto stereo = record (outputs);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (stereo.left), -6.02f, 0.5f) << stereo.said;
    EXPECT_LT (stereo.right, 1.0e-4f) << stereo.said;

    // With it both outputs carry half the left signal; the meters still read the mix itself.
    big.getMonoButton().triggerClick();
    settle();
    ASSERT_TRUE (zell::MonoCheckProcessor::isOn (engine));
    EXPECT_TRUE (big.getMonoButton().getToggleState());
    const auto mono = record (outputs);
    EXPECT_NEAR (mono.left, 0.5f * stereo.left, 0.01f) << mono.said;
    EXPECT_NEAR (mono.right, 0.5f * stereo.left, 0.01f) << mono.said;
    EXPECT_LT (mono.difference, 1.0e-3f) << mono.said;
    tick();
    EXPECT_NEAR (big.getMeter().getLeftLevel(), -6.02f, 0.5f);

    // Off again: the right is silent again.
    big.getMonoButton().triggerClick();
    settle();
    EXPECT_FALSE (zell::MonoCheckProcessor::isOn (engine));
    const auto again = record (outputs);
    EXPECT_NEAR (again.left, stereo.left, 0.01f) << again.said;
    EXPECT_LT (again.right, 1.0e-4f) << again.said;

    // Closing the window while the check is on turns it off; a window opened after shows it off.
    big.getMonoButton().triggerClick();
    settle();
    ASSERT_TRUE (zell::MonoCheckProcessor::isOn (engine));
    meterWindow = nullptr;
    EXPECT_FALSE (zell::MonoCheckProcessor::isOn (engine));
    MasterMeterComponent reopened (engine);
    EXPECT_FALSE (reopened.getMonoButton().getToggleState());
    const auto closed = record (outputs);
    EXPECT_LT (closed.right, 1.0e-4f) << closed.said;

    panel.setEdit (nullptr);
}
} // namespace
