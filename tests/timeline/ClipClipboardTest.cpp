/*
 * Checks where clipboard entries land when pasted, and how effects and clips arrive on another
 * track. The rule test works on bare entries of row, start and end, and compares the places as
 * text. The fixture test copies between two real tracks: a clipboard row is an index into the
 * track list given to copyClips and pasteClips, so both calls get the same list in the same order.
 */
#include "../tracks/ClipComponentTestSupport.h"

#include "engine/model/Edit.h"
#include "engine/model/MidiClip.h"
#include "engine/model/PluginList.h"
#include "engine/plugins/PluginCache.h"
#include "timeline/ClipClipboard.h"

// Where a clipboard pastes, and a track's effects carried to another track.
namespace
{
using ClipClipboardTest = cliptest::ClipFixture;

zell::ClipboardEntry entry (int row, double start, double end)
{
    return {juce::ValueTree ("MIDICLIP"), row, start, end};
}

juce::String placesOf (const std::vector<zell::PastePlace>& places)
{
    juce::StringArray found;

    for (const auto& place : places)
        found.add (juce::String (place.row) + "@" + juce::String (place.start, 2));

    return found.joinIntoString (" ");
}
} // namespace

TEST (ClipClipboardRules, ABlockKeepsItsTimingAndLandsOnTheCurrentRow)
{
    // The block begins at 8 s on row 2, so the first entry lies 1 s into it and the second one row
    // down.
    const zell::ClipClipboard block{entry (2, 9.0, 10.0), entry (3, 8.0, 12.0)};
    EXPECT_DOUBLE_EQ (zell::clipboardEnd (block), 12.0);
    // The end is held at 0, even for an entry that lies wholly before it.
    EXPECT_DOUBLE_EQ (zell::clipboardEnd ({entry (0, -3.0, -1.0)}), 0.0);

    struct Case
    {
        int currentRow, numRows;
        double time;
        const char* places;
    };

    // Pasted at 20 s the first entry goes to 20 + (9 - 8) = 21 s. Rows past the last are held at
    // the last, a current row of -1 keeps the copied rows, starts stop at 172800 s (48 hours), and
    // with no rows nothing is placed.
    for (const auto& c :
         {Case{0, 4, 20.0, "0@21.00 1@20.00"}, Case{3, 4, 20.0, "3@21.00 3@20.00"}, Case{-1, 4, 0.0, "2@1.00 3@0.00"},
          Case{1, 2, 172800.0, "1@172800.00 1@172800.00"}, Case{0, 0, 1.0, ""}})
    {
        SCOPED_TRACE (c.places);
        EXPECT_EQ (placesOf (zell::pastePlaces (block, c.currentRow, c.numRows, c.time)), c.places);
    }
}

// Every plugin but the fader and the meter goes to the front of the other track's chain, in order, with ids of
// its own; the pasted copies of clips get fresh ids too.
TEST_F (ClipClipboardTest, EffectsAndClipsAreCopiedWithIdsOfTheirOwn)
{
    auto& cache = edit.getPluginCache();
    track->pluginList.insertPlugin (cache.createNewPlugin ("reverb", {}), 0);
    track->pluginList.insertPlugin (cache.createNewPlugin ("delay", {}), 1);
    auto other = edit.insertNewAudioTrack ({nullptr, track.get()});
    const auto types = [] (engine::AudioTrack& t)
    {
        juce::StringArray found;

        for (auto* plugin : t.pluginList.getPlugins())
            found.add (plugin->getPluginType());

        return found.joinIntoString (",");
    };
    ASSERT_EQ (types (*track), "reverb,delay,volume,level");
    ASSERT_EQ (types (*other), "volume,level");

    zell::copyTrackEffects (*track, *other);
    EXPECT_EQ (types (*other), "reverb,delay,volume,level");
    EXPECT_NE (other->pluginList[0]->itemID, track->pluginList[0]->itemID);

    auto clip = track->insertMIDIClip ({2.0, 3.0});
    const auto copied = zell::copyClips ({clip.get()}, {track.get(), other.get()});
    ASSERT_EQ (copied.size(), 1u);
    EXPECT_EQ (copied[0].row, 0);
    // Row 1 is the second track in the list, and the 5 s replaces the clip's own start of 2 s.
    const auto pasted = zell::pasteClips (copied, {track.get(), other.get()}, 1, 5.0);
    ASSERT_EQ (pasted.size(), 1);
    EXPECT_EQ (pasted[0]->getClipTrack(), other.get());
    EXPECT_DOUBLE_EQ (pasted[0]->getStart(), 5.0);
    EXPECT_DOUBLE_EQ (pasted[0]->getLength(), 1.0);
    EXPECT_NE (pasted[0]->itemID, clip->itemID);
}
