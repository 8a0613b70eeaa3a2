#include "../engine/EngineTestSupport.h"

#include "engine/model/ChordTrack.h"
#include "timeline/ChordTrackEdits.h"
#include "timeline/TimelineDrawing.h"

// A list of chords replaces what the chord track held, on a chord track made when there is none.
namespace
{
using ChordTrackEditsTest = engine::test::EngineFixture;

juce::var chord (const juce::var& name, const juce::var& beat, const juce::var& beats)
{
    auto* object = new juce::DynamicObject();

    if (!name.isVoid())
        object->setProperty ("name", name);
    if (!beat.isVoid())
        object->setProperty ("beat", beat);
    if (!beats.isVoid())
        object->setProperty ("beats", beats);

    return juce::var (object);
}

/** "name@start-end" in seconds for each chord clip, in the track's order (by start). */
juce::String chordsOf (engine::Edit& edit)
{
    juce::StringArray found;

    if (auto* track = edit.getChordTrack())
        for (auto* clip : track->getClips())
            if (auto* chordClip = dynamic_cast<engine::ChordClip*> (clip))
                found.add (zell::chordClipName (*chordClip) + "@" + juce::String (clip->getPosition().getStart(), 3) +
                           "-" + juce::String (clip->getPosition().getEnd(), 3));

    return found.joinIntoString (" ");
}
} // namespace

TEST_F (ChordTrackEditsTest, TheListReplacesTheChordTrackWithDefaultsForWhatItLeavesOut)
{
    auto& edit = createEdit();
    edit.tempoSequence.getTempo (0)->setBpm (120.0);
    ASSERT_EQ (edit.getChordTrack(), nullptr);

    const juce::var none;
    juce::Array<juce::var> first{chord ("C", 0, 4), chord ("Am", 4, 4), chord ("", 8, 4), chord (none, 8, 4),
                                 chord ("am7", 8, 2), chord ("G", 10, 0.1), chord ("F", none, none)};
    EXPECT_EQ (zell::placeChordsOnChordTrack (edit, first), 5);
    // 120 BPM: half a second a beat. The engine writes a chord name with an upper-case root.
    EXPECT_EQ (chordsOf (edit), "C@0.000-2.000 F@0.000-2.000 Am@2.000-4.000 Am7@4.000-5.000 G@5.000-5.125");

    // A second list replaces all of the first, also what lay after it.
    EXPECT_EQ (zell::placeChordsOnChordTrack (edit, juce::Array<juce::var>{chord ("D", 2, 2)}), 1);
    EXPECT_EQ (chordsOf (edit), "D@1.000-2.000");

    // No list, or an empty one, changes nothing.
    EXPECT_EQ (zell::placeChordsOnChordTrack (edit, juce::var()), 0);
    EXPECT_EQ (zell::placeChordsOnChordTrack (edit, juce::Array<juce::var>()), 0);
    EXPECT_EQ (chordsOf (edit), "D@1.000-2.000");
}
