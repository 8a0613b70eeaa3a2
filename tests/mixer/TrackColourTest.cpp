#include "../engine/EngineTestSupport.h"

#include "engine/model/AudioTrack.h"
#include "mixer/TrackColour.h"

// A colour with any alpha is the track's own; otherwise the 32-bit hash of the key picks the palette entry.
TEST (TrackColour, OwnColourElsePaletteByKeyHash)
{
    struct Case
    {
        juce::uint32 own;
        const char* key;
        juce::uint32 expected;
    };

    const Case cases[] = {
        {0xffe74c3c, "1", 0xffe74c3c}, {0x01000000, "1", 0x01000000}, {0x00ff0000, "", 0xff1abc9c},
        {0, "0", 0xff1abc9c},          {0, "1", 0xff3498db},          {0, "2", 0xff9b59b6},
        {0, "3", 0xffe67e22},          {0, "4", 0xff2ecc71},          {0, "5", 0xffe74c3c},
        {0, "6", 0xfff1c40f},          {0, "7", 0xff16a3bc},          {0, "12", 0xff3498db},
        {0, "35", 0xff9b59b6},         {0, "4294967296", 0xff9b59b6}, // hash -662265042: its size picks the entry
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::toHexString ((juce::int64)c.own) + " / " + c.key);
        EXPECT_EQ (zell::trackColour (juce::Colour (c.own), c.key).getARGB(), c.expected);
    }
}

using TrackColourFixture = engine::test::EngineFixture;

// A track without a colour of its own is coloured by its item ID, so a rename keeps it; its own colour wins.
TEST_F (TrackColourFixture, ATrackIsColouredByItsItemIDUnlessItHasItsOwn)
{
    auto& edit = createEdit();
    auto track = edit.insertNewAudioTrack ({});
    const auto byID = zell::trackColour ({}, track->itemID.toString());

    EXPECT_EQ (zell::trackColour (*track), byID);
    track->setName ("Renamed");
    EXPECT_EQ (zell::trackColour (*track), byID);

    track->setColour (juce::Colour (0xff123456));
    EXPECT_EQ (zell::trackColour (*track), juce::Colour (0xff123456));
}
