/*
 * Checks how a band lane's settings become plugins on an audio track, how a reverb type and size
 * become room parameters, and which MIDI tracks count as parts outside the band. The track tests
 * hand a LaneMix to applyBandMixToTrack, compare the plugin order as one line of text from
 * chainOf, and read single parameters through value. One fixture has the program's own strip
 * plugins and the other does not, so the expected strip differs between them.
 */
#include "../../plugins/OwnPluginTestSupport.h"

#include "engine/model/MidiClip.h"
#include "engine/plugins/CompressorPlugin.h"
#include "engine/plugins/EqualiserPlugin.h"
#include "engine/plugins/LowPassPlugin.h"
#include "engine/plugins/ReverbPlugin.h"
#include "mixer/StripParts.h"
#include "riffmill/band/BandReverb.h"
#include "riffmill/ui/BandSendToProject.h"
#include "tracks/TrackIdentifiers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/** A track's plugin types in order, a strip part with a leading '*'. */
juce::String chainOf (const engine::AudioTrack& track)
{
    juce::StringArray types;

    // The star tells the strip's volume plugin from the track's own, since both report the type
    // "volume". A track without plugins gives an empty string.
    for (auto* plugin : track.pluginList.getPlugins())
        types.add ((zell::isChannelStripPlugin (*plugin) ? "*" : "") + plugin->getPluginType());

    return types.joinIntoString (" ");
}

riffmill::LaneMix row (int lowCut, int lows, int mids, int highs, int comp, int reverb)
{
    return {lowCut, lows, mids, highs, comp, reverb};
}

float value (engine::AutomatableParameter* parameter)
{
    // A null parameter gives NaN, which equals no number, so the expectation around the call fails
    // instead of the test crashing on the pointer.
    return parameter != nullptr ? parameter->getCurrentValue() : std::nanf ("");
}

const juce::String strip = "*volume *zellGate *4bandEq *compressor *zellStripMeter";

struct BandMixOnTrack : public zell::test::OwnPluginFixture
{
    engine::Edit& edit = createEdit();
};
} // namespace

TEST_F (BandMixOnTrack, EachRowBecomesItsPluginsBeforeTheTracksOwnVolume)
{
    struct Case
    {
        const char* what;
        riffmill::LaneMix mix;
        juce::String chain;
        std::function<void (const engine::AudioTrack&)> check;
    };

    // Type 1 and size 60 must match the arguments applyBandMixToTrack gets in the loop below, as
    // the reverb row compares the track's plugin with these values.
    const auto reverbOfHall = bandReverbParameters (1, 60);
    const Case cases[] = {
        {"low cut alone", row (80, 0, 0, 0, 0, 0), "lowpass volume level",
         [] (const engine::AudioTrack& track)
         {
             auto* highPass = track.pluginList.findFirstPluginOfType<engine::LowPassPlugin>();
             ASSERT_NE (highPass, nullptr);
             // The low cut is a LowPassPlugin switched to high-pass, so the chain reads "lowpass"
             // although the plugin lets the highs through.
             EXPECT_FALSE (highPass->isLowPass());
             EXPECT_FLOAT_EQ (value (highPass->frequencyParam), 80.0f);
         }},
        {"compression 50", row (0, 0, 0, 0, 50, 0), strip + " volume level",
         [] (const engine::AudioTrack& track)
         {
             const auto parts = zell::findStripParts (track.pluginList);
             ASSERT_NE (parts.comp, nullptr);
             // The plugin holds the threshold as a gain, 10^(-19/20) = 0.1122, and the ratio as
             // its inverse, 1/3.75 = 0.2667.
             EXPECT_NEAR (value (parts.comp->thresholdParam), 0.1122f, 0.0005f); // -19 dB
             EXPECT_NEAR (value (parts.comp->ratioParam), 0.2667f, 0.0005f);     // 3.75:1
             EXPECT_FLOAT_EQ (value (parts.comp->attackParam), 8.0f);
             EXPECT_FLOAT_EQ (value (parts.comp->releaseParam), 120.0f);
             EXPECT_NEAR (value (parts.comp->outputGainParam), 3.593f, 0.005f);
             // A flat equaliser is set all the same.
             ASSERT_NE (parts.eq, nullptr);
             EXPECT_FLOAT_EQ (value (parts.eq->loFreqParam), 200.0f);
             EXPECT_FLOAT_EQ (value (parts.eq->loGainParam), 0.0f);
             EXPECT_FLOAT_EQ (value (parts.eq->midFreq1Param), 800.0f);
             EXPECT_FLOAT_EQ (value (parts.eq->hiFreqParam), 2500.0f);
         }},
        {"equaliser alone, gains past the range", row (0, 30, -7, -25, 0, 0), strip + " volume level",
         [] (const engine::AudioTrack& track)
         {
             const auto parts = zell::findStripParts (track.pluginList);
             ASSERT_NE (parts.eq, nullptr);
             // 30 ends at 20 and -25 at -20, the two ends of the gain range, while -7 lies inside
             // it and arrives unchanged.
             EXPECT_FLOAT_EQ (value (parts.eq->loGainParam), 20.0f);
             EXPECT_FLOAT_EQ (value (parts.eq->loQParam), 0.707f);
             EXPECT_FLOAT_EQ (value (parts.eq->midGain1Param), -7.0f);
             EXPECT_FLOAT_EQ (value (parts.eq->midQ1Param), 0.7f);
             EXPECT_FLOAT_EQ (value (parts.eq->hiGainParam), -20.0f);
             // The second mid band stays as the strip made it, and so does the compressor.
             EXPECT_FLOAT_EQ (value (parts.eq->midGain2Param), parts.eq->midGain2Param->getDefaultValue());
             ASSERT_NE (parts.comp, nullptr);
             EXPECT_FLOAT_EQ (value (parts.comp->thresholdParam), parts.comp->thresholdParam->getDefaultValue());
             EXPECT_FLOAT_EQ (value (parts.comp->ratioParam), parts.comp->ratioParam->getDefaultValue());
         }},
        {"reverb 100 of a hall", row (0, 0, 0, 0, 0, 100), "reverb volume level",
         [reverbOfHall] (const engine::AudioTrack& track)
         {
             auto* reverb = track.pluginList.findFirstPluginOfType<engine::ReverbPlugin>();
             ASSERT_NE (reverb, nullptr);
             // The two levels are set apart from the room: bandReverbParameters gives wet 1 and
             // dry 0, so copying its result whole would miss these numbers.
             EXPECT_FLOAT_EQ (value (reverb->wetLevelParam), 0.35f);
             EXPECT_FLOAT_EQ (value (reverb->dryLevelParam), 0.5f);
             EXPECT_FLOAT_EQ (value (reverb->roomSizeParam), reverbOfHall.roomSize);
             EXPECT_FLOAT_EQ (value (reverb->dampingParam), reverbOfHall.damping);
             EXPECT_FLOAT_EQ (value (reverb->widthParam), reverbOfHall.width);
         }},
        {"everything", row (120, 3, 0, 0, 20, 40), "lowpass " + strip + " reverb volume level", {}},
        {"zeros", row (0, 0, 0, 0, 0, 0), "volume level", {}},
    };

    for (const auto& c : cases)
    {
        // A failed ASSERT in a check leaves just that lambda, so the loop goes on with the next
        // row and the trace tells which one failed.
        SCOPED_TRACE (c.what);
        auto track = addTrack (edit);
        applyBandMixToTrack (edit, *track, c.mix, 1, 60);
        EXPECT_EQ (chainOf (*track), c.chain);

        // Rows that need no more than the chain leave check empty, and calling an empty
        // std::function throws.
        if (c.check)
            c.check (*track);
    }
}

TEST_F (BandMixOnTrack, ATrackWithoutAVolumePluginGetsTheSameOrderAndOneUndoTakesItBack)
{
    auto track = edit.insertNewAudioTrack ({}, false);
    track->pluginList.insertPlugin (edit.getPluginCache().createNewPlugin ("soundFont", {}), -1);
    // A deep copy: a plain ValueTree would share the live state and compare equal whatever the
    // undo did.
    const auto before = track->state.createCopy();

    // Starts a new undo step, so the single undo below takes back the mix and leaves the soundFont
    // inserted just before.
    edit.getUndoManager().beginNewTransaction ("Send to Zellbox");
    applyBandMixToTrack (edit, *track, row (300, 2, 2, 2, 50, 100), 0, 45);
    // Without a volume plugin of its own everything is appended, the reverb after the strip, not inside it.
    EXPECT_EQ (chainOf (*track), "soundFont lowpass " + strip + " reverb");

    ASSERT_TRUE (edit.getUndoManager().undo());
    EXPECT_TRUE (track->state.isEquivalentTo (before));
    EXPECT_EQ (chainOf (*track), "soundFont");
}

namespace
{
using BandMixWithoutOwnTypes = engine::test::PlaybackFixture;
}

TEST_F (BandMixWithoutOwnTypes, AnEngineWithoutTheProgramsTypesStillGetsFilterEqualiserCompressorAndReverb)
{
    auto& edit = createEdit();
    auto track = addTrack (edit);
    applyBandMixToTrack (edit, *track, row (80, 4, 0, 0, 30, 50), 2, 70);
    // Against the strip constant, zellGate and zellStripMeter drop out and the rest keep their
    // order.
    EXPECT_EQ (chainOf (*track), "lowpass *volume *4bandEq *compressor reverb volume level");
    const auto parts = zell::findStripParts (track->pluginList);
    ASSERT_NE (parts.eq, nullptr);
    EXPECT_FLOAT_EQ (value (parts.eq->loGainParam), 4.0f);
}

TEST (BandReverb, TypesAndSizesGiveTheBandsRooms)
{
    struct Case
    {
        int type, size;
        float room, damping, width;
    };

    // Input out of range is held at the nearest end: type 9 gives the damping and width of type 3,
    // size 500 the same room as size 100, and type -2 with size -5 the damping and width of type 0
    // with a room of 0.3.
    const Case cases[] = {
        {0, 45, 0.4575f, 0.5f, 1.0f}, {1, 100, 0.96f, 0.3f, 1.0f},    {2, 100, 0.9f, 0.12f, 1.0f},
        {3, 0, 0.28f, 0.05f, 0.6f},   {9, 100, 0.58f, 0.05f, 0.6f},   {1, 500, 0.96f, 0.3f, 1.0f},
        {-2, -5, 0.3f, 0.5f, 1.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.type) + " " + juce::String (c.size));
        const auto p = bandReverbParameters (c.type, c.size);
        EXPECT_NEAR (p.roomSize, c.room, 1e-5f);
        EXPECT_FLOAT_EQ (p.damping, c.damping);
        EXPECT_FLOAT_EQ (p.width, c.width);
        EXPECT_FLOAT_EQ (p.wetLevel, 1.0f);
        EXPECT_FLOAT_EQ (p.dryLevel, 0.0f);
    }
}

TEST_F (BandMixOnTrack, OtherMidiPartsLeaveOutTheBandAndTheDrums)
{
    // Adds a clip to the track of that name and makes the track if there is none yet, so the two
    // calls for "Keys" give two clips on one track.
    const auto addClip = [this] (const juce::String& trackName, int notes, int channel = 1,
                                 bool band = false) -> engine::AudioTrack*
    {
        engine::AudioTrack* track = nullptr;

        for (auto* existing : edit.getAudioTracks())
            if (existing->getName() == trackName)
                track = existing;

        if (track == nullptr)
        {
            track = addTrack (edit).get();
            track->setName (trackName);
        }

        if (band)
            track->state.setProperty (zell::IDs::zellRiffmillBand, "lane 2", nullptr);

        auto clip = track->insertMIDIClip ({0.0, 4.0});
        clip->getSequence().setMidiChannel (channel, nullptr);

        for (int i = 0; i < notes; ++i)
            clip->getSequence().addNote (60 + i, i, 0.5, 100, 0, nullptr);

        return track;
    };

    addClip ("drum kit", 8);
    addClip ("Drums", 8);
    // Channel 10 is the drum channel of General MIDI; "Strings" on channel 2 shows that a channel
    // other than the default still counts.
    addClip ("Percussion", 5, 10);
    addClip ("Piano (Acoustic Grand Piano)", 12, 1, true);
    addClip ("Keys", 3);
    addClip ("Keys", 4);
    addClip ("Empty", 0);
    addClip ("Strings", 2, 2);

    zell::SketchKeyCheck check;
    check.otherNoteCount = 1; // counts add to what is there
    collectOtherMidiParts (edit, check);
    // "Keys" adds 3 + 4 and "Strings" 2 to the 1 already there, which makes 10. "Empty" has a clip
    // without notes and gives no name either, and the two "Keys" clips give one name between them.
    EXPECT_EQ (check.otherNoteCount, 1 + 3 + 4 + 2);
    EXPECT_EQ (check.otherPartNames, juce::StringArray ({"Keys", "Strings"}));
}
