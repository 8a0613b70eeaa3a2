/*
 * Turns a chord timeline into the piano's note events. makePianoPart walks the slots with a
 * running tick, asks stepPatternFor whether the slot's id means a step pattern, voices the chord,
 * and then hands the slot to one player: the punch, one hand, two hands or a built-in figure. The
 * last voicing and the last left hand are carried from slot to slot, so slots have to be processed
 * in timeline order. voiceIntervals and applyInversion serve both the main voicing and the left
 * hand.
 */
#include "riffmill/engine/PianoPart.h"

#include "riffmill/engine/PianoFigures.h"
#include "riffmill/engine/PianoPatterns.h"
#include "riffmill/engine/UserPatternRegistry.h"
#include "riffmill/model/ChordNames.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace riffmill
{
namespace
{

// In a 12/8 half bar the steps run from 0 to 11, so a step of 12 or more shows that the pattern
// was written for the whole bar.
bool hasStepAbove11 (const juce::Array<int>& steps)
{
    return std::any_of (steps.begin(), steps.end(), [] (int s) { return s > 11; });
}

/** The step pattern an id names: a user pattern first; then, unless the id is a built-in figure, a built-in grid
    pattern that has any steps. 12/8 pieces keep only their half of a whole-bar pattern. */
std::optional<UserPianoPattern> stepPatternFor (const juce::String& id, const ChordSlot& slot)
{
    std::optional<UserPianoPattern> pattern;

    if (const auto* user = detail::findByName (userPianoPatterns(), id))
    {
        pattern = *user;
    }
    else if (!isPianoFigure (id))
    {
        // Some figures, arpUp among them, also have a grid form under the same id; without the
        // isPianoFigure test that grid would play in place of the figure.
        UserPianoPattern builtIn;
        if (pianoPatternByName (id, builtIn) &&
            !(builtIn.lhSteps.isEmpty() && builtIn.rhSteps.isEmpty() && builtIn.steps.isEmpty()))
            pattern = std::move (builtIn);
    }

    if (pattern && (slot.halfOfBar == 0 || slot.halfOfBar == 1) &&
        (hasStepAbove11 (pattern->lhSteps) || hasStepAbove11 (pattern->rhSteps) || hasStepAbove11 (pattern->steps)))
    {
        cutToHalfBar (pattern->lhSteps, slot.halfOfBar, pattern->lhVoices);
        cutToHalfBar (pattern->rhSteps, slot.halfOfBar, pattern->rhTones);
        cutToHalfBar (pattern->steps, slot.halfOfBar);
    }

    return pattern;
}

/** A step with the code written beside it. */
struct CodedStep
{
    int step = 0;
    int code = 0;
};

/** The steps that sound inside the slot, in rising order, each with its code (missingCode when the code list is
    short). Steps before the slot (only in a hand-edited pattern) are left out. */
std::vector<CodedStep> stepsInside (const juce::Array<int>& steps, const juce::Array<int>& codes, int missingCode,
                                    int length)
{
    std::vector<CodedStep> result;

    // A slot of 1920 ticks admits steps 0 to 15, since step 15 starts at 1800 and step 16 at 1920
    // belongs to the next slot. Pairing each code before the sort lets it travel with its step.
    for (int i = 0; i < steps.size(); ++i)
        if (steps[i] >= 0 && 120.0 * steps[i] < length)
            result.push_back ({steps[i], i < codes.size() ? codes[i] : missingCode});

    std::stable_sort (result.begin(), result.end(),
                      [] (const CodedStep& a, const CodedStep& b) { return a.step < b.step; });
    return result;
}

/** Where the k-th of the steps stops sounding: at the next step's written time, the last at the slot's end. */
double heldUntil (const PianoSlot& p, const std::vector<CodedStep>& steps, size_t k)
{
    return k + 1 < steps.size() ? p.start + 120.0 * steps[k + 1].step : p.start + p.length;
}

void playOneHand (const PianoSlot& p, const UserPianoPattern& pattern)
{
    const auto steps = stepsInside (pattern.steps, {}, 0, p.length);

    if (pattern.voicing == "arpUp" || pattern.voicing == "arpUpDown")
    {
        // C major gives 60, 64, 67, 72, and arpUpDown adds 67 and 64, leaving out both ends so
        // that neither sounds twice in a row when the line repeats. The octave is added whatever
        // the chord, so the modulo below never divides by zero.
        std::vector<int> line;
        for (const int i : p.intervals)
            line.push_back (p.root + 60 + i);
        line.push_back (p.root + 72);

        if (pattern.voicing == "arpUpDown")
            for (int i = (int)line.size() - 2; i >= 1; --i)
                line.push_back (line[(size_t)i]);

        for (size_t k = 0; k < steps.size(); ++k)
            p.emit (p.stepTime (steps[k].step), heldUntil (p, steps, k), line[k % line.size()],
                    p.velocity (62, steps[k].step));
    }
    else if (pattern.voicing == "rolled")
    {
        // The roll has to climb, and voiced notes need not be in rising order. Four notes start 0,
        // 34, 68 and 102 ticks after the step, with base velocities 58, 61, 64 and 67.
        auto notes = p.voiced;
        std::sort (notes.begin(), notes.end());

        for (const auto& s : steps)
        {
            const double at = p.stepTime (s.step);
            const double end = p.start + p.length + humanTiming (s.step, pianoLane, p.feel);

            for (size_t j = 0; j < notes.size(); ++j)
                p.emit (at + 34.0 * (double)j, end, notes[j], p.velocity (58 + 3 * (int)j, s.step));
        }
    }
    else
    {
        for (const auto& s : steps)
        {
            const double at = p.stepTime (s.step);
            const int velocity = p.velocity (s.step == 0 ? 66 : 74, s.step);

            for (const int note : p.voiced)
                p.emit (at, at + 180, note, velocity);
        }
    }
}

int rightHandInterval (const std::vector<int>& intervals, int toneCode)
{
    // Tones the chord lacks are filled in: a triad asked for its seventh (code 4) gets the octave,
    // 12.
    switch (toneCode)
    {
    case 1:
        return intervals.empty() ? 0 : intervals[0];
    case 2:
        return intervals.size() > 1 ? intervals[1] : 4;
    case 3:
        return intervals.size() > 2 ? intervals[2] : 7;
    case 4:
        return intervals.size() > 3 ? intervals[3] : 12;
    default:
        return 12;
    }
}

// The left hand is written first with flag 0, then the right with flag 1; emit takes the flag from
// the slot, so it must be switched before each hand's notes.
void playTwoHands (PianoSlot& p, const UserPianoPattern& pattern)
{
    auto leftName = pattern.voicing.isEmpty() ? juce::String ("close") : pattern.voicing;
    if (p.slot.voicing.isNotEmpty())
        leftName = p.slot.voicing;

    const auto leftIntervals = voiceIntervals (p.intervals, leftName);
    const int bass = clampMidi (bassBelow (p.root + 48, p.slot));
    std::vector<int> chord;

    if (leftName == "open")
    {
        for (const int i : leftIntervals)
            chord.push_back (clampMidi (p.root + 48 + i));
        applyInversion (chord, p.root, p.intervals, p.slot.inversion);
        p.previousLeft = chord;
    }
    else
    {
        chord = leftHandVoicing (p.slot, p.root, p.intervals, leftIntervals, p.previousLeft);
    }

    p.flag = 0;
    const auto left = stepsInside (pattern.lhSteps, pattern.lhVoices, 3, p.length);

    for (size_t k = 0; k < left.size(); ++k)
    {
        const int s = left[k].step;
        const double at = p.stepTime (s);
        const double end = heldUntil (p, left, k);
        const int velocity = p.velocity (58, s);

        if (left[k].code == 1 || left[k].code == 2)
        {
            p.emit (at, end, bass, velocity);
            if (left[k].code == 2)
                p.emit (at, end, p.root + 55, velocity);
        }
        else if (pattern.rollLh)
        {
            auto rolled = chord;
            std::sort (rolled.begin(), rolled.end());
            for (size_t j = 0; j < rolled.size(); ++j)
                p.emit (at + 40.0 * (double)j, end, rolled[j], p.velocity (56 + 3 * (int)j, s));
        }
        else
        {
            for (const int note : chord)
                p.emit (at, end, note, velocity);
        }
    }

    p.flag = 1;
    const auto right = stepsInside (pattern.rhSteps, pattern.rhTones, 1, p.length);

    for (size_t k = 0; k < right.size(); ++k)
    {
        const int s = right[k].step;
        p.emit (p.stepTime (s), heldUntil (p, right, k), p.root + 72 + rightHandInterval (p.intervals, right[k].code),
                p.velocity (70, s));
    }
}
} // namespace

std::vector<int> voiceIntervals (const std::vector<int>& intervals, const juce::String& voicing)
{
    const int third = intervals.size() > 1 ? intervals[1] : 4;
    const int fifth = intervals.size() > 2 ? intervals[2] : 7;
    // A triad has no seventh, so its shell takes the fifth instead: 0, 4, 7 stays 0, 4, 7, while
    // 0, 4, 7, 10 becomes 0, 4, 10.
    const int seventh = intervals.size() > 3 ? intervals[3] : intervals.size() == 3 ? fifth : 7;

    if (voicing == "rootless")
    {
        std::vector<int> upper (intervals.size() > 1 ? intervals.begin() + 1 : intervals.end(), intervals.end());
        if (upper.size() < 3)
            upper.push_back ((intervals.empty() ? 0 : intervals[0]) + 12);
        return upper;
    }

    if (voicing == "shell")
        return {0, third, seventh};

    if (voicing == "open")
        return {0, fifth, third + 12, 12};

    return intervals;
}

void applyInversion (std::vector<int>& notes, int rootClass, const std::vector<int>& intervals, int inversion)
{
    if (inversion < 0 || notes.empty() || inversion >= (int)intervals.size())
        return;

    const int target = pitchClassOf (rootClass + intervals[(size_t)inversion]);
    // Without this test a chord lacking the tone would be rotated right round, an octave up. A
    // rootless 0, 4, 7, 10 keeps only 4, 7, 10, so inversion 0 finds no root and leaves it alone.
    if (std::none_of (notes.begin(), notes.end(), [target] (int n) { return pitchClassOf (n) == target; }))
        return;

    std::sort (notes.begin(), notes.end());
    const int lowest = notes.front();
    const int highest = notes.back();

    for (size_t moves = 0; moves < notes.size() && pitchClassOf (notes.front()) != target; ++moves)
    {
        const int moved = notes.front() + 12;
        notes.erase (notes.begin());
        notes.push_back (moved);
    }

    // Comparing sums compares the chord's middle before and after. From 60, 64, 67 the second
    // inversion gives 67, 72, 76: 143 exceeds 127 + 11, so it drops to 55, 60, 64. The first gives
    // 64, 67, 72, whose 136 stays put.
    if (notes.back() + notes.front() > highest + lowest + 11)
        for (auto& note : notes)
            note -= 12;

    for (auto& note : notes)
        note = clampMidi (note);
}

std::vector<int> leftHandVoicing (const ChordSlot& slot, int rootClass, const std::vector<int>& intervals,
                                  const std::vector<int>& voicedIntervals, std::vector<int>& previousLeft)
{
    int bassClass = rootClass;

    if (const int slash = slot.slashBassPitch(); slash >= 0)
        bassClass = slash;
    else if (slot.inversion > 0 && slot.inversion < (int)intervals.size())
        bassClass = pitchClassOf (rootClass + intervals[(size_t)slot.inversion]);

    auto notes = voiceLead (rootClass, voicedIntervals, previousLeft, 60);

    for (auto& note : notes)
    {
        while (note < 55)
            note += 12;
        while (note > 67)
            note -= 12;
        // The upper notes must stay above the bass even where that passes the 67 limit: over a
        // bass of 59, a led 57 becomes 69.
        if (note <= bassClass + 48)
            note += 12;
    }

    // Saved before the bass joins, so the next slot leads only from the upper notes.
    previousLeft = notes;

    std::vector<int> hand{bassClass + 48};
    for (const int note : notes)
        hand.push_back (clampMidi (note));

    std::sort (hand.begin(), hand.end());
    // Folding can put two notes on one pitch, as 60 and 72 both end at 60; unique drops only
    // neighbours, hence the sort first.
    hand.erase (std::unique (hand.begin(), hand.end()), hand.end());
    return hand;
}

LaneEvents makePianoPart (const ChordTimeline& timeline, const ResolvedStyle& style, bool fullVoicings)
{
    LaneEvents events;
    std::vector<int> previousVoiced;
    std::vector<int> previousLeft;
    double start = 0.0;

    for (const auto& slot : timeline)
    {
        // A broken length plays nothing rather than running time backwards.
        const int length = slotTicks (slot);
        const auto& sectionParts = style.forSection (slot.sectionId);
        const auto id = style.patternForSlot ("piano", slot, sectionParts);

        if (id == "off")
        {
            // A silent slot still takes its time, and both remembered voicings stay as they were,
            // so the next chord leads from the last one that sounded.
            start += length;
            continue;
        }

        const auto pattern = stepPatternFor (id, slot);

        PianoSlot p (events, slot, style.feel, previousLeft);
        p.start = start;
        p.length = length;
        p.root = noteIndex (slot.note);
        p.intervals = chordIntervals (slot.quality, fullVoicings);

        juce::String voicing = sectionParts.voicing.isEmpty() ? juce::String ("close") : sectionParts.voicing;
        // The section's voicing counts only when no step pattern was found; a pattern replaces it
        // with open or close, and a voicing on the slot itself overrides either.
        if (pattern)
            voicing = pattern->voicing == "blockOpen" ? "open" : "close";
        if (slot.voicing.isNotEmpty())
            voicing = slot.voicing;

        const auto voicedIntervals = voiceIntervals (p.intervals, voicing);

        if (voicing == "open")
            for (const int i : voicedIntervals)
                p.voiced.push_back (clampMidi (p.root + 60 + i));
        else
            p.voiced = voiceLead (p.root, voicedIntervals, previousVoiced, 64);

        applyInversion (p.voiced, p.root, p.intervals, slot.inversion);

        // Centring comes after the inversion, which may have moved the chord; an open voicing is
        // left where it is.
        if (voicing != "open")
            centreVoicing (p.voiced, 12);

        previousVoiced = p.voiced;

        const bool oneHand = pattern && pattern->lhSteps.isEmpty() && pattern->rhSteps.isEmpty();

        if (oneHand)
            p.flag = (pattern->voicing == "arpUp" || pattern->voicing == "arpUpDown") ? 1 : 0;
        else
            p.flag = isPianoChordFigure (id) ? 0 : 1;

        if (slot.punch >= 1 && slot.punch <= 3)
        {
            const auto first = events.size();
            addChordNotes (events, p.voiced, start, length, slot.punch, 96);

            // addChordNotes does not go through emit, so the marks are set here. Notes lie in
            // on/off pairs, hence the steps of two and both halves marked alike.
            for (auto i = first; i + 1 < events.size(); i += 2)
                events[i].mark = events[i + 1].mark = p.markFor (events[i].note, events[i].tick, events[i + 1].tick);
        }
        else if (oneHand)
        {
            playOneHand (p, *pattern);
        }
        else if (pattern)
        {
            playTwoHands (p, *pattern);
        }
        else
        {
            playPianoFigure (id, p);
        }

        start += length;
    }

    return events;
}
} // namespace riffmill
