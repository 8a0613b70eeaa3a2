/*
 * Writes the drum part by walking the chord timeline slot by slot, choosing a groove and perhaps a
 * fill for each and turning their steps, 120 ticks apart, into note-on and note-off pairs. Within
 * a slot the fill is looked up before the groove plays, because its first step decides where the
 * groove stops. Running tick, bar start, section bar, fill count and an early-crash flag carry
 * over from slot to slot, so slots must be handled in order. A song pointer adds the Natural
 * player's accents, whose doubled hits are merged at the end.
 */
#include "riffmill/engine/DrumPart.h"

#include "riffmill/engine/DrumPatterns.h"
#include "riffmill/engine/UserPatternRegistry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace riffmill
{
namespace
{
// A cut is the first step at which the groove falls silent. This value lies past the last step of
// any bar of up to 24 beats, so it silences nothing.
constexpr int noCut = 99;

bool has (const StepList& row, int step)
{
    return row.contains (step);
}

int roundHalfAway (double value)
{
    return (int)std::round (value);
}

/** The drums feel only a quarter of the looseness above the genre's base. */
Feel drumFeel (const Feel& style)
{
    Feel feel = style;
    // Looseness below the base counts in full, looseness above it by a quarter. Base 0.4, timing
    // 0.8 and extra 0.4 give 0.1 + 0.4 - 0 = 0.5; base 0.4, timing 0.3 and no extra give 0.3.
    feel.timingLooseness =
        style.extraLooseness * 0.25 + style.baseLooseness - std::max (style.baseLooseness - style.timingLooseness, 0.0);
    return feel;
}

// A 12/8 bar has 24 steps, so its first half is steps 0 to 11. A groove that stays within them
// already fits half a bar and is played unchanged in either half.
bool grooveReachesPastHalf (const DrumGroove& g)
{
    const auto past = [] (const StepList& row)
    { return std::any_of (row.begin(), row.end(), [] (int s) { return s > 11; }); };

    if (past (g.kick) || past (g.snare) || past (g.hat) || past (g.ride) || past (g.openHat) || past (g.sideStick) ||
        past (g.rideBell))
        return true;

    for (const auto& [note, steps] : g.perc)
        if (past (steps))
            return true;

    return false;
}

void cutGrooveToHalf (DrumGroove& g, int half)
{
    // These rows and the percussion must match the ones grooveReachesPastHalf tests; a new groove
    // row belongs in both.
    for (auto* row : {&g.kick, &g.snare, &g.hat, &g.ride, &g.openHat, &g.sideStick, &g.rideBell})
        cutToHalfBar (*row, half);

    for (auto& [note, steps] : g.perc)
        cutToHalfBar (steps, half);
}

/** The rows of a fill with their note, base velocity and lane. */
struct FillRow
{
    // Points into the fill, which must outlive the row.
    const StepList* steps;
    int note, base, lane;
};

std::vector<FillRow> fillRows (const DrumFill& f)
{
    // placeFill and playFill both read this list, so the placement is measured over exactly the
    // rows that sound.
    return {{&f.snare, 38, 90, 2}, {&f.tomHi, 50, 90, 7},     {&f.tomMid, 47, 92, 7},   {&f.tomLo, 41, 94, 7},
            {&f.crash, 49, 96, 8}, {&f.sideStick, 37, 84, 2}, {&f.crashBell, 53, 92, 8}};
}

/** Where a found fill sits in a bar of stepsPerBar steps. */
struct FillPlacement
{
    int start = 16; ///< the fill's own first step, where its velocities start rising; 16 for a fill without steps
    int spill = 0;  ///< steps the fill reaches past the bar, by which it is pulled back to end on the bar's last
};

FillPlacement placeFill (const DrumFill& fill, int stepsPerBar)
{
    int lowest = std::numeric_limits<int>::max(), highest = -1;

    for (const auto& row : fillRows (fill))
        for (int c : *row.steps)
            lowest = std::min (lowest, c), highest = std::max (highest, c);

    FillPlacement placement;

    if (lowest != std::numeric_limits<int>::max())
        placement.start = lowest;

    // In a 12-step bar, a fill on steps 12 to 15 spills 15 - 12 + 1 = 4 and sounds on steps 8 to
    // 11. A fill without steps has highest -1 and spills nothing.
    placement.spill = std::max (0, highest - stepsPerBar + 1);
    return placement;
}

/** Drops the earlier of two hits of one note that start less than 12 ticks apart; the survivor keeps the higher
    velocity. */
void mergeDoubledHits (LaneEvents& events)
{
    struct Hit
    {
        size_t on, off;
    };

    std::vector<Hit> hits;
    std::vector<bool> paired (events.size(), false);

    for (size_t i = 0; i < events.size(); ++i)
    {
        if (!events[i].on)
            continue;

        // Pairs each note-on with the first later note-off of its note that is still free, so no
        // note-off is claimed twice.
        for (size_t j = i + 1; j < events.size(); ++j)
        {
            if (!events[j].on && !paired[j] && events[j].note == events[i].note)
            {
                paired[j] = true;
                hits.push_back ({i, j});
                break;
            }
        }
    }

    std::vector<size_t> order (hits.size());
    // Sorts indexes rather than events, so the positions stored in hits stay valid. Hits of one
    // note become neighbours in time order, and comparing adjacent pairs is enough.
    std::iota (order.begin(), order.end(), size_t{0});
    std::stable_sort (order.begin(), order.end(),
                      [&] (size_t a, size_t b)
                      {
                          const auto& ea = events[hits[a].on];
                          const auto& eb = events[hits[b].on];
                          if (ea.note != eb.note)
                              return ea.note < eb.note;
                          return ea.tick < eb.tick;
                      });

    std::vector<bool> dropped (hits.size(), false);

    for (size_t k = 0; k + 1 < order.size(); ++k)
    {
        const auto a = order[k], b = order[k + 1];
        auto& earlier = events[hits[a].on];
        auto& later = events[hits[b].on];

        // 12 ticks are a tenth of a step. In a chain at 0, 8 and 16 the first hit falls to the
        // second and the second to the third, which ends up with the highest velocity of all
        // three.
        if (!dropped[a] && earlier.note == later.note && later.tick - earlier.tick < 12.0)
        {
            later.velocity = std::max (later.velocity, earlier.velocity);
            dropped[a] = true;
        }
    }

    std::vector<bool> remove (events.size(), false);
    // Both ends of a dropped hit go, so no note-off is left without its note-on.
    for (size_t h = 0; h < hits.size(); ++h)
        if (dropped[h])
            remove[hits[h].on] = remove[hits[h].off] = true;

    LaneEvents kept;
    kept.reserve (events.size());
    for (size_t i = 0; i < events.size(); ++i)
        if (!remove[i])
            kept.push_back (events[i]);

    events = std::move (kept);
}
} // namespace

// The events come back in the order the steps write them, not sorted by tick: a slot's kicks, for
// example, stand before its hats.
LaneEvents makeDrumPart (const ChordTimeline& timeline, const ResolvedStyle& style, const Song* song)
{
    LaneEvents events;

    // A muted lane plays nothing, fills included; a groove "off" still plays its fill-ins (see step 5).
    if (timeline.empty() || style.drumsMuted)
        return events;

    const Feel feel = drumFeel (style.feel);
    const bool natural = song != nullptr;
    // Read by slot index, so it needs one entry per slot. It stays empty without a song, and only
    // the Natural branch may touch it.
    const auto positions = natural ? barPositions (timeline) : std::vector<BarPosition>{};
    const auto& builtIn = drumGrooves();

    double sum = 0.0;
    double barStart = 0.0;
    int sectionBar = 0;
    int fillCount = 0;
    bool pushed = false;
    bool prevEndsBar = false;
    juce::String prevSectionId;

    for (size_t i = 0; i < timeline.size(); ++i)
    {
        const auto& slot = timeline[i];
        const ChordSlot* next = i + 1 < timeline.size() ? &timeline[i + 1] : nullptr;

        const int beats = slot.beatsPerBar;
        const int spb = 4 * beats;
        const double barTicks = beats * 480.0;
        const int chordTicks = slotTicks (slot);

        // Step 1: where the slot's bar starts, and which bar of the section it is.
        if (i == 0 || slot.sectionId != prevSectionId)
        {
            // A new section starts a new bar even when the slot before it did not end one.
            barStart = sum;
            sectionBar = 0;
        }
        else if (prevEndsBar)
        {
            barStart = sum;
            ++sectionBar;
        }

        const double offsetInBar = sum - barStart;
        const bool closesBar = slot.defaultLength ? !slot.split : slot.endsBar;
        int hatLift = 0, ksLift = 0;
        int cut = noCut;

        // Steps before the slot's own start belong to the next bar. For a slot starting 960 ticks
        // into a 1920-tick bar, step 8 stays at 960, while step 0 moves to 1920 and sounds only if
        // the slot lasts that long. The half tick absorbs rounding.
        const auto pos = [&] (int s)
        {
            const double p = 120.0 * s;
            return p < offsetInBar - 0.5 ? p + barTicks : p;
        };
        const auto inWindow = [&] (int s) { return pos (s) < offsetInBar + chordTicks - 0.5; };
        // Every groove, fill and accent hit passes through here. The lifts are read at call time,
        // so the values set in step 8 also colour the later steps: hatLift applies to hats and
        // ride, ksLift to kick and snare.
        const auto hit = [&] (int note, int s, int lane, int base)
        {
            int v = base;
            if (note == 42 || note == 46 || note == 51)
                v += hatLift;
            else if (note == 36 || note == 38)
                v += ksLift;

            // Human timing may pull the first hit of the part ahead of the beat; tick 0 is the
            // earliest allowed.
            const double start = std::max (0.0, barStart + pos (s) + humanTiming (s, lane, feel));
            events.push_back ({start, true, note, humanVelocity (v, s, lane, feel), -1});
            events.push_back ({start + 30.0, false, note, 0, -1});
        };

        // A found fill, pulled back by its spill and rising by 2 per step from its own first step.
        const auto playFill = [&] (const DrumFill& fill)
        {
            const auto placement = placeFill (fill, spb);

            for (const auto& row : fillRows (fill))
                for (int c : *row.steps)
                    if (c - placement.spill >= 0 && inWindow (c - placement.spill))
                        hit (row.note, c - placement.spill, row.lane,
                             std::clamp (row.base + 2 * (c - placement.start), 1, 127));
        };

        // Must run once on every way out of the loop body, early exits included; otherwise all
        // later slots would start too early.
        const auto advance = [&]
        {
            sum += chordTicks;
            prevEndsBar = slot.endsBar;
            prevSectionId = slot.sectionId;
        };

        // Step 2: the groove id.
        const auto& sectionParts = style.forSection (slot.sectionId);
        // The slot's own pattern wins over the section's unless the drums are off, when the
        // section's id decides alone.
        const juce::String grooveId =
            slot.drumsPat.isNotEmpty() && !style.drumsOff ? slot.drumsPat : sectionParts.drums;

        // Step 3: a punch plays crash and kick and nothing else.
        if (slot.punch != 0 && grooveId != "off")
        {
            // Leaves before any fill is chosen, so a punch on the last slot of a section also
            // drops the fill into the next one.
            addChordNotes (events, {49, 36}, sum, chordTicks, slot.punch, 112);
            advance();
            continue;
        }

        // Step 4: phrase end, or the fill into the next section.
        const bool sectionEnds = next != nullptr && next->sectionId != slot.sectionId;
        // sectionBar counts from 0, so this is the fourth, eighth, twelfth bar and so on, unless
        // the section ends there. Its mark is the open hat at step 14 in step 9.
        const bool phraseEnd = closesBar && !sectionEnds && sectionBar % 4 == 3 && grooveId != "off";
        juce::String fillInId;
        if (!phraseEnd && sectionEnds && closesBar)
            fillInId = style.forSection (next->sectionId).fillIn;
        const bool fillInWanted = fillInId.isNotEmpty() && fillInId != "none";

        // Lives for the whole slot: the lookup in step 7 is given this storage, and its result is
        // still read in step 10.
        FillSteps scratch;

        // Step 5: no groove; only a fill into the next section may sound.
        if (grooveId == "off")
        {
            if (fillInWanted)
            {
                if (const auto* fill = findFillPattern (fillInId, scratch))
                {
                    playFill (*fill);
                    ++fillCount;
                }
            }
            advance();
            continue;
        }

        // Step 6: the groove, cut to its half of a 12/8 bar.
        juce::String chosenId = grooveId;
        // The second half of a split bar prefers a built-in groove of the same id with "B" added,
        // where there is one.
        if (slot.halfOfBar == 1 && builtIn.count (grooveId + "B") > 0)
            chosenId = grooveId + "B";
        DrumGroove groove = drumGrooveByName (chosenId);
        if ((slot.halfOfBar == 0 || slot.halfOfBar == 1) && grooveReachesPastHalf (groove))
            cutGrooveToHalf (groove, slot.halfOfBar);
        const bool c6 = slot.compound && slot.meterBeats == 6;

        // Step 7: the fill of a bar-closing slot.
        bool fillRequested = false;
        juce::String fillId;
        if (closesBar)
        {
            // The slot's own fill name comes first, and its "none" also silences the fill into the
            // next section and the section's regular fill.
            if (slot.fillName.isNotEmpty())
            {
                fillRequested = slot.fillName != "none";
                fillId = slot.fillName;
            }
            else if (fillInWanted)
            {
                fillRequested = true;
                fillId = fillInId;
            }
            else if (slot.fill && sectionParts.fill != "none")
            {
                fillRequested = true;
                fillId = sectionParts.fill;
            }
        }

        const FillSteps* foundFill = nullptr;
        if (fillRequested)
        {
            foundFill = findFillPattern (fillId, scratch);
            if (foundFill != nullptr)
            {
                const auto placement = placeFill (*foundFill, spb);
                // The groove stops where the pulled-back fill begins: a fill starting at 12 with a
                // spill of 4 leaves the groove steps 0 to 7.
                cut = std::max (0, placement.start - placement.spill);
            }
            else
            {
                // An unknown fill id is replaced by a one-beat fill in step 10, so the bar's last
                // four steps are kept free for it.
                cut = spb - 4;
            }
        }

        // Step 8: the Natural player's touches.
        if (natural)
        {
            hatLift = ksLift = 0;
            // Remembers whether the previous slot already played this slot's crash early, then
            // clears the flag, so it reaches one slot only.
            const bool prevPushed = pushed;
            pushed = false;
            const auto& bp = positions[i];

            if (!bp.punchInBar)
            {
                const bool rep = slot.pass > 0 || bp.chorus;
                const int startStep = roundHalfAway (offsetInBar / 120.0);
                // A groove with side stick and no snare gets gentler crashes.
                const bool softKit = groove.snare.isEmpty() && !groove.sideStick.isEmpty();

                if (bp.chorus)
                {
                    hatLift = 4;
                    ksLift = 5;
                }
                else if (slot.pass == 0)
                {
                    hatLift = -6;
                }

                // Without an ending the last slot is a single crash and kick at its start; groove
                // and fill are both skipped.
                if (next == nullptr && !song->hasEnding())
                {
                    hit (49, startStep, 8, softKit ? 88 : 100);
                    hit (36, startStep, 1, 100);
                    advance();
                    continue;
                }

                // Marks a new section or a new pass with a crash, unless it was already pushed
                // ahead of the bar line or the ride plays on that step. The kick is added only
                // where the groove has none.
                if (i > 0 && !prevPushed &&
                    (slot.sectionIndex != timeline[i - 1].sectionIndex || slot.pass != timeline[i - 1].pass))
                {
                    if (!has (groove.ride, startStep))
                    {
                        hit (49, startStep, 8, softKit ? 86 : 96);
                        if (!has (groove.kick, startStep))
                            hit (36, startStep, 1, 96);
                    }
                }

                const bool chordChange =
                    next != nullptr && !positions[i + 1].punchInBar && next->punch == 0 &&
                    (next->note != slot.note || next->quality != slot.quality || next->bass != slot.bass);

                // Pushes the coming chord by two steps: in a 16-step bar crash and kick fall on
                // step 14 and the groove stops there. It needs a real chord change, no fill, at
                // least a beat in this slot and about a beat in the next; 0.99 allows for
                // rounding.
                if (bp.barIndex == bp.barCount - 1 && closesBar && !fillRequested && chordChange &&
                    inWindow (spb - 2) && spb >= 8 && chordTicks >= 480 && next->lengthBeats >= 0.99)
                {
                    hit (49, spb - 2, 8, softKit ? 86 : 98);
                    hit (36, spb - 2, 1, 98);
                    cut = std::min (cut, spb - 2);
                    pushed = true;
                }
                else if (bp.barIndex % 4 == 3 && bp.barIndex != bp.barCount - 1 && rep && closesBar && !fillRequested &&
                         spb >= 8 && inWindow (spb - 1))
                {
                    // Every fourth bar but the last leads on with a pickup: two rising snares in
                    // odd passes and choruses, otherwise one kick two steps before the bar line.
                    if (slot.pass % 2 == 1 || bp.chorus)
                    {
                        hit (38, spb - 2, 2, 64);
                        hit (38, spb - 1, 2, 80);
                    }
                    else if (!has (groove.kick, spb - 2))
                    {
                        hit (36, spb - 2, 1, 82);
                    }
                }
                else if (bp.barIndex % 4 == 1 && rep && spb == 16 && !slot.compound && has (groove.kick, 0) &&
                         has (groove.kick, 8) && !has (groove.kick, 10) && inWindow (10))
                {
                    // Adds a kick two steps after the one on step 8, in the second bar of each
                    // four and only in 16-step bars.
                    hit (36, 10, 1, 84);
                }
            }
        }

        // Step 9: the groove rows.
        // Only steps inside the bar sound: a hand-edited groove may hold negative or far-off steps.
        const auto sounds = [&] (int s) { return s >= 0 && s < spb && inWindow (s) && s < cut; };
        // Accents fall every six steps in 12/8 (0, 6, 12, 18) and every four steps elsewhere.
        const auto strong = [&] (int s) { return c6 ? s % 6 == 0 : s % 4 == 0; };

        for (int s : groove.kick)
            if (sounds (s))
                hit (36, s, 1, 100);
        for (int s : groove.snare)
            if (sounds (s))
                hit (38, s, 2, 95);
        for (int s : groove.sideStick)
            if (sounds (s))
                hit (37, s, 2, 78);
        for (int s : groove.hat)
            if (sounds (s) && !(phraseEnd && s == 14))
                hit (42, s, 3, strong (s) ? (c6 ? 78 : 74) : (c6 ? 56 : 66));
        // Takes the place of the closed hat left out on step 14 above. If the groove already opens
        // the hat there, its own row plays it instead.
        if (phraseEnd && inWindow (14) && cut > 14 && !has (groove.openHat, 14))
            hit (46, 14, 3, 76);
        // A snare on both 4 and 12 is a backbeat, and only then do very quiet ghost notes fill the
        // step before each beat.
        if (has (groove.snare, 4) && has (groove.snare, 12))
            for (int s : {3, 7, 11, 15})
                if (sounds (s) && !has (groove.snare, s))
                    hit (38, s, 5, 26);
        for (int s : groove.openHat)
        {
            if (!sounds (s))
                continue;

            hit (46, s, 3, 78);

            int following = noCut;
            for (int h : groove.hat)
                if (h > s)
                    following = std::min (following, h);
            for (int h : groove.openHat)
                if (h > s)
                    following = std::min (following, h);

            // Closes an open hat after two steps unless another hat comes by then. Open on 6 with
            // the next hat on 10 adds a closed one on 8; with the next hat on 8 nothing is added.
            if (s + 2 < following && sounds (s + 2))
                hit (42, s + 2, 3, 58);
        }
        for (int s : groove.ride)
            if (sounds (s))
                hit (51, s, 6, strong (s) ? (c6 ? 82 : 78) : (c6 ? 60 : 68));
        for (int s : groove.rideBell)
            if (sounds (s))
                hit (53, s, 6, s % 4 == 0 ? 84 : 74);
        for (const auto& [note, steps] : groove.perc)
            for (int s : steps)
                if (sounds (s))
                    hit (std::clamp (note, 27, 87), s, 8, strong (s) ? (c6 ? 88 : 86) : (c6 ? 70 : 72));

        // Step 10: the fill.
        if (fillRequested)
        {
            if (foundFill != nullptr)
            {
                playFill (*foundFill);
            }
            else
            {
                const int n = spb;
                switch (fillCount % 3)
                {
                case 0:
                    hit (38, n - 4, 2, 92);
                    hit (50, n - 3, 7, 90);
                    hit (47, n - 2, 7, 94);
                    hit (41, n - 1, 7, 98);
                    break;
                case 1:
                    hit (38, n - 4, 2, 82);
                    hit (38, n - 3, 2, 90);
                    hit (38, n - 2, 2, 98);
                    hit (38, n - 1, 2, 104);
                    break;
                default:
                    hit (50, n - 4, 7, 92);
                    hit (47, n - 3, 7, 94);
                    hit (41, n - 2, 7, 98);
                    hit (38, n - 1, 2, 102);
                    break;
                }
            }
            ++fillCount;
        }

        // Step 11.
        advance();
    }

    // The accents of step 8 can land on a step the groove also plays, such as a snare two steps
    // before the bar line, so the same note may have been written twice.
    if (natural)
        mergeDoubledHits (events);

    return events;
}
} // namespace riffmill
