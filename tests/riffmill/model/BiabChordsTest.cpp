/*
 * Checks how chord labels are respelled, how chord names become MIDI notes, and how timed chords
 * become rows of bar text. For the bar text, a MIDI band file supplies the meters, the chord
 * events fill the slots of the bars, and section marks add part letters. Chord times count quarter
 * notes, while the meter changes passed to bedWithMeters are in ticks, 480 to a quarter note.
 */
#include "ChordMidiTestSupport.h"

#include "riffmill/model/BiabChords.h"

#include <gtest/gtest.h>

using chordmiditest::bedWithMeters;

namespace
{
juce::Array<riffmill::MidiChordEvent> chordsOf (std::initializer_list<riffmill::MidiChordEvent> events)
{
    return juce::Array<riffmill::MidiChordEvent> (events);
}

riffmill::SectionMark mark (const char* id, double startBeat)
{
    riffmill::SectionMark m;
    m.id = id;
    m.startBeat = startBeat;
    return m;
}
} // namespace

TEST (BiabChords, NamesQualitiesAsBandInABoxSpellsThem)
{
    // The slash in 6/9 belongs to the quality and not to a bass note, so C6/9/E becomes C69/E. A
    // lower-case bass is not accepted, and then the whole label stays as it was, maj7 included.
    const std::pair<const char*, const char*> cases[] = {
        {"C#maj7/G#", "C#Maj7/G#"}, {"Faug", "F+"},     {"Dsus4", "Dsus"},
        {"G7sus4", "G7sus"},        {"Cadd9", "Cadd2"}, {"C6/9", "C69"},
        {"C6/9/E", "C69/E"},        {"Am7b5", "Am7b5"}, {"Em", "Em"},
        {"Bbmaj9", "BbMaj9"},       {"A#", "A#"},       {"D/F#", "D/F#"},
        {"Cmaj7/e", "Cmaj7/e"},     {"", ""},
    };

    for (const auto& [label, expected] : cases)
    {
        SCOPED_TRACE (label);
        EXPECT_EQ (riffmill::biabChordName (label), expected);
    }
}

TEST (BiabChords, SoundsANameWithBassBelowAndRootFromMiddleC)
{
    struct Case
    {
        const char* name;
        std::vector<int> notes;
    };

    // The root lies between 60 and 71 and the bass in the octave below: Am/E has its root at 60 +
    // 9 = 69 and its bass at 48 + 4 = 52. C9 and C13 sound as a plain seventh chord, while C69 and
    // Cadd2 do add the 74. An unreadable name gives no notes.
    const Case cases[] = {
        {"C", {60, 64, 67}},         {"Am/E", {52, 69, 72, 76}},
        {"G7sus", {67, 72, 74, 77}}, {"C69", {60, 64, 67, 69, 74}},
        {"Bdim", {71, 74, 77}},      {"F+", {65, 69, 73}},
        {"Bb", {70, 74, 77}},        {"Cb", {71, 75, 78}},
        {"CMaj7", {60, 64, 67, 71}}, {"CMaj9", {60, 64, 67, 71}},
        {"C9", {60, 64, 67, 70}},    {"C13", {60, 64, 67, 70}},
        {"Cm9", {60, 63, 67, 70}},   {"Cadd2", {60, 64, 67, 74}},
        {"Cm6", {60, 63, 67, 69}},   {"Cm7b5", {60, 63, 66, 70}},
        {"Csus2", {60, 62, 67}},     {"Csus", {60, 65, 67}},
        {"D/F#", {54, 62, 66, 69}},  {"x7", {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto notes = riffmill::chordNotesFromName (c.name);
        EXPECT_EQ (std::vector<int> (notes.begin(), notes.end()), c.notes);
    }

    // B# wraps round from 12 to 0, and a lower-case letter is not a note name.
    EXPECT_EQ (riffmill::pitchClassOfName ("B#"), 0);
    EXPECT_EQ (riffmill::pitchClassOfName ("c"), -1);
}

TEST (BiabChords, BarTextOfTheWorkedExample)
{
    // Nothing starts between beats 8 and 12, so the third bar stays blank.
    const auto chords = chordsOf ({{0.0, 4.0, "C"}, {4.0, 2.0, "G"}, {6.0, 2.0, "Am"}, {12.0, 4.0, "F"}});
    bool mixed = true;

    EXPECT_EQ (riffmill::biabBarsFromBed (bedWithMeters ({{0.0, 4, 4}}), chords, {mark ("Verse", 0.0)}, &mixed),
               "|a) C / / / | G / Am / |  | F / / / |\n");
    EXPECT_FALSE (mixed);

    // No time signature at all counts as 4/4; an unreadable band file too.
    EXPECT_EQ (riffmill::biabBarsFromBed ({}, chords, {}), "| C / / / | G / Am / |  | F / / / |\n");
    EXPECT_EQ (riffmill::biabBarsFromBed (juce::MemoryBlock ("junk", 4), chords, {}),
               "| C / / / | G / Am / |  | F / / / |\n");
}

TEST (BiabChords, BarLengthsAndSlotsFollowTheMeter)
{
    struct Case
    {
        const char* name;
        std::vector<std::tuple<double, int, int>> meters;
        juce::Array<riffmill::MidiChordEvent> chords;
        const char* expected;
        bool mixed;
    };

    // A lone 6/8 meter is written in pairs of bars, with four slots of 1.5 quarter notes: Gsus at
    // 3 falls into the third slot. After a 4/4 part, 12/8 has six slots of one quarter note
    // instead, so Em, three quarter notes into its bar, takes the fourth. A row of text holds four
    // bars, and blank bars before the first chord are dropped.
    const Case cases[] = {
        {"3/4", {{0, 3, 4}}, chordsOf ({{0, 3, "C"}, {3, 2, "G"}, {5, 1, "D7"}}), "| C / / | G / D7 |\n", false},
        {"6/8 throughout as 12/8",
         {{0, 6, 8}, {480 * 12, 6, 8}},
         chordsOf ({{0, 3, "C"}, {3, 3, "Gsus4"}, {6, 6, "Am"}}),
         "| C / Gsus / | Am / / / |\n",
         false},
        {"2/2 counts four", {{0, 2, 2}}, chordsOf ({{0, 2, "C"}, {2, 2, "F"}}), "| C / F / |\n", false},
        {"5/8 has two", {{0, 5, 8}}, chordsOf ({{0, 1.25, "C"}, {1.25, 1.25, "G"}}), "| C G |\n", false},
        {"7/8 has four", {{0, 7, 8}}, chordsOf ({{0, 3.5, "C"}}), "| C / / / |\n", false},
        {"4/4 then 12/8",
         {{0, 4, 4}, {480 * 4, 12, 8}},
         chordsOf ({{0, 4, "C"}, {4, 3, "G"}, {7, 3, "Em"}}),
         "| C / / / | G / / Em / / |\n",
         true},
        {"later chord in a slot wins",
         {{0, 4, 4}},
         chordsOf ({{0, 0.5, "C"}, {0.5, 3.5, "Dm"}}),
         "| Dm / / / |\n",
         false},
        {"ends on a bar line",
         {{0, 4, 4}},
         chordsOf ({{0, 8, "C"}, {8, 8, "G"}, {16, 8, "Am"}, {24, 8, "F"}, {32, 4, "C"}}),
         "| C / / / |  | G / / / |  |\n| Am / / / |  | F / / / |  |\n| C / / / |\n",
         false},
        {"starts late, dropped past the end",
         {{0, 4, 4}},
         chordsOf ({{8, 4, "E"}, {12, -2, "A"}}),
         "| E / / / |\n",
         false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Starts as the opposite of the expected value, so the check fails if the call does not
        // write it.
        bool mixed = !c.mixed;
        EXPECT_EQ (riffmill::biabBarsFromBed (bedWithMeters (c.meters), c.chords, {}, &mixed), c.expected);
        EXPECT_EQ (mixed, c.mixed);
    }
}

TEST (BiabChords, SectionsMarkTheBarsTheyStartOn)
{
    // Pre-Chorus gets the letter a although it contains the word chorus; the other three marked
    // sections get b. The tiny offset on Bridge 2 still counts as the bar line at 12, but Outro at
    // 18 lies inside the bar that starts at 16, which stays unmarked.
    const auto chords = chordsOf ({{0, 4, "C"}, {4, 4, "F"}, {8, 4, "G"}, {12, 4, "Am"}, {16, 4, "C"}});
    const juce::Array<riffmill::SectionMark> sections{mark ("Pre-Chorus", 0.0), mark ("Big CHORUS", 4.0),
                                                      mark ("Guitar Solo", 8.0), mark ("Bridge 2", 12.0 + 1e-9),
                                                      mark ("Outro", 18.0)};

    EXPECT_EQ (riffmill::biabBarsFromBed (bedWithMeters ({{0, 4, 4}}), chords, sections),
               "|a) C / / / |b) F / / / |b) G / / / |b) Am / / / |\n| C / / / |\n");
    // Without chords there is no text at all, whatever sections are given.
    EXPECT_EQ (riffmill::biabBarsFromBed (bedWithMeters ({{0, 4, 4}}), {}, sections), "");
}
