#pragma once

#include "riffmill/model/Song.h"

#include <juce_core/juce_core.h>

/*  The Riffmill panel's chord and song exports as plain functions of a song and the band it renders to: the
    Band-in-a-Box song text with its confirmation, the chord-marker file's bytes and status, the file names and the
    Format 0 copy of the band's MIDI file. No state: any thread (the panel calls them on the message thread). */

namespace riffmill
{
/** The status line when the band has no chords for the song text or the chord-marker file. */
inline constexpr const char* noChordsToCopy = "No chords to copy yet (or every lane is off).";
inline constexpr const char* noChordsToSend = "No chords to send yet (or every lane is off).";

/** The song text Band-in-a-Box pastes as a new song, and what the panel says once it is on the clipboard. */
struct BiabSongText
{
    juce::String text;         ///< empty when the band has no chords
    juce::String confirmation; ///< noChordsToCopy when there is no text
    int bars = 0;
    bool mixedMeters = false; ///< some, but not all, of the band's meters are compound
};

/** The title the song text carries: the sketch name ("Riffmill song" when unnamed) without "[" and "]". */
juce::String biabTitle (const juce::String& sketchName);

/** The song text's tempo: the whole bpm, or in 6/8 and 12/8 the dotted-quarter beat, bpm x 2 / 3 rounded. */
int biabTempo (const Song& song);

/** The meter the confirmation names: "6/8", "12/8", "3/4", "2/4", "2/2" or "4/4". */
juce::String biabMeterName (const Song& song);

/** The song text of a song as shown (sketchName beside it) and the band it rendered to. */
BiabSongText biabSongText (const Song& song, const juce::String& sketchName, const Bed& bed);

/** The chord-marker file of a rendered band, and what the status line then says (empty: it stays as it is). */
struct ChordMarkerBytes
{
    juce::MemoryBlock bytes; ///< empty when the band has no chords
    juce::String status;
};

ChordMarkerBytes chordMarkerBytes (const Song& song, const Bed& bed);

/** The file names the exports offer: the sketch name (or "song") made legal, then "-ChordMarkers.mid" or
    ".mid". */
juce::String chordMarkerFileName (const juce::String& sketchName);
juce::String songMidiFileName (const juce::String& sketchName);

/** The chosen file with the extension ".mid" in place of any other. */
juce::File withMidiExtension (const juce::File& chosen);

/** A type-1 MIDI file's events merged into the one track of a Format 0 file, in time order with note pairs
    matched again, at the file's ticks per quarter note (960 when it has no positive tick count). Empty when the
    bytes are no readable MIDI file or hold no event. */
juce::MemoryBlock formatZeroMidi (const juce::MemoryBlock& typeOneMidi);
} // namespace riffmill
