/*
 * Tests how a chord timeline becomes a piano part, from single voicing functions up to whole
 * songs. Lower-level tests call voiceIntervals, applyInversion and leftHandVoicing directly.
 * Others hand slots and a style to makePianoPart, and the song tests first run makeChordTimeline
 * and resolveStyle, so that the meter and the splitting of bars count too. Expected notes hold
 * start, end, pitch, velocity and flag, with 480 ticks to a quarter note and 120 to a step. User
 * patterns must be registered before the render that names them.
 */
#include "riffmill/engine/PianoPart.h"

#include "riffmill/engine/PatternCatalogue.h"
#include "riffmill/engine/PianoFigures.h"
#include "riffmill/model/ChordNames.h"

#include "PianoTestNotes.h"
#include "UserRegistryGuard.h"

#include <gtest/gtest.h>

namespace riffmill
{
namespace
{
using test::PianoNote;
using Notes = test::PianoNotes;
using test::chordOf;
using test::sorted;
using test::operator+;

// Expected velocity with default dynamics: the base plus the accent of the step inside the slot.
// Tests built on songOf write plain numbers instead, because dynamics 0 removes the accent.
int hv (int base, int step)
{
    return test::plainVelocity (base, step);
}

// Makes a slot in a simple meter, by default one full 4/4 bar. The length is in quarter notes and
// may differ from the bar.
ChordSlot slotOf (const char* note, const char* quality, double beats = 4, int beatsPerBar = 4)
{
    ChordSlot s;
    s.note = note;
    s.quality = quality;
    s.lengthBeats = beats;
    s.beatsPerBar = beatsPerBar;
    s.meterBeats = beatsPerBar;
    s.sectionId = "Verse";
    return s;
}

// Takes the slot by value and returns the changed copy, so calls can be nested inside a table row.
// An inversion of -1 means that none was chosen, while 0 asks for root position.
ChordSlot withVoicing (ChordSlot s, const char* voicing, int inversion = -1)
{
    s.voicing = voicing;
    s.inversion = inversion;
    return s;
}

// Sets the song-wide pattern and voicing. A voicing on the chord itself has priority over the one
// given here.
ResolvedStyle pianoStyle (const juce::String& id, const juce::String& voicing = {})
{
    ResolvedStyle style;
    style.songParts.piano = id;
    style.songParts.voicing = voicing;
    return style;
}

// Skips the song model: the slots are given directly, so a 12/8 bar is not split and no section
// settings apply beyond those in the style.
Notes render (const ChordTimeline& timeline, const ResolvedStyle& style)
{
    return test::pianoNotesOf (makePianoPart (timeline, style, false));
}

Chord chord (const char* note, const char* quality = "maj")
{
    Chord c;
    c.note = note;
    c.quality = quality;
    return c;
}

// Builds a song with one section and its feel switched off, so expected notes can be exact. Meters
// count quarter notes: 3 with compound is 6/8, and 6 with compound is 12/8.
Song songOf (std::initializer_list<Chord> chords, int beatsPerBar, bool compound, const juce::String& pianoId)
{
    Song song;
    Section verse;
    verse.id = "Verse";
    for (const auto& c : chords)
        verse.chords.add (c);
    song.sections.add (verse);
    song.beatsPerBar = beatsPerBar;
    song.compound = compound;
    song.songLanePatterns.piano = pianoId;
    song.swing = 0.0;
    song.looseness = 0; // no timing spread
    song.dynamics = 0;  // no accents and no velocity spread: every velocity is its base
    return song;
}

// Runs the full path: the timeline lays the chords out in slots, the style is resolved from the
// same song, and both go to the part. Timeline and style must come from one song, or sections and
// meter would not agree.
Notes renderSong (const Song& song)
{
    return test::pianoNotesOf (makePianoPart (makeChordTimeline (song), resolveStyle (song), song.arranger));
}

// Fills the plain steps list, which makes this a one-hand pattern: its voicing name also decides
// how it plays, as block chords, an arpeggio or a roll.
UserPianoPattern oneHand (const char* name, const char* voicing, std::initializer_list<int> steps)
{
    UserPianoPattern p;
    p.name = name;
    p.voicing = voicing;
    p.steps = juce::Array<int> (steps);
    return p;
}

// Fills the hand lists and leaves the plain steps empty. Voices and tones pair up with steps by
// index, and a list may be shorter than its steps.
UserPianoPattern twoHands (const char* name, const char* voicing, std::initializer_list<int> lhSteps,
                           std::initializer_list<int> lhVoices, std::initializer_list<int> rhSteps,
                           std::initializer_list<int> rhTones, bool rollLh = false)
{
    UserPianoPattern p;
    p.name = name;
    p.voicing = voicing;
    p.lhSteps = juce::Array<int> (lhSteps);
    p.lhVoices = juce::Array<int> (lhVoices);
    p.rhSteps = juce::Array<int> (rhSteps);
    p.rhTones = juce::Array<int> (rhTones);
    p.rollLh = rollLh;
    return p;
}

class PianoPart : public test::UserRegistryTest
{
};
} // namespace

TEST (PianoVoicing, VoicedIntervalsByName)
{
    struct Case
    {
        std::vector<int> intervals;
        const char* voicing;
        std::vector<int> expected;
    };

    // rootless drops the root and, on a triad, adds the octave to keep three notes: 0 4 7 becomes
    // 4 7 12. shell keeps root, third and last tone. open lifts the third an octave (4 to 16) and
    // appends 12, so its result is not in rising order. The pattern name "blockOpen" passes
    // through unchanged here; a step pattern has to ask for the open voicing by another route.
    const Case cases[] = {
        {{0, 4, 7}, "rootless", {4, 7, 12}},     {{0, 4, 7, 10}, "rootless", {4, 7, 10}},
        {{0, 4, 7}, "shell", {0, 4, 7}}, // a triad's seventh is its fifth
        {{0, 4, 7, 10}, "shell", {0, 4, 10}},    {{0, 3, 7, 10}, "shell", {0, 3, 10}},
        {{0, 4, 7}, "open", {0, 7, 16, 12}},     {{0, 3, 7}, "open", {0, 7, 15, 12}},
        {{0, 4, 7, 11}, "close", {0, 4, 7, 11}}, {{0, 4, 7, 11}, "blockOpen", {0, 4, 7, 11}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.voicing);
        EXPECT_EQ (voiceIntervals (c.intervals, c.voicing), c.expected);
    }
}

TEST (PianoVoicing, InversionRotatesTheChosenToneToTheBottom)
{
    struct Case
    {
        const char* name;
        std::vector<int> notes;
        std::vector<int> intervals;
        int inversion;
        std::vector<int> expected;
    };

    // For the second inversion, 67 goes to the bottom and the others climb over it as 72 and 76;
    // that is too high, so everything drops 12 to 55 60 64. With no inversion the notes are not
    // even sorted. An index past the chord, or a tone that no note holds, changes nothing. In the
    // last row 120 would rise to 132 and is held at 127.
    const Case cases[] = {
        {"first inversion keeps its height", {60, 64, 67}, {0, 4, 7}, 1, {64, 67, 72}},
        {"second inversion climbs too far and drops an octave", {60, 64, 67}, {0, 4, 7}, 2, {55, 60, 64}},
        {"root position", {60, 64, 67}, {0, 4, 7}, 0, {60, 64, 67}},
        {"unsorted notes are sorted first", {67, 60, 64}, {0, 4, 7}, 1, {64, 67, 72}},
        {"seventh in the bass", {60, 64, 67, 70}, {0, 4, 7, 10}, 3, {58, 60, 64, 67}},
        {"no inversion chosen", {67, 60, 64}, {0, 4, 7}, -1, {67, 60, 64}},
        {"an index past the chord", {60, 64, 67}, {0, 4, 7}, 3, {60, 64, 67}},
        {"no note holds the tone", {64, 67}, {0, 4, 7}, 0, {64, 67}},
        {"notes stay MIDI notes", {120, 124, 127}, {0, 4, 7}, 1, {124, 127, 127}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // applyInversion edits the vector it is given, so it works on a copy of the const row.
        auto notes = c.notes;
        applyInversion (notes, 0, c.intervals, c.inversion);
        EXPECT_EQ (notes, c.expected);
    }
}

TEST (PianoVoicing, LeftHandStandsOnItsBassAndLeadsFromThePreviousHand)
{
    struct Case
    {
        const char* name;
        ChordSlot slot;
        std::vector<int> previous;
        std::vector<int> expected;
        // The upper notes in chord order (root, third, fifth) and not by pitch. The next chord is
        // led from them, so the call writes them back.
        std::vector<int> previousAfter;
    };

    auto cOverE = slotOf ("C", "maj");
    cOverE.bass = "E";

    // For C the bass is 48 and the hand holds 60 64 55, which sorts to 48 55 60 64. Led from
    // there, F takes 65 57 60, close to the old notes, instead of jumping to a fresh position. For
    // B the bass is 59 and the hand's root would land on it, so that root goes to 71 to keep four
    // separate notes.
    const Case cases[] = {
        {"C from nothing", slotOf ("C", "maj"), {}, {48, 55, 60, 64}, {60, 64, 55}},
        {"a slash bass", cOverE, {}, {52, 55, 60, 64}, {60, 64, 55}},
        {"the inversion's bass", withVoicing (slotOf ("C", "maj"), "", 1), {}, {52, 55, 60, 64}, {60, 64, 55}},
        {"F led from C", slotOf ("F", "maj"), {60, 64, 55}, {53, 57, 60, 65}, {65, 57, 60}},
        {"a note on the bass is raised an octave", slotOf ("B", "maj"), {}, {59, 63, 66, 71}, {71, 63, 66}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Read as the hand before the chord and overwritten with the hand after it, so the const
        // row has to be copied.
        auto previous = c.previous;
        const int root = noteIndex (c.slot.note);
        EXPECT_EQ (leftHandVoicing (c.slot, root, {0, 4, 7}, {0, 4, 7}, previous), c.expected);
        EXPECT_EQ (previous, c.previousAfter);
    }
}

TEST_F (PianoPart, VoicingsInversionsAndRegister)
{
    // The same value serves for the second chord of a row, because accents count from the start of
    // the slot and the chord begins at its own step 0.
    const int v = hv (62, 0);
    // Puts one voicing on both chords, so the two rows that use it differ only in whether the F is
    // led from the C.
    const auto cThenF = [] (const char* voicing) {
        return ChordTimeline{withVoicing (slotOf ("C", "maj"), voicing), withVoicing (slotOf ("F", "maj"), voicing)};
    };

    struct Case
    {
        const char* name;
        ChordTimeline timeline;
        juce::String styleVoicing;
        Notes expected;
    };

    // Cmaj7 without its root is 64 67 71; the 71 drops an octave and gives 59 64 67. After C, the
    // F of 65 69 72 becomes 60 65 69, so its notes move by 0, 1 and 2 semitones. Open chords skip
    // both adjustments and are stacked straight from their root, as 65 72 77 81 for F shows. A
    // close chord that follows a high open one is led from it and then pulled down into the
    // register.
    const Case cases[] = {
        {"close", {slotOf ("C", "maj")}, "", chordOf (0, 1920, {60, 64, 67}, v, 0)},
        {"the style's open voicing", {slotOf ("C", "maj")}, "open", chordOf (0, 1920, {60, 67, 72, 76}, v, 0)},
        {"rootless", {slotOf ("C", "maj7")}, "rootless", chordOf (0, 1920, {59, 64, 67}, v, 0)},
        {"shell", {slotOf ("C", "dom7")}, "shell", chordOf (0, 1920, {60, 64, 70}, v, 0)},
        {"the chord's voicing beats the style's",
         {withVoicing (slotOf ("C", "dom7"), "shell")},
         "open",
         chordOf (0, 1920, {60, 64, 70}, v, 0)},
        {"first inversion", {withVoicing (slotOf ("C", "maj"), "", 1)}, "", chordOf (0, 1920, {64, 67, 72}, v, 0)},
        {"open is neither led nor centred", {slotOf ("B", "maj")}, "open", chordOf (0, 1920, {71, 78, 83, 87}, v, 0)},
        {"close is voice-led to the nearest F", cThenF ("close"), "",
         chordOf (0, 1920, {60, 64, 67}, v, 0) + chordOf (1920, 3840, {60, 65, 69}, v, 0)},
        {"open is not voice-led", cThenF ("open"), "",
         chordOf (0, 1920, {60, 67, 72, 76}, v, 0) + chordOf (1920, 3840, {65, 72, 77, 81}, v, 0)},
        {"a chord led too high is brought back into the register",
         {withVoicing (slotOf ("B", "maj"), "open"), slotOf ("C#", "maj")},
         "",
         chordOf (0, 1920, {71, 78, 83, 87}, v, 0) + chordOf (1920, 3840, {61, 65, 68}, v, 0)},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (render (c.timeline, pianoStyle ("block", c.styleVoicing)), sorted (c.expected));
    }
}

TEST_F (PianoPart, StepPatternsUserAndBuiltIn)
{
    // Registered once for every row below. "comp" repeats a figure's name on purpose, "hits" lists
    // its steps backwards, "outside" has steps beyond both ends of a 16-step slot, and
    // "rolledLeft" leaves its voice list empty.
    setUserPianoPatterns ({
        oneHand ("hits", "blockClose", {8, 0}),
        oneHand ("up", "arpUp", {0, 4, 8, 12}),
        oneHand ("upDown", "arpUpDown", {0, 2, 4, 6, 8, 10, 12, 14}),
        oneHand ("roll", "rolled", {0}),
        oneHand ("wide", "blockOpen", {0}),
        oneHand ("outside", "blockClose", {0, 16, -4}),
        oneHand ("comp", "blockClose", {4}),
        oneHand ("empty", "blockClose", {}),
        twoHands ("hands", "close", {0, 8}, {1, 2}, {0, 4, 8, 12}, {1, 2, 3, 4}),
        twoHands ("rolledLeft", "close", {0}, {}, {}, {}, true),
        twoHands ("openLeft", "open", {0}, {3}, {}, {}),
    });

    struct Case
    {
        const char* name;
        const char* id;
        ChordSlot slot;
        Notes expected;
    };

    // Block hits last 180 ticks, with base 66 on step 0 and 74 elsewhere. Rolled notes enter 34
    // ticks apart, or 40 in the left hand, and gain 3 in base velocity each, yet end together. A
    // left-hand entry sounds until the next one or the slot's end: steps 0 and 8 give 0 to 960 and
    // 960 to 1920. Left-hand code 1 is the bass, 2 adds the fifth and 3 is the chord. Right-hand
    // tone 4 is the seventh, 82 on C7, and on a plain triad the octave, 84.
    const Case cases[] = {
        {"block hits in step order", "hits", slotOf ("C", "maj"),
         chordOf (0, 180, {60, 64, 67}, hv (66, 0), 0) + chordOf (960, 1140, {60, 64, 67}, hv (74, 8), 0)},
        {"an arpeggio from the line",
         "up",
         slotOf ("C", "maj"),
         {{0, 480, 60, hv (62, 0), 1},
          {480, 960, 64, hv (62, 4), 1},
          {960, 1440, 67, hv (62, 8), 1},
          {1440, 1920, 72, hv (62, 12), 1}}},
        {"up and down",
         "upDown",
         slotOf ("C", "maj"),
         {{0, 240, 60, hv (62, 0), 1},
          {240, 480, 64, hv (62, 2), 1},
          {480, 720, 67, hv (62, 4), 1},
          {720, 960, 72, hv (62, 6), 1},
          {960, 1200, 67, hv (62, 8), 1},
          {1200, 1440, 64, hv (62, 10), 1},
          {1440, 1680, 60, hv (62, 12), 1},
          {1680, 1920, 64, hv (62, 14), 1}}},
        {"rolled",
         "roll",
         slotOf ("C", "maj"),
         {{0, 1920, 60, hv (58, 0), 0}, {34, 1920, 64, hv (61, 0), 0}, {68, 1920, 67, hv (64, 0), 0}}},
        {"blockOpen opens the voicing", "wide", slotOf ("C", "maj"), chordOf (0, 180, {60, 67, 72, 76}, hv (66, 0), 0)},
        {"the chord's voicing beats the pattern's", "wide", withVoicing (slotOf ("C", "maj"), "close"),
         chordOf (0, 180, {60, 64, 67}, hv (66, 0), 0)},
        {"steps outside the slot are silent", "outside", slotOf ("C", "maj"),
         chordOf (0, 180, {60, 64, 67}, hv (66, 0), 0)},
        {"a user pattern named like a figure is a step pattern", "comp", slotOf ("C", "maj"),
         chordOf (480, 660, {60, 64, 67}, hv (74, 4), 0)},
        {"a user pattern without steps plays nothing", "empty", slotOf ("C", "maj"), {}},
        {"two hands: bass, bass and fifth, and the right hand's tones", "hands", slotOf ("C", "maj"),
         Notes{{0, 960, 48, hv (58, 0), 0}} + chordOf (960, 1920, {48, 55}, hv (58, 8), 0) +
             Notes{{0, 480, 72, hv (70, 0), 1},
                   {480, 960, 76, hv (70, 4), 1},
                   {960, 1440, 79, hv (70, 8), 1},
                   {1440, 1920, 84, hv (70, 12), 1}}},
        {"the seventh tone on a seventh chord", "hands", slotOf ("C", "dom7"),
         Notes{{0, 960, 48, hv (58, 0), 0}} + chordOf (960, 1920, {48, 55}, hv (58, 8), 0) +
             Notes{{0, 480, 72, hv (70, 0), 1},
                   {480, 960, 76, hv (70, 4), 1},
                   {960, 1440, 79, hv (70, 8), 1},
                   {1440, 1920, 82, hv (70, 12), 1}}},
        {"a rolled left-hand chord (missing voice codes play the chord)",
         "rolledLeft",
         slotOf ("C", "maj"),
         {{0, 1920, 48, hv (56, 0), 0},
          {40, 1920, 55, hv (59, 0), 0},
          {80, 1920, 60, hv (62, 0), 0},
          {120, 1920, 64, hv (65, 0), 0}}},
        {"an open left hand", "openLeft", slotOf ("A", "min"), chordOf (0, 1920, {57, 64, 69, 72}, hv (58, 0), 0)},
        {"built-in march grid", "marchPiano", slotOf ("C", "maj", 2, 2),
         Notes{{0, 480, 48, hv (58, 0), 0}} + chordOf (480, 960, {48, 55, 60, 64}, hv (58, 4), 0)},
        {"built-in stabs play in the left hand", "compStabs", slotOf ("C", "maj"),
         chordOf (0, 720, {48, 55, 60, 64}, hv (58, 0), 0) + chordOf (720, 1200, {48, 55, 60, 64}, hv (58, 6), 0) +
             chordOf (1200, 1920, {48, 55, 60, 64}, hv (58, 10), 0)},
        {"an unknown id plays arpUp",
         "noSuchPattern",
         slotOf ("C", "maj"),
         {{0, 480, 60, hv (70, 0), 1},
          {480, 960, 64, hv (70, 4), 1},
          {960, 1440, 67, hv (70, 8), 1},
          {1440, 1920, 72, hv (70, 12), 1}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The slot is played alone, so every row starts without a previous chord to lead from.
        EXPECT_EQ (render ({c.slot}, pianoStyle (c.id)), sorted (c.expected));
    }
}

// A 12/8 bar reaches the part as two slots of 12 steps. A pattern with a step above 11 is read as
// a whole bar, and each slot plays its own half.
TEST_F (PianoPart, TwelveEightPiecesPlayTheirHalfOfAWholeBarPattern)
{
    // "late" and "bassThenChord" reach past step 11 and "short" does not, which covers both sides
    // of that limit.
    setUserPianoPatterns ({
        oneHand ("late", "blockClose", {0, 14}),
        oneHand ("short", "blockClose", {0, 6}),
        twoHands ("bassThenChord", "close", {0, 12}, {1, 3}, {}, {}),
    });

    struct Case
    {
        const char* id;
        Notes expected;
    };

    // Step 14 of "late" is step 2 of the second half: 1440 + 2 * 120 = 1680. It sounds once, and
    // the second half has no hit at 1440. For "bassThenChord", step 12 becomes step 0 of the
    // second half, and the bass before it ends at the half, at 1440.
    const Case cases[] = {
        {"late", chordOf (0, 180, {60, 64, 67}, 66, 0) + chordOf (1680, 1860, {60, 64, 67}, 74, 0)},
        {"short", // no step above 11: each half plays the pattern
         chordOf (0, 180, {60, 64, 67}, 66, 0) + chordOf (720, 900, {60, 64, 67}, 74, 0) +
             chordOf (1440, 1620, {60, 64, 67}, 66, 0) + chordOf (2160, 2340, {60, 64, 67}, 74, 0)},
        {"bassThenChord", Notes{{0, 1440, 48, 58, 0}} + chordOf (1440, 2880, {48, 55, 60, 64}, 58, 0)},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        EXPECT_EQ (renderSong (songOf ({chord ("C")}, 6, true, c.id)), sorted (c.expected));
    }
}

TEST_F (PianoPart, PunchesPlayTheVoicedChord)
{
    struct Case
    {
        const char* name;
        const char* id;
        ChordSlot slot;
        int punch;
        Notes expected;
    };

    // A punch replaces the figure: comp would strike three times in this bar, but a hold is one
    // chord over the slot. A shot lasts 240 ticks or the slot if that is shorter, so 0.25 beats
    // give 120. The velocity is 96 without an accent. The flag follows the figure, except that a
    // held chord reaching below middle C under an arpeggio is flagged 0 throughout, its notes
    // above 60 included.
    const Case cases[] = {
        {"hold", "comp", slotOf ("C", "maj"), 1, chordOf (0, 1920, {60, 64, 67}, 96, 0)},
        {"shot", "comp", slotOf ("C", "maj"), 2, chordOf (0, 240, {60, 64, 67}, 96, 0)},
        {"a shot on a short slot lasts the slot", "comp", slotOf ("C", "maj", 0.25), 2,
         chordOf (0, 120, {60, 64, 67}, 96, 0)},
        {"rest", "comp", slotOf ("C", "maj"), 3, {}},
        {"a held chord under an arpeggio's middle C counts as chord notes", "arpUp", slotOf ("B", "maj"), 1,
         chordOf (0, 1920, {59, 63, 66}, 96, 0)},
        {"a short punch keeps the arpeggio's flag", "arpUp", slotOf ("C", "maj"), 2,
         chordOf (0, 240, {60, 64, 67}, 96, 1)},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto slot = c.slot;
        slot.punch = c.punch;
        EXPECT_EQ (render ({slot}, pianoStyle (c.id)), sorted (c.expected));
    }
}

TEST_F (PianoPart, SlotPatternChoiceAndSilentSlotsKeepTime)
{
    ResolvedStyle style = pianoStyle ("block");
    StyleParts chorus;
    // "off" set for a section silences its slots in the same way as "off" set on a single chord.
    chorus.piano = "off";
    style.sections["Chorus"] = chorus;

    auto silent = slotOf ("C", "maj");
    silent.pianoPat = "off";
    auto offSection = slotOf ("D", "maj");
    offSection.sectionId = "Chorus";
    auto ownComp = slotOf ("G", "maj", 2);
    ownComp.pianoPat = "comp";
    auto plain = slotOf ("G", "maj", 2);

    // Silent slots keep their time.
    const int v = hv (62, 0);
    // The two silent bars take 3840 ticks. ownComp then covers 3840 to 4800, two beats, in which
    // comp reaches only steps 0 and 6: 3840 and 3840 + 720 = 4560. The last slot has no pattern of
    // its own and goes back to the style's block.
    EXPECT_EQ (render ({silent, offSection, ownComp, plain}, style),
               sorted (chordOf (3840, 4020, {59, 62, 67}, hv (66, 0), 0) +
                       chordOf (4560, 4740, {59, 62, 67}, hv (74, 6), 0) + chordOf (4800, 5760, {59, 62, 67}, v, 0)));

    // With the piano off for the song, a chord's own pattern gives way to the section's.
    style.pianoOff = true;
    // The flag cancels the chord's own "comp" but does not mute the lane by itself: the style's
    // "block" still sounds.
    EXPECT_EQ (render ({ownComp}, style), chordOf (0, 960, {59, 62, 67}, v, 0));
}

TEST_F (PianoPart, SmallSongsInFourMeters)
{
    struct Case
    {
        const char* name;
        Song song;
        Notes expected;
    };

    // Bars last 1920 ticks in 4/4, 1440 in 3/4 and 6/8, and 2880 in 12/8, where the figure is
    // played once per half. Arpeggios and 6/8 stabs are not voice-led: after C the F starts on its
    // own root, 65, whereas "block" would move to 60 65 69. The waltz has the bass alone on beat
    // one and the left-hand chord on beats two and three.
    const Case cases[] = {
        {"4/4 arpeggio",
         songOf ({chord ("C"), chord ("F")}, 4, false, "arpUp"),
         {{0, 480, 60, 70, 1},
          {480, 960, 64, 70, 1},
          {960, 1440, 67, 70, 1},
          {1440, 1920, 72, 70, 1},
          {1920, 2400, 65, 70, 1},
          {2400, 2880, 69, 70, 1},
          {2880, 3360, 72, 70, 1},
          {3360, 3840, 77, 70, 1}}},
        {"3/4 waltz grid", songOf ({chord ("C"), chord ("G")}, 3, false, "waltzPiano"),
         Notes{{0, 480, 48, 58, 0}} + chordOf (480, 960, {48, 55, 60, 64}, 58, 0) +
             chordOf (960, 1440, {48, 55, 60, 64}, 58, 0) + Notes{{1440, 1920, 55, 58, 0}} +
             chordOf (1920, 2400, {55, 59, 62, 67}, 58, 0) + chordOf (2400, 2880, {55, 59, 62, 67}, 58, 0)},
        {"6/8 stabs", songOf ({chord ("C"), chord ("F")}, 3, true, "sixEightStab"),
         Notes{{0, 312, 48, 58, 0}, {720, 1032, 48, 50, 0}, {1440, 1752, 53, 58, 0}, {2160, 2472, 53, 50, 0}} +
             chordOf (0, 312, {60, 64, 67}, 70, 0) + chordOf (720, 1032, {60, 64, 67}, 60, 0) +
             chordOf (1440, 1752, {65, 69, 72}, 70, 0) + chordOf (2160, 2472, {65, 69, 72}, 60, 0)},
        {"12/8 triplets on both halves of the bar", songOf ({chord ("C")}, 6, true, "twelveEightTriplets"),
         chordOf (0, 216, {60, 64, 67}, 64, 0) + chordOf (240, 456, {60, 64, 67}, 50, 0) +
             chordOf (480, 696, {60, 64, 67}, 50, 0) + chordOf (720, 936, {60, 64, 67}, 64, 0) +
             chordOf (960, 1176, {60, 64, 67}, 50, 0) + chordOf (1200, 1416, {60, 64, 67}, 50, 0) +
             Notes{{0, 720, 48, 60, 0}, {720, 1440, 48, 60, 0}} + chordOf (1440, 1656, {60, 64, 67}, 64, 0) +
             chordOf (1680, 1896, {60, 64, 67}, 50, 0) + chordOf (1920, 2136, {60, 64, 67}, 50, 0) +
             chordOf (2160, 2376, {60, 64, 67}, 64, 0) + chordOf (2400, 2616, {60, 64, 67}, 50, 0) +
             chordOf (2640, 2856, {60, 64, 67}, 50, 0) + Notes{{1440, 2160, 48, 60, 0}, {2160, 2880, 48, 60, 0}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (renderSong (c.song), sorted (c.expected));
    }
}

// Checks rules that hold for any pattern instead of exact notes: the same input gives the same
// events, and times, pitches, velocities and flags stay in range.
TEST_F (PianoPart, EveryPatternIsDeterministicAndWellFormedInEveryMeter)
{
    // Beats per bar in quarter notes and the compound flag, so {3, true} is 6/8 and {6, true} is
    // 12/8. The 5 covers a bar that does not divide into halves of whole beats.
    for (const auto& meter :
         std::vector<std::pair<int, bool>>{{4, false}, {3, false}, {3, true}, {6, true}, {5, false}})
    {
        for (const auto& id : pianoPatternIds())
        {
            SCOPED_TRACE (id + " in " + juce::String (meter.first) + (meter.second ? " compound" : ""));

            auto song = songOf ({chord ("C"), chord ("A", "min7"), chord ("F", "maj9"), chord ("G", "dom7")},
                                meter.first, meter.second, id);
            // getReference edits the chord inside the song. A chord copied out, changed and not
            // put back would leave the song as it was.
            song.sections.getReference (0).chords.getReference (1).inversion = 2;
            song.sections.getReference (0).chords.getReference (2).bass = "A";
            song.sections.getReference (0).chords.getReference (3).split = true;
            song.sections.getReference (0).repeats = 2;
            // Strong looseness, dynamics and swing push starts and velocities towards their
            // limits, which is where missing clamps would show.
            song.looseness = 100;
            song.dynamics = 100;
            song.swing = 0.6;

            const auto timeline = makeChordTimeline (song);
            const auto style = resolveStyle (song);
            const auto events = makePianoPart (timeline, style, false);
            // The spread in timing and velocity must be computed from the input. A random source
            // that carried state from one call to the next would make the second part differ.
            EXPECT_EQ (events, makePianoPart (timeline, style, false));

            double songEnd = 0.0;
            // Each slot is rounded to whole ticks before adding, because rounding only the total
            // could give a different end when lengths are fractional.
            for (const auto& slot : timeline)
                songEnd += std::lround (slot.lengthBeats * 480.0);

            const auto notes = test::pianoNotesOf (events);
            // The range checks below pass trivially for an empty list, so a pattern that played
            // nothing must fail here.
            EXPECT_FALSE (notes.empty());

            for (const auto& n : notes)
            {
                EXPECT_GE (n.start, 0.0);
                // Equal start and end is allowed: a note may shrink to no length, but it must not
                // end before it begins.
                EXPECT_GE (n.end, n.start);
                // A note near the end may be played late, so its start has 100 ticks of leeway
                // past the last slot.
                EXPECT_LT (n.start, songEnd + 100.0);
                EXPECT_TRUE (n.pitch >= 0 && n.pitch <= 127) << n;
                EXPECT_TRUE (n.velocity >= 0 && n.velocity <= 127) << n;
                EXPECT_TRUE (n.flag == 0 || n.flag == 1) << n;
            }
        }
    }
}

TEST_F (PianoPart, BadSongsGiveAnEmptyOrSensiblePart)
{
    Song empty;
    EXPECT_TRUE (makePianoPart (makeChordTimeline (empty), resolveStyle (empty), false).empty());

    Song noChords;
    // A section without chords yields no slots, which must give the same empty part as a song
    // without sections.
    noChords.sections.add (Section());
    EXPECT_TRUE (makePianoPart (makeChordTimeline (noChords), resolveStyle (noChords), false).empty());

    // A chord of no length (a negative length counts as none) takes no time and sounds only notes of no length;
    // the figures that play on steps inside the slot sound nothing.
    for (const auto& id : pianoFigureIds())
    {
        SCOPED_TRACE (id);
        const auto notes = render ({slotOf ("C", "maj", -2), slotOf ("C", "maj", 0)}, pianoStyle (id));
        for (const auto& n : notes)
            EXPECT_EQ (n.end, n.start) << n;
        // These five sound only on steps that lie inside the slot, and a slot of no length has
        // none. The other figures still emit their notes, with the end at the start. A new figure
        // that plays on steps has to be added to this list.
        if (id == "comp" || id == "pulseStab" || id == "stride" || id == "sixEightStab" || id == "twelveEightTriplets")
            EXPECT_TRUE (notes.empty());
        else
            EXPECT_FALSE (notes.empty());
    }

    // A root the engine does not know counts as C, a quality it does not know as a major triad.
    EXPECT_EQ (render ({slotOf ("H", "weird")}, pianoStyle ("block")), chordOf (0, 1920, {60, 64, 67}, hv (62, 0), 0));

    // A meter out of range is clamped by the timeline and still plays inside its bars.
    const auto odd = renderSong (songOf ({chord ("C"), chord ("G")}, 0, false, "arpUp"));
    // The meter of 0 becomes 2 beats, so each chord lasts 960 ticks and arpUp fits four notes of
    // 240 into it: 2 * 4 = 8. The last one is the G chord's upper root, 79, from 1680 to 1920. The
    // assertion also protects the call to back().
    ASSERT_EQ (odd.size(), 8u);
    EXPECT_EQ (odd.back(), (PianoNote{1680, 1920, 79, 70, 1}));
}
} // namespace riffmill
