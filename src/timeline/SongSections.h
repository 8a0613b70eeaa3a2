#pragma once

#include "timeline/TimeRangeOps.h"

namespace engine
{
class AudioTrack;
class Track;
} // namespace engine

/** Whole-song edits by bars: copy a stretch of the song to another place, delete it and close the gap, or put blank
    bars in. They change every clip track (the arranger track aside), the tempo points, time signatures, key changes
    and the automation of every automated parameter, all through the edit's undo manager, so the caller's one
    transaction takes the whole edit back. Positions are beats of the edit's tempo sequence, so material keeps its
    place in the bars where tempi differ. Message thread only. */
namespace zell::section
{
/** What opening room at a beat recorded and moved: the first half of making a gap, finished by
    moveRecordedItems. */
struct GapPlan
{
    struct RecordedClip
    {
        engine::Clip::Ptr clip;
        double startBeat = 0.0;
        ClipBeatOffset offset;
    };

    struct RecordedAutomation
    {
        juce::ReferenceCountedObjectPtr<engine::AutomatableParameter> parameter;
        std::vector<double> beats;
    };

    TempoPoint tempoAtGap;
    TimeSigPoint timeSigAtGap;
    KeyPoint keyAtGap;
    bool tempoPointWasThere = false, timeSigWasThere = false, keyChangeWasThere = false;
    std::vector<RecordedClip> recordedClips;
    std::vector<RecordedAutomation> recordedAutomation;
    double gapBeats = 0.0;
};

/** Splits the clips across the gap beat, records what lies after it and moves the tempo, meter and key changes
    from there on lengthBeats later. */
GapPlan openGap (engine::Edit&, double gapBeat, double lengthBeats);

/** Moves the recorded clips and automation points gapBeats later, under the tempo map as it is now. */
void moveRecordedItems (engine::Edit&, const GapPlan&);

/** Copies [startBeat, endBeat) to destBeat after opening room there. False, changing nothing, for a range shorter
    than 1e-4 beat or a destination strictly inside it. */
bool copySection (engine::Edit&, double startBeat, double endBeat, double destBeat);

/** Deletes [startBeat, endBeat) and pulls everything after it back. False, changing nothing, for a range shorter
    than 1e-4 beat. */
bool deleteSection (engine::Edit&, double startBeat, double endBeat);

/** Puts numBars blank bars in at the start of a 1-based bar: for the whole song when `tracks` is empty, else only
    on those tracks (the tempo, meter and keys then stay). False, changing nothing, for a bar or count below 1 or
    no tempo at the bar. */
bool insertBars (engine::Edit&, int bar, int numBars, const juce::Array<engine::Track*>& tracks);

/** The tracks an insertion on the selected tracks works on: each selected track followed by its take tracks, each
    once. */
juce::Array<engine::Track*> insertTracksFor (const engine::Edit&, const juce::Array<engine::AudioTrack*>& selected);

//==============================================================================
/** The section commands as the timeline carries them out, on bars (1-based, end exclusive). */
enum class SectionAction
{
    copyToPlace = 0,
    moveToPlace = 1,
    duplicateAfter = 2,
    deleteAndCloseGap = 3,
};

/** The outcome of a section command: whether it changed the song, and the bar it reports as the new place. */
struct SectionResult
{
    bool ok = false;
    int reportBar = 0;
};

/** Carries out a section command in one undo transaction named after it ("Copy section", "Move section", "Delete
    section"). Nothing happens unless 0 < firstBar < endBar. */
SectionResult runSectionAction (engine::Edit&, SectionAction, int firstBar, int endBar, int destBar);

/** n + " bar" or " bars". */
juce::String describeBarCount (int count);

/** The toast after a section command that changed the song. */
juce::String sectionDoneMessage (SectionAction, const juce::String& rangeText, int count, int reportBar);

/** The toast after an insertion of blank bars. */
juce::String insertDoneMessage (int bar, int count, bool selectedTracksOnly);

inline const juce::String nothingToDoMessage{"Nothing to do there: the new place is inside the section itself."};
} // namespace zell::section

namespace zell
{
/** The text that names a section in messages: "bar 5", "bars 5-8", with " (name)" when named. */
juce::String describeBarRange (const juce::String& name, int firstBar, int endBar);

/** The 1-based bar whose start lies nearest to a time; a time halfway belongs to the earlier bar. */
int nearestBarNumber (const engine::TempoSequence&, double seconds);
} // namespace zell
