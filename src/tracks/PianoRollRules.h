#pragma once

#include <juce_graphics/juce_graphics.h>

#include <set>
#include <vector>

#include <utility>

/** The piano roll's rules as plain functions: where beats and pitches lie on screen, the snap, the first pitch
    rows, the drum test, the names of the keyboard column and the grouping of nudges. No window needed. */
namespace zell
{
/** The piano roll's coordinate system at one size and view: keyboard column at the left, ruler (and chord lane)
    at the top, the bottom lane below the note area. Beats are sequence beats of the clip. */
struct PianoRollGeometry
{
    static constexpr int rulerHeight = 24;
    static constexpr int chordLaneHeight = 26;
    static constexpr double maxPixelsPerBeat = 400.0;

    int width = 0, height = 0;
    int keyboardWidth = 46;
    int laneHeight = 96;
    bool chordLaneShown = false;
    double clipOffset = 0.0, clipLength = 4.0;
    double zoom = 0.0; // pixels per beat; 0 fits the clip into the width
    double scroll = 0.0;
    int lowestNote = 48, highestNote = 84;

    int noteTop() const noexcept { return chordLaneShown ? rulerHeight + chordLaneHeight : rulerHeight; }
    int noteBottom() const noexcept { return juce::jmax (height - laneHeight, 1); }

    /** The zoom that shows the whole clip in the width. */
    double fitPixelsPerBeat() const noexcept;
    double pixelsPerBeat() const noexcept { return zoom > 0.0 ? zoom : fitPixelsPerBeat(); }
    double visibleBeats() const noexcept;

    double beatToX (double beat) const noexcept;
    double xToBeat (double x) const noexcept;

    double rowHeight() const noexcept;
    double rowTop (int pitch) const noexcept;

    /** Unclamped: callers hold it to 0..127. */
    int pitchAt (double y) const noexcept;
    int clampedPitchAt (double y) const noexcept { return juce::jlimit (0, 127, pitchAt (y)); }

    /** Holds a scroll to [0, max(clip length - visible beats, 0)]. */
    double clampScroll (double beats) const noexcept;

    /** Whether a sequence beat lies in [clip offset, clip offset + clip length). */
    bool inVisibleRange (double beat) const noexcept;
};

/** A colour with its red, green and blue multiplied by a factor and truncated, its alpha kept. */
juce::Colour scaledColour (juce::Colour, float factor) noexcept;

/** round(beat / grid) * grid. */
double snapToGrid (double beat, double grid) noexcept;

/** The zoom after one Ctrl-wheel step (up or level zooms in by 1.15), held to [fit, 400]. */
double wheelZoom (double pixelsPerBeat, float deltaY, double fitPixelsPerBeat) noexcept;

/** The first and last pitch row that centre the given range of rows on the notes' pitches. With no pitches the
    range stays. */
std::pair<int, int> initialPitchRows (const juce::Array<int>& pitches, int lowest = 48, int highest = 84);

/** Whether notes look like a drum part: 4 or more, at least 85 % in 35..81, a kick and a snare or hi-hat. */
bool looksLikeDrumPart (const juce::Array<int>& pitches);

/** The General MIDI percussion name of a pitch in 35..81, else its note name with octave. */
juce::String gmDrumName (int pitch);

/** The sharp note name with its octave, middle C (60) being "C4". */
juce::String noteNameWithOctave (int pitch);

/** The hash that tells one selection from another: count x 0x9e3779b1, XOR-ed with each address's low 32 bits. */
juce::uint32 selectionHash (const juce::Array<const void*>& addresses) noexcept;

/** What the nudge before this one left behind. */
struct NudgeMemory
{
    double lastMilliseconds = -1.0e12;
    juce::uint32 selectionHash = 0;
};

/** Whether a nudge joins the undo step of the one before: within 1,500 ms, the same selection, and the last
    performed step is still that nudge with nothing to redo. */
bool nudgeJoinsLastStep (const NudgeMemory&, double nowMilliseconds, juce::uint32 selectionHash,
                         const juce::String& lastStepName, bool lastStepStillOpen, bool canRedo) noexcept;

/** The grid box's ids 1..6 ("1/4", "1/8", "1/8T", "1/16", "1/16T", "1/32") in beats; any other id is 1/16. */
double pianoRollGridBeats (int gridId) noexcept;

/** A stored grid id as the grid box can show it: truncated and held to 1..6. */
int clampedPianoRollGridId (double storedValue) noexcept;

/** Where Quantize moves a note start: toward the nearest grid step (halves away from zero) by strength (0..1),
    every odd step delayed to 2 x grid x swing (0.5..0.85) after the even one before it; never before 0. */
double quantizedStart (double start, double grid, double strength, double swing) noexcept;

/** Humanize's timing: start moved by (random x 2 - 1) x 0.03 beats with random in [0, 1), never before 0. */
double humanizedStart (double start, double random01) noexcept;

/** Humanize's velocity: velocity + offset (-12..12), held to 1..127. */
int humanizedVelocity (int velocity, int offset) noexcept;

//======================================================================================================================
// The bottom lane.

/** The lane chooser's fixed controller entries, in menu order; each has the id number + 2. */
struct FixedLaneEntry
{
    const char* text;
    int number;
};

const std::vector<FixedLaneEntry>& fixedLaneEntries();

/** The lane chooser's ids: velocity, and the entry that opens the add-controller dialog. */
constexpr int velocityLaneId = 1, addControllerId = 9000;

/** The stored range of a controller type's values: 16383 for pitch bend, else 16256 (the 7-bit value x 128). */
int controllerRange (int type) noexcept;

/** Where the lane draws values: from its top + 26, its height - 30 high (4 pixels stay free at the bottom). */
struct LaneValueArea
{
    double top = 0.0, height = 0.0;

    double valueToY (double value, double range) const noexcept;
    int yToValue (double y, double range) const noexcept;
};

LaneValueArea laneValueArea (int componentHeight, int laneHeight) noexcept;

/** The controller numbers 0..127 the chooser lists as "CC<n>" after the fixed entries, ascending. */
std::vector<int> extraLaneNumbers (const std::set<int>& shown);

/** The hash that tells a rebuild is due: from 1, hash x 131 + (v + 1) over the set, ascending, wrapping. */
juce::uint64 laneHash (const std::set<int>& shown) noexcept;

/** The add-controller dialog's text as a number: its leading decimal digits (an optional sign first), 0 when there
    are none; text too long to be a controller number gives -1. */
int parseControllerNumber (const juce::String&) noexcept;

/** The name nudges give their undo step. */
inline const char* const nudgeStepName = "Nudge notes";

/** Nudges further apart than this start a new undo step. */
constexpr double nudgeJoinMilliseconds = 1500.0;
} // namespace zell
