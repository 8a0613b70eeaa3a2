#include "../engine/EngineTestSupport.h"

#include "project/BandTracks.h"
#include "riffmill/band/BandRig.h"

// The band's tracks are known by their band keys: a send names its new tracks' keys from their names, and a later
// send finds the earlier band by its marks, or, in a project that lost them, by the band's lane names.
namespace
{
struct BandTracksTest : public engine::test::EngineFixture
{
    engine::AudioTrack& track (engine::Edit& edit, const juce::String& name)
    {
        const auto tracks = edit.getAudioTracks();
        auto added = edit.insertNewAudioTrack ({nullptr, tracks.isEmpty() ? nullptr : tracks.getLast()});
        added->setName (name);
        return *added;
    }

    static juce::String namesOf (const juce::Array<engine::AudioTrack*>& tracks)
    {
        juce::StringArray names;

        for (auto* t : tracks)
            names.add (t->getName());

        return names.joinIntoString (", ");
    }
};
} // namespace

TEST (BandKeys, LaneIndexAndKeyOfAName)
{
    struct Case
    {
        const char* name;
        int lane;
        const char* key;
    };

    const Case cases[] = {
        {"Bass", 1, "lane 1"},
        {"  Drums  ", 5, "lane 5"},
        {"Piano (2)", 2, "lane 2"},
        {"Guitar(lead)", 3, "lane 3"},
        {"Melody  2", 4, "lane 4"},
        {"Bass (Acoustic Bass)", 1, "lane 1"},
        {" Piano (Acoustic Grand Piano) ", 2, "lane 2"},
        {"Bassline", -1, "Bassline"},
        {"bass", -1, "bass"},
        {"feature 3 - Take", -1, "Feature 3"},
        {"Feature 12", -1, "Feature 12"},
        {"Feature 0", -1, "Feature 0"},
        {"Featured", -1, "Featured"},
        {" Lead ", -1, "Lead"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (bandLaneIndex (c.name), c.lane);
        EXPECT_EQ (zell::bandKeyForName (c.name), juce::String (c.key));
    }
}

TEST_F (BandTracksTest, AnExistingTrackIsKnownByItsMarkThenItsLaneName)
{
    auto& edit = createEdit();
    auto& marked = track (edit, "Anything");
    marked.state.setProperty (zell::IDs::zellRiffmillBand, "lane 4", nullptr);

    EXPECT_EQ (zell::bandKeyOf (marked), "lane 4");
    EXPECT_EQ (zell::bandKeyOf (track (edit, "Bass (Acoustic Bass)")), "lane 1");
    // The feature rule is for the names of new tracks only.
    EXPECT_EQ (zell::bandKeyOf (track (edit, "Feature 3 - Take")), "Feature 3 - Take");
}

TEST_F (BandTracksTest, TheEarlierBandIsTheMarkedTracksElseLaneTracksOfMidiOnly)
{
    auto& edit = createEdit();
    const engine::TimeRange bar{0.0, 2.0};
    track (edit, "Bass (Acoustic Bass)").insertMIDIClip (bar);
    track (edit, "Drums").insertMIDIClip (bar);
    track (edit, "drums").insertMIDIClip (bar); // no lane: the lane names are compared with their case
    track (edit, "Piano (Acoustic Grand Piano)"); // no clips
    auto& withAudio = track (edit, "Guitar (Nylon)");
    withAudio.insertMIDIClip (bar);
    withAudio.insertWaveClip ("Take", "/nowhere/take.wav", {bar, 0.0});
    track (edit, "Melody").insertMIDIClip (bar); // a lane name, but not as the band names its tracks
    auto& lead = track (edit, "Lead");
    lead.insertMIDIClip (bar);

    EXPECT_EQ (namesOf (zell::findBandTracks (edit)), "Bass (Acoustic Bass), Drums");

    // Once any track carries a mark, only marked tracks are the band.
    lead.state.setProperty (zell::IDs::zellRiffmillBand, "Lead", nullptr);
    EXPECT_EQ (namesOf (zell::findBandTracks (edit)), "Lead");
}
