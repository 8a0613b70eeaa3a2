#pragma once

#include "riffmill/engine/ChordTimeline.h"
#include "riffmill/engine/GeneratorFunctions.h"
#include "riffmill/engine/ResolvedStyle.h"
#include "riffmill/model/Song.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/*  The track model of one render and the operations the song renderer uses on it: finding tracks, adding chords,
    drum hits, fill rows and shifted event lists, lane levels, solos, program changes and pattern labels, the
    section-role velocity offset, the tidy pass over overlapping notes and the writing of one track as a MIDI
    sequence. Everything works on data owned by one render, on the caller's thread (the message thread). */

namespace riffmill
{
/** A value at a tick (480 per beat): a program, a level or a sustain-pedal value. */
struct TimedValue
{
    double tick = 0.0;
    int value = 0;

    bool operator== (const TimedValue&) const = default;
};

/** One named track of a render. */
struct RenderTrack
{
    juce::String name; ///< "pad", "bass", ..., "Feature 1".."4", "Pattern 1".."4"; tracks are found by it
    LaneEvents events; ///< ticks from the start of the rendered song
    int channel = 1;   ///< MIDI channel 1..16
    std::vector<TimedValue> programs; ///< program changes 0..127
    juce::String patternText;         ///< the lane's pattern label, "literal" or "block"
    std::vector<TimedValue> levels;   ///< later volume changes
    std::vector<TimedValue> sustains; ///< sustain-pedal values
};

/** The same record under the name the song renderer's side uses. */
using RenderLane = RenderTrack;

using RenderTracks = std::vector<RenderTrack>;

/** The first track with exactly this name, or nullptr. */
RenderTrack* findTrack (RenderTracks& tracks, const juce::String& name);

/** Appends each pitch (clamped to 0..127) as a note from onTick to offTick; nothing when the track is missing. */
void addChordToTrack (RenderTracks& tracks, const juce::String& name, const std::vector<int>& pitches, int velocity,
                      double onTick, double offTick);

/** Appends a 30-tick hit to the "drums" track; nothing when there is none. */
void addDrumHit (RenderTracks& tracks, int note, int velocity, double tick);

/** Moves the events by the offset and appends them to the named track, emptying the list; the events are dropped
    when the track is missing. */
void appendToTrack (RenderTracks& tracks, double offset, const juce::String& name, LaneEvents& events);

/** Plays one row of a fill: each step s a 30-tick hit at start + s x stepTicks, its velocity rising by 2 per step. */
void addFillRow (RenderTrack& track, double start, double stepTicks, const juce::Array<int>& steps, int note,
                 int baseVelocity);

/** The level 0..127 of "pad", "bass", "piano", "guitar" or "melody"; any other name reads the drums' level. */
int laneLevel (const Song& song, const juce::String& lane);

/** The level 0..127 a written track gets: a feature track's or pattern block's own (100 when out of range), else
    its lane's. */
int trackLevel (const Song& song, const juce::String& trackName);

/** The solo flag of "pad", "bass", "piano", "guitar" or "melody"; any other name reads the drums' flag. */
bool laneSolo (const Song& song, const juce::String& lane);

/** A lane's program changes along the timeline: one entry wherever a section's patch text changes the program,
    the song's patch as default; at least the single entry (0, default). */
std::vector<TimedValue> laneProgramChanges (const ChordTimeline& timeline, const ResolvedStyle& style,
                                            juce::String StyleParts::*patchField, int defaultProgram);

/** A lane track's pattern text: "per section" when the lane's pattern changes over the song, else the song-level
    pattern id (possibly empty). `lane` is "pad", "bass", "piano", "guitar", "drums" or "melody". */
juce::String lanePatternLabel (const ResolvedStyle& style, const juce::String& lane);

/** The value of the last entry at or before tick + 1; 0 when there is none. The entries stand in tick order. */
int roleOffsetAt (const std::vector<TimedValue>& offsets, double tick);

/** The order of every sort of lane events here: earlier ticks first, a note-off before a note-on at one tick. */
bool laneEventBefore (const LaneEvent& a, const LaneEvent& b);

/** Tidies a lane in place: pairs notes per pitch, merges near-simultaneous repeats, shortens notes that would
    overlap the next one of their pitch, gives unfinished notes one tick, and sorts the result. */
void cleanLaneNotes (LaneEvents& events);

/** The track's display name: the name with its first letter capitalised, plus " (" and the first program's General
    MIDI name ")" on a melodic track. */
juce::String laneTrackDisplayName (const RenderTrack& track);

/** Appends the track as one MIDI sequence with its names, programs, volume, sustains and notes. */
void laneTrackToMidi (std::vector<juce::MidiMessageSequence>& out, const RenderTrack& track, int level);

} // namespace riffmill
