/*
 * Measures what a send or a group bus adds to the mix by rendering the same second of audio before
 * and after a change and subtracting one render from the other. Strip actions or plugin setters
 * change the edit, render() captures the result, and returnAgainst() turns three buffers into a
 * text of level and peak difference. Each test first takes a reference render while the routing is
 * still plain, so that render has to come before any send or bus is added.
 */
#include "MixerRackTestSupport.h"

#include "engine/plugins/AuxSendPlugin.h"
#include "mixer/MixerRackRules.h"

// Sends, returns and group buses as heard: offline renders of the master, read with numpy.
namespace
{
struct SendsRenderTest : public mixertest::RackFixture
{
    engine::AudioTrack& a = add ("A");
    // Stays null until the constructor body has created the FX channel and looked it up by its
    // track name.
    engine::AudioTrack* fx = nullptr;

    SendsRenderTest()
    {
        addWaveClip (a, makeSine ("sine-a", 440.0, 1.0), 0.0, 1.0);
        MixerPanel::createFxChannel (edit);
        fx = find ("FX 1");
    }

    juce::AudioBuffer<float> render() { return renderOffline (edit, {0.0, 1.0}); }

    /** What the return adds, (mix - alone), against a reference: its level in dB (-999 for silence) and the
        largest difference from the reference itself. */
    juce::String returnAgainst (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& alone,
                                const juce::AudioBuffer<float>& mix, const juce::String& name)
    {
        // The conditional covers only the level, so the peak difference is printed even for
        // silence. -999 needs a difference of exactly zero, which makes it a check for identical
        // renders and not for quiet ones. Samples are widened to double before subtracting to keep
        // rounding out of the result.
        const auto script = R"(
import sys, numpy as np
ref, alone, mix = (np.fromfile(f, dtype=np.float32).astype(np.float64) for f in sys.argv[1:])
ret = mix - alone
rms = lambda x: np.sqrt(np.mean(x ** 2))
print('%.2f %.1e' % (20 * np.log10(rms(ret) / rms(ref)) if rms(ret) > 0 else -999, np.abs(ret - ref).max()))
)";
        juce::String output;
        EXPECT_EQ (engine::test::runPython (script,
                                            {writeRaw (reference, name + "-ref").getFullPathName(),
                                             writeRaw (alone, name + "-alone").getFullPathName(),
                                             writeRaw (mix, name + "-mix").getFullPathName()},
                                            output),
                   0)
            << output;
        return output.trim();
    }

    juce::String levelOf (const juce::String& result) { return result.upToFirstOccurrenceOf (" ", false, false); }
};

TEST_F (SendsRenderTest, ASendFeedsTheReturnPostFader)
{
    auto& strip = stripFor (a);
    const auto dry = render();
    ASSERT_GT (dry.getMagnitude (0, 0, dry.getNumSamples()), 0.1f);

    strip.addSend (*fx);
    auto* send = a.pluginList.findFirstPluginOfType<engine::AuxSendPlugin>();
    ASSERT_NE (send, nullptr);
    EXPECT_EQ (send->getBusNumber(), zell::mixer::returnBusOf (*fx));

    // With a unity send the mix is the dry track twice, so subtracting one dry render must leave
    // the dry signal itself, sample for sample within 1e-6.
    const auto exact = returnAgainst (dry, dry, render(), "zero");
    EXPECT_EQ (levelOf (exact), "0.00") << exact;
    EXPECT_LT (exact.fromFirstOccurrenceOf (" ", false, false).getDoubleValue(), 1.0e-6) << exact;

    send->setGainDb (-6.0f);
    EXPECT_EQ (levelOf (returnAgainst (dry, dry, render(), "minus6")), "-6.00");

    send->setMute (true);
    EXPECT_EQ (levelOf (returnAgainst (dry, dry, render(), "muted")), "-999.00");
    send->setMute (false);
    EXPECT_EQ (levelOf (returnAgainst (dry, dry, render(), "unmuted")), "-6.00");

    send->setGainDb (0.0f);
    a.getVolumePlugin()->setVolumeDb (-12.0f);
    send->setMute (true);
    // The fader also lowers the direct signal, so the earlier dry render no longer cancels it.
    // Muting the send gives a new baseline at -12 dB; what remains after subtraction is the
    // return, also at -12 dB against the full-level reference, which shows the send taps the
    // signal after the fader.
    const auto alone = render();
    send->setMute (false);
    EXPECT_EQ (levelOf (returnAgainst (dry, alone, render(), "fader")), "-12.00");
}

TEST_F (SendsRenderTest, AWetReverbOnTheReturnIsHeardUntilTheSendGoes)
{
    auto& strip = stripFor (a);
    const auto dry = render();
    strip.addSend (*fx);
    stripFor (*fx).addBuiltInEffect ("reverb");

    // Reverb changes the waveform, so only a rough lower bound on the level is checked.
    EXPECT_GT (levelOf (returnAgainst (dry, dry, render(), "reverb")).getDoubleValue(), -30.0);

    // A second addSend to the same channel removes the existing send. The reverb stays on the
    // return but gets no input.
    strip.addSend (*fx);
    ASSERT_EQ (a.pluginList.findFirstPluginOfType<engine::AuxSendPlugin>(), nullptr);
    EXPECT_EQ (levelOf (returnAgainst (dry, dry, render(), "gone")), "-999.00") << "the master is the track alone";
}

TEST_F (SendsRenderTest, TracksOnAMutedBusAreSilentUntilTheBusIsDeleted)
{
    auto& b = add ("B");
    auto& c = add ("C");
    addWaveClip (b, makeSine ("sine-b", 550.0, 1.0), 0.0, 1.0);
    addWaveClip (c, makeSine ("sine-c", 660.0, 1.0), 0.0, 1.0);
    const auto all = render();
    auto* bus = MixerPanel::createGroupBus (edit);
    ASSERT_NE (bus, nullptr);

    for (auto* t : {&a, &b, &c})
        stripFor (*t).routeToGroupBus (*bus);

    bus->setMute (true);
    // Subtracting silence leaves the whole mix, so the result describes the complete master and
    // not just a return.
    juce::AudioBuffer<float> zero (2, all.getNumSamples());
    zero.clear();
    EXPECT_EQ (levelOf (returnAgainst (all, zero, render(), "muted-bus")), "-999.00");

    stripFor (*bus).deleteGroupBus();
    // A peak difference of zero means the tracks reach the master again exactly as before the bus
    // existed.
    EXPECT_EQ (returnAgainst (all, zero, render(), "no-bus"), "0.00 0.0e+00");
}
} // namespace
