/*
 * Renders edits offline and judges the sound with numpy, and the saved file with Python's XML
 * parser. The noise track is rendered without a strip first, and that dry buffer is the reference
 * for later renders. Switching a strip takes two steps: a mark is set or removed on a plugin's
 * state, then applyBypassState() carries the marks over to the plugins. The last test shows that a
 * reloaded edit needs no second step.
 */
#include "plugins/OwnPluginTestSupport.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/EditFileOperations.h"
#include "engine/plugins/CompressorPlugin.h"
#include "engine/plugins/EqualiserPlugin.h"
#include "mixer/MixerIdentifiers.h"
#include "mixer/StripParts.h"
#include "plugins/GatePlugin.h"
#include "plugins/StripMeterPlugin.h"

namespace
{
struct StripRenderTest : public zell::test::OwnPluginFixture
{
    // Declared before the track because members are initialised in order and addTrack() needs the
    // edit.
    engine::Edit& edit = createEdit();
    engine::AudioTrack::Ptr track = addTrack (edit);

    StripRenderTest()
    {
        const auto noise = getTempFolder ("fixtures").getChildFile ("noise.wav");
        // One second of stereo noise. It has energy at all frequencies, so a change in any EQ band
        // shows up.
        EXPECT_TRUE (runSox ({"-n", "-r", "44100", "-b", "32", "-e", "floating-point", "-c", "2",
                              noise.getFullPathName(), "synth", "1", "whitenoise", "vol", "0.5"}));
        addWaveClip (*track, noise, 0.0, 1.0);
    }

    zell::StripParts addStrip()
    {
        zell::addChannelStrip (track->pluginList, track->pluginList.indexOf (track->getVolumePlugin()));
        const auto parts = zell::findStripParts (track->pluginList);
        // Settings that would be heard if any of them ran.
        parts.volume->setVolumeDb (-12.0f);
        parts.gate->getThresholdParameter()->setParameter (-20.0f, juce::sendNotification);
        parts.comp->getAutomatableParameters()[0]->setParameter (0.2f, juce::sendNotification);
        for (auto* p : parts.eq->getAutomatableParameters())
            p->setParameter (p->valueRange.convertFrom0to1 (0.9f), juce::sendNotification);
        return parts;
    }

    juce::AudioBuffer<float> render() { return renderOffline (edit, {0.0, 1.0}); }

    /** numpy's verdict on two channels of raw float32: "equal" or the largest difference. */
    juce::String compareWithNumpy (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b,
                                   const juce::String& name)
    {
        // The size check keeps two empty files from counting as equal. Otherwise the largest
        // difference is printed, which helps when a test fails.
        const auto script = "import sys, numpy as np\n"
                            "a = np.fromfile(sys.argv[1], dtype=np.float32)\n"
                            "b = np.fromfile(sys.argv[2], dtype=np.float32)\n"
                            "print('equal' if a.size > 0 and np.array_equal(a, b) else np.abs(a - b).max())\n";
        juce::String result, out;

        // The channels are compared one at a time and the verdicts joined by a space, so a full
        // match reads "equal equal".
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_EQ (engine::test::runPython (script,
                                                {writeRaw (a, name + "-dry" + juce::String (ch), ch).getFullPathName(),
                                                 writeRaw (b, name + "-wet" + juce::String (ch), ch).getFullPathName()},
                                                out),
                       0)
                << out;
            result << out.trim() << (ch == 0 ? " " : "");
        }

        return result;
    }
};

TEST_F (StripRenderTest, ABypassedStripAndOneWithEverySectionOffPassTheAudioBitForBit)
{
    const auto dry = render();
    // Two silent renders would also match, so the reference must contain sound.
    ASSERT_GT (dry.getMagnitude (0, 0, dry.getNumSamples()), 0.1f);
    const auto parts = addStrip();

    {
        // This is the control: if the settings changed nothing, the comparisons below would pass
        // even with the bypass broken.
        SCOPED_TRACE ("the settings are heard while the strip runs");
        const auto wet = render();
        EXPECT_NE (compareWithNumpy (dry, wet, "running"), "equal equal");
    }

    // The mark for the whole strip sits on the EQ's state. The bypass must also cover the volume,
    // which is still at -12 dB.
    parts.eq->state.setProperty (zell::IDs::zellStripBypassed, true, nullptr);
    parts.applyBypassState();
    EXPECT_EQ (compareWithNumpy (dry, render(), "bypassed"), "equal equal");

    parts.eq->state.removeProperty (zell::IDs::zellStripBypassed, nullptr);
    for (auto* section : std::initializer_list<engine::Plugin*>{parts.gate, parts.eq, parts.comp})
        section->state.setProperty (zell::IDs::zellStripSectionOff, true, nullptr);
    // The volume gets no section mark in this test, so it has to be at 0 dB for the samples to
    // match.
    parts.volume->setVolumeDb (0.0f);
    parts.applyBypassState();
    EXPECT_EQ (compareWithNumpy (dry, render(), "sections-off"), "equal equal");
}

TEST_F (StripRenderTest, TheFaderAtMinusSixTakesSixDecibels)
{
    auto& sineEdit = createEdit();
    auto sineTrack = addTrack (sineEdit);
    addWaveClip (*sineTrack, makeSine ("sine-1k", 1000.0, 1.0), 0.0, 1.0);
    // Hides the fixture's render(), which would render the noise edit instead of this one.
    auto render = [&sineEdit] { return renderOffline (sineEdit, {0.0, 1.0}); };
    const auto unity = render();
    sineTrack->getVolumePlugin()->setVolumeDb (-6.0f);
    const auto quieter = render();

    // Compares the RMS levels after leaving out the first 4410 samples of both files. An amplitude
    // ratio of 0.501 gives 20 * log10(0.501), about -6 dB.
    const auto script = "import sys, numpy as np\n"
                        "a = np.fromfile(sys.argv[1], dtype=np.float32)[4410:]\n"
                        "b = np.fromfile(sys.argv[2], dtype=np.float32)[4410:]\n"
                        "print(20 * np.log10(np.sqrt(np.mean(b * b)) / np.sqrt(np.mean(a * a))))\n";
    juce::String out;
    ASSERT_EQ (engine::test::runPython (
                   script,
                   {writeRaw (unity, "sine-unity").getFullPathName(), writeRaw (quieter, "sine-6").getFullPathName()},
                   out),
               0)
        << out;
    EXPECT_NEAR (out.trim().getDoubleValue(), -6.0, 0.01) << out;
}

// The marks are saved with the plugins; a reloaded strip sounds as it was saved without the switches running again.
TEST_F (StripRenderTest, MarksAreSavedAndAReloadedStripKeepsItsOrderAndBypass)
{
    const auto dry = render();
    const auto parts = addStrip();
    // The compressor is switched off and on again before the strip is bypassed, so its section
    // mark must be absent from the file.
    parts.comp->state.setProperty (zell::IDs::zellStripSectionOff, true, nullptr);
    parts.applyBypassState();
    parts.comp->state.removeProperty (zell::IDs::zellStripSectionOff, nullptr); // switched back
    parts.eq->state.setProperty (zell::IDs::zellStripBypassed, true, nullptr);
    parts.applyBypassState();

    const auto file = getTempFolder ("strip-save").getChildFile ("strip.zellbox");
    ASSERT_TRUE (engine::EditFileOperations::saveEdit (edit, file).wasOk());

    const auto script = "import sys, xml.etree.ElementTree as ET\n"
                        "root = ET.parse(sys.argv[1]).getroot()\n"
                        "for p in root.find('TRACK').findall('PLUGIN'):\n"
                        "    print(p.get('type'), p.get('zellChannelStrip'), p.get('zellStripBypassed'),\n"
                        "          p.get('zellStripSectionOff'), p.get('enabled'))\n";
    juce::String out;
    ASSERT_EQ (engine::test::runPython (script, {file.getFullPathName()}, out), 0) << out;
    // The columns are type, strip mark, bypass mark, section mark and enabled, with None for an
    // absent attribute. The gate shows no enabled="0" because its bypass is kept separately, as
    // isGateBypassed() confirms below. The last two plugins are the track's own.
    EXPECT_EQ (juce::StringArray::fromLines (out.trim()).joinIntoString ("|"),
               juce::StringArray ({"volume 1 None None 0", "zellGate 1 None None None", "4bandEq 1 1 None 0",
                                   "compressor 1 None None 0", "zellStripMeter 1 None None None",
                                   "volume None None None None", "level None None None None"})
                   .joinIntoString ("|"));

    engine::Engine fresh (nullptr, nullptr, std::make_unique<engine::test::HeadlessBehaviour>());
    // The plugin types are registered before the edit is created, since its plugins are built from
    // the types named in the file.
    fresh.getPluginManager().registerEngineBuiltInTypes();
    zell::registerOwnPluginTypes (fresh);
    juce::String error;
    auto state = engine::EditFileOperations::loadEditState (file, error);
    ASSERT_TRUE (state.isValid()) << error;
    auto reloaded = engine::Edit::createEdit ({fresh, state, {}}, &error);
    ASSERT_NE (reloaded, nullptr) << error;

    auto& list = reloaded->getAudioTracks()[0]->pluginList;
    const auto again = zell::findStripParts (list);
    EXPECT_TRUE (again.isBypassed());
    // The gate, EQ and compressor lie between the volume and the meter.
    EXPECT_EQ (list.indexOf (again.volume) + 4, list.indexOf (again.meter));
    EXPECT_TRUE (again.gate->isGateBypassed());
    EXPECT_EQ (compareWithNumpy (dry, renderOffline (*reloaded, {0.0, 1.0}), "reloaded"), "equal equal");

    // The edit goes while its engine still exists, and the deleter is then emptied. `list` refers
    // into the edit and is not valid past this point.
    reloaded.reset();
    fresh.getPluginDeleter().deleteAllNow();
}
} // namespace
