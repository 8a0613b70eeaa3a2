#include "riffmill/engine/PianoFigures.h"

#include "riffmill/engine/PianoPart.h"

#include <algorithm>
#include <cmath>

namespace riffmill
{
namespace
{
int roundAway (double value)
{
    return (int)std::lround (value);
}

/** The chord from its root at r + 60 up, then the octave. */
std::vector<int> lineOf (const PianoSlot& p)
{
    std::vector<int> line;
    for (const int i : p.intervals)
        line.push_back (p.root + 60 + i);
    line.push_back (p.root + 72);
    return line;
}

/** The line followed by the chord's upper tones an octave higher. */
std::vector<int> lineThenHighLine (const PianoSlot& p)
{
    auto cell = lineOf (p);
    for (const int i : p.intervals)
        if (i != 0)
            cell.push_back (p.root + 72 + i);
    return cell;
}

int intervalOr (const std::vector<int>& intervals, size_t index, int fallback)
{
    return index < intervals.size() ? intervals[index] : fallback;
}

/** A cell of fewer than three notes is walked as two. */
int cellCycle (const std::vector<int>& cell)
{
    return cell.size() < 3 ? 2 : (int)cell.size();
}

int cellNote (const std::vector<int>& cell, int index)
{
    return cell[(size_t)(index % (int)cell.size())];
}

std::vector<int> ascending (std::vector<int> notes)
{
    std::sort (notes.begin(), notes.end());
    return notes;
}

/** A time of a sixteenth step with the piano's extra looseness only. */
double extraStepTime (const PianoSlot& p, int step)
{
    return std::max (0.0, p.start + 120.0 * step + extraTiming (step, p.feel));
}

void chordAt (const PianoSlot& p, const std::vector<int>& pitches, double from, double to, int velocity)
{
    for (const int pitch : pitches)
        p.emit (from, to, pitch, velocity);
}

// Chord figures -----------------------------------------------------------------------------------------------

void stabs (const PianoSlot& p, std::initializer_list<int> steps, int noteLength, int firstBase, int otherBase)
{
    for (const int s : steps)
    {
        if (120 * s >= p.length)
            continue;

        const double at = p.stepTime (s);
        chordAt (p, p.voiced, at, at + noteLength, p.velocity (s == 0 ? firstBase : otherBase, s));
    }
}

void block (const PianoSlot& p)
{
    chordAt (p, p.voiced, p.start, p.start + p.length, p.velocity (62, 0));
}

void rolledChord (const PianoSlot& p)
{
    const auto notes = ascending (p.voiced);
    for (size_t j = 0; j < notes.size(); ++j)
        p.emit (p.start + 40.0 * (double)j, p.start + p.length, notes[j], p.velocity (56 + 3 * (int)j, 0));
}

void stride (const PianoSlot& p)
{
    for (const int s : {0, 4, 8, 12})
    {
        if (120 * s >= p.length)
            continue;

        const double at = extraStepTime (p, s);

        if (s % 8 == 0)
            p.emit (at, at + 312, p.bassNote(), p.velocity (64, s));
        else
            chordAt (p, p.voiced, at, at + 312, p.velocity (56, s));
    }
}

void sixEightStab (const PianoSlot& p)
{
    for (int s = 0; 120 * s < p.length; s += 6)
    {
        const double at = p.stepTime (s);
        p.emit (at, at + 312, p.bassNote(), p.velocity (s == 0 ? 58 : 50, s));

        const int chordVelocity = p.velocity (s == 0 ? 70 : 60, s);
        for (const int i : p.intervals)
            p.emit (at, at + 312, p.root + 60 + i, chordVelocity);
    }
}

void twelveEightTriplets (const PianoSlot& p)
{
    const double slotEnd = p.start + p.length;

    for (int s = 0; 120 * s < p.length - 1; s += 2)
    {
        const double at = extraStepTime (p, s);
        const bool beat = s % 6 == 0;
        chordAt (p, p.voiced, at, std::min (slotEnd, at + 216), p.velocity (beat ? 64 : 50, s));

        if (beat)
            p.emit (at, std::min (slotEnd, p.start + 120.0 * s + 720), p.bassNote(), p.velocity (60, s));
    }
}

// Line figures ------------------------------------------------------------------------------------------------

/** n notes spread evenly over the slot, each to the next one's time (or all held to the slot's end). */
void evenLine (const PianoSlot& p, const std::vector<int>& line, const std::vector<int>& order, int n, int base,
               bool heldToEnd)
{
    const double t = p.length;

    for (int j = 0; j < n; ++j)
    {
        const int offset = roundAway (j * t / n);
        const double at = std::max (0.0, p.start + offset + extraTiming (j, p.feel));
        const double end = heldToEnd ? p.start + t : p.start + roundAway ((j + 1) * t / n);
        const int index = order.empty() ? j : order[(size_t)(j % (int)order.size())];
        p.emit (at, end, cellNote (line, index), p.velocity (base, roundAway (offset / 120.0)));
    }
}

void arpUp (const PianoSlot& p, int perBar)
{
    evenLine (p, lineOf (p), {}, p.slot.barShare (perBar), 70, false);
}

void arpUpDown (const PianoSlot& p)
{
    const auto line = lineOf (p);
    const int m = (int)line.size();
    std::vector<int> order;

    for (int i = 0; i < m; ++i)
        order.push_back (i);
    for (int i = m - 2; i >= 1; --i)
        order.push_back (i);

    int n = p.slot.barShare ((int)order.size());
    if (n < 3)
        n = 2;

    evenLine (p, line, order, n, 66, false);
}

void flow (const PianoSlot& p)
{
    evenLine (p, lineOf (p), {}, p.slot.barShare (4), 60, true);
}

void broken (const PianoSlot& p)
{
    const auto notes = ascending (p.voiced);
    if (notes.empty())
        return;

    const std::vector<int> cell{notes.front(), notes.back(), notes[notes.size() / 2], notes.back()};
    const int n = p.slot.barShare (8);
    const double d = (double)p.length / n;
    const int noteLength = roundAway (1.7 * d);

    for (int i = 0; i < n; ++i)
    {
        const double at = std::max (0.0, p.start + roundAway (i * d) + extraTiming (i, p.feel));
        p.emit (at, at + noteLength, cell[(size_t)(i % 4)], p.velocity (56, 2 * i));
    }
}

void ballad (const PianoSlot& p)
{
    const double slotEnd = p.start + p.length;
    p.emit (p.start, slotEnd, p.bassNote(), p.velocity (60, 0));

    std::vector<int> upper;
    for (const int i : p.intervals)
        if (i != 0)
            upper.push_back (p.root + 60 + i);
    if (upper.empty())
        upper.push_back (p.root + 72);

    int k = 0;
    for (const int s : {4, 8, 12})
    {
        if (120 * s >= p.length)
            continue;

        p.emit (extraStepTime (p, s), slotEnd, cellNote (upper, k++), p.velocity (54, s));
    }
}

void fastArpeggio (const PianoSlot& p, int perBeat)
{
    p.emit (p.start, p.start + p.length, p.bassNote(), p.velocity (50, 0));

    const auto cell = lineThenHighLine (p);
    const int n = std::max (perBeat, p.slot.barShare (perBeat * p.slot.beatsPerBar));
    const double d = (double)p.length / n;
    const int noteLength = roundAway (2.3 * d);

    for (int i = 0; i < n; ++i)
    {
        const double at = std::max (0.0, p.start + roundAway (i * d) + extraTiming (i, p.feel));
        p.emit (at, at + noteLength, cellNote (cell, zigzagIndex (i, (int)cell.size())),
                p.velocity (i % perBeat == 0 ? 66 : 54, i));
    }
}

/** The notes of a 6/8 figure on every eighth of the slot: the k-th eighth plays the note pick(k) chooses. */
template <typename Pick>
void eighths (const PianoSlot& p, int noteLength, int beatBase, int otherBase, Pick pick)
{
    int k = 0;
    for (int s = 0; 120 * s < p.length; s += 2)
    {
        const double at = p.stepTime (s);
        p.emit (at, at + noteLength, pick (k++), p.velocity (s % 6 == 0 ? beatBase : otherBase, s));
    }
}

void sixEightArp (const PianoSlot& p)
{
    p.emit (p.start, p.start + p.length, p.bassNote(), p.velocity (52, 0));

    const auto cell = lineThenHighLine (p);
    const int m = cellCycle (cell);
    eighths (p, 276, 66, 54, [&] (int k) { return cellNote (cell, k % m); });
}

void sixEightAlberti (const PianoSlot& p)
{
    p.emit (p.start, p.start + p.length, p.bassNote(), p.velocity (50, 0));

    const int bottom = p.root + 60;
    const int fifth = bottom + intervalOr (p.intervals, 2, 7);
    const int third = bottom + intervalOr (p.intervals, 1, 4);
    const std::vector<int> cell{bottom, fifth, third, fifth};
    eighths (p, 264, 62, 50, [&] (int k) { return cell[(size_t)(k % 4)]; });
}

/** The held left-hand chord under the 6/8 broken and rolled figures. */
void sixEightLeftHand (const PianoSlot& p)
{
    const auto chord = leftHandVoicing (p.slot, p.root, p.intervals, p.intervals, p.previousLeft);
    chordAt (p, chord, p.start, p.start + p.length, p.velocity (48, 0));
}

void sixEightBroken (const PianoSlot& p)
{
    sixEightLeftHand (p);

    std::vector<int> cell;
    for (const int i : p.intervals)
        cell.push_back (p.root + 72 + i);
    cell.push_back (p.root + 84);

    const int m = cellCycle (cell);
    eighths (p, 288, 60, 48, [&] (int k) { return cellNote (cell, k % m); });
}

void sixEightRoll (const PianoSlot& p)
{
    sixEightLeftHand (p);

    const int top = p.root + 72;
    const std::vector<int> cell{top, top + intervalOr (p.intervals, 1, 4), top + intervalOr (p.intervals, 2, 7),
                                p.root + 81, p.root + 86};
    eighths (p, 288, 60, 48, [&] (int k) { return cellNote (cell, zigzagIndex (k, (int)cell.size())); });
}
} // namespace

double PianoSlot::stepTime (int step) const
{
    return std::max (0.0, start + 120.0 * step + humanTiming (step, pianoLane, feel));
}

int PianoSlot::velocity (int base, int step) const
{
    return humanVelocity (base, step, pianoLane, feel);
}

int PianoSlot::bassNote() const
{
    return clampMidi (bassBelow (root + 48, slot));
}

int PianoSlot::markFor (int pitch, double from, double to) const
{
    if (flag == 1 && pitch < root + 60 && from <= start + 5 && to >= start + length - 5)
        return 0;

    return flag;
}

void PianoSlot::emit (double from, double to, int pitch, int noteVelocity) const
{
    const int note = clampMidi (pitch);

    // Humanised starts can pass a step's written end; such a note still ends where it starts, never before.
    to = std::max (to, from);

    const int mark = markFor (note, from, to);
    events.push_back ({from, true, note, noteVelocity, mark});
    events.push_back ({to, false, note, 0, mark});
}

const juce::StringArray& pianoFigureIds()
{
    static const juce::StringArray ids{
        "arpUp",
        "arpUpSlow",
        "arpTriplet",
        "arp16",
        "sixEightArp",
        "sixEightBroken",
        "sixEightRoll",
        "sixEightStab",
        "sixEightAlberti",
        "comp",
        "pulseStab",
        "block",
        "rolledChord",
        "broken",
        "flow",
        "stride",
        "arpUpDown",
        "ballad",
        "twelveEightTriplets",
    };
    return ids;
}

bool isPianoFigure (const juce::String& id)
{
    return pianoFigureIds().contains (id);
}

bool isPianoChordFigure (const juce::String& id)
{
    static const juce::StringArray chordIds{"comp",         "pulseStab",          "block", "rolledChord", "stride",
                                            "sixEightStab", "twelveEightTriplets"};
    return chordIds.contains (id);
}

int zigzagIndex (int k, int size)
{
    const int m = size < 3 ? 2 : size;
    const int period = std::max (1, 2 * m - 2);
    const int i = ((k % period) + period) % period;
    return i < m ? i : period - i;
}

void playPianoFigure (const juce::String& id, const PianoSlot& slot)
{
    if (id == "comp")
        stabs (slot, {0, 6, 10}, 180, 66, 74);
    else if (id == "pulseStab")
        stabs (slot, {0, 3, 6, 10, 11, 14}, 132, 74, 60);
    else if (id == "block")
        block (slot);
    else if (id == "rolledChord")
        rolledChord (slot);
    else if (id == "stride")
        stride (slot);
    else if (id == "sixEightStab")
        sixEightStab (slot);
    else if (id == "twelveEightTriplets")
        twelveEightTriplets (slot);
    else if (id == "arpUpSlow")
        arpUp (slot, 2);
    else if (id == "arpUpDown")
        arpUpDown (slot);
    else if (id == "flow")
        flow (slot);
    else if (id == "broken")
        broken (slot);
    else if (id == "ballad")
        ballad (slot);
    else if (id == "arpTriplet")
        fastArpeggio (slot, 3);
    else if (id == "arp16")
        fastArpeggio (slot, 4);
    else if (id == "sixEightArp")
        sixEightArp (slot);
    else if (id == "sixEightAlberti")
        sixEightAlberti (slot);
    else if (id == "sixEightBroken")
        sixEightBroken (slot);
    else if (id == "sixEightRoll")
        sixEightRoll (slot);
    else
        arpUp (slot, 4);
}
} // namespace riffmill
