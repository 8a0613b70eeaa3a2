#pragma once

#include "engine/model/Clip.h"
#include "timeline/TimelineDrawing.h"

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace engine
{
class AutomatableParameter;
class ClipTrack;
class Edit;
class Plugin;
class TempoSequence;
class TempoSetting;
class Track;
} // namespace engine

/** The small edits that whole-song commands share: clip offsets kept in beats while clips move under a changing
    tempo map, the tempo, meter and key in force at a beat as plain records, and which tracks and parameters a
    whole-song edit covers. Every change goes through the edit's undo manager, so it joins the caller's
    transaction. Message thread only. */
namespace zell
{
//==============================================================================
// Clip offsets in beats

/** How far into its content a clip starts, in a form that survives a tempo change. */
struct ClipBeatOffset
{
    enum class Kind
    {
        noOffset = 0,     // nothing to keep: no offset, or audio that does not follow the tempo or loops
        beatSpan = 1,     // MIDI, chord and marker clips: beats between where the content begins and the start
        scaledOffset = 2, // tempo-following audio: the offset in source beats
    };

    Kind kind = Kind::noOffset;
    double value = 0.0;
};

/** The offset of a clip where it sits now. */
ClipBeatOffset captureClipBeatOffset (const engine::Clip&);

/** Moves the clip to start at newStart (held to 0..48 h), keeping its length, then restores the offset there under
    the tempo map as it is now. Returns the offset's kind. */
ClipBeatOffset::Kind moveClipKeepingBeatOffset (engine::Clip&, double newStart, const ClipBeatOffset&);

/** Sets a clip's offset from a number of content beats (below 0 taken as 0). */
void setClipOffsetBeats (engine::Clip&, double beats);

/** Splits a clip at a time; a tempo-following audio clip's right part starts on the right source beat. Returns the
    right part, or null when nothing was split. */
engine::Clip::Ptr splitClipKeepingBeatOffset (engine::Clip&, double seconds);

/** Moves the clip's start to a time, leaving its content and end where they are. */
void trimClipStartKeepingBeatOffset (engine::Clip&, double seconds);

//==============================================================================
// Bars, beats and tempo

/** The beat where a 1-based bar starts; bars below 2 give the song start. */
double barStartBeat (const engine::TempoSequence&, int bar);

/** The length in beats of numBars bars of the meter in force just before bar `bar` starts. */
double barsToBeats (const engine::TempoSequence&, int bar, int numBars);

/** The tempo in force just before a time, inside a glide the tempo the glide has reached. */
double tempoAtTime (const engine::TempoSequence&, double seconds);

//==============================================================================
// Tempo, meter and key points

/** A point "stands at" a beat when it lies this close. */
inline constexpr double pointTolerance = 1.0e-4;

/** One tick at 960 a beat: where a copied glide ends before the copy's end. */
inline constexpr double tempoCutBeats = 1.0 / 960.0;

struct TempoPoint
{
    double beat = 0.0;
    double bpm = 120.0;
    float curve = 1.0f;
};

struct TimeSigPoint
{
    double beat = 0.0;
    int numerator = 4;
    int denominator = 4;
    bool triplets = false;
};

struct KeyPoint
{
    double beat = 0.0;
    int pitch = 60;
    int scale = 0;
    bool sharps = true;
};

/** What a tempo point placed at the beat needs for the tempo to go on unchanged. */
TempoPoint tempoPointAt (const engine::TempoSequence&, double beat);
TimeSigPoint timeSigPointAt (const engine::TempoSequence&, double beat);
KeyPoint keyPointAt (const engine::Edit&, double beat);

/** The points strictly inside (a, b), by more than the tolerance, in list order. */
std::vector<TempoPoint> tempoPointsBetween (const engine::TempoSequence&, double a, double b);
std::vector<TimeSigPoint> timeSigPointsBetween (const engine::TempoSequence&, double a, double b);
std::vector<KeyPoint> keyPointsBetween (const engine::Edit&, double a, double b);

bool hasTempoPointAt (const engine::TempoSequence&, double beat);
bool hasTimeSigAt (const engine::TempoSequence&, double beat);
bool hasKeyChangeAt (const engine::Edit&, double beat);

/** Writes a tempo point: at the song start the first point takes it; onto a point already there only with
    overwrite; elsewhere it is added unless, without overwrite, it would change nothing. */
void applyTempoPoint (engine::Edit&, const TempoPoint&, bool overwrite);

/** Writes a time signature unless one already stands there or the one in force is the same. */
void applyTimeSigPoint (engine::Edit&, const TimeSigPoint&);

/** Writes a key change unless one already stands there or the key in force is the same. */
void applyKeyPoint (engine::Edit&, const KeyPoint&);

/** Ends a glide running through the beat, or leading into a point standing there, one tick before the beat, so
    that points from the beat on can move or go without changing the tempo before it. */
void cutTempoRampBefore (engine::Edit&, double beat);

//==============================================================================
// Scope of whole-song edits

/** Appends a plugin once (the engine has no racks, so there are no rack contents to follow). */
void addPluginWithRackContents (juce::Array<juce::ReferenceCountedObjectPtr<engine::Plugin>>&, engine::Plugin*);

/** A track's plugins followed by those of its clips, each once, appended to the list. */
void addTrackPlugins (juce::Array<juce::ReferenceCountedObjectPtr<engine::Plugin>>&, engine::Track&);

/** Whether two floats differ beyond rounding: not equal, and apart by more than the smallest normal float and
    more than a float epsilon of the larger. */
bool floatsDiffer (float a, float b);

/** Opens `length` seconds at time t in the automation of every automated parameter of the plugin: later points
    move on, and the curve holds across the new stretch the value it had at t. */
void insertTimeIntoAutomation (engine::Plugin&, double t, double length, juce::UndoManager*);

namespace section
{
/** Every clip track of the edit except the arranger track, nested tracks included, in track order. */
juce::Array<engine::ClipTrack*> getSectionClipTracks (const engine::Edit&);

/** Every automatable parameter with at least one point, over the tracks' and clips' plugins, then the master
    plugins and the master fader. */
juce::Array<juce::ReferenceCountedObjectPtr<engine::AutomatableParameter>> getAutomatedParameters (engine::Edit&);
} // namespace section
} // namespace zell
