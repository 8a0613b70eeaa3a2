/*
 * Checks how stored MIDI phrases become lane events, both as pattern blocks placed under chords
 * and as feature tracks that can follow the song's key. The tests build small MIDI files from note
 * lists, run them through the block and feature functions, and compare either note lists or the
 * text that describe makes of the events. Times are 480 ticks to a quarter note, counted from the
 * start of the song for events and from the first note for the notes of a phrase.
 */
#include "RenderTestSongs.h"

#include "riffmill/engine/PatternBlocks.h"

using namespace riffmill;
using namespace rendertest;

namespace
{
/** Note-ons as "tick:pitch" and note-offs as "-tick:pitch" texts. */
juce::String describe (const LaneEvents& events)
{
    juce::StringArray out;
    for (const auto& e : events)
        out.add ((e.on ? "" : "-") + juce::String (e.tick) + ":" + juce::String (e.note));
    return out.joinIntoString (" ");
}

PatternBlock blockOf (std::initializer_list<Note> notes)
{
    PatternBlock block;
    block.midi = midiOf (notes);
    block.followMode = 0;
    return block;
}

ScaleMarks cMajor()
{
    // The braces clear all marks first, so every pitch class not listed below counts as outside
    // the scale.
    ScaleMarks marks{};
    for (const int pc : {0, 2, 4, 5, 7, 9, 11})
        marks[(size_t)pc] = true;
    return marks;
}
} // namespace

TEST (PatternBlocks, PhraseNotesPairLastInFirstOut)
{
    // A short note inside a longer one of the same pitch closes first; the phrase starts at its first note.
    const auto block = blockOf ({{480, 960, 60, 90}, {720, 120, 60, 70}, {960, 240, 64, 80}});
    // The list is ordered by where notes end: 840, 1200, then 1440. Pairing the first on with the
    // first off would instead give pitch 60 the lengths 360 and 720. Starts are counted from 480,
    // where the first note begins.
    const std::vector<BlockNote> expected = {{240, 120, 60, 70}, {480, 240, 64, 80}, {0, 960, 60, 90}};
    EXPECT_EQ (patternBlockNotes (block), expected);

    // Another resolution is scaled to 480 per quarter.
    PatternBlock fine;
    fine.midi = midiOf ({{0, 480, 62, 100}}, 96);
    EXPECT_EQ (patternBlockNotes (fine), (std::vector<BlockNote>{{0, 480, 62, 100}}));

    PatternBlock broken;
    // The bytes open with the tag of a MIDI file but hold no valid header after it, so the data
    // has to be rejected by its content and not only when it is empty.
    broken.midi.append ("MThd nonsense", 13);
    EXPECT_TRUE (patternBlockNotes (broken).empty());
    EXPECT_TRUE (patternBlockNotes (PatternBlock()).empty());
}

TEST (PatternBlocks, PitchesMoveToTheNearestOctavePositionAndTheScale)
{
    struct Case
    {
        int pitch, chordRoot;
        bool follow;
        int expected;
    };
    // A root moves the phrase by at most half an octave: 9 becomes 3 down (57), 5 stays 5 up (65),
    // and the tie at 6 goes down (54). With follow on, a pitch outside the scale goes to the
    // nearest scale tone, and to the lower one on a tie, so 66 becomes 65. Results stay within 0
    // to 127: 2 - 6 gives 0 and 126 + 5 gives 127.
    const Case cases[] = {
        {60, 9, false, 57}, {60, 6, false, 54}, {60, 7, false, 55}, {60, 5, false, 65},   {66, 0, true, 65},
        {61, 0, true, 60},  {64, 2, true, 65},  {2, 6, false, 0},   {126, 5, false, 127},
    };

    for (const auto& c : cases)
        EXPECT_EQ (blockPitch (c.pitch, c.chordRoot, 0, c.follow, cMajor()), c.expected)
            << c.pitch << " under " << c.chordRoot;

    // With no tone marked there is nothing to move to, so the pitch must come back unchanged and
    // the search must still end.
    ScaleMarks none{};
    EXPECT_EQ (nearestScalePitch (none, 61), 61);
}

TEST (PatternBlocks, LoopsUnderChordsOrPlaysAtChosenBars)
{
    // The second note starts at 1440 and lasts 960 ticks, so it runs 480 past a bar of 1920. That
    // overhang shows where notes are cut and where they ring on.
    const auto phrase = blockOf ({{0, 480, 60, 100}, {1440, 960, 64, 100}});

    struct Case
    {
        const char* name;
        std::vector<Chord> chords; // roots and lengths; the meter is 4/4
        juce::Array<int> atBars;
        int lengthBars, barOffset;
        const char* events;
    };

    const auto chord = [] (const char* root, double bars, int punch = 0)
    {
        Chord c;
        c.note = root;
        c.barFraction = bars;
        c.punch = punch;
        return c;
    };

    // While looping, a note may ring into the next round (1440 to 2400) but is cut where its chord
    // ends, at 3840. Bars in atBars count from 1 over the whole song: with an offset of 4, bar 5
    // is tick 0 and bar 3 lies before the timeline. In the last case the note at 3360 stays 64,
    // although the D chord has begun at 2880.
    const Case cases[] = {
        {"two bars loop twice",
         {chord ("C", 2.0)},
         {},
         1,
         0,
         "0:60 -480:60 1440:64 -2400:64 1920:60 -2400:60 3360:64 -3840:64"},
        {"a half bar cuts the phrase", {chord ("C", 0.5)}, {}, 1, 0, "0:60 -480:60"},
        {"a punch is silent, the next chord re-roots",
         {chord ("C", 1.0, 1), chord ("A", 1.0)},
         {},
         1,
         0,
         "1920:57 -2400:57 3360:61 -3840:61"},
        {"chosen bars after the offset",
         {chord ("C", 1.0), chord ("G", 1.0), chord ("F", 1.0)},
         {3, 5},
         2,
         4,
         "0:60 -480:60 1440:64 -2400:64"},
        {"chosen bars beyond the song", {chord ("C", 1.0)}, {2, 9}, 1, 0, ""},
        {"a chosen bar starting inside a long chord",
         {chord ("C", 1.5), chord ("D", 0.5)},
         {2},
         1,
         0,
         "1920:60 -2400:60 3360:64 -3840:64"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto song = songOf ({section ("A", {})});
        for (const auto& ch : c.chords)
            song.sections.getReference (0).chords.add (ch);

        // Each case works on its own copy, because the placement fields differ while the phrase
        // stays the same.
        auto block = phrase;
        block.atBars = c.atBars;
        block.lengthBars = c.lengthBars;
        EXPECT_EQ (describe (patternBlockEvents (block, makeChordTimeline (song), 0, false, c.barOffset)), c.events);
    }
}

TEST (PatternBlocks, FeaturePartsFollowTheKeyAndKeepTheirPlace)
{
    struct Case
    {
        const char* name;
        const char* songKey;
        std::function<void (FeatureTrack&)> change;
        const char* events;
    };

    // The notes stand at 960, 1920 and 2880 in the file. Unless the track keeps its place, the
    // first one moves to 0 and the others follow with the same spacing.
    const Case cases[] = {
        {"starts with its first note", "C", [] (FeatureTrack&) {}, "0:60 -480:60 960:62 -1440:62 1920:64 -2400:64"},
        {"follows from A up to C", "C",
         [] (FeatureTrack& f)
         {
             f.followKey = true;
             f.baseKey = "A";
         },
         "0:63 -480:63 960:65 -1440:65 1920:67 -2400:67"},
        {"follows from A down to E", "E",
         [] (FeatureTrack& f)
         {
             // From A to E is 7 semitones up or 5 down. The shorter way wins, so 60 becomes 55.
             f.followKey = true;
             f.baseKey = "A";
         },
         "0:55 -480:55 960:57 -1440:57 1920:59 -2400:59"},
        {"a base key alone does not move it", "E", [] (FeatureTrack& f) { f.baseKey = "A"; },
         "0:60 -480:60 960:62 -1440:62 1920:64 -2400:64"},
        {"keeps its place from bar 2", "C",
         [] (FeatureTrack& f)
         {
             // Starting from bar 2 takes one bar of 1920 ticks off every time, which brings the
             // second note to 0 and the third to 960.
             f.keepPlace = true;
             f.fromBar = 2;
         },
         "--480:60 0:62 -480:62 960:64 -1440:64"},
        {"keeps its place one beat late", "C",
         [] (FeatureTrack& f)
         {
             // The leading silence of the file is kept, and one lead beat adds 480 ticks, so the
             // first note moves from 960 to 1440.
             f.keepPlace = true;
             f.leadBeats = 1.0;
         },
         "1440:60 -1920:60 2400:62 -2880:62 3360:64 -3840:64"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto song = songOf ({});
        song.key = c.songKey;
        FeatureTrack feature;
        feature.midi = midiOf ({{960, 480, 60, 90}, {1920, 480, 62, 90}, {2880, 480, 64, 90}});
        c.change (feature);
        EXPECT_EQ (describe (featureTrackEvents (song, feature)), c.events);
    }

    // With a time signature at the start, the bar of keepPlace is the file's bar: 3/4 is 1440 ticks.
    std::vector<chordmiditest::Event> events = {{0, 0, juce::MidiMessage::timeSignatureMetaEvent (3, 4)},
                                                {0, 2880, juce::MidiMessage::noteOn (1, 60, (juce::uint8)90)},
                                                {0, 3360, juce::MidiMessage::noteOff (1, 60)}};
    FeatureTrack waltz;
    waltz.midi = chordmiditest::bytesOf (chordmiditest::midiFileOf (events));
    waltz.keepPlace = true;
    // Two bars of 1440 ticks lie before bar 3, so the note at 2880 lands on 0. With bars of 1920
    // it would have landed before the start.
    waltz.fromBar = 3;
    EXPECT_EQ (describe (featureTrackEvents (songOf ({}), waltz)), "0:60 -480:60");
}
