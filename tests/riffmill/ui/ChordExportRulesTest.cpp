/*
 * Checks what a song's chords become when exported for Band-in-a-Box: song text with its
 * confirmation message, chord-marker MIDI, Format 0 MIDI and file names. The tests build small
 * songs with the helpers below and render them first, because the text and marker exports take the
 * rendered song along with the song itself. Exact strings pin the bar layout, tempo and messages,
 * while songs without chords must give empty exports and a reason. The last test writes three MIDI
 * files and lets a Python script read them, so the bytes are judged by a reader outside the
 * program.
 */
#include "riffmill/engine/SongRenderer.h"
#include "riffmill/ui/ChordExportRules.h"

#include "../../engine/EngineTestSupport.h"
#include "../engine/RenderTestSongs.h"

#include <gtest/gtest.h>

namespace
{
using rendertest::section;
using rendertest::songOf;

/** A copy of a song whose sections' chords last these bars, in order (0: one bar). */
riffmill::Song withLengths (riffmill::Song song, std::initializer_list<double> bars)
{
    // One iterator runs on through the sections, so lengths are not restarted per section. Chords
    // beyond the end of the list keep their length: {2.0} on C and G makes C two bars long and
    // leaves G alone.
    auto length = bars.begin();

    for (auto& s : song.sections)
        for (auto& c : s.chords)
            if (length != bars.end())
                c.barFraction = *length++;

    return song;
}

/** A verse of C G Am F and a chorus of F G C C, one bar each in 4/4 at 120. */
riffmill::Song verseAndChorus()
{
    return songOf ({section ("Verse", {"C", "G", "Am", "F"}), section ("Chorus", {"F", "G", "C", "C"})});
}

// Renders the song and passes the result on, so song and render always match. An empty name lets
// the export fall back to its default title.
riffmill::BiabSongText textOf (const riffmill::Song& song, const juce::String& name = {})
{
    return riffmill::biabSongText (song, name, riffmill::renderSong (song));
}

/** The bar lines between "[Chords]" and "[ChordsEnd]". */
juce::StringArray barLines (const juce::String& text)
{
    // The line break is part of the start marker, so the first line starts at its bar line rather
    // than with a blank entry.
    auto lines = juce::StringArray::fromLines (
        text.fromFirstOccurrenceOf ("[Chords]\n", false, false).upToFirstOccurrenceOf ("[ChordsEnd]", false, false));
    // The slice ends in a line break, and a blank entry from it would upset the comparisons of the
    // whole array.
    lines.removeEmptyStrings();
    return lines;
}
} // namespace

TEST (ChordExportRules, TheVerseAndChorusGiveTheSongTextAndItsConfirmation)
{
    const auto text = textOf (verseAndChorus());

    // A section's letter stands before its first bar, and a bar has one slot per beat: the chord
    // on beat 1, then a slash for each of the other three.
    EXPECT_EQ (text.text, "[Song] [Title Riffmill song]\n[Key C ] [Tempo 120]\n[Chords]\n"
                          "|a) C / / / | G / / / | Am / / / | F / / / |\n"
                          "|b) F / / / | G / / / | C / / / | C / / / |\n"
                          "[ChordsEnd]\n[SongEnd]\n");
    // Four one-bar chords in each of two sections make 8.
    EXPECT_EQ (text.bars, 8);
    EXPECT_EQ (text.confirmation, "Copied \"Riffmill song\": C, 4/4, 120 BPM, 8 bars. In Band-in-a-Box: Ctrl+Shift+V, "
                                  "Paste as new song.");
    EXPECT_FALSE (text.mixedMeters);
}

TEST (ChordExportRules, TitlesKeysAndFileNames)
{
    // Square brackets enclose the tags of the song text, so one left in the title could end [Title
    // ...] early.
    EXPECT_EQ (riffmill::biabTitle ("[Demo] Take 2"), "Demo Take 2");
    EXPECT_EQ (riffmill::biabTitle (""), "Riffmill song");
    EXPECT_EQ (riffmill::chordMarkerFileName (""), "song-ChordMarkers.mid");
    EXPECT_EQ (riffmill::chordMarkerFileName ("My: Song"), "My Song-ChordMarkers.mid");
    EXPECT_EQ (riffmill::songMidiFileName ("Night Drive"), "Night Drive.mid");
    // A name of spaces counts as empty and gets the fallback "song".
    EXPECT_EQ (riffmill::songMidiFileName ("  "), "song.mid");

    auto minor = songOf ({section ("Verse", {"C#m"})});
    // The key is held as root and mode apart; the export has to join C# and minor into "C#m" in
    // both the text and the confirmation.
    minor.key = "C#";
    minor.mode = "minor";
    const auto text = textOf (minor, "[Demo] Take 2");
    EXPECT_TRUE (text.text.startsWith ("[Song] [Title Demo Take 2]\n[Key C#m ] [Tempo 120]\n")) << text.text;
    EXPECT_TRUE (text.confirmation.startsWith ("Copied \"Demo Take 2\": C#m, 4/4")) << text.confirmation;

    // The three cases are another extension replaced, a missing one added, and the right one left
    // as it is.
    EXPECT_EQ (riffmill::withMidiExtension (juce::File ("/tmp/a.txt")), juce::File ("/tmp/a.mid"));
    EXPECT_EQ (riffmill::withMidiExtension (juce::File ("/tmp/a")), juce::File ("/tmp/a.mid"));
    EXPECT_EQ (riffmill::withMidiExtension (juce::File ("/tmp/a.mid")), juce::File ("/tmp/a.mid"));
}

TEST (ChordExportRules, MetersNameTheirTempoAndSlots)
{
    struct Case
    {
        // Counted in quarter notes even in compound meters, so 3 with compound set is 6/8 and 6 is
        // 12/8.
        int beats;
        bool compound, cutTime;
        const char* meterPart;
        const char* ending;
        const char* firstBar; ///< empty: not checked
    };

    const Case cases[] = {
        {3, true, false, "6/8 as 12/8 bars, 80 BPM (dotted)", ", pick a 12/8 style.", ""},
        {6, true, false, "12/8 as 12/8 bars, 80 BPM (dotted)", ", pick a 12/8 style.", ""},
        {4, false, true, "2/2, 120 BPM", ".", "|a) C / / / |"},
        {3, false, false, "3/4, 120 BPM", ".", "|a) C / / |"},
        {2, false, false, "2/4, 120 BPM", ".", "|a) C / |"},
    };

    for (const auto& c : cases)
    {
        auto song = songOf ({section ("Verse", {"C", "G"})});
        // Set here because the expected tempos, 120 and 80, are worked out from it.
        song.bpm = 120;
        song.beatsPerBar = c.beats;
        song.compound = c.compound;
        song.cutTime = c.cutTime;
        const auto text = textOf (song);

        SCOPED_TRACE (c.meterPart);
        // The song's tempo counts quarter notes, but compound meters export dotted quarters: 120 /
        // 1.5 = 80.
        EXPECT_TRUE (text.text.contains ("[Tempo " + juce::String (c.compound ? 80 : 120) + "]")) << text.text;
        EXPECT_TRUE (text.confirmation.contains (juce::String (": C, ") + c.meterPart + ", ")) << text.confirmation;
        // Matching the end of the message also proves that no mixed-meter warning follows it.
        EXPECT_TRUE (text.confirmation.endsWith (juce::String ("Paste as new song") + c.ending)) << text.confirmation;

        if (*c.firstBar != 0)
            EXPECT_TRUE (barLines (text.text)[0].startsWith (c.firstBar)) << text.text;
    }
}

TEST (ChordExportRules, BarsLinesAndSlots)
{
    // Five bars: four on the first line, one on the second, each line closed.
    const auto five = textOf (songOf ({section ("Verse", {"C", "D", "E", "F", "G"})}));
    // A line closes after four bars, and the section letter is not repeated on the line that
    // continues it.
    EXPECT_EQ (barLines (five.text),
               juce::StringArray ({"|a) C / / / | D / / / | E / / / | F / / / |", "| G / / / |"}));
    EXPECT_EQ (five.bars, 5);
    EXPECT_TRUE (five.confirmation.contains (", 5 bars.")) << five.confirmation;

    // A two-bar chord leaves its second bar without a chord start.
    const auto held = textOf (withLengths (songOf ({section ("Verse", {"C", "G"})}), {2.0}));
    // The bar that C is held through stays in the text as an empty bar, so G still falls in bar 3.
    EXPECT_EQ (barLines (held.text)[0], "|a) C / / / |  | G / / / |");

    // Two half bars: the second chord starts on beat 3.
    const auto halves = textOf (withLengths (songOf ({section ("Verse", {"C", "G"})}), {0.5, 0.5}));
    // Half of a four-beat bar is two beats, so C takes slots 1 and 2 and G lands in slot 3. Both
    // chords share one bar.
    EXPECT_EQ (barLines (halves.text)[0], "|a) C / G / |");
}

TEST (ChordExportRules, MixedMetersAndNoChordsSaySo)
{
    auto mixed = songOf ({section ("Verse", {"C"}), section ("Waltz", {"G"})});
    // The meter is set on the second section alone, which leaves the song's own meter in force for
    // the first and so mixes the two.
    mixed.sections.getReference (1).beatsPerBar = 3;
    mixed.sections.getReference (1).compound = 1;
    const auto bed = riffmill::renderSong (mixed);

    const auto text = riffmill::biabSongText (mixed, {}, bed);
    EXPECT_TRUE (text.mixedMeters);
    EXPECT_TRUE (
        text.confirmation.endsWith ("Paste as new song. Mixes 6/8 with other meters - check the bars after a change."))
        << text.confirmation;
    EXPECT_TRUE (riffmill::chordMarkerBytes (mixed, bed).status.startsWith ("This song mixes 6/8 or 12/8"));

    // Here the whole song is in 6/8, which calls for a different status from a mix of meters.
    auto compound = songOf ({section ("Verse", {"C"})});
    compound.beatsPerBar = 3;
    compound.compound = true;
    EXPECT_TRUE (riffmill::chordMarkerBytes (compound, riffmill::renderSong (compound))
                     .status.startsWith ("Band-in-a-Box counts 6/8 and 12/8 as 12/8 bars"));
    // A plain 4/4 song has nothing to warn about, so its status is empty.
    EXPECT_EQ (riffmill::chordMarkerBytes (verseAndChorus(), riffmill::renderSong (verseAndChorus())).status, "");

    // A default song has no chords, and the exports must answer with empty data and a message
    // rather than a file without content.
    const riffmill::Song empty;
    const auto nothing = riffmill::renderSong (empty);
    EXPECT_EQ (riffmill::biabSongText (empty, {}, nothing).text, "");
    EXPECT_EQ (riffmill::biabSongText (empty, {}, nothing).confirmation,
               "No chords to copy yet (or every lane is off).");
    const auto markers = riffmill::chordMarkerBytes (empty, nothing);
    EXPECT_TRUE (markers.bytes.isEmpty());
    EXPECT_EQ (markers.status, "No chords to send yet (or every lane is off).");
    EXPECT_TRUE (riffmill::formatZeroMidi (nothing.midiData).isEmpty());
    // The length 8 covers the letters without the closing null; bytes that are not MIDI must give
    // an empty block.
    EXPECT_TRUE (riffmill::formatZeroMidi (juce::MemoryBlock ("not midi", 8)).isEmpty());
}

// mido reads the Format 0 file as one track with the band file's notes at the same times and ticks, and the
// chord-marker file as "Count-In" and one marker per chord under its Band-in-a-Box name.
TEST (ChordExportRules, OutsideReaderSeesFormatZeroAndChordMarkers)
{
    auto song = verseAndChorus();
    // A quality other than major shows that markers carry the translated name, here CMaj7, and not
    // just the root.
    song.sections.getReference (0).chords.getReference (0).quality = "maj7";
    const auto bed = riffmill::renderSong (song);

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("zellbox-chord-exports", {}, false);
    ASSERT_TRUE (folder.createDirectory());
    const auto band = folder.getChildFile ("band.mid"), single = folder.getChildFile ("single.mid"),
               markers = folder.getChildFile ("markers.mid");
    ASSERT_TRUE (band.replaceWithData (bed.midiData.getData(), bed.midiData.getSize()));
    const auto zero = riffmill::formatZeroMidi (bed.midiData);
    ASSERT_TRUE (single.replaceWithData (zero.getData(), zero.getSize()));
    const auto marks = riffmill::chordMarkerBytes (song, bed).bytes;
    ASSERT_TRUE (markers.replaceWithData (marks.getData(), marks.getSize()));

    juce::String output;
    // The script adds up delta times per track and sorts the notes of all tracks together, so the
    // split into tracks does not matter. A note-on of velocity 0 counts as a note-off, as MIDI
    // defines it, and release velocities are ignored.
    ASSERT_EQ (engine::test::runPython (R"(
import sys, mido
a, b, c = (mido.MidiFile(p) for p in sys.argv[1:4])
def notes(f):
    out = []
    for track in f.tracks:
        t = 0
        for m in track:
            t += m.time
            if m.type in ('note_on', 'note_off'):
                on = m.type == 'note_on' and m.velocity > 0
                out.append((t, on, m.channel, m.note, m.velocity if on else 0))
    return sorted(out)
print(a.type, len(a.tracks) > 1, b.type, len(b.tracks), b.ticks_per_beat == a.ticks_per_beat,
      notes(a) == notes(b), len(notes(a)) > 0)
print('|'.join(m.text for t in c.tracks for m in t if m.type == 'marker'))
)",
                                        {band.getFullPathName(), single.getFullPathName(), markers.getFullPathName()},
                                        output),
               0)
        << output;
    // Removed only after the script has run, since it opens the three files by path.
    folder.deleteRecursively();

    const auto lines = juce::StringArray::fromLines (output.trim());
    // In order: the band file is type 1 with several tracks, the single file is type 0 with one,
    // and ticks per beat and notes agree. The last True rules out two empty note lists being
    // equal.
    EXPECT_EQ (lines[0], "1 True 0 1 True True True");
    // The F that ends the verse and the F that opens the chorus keep separate markers, as do the
    // two closing Cs: eight chords, eight markers.
    EXPECT_EQ (lines[1], "Count-In|CMaj7|G|Am|F|F|G|C|C");
}
