/*
 * Reworks a finished piano lane so that repeated bars vary, phrases lead into each other and
 * chords are not struck as a block, and writes the pedal to match. applyNaturalPiano lays the
 * timeline out as slots and bars, pairs the lane's events into notes, edits these bar by bar and
 * then across the lane, and turns them back into events. Removed notes stay in the list with pitch
 * -1, so the indices kept per bar remain valid. The touches share that list and their order
 * matters, since later ones see what earlier ones changed.
 */
#include "riffmill/engine/NaturalPiano.h"

#include "riffmill/engine/BassPart.h"
#include "riffmill/model/ChordNames.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace riffmill
{
namespace
{

using ToneSet = std::array<bool, 12>;

// Times are in ticks, 480 to a beat. The bar is the one whose list holds the note and does not
// follow a moved start: a note pulled ahead of its bar line by pushNextChord still belongs to the
// bar it came from.
struct Note
{
    double start = 0.0;
    double end = 0.0;
    int pitch = 0; ///< -1 once removed
    int velocity = 0;
    int flag = 0; ///< 1 figure note, 0 chord note
    size_t bar = 0;

    bool sounds() const { return pitch >= 0; }
};

// Covers the slots firstSlot to lastSlot, both included. barIndex counts from 0 within one pass of
// a section, and one slot with a punch marks the whole bar.
struct Bar
{
    double start = 0.0;
    double end = 0.0;
    size_t firstSlot = 0;
    size_t lastSlot = 0;
    int sectionIndex = 0;
    int pass = 0;
    int barIndex = 0;
    int barCount = 1;
    bool punch = false;
    bool chorus = false;

    bool lastOfPass() const { return barIndex == barCount - 1; }
    bool singleChord() const { return firstSlot == lastSlot; }
};

/** One run of the pass over a lane: the slots and bars of the timeline and the notes as they are reworked. */
class NaturalPianist
{
public:
    NaturalPianist (const ChordTimeline& chordTimeline, const Song& song)
        : timeline (chordTimeline)
        , fullVoicings (song.arranger)
        , keyRoot (noteIndex (song.key))
        , minorKey (song.mode == "minor")
    {
        // groupBars reads the slot times that layOutSlots fills, so this order is fixed.
        layOutSlots();
        groupBars();
    }

    void readNotes (const LaneEvents& events)
    {
        // Each note-on takes the first later note-off of its pitch that no earlier note-on took.
        std::array<std::vector<size_t>, 128> offs;
        for (size_t i = 0; i < events.size(); ++i)
            if (!events[i].on)
                offs[(size_t)clampMidi (events[i].note)].push_back (i);

        // One cursor per pitch into its list of note-offs. It only moves forward, so no note-off
        // is taken twice. "Later" means later in the event list, not in ticks: note-ons at places
        // 0 and 1 with note-offs at 2 and 3 pair as 0-2 and 1-3.
        std::array<size_t, 128> next{};

        for (size_t i = 0; i < events.size(); ++i)
        {
            const auto& on = events[i];
            if (!on.on)
                continue;

            const auto pitch = (size_t)clampMidi (on.note);
            auto& candidates = offs[pitch];
            auto& k = next[pitch];

            while (k < candidates.size() && candidates[k] < i)
                ++k;

            Note note;
            note.start = on.tick;
            // A note-on left without a note-off gets 120 ticks, a sixteenth.
            note.end = k < candidates.size() ? events[candidates[k++]].tick : on.tick + 120.0;
            note.pitch = (int)pitch;
            note.velocity = on.velocity;
            note.flag = on.mark == 1 ? 1 : 0;
            note.bar = barAt (note.start);
            add (note);
        }
    }

    // newTopNotes comes before heldBar, so a held chord is built from the varied pitches.
    // walkIntoNextPhrase reads the next bar's figure before that bar's own touches, while
    // pushNextChord already moves the next bar's notes. The lane-wide touches come last, because
    // they must include added notes and pedalAndOverlaps needs the change times that pushNextChord
    // leaves.
    void play (std::vector<TimedValue>& pedal)
    {
        for (size_t i = 0; i < bars.size(); ++i)
        {
            if (bars[i].punch)
                continue;

            newTopNotes (i);
            heldBar (i);
            busierChorus (i);
            walkIntoNextPhrase (i);
            pushNextChord (i);
        }

        louderFigures();
        spreadChords();
        pedalAndOverlaps (pedal);
    }

    LaneEvents events() const
    {
        std::vector<const Note*> sounding;
        for (const auto& note : notes)
            if (note.sounds())
                sounding.push_back (&note);

        // Added notes sit at the end of the list and pushed ones have moved, so the list is no
        // longer in time order. The stable sort keeps list order among equal starts.
        std::stable_sort (sounding.begin(), sounding.end(),
                          [] (const Note* a, const Note* b) { return a->start < b->start; });

        LaneEvents result;
        result.reserve (sounding.size() * 2);

        for (const auto* note : sounding)
        {
            const double on = std::max (note->start, 0.0);
            const int pitch = std::min (note->pitch, 127);
            result.push_back ({on, true, pitch, juce::jlimit (1, 127, note->velocity), note->flag});
            // Each note-off directly follows its note-on, so the result as a whole is not sorted
            // by tick. A note lasts at least 10 ticks, and marks other than 1 come back as 0.
            result.push_back ({std::max (note->end, on + 10.0), false, pitch, 0, note->flag});
        }

        return result;
    }

private:
    const ChordTimeline& timeline;
    const bool fullVoicings;
    const int keyRoot;
    const bool minorKey;

    // One entry per timeline slot, in ticks. changeTime stays -1 unless pushNextChord brings that
    // slot's chord in early.
    std::vector<double> slotStart, slotEnd, changeTime;
    std::vector<size_t> barOfSlot;
    std::vector<Bar> bars;
    std::vector<Note> notes;
    // Indices into notes, one list per bar. Pointers would not do, since adding a note may move
    // the elements of notes.
    std::vector<std::vector<size_t>> notesOfBar;

    void layOutSlots()
    {
        double tick = 0.0;
        for (const auto& slot : timeline)
        {
            slotStart.push_back (tick);
            tick += slotTicks (slot);
            slotEnd.push_back (tick);
        }
        changeTime.assign (timeline.size(), -1.0);
    }

    /** Bars as the shared bar positions group the slots. */
    void groupBars()
    {
        for (size_t i = 0; i < timeline.size(); ++i)
        {
            const auto& slot = timeline[i];
            const bool samePass =
                !bars.empty() && bars.back().sectionIndex == slot.sectionIndex && bars.back().pass == slot.pass;

            // samePass is false while there are no bars, so slot i - 1 exists whenever it is read.
            if (samePass && !timeline[i - 1].endsBar)
            {
                auto& bar = bars.back();
                bar.lastSlot = i;
                bar.end = slotEnd[i];
                bar.punch = bar.punch || slot.punch != 0;
            }
            else
            {
                Bar bar;
                bar.start = slotStart[i];
                bar.end = slotEnd[i];
                bar.firstSlot = bar.lastSlot = i;
                bar.sectionIndex = slot.sectionIndex;
                bar.pass = slot.pass;
                bar.barIndex = samePass ? bars.back().barIndex + 1 : 0;
                bar.punch = slot.punch != 0;
                bar.chorus = sectionRole (slot.sectionId) > 0;
                bars.push_back (bar);
            }

            barOfSlot.push_back (bars.size() - 1);
        }

        std::map<std::pair<int, int>, int> counts;
        for (const auto& bar : bars)
        {
            auto& count = counts[{bar.sectionIndex, bar.pass}];
            // Should the same section and pass turn up again later in the timeline, its barIndex
            // restarts at 0, so the larger count is kept.
            count = std::max (count, bar.barIndex + 1);
        }
        for (auto& bar : bars)
            bar.barCount = counts[{bar.sectionIndex, bar.pass}];

        notesOfBar.resize (bars.size());
    }

    /** The first bar whose end lies more than 100 ticks after the tick; the last bar when none does. */
    size_t barAt (double tick) const
    {
        // The search relies on bar ends ascending. With a bar ending at 1920, a note at 1850
        // already counts to the next bar, so a slightly early downbeat is not taken for the end of
        // the bar before.
        const auto it = std::partition_point (bars.begin(), bars.end(),
                                              [tick] (const Bar& bar) { return !(bar.end - 100.0 > tick); });
        return it == bars.end() ? bars.size() - 1 : (size_t)(it - bars.begin());
    }

    void add (const Note& note)
    {
        // Read before the push, the size is the index the new note will get.
        notesOfBar[note.bar].push_back (notes.size());
        notes.push_back (note);
    }

    void addToBar (size_t bar, double start, double end, int pitch, int velocity, int flag)
    {
        add ({start, end, pitch, velocity, flag, bar});
    }

    double slotLength (size_t slot) const { return slotEnd[slot] - slotStart[slot]; }

    // At least two beats with a last slot of at least one beat, each with a tick of leeway.
    // Touches that write into the last 480 ticks rely on this: that beat then lies within the last
    // slot and its chord.
    bool isLong (const Bar& bar) const { return bar.end - bar.start >= 959.0 && slotLength (bar.lastSlot) >= 479.0; }

    /** The sounding notes of a bar with the flag, in list order. */
    std::vector<size_t> notesWithFlag (size_t bar, int flag) const
    {
        std::vector<size_t> result;
        for (const auto index : notesOfBar[bar])
            if (notes[index].sounds() && notes[index].flag == flag)
                result.push_back (index);
        return result;
    }

    std::vector<size_t> figureNotes (size_t bar) const { return notesWithFlag (bar, 1); }
    std::vector<size_t> chordNotes (size_t bar) const { return notesWithFlag (bar, 0); }

    std::vector<size_t> byStart (std::vector<size_t> indices) const
    {
        std::stable_sort (indices.begin(), indices.end(),
                          [this] (size_t a, size_t b) { return notes[a].start < notes[b].start; });
        return indices;
    }

    // The pitch classes of the whole chord, slash bass included. Root 9 with intervals 0, 3 and 7
    // marks 9, 0 and 4; a negative slash bass adds nothing.
    ToneSet chordTones (size_t slotIndex) const
    {
        const auto& slot = timeline[slotIndex];
        const int root = noteIndex (slot.note);
        ToneSet tones{};

        for (const int interval : chordIntervals (slot.quality, fullVoicings))
            tones[(size_t)pitchClassOf (root + interval)] = true;
        if (const int slash = slot.slashBassPitch(); slash >= 0)
            tones[(size_t)slash] = true;

        return tones;
    }

    /** The first pitch above p (within an octave) that is a tone of the slot's chord quality; p when none is. */
    int nextChordToneAbove (int p, size_t slotIndex) const
    {
        const auto& slot = timeline[slotIndex];
        const int root = noteIndex (slot.note);
        ToneSet classes{};
        for (const int interval : chordIntervals (slot.quality, fullVoicings))
            classes[(size_t)pitchClassOf (interval)] = true;

        // With root 0 and intervals 0, 4 and 7, pitch 64 goes to 67 and 67 to 72. The search ends
        // at p + 12, so a chord of one pitch class climbs an octave.
        for (int q = p + 1; q <= p + 12; ++q)
            if (classes[(size_t)pitchClassOf (q - root)])
                return q;

        return p;
    }

    // Uses the chord of the bar's last slot because the notes found here are placed in the bar's
    // last beat.
    int walk (int target, int steps, const Bar& bar) const
    {
        return approachNote (target, steps, keyRoot, minorKey, chordTones (bar.lastSlot));
    }

    // False for the last bar too, so callers may read bar i + 1 once this holds.
    bool nextBarPlays (size_t i) const { return i + 1 < bars.size() && !bars[i + 1].punch; }

    // The touches, bar by bar ------------------------------------------------------------------------------------

    /** A repeated section varies its middle bars: every arpeggio note climbs to the next chord tone. */
    void newTopNotes (size_t i)
    {
        const auto& bar = bars[i];
        if (!bar.singleChord() || bar.barCount <= 3)
            return;

        // With 8 bars half is 4: a verse varies bars 4 and 5 from its second pass on, a chorus
        // bars 4 to 6 in each pass.
        const int half = bar.barCount / 2;
        const bool verseRepeat = !bar.chorus && bar.pass > 0 && (bar.barIndex == half || bar.barIndex == half + 1);
        const bool chorusMiddle = bar.chorus && half <= bar.barIndex && bar.barIndex <= bar.barCount - 2;

        if (!verseRepeat && !chorusMiddle)
            return;

        for (const auto index : figureNotes (i))
        {
            int pitch = nextChordToneAbove (notes[index].pitch, bar.firstSlot);
            // Dropping an octave keeps the chord tone: 98 becomes 86.
            if (pitch > 96)
                pitch -= 12;
            notes[index].pitch = pitch;
        }
    }

    // Picks the bar of a pass that heldBar holds. In a verse of 8 bars that is bar 5 on pass 0 and
    // bar 2 on pass 1. With 4 bars pass 0 can't use 5 and falls back to bar 1, which keeps the
    // last bar free. The -1 for short passes matches no bar.
    int heldBarIndex (const Bar& bar) const
    {
        if (bar.barCount < 3)
            return -1;

        const int h = bar.chorus || bar.pass % 2 == 1 ? 2 : 5;
        return h >= bar.barCount - 1 ? 1 : h;
    }

    /** Once a pass the figure stops early and the rest of the bar rings as one chord. */
    void heldBar (size_t i)
    {
        const auto& bar = bars[i];
        if (!bar.singleChord() || bar.barIndex != heldBarIndex (bar))
            return;

        const auto figures = byStart (figureNotes (i));
        if (figures.size() <= 2)
            return;

        // At 480 ticks a beat, a second is bpm / 60 x 480 = bpm x 8 ticks, so 960 at 120 bpm. k
        // stops at the first figure note, from the third on, that starts no more than a second
        // before the bar's end, or else at the last one.
        const double oneSecond = std::max (timeline[bar.lastSlot].bpm, 30) * 8.0;
        size_t k = 2;
        while (bar.end - notes[figures[k]].start > oneSecond && k + 1 < figures.size())
            ++k;

        const double a = notes[figures[k]].start;
        const auto tones = chordTones (bar.lastSlot);

        // The first removed note of each chord-tone pitch, in the order the figure played them.
        std::map<int, int> firstVelocity;
        for (size_t j = k; j < figures.size(); ++j)
        {
            const auto& note = notes[figures[j]];
            if (tones[(size_t)pitchClassOf (note.pitch)])
                firstVelocity.emplace (note.pitch, note.velocity);
        }

        for (size_t j = k; j < figures.size(); ++j)
            notes[figures[j]].pitch = -1;
        // The figure notes before the stop ring on until 120 ticks before the bar's end.
        for (size_t j = 0; j < k; ++j)
            notes[figures[j]].end = std::max (notes[figures[j]].end, bar.end - 120.0);

        int lateChordNotes = 0;
        for (const auto index : chordNotes (i))
            if (notes[index].start > a - 20.0)
                ++lateChordNotes;

        // With two or more chord notes struck from about the stop onwards, the chord already
        // sounds again and no ringing chord is added. The figure has been cut by then either way.
        if (lateChordNotes > 1 || firstVelocity.empty())
            return;

        double sum = 0.0;
        for (const auto& entry : firstVelocity)
            sum += entry.second;

        const double average = sum / (double)firstVelocity.size();
        // An average of 70 gives 62. Low averages go straight to 1, since the subtraction could
        // reach 0, which MIDI reads as a note-off.
        const int velocity = average < 9.0 ? 1 : (int)std::lround (average) - 8;

        int j = 0;
        for (const auto& entry : firstVelocity) // ascending pitch
            addToBar (i, a + 6.0 * j++, bar.end - 120.0, entry.first, velocity, 1);

        // A kept note whose pitch the held chord strikes again must end before that, or its
        // note-off would cut the new note short.
        for (size_t kept = 0; kept < k; ++kept)
        {
            auto& note = notes[figures[kept]];
            if (firstVelocity.count (note.pitch) != 0)
                note.end = std::max (a - 5.0, note.start + 10.0);
        }
    }

    /** A chorus bar repeats its second figure note on the last beat. */
    void busierChorus (size_t i)
    {
        const auto& bar = bars[i];
        // The fourth bar of a phrase and the last of a pass are left out, because
        // walkIntoNextPhrase and pushNextChord may rework their ends.
        if (!bar.singleChord() || !isLong (bar) || !bar.chorus || bar.lastOfPass() || bar.barIndex % 4 == 3)
            return;

        const auto figures = byStart (figureNotes (i));
        if (figures.size() < 2)
            return;

        // A figure note in the last beat, or up to 40 ticks ahead of it, means the beat is taken.
        // This includes notes heldBar has just added.
        for (const auto index : figures)
            if (notes[index].start >= bar.end - 520.0)
                return;

        const auto second = notes[figures[1]];
        addToBar (i, bar.end - 480.0, bar.end, second.pitch, std::max (1, second.velocity - 6), 1);
    }

    /** The last bar of a four-bar phrase walks into the next one, in the figure or in the left hand. */
    void walkIntoNextPhrase (size_t i)
    {
        const auto bar = bars[i];
        if (!nextBarPlays (i) || bar.barIndex % 4 != 3 || bar.lastOfPass() || !isLong (bar))
            return;

        // The target is the pitch of the next bar's earliest figure note; among equal starts the
        // first in the list wins.
        int target = -1;
        double earliest = 0.0;
        for (const auto index : figureNotes (i + 1))
        {
            if (target < 0 || notes[index].start < earliest)
            {
                target = notes[index].pitch;
                earliest = notes[index].start;
            }
        }

        const bool hasTarget = target >= 0;

        // On the first pass of a verse the figure walks, on later passes the left hand does, and
        // in a chorus both do. Without a figure in the next bar only the left hand is left to try.
        if (hasTarget && (bar.pass == 0 || bar.chorus))
        {
            for (const auto index : figureNotes (i))
                if (notes[index].start >= bar.end - 520.0)
                    notes[index].pitch = -1;

            const auto remaining = figureNotes (i);
            // The two eighths take their loudness from the last figure note left in the list: 70
            // gives 66 and then 72, a small rise into the next bar.
            const int d = remaining.empty() ? 64 : notes[remaining.back()].velocity;

            addToBar (i, bar.end - 480.0, bar.end - 240.0, walk (target, -2, bar), d < 5 ? 1 : std::min (127, d - 4),
                      1);
            addToBar (i, bar.end - 240.0, bar.end, walk (target, -1, bar), juce::jlimit (1, 127, d + 2), 1);
        }

        if (bar.pass > 0 || bar.chorus || !hasTarget)
        {
            // Without chord notes in either bar, or with the same lowest pitch in both, the left
            // hand has nowhere to walk.
            const int b = lowestPitch (chordNotes (i));
            const int c = lowestPitch (chordNotes (i + 1));
            if (b < 0 || c < 0 || b == c)
                return;

            int a = b < c ? walk (c, -1, bar) : walk (c, 1, bar);
            // When the first approach only repeats the current bass, the step of the opposite sign
            // is tried.
            if (a == b)
                a = b < c ? walk (c, 1, bar) : walk (c, -1, bar);

            // The walk is dropped when it would repeat either bass note or leap more than 7
            // semitones from the current one.
            if (a == b || a == c || std::abs (b - a) > 7)
                return;

            // A chord note already holding this pitch is released where the new one starts, so
            // that its later note-off doesn't silence it.
            for (const auto index : chordNotes (i))
                if (notes[index].pitch == a)
                    notes[index].end = std::min (notes[index].end, bar.end - 480.0);

            // Flag 0 makes this a chord note, so louderFigures passes it by.
            addToBar (i, bar.end - 480.0, bar.end, a, 60, 0);
        }
    }

    int lowestPitch (const std::vector<size_t>& indices) const
    {
        int lowest = -1;
        for (const auto index : indices)
            if (lowest < 0 || notes[index].pitch < lowest)
                lowest = notes[index].pitch;
        return lowest;
    }

    static bool sameChord (const ChordSlot& a, const ChordSlot& b)
    {
        return a.note == b.note && a.quality == b.quality && a.bass == b.bass;
    }

    /** At the end of a pass (and mid-phrase in repeats) the upper notes of the next chord come an eighth early. */
    void pushNextChord (size_t i)
    {
        const auto bar = bars[i];
        if (!nextBarPlays (i) || !isLong (bar))
            return;

        const auto& next = bars[i + 1];
        // An unchanged chord gives nothing to anticipate, and a next chord shorter than a beat is
        // not pushed.
        if (sameChord (timeline[bar.lastSlot], timeline[next.firstSlot]) || slotLength (next.firstSlot) < 479.0)
            return;

        // Applies to the last bar of a pass and, in repeats and choruses, also to the second bar
        // of each group of four.
        if (!(bar.lastOfPass() || ((bar.pass > 0 || bar.chorus) && bar.barIndex % 4 == 1)))
            return;

        const double p = bar.end - 240.0;

        // Makes room for the early chord. Notes up to pitch 54 stay, so the low notes still change
        // on the bar line. With a bar ending at 1920, p is 1680: a higher note from 1660 on is
        // removed, and an earlier one ends by 1680.
        for (const auto index : notesOfBar[i])
        {
            auto& note = notes[index];
            if (!note.sounds() || note.pitch <= 54)
                continue;

            if (note.start >= p - 20.0)
                note.pitch = -1;
            else
                note.end = std::min (note.end, p);
        }

        for (const auto index : notesOfBar[i + 1])
        {
            auto& note = notes[index];
            // Only notes starting less than 150 ticks into the next bar belong to its opening
            // chord; later ones keep their place.
            if (!note.sounds() || note.pitch <= 54 || note.start >= next.start + 150.0)
                continue;

            note.start -= 240.0;
            note.end = std::max (note.end - 240.0, note.start + 10.0);
        }

        // Tells pedalAndOverlaps that this chord enters before its slot starts.
        changeTime[next.firstSlot] = p;
    }

    // The touches over the whole lane ---------------------------------------------------------------------------

    void louderFigures()
    {
        // Includes figure notes the bar touches added, so a held chord written at 62 ends up at
        // 66.
        for (auto& note : notes)
            if (note.sounds() && note.flag == 1 && !bars[note.bar].punch)
                note.velocity = juce::jlimit (1, 127, note.velocity + 4);
    }

    /** Chords struck at one moment are spread from the bottom up. */
    void spreadChords()
    {
        std::vector<size_t> chord;
        for (size_t i = 0; i < notes.size(); ++i)
            if (notes[i].sounds() && notes[i].flag == 0 && !bars[notes[i].bar].punch)
                chord.push_back (i);

        chord = byStart (std::move (chord));

        for (size_t first = 0; first < chord.size();)
        {
            size_t last = first + 1;
            // The gap is measured from the group's first note, not from neighbour to neighbour, so
            // a slow run can't chain into one chord.
            while (last < chord.size() && notes[chord[last]].start - notes[chord[first]].start < 12.0)
                ++last;

            if (last - first >= 3)
            {
                std::vector<size_t> group (chord.begin() + (std::ptrdiff_t)first, chord.begin() + (std::ptrdiff_t)last);
                std::stable_sort (group.begin(), group.end(),
                                  [this] (size_t a, size_t b) { return notes[a].pitch < notes[b].pitch; });

                // The lowest note keeps its time and loudness. In a chord of three at tick 0 the
                // others start at 7 and 14, each 6 softer.
                for (size_t j = 1; j < group.size(); ++j)
                {
                    auto& note = notes[group[j]];
                    note.start += 7.0 * (double)j;
                    note.end = std::max (note.end, note.start + 10.0);
                    note.velocity = std::max (1, note.velocity - 6);
                }
            }

            first = last;
        }
    }

    /** Foreign notes stop soon after a chord change, and the pedal is changed with every chord. */
    void pedalAndOverlaps (std::vector<TimedValue>& pedal)
    {
        bool down = false;

        for (size_t s = 0; s < timeline.size(); ++s)
        {
            const auto& bar = bars[barOfSlot[s]];

            if (bar.punch)
            {
                // The pedal goes up just before a bar with a punch and stays up through it.
                if (down)
                    pedal.push_back ({std::max (slotStart[s] - 10.0, 0.0), 0});
                down = false;
                continue;
            }

            // A continued slot prolongs the chord before it, so the pedal stays as it is.
            if (timeline[s].continued)
                continue;

            const double c = slotStart[s];
            // c is where the slot starts and k where its chord really enters, earlier when pushed.
            // Testing against k spares the pushed notes, which start before c but belong to the
            // new chord.
            const double k = changeTime[s] < 0.0 ? c : changeTime[s];
            const auto tones = chordTones (s);

            for (auto& note : notes)
                if (note.sounds() && note.start < k - 20.0 && note.end > c + 40.0 &&
                    !tones[(size_t)pitchClassOf (note.pitch)])
                    note.end = std::max (c + 40.0, note.start + 10.0);

            if (down)
                pedal.push_back ({std::max (k - 10.0, 0.0), 0});

            // For a chord at 1920 pushed to 1680 the pedal lifts at 1670 and goes down at 1970.
            // Foreign notes end at 1960, so the pedal must come after that or it would hold them
            // on.
            pedal.push_back ({c + 50.0, 127});
            down = true;
        }

        if (down)
            pedal.push_back ({slotEnd.back(), 0});
    }
};
} // namespace

void applyNaturalPiano (LaneEvents& pianoEvents, std::vector<TimedValue>& pedal, const ChordTimeline& timeline,
                        const Song& song)
{
    // With an empty timeline there would be no last bar for barAt and no last slot end for the
    // pedal, so the work must not start.
    if (pianoEvents.empty() || timeline.empty())
        return;

    NaturalPianist pianist (timeline, song);
    pianist.readNotes (pianoEvents);
    // The pedal changes are appended to what the list already holds, whereas the lane is replaced
    // as a whole.
    pianist.play (pedal);
    pianoEvents = pianist.events();
}
} // namespace riffmill
