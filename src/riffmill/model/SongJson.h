#pragma once

#include "riffmill/model/Song.h"

#include <juce_core/juce_core.h>

/*  The JSON form of a song: the content of sketch files, of the sketch kept in a project and of the Riffmill
    panel's undo snapshots. The writer leaves out keys that hold their defaults; the reader takes a default for
    every missing key, clamps numbers to their ranges, ignores keys it does not know and still reads the older
    single-feature-track keys. Message thread only (the reader consults the user pattern libraries). */

namespace riffmill
{
/** The largest MIDI file, in bytes, that a song's JSON may carry in one feature track or pattern block. Longer
    Base64 texts are refused before they are decoded, so a hostile sketch cannot make the reader allocate
    without bound. */
constexpr size_t maxSongMidiBytes = 8 * 1024 * 1024;

/** The deepest nesting of arrays and objects parseSongJsonText() accepts. The song's own form nests five deep;
    the limit keeps the recursive JSON parser far from the end of the stack. */
constexpr int maxSongJsonDepth = 64;

/** Writes the song as a new JSON object, keys in the form's order. Never fails. */
juce::var songToVar (const Song& song);

/** Fills the song from a JSON object. Returns false and leaves the song untouched when the value is not an
    object; otherwise overwrites every member the form carries (defaults for missing keys, numbers clamped) and
    returns true. Members the form does not carry (barOffset, capoShift, the song-wide fill, fillIn and patch
    choices) keep what the song held; pass a default song for a clean result. */
bool songFromVar (const juce::var& value, Song& song);

/** Decodes the standard Base64 text of a JSON value into the block. An empty text leaves the block unchanged;
    otherwise the block is replaced only when the text decodes and its data is at most maxSongMidiBytes long.
    Returns true when the block was replaced. */
bool midiFromBase64 (const juce::var& value, juce::MemoryBlock& block);

/** The block as standard Base64 text ("=" padded, no line breaks). */
juce::String midiToBase64 (const juce::MemoryBlock& block);

/** Parses JSON text, giving a void var when the text is not valid JSON or nests arrays and objects deeper than
    maxSongJsonDepth. Use it in place of juce::JSON::parse for text read from a file or another program. */
juce::var parseSongJsonText (const juce::String& text);
} // namespace riffmill
