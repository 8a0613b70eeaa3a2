/*
 * Checks the band placement rules by direct calls, without building a project. The first test
 * writes its references as events into a MIDI file held in memory and reads them back, so key
 * parsing, defaults, limits and order are covered together. The other two hand plain values and
 * real paths on disk to the level, tempo, key and source rules. No state passes between the tests.
 */
#include "project/BandPlacementRules.h"
#include "riffmill/engine/ConductorEvents.h"

#include <gtest/gtest.h>

// What a band's MIDI says of its feature recordings, read with the defaults of what it leaves out, and the rules a
// send applies to them and to the song key.
namespace
{
/** A type-1 file at 480 ticks a quarter with the references on a track of their own at those ticks. */
juce::MemoryBlock bandMidiWith (const std::vector<std::pair<int, juce::String>>& references, short ticks = 480)
{
    juce::MidiMessageSequence conductor, notes;
    conductor.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);

    // addEvent inserts by time, so the track holds the references in tick order whatever order the
    // caller lists them in.
    for (const auto& [tick, text] : references)
        conductor.addEvent (riffmill::audioReferenceEvent (text), tick);

    notes.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), 0);
    notes.addEvent (juce::MidiMessage::noteOff (1, 60), 480);

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticks);
    file.addTrack (conductor);
    file.addTrack (notes);
    juce::MemoryOutputStream out;
    file.writeTo (out, 1);
    return out.getMemoryBlock();
}
} // namespace

TEST (BandPlacementRules, ReferencesAreReadWithTheirDefaultsAndWithoutRegardToTheCaseOfTheKeys)
{
    // The path comes last in its text because its value runs to the end, semicolons and equals
    // signs included.
    const auto midi = bandMidiWith ({{960, "SLOT=3;Level=50;NUDGE=0.25;bpm=90;speed=2;file=1.5;name=Hook;path=/a/b;c=d.wav"},
                                     {1920, "path=/songs/Take 1.wav"},
                                     {0, "slot=x;level=200;speed=0"},
                                     {480, "slot=7abc;level=-5;path=/x.wav"}});
    const auto references = zell::readFeatureReferences (midi);
    ASSERT_EQ (references.size(), 3u); // the one without a path is no reference

    // In event order: the reference at tick 480 first.
    const auto& first = references[0];
    EXPECT_EQ (first.path, "/x.wav");
    // Leading digits are enough for a slot, so "7abc" gives 7, while the level of -5 is raised to
    // 0. Tick 480 at 480 ticks a quarter is beat 1.
    EXPECT_EQ (first.slot, 7);
    EXPECT_EQ (first.level, 0);
    EXPECT_DOUBLE_EQ (first.beat, 1.0);

    const auto& hook = references[1];
    EXPECT_EQ (hook.path, "/a/b;c=d.wav");
    EXPECT_EQ (hook.slot, 3);
    EXPECT_EQ (hook.clipName, "Hook");
    EXPECT_DOUBLE_EQ (hook.beat, 2.0);
    EXPECT_DOUBLE_EQ (hook.nudgeSeconds, 0.25);
    EXPECT_DOUBLE_EQ (hook.bpm, 90.0);
    EXPECT_DOUBLE_EQ (hook.speed, 2.0);
    EXPECT_DOUBLE_EQ (hook.fileOffsetSeconds, 1.5);
    EXPECT_EQ (hook.level, 50);

    // Given a path alone, the clip is named after the file without its extension.
    const auto& plain = references[2];
    EXPECT_EQ (plain.slot, 1);
    EXPECT_EQ (plain.clipName, "Take 1");
    EXPECT_DOUBLE_EQ (plain.beat, 4.0);
    EXPECT_DOUBLE_EQ (plain.speed, 1.0);
    EXPECT_EQ (plain.level, 100);

    EXPECT_TRUE (zell::readFeatureReferences (juce::MemoryBlock ("not midi", 8)).empty());
}

TEST (BandPlacementRules, LevelTempoAndKeyOfAName)
{
    struct LevelCase
    {
        int level;
        float decibels;
    };

    // The expected values follow 60 * log10 (level / 100): level 50 gives 60 * -0.30103 =
    // -18.0618. Levels above 127 count as 127, and 0, which has no logarithm, gives -100.
    for (const auto& c : {LevelCase{100, 0.0f}, LevelCase{50, -18.0618f}, LevelCase{127, 6.2282f},
                          LevelCase{200, 6.2282f}, LevelCase{0, -100.0f}})
    {
        SCOPED_TRACE (c.level);
        EXPECT_NEAR (zell::featureVolumeDecibels (c.level), c.decibels, 1.0e-3);
    }

    zell::FeatureReference reference;
    reference.bpm = 0.0;
    reference.speed = 0.0; // as read, before the reader's floor
    // Without a bpm the source tempo is the song's divided by the speed. A speed of 0 is taken as
    // 0.01, hence 120 / 0.01 = 12000; a bpm of its own wins over the speed.
    EXPECT_DOUBLE_EQ (zell::featureSourceTempo (reference, 120.0), 12000.0);
    reference.speed = 2.0;
    EXPECT_DOUBLE_EQ (zell::featureSourceTempo (reference, 120.0), 60.0);
    reference.bpm = 95.0;
    EXPECT_DOUBLE_EQ (zell::featureSourceTempo (reference, 120.0), 95.0);

    const auto bFlat = zell::keyOfName (" Bb ");
    ASSERT_TRUE (bFlat.has_value());
    EXPECT_EQ (bFlat->semitone, 10);
    EXPECT_FALSE (bFlat->sharps);
    EXPECT_TRUE (zell::keyOfName ("F#")->sharps);
    EXPECT_FALSE (zell::keyOfName ("F")->sharps);
    EXPECT_FALSE (zell::keyOfName ("Cb").has_value());
    EXPECT_FALSE (zell::keyOfName ("bb").has_value());
}

TEST (BandPlacementRules, OnlyAnAbsolutePathToARegularFileIsASource)
{
    // The name is one not yet taken, so the recursive delete at the end removes nothing but this
    // test's own files.
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                            .getNonexistentChildFile ("zellbox-feature-source", {}, false);
    folder.createDirectory();
    const auto take = folder.getChildFile ("take.wav");
    take.replaceWithText ("RIFF");

    EXPECT_TRUE (zell::isSafeFeatureSource (take.getFullPathName()));
    EXPECT_FALSE (zell::isSafeFeatureSource ("take.wav"));
    EXPECT_FALSE (zell::isSafeFeatureSource (folder.getFullPathName()));
    EXPECT_FALSE (zell::isSafeFeatureSource (folder.getChildFile ("missing.wav").getFullPathName()));
    // An absolute path that exists, but to a device and not a regular file.
    EXPECT_FALSE (zell::isSafeFeatureSource ("/dev/zero"));
    folder.deleteRecursively();
}
