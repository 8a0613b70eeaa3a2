#pragma once

#include "engine/model/AudioTrack.h"

/** The rules of files dropped on the timeline, as plain functions the panel applies. Message thread. */
namespace zell
{
/** Audio the timeline takes by extension ("wav;aif;aiff;flac;mp3;ogg;m4a"); nothing is opened. */
bool isTimelineAudioFile (const juce::File&);

/** MIDI the timeline takes by extension ("mid;midi"). */
bool isTimelineMidiFile (const juce::File&);

/** The undo step of a drop: "Drop song.mid" for one file, "Drop 3 files" for more. */
juce::String dropUndoName (const juce::StringArray& files);

/** Whether one of the track's plugins is an instrument (audio put on the track would not be heard). */
bool trackHasSynth (const engine::Track&);

/** Where a drop lands, from what the panel sees under the pointer. */
struct FileDropView
{
    double forcedTime = -1.0;              ///< an import's own time; below 0 the pointer decides
    engine::Track* forcedTrack = nullptr;  ///< an import's own track to add after
    bool overHeaders = false;              ///< the pointer lies over the header column
    bool overRuler = false;                ///< or above the ruler's bottom
    bool aboveRows = false;                ///< or above the first track row
    double leftEdgeTime = 0.0;             ///< the view's left edge, snapped
    double pointerTime = 0.0;              ///< the time under the pointer, snapped
    int rowIndex = -1;                     ///< the row under the pointer; -1 below the last
    juce::Array<engine::AudioTrack*> rowTracks;      ///< the tracks that have rows, in row order
    juce::Array<engine::AudioTrack*> timelineTracks; ///< zell::getTimelineTracks
};

struct FileDropPlace
{
    double time = 0.0;
    engine::AudioTrack* rowTrack = nullptr;    ///< the track of the row under the drop
    engine::AudioTrack* audioTarget = nullptr; ///< that track when it has no clip and no instrument
    engine::Track* preceding = nullptr;        ///< new tracks go after it
};

/** The time, row, audio target and preceding track of a drop. */
FileDropPlace placeFileDrop (const FileDropView&);

/** A note read from a MIDI file for finding its chords, in quarter notes from the file's start. */
struct ChordSourceNote
{
    double start = 0.0, end = 0.0;
    int noteNumber = 0;
};

/** The sounding notes of every track but those on channel 10 (drums), with their note-offs matched (a note without
    one lasts a quarter note); notes that do not end after they start are left out. The file's timestamps are ticks. */
juce::Array<ChordSourceNote> notesForChords (const juce::MidiFile&);

/** The beats the chords of dropped notes are read over: from the bar start nearest the drop, as many whole bars
    as the notes span. */
std::pair<double, double> chordReadSpan (const juce::Array<ChordSourceNote>&, double dropBeat, double barBeats);
} // namespace zell
