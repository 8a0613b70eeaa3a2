/*
 * Renders a track offline with and without a channel strip, clicks the strip editor's switches and
 * picks its presets, then has numpy compare the sound. The first test takes a dry render as
 * reference, then checks the working strip, its bypass, and the equaliser section alone against an
 * equaliser in a second edit. The second measures how much one preset raises a sine over another.
 * Clicks arrive through the message loop, so it must run before the next render.
 */
#include "EffectEditorTestSupport.h"

#include "engine/plugins/AutomatableParameter.h"
#include "engine/plugins/CompressorPlugin.h"
#include "engine/plugins/EqualiserPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "mixer/ChannelStripEditor.h"
#include "plugins/GatePlugin.h"

// What the channel-strip editor's switches and presets do to the sound, rendered offline and read with numpy.
namespace
{
struct ChannelStripRenderTest : public editortest::EditorFixture
{
    juce::File noise = getTempFolder ("fixtures").getChildFile ("noise.wav");

    // EXPECT_TRUE, because the ASSERT macros return from the function and cannot be used in a
    // constructor. The noise is broadband, so a change at one frequency or in level shows up in
    // it.
    ChannelStripRenderTest()
    {
        EXPECT_TRUE (runSox ({"-n", "-r", "44100", "-b", "32", "-e", "floating-point", "-c", "2",
                              noise.getFullPathName(), "synth", "1", "whitenoise", "vol", "0.5"}));
    }

    // Takes the edit as an argument so that the reference edit gets the same clip at the same
    // position as the fixture's own.
    engine::AudioTrack::Ptr trackWith (engine::Edit& target, const juce::File& audio)
    {
        auto track = addTrack (target);
        addWaveClip (*track, audio, 0.0, 1.0);
        return track;
    }

    static zell::StripParts addStrip (engine::AudioTrack& track)
    {
        // The strip goes in at the volume plugin's index. The parts are then looked up in the
        // track's list, so they are the plugins that the render uses.
        zell::addChannelStrip (track.pluginList, track.pluginList.indexOf (track.getVolumePlugin()));
        return zell::findStripParts (track.pluginList);
    }

    /** An equaliser boost of 6 dB at 3 kHz. */
    static void boost (engine::EqualiserPlugin& eq)
    {
        // The strip's equaliser and the stand-alone one are both set here, so their renders can be
        // compared.
        eq.midFreq2Param->setParameter (3000.0f, juce::sendNotification);
        eq.midGain2Param->setParameter (6.0f, juce::sendNotification);
    }

    /** numpy's largest difference of the two channels of two renders, 0 when they are equal bit for bit. */
    double largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b,
                              const juce::String& name)
    {
        // 99 marks renders that are empty or of unequal length, so they can never pass as equal.
        const auto script = "import sys, numpy as np\n"
                            "a = np.fromfile(sys.argv[1], dtype=np.float32)\n"
                            "b = np.fromfile(sys.argv[2], dtype=np.float32)\n"
                            "print(float(np.abs(a - b).max()) if a.size == b.size and a.size > 0 else 99)\n";
        double largest = 0.0;

        // The channel number is part of each file name, and callers pass a different name per
        // comparison, so no raw file overwrites another.
        for (int ch = 0; ch < 2; ++ch)
        {
            juce::String out;
            EXPECT_EQ (engine::test::runPython (script,
                                                {writeRaw (a, name + "-a" + juce::String (ch), ch).getFullPathName(),
                                                 writeRaw (b, name + "-b" + juce::String (ch), ch).getFullPathName()},
                                                out),
                       0)
                << out;
            largest = juce::jmax (largest, out.trim().getDoubleValue());
        }

        return largest;
    }
};

TEST_F (ChannelStripRenderTest, BypassIsTheDryRenderAndTheCompressorSwitchLeavesOnlyTheEqualiser)
{
    auto track = trackWith (edit, noise);
    // Captures the edit by reference: each call renders the plugins and settings as they are at
    // that moment.
    const auto render = [&] { return renderOffline (edit, {0.0, 1.0}); };
    const auto dry = render();
    // A silent dry render would make the later equality with the bypassed strip meaningless.
    ASSERT_GT (dry.getMagnitude (0, 0, dry.getNumSamples()), 0.1f);

    const auto parts = addStrip (*track);
    boost (*parts.eq);
    // The parameters hold a linear gain and an inverse ratio: 20 * log10 (0.1) = -20 dB, and 1 / 4
    // = 0.25.
    parts.comp->thresholdParam->setParameter (0.1f, juce::sendNotification); // -20 dB
    parts.comp->ratioParam->setParameter (0.25f, juce::sendNotification);    // 4:1
    ChannelStripEditor editor (parts);

    const auto wet = render();
    EXPECT_GT (largestDifference (dry, wet, "working"), 0.05);

    editor.getBypassButton().triggerClick();
    // triggerClick only posts the click. Without this run of the loop the render would still have
    // the strip working.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    ASSERT_TRUE (parts.isBypassed());
    // Exactly 0, with no tolerance: bypass has to hand every sample through unchanged.
    EXPECT_EQ (largestDifference (dry, render(), "bypassed"), 0.0);

    // Back on with the compressor switched off: the equaliser alone, as one on a track of its own gives it.
    editor.getBypassButton().triggerClick();
    editor.getSectionSwitch (ChannelStripEditor::compSection).triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    const auto equalisedOnly = render();

    auto& eqEdit = createEdit();
    auto eqTrack = trackWith (eqEdit, noise);
    auto eq = eqEdit.getPluginCache().createNewPlugin ("4bandEq", {});
    eqTrack->pluginList.insertPlugin (eq, 0);
    boost (*dynamic_cast<engine::EqualiserPlugin*> (eq.get()));
    const auto reference = renderOffline (eqEdit, {0.0, 1.0});

    // A small tolerance instead of 0, as two separate plugin chains are compared here.
    EXPECT_LT (largestDifference (reference, equalisedOnly, "eq-only"), 1.0e-5);
    // Without this, an equaliser that did nothing in both edits would also pass the check above.
    EXPECT_GT (largestDifference (dry, equalisedOnly, "eq-heard"), 0.05);
}

TEST_F (ChannelStripRenderTest, LeadVocalRaisesThreeAndAHalfKilohertzByTwoAndAHalfDecibels)
{
    auto track = trackWith (edit, makeSine ("sine-3k5", 3500.0, 1.0));
    const auto parts = addStrip (*track);
    ChannelStripEditor editor (parts);

    // The make-up gain is the compressor's: with its section off only the equaliser is measured.
    editor.getSectionSwitch (ChannelStripEditor::compSection).triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    // Sent synchronously, so the preset's values are in the plugins before the render starts. This
    // render is the baseline for the one after preset 2.
    editor.getPresetBox().setSelectedId (1, juce::sendNotificationSync);
    const auto flat = renderOffline (edit, {0.0, 1.0});
    editor.getPresetBox().setSelectedId (2, juce::sendNotificationSync);
    ASSERT_FLOAT_EQ (parts.eq->midGain2Param->getCurrentValue(), 2.5f);
    const auto vocal = renderOffline (edit, {0.0, 1.0});

    // Skips the first 8820 samples, 0.2 s at 44.1 kHz, so the start of the sound does not count.
    // The rest is compared by RMS level: a rise of 2.5 dB is a factor of about 1.33.
    const auto script = "import sys, numpy as np\n"
                        "a = np.fromfile(sys.argv[1], dtype=np.float32)[8820:]\n"
                        "b = np.fromfile(sys.argv[2], dtype=np.float32)[8820:]\n"
                        "print(20 * np.log10(np.sqrt(np.mean(b * b)) / np.sqrt(np.mean(a * a))))\n";
    juce::String out;
    ASSERT_EQ (
        engine::test::runPython (
            script, {writeRaw (flat, "flat").getFullPathName(), writeRaw (vocal, "vocal").getFullPathName()}, out),
        0)
        << out;
    // Anything from 2.0 to 3.0 dB passes, so a preset that leaves the sound unchanged, at 0 dB,
    // fails.
    EXPECT_NEAR (out.trim().getDoubleValue(), 2.5, 0.5) << out;
}
} // namespace
