/*
 * Works out what a chord button shows and does from plain data, without touching a component. The
 * text and mark functions read a chord and its section's patterns, the drop function turns mouse
 * and button positions into an insertion index, and the fill reader sorts the notes of a MIDI file
 * into drum rows. The functions keep no state between calls.
 */
#include "riffmill/ui/ChordButtonRules.h"

#include "app/PrettifyName.h"
#include "riffmill/model/ChordNames.h"
#include "riffmill/patterns/DrumBarReader.h"

namespace riffmill
{
namespace
{
bool isChosenFill (const juce::String& choice)
{
    return choice.isNotEmpty() && choice != "none";
}

// The leading blank belongs to the mark, so it can be appended straight to a label.
juce::String sign (juce::juce_wchar c)
{
    return " " + juce::String::charToString (c);
}

// Keeps a row sorted and free of duplicates: notes 38 and 40 on step 4 both go to the snare, which
// then holds 4 once.
void addStep (StepList& row, int step)
{
    juce::DefaultElementComparator<int> byValue;

    if (!row.contains (step))
        row.addSorted (byValue, step);
}
/** The row of a fill that a General MIDI note sounds in, or null for a note with no fill drum. */
StepList* fillRowFor (UserFillPattern& fill, int note)
{
    // Pairs a note number with the member it fills, so several notes can share a row. The returned
    // pointer points into the fill that was passed in.
    static const std::pair<int, StepList UserFillPattern::*> rows[]{
        {38, &UserFillPattern::snare},     {40, &UserFillPattern::snare},    {48, &UserFillPattern::tomHi},
        {50, &UserFillPattern::tomHi},     {45, &UserFillPattern::tomMid},   {47, &UserFillPattern::tomMid},
        {41, &UserFillPattern::tomLo},     {43, &UserFillPattern::tomLo},    {49, &UserFillPattern::crash},
        {52, &UserFillPattern::crash},     {55, &UserFillPattern::crash},    {57, &UserFillPattern::crash},
        {37, &UserFillPattern::sideStick}, {53, &UserFillPattern::crashBell}};

    for (const auto& [rowNote, row] : rows)
        if (rowNote == note)
            return &(fill.*row);

    return nullptr;
}
} // namespace

juce::String chordLengthMark (const Chord& chord)
{
    const auto bars = chord.barFraction;

    // Without a positive fraction, the split flag alone decides between a half mark and none.
    if (bars <= 0.0)
        return chord.split ? sign (0x00bd) : juce::String();

    // Near-whole lengths count as a full bar and get no mark; 0.9 falls through and shows three
    // quarters.
    if (bars >= 0.95)
        return {};

    // This limit and the ones below lie midway between neighbouring fractions, so the nearest sign
    // wins: (3/4 + 2/3) / 2 is about 0.708. A length of 0.67 fails this test, passes the next and
    // shows two thirds.
    if (bars > 0.708)
        return sign (0x00be);
    if (bars > 0.583)
        return sign (0x2154);
    if (bars > 0.417)
        return sign (0x00bd);
    if (bars > 0.292)
        return sign (0x2153);

    return sign (0x00bc);
}

juce::String chordButtonText (const Chord& chord, bool firstInSection, bool lastInSection,
                              const LanePatterns& sectionPatterns)
{
    auto text = chordLabel (chord) + chordLengthMark (chord);

    // One asterisk stands for either cause, the chord's own fill or the section's. A half-bar
    // chord labelled C with a fill and punch 1 reads "C ½ * H".
    if (chord.fill || (lastInSection && isChosenFill (sectionPatterns.fill)))
        text << " *";

    if (firstInSection && isChosenFill (sectionPatterns.fillIn))
        text = "* " + text;

    // The numbers are those the chord editor stores: 1 hold, 2 shot, 3 rest. Other values add
    // nothing.
    switch (chord.punch)
    {
    case 1:
        text << " H";
        break;
    case 2:
        text << " S";
        break;
    case 3:
        text << " R";
        break;
    default:
        break;
    }

    return text;
}

ChordPatternMarks chordPatternMarks (const Chord& chord)
{
    ChordPatternMarks marks;
    juce::String lines;

    // The entries refer to the chord's own strings, so the table must not outlive this call.
    const struct
    {
        const juce::String& pattern;
        const char* letter;
        const char* lane;
    } lanes[] = {{chord.pianoPat, "P", "Piano"}, {chord.guitarPat, "G", "Guitar"}, {chord.drumsPat, "D", "Drums"}};

    for (const auto& lane : lanes)
    {
        if (lane.pattern.isEmpty())
            continue;

        marks.letters << lane.letter;
        // A piano pattern of "off" gives the letter P and the line "Piano: off on this chord", so
        // a silenced lane is marked too.
        lines << "\n"
              << lane.lane << ": "
              << (lane.pattern == "off" ? juce::String ("off on this chord") : zell::prettifyName (lane.pattern));
    }

    marks.tooltip = "Click to edit, drag to reorder, right-click to copy/paste; drop a .mid on this chord = a fill on "
                    "this bar";

    if (lines.isNotEmpty())
        marks.tooltip << "\nThis chord's own patterns:" << lines;

    return marks;
}

int chordDropIndexFor (const std::vector<juce::Point<int>>& centres, juce::Point<int> mouse)
{
    if (centres.empty())
        return 0;

    // Distance counts both axes, so buttons on different lines are told apart.
    size_t nearest = 0;
    auto best = mouse.getDistanceFrom (centres[0]);

    for (size_t i = 1; i < centres.size(); ++i)
        if (const auto distance = mouse.getDistanceFrom (centres[i]); distance < best)
        {
            best = distance;
            nearest = i;
        }

    // The result is an insertion index from 0 to the number of buttons. With centres at x 50 and
    // 150 on one line, a mouse at 120 is nearest the second but left of it and gives 1; at 150 it
    // gives 2.
    return (int)nearest + (mouse.x >= centres[nearest].x ? 1 : 0);
}

std::vector<ChordMenuItem> chordMenuItems (int clipboardCount, bool lastInSection)
{
    // The empty entries keep id 0 and so become separators. Paste needs a filled clipboard, and
    // deleting to the end needs a chord after this one.
    return {{chordMenuCopy, "Copy chord"},
            {chordMenuCopyToEnd, "Copy from here to end"},
            {chordMenuCopyAll, "Copy all chords in section"},
            {},
            {chordMenuPaste, "Paste after (" + juce::String (clipboardCount) + ")", clipboardCount > 0},
            {},
            {chordMenuCut, "Cut chord"},
            {chordMenuDelete, "Delete chord"},
            {chordMenuDeleteToEnd, "Delete from here to end", !lastInSection}};
}

std::optional<UserFillPattern> readFillFromMidi (const juce::File& file, juce::String* unreadable)
{
    const auto read = readMidiNoteSteps (file, unreadable);

    if (!read.has_value())
        return std::nullopt;

    UserFillPattern fill;
    auto taken = false;

    for (const auto& [note, step] : read->notes)
    {
        // Four quarter notes hold the sixteenths 0 to 15; a note on step 16 already belongs to the
        // next bar.
        if (step < 0 || step > 15)
            continue;

        if (auto* row = fillRowFor (fill, note))
        {
            addStep (*row, step);
            taken = true;
        }
    }

    // A file that was read but has no usable note, for example one holding only note 36, gives no
    // fill instead of an empty one.
    if (!taken)
        return std::nullopt;

    return fill;
}
} // namespace riffmill
