#pragma once

#include "engine/recording/LiveMidiRing.h"

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <vector>

/** The rules of what the timeline draws over its clips while recording and while waveforms are read, as plain
    functions and records so tests reach them without a window. Message thread. */
namespace zell
{
/** A note being played into a recording track, in seconds of the timeline. */
struct LiveNote
{
    double start = 0.0, end = 0.0;
    int note = 0;
    bool held = true; // no note-off seen yet

    bool operator== (const LiveNote&) const = default;
};

/** The notes played into each recording track during one recording, keyed by the track's item ID as text. Open
    notes are found by number without scanning the list. */
class LiveNoteStore
{
public:
    /** Makes sure the track has an entry (empty at first). */
    void addTrack (const juce::String& key);

    /** Takes a track's messages in arrival order, then lets every note still held grow to now. */
    void take (const juce::String& key, const juce::Array<engine::TimedMidiMessage>&, double now);

    /** The track's notes in arrival order, or null when it has no entry. */
    const std::vector<LiveNote>* notesOf (const juce::String& key) const;

    bool isEmpty() const noexcept { return notes.empty(); }
    void clear();

    /** Set once the store was emptied for the recording now running. */
    bool belongsToRecording = false;

private:
    std::map<juce::String, std::vector<LiveNote>> notes;
    std::map<juce::String, std::map<int, size_t>> open; // note number -> index of its held note
};

/** The note range a row's live notes are drawn against: their own when they span more than 10 notes, else the 12
    notes around their middle, so a part within an octave is not stretched over the whole row. */
struct LiveNoteRange
{
    int bottom = 0, top = 0;

    /** How many note heights the row is divided into. */
    int divisions() const noexcept { return top - bottom < 2 ? 2 : top - bottom + 1; }
};

LiveNoteRange liveNoteRange (const std::vector<LiveNote>&);

/** Where a live note's bar lies on a row. */
juce::Rectangle<int> liveNoteBar (const LiveNote&, LiveNoteRange, int rowTop, int rowHeight, int headerWidth,
                                  double viewStart, double pixelsPerSecond);

inline const juce::Colour heldLiveNoteColour{0xffff9a9a}, endedLiveNoteColour{0xffffd0d0};

//==============================================================================
/** One loop pass of a recording: a span of the take's file, in seconds from the file's start. */
struct RecordingPass
{
    double from = 0.0, to = 0.0;

    bool operator== (const RecordingPass&) const = default;
};

/** The passes a take of m seconds shows over a loop of loopLength seconds, from o seconds into the file: each
    pass one loop long, the last cut at m; at least one. */
std::vector<RecordingPass> recordingPasses (double o, double m, double loopLength);

/** The waveform inside a box: 2 pixels in from its left and top, 4 smaller each way (empty under 5 pixels). */
juce::Rectangle<int> recordingWaveArea (juce::Rectangle<int> box);

inline const juce::Colour recordingBoxFill{0xff531a1a}, recordingBoxOutline{0xffe05a5a};

//==============================================================================
/** The waveform analysis of the clips on view: how many have a thumbnail, how many of those are not complete, and
    the sum of their fractions read so far. */
struct AnalysisProgress
{
    int withThumbnails = 0, incomplete = 0;
    double sumOfFractions = 0.0;

    /** Adds one thumbnail: the fraction read (held to 0..1) and whether it is complete. */
    void add (double fraction, bool complete);

    double meanFraction() const noexcept;
};

/** The box's words: "Analysing waveforms... (3 of 5 ready)". */
juce::String analysisBoxText (const AnalysisProgress&);

/** When the analysis box shows: only once work has been pending for delayMs, so a short analysis never shows it. */
class AnalysisBoxTimer
{
public:
    static constexpr juce::uint32 delayMs = 300;

    /** Whether to draw the box now; nothing pending resets the wait. */
    bool shouldShow (const AnalysisProgress&, juce::uint32 nowMs);

    juce::uint32 getFirstSeen() const noexcept { return firstSeen; }

private:
    juce::uint32 firstSeen = 0; // 0 while nothing is pending
};

/** The box, 340 x 50 at y 46, centred on the panel but never over the header column. */
juce::Rectangle<int> analysisBoxArea (int headerWidth, int panelWidth);

//==============================================================================
/** The strip for hit-testing a thin vertical handle at x: 15 pixels wide, centred, as tall as the component. */
juce::Rectangle<int> handleStrip (int x, int height);
} // namespace zell
