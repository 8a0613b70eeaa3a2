/*
 * Renders the guitar lane by walking the timeline once, with start as the running tick of the
 * current slot. For a slot that plays it finds the pattern, builds the voicing, lets the Natural
 * player plan when a song is given, and then runs one figure through a SlotPlayer, unless a punch
 * replaces it. Figure notes go through emit, where the plan may drop or change them, and then
 * write, which cuts them at the chord change and appends the on/off pair. The plan has to exist
 * before the figure plays, and overlaps are trimmed after the last slot.
 */
#include "riffmill/engine/GuitarPart.h"

#include "riffmill/engine/GuitarNatural.h"
#include "riffmill/engine/GuitarPatterns.h"
#include "riffmill/engine/GuitarShape.h"
#include "riffmill/engine/UserPatternRegistry.h"
#include "riffmill/model/ChordNames.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace riffmill
{
namespace
{
constexpr int guitarLane = 6;
constexpr int stepTicks = 120;
// Three steps; strums use it as well, and the Natural plan may lengthen it.
constexpr int pickedLength = 360;

/** Everything one slot's figure needs, with the emission rule for its notes. */
struct SlotPlayer
{
    LaneEvents& events;
    const ChordSlot& slot;
    const Feel& feel;
    double start = 0.0;
    int length = 0;
    std::vector<int> voicing;
    int bassNote = 0;
    int alternateBass = 0;
    std::vector<int> top;
    // nextClasses counts only while this is set; without a following chord nothing is cut.
    bool cutAtChange = false;
    std::array<bool, 12> nextClasses{};
    int trebleCounter = 0;
    NaturalGuitarSlot* natural = nullptr; ///< the Natural player's plan for the slot, when it plays

    SlotPlayer (LaneEvents& target, const ChordSlot& chord, const Feel& humanFeel)
        : events (target)
        , slot (chord)
        , feel (humanFeel)
    {
    }

    int timing (int step) const { return humanTiming (step, guitarLane, feel); }

    // A zero velocity would read as a note-off, so every note-on keeps at least 1.
    int velocity (int base, int step) const
    {
        return juce::jlimit (1, 127, humanVelocity (base, step, guitarLane, feel));
    }

    // The floor at 0 matters at the start of the timeline, where a negative timing spread would
    // put the note before tick 0.
    double stepTime (int step) const { return std::max (0.0, start + stepTicks * step + timing (step)); }

    void emit (double from, double to, int note, int vel, GuitarTouch touch)
    {
        // Clamped before shape sees it, because shape compares it with lowestNote, which is
        // clamped too.
        GuitarNote played{from, to, clampMidi (note), vel};

        if (natural != nullptr)
        {
            std::optional<GuitarNote> grace;

            if (!natural->shape (played, touch, grace))
                return;

            if (grace)
                write (*grace);
        }

        write (played);
    }

    void write (GuitarNote note)
    {
        // With the slot ending at 1920 and C major going to G major, an E held to 2200 stops at
        // 1920 while a G rings on. A note that starts at or after the end is left alone, as the
        // cut would leave it no length.
        const double end = start + length;

        // A note ringing over the chord change stops there unless the next chord holds its pitch class.
        if (cutAtChange && note.start < end && end < note.end && !nextClasses[(size_t)pitchClassOf (note.note)])
            note.end = end;

        // The pair stays adjacent because trimGuitarOverlaps matches a note-on with the event
        // right after it.
        events.push_back ({note.start, true, note.note, note.velocity, -1});
        events.push_back ({note.end, false, note.note, 0, -1});
    }

    void pick (int step, int note, int base, GuitarTouch touch)
    {
        const double at = stepTime (step);
        emit (at, at + pickedLength, note, velocity (base, step), touch);
    }

    // Cycles through top and wraps at its end. Bass picks leave the counter alone, so the treble
    // line carries on across them.
    int nextTreble()
    {
        const int note = top[(size_t)(trebleCounter % (int)top.size())];
        ++trebleCounter;
        return note;
    }

    bool strongStrum (int step) const
    {
        if (slot.compound && slot.meterBeats == 6)
            return step % 6 == 0;

        return step % 4 == 0;
    }

    void strum (int step)
    {
        const bool sus = natural != nullptr && natural->playsSus (step);
        const bool choked = natural != nullptr && natural->chokeStep == step;
        const auto& strings = sus ? natural->susNotes : voicing;
        const bool down = strongStrum (step);
        // The hash takes the place of chance, so a strum at the same position comes out the same.
        // A value in [0, 1) gives 15 to 22 ticks between strings on a downstroke and 9 to 13 on an
        // upstroke, and shifts the attack by at most 3 ticks.
        const double r = positionHash (7.0 * step + start);
        const double spread = down ? std::round (7.0 * r) + 15.0 : std::round (4.0 * r) + 9.0;
        const int base = down ? 66 : 52;
        const bool skipTop = !down && positionHash (3.0 * step + start + 1.0) > 0.62;
        const double attack = std::max (0.0, start + stepTicks * step + timing (step) + (r - 0.5) * 6.0);
        const int count = (int)strings.size();

        for (int k = 0; k < count; ++k)
        {
            // Downstrokes run from the lowest string up; upstrokes from the top down and never reach the bass.
            const int index = down ? k : count - 1 - k;

            // k keeps counting past a skipped top string, so the remaining strings hold their
            // delay.
            if (!down && (index == 0 || (skipTop && k == 0)))
                continue;

            const int vel =
                velocity (base + (int)std::lround ((positionHash (5.0 * step + start + k) - 0.5) * 11.0), step);
            const double at = std::max (0.0, attack + spread * k);

            // The muted touch keeps the plan's ring rule from lengthening these 30-tick notes.
            if (choked)
                emit (at, at + 30.0, strings[(size_t)index], std::max (1, vel / 2), GuitarTouch::muted);
            else
                emit (at, at + pickedLength, strings[(size_t)index], vel, GuitarTouch::strum);
        }
    }

    void powerChord (int step, bool strong, int rootNote)
    {
        const int j = (int)std::lround ((positionHash (5.0 * step + start) - 0.5) * 8.0);
        const int vel = velocity (strong ? j + 70 : j + 48, step);
        const double at = std::max (0.0, start + stepTicks * step + timing (step));
        const double end = at + (strong ? 150.0 : 96.0);
        const int w = noteIndex (slot.note);

        // Root, fifth and octave enter 4 ticks apart and stop together. For root class 4 with a
        // root note of 52 they are 52, 59 and 64.
        emit (at, end, rootNote, vel, GuitarTouch::muted);
        emit (at + 4.0, end, w + 55, vel, GuitarTouch::muted);
        emit (at + 8.0, end, w + 60, vel, GuitarTouch::muted);
    }

    // A negative step is refused, so an unset step of -1 plays nothing.
    bool inside (int step) const { return step >= 0 && (double)step * stepTicks < length; }

    void playUserPattern (const UserGuitarPattern& pattern)
    {
        const int w = noteIndex (slot.note);

        for (int i = 0; i < pattern.steps.size(); ++i)
        {
            const int step = pattern.steps[i];

            if (!inside (step))
                continue;

            // A step without a voice is a strum, the same default latestStrumStep uses. Voices 3
            // to 5 pick top notes 0 to 2, wrapping round when the voicing has fewer than three.
            const int voice = i < pattern.voices.size() ? pattern.voices[i] : 6;

            if (voice == 1)
                pick (step, bassNote, 64, GuitarTouch::bassPick);
            else if (voice == 2)
                pick (step, alternateBass, 64, GuitarTouch::bassPick);
            else if (voice >= 3 && voice <= 5)
                pick (step, top[(size_t)((voice - 3) % (int)top.size())], 52, GuitarTouch::treblePick);
            else if (voice == 6)
                strum (step);
            else if (voice == 7)
                powerChord (step, step % beatGroupSteps (slot.compound) == 0, bassBelow (w + 48, slot));
            // Codes the step editor never writes stay silent.
        }
    }

    void playArpeggio()
    {
        const int perBar = slot.beatsPerBar < 2 ? 1 : slot.beatsPerBar;
        // Eight notes fill a bar: 4 beats of 4 give 8, a half bar of 2 beats gives 4.
        const int count = std::max (1, (int)std::lround (slot.lengthBeats * 8.0 / perBar));

        for (int i = 0; i < count; ++i)
        {
            // At 1920 ticks 8 notes lie 240 apart, and the length of 264 lets each overlap the
            // next a little. One note spans two steps, hence 2 * i for timing and velocity.
            const double at = std::max (0.0, start + std::round ((double)length / count * i) + timing (2 * i));
            emit (at, at + 264.0, voicing[(size_t)(i % (int)voicing.size())], velocity (56, 2 * i),
                  GuitarTouch::treblePick);
        }
    }
};
} // namespace

LaneEvents makeGuitarPart (const ChordTimeline& timeline, const ResolvedStyle& style, bool fullVoicings, int capo,
                           const Song* song)
{
    capo = juce::jlimit (0, 11, capo);

    LaneEvents events;
    double start = 0.0;
    std::optional<NaturalGuitarPlayer> naturalPlayer;

    // Without a song the figures are written as they stand, with no plan and no trimming.
    if (song != nullptr)
        naturalPlayer.emplace (timeline, *song, fullVoicings, capo);

    for (size_t index = 0; index < timeline.size(); ++index)
    {
        const auto& slot = timeline[index];
        // A non-finite length becomes 0 before the clamp; the limit of 4096 beats, or 1966080
        // ticks, keeps the conversion inside int.
        const double beats = std::isfinite (slot.lengthBeats) ? slot.lengthBeats : 0.0;
        const int length = std::max (0, (int)std::lround (juce::jlimit (0.0, 4096.0, beats) * 480.0));
        const auto id = style.patternForSlot ("guitar", slot, style.forSection (slot.sectionId));

        if (id == "off")
        {
            // A silent slot still takes its time. It is not planned, so a push into it thins no
            // later slot.
            start += length;
            continue;
        }

        SlotPlayer player (events, slot, style.feel);
        player.start = start;
        player.length = length;

        if (index + 1 < timeline.size() && timeline[index + 1].note.isNotEmpty())
        {
            const auto& next = timeline[index + 1];
            const int nextRoot = noteIndex (next.note);
            player.cutAtChange = true;

            for (const int interval : chordIntervals (next.quality, fullVoicings))
                player.nextClasses[(size_t)pitchClassOf (nextRoot + interval)] = true;

            if (next.slashBassPitch() >= 0)
                player.nextClasses[(size_t)next.slashBassPitch()] = true;
        }

        // A copy, because the half-bar cut below changes steps and voices and must leave the
        // registered pattern as it is.
        std::optional<UserGuitarPattern> userPattern;

        for (const auto& pattern : userGuitarPatterns())
        {
            if (pattern.name == id)
            {
                userPattern = pattern;
                break;
            }
        }

        // Patterns that stay within steps 0 to 11 already fit half a bar. In the others, for half
        // 1, step 18 becomes 6 and step 3 goes; voices is cut alongside to stay matched with
        // steps.
        if (userPattern && (slot.halfOfBar == 0 || slot.halfOfBar == 1) &&
            std::any_of (userPattern->steps.begin(), userPattern->steps.end(), [] (int s) { return s > 11; }))
            cutToHalfBar (userPattern->steps, slot.halfOfBar, userPattern->voices);

        const auto& patterns = guitarPatterns();
        const auto strumRow = patterns.find (id);
        // An id without a row of its own falls back to the plain strum row.
        const auto& strumSteps = strumRow != patterns.end() ? strumRow->second : patterns.at ("strum");

        const auto voicing = guitarVoicing (slot, fullVoicings, capo);
        player.voicing = voicing.notes;
        player.bassNote = voicing.notes.front();
        player.alternateBass = guitarAlternateBass (slot, voicing, fullVoicings, capo);
        player.top.assign (voicing.notes.end() - std::min<std::ptrdiff_t> (3, (std::ptrdiff_t)voicing.notes.size()),
                           voicing.notes.end());

        // Declared outside the branch: the player keeps a pointer to it, and letRing and extras
        // are read later even when no Natural player filled it.
        NaturalGuitarSlot plan;

        if (naturalPlayer)
        {
            GuitarSlotFigure figure;
            figure.id = id;
            // Taken after the half-bar cut, so the plan sees the steps that will be played.
            figure.userPattern = userPattern ? &*userPattern : nullptr;
            figure.strumSteps = strumSteps;
            figure.voicing = voicing.notes;
            plan = naturalPlayer->planSlot (index, start, length, figure);
            player.natural = &plan;
        }

        if (slot.punch == 1 || slot.punch == 2)
        {
            // Punch 2 lasts at most 240 ticks, punch 1 the whole slot. Both bypass emit, so there
            // is no humanising, no plan and no cut at the chord change.
            const double end = start + (slot.punch == 1 ? length : std::min (240, length));

            for (const int note : voicing.notes)
            {
                events.push_back ({start, true, clampMidi (note), 90, -1});
                events.push_back ({end, false, clampMidi (note), 0, -1});
            }
        }
        else if (slot.punch == 3)
        {
            // A rest: the chord keeps its time and plays nothing.
        }
        else if (userPattern)
        {
            player.playUserPattern (*userPattern);
        }
        else if (id == "fingerpick")
        {
            for (const auto& row : fingerpickSteps())
            {
                if (!player.inside (row.step))
                    continue;

                if (row.token == "b0")
                    player.pick (row.step, player.bassNote, 64, GuitarTouch::bassPick);
                else if (row.token == "b5")
                    player.pick (row.step, player.alternateBass, 64, GuitarTouch::bassPick);
                else
                    player.pick (row.step, player.nextTreble(), 52, GuitarTouch::treblePick);
            }
        }
        else if (id == "arpeggio")
        {
            player.playArpeggio();
        }
        else if (id == "travis")
        {
            for (const auto& row : travisSteps())
            {
                if (!player.inside (row.step))
                    continue;

                if (row.kind == 0)
                    player.pick (row.step, player.bassNote, 62, GuitarTouch::bassPick);
                else if (row.kind == 1)
                    player.pick (row.step, player.alternateBass, 62, GuitarTouch::bassPick);
                else
                    player.pick (row.step, player.nextTreble(), 50, GuitarTouch::treblePick);
            }
        }
        else if (id == "palmMute")
        {
            const int w = noteIndex (slot.note);

            // Eighths, with the strong stroke on steps 0, 4, 8 and so on.
            for (int step = 0; player.inside (step); step += 2)
                player.powerChord (step, step % 4 == 0, w + 48);
        }
        else if (plan.letRing)
        {
            // The song's last chord with no ending after it: one strum left to ring out.
            if (player.inside (0))
                player.strum (0);
        }
        else
        {
            for (const int step : strumSteps)
                if (player.inside (step))
                    player.strum (step);

            if (player.inside (plan.extraStrumStep))
                player.strum (plan.extraStrumStep);
        }

        // These bypass emit: shape would drop them, as they start after dropFrom, and write could
        // cut a push at the bar line it is meant to ring over.
        for (const auto& extra : plan.extras)
        {
            events.push_back (
                {std::max (extra.start, 0.0), true, clampMidi (extra.note), juce::jlimit (1, 127, extra.velocity), -1});
            events.push_back ({std::max (extra.end, extra.start + 10.0), false, clampMidi (extra.note), 0, -1});
        }

        // Advances by the written length, so humanised timing does not add up from slot to slot.
        start += length;
    }

    // Runs over the whole lane because a ringing or pushed note may meet its repeat in a later
    // slot.
    if (naturalPlayer)
        trimGuitarOverlaps (events);

    return events;
}
} // namespace riffmill
