#pragma once

#include "riffmill/model/MidiChordInfo.h"
#include "riffmill/model/Song.h"

#include <juce_audio_basics/juce_audio_basics.h>

/*  Chords to and from MIDI files. The functions keep no state and may run on any thread; the callers run them on
    the message thread. */

namespace riffmill
{
/** The bytes of a chord-marker MIDI file for Band-in-a-Box, made from a rendered band's MIDI data and its timed
    chords: one track at 120 ticks per quarter note with a "Count-In" marker and two bars of count-in hits, then one
    marker per chord (its Band-in-a-Box name) with the chord's notes. A band that is compound throughout is written
    in 4/4 at two thirds of its distances, with the beat kept at its real speed.
    mixedMeters, when given, receives whether some but not all of the band's meters are compound, so that the
    caller can warn that chords after a meter change may land in the wrong bar. Empty when there are no chords.
    Any thread. */
juce::MemoryBlock writeChordMarkerMidi (const juce::MemoryBlock& bedMidi, const juce::Array<TimedChord>& chords,
                                        bool* mixedMeters = nullptr);

/** Writes a chord-marker file (see writeChordMarkerMidi) to target through a temporary sibling that replaces it
    once complete, so a failed write leaves an older file whole. Fails when there are no chords or the file cannot
    be written; the message says which. */
juce::Result saveChordMarkerMidi (const juce::File& target, const juce::MemoryBlock& bedMidi,
                                  const juce::Array<TimedChord>& chords, bool* mixedMeters = nullptr);

/** What a MIDI file, already read by juce::MidiFile (timestamps in ticks), holds about chords and song parts:
    chord-marker files, files whose only content is chord-name markers, and Band-in-a-Box files with part codes.
    name is the file's name without folder and extension. An empty record when the file holds none of these. */
MidiChordInfo readChordsFromMidi (const juce::MidiFile& midiFile, const juce::String& name);

/** The largest MIDI file read from disk. */
constexpr juce::int64 maxMidiFileBytes = 16 * 1024 * 1024;

/** Reads a Standard MIDI File from disk (timestamps in ticks) through the whole-file reader: only a regular file
    of at most maxBytes, so a pipe or a device gives a message at once. The message is a sentence that
    names the file and says why ("\"a.mid\" cannot be read: it is a pipe, not a regular file."). Any thread. */
juce::Result readMidiFile (const juce::File& file, juce::MidiFile& midiFile, bool createMatchingNoteOffs,
                           juce::int64 maxBytes = maxMidiFileBytes);

/** readChordsFromMidi of a file on disk; an empty record when readMidiFile cannot read it. */
MidiChordInfo readChordsFromMidiFile (const juce::File& file);

/** The chord information of the Band-in-a-Box MIDI file that belongs to a recording of lengthSeconds: the file of
    the recording's name with the extension "mid" when there is one, else the one of the folder's "*.mid" files that
    marks song parts (none when the folder holds more than 64, or files that disagree). It counts only when the
    recording's length fits the file's length (from one bar short to six bars over); else an empty record. */
MidiChordInfo scanMidiFilesForChords (const juce::File& recording, double lengthSeconds);

/** A marker text made ready for reading as a chord: trimmed, full stops at its end removed, and a quality of
    exactly "2" read as "add9" (G2 becomes Gadd9, G2/B becomes Gadd9/B). */
juce::String normaliseChordName (const juce::String& text);

/** Whether a marker text has the shape of a chord name: a capital root, then digits and the usual quality tokens
    ("maj", "m", "sus", "+", "(", ...), and an optional slash bass. Stricter about case than the chord editor's
    looksLikeChordName, which reads any suffix it knows after lower-casing. */
bool looksLikeChordMarkerName (const juce::String& text);
} // namespace riffmill
