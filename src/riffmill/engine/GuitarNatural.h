#pragma once

#include "riffmill/engine/GeneratorFunctions.h"
#include "riffmill/model/Song.h"
#include "riffmill/model/UserPatterns.h"

#include <optional>

/*  The guitar's Natural player: the touches a guitarist adds to the written patterns. Strings ring, a bass run
    leads into the next phrase on repeats and in choruses, the second bar of a phrase gets a sus chord or a
    hammer-on on repeats, the next chord is pushed in an eighth early at the end of a section pass, the last strum
    before a change in a phrase's fourth bar is choked, choruses get an extra upstroke, a song without an ending
    lets its last chord ring, and repeated notes that overlap are trimmed. Every choice follows from the bar
    position and the pattern, never from chance. Message thread, inside the guitar part generator. */

namespace riffmill
{
/** How a guitar note is played; the Natural player treats each kind differently. */
enum class GuitarTouch
{
    strum = 0,      ///< a string of a strum
    bassPick = 1,   ///< a picked bass note
    treblePick = 2, ///< a picked treble note
    muted = 3       ///< a palm-muted power chord note or a choked strum
};

/** One guitar note before it is written into the lane. */
struct GuitarNote
{
    double start = 0.0;
    double end = 0.0;
    int note = 0;
    int velocity = 0;

    bool operator== (const GuitarNote&) const = default;
};

/** What the Natural player does to one slot: chosen before the slot's figure plays, then applied to each of its
    notes. A default plan changes nothing. */
struct NaturalGuitarSlot
{
    double start = 0.0; ///< the slot's start tick
    double end = 0.0;   ///< the slot's end tick
    int lowestNote = 0; ///< the lowest voicing note: the one a strum keeps just after a push
    bool ring = false;
    bool letRing = false; ///< the song's final chord: one strum that rings to the slot's end
    double dropFrom = 1.0e18;
    bool dropKeepsTreble = false;
    double pushedStart = -1.0; ///< the slot's start when the previous slot pushed into it, else -1
    bool hammerArmed = false;
    double hammerFrom = 0.0; ///< the hammer-on's window in ticks, end excluded
    double hammerTo = 0.0;
    int hammerTarget = -1; ///< the pitch class a treble pick hammers on to
    int hammerOffset = 0;  ///< the grace note's distance from it
    int susFirst = -1;     ///< the steps whose strums play susNotes, both included
    int susLast = -1;
    std::vector<int> susNotes;
    int chokeStep = -1;             ///< the strum step that is choked
    int extraStrumStep = -1;        ///< a strum added to the pattern
    std::vector<GuitarNote> extras; ///< bass-run and push notes, written after the figure as they stand

    /** Whether the strum on this step plays the sus notes instead of the voicing. */
    bool playsSus (int step) const { return !susNotes.empty() && step >= susFirst && step <= susLast; }

    /** Applies the rules to a note about to be written: false when it is dropped. It may be lengthened, and a
        hammer-on moves it later and hands back its grace note. */
    bool shape (GuitarNote& note, GuitarTouch touch, std::optional<GuitarNote>& grace);
};

/** The figure one slot plays, as the guitar part generator found it. */
struct GuitarSlotFigure
{
    juce::String id;                                ///< the pattern id
    const UserGuitarPattern* userPattern = nullptr; ///< the user pattern of that name, when there is one
    juce::Array<int> strumSteps;                    ///< the built-in strum row (or "strum") for the id
    std::vector<int> voicing;                       ///< the slot's guitar voicing, ascending
};

/** Plans the Natural touches of one render's guitar, slot by slot in timeline order. Keeps the timeline and the
    song by reference for the length of the render. */
class NaturalGuitarPlayer
{
public:
    NaturalGuitarPlayer (const ChordTimeline& timeline, const Song& song, bool fullVoicings, int capo);

    /** The plan of the slot at index, which starts at the tick start and lasts length ticks. Call it for the slots
        that play, in timeline order. */
    NaturalGuitarSlot planSlot (size_t index, double start, int length, const GuitarSlotFigure& figure);

private:
    const ChordTimeline& timeline;
    std::vector<BarPosition> positions;
    bool fullVoicings = false;
    int capo = 0;
    int keyRoot = 0;
    bool minorKey = false;
    bool songEnds = false;
    size_t pushedInto = (size_t)-1; ///< the slot the last push leads into

    std::vector<int> voicingOf (const ChordSlot& slot) const;
};

/** Shortens every guitar note that still sounds when the same note starts again, to 2 ticks before that start
    but never below 10 ticks. Each note-on is paired with the note-off that follows it. */
void trimGuitarOverlaps (LaneEvents& events);
} // namespace riffmill
