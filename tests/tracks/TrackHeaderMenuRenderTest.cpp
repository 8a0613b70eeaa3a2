/*
 * Renders a mix offline before and after a choice in a track's header menu and compares the files
 * by a number that a Python script reads from each. The fixture joins the two steps, so a test
 * passes a name and a script and gets the script's answer as text. One test follows the level in
 * decibels through a routing there and back, the other the spectral centroid through a change of
 * drum kit. Both first mute the track that they do not measure.
 */
#include "../project/ExportTestSupport.h"
#include "../project/WavLevelScript.h"

#include "engine/plugins/VolumeAndPanPlugin.h"
#include "mixer/MixerIdentifiers.h"
#include "tracks/TrackHeaderMenu.h"

// What the header menu's routing and drum kits do to the sound, in offline renders read by numpy.
namespace
{
using namespace exporttest;

/** The spectral centroid in Hz of a WAV file's first channel. */
const char* const centroidScript = R"(
import sys, wave, numpy as np
w = wave.open(sys.argv[1])
raw = np.frombuffer(w.readframes(w.getnframes()), dtype=np.uint8).reshape(-1, 3).astype(np.int32)
x = (raw[:, 0] | (raw[:, 1] << 8) | (raw[:, 2] << 16)); x = np.where(x >= 1 << 23, x - (1 << 24), x)
x = x.reshape(-1, w.getnchannels())[:, 0] / float(1 << 23)
spectrum = np.abs(np.fft.rfft(x))
freqs = np.fft.rfftfreq(x.size, 1.0 / w.getframerate())
print('%.1f' % (np.sum(freqs * spectrum) / max(np.sum(spectrum), 1e-12)))
)";

struct HeaderMenuRenderTest : public ExportFixture
{
    /** The mix rendered into a file of the fixture's folder; the script's answer over it. */
    juce::String renderAndMeasure (const juce::String& name, const char* script)
    {
        // The name becomes the file's name, so two renders within one test need different names to
        // stay apart.
        const auto file = folder.getChildFile (name + ".wav");
        const auto outcome = exportMix (file, {});
        // EXPECT, because gtest's ASSERT macros need a function that returns void. After a failed
        // export the script still runs, and its answer then means nothing.
        EXPECT_TRUE (outcome.ok) << outcome.report.text;
        return python (script, file);
    }

    engine::AudioTrack* trackNamed (const juce::String& name) const
    {
        // The first track of that name wins. The tests use the result without a null check, so the
        // names must match what the fixture creates.
        for (auto* track : edit->getAudioTracks())
            if (track->getName() == name)
                return track;

        return nullptr;
    }
};
} // namespace

TEST_F (HeaderMenuRenderTest, AGroupBusAtMinusTwelveDecibelsTakesTwelveDecibelsOff)
{
    trackNamed ("Piano")->setMute (true);
    auto* sine = trackNamed ("Sine");
    auto bus = edit->insertNewAudioTrack ({nullptr, edit->getAudioTracks().getLast()});
    bus->setName ("Bus");
    bus->state.setProperty (zell::IDs::zellGroupBus, true, nullptr);
    bus->pluginList.findFirstPluginOfType<engine::VolumeAndPanPlugin>()->setVolumeDb (-12.0f);

    // Keeps what stands before the first space of the script's answer, which is the level compared
    // below.
    const auto direct = renderAndMeasure ("direct", wavLevelScript).upToFirstOccurrenceOf (" ", false, false);
    ASSERT_TRUE (zell::applyHeaderMenuChoice (*sine, zell::headerFirstBusId, {}));
    const auto bussed = renderAndMeasure ("bussed", wavLevelScript).upToFirstOccurrenceOf (" ", false, false);
    // Going back to the master shows that the drop came from the bus and leaves no trace on the
    // track.
    ASSERT_TRUE (zell::applyHeaderMenuChoice (*sine, zell::headerMasterOutputId, {}));
    const auto back = renderAndMeasure ("back", wavLevelScript).upToFirstOccurrenceOf (" ", false, false);

    EXPECT_NEAR (direct.getDoubleValue() - bussed.getDoubleValue(), 12.0, 0.3) << direct << " " << bussed;
    EXPECT_NEAR (back.getDoubleValue(), direct.getDoubleValue(), 0.05) << back;
}

TEST_F (HeaderMenuRenderTest, AnotherDrumKitChangesTheSnare)
{
    trackNamed ("Sine")->setMute (true);
    auto* drums = trackNamed ("Piano");
    drums->setName ("Drums");
    auto* clip = dynamic_cast<engine::MidiClip*> (drums->getClips().getFirst());
    // Null covers both a track without clips and a first clip that is not MIDI.
    ASSERT_NE (clip, nullptr);
    clip->getSequence().setMidiChannel (10, nullptr);

    // With every note on 38, the snare of General MIDI, the centroid describes one drum and not a
    // mixture.
    for (auto* note : clip->getSequence().getNotes())
        note->setNoteNumber (38, nullptr);

    ASSERT_NE (zell::findHeaderMenuEntry (zell::buildTrackHeaderMenu (*drums, {}), 525), nullptr);
    const auto standard = renderAndMeasure ("standard", centroidScript);
    ASSERT_TRUE (zell::applyHeaderMenuChoice (*drums, 525, {}));
    const auto eightOhEight = renderAndMeasure ("tr808", centroidScript);
    // The absolute difference lets the second kit be brighter or darker than the first.
    EXPECT_GT (std::abs (standard.getDoubleValue() - eightOhEight.getDoubleValue()), 200.0)
        << standard << " against " << eightOhEight;
}
