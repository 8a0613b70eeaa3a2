/*
 * Builds song models by value for tests: chord() results go into section(), which copies them in
 * order, and workedExample() puts one such section into a song, while fields no builder sets keep
 * the model's defaults.
 */
#pragma once

#include "riffmill/model/Song.h"

#include <initializer_list>

namespace riffmill::chordprotest
{
inline Chord chord (const char* note, const char* quality, const char* bass = "")
{
    Chord c;
    c.note = note;
    c.quality = quality;
    c.bass = bass;
    return c;
}

inline Section section (const char* id, std::initializer_list<Chord> chords, const juce::String& lyrics = {})
{
    Section s;
    s.id = id;
    s.lyrics = lyrics;

    for (const auto& c : chords)
        s.chords.add (c);

    return s;
}

/** The one-verse song of the ChordPro worked example, titled "Run" by its callers. */
inline Song workedExample()
{
    Song song;
    song.key = "C";
    song.mode = "major";
    song.bpm = 96;
    song.genre = "pop";
    // Four chords over two lyric lines; the \n in the text is what parts the lines.
    song.sections.add (section ("Verse",
                                {chord ("C", "maj"), chord ("G", "maj"), chord ("A", "min"), chord ("F", "maj")},
                                "Morning light spills across the floor\nAnd we run"));
    return song;
}
} // namespace riffmill::chordprotest
