#include "../plugins/OwnPluginTestSupport.h"

#include "engine/model/MidiClip.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/plugins/TestVst3Support.h"
#include "plugins/SoundFontCache.h"
#include "plugins/SoundFontPlugin.h"
#include "project/BandLaneSound.h"

// A band lane's instrument and effects on a project track, as a send gives them to the lane's new track: the VST3
// instrument first with its saved sound, the effects last in chain order; a lane whose instrument is missing keeps
// the track's own sound and says so.
namespace
{
/** numpy on the rendered track (raw float32 at the rate): per span "FROM:TO" in seconds, the strongest frequency
    and the share of the energy within 3 % of its multiples 2 to 7 (a sine has none), then the peak of it all. */
const char* const notesScript = R"(
import sys, numpy as np
y = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
rate = float(sys.argv[2])
for span in sys.argv[3:]:
    a, b = (int(float(t) * rate) for t in span.split(':'))
    seg = y[a:b]
    spectrum = np.abs(np.fft.rfft(seg * np.hanning(len(seg)))) ** 2
    freqs = np.fft.rfftfreq(len(seg), 1.0 / rate)
    f = freqs[np.argmax(spectrum[1:]) + 1]
    partials = np.zeros(len(freqs), dtype=bool)
    for k in range(2, 8):
        partials |= np.abs(freqs - k * f) < 0.03 * f
    print('%.2f %.4f' % (f, spectrum[partials].sum() / spectrum.sum()), end=' ')
print('%.4f' % np.abs(y).max())
)";

struct BandLaneSoundTest : public zell::test::OwnPluginFixture
{
    /** A track as the band's MIDI import leaves it: the SoundFont instrument, then A3 for a second and E4 for the
        next at 120 BPM. */
    engine::AudioTrack& importedTrack (engine::Edit& edit)
    {
        auto track = addTrack (edit);
        track->setName ("Bass (Acoustic Bass)");
        track->pluginList.insertPlugin (edit.getPluginCache().createNewPlugin (zell::SoundFontPlugin::xmlTypeName, {}),
                                        0);
        auto clip = track->insertMIDIClip ({0.0, 2.0});
        clip->getSequence().addNote (57, 0.0, 2.0, 100, 0, nullptr);
        clip->getSequence().addNote (64, 2.0, 2.0, 100, 0, nullptr);
        return *track;
    }

    static juce::StringArray typesOf (engine::AudioTrack& track)
    {
        juce::StringArray types;

        for (auto* plugin : track.pluginList.getPlugins())
            types.add (plugin->getPluginType() + (plugin->getPluginType() == "vst" ? ":" + plugin->getName() : ""));

        return types;
    }

    /** The track rendered offline and read by notesScript over its two notes. */
    juce::StringArray renderedNotes (engine::Edit& edit, const juce::String& name)
    {
        engine::ExternalPlugin::finishLoadingPlugins (edit);
        const auto raw = writeRaw (renderOffline (edit, {0.0, 2.0}), name);
        juce::String output;
        EXPECT_EQ (
            engine::test::runPython (notesScript, {raw.getFullPathName(), "44100", "0.1:0.9", "1.1:1.9"}, output), 0)
            << output;
        return juce::StringArray::fromTokens (output.trim(), " ", {});
    }
};
} // namespace

TEST_F (BandLaneSoundTest, TheLanesInstrumentGoesFirstWithItsSoundAndItsEffectsLast)
{
    const auto sine = engine::test::addKnownTestPlugin (engine, "ZellTestSine");
    const auto gain = engine::test::addKnownTestPlugin (engine, "ZellTestGain");

    // The sound a lane keeps: the sine's state at its program 2 (level 0.125), and that program.
    juce::String error;
    auto made = engine.getPluginManager().pluginFormatManager.createPluginInstance (sine, 44100.0, 512, error);
    ASSERT_NE (made, nullptr) << error;
    made->setCurrentProgram (2);
    juce::MemoryBlock saved;
    made->getStateInformation (saved);
    made.reset();

    BandLane lane;
    lane.kind = BandLane::vstInstrumentKind;
    lane.pluginId = sine.createIdentifierString();
    lane.pluginName = sine.name;
    lane.pluginState = saved.toBase64Encoding();
    lane.pluginProgram = 2;
    lane.fx.add (BandFxSlot::fromVar (juce::JSON::parse (R"({"pluginId": "reverb", "name": "Reverb"})")));
    lane.fx.add (BandFxSlot::fromVar (
        juce::JSON::parse (R"({"pluginId": ")" + gain.createIdentifierString() + R"(", "name": "ZellTestGain"})")));

    auto& edit = createEdit();
    auto& track = importedTrack (edit);
    EXPECT_TRUE (zell::applyBandLaneToTrack (edit, track, lane).isEmpty());
    EXPECT_EQ (typesOf (track).joinIntoString (","), "vst:ZellTestSine,volume,level,reverb,vst:ZellTestGain");

    engine::ExternalPlugin::finishLoadingPlugins (edit);
    auto* instrument = dynamic_cast<engine::ExternalPlugin*> (track.pluginList[0]);
    ASSERT_NE (instrument, nullptr);
    ASSERT_NE (instrument->getAudioPluginInstance(), nullptr) << instrument->getLoadError();
    EXPECT_EQ (instrument->getAudioPluginInstance()->getCurrentProgram(), 2);
    juce::MemoryBlock reported;
    instrument->getAudioPluginInstance()->getStateInformation (reported);
    EXPECT_EQ (reported, saved);

    // Sines at the notes' frequencies, without the SoundFont's partials.
    const auto notes = renderedNotes (edit, "band-lane-sine");
    ASSERT_EQ (notes.size(), 5) << notes.joinIntoString (" ");
    EXPECT_NEAR (notes[0].getDoubleValue(), 220.0, 2.0) << notes.joinIntoString (" ");
    EXPECT_NEAR (notes[2].getDoubleValue(), 329.63, 2.0) << notes.joinIntoString (" ");
    EXPECT_LT (notes[1].getDoubleValue(), 0.01) << notes.joinIntoString (" ");
    EXPECT_LT (notes[3].getDoubleValue(), 0.01) << notes.joinIntoString (" ");
}

TEST_F (BandLaneSoundTest, AMissingInstrumentKeepsTheTracksSoundAndIsNamed)
{
    BandLane lane;
    lane.kind = BandLane::vstInstrumentKind;
    lane.pluginId = "VST3-Gone Synth-1a2b3c4d-5e6f7a8b";
    lane.pluginName = "Gone Synth";
    lane.fx.add (BandFxSlot::fromVar (juce::JSON::parse (R"({"pluginId": "VST3-Echo-1-2", "name": "Space Echo"})")));
    lane.fx.add (BandFxSlot::fromVar (juce::JSON::parse (R"({"pluginId": "reverb", "name": ""})")));

    auto& edit = createEdit();
    auto& track = importedTrack (edit);
    const auto problems = zell::applyBandLaneToTrack (edit, track, lane);
    EXPECT_EQ (typesOf (track).joinIntoString (","), "soundFont,volume,level,reverb");
    ASSERT_EQ (problems.size(), 2) << problems.joinIntoString ("\n");
    EXPECT_TRUE (problems[0].startsWith ("Gone Synth couldn't be loaded for the track \"Bass (Acoustic Bass)\""))
        << problems[0];
    EXPECT_TRUE (problems[0].endsWith ("so it keeps its own sound.")) << problems[0];
    EXPECT_TRUE (problems[1].startsWith ("Space Echo couldn't be loaded")) << problems[1];

    // A lane of another kind keeps the instrument too, naming nothing.
    lane.kind = 0;
    lane.fx.clear();
    EXPECT_TRUE (zell::applyBandLaneToTrack (edit, track, lane).isEmpty());
    EXPECT_EQ (typesOf (track)[0], "soundFont");

    if (!zell::SoundFontCache::getInstance().getDefaultFontFile().existsAsFile())
        GTEST_SKIP() << "no gm.sf2 beside the tests: the SoundFont plays nothing";

    const auto notes = renderedNotes (edit, "band-lane-missing");
    ASSERT_EQ (notes.size(), 5) << notes.joinIntoString (" ");
    EXPECT_GT (notes[4].getDoubleValue(), 0.01) << "silent: " << notes.joinIntoString (" ");
}

TEST_F (BandLaneSoundTest, APluginIsMadeFromTheKnownListOrAsABuiltInType)
{
    const auto gain = engine::test::addKnownTestPlugin (engine, "ZellTestGain");
    auto& edit = createEdit();

    struct Case
    {
        juce::String identifier, type;
    };

    for (const auto& c : {Case{gain.createIdentifierString(), "vst"}, Case{"4bandEq", "4bandEq"},
                          Case{"soundFont", "soundFont"}, Case{"VST3-Gone-1-2", ""}, Case{"vst", ""}, Case{"", ""}})
    {
        SCOPED_TRACE (c.identifier);
        const auto plugin = zell::makePluginForId (edit, c.identifier);
        EXPECT_EQ (plugin != nullptr ? plugin->getPluginType() : juce::String(), c.type);
    }
}

// A track without room says so rather than dropping the lane's sound without a word.
TEST_F (BandLaneSoundTest, AFullTrackNamesWhatItCouldNotTake)
{
    const auto sine = engine::test::addKnownTestPlugin (engine, "ZellTestSine");
    auto& edit = createEdit();
    auto track = addTrack (edit);
    track->setName ("Pad (Strings)");

    while (track->pluginList.canInsertPlugin())
        track->pluginList.insertPlugin (edit.getPluginCache().createNewPlugin ("reverb", {}), -1);

    BandLane lane;
    lane.kind = BandLane::vstInstrumentKind;
    lane.pluginId = sine.createIdentifierString();
    lane.pluginName = sine.name;
    lane.fx.add (BandFxSlot::fromVar (juce::JSON::parse (R"({"pluginId": "delay", "name": "Delay"})")));
    const auto before = typesOf (*track);
    const auto problems = zell::applyBandLaneToTrack (edit, *track, lane);
    EXPECT_EQ (typesOf (*track), before);
    EXPECT_EQ (problems.joinIntoString ("\n"), "The track \"Pad (Strings)\" is full, so it plays without ZellTestSine.\n"
                                               "The track \"Pad (Strings)\" is full, so it plays without Delay.");
}
