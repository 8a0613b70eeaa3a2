/*
 * Checks the chord lane's conversions by feeding small literal chord lists to free functions and
 * comparing whole results. Chords and markers become a text chart with a meter and a tempo, chord
 * text becomes beats on the track, and chords become MIDI notes or clipboard entries. The lane's
 * menu is checked as a function of where it opened, what is selected and how many chords are held.
 * Positions and lengths are in quarter-note beats, and most tests flatten the result into a string
 * so that order and spacing are compared together.
 */
#include "timeline/ChordChart.h"
#include "timeline/ChordClipboard.h"
#include "timeline/ChordLaneMenu.h"

#include <gtest/gtest.h>

namespace
{
using Chords = std::vector<zell::ChordTrackChord>;

zell::ChordTrackChord chord (const char* name, double start, double length)
{
    return {name, start + length, start};
}

/** C for 4 beats, Am for 4, F and G for 2 each, C for 4, from a start beat. */
Chords progression (double from = 0.0, double scale = 1.0)
{
    // Scaling shrinks starts and lengths alike, so the chords stay end to end: at 0.75 they start
    // at 0, 3, 6, 7.5 and 9 and finish at beat 12, which is four bars of 6/8.
    return {chord ("C", from, 4 * scale), chord ("Am", from + 4 * scale, 4 * scale),
            chord ("F", from + 8 * scale, 2 * scale), chord ("G", from + 10 * scale, 2 * scale),
            chord ("C", from + 12 * scale, 4 * scale)};
}

// Section names and chord lines are parallel arrays matched by index. The loop follows the names,
// and a name without a line would show as an empty one, since a StringArray gives an empty string
// for an index out of range.
juce::String chartText (const zell::ChordChart& chart)
{
    juce::StringArray lines;

    for (int i = 0; i < chart.sectionNames.size(); ++i)
        lines.add (chart.sectionNames[i] + ": " + chart.chordLines[i]);

    return lines.joinIntoString ("\n");
}
} // namespace

// The chart sent to Riffmill: slots of one denominator note from the bar of the first chord, bars of numerator
// slots, sections started or named by the markers nearest chord slot.
TEST (ChordChart, LaysChordsIntoSlotsBarsAndSections)
{
    // Chords and markers stay in quarter-note beats whatever the denominator is; only the chart's
    // slots change. In 6/8 a slot is 4 / 8 = 0.5 beat, so a chord of 3 beats fills six slots.
    struct Case
    {
        const char* name;
        Chords chords;
        std::vector<zell::ChartMarker> markers;
        int numerator, denominator;
        const char* chart;
    };

    // A chord's name takes its first slot and a slash each slot after it. Starting two beats late
    // leaves two slashes in front, and the 18 slots end in a half bar that is not filled up,
    // whereas a lone half-beat chord still gets a full bar. The marker at 9 is equally far from F
    // at 8 and G at 10, so F starts the Bridge. A section at G on beat 10 ends the bar before it
    // after two slots and counts its own bars from G, which puts C in the middle of its first bar.
    const Case cases[] = {
        {"4/4", progression(), {}, 4, 4, "Verse: C / / / | Am / / / | F / G / | C / / /"},
        {"two beats later", progression (2.0), {}, 4, 4, "Verse: / / C / | / / Am / | / / F / | G / C / | / /"},
        {"6/8: eighth-note slots", progression (0.0, 0.75), {}, 6, 8,
         "Verse: C / / / / / | Am / / / / / | F / / G / / | C / / / / /"},
        {"3/4", {chord ("D", 0, 3), chord ("A", 3, 3)}, {}, 3, 4, "Verse: D / / | A / /"},
        {"a short chord fills a bar", {chord ("E", 0, 0.5)}, {}, 4, 4, "Verse: E / / /"},
        {"a marker at the start names the first section", progression(), {{0.0, "Intro"}}, 4, 4,
         "Intro: C / / / | Am / / / | F / G / | C / / /"},
        {"a marker between chords goes to the nearer, the earlier on a tie", progression(), {{9.0, "Bridge"}}, 4, 4,
         "Verse: C / / / | Am / / /\nBridge: F / G / | C / / /"},
        {"a marker nearest the first chord adds nothing", progression(), {{1.0, "Early"}}, 4, 4,
         "Verse: C / / / | Am / / / | F / G / | C / / /"},
        {"a marker after the last slot is ignored", progression(), {{15.6, "Late"}}, 4, 4,
         "Verse: C / / / | Am / / / | F / G / | C / / /"},
        {"unnamed sections are numbered", progression(), {{0.0, "Intro"}, {4.0, ""}, {12.0, ""}}, 4, 4,
         "Intro: C / / /\nSection 2: Am / / / | F / G /\nSection 3: C / / /"},
        {"mid-bar sections cut bars from their chord", progression(), {{10.0, "Out"}}, 4, 4,
         "Verse: C / / / | Am / / / | F /\nOut: G / C / | / /"},
        {"the same slot twice keeps the first marker", progression(), {{4.0, "A"}, {4.2, "B"}}, 4, 4,
         "Verse: C / / /\nA: Am / / / | F / G / | C / / /"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The first section is called Verse unless a marker at its start names it, so "Verse" is
        // expected in cases without any markers as well.
        EXPECT_EQ (chartText (zell::chordChartOf (c.chords, c.markers, c.numerator, c.denominator)), c.chart);
    }

    // Only the chords starting in [from, to); none gives no section.
    EXPECT_EQ (chartText (zell::chordChartOf (progression(), {}, 4, 4, 4.0, 12.0)), "Verse: Am / / / | F / G /");
    // The last chord starts at beat 12, so nothing starts from 20 on. The result is then a chart
    // without sections, not a Verse with an empty line.
    EXPECT_TRUE (zell::chordChartOf (progression(), {}, 4, 4, 20.0, -1.0).sectionNames.isEmpty());
    EXPECT_TRUE (zell::chordChartOf ({}, {}, 4, 4).sectionNames.isEmpty());
}

// The meter is reduced to whole quarter notes per bar plus a compound flag, and the tempo to a
// whole number. Both round halves to the even neighbour, so the cases include halves that go up
// and halves that go down.
TEST (ChordChart, MeterAndTempoForRiffmill)
{
    struct Case
    {
        int numerator, denominator, beatsPerBar;
        bool compound;
    };

    // Beats per bar are numerator * 4 / denominator: 7/8 gives 3.5 and goes up to 4, 9/8 gives 4.5
    // and goes down to 4, and 3/8 gives 1.5 and goes up to 2. 1/16 gives 0.25 and is held at 1,
    // and 0/0 falls back to 4. Threes over 8 are compound, but 3/4 is not.
    for (const auto& c : {Case{4, 4, 4, false}, Case{6, 8, 3, true}, Case{7, 8, 4, false}, Case{9, 8, 4, true},
                          Case{3, 8, 2, true}, Case{3, 4, 3, false}, Case{1, 16, 1, false}, Case{0, 0, 4, false}})
    {
        SCOPED_TRACE (juce::String (c.numerator) + "/" + juce::String (c.denominator));
        const auto meter = zell::riffmillMeterOf (c.numerator, c.denominator);
        EXPECT_EQ (meter.beatsPerBar, c.beatsPerBar);
        EXPECT_EQ (meter.compound, c.compound);
    }

    EXPECT_EQ (zell::riffmillTempoOf (120.0), 120);
    // Of the two halves, 120.5 goes down and 121.5 goes up, which tells rounding to even apart
    // from always rounding up or down.
    EXPECT_EQ (zell::riffmillTempoOf (120.5), 120);
    EXPECT_EQ (zell::riffmillTempoOf (121.5), 122);
}

// Chord text onto the track: bars of whole beats (halves to even), chords laid end to end from beat 0.
TEST (ChordChart, ChordTextBecomesBeatsFromTheSongStart)
{
    // 0.5 would round to 0, the even neighbour, but a bar is never shorter than one beat.
    for (const auto& [quarters, beats] : {std::pair{4.0, 4}, {3.0, 3}, {3.5, 4}, {2.5, 2}, {1.5, 2}, {0.5, 1}})
        EXPECT_EQ (zell::chordTextBeatsPerBar (quarters), beats) << quarters;

    const auto list = zell::chordListFromText ("| C | Am | F  G | C |", 4);
    // The list comes back as a juce::var, whose getArray() is null when it holds no array, so this
    // must hold before the loop dereferences it.
    ASSERT_NE (list.getArray(), nullptr);
    juce::StringArray read;

    for (const auto& item : *list.getArray())
        read.add (item["name"].toString() + "@" + juce::String ((double)item["beat"]) + "+"
                  + juce::String ((double)item["beats"]));

    // Two chords in one bar share its beats, so F and G get 2 each of the 4. The bar lines at both
    // ends of the text add no empty bars, and C starts at beat 0.
    EXPECT_EQ (read.joinIntoString (" "), "C@0+4 Am@4+4 F@8+2 G@10+2 C@12+4");
    // The bar length sets the spacing: with 3 beats to a bar the second chord starts at beat 3.
    EXPECT_EQ (zell::chordListFromText ("| C | Am |", 3)[1]["beat"], juce::var (3.0));
    // Text with no chord in it still gives an array, only an empty one.
    EXPECT_TRUE (zell::chordListFromText ("% N.C. x2", 4).getArray()->isEmpty());
}

// Chords to MIDI: the root in the octave from note 48, each tone above it, at least 0.1 beat, unreadable names
// left out of the notes and the count.
TEST (ChordChart, ChordsBecomeNotesFromNote48)
{
    // Starts at a value no count can have, so the check below shows that the call has set it.
    int written = -1;
    // The 2.0 is taken off each start, so Am moves from beat 4 to 2 and G7 from 10 to 8. A is 48 +
    // 9 = 57 with C and E above it, and G is 48 + 7 = 55 with three tones above. G7's 0.05 beat is
    // raised to 0.1, and N.C. adds neither notes nor to the count.
    const auto notes = zell::chordNotesOf ({chord ("Am", 4, 4), chord ("N.C.", 8, 2), chord ("G7", 10, 0.05)}, 2.0,
                                           written);
    EXPECT_EQ (written, 2);
    EXPECT_EQ (notes, (std::vector<zell::ChordNote>{{57, 2, 4}, {60, 2, 4}, {64, 2, 4}, {55, 8, 0.1}, {59, 8, 0.1},
                                                    {62, 8, 0.1}, {65, 8, 0.1}}));
    EXPECT_EQ (zell::chordNamesAsText (progression()), "C Am F G C");
}

// The chord clipboard keeps the copied chords' spacing from the earliest, in start order, never under a quarter
// beat; the toasts count chords.
TEST (ChordClipboard, KeepsSpacingAndSaysHowMany)
{
    // Each chord is given here as name, start and end, out of order on purpose to show the
    // sorting. C at 8 is the earliest and becomes 0, E moves to 2 with its 0.1 beat raised to
    // 0.25, and G moves to 14 - 8 = 6.
    const auto entries = zell::chordClipboardOf ({{"G", 14, 16}, {"C", 8, 10}, {"E", 10, 10.1}});
    EXPECT_EQ (entries, (std::vector<zell::ChordClipboardEntry>{{"C", 0, 2}, {"E", 2, 0.25}, {"G", 6, 2}}));
    EXPECT_TRUE (zell::chordClipboardOf ({}).empty());

    EXPECT_EQ (zell::copiedChordsMessage (1), "Copied 1 chord.");
    EXPECT_EQ (zell::copiedChordsMessage (3), "Copied 3 chords.");
    EXPECT_EQ (zell::pastedChordsMessage (1), "Pasted 1 chords at the playhead.");
}

// The chord lane's menu on a chord, on a selection of several and on empty lane, with and without chords held.
TEST (ChordLaneMenu, OffersItsItemsByWhereItOpened)
{
    // Writes each row as its id, an "(off)" mark when it is disabled, and its text, so one
    // comparison covers order, ids, separators and what can be clicked.
    const auto describe = [] (const zell::HeaderMenu& menu)
    {
        juce::StringArray rows;

        for (const auto& entry : menu)
            rows.add (entry.kind == zell::HeaderMenuEntry::Kind::separator
                          ? juce::String ("-")
                          : juce::String (entry.id) + (entry.enabled ? " " : " (off) ") + entry.text);

        return rows.joinIntoString ("|");
    };

    const auto conform = "7 (off) Conform whole song to chords (not available yet)";
    // These three rows close the menu in every case below, whatever is selected.
    const auto outs = juce::String ("3 Send all chords to Riffmill|4 Chords to MIDI (new track)|5 Copy chords as text");

    struct Case
    {
        const char* name;
        zell::ChordLaneMenuState state;
        juce::String rows;
    };

    // Delete and change rows need a chord under the click, while copying needs only a selection,
    // so it is offered on empty lane too. The playhead paste row appears once chords are held, and
    // its number is the last value of the state. Pasting from text comes after the conform row on
    // a chord but before it on empty lane.
    const Case cases[] = {
        {"one chord", {true, 1, true, 0},
         juce::String ("1 Change chord...|2 Delete chord|9 Copy chord|-|") + conform
             + "|-|8 Paste chords from text (replaces all)...|" + outs},
        {"a selection of three, two held", {true, 3, true, 2},
         juce::String ("6 Delete 3 selected chords|9 Copy 3 selected chords|10 Paste 2 chords at playhead|-|")
             + conform + "|-|8 Paste chords from text (replaces all)...|" + outs},
        {"empty lane, nothing selected or held", {false, 0, false, 0},
         juce::String ("8 Paste chords from text (replaces all)...|-|") + conform + "|-|" + outs},
        {"empty lane, one selected", {false, 1, false, 0},
         juce::String ("9 Copy 1 selected chord|-|8 Paste chords from text (replaces all)...|-|") + conform + "|-|"
             + outs},
        {"empty lane, two selected, one held", {false, 2, false, 1},
         juce::String ("9 Copy 2 selected chords|10 Paste 1 chords at playhead|-|8 Paste chords from text (replaces "
                       "all)...|-|")
             + conform + "|-|" + outs},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (describe (zell::chordLaneMenu (c.state)), c.rows);
    }

    // Several chords must be selected and the state's third value must be set as well; the next
    // two checks take away one of these at a time.
    EXPECT_TRUE (zell::chordLaneMenuIsForSelection ({true, 2, true, 0}));
    EXPECT_FALSE (zell::chordLaneMenuIsForSelection ({true, 2, false, 0}));
    EXPECT_FALSE (zell::chordLaneMenuIsForSelection ({true, 1, true, 0}));
}
