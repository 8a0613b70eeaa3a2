/*
 * Checks the free functions that word the titles, hints and strip rows of feature tracks and
 * pattern blocks, choose the track to open, clamp stored values and read typed bar lists. They
 * take plain values and return their result, so no panel, window or message loop is needed. Most
 * tests walk a table of cases, and SCOPED_TRACE names the failing row. The helpers build the
 * smallest track of each kind that the functions tell apart.
 */
#include "riffmill/ui/FeatureTrackRules.h"

#include "../engine/RenderTestSongs.h"

#include <gtest/gtest.h>

namespace
{
using rendertest::midiOf;

riffmill::FeatureTrack midiTrack (const juce::String& name, int patch = 0)
{
    riffmill::FeatureTrack track;
    // One note from tick 0, 480 ticks long, pitch 60, velocity 100. The MIDI data alone makes this
    // a part, since an empty name is still described as "(part)".
    track.midi = midiOf ({{0, 480, 60, 100}});
    track.name = name;
    track.patch = patch;
    return track;
}

// A bpm of 0 stands for a recording with no known tempo, which describeAudio() takes to be at the
// song's tempo.
riffmill::FeatureTrack audioTrack (const juce::String& path, double bpm = 0.0)
{
    riffmill::FeatureTrack track;
    track.audio = path;
    track.name = "Take";
    track.audioBpm = bpm;
    return track;
}

/** A recording the notes can find; only its existence is looked at. */
juce::File recording()
{
    // The static is set up once, so the file is written on the first call and later calls return
    // the same path.
    static const auto file = []
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zellbox-feature-take.wav");
        f.replaceWithText ("not read");
        return f;
    }();
    return file;
}

juce::MemoryBlock smpteFile()
{
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), 0.0);
    juce::MidiFile file;
    // 25 frames of 40 ticks make 1000 ticks a second. Such a file counts time and not beats, so no
    // bar can be worked out from it.
    file.setSmpteTimeFormat (25, 40);
    file.addTrack (track);
    juce::MemoryOutputStream out;
    file.writeTo (out);
    return out.getMemoryBlock();
}
} // namespace

TEST (FeatureTrackRules, TitleLinesSayWhatATrackHolds)
{
    struct Case
    {
        const char* name;
        riffmill::FeatureTrack track;
        const char* expected;
    };

    // Patch numbers count from 0, so 4 is the fifth instrument name. Patch 300 is past the end and
    // takes the last name, number 127.
    const Case cases[] = {
        {"named MIDI part", midiTrack ("Piano riff", 4), "Piano riff   -   Electric Piano 1"},
        {"unnamed MIDI part", midiTrack ({}), "(part)   -   Acoustic Grand Piano"},
        {"patch past the list", midiTrack ("Lead", 300), "Lead   -   Gunshot"},
        {"recording", audioTrack ("/tmp/x.wav"), "Take   -   audio"},
        {"empty", {}, "Empty - import a MIDI part or an audio recording."},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (riffmill::describeTrack (c.track), c.expected);
    }

    EXPECT_EQ (riffmill::featureChooserItemText (1, midiTrack ({})), "Feature 2:  (part)  (MIDI)");
    EXPECT_EQ (riffmill::featureChooserItemText (0, audioTrack ("/tmp/x.wav")), "Feature 1:  Take  (audio)");
    EXPECT_EQ (riffmill::featureChooserItemText (3, {}), "Feature 4");
}

TEST (FeatureTrackRules, RecordingNotesWarnOfStretchingAndSectionTempos)
{
    const auto pitch = juce::String ("Audio keeps its own pitch: capo and transpose don't move it.");
    auto song = rendertest::songOf ({rendertest::section ("Verse", {"C"})});
    auto ownTempo = song;
    // getReference() is needed to change the section in place, as indexing a JUCE array returns a
    // copy.
    ownTempo.sections.getReference (0).bpm = 90;

    struct Case
    {
        const char* name;
        riffmill::FeatureTrack track;
        riffmill::Song song;
        juce::String expected;
    };

    // The song is at 120 BPM. A recording at 100 needs a stretch of 1.2 and gets the warning,
    // while one at 110 needs about 1.09 and does not. The pitch note ends each text about a
    // recording that is found, and a MIDI part gets no text.
    const Case cases[] = {
        {"missing file", audioTrack ("/nonexistent/zellbox-take.wav"), song,
         "The recording is missing from the Feature Audio folder - import it again."},
        {"100 against 120 BPM", audioTrack (recording().getFullPathName(), 100.0), song,
         "Recorded at 100.0 BPM, the song is at 120: that much stretching can sound smeared. " + pitch},
        {"110 against 120 BPM", audioTrack (recording().getFullPathName(), 110.0), song, pitch},
        {"no tempo counts as the song's", audioTrack (recording().getFullPathName()), song, pitch},
        {"a section with its own tempo", audioTrack (recording().getFullPathName(), 120.0), ownTempo,
         "A section has its own tempo: the recording keeps the song's, so it drifts there. " + pitch},
        {"a MIDI part", midiTrack ("x"), song, {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (riffmill::describeAudio (c.track, c.song), c.expected);
    }
}

TEST (FeatureTrackRules, MidiHintFindsTheFirstSoundingNote)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock midi;
        const char* expected;
    };

    // At 480 ticks a beat and four beats a bar, bar 2 starts at tick 1920. Tick 2160 is half a
    // beat later, shown as beat 1.50, and tick 2880 is two beats later, shown as beat 3 without
    // decimals. A note-on with velocity 0 counts as a note-off, so that file has no notes, while
    // data without readable beats gives an empty hint.
    const Case cases[] = {
        {"half a beat into bar 2", midiOf ({{4 * 480 + 240, 240, 60, 100}, {6 * 480, 240, 62, 100}}),
         "First note: file bar 2, beat 1.50"},
        {"on beat 3 of bar 2", midiOf ({{6 * 480, 480, 60, 100}}), "First note: file bar 2, beat 3"},
        {"only a silent note-on", midiOf ({{0, 480, 60, 0}}), "No notes in the file."},
        {"SMPTE timing", smpteFile(), ""},
        {"no MIDI file", juce::MemoryBlock ("just words", 10), ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        riffmill::FeatureTrack track;
        track.midi = c.midi;
        EXPECT_EQ (riffmill::describeMidi (track), c.expected);
    }
}

TEST (FeatureTrackRules, StripRowsNameTheirTracksAndBlocks)
{
    riffmill::PatternBlock block;
    block.midi = midiOf ({{0, 480, 60, 100}});
    block.name = "riff";
    auto atBars = block;
    // These bars appear after the @ with no space between them; a block without bars is shown as
    // playing the whole song.
    atBars.atBars = {5, 25};

    EXPECT_EQ (riffmill::featureStripText (0, audioTrack ("/tmp/x.wav")),
               juce::String::fromUTF8 ("F1: \xe2\x99\xab Take"));
    EXPECT_EQ (riffmill::featureStripText (0, midiTrack ("Keys")), "F1: Keys");
    EXPECT_EQ (riffmill::featureStripText (1, {}), juce::String::fromUTF8 ("F2: \xe2\x80\x94"));
    EXPECT_EQ (riffmill::blockStripText (0, atBars), "B1: riff @5,25");
    EXPECT_EQ (riffmill::blockStripText (0, block), "B1: riff (whole song)");
    EXPECT_EQ (riffmill::blockStripText (2, {}), juce::String::fromUTF8 ("B3: \xe2\x80\x94"));

    auto muted = midiTrack ("Keys");
    muted.muted = true;
    EXPECT_TRUE (riffmill::featureStripDim (muted));
    EXPECT_TRUE (riffmill::featureStripDim ({}));
    EXPECT_FALSE (riffmill::featureStripDim (midiTrack ("Keys")));
}

TEST (FeatureTrackRules, OpeningPicksTheTrackByTheRule)
{
    const auto songWith = [] (int filled)
    {
        riffmill::Song song;

        for (int i = 0; i < filled; ++i)
            song.features[i] = midiTrack ("part");

        return song;
    };

    // index is the track a strip button asks for, or -1 from the menu. shown is the track on
    // display and only matters while open is true.
    struct Case
    {
        const char* name;
        int filled, index, shown;
        bool open;
        int expected;
    };

    // A requested index wins even over an open window, and 9 is brought down to 3, the last track.
    // Without one, an open window keeps its track, and otherwise the filled tracks decide.
    const Case cases[] = {
        {"menu, tracks 1 and 2 filled", 2, -1, 0, false, 1}, {"menu, all four filled", 4, -1, 0, false, 0},
        {"menu, none filled", 0, -1, 0, false, 0},           {"menu, only track 1", 1, -1, 0, false, 0},
        {"menu, three filled", 3, -1, 0, false, 2},          {"menu while open keeps", 2, -1, 3, true, 3},
        {"third strip button while open", 0, 2, 0, true, 2}, {"past the last", 0, 9, 0, false, 3},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (riffmill::featureTrackToShow (songWith (c.filled), c.index, c.shown, c.open), c.expected);
    }

    auto stored = midiTrack ("x", -4);
    stored.level = 200;
    stored.startBar = 0;
    stored = riffmill::clampedFeatureTrack (stored);
    EXPECT_EQ (stored.patch, 0);
    EXPECT_EQ (stored.level, 127);
    EXPECT_EQ (stored.startBar, 1);
}

TEST (FeatureTrackRules, PlayAtBarsAreReadLeniently)
{
    struct Case
    {
        const char* typed;
        const char* normalised;
        const char* description;
    };

    // Spaces and commas both separate entries. In "5 25,,5 x 40" the gap, the repeated 5 and the x
    // are dropped, leaving 5, 25, 40. Zero and negative bars go too, "12a" is read as 12, and "40,
    // 5" keeps its typed order.
    const Case cases[] = {
        {"5 25,,5 x 40", "5, 25, 40", "= at each of those bars"},
        {"5 25 25 0 -3 40", "5, 25, 40", "= at each of those bars"},
        {"12a", "12", "= once, at that bar"},
        {"12", "12", "= once, at that bar"},
        {"40, 5", "40, 5", "= at each of those bars"},
        {"", "", "= loops the whole song"},
        {"x, 0, -2", "", "= loops the whole song"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        EXPECT_EQ (riffmill::normaliseBarList (c.typed), c.normalised);
        // The wording follows the bars that survive parsing, not the typed text: "x, 0, -2" leaves
        // none and so loops the whole song.
        EXPECT_EQ (riffmill::atBarsDescription (c.typed), c.description);
    }

    EXPECT_EQ (riffmill::parseBarList ("5 25,,5 x 40"), juce::Array<int> ({5, 25, 40}));
}

TEST (FeatureTrackRules, BlockNamesAndDroppedFiles)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    EXPECT_EQ (riffmill::patternBlockName (folder.getChildFile ("riff.mid")), "riff");
    // Only the last extension is cut, so dots inside the name stay.
    EXPECT_EQ (riffmill::patternBlockName (folder.getChildFile ("a.b.mid")), "a.b");
    EXPECT_EQ (riffmill::patternBlockName (folder.getChildFile ("take")), "take");

    EXPECT_TRUE (riffmill::isMidiPhrasePath ("/x/GROOVE.MID"));
    EXPECT_TRUE (riffmill::isMidiPhrasePath ("/x/groove.midi"));
    EXPECT_FALSE (riffmill::isMidiPhrasePath ("/x/notes.txt"));
    EXPECT_TRUE (riffmill::isFeatureTrackPath ("/x/take.AIFF"));
    EXPECT_FALSE (riffmill::isFeatureTrackPath ("/x/take.ogg"));

    // The list holds block indexes from 0, so index 1 is shown as block 2.
    EXPECT_EQ (riffmill::blocksPlayingSummary ({1}), "Blocks playing: 2   (switch Block to add/edit another)");
    EXPECT_EQ (riffmill::blocksPlayingSummary ({}), "No blocks loaded yet - each Block slot layers with the others.");
}
